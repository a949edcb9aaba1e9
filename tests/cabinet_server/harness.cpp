/*
 * Runs the server, bot and replay programs as child processes and turns the files they write into
 * values a test can compare. Each child's stdout and stderr go to files, so startServer learns the
 * port by polling one, and startBot needs that port. A Process's pid is the state the functions
 * share: it is positive while the child is still to be reaped and -1 afterwards, which keeps a
 * signal from going to a number the system may have given to another process.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; spawn passes it on so that a child gets the tests'
// environment.
extern char** environ;

namespace harness {

Process spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  Process p;
  p.out = out;
  p.err = err;
  std::vector<char*> argv;
  // The pointers borrow the strings of `args`, which outlive the posix_spawn call; the null pushed
  // after them ends the list.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC empties a log of the same name from an earlier run, whose "listening" line would give
  // startServer an old port.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv[0] is used as a path, with no search of PATH, so `args` must not be empty. A failed start
  // leaves pid -1, which the other functions take as no process.
  if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return p;
}

// A child ended by a signal gives 128 plus its number, so SIGKILL (9) reads as 137. With no
// process to wait for, the result is -1 at once.
int waitExit(Process& p, int timeoutMs) {
  if (p.pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(p.pid, &status, WNOHANG);
    if (done == p.pid) {
      p.pid = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    // Looked at only after waitpid, so a child that has already ended still gives its status with
    // a timeout of 0. After SIGKILL the blocking waitpid reaps the child, leaving no zombie.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(p.pid, SIGKILL);
      waitpid(p.pid, &status, 0);
      p.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void killNow(Process& p, int signal) {
  if (p.pid <= 0) return;
  kill(p.pid, signal);
  // A child that outlasts the signal by 10 s gets SIGKILL from waitExit.
  waitExit(p, 10000);
}

bool running(Process& p) {
  if (p.pid <= 0) return false;
  int status = 0;
  // waitpid gives 0 only while the child lives. Otherwise its status is dropped here, and a later
  // waitExit returns -1.
  if (waitpid(p.pid, &status, WNOHANG) == 0) return true;
  p.pid = -1;
  return false;
}

// A file that cannot be opened reads as empty text, so pollers can call this before the file
// exists.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool waitFor(const std::function<bool()>& ready, int timeoutMs) {
  // Counts the sleeps, not the clock, so time spent in `ready` comes on top. With 50 it asks at
  // about 0, 20 and 40 ms, and a last time after 60.
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

std::string workDir(const std::string& name) {
  const std::string dir = std::string(ZELVORA_TEST_WORK) + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

Server::~Server() {
  if (process.pid > 0) killNow(process, SIGKILL);
}

bool startServer(Server& s, const std::string& state, const std::vector<std::string>& extra,
                 const std::string& logName) {
  std::vector<std::string> args = {ZELVORA_CABINET_SERVER, "--port", "0", "--state", state};
  args.insert(args.end(), extra.begin(), extra.end());
  s.state = state;
  // Overwrites the pid, so a Server used again must have had its last process reaped first.
  s.process = spawn(args, logName + ".out", logName + ".err");
  if (s.process.pid <= 0) return false;
  s.codes.clear();
  s.port = 0;
  return waitFor(
      [&] {
        // Each poll parses the whole file afresh into locals, and `s` changes only once a port is
        // found.
        std::istringstream in(readText(s.process.out));
        std::string word;
        std::vector<std::string> codes;
        int port = 0;
        while (in >> word) {
          if (word == "listening") {
            std::string address;
            in >> address >> port;
          } else if (word == "cabinet") {
            in >> word;
            codes.push_back(word);
          }
        }
        if (port == 0) return false;
        s.port = port;
        s.codes = codes;
        return true;
      },
      15000);
}

int stopServer(Server& s) {
  if (s.process.pid <= 0) return -1;
  kill(s.process.pid, SIGTERM);
  return waitExit(s.process, 20000);
}

Process startBot(const Server& s, const std::string& code, const std::vector<std::string>& args,
                 const std::string& logBase) {
  std::vector<std::string> all = {ZELVORA_CABINET_BOT, "--connect",
                                  "127.0.0.1:" + std::to_string(s.port), "--cabinet", code};
  all.insert(all.end(), args.begin(), args.end());
  return spawn(all, logBase + ".out", logBase + ".err");
}

namespace {

// The value of "name=" up to the next space, or "" when absent. The added space lets the first
// word match and keeps "tick" from matching inside a longer name. It also shifts positions by one,
// hence the -1: in "a tick=5" the key is found at 2, and 2 + 6 - 1 = 7 is the place of the 5.
std::string field(const std::string& line, const std::string& name) {
  const std::string key = " " + name + "=";
  size_t at = (" " + line).find(key);
  if (at == std::string::npos) return "";
  at += key.size() - 1;
  const size_t end = line.find(' ', at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

Trace readTrace(const std::string& path) {
  Trace t;
  std::istringstream in(readText(path));
  std::string line;
  while (std::getline(in, line)) {
    t.lines.push_back(line);
    // rfind with position 0 tests for a prefix. The numbers below must be present: field gives ""
    // for a missing one, and std::stoll throws on that.
    if (line.rfind("welcome ", 0) == 0) {
      const std::string station = field(line, "station");
      t.station = station == "-" ? -1 : std::stoi(station);
      t.welcomeTick = std::stoll(field(line, "tick"));
    } else if (line.rfind("left ", 0) == 0) {
      t.leftMedals = std::stoll(field(line, "medals"));
    } else if (line.rfind("seated ", 0) == 0) {
      t.seatedMedals = std::stoll(field(line, "medals"));
    } else if (line.rfind("resync ", 0) == 0) {
      ++t.resyncs;
    } else if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
      TraceTick tick;
      tick.credits = std::stoll(field(line, "credits"));
      tick.medals = field(line, "medals");
      tick.hash = field(line, "hash");
      // A tick written twice keeps its last line.
      t.ticks[std::stoll(line.substr(0, line.find(' ')))] = tick;
    }
  }
  return t;
}

int64_t lastTick(const std::string& tracePath) {
  const Trace t = readTrace(tracePath);
  return t.ticks.empty() ? -1 : t.ticks.rbegin()->first;
}

Replayed replayRecord(const std::string& record, const std::string& workPrefix) {
  Replayed r;
  Process p = spawn({ZELVORA_REPLAY, "--record", record, "--trace"}, workPrefix + ".trace",
                    workPrefix + ".err");
  const int status = waitExit(p, 120000);
  // A replay that ran past the two minutes shows here as -1; the error carries its stderr.
  if (status != 0) {
    r.error = "zelvora-replay exited " + std::to_string(status) + ": " + readText(p.err);
    return r;
  }
  std::istringstream in(readText(p.out));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cabinet ", 0) != 0) continue;
    const int64_t tick = std::stoll(field(line, "tick"));
    r.hash[tick] = field(line, "hash");
    r.medals[tick] = field(line, "medals");
  }
  std::istringstream rec(readText(record));
  while (std::getline(rec, line)) {
    if (line.rfind("# hash ", 0) != 0) continue;
    std::istringstream words(line.substr(7));
    int64_t tick = 0;
    std::string hash;
    words >> tick >> hash;
    r.serverHash[tick] = hash;
  }
  return r;
}

std::vector<std::string> recordFiles(const std::string& state) {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code passed in, a missing records folder gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(state + "/records", ec))
    files.push_back(entry.path().string());
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    // Compares the number after the first dash, not the text: 9 comes before 10, where text order
    // would put 10 first.
    auto tickOf = [](const std::string& path) {
      const std::string name = std::filesystem::path(path).stem().string();
      const size_t dash = name.find('-');
      return std::stoll(name.substr(dash + 1));
    };
    return tickOf(a) < tickOf(b);
  });
  return files;
}

int64_t medalSum(const std::string& medals) {
  int64_t sum = 0;
  std::istringstream in(medals);
  std::string part;
  while (std::getline(in, part, ',')) {
    // Empty stations add nothing: "5,-,7" gives 12.
    if (part != "-" && !part.empty()) sum += std::stoll(part);
  }
  return sum;
}

}  // namespace harness
