// The cabinet server's tests drive real processes on 127.0.0.1: the server,
// bots and raw WebSocket clients. Every wait here is bounded in time and
// count; what a test decides, it decides from traces, records and hashes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace harness {

struct Process {
  pid_t pid = -1;
  std::string out;  // the file its stdout goes to
  std::string err;  // and its stderr
};

Process spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err);
// The exit status, or -1 when it did not end in time (it is then killed).
int waitExit(Process& p, int timeoutMs);
void killNow(Process& p, int signal);  // sends the signal and waits (bounded)
// True while it runs; an ended process is reaped (its pid becomes -1).
bool running(Process& p);

std::string readText(const std::string& path);
// Polls `ready` every 20 ms for at most timeoutMs.
bool waitFor(const std::function<bool()>& ready, int timeoutMs);

// A fresh, empty folder for one test.
std::string workDir(const std::string& name);

struct Server {
  Server() = default;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // A test that stops at a failed assertion leaves no server running.
  ~Server();
  Process process;
  int port = 0;
  std::vector<std::string> codes;
  std::string state;
};
// Starts zelvora-cabinet on port 0 with --state STATE and `extra`, and waits
// for its "listening" and "cabinet" lines.
bool startServer(Server& s, const std::string& state, const std::vector<std::string>& extra,
                 const std::string& logName);
// SIGTERM, then the exit status (0 expected).
int stopServer(Server& s);

// Runs a bot; `args` after --connect and --cabinet.
Process startBot(const Server& s, const std::string& code, const std::vector<std::string>& args,
                 const std::string& logBase);

struct TraceTick {
  std::string medals;  // "a,b,-,..."
  int64_t credits = 0;
  std::string hash;    // at checks
};
struct Trace {
  std::map<int64_t, TraceTick> ticks;
  std::vector<std::string> lines;
  int32_t station = -2;  // from the welcome line; -1 for a watcher
  int64_t welcomeTick = -1;
  int64_t leftMedals = -1;
  int64_t seatedMedals = -1;
  int32_t resyncs = 0;
};
Trace readTrace(const std::string& path);
int64_t lastTick(const std::string& tracePath);

// A play record replayed through zelvora-replay --record: tick to hash (all
// ticks), and the server's own "# hash" comments of the record.
struct Replayed {
  std::map<int64_t, std::string> hash;
  std::map<int64_t, std::string> medals;
  std::map<int64_t, std::string> serverHash;
  std::string error;
};
Replayed replayRecord(const std::string& record, const std::string& workPrefix);
std::vector<std::string> recordFiles(const std::string& state);

// The sum of a medals field "a,b,-,...".
int64_t medalSum(const std::string& medals);

}  // namespace harness
