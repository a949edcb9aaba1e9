// Faults under zelvora-cabinet, each with the medals held to account: the
// server killed with SIGKILL at random moments and started again, a full disk
// under its store, a client behind a slow network, a client killed mid-game.
//
// Every test keeps a ledger of every player's medals from the play records
// alone (a seat brings the whole balance, a leave takes out the station's
// medals, a seated player owns the station's medals) and holds the store to
// it at every commit the server left behind; the bots' traces must match the
// records tick by tick (medals, credits, hashes), and at every tick of every
// trace the stations' medals add up to the machine's credits. Ticks are fast
// (--tick-ms); what a test decides, it decides from traces, records and the
// store, never from how long something took.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delay_proxy.h"
#include "harness.h"
#include "ledger.h"
#include "server/protocol/cabinet_protocol.h"
#include "store/medal_store.h"

namespace {

using namespace harness;
using ledger::Ledger;
using ledger::Played;
using ledger::StoreView;

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The seed of a test's random choices: ZELVORA_FAULT_SEED when set, so a
// failure seen once can be run again.
uint32_t faultSeed(uint32_t fallback) {
  const char* given = std::getenv("ZELVORA_FAULT_SEED");
  const uint32_t seed =
      given && *given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : fallback;
  std::printf("fault seed %u (ZELVORA_FAULT_SEED=%u runs this again)\n", seed, seed);
  std::fflush(stdout);
  return seed;
}

std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

int64_t playerOf(const Trace& t) {
  for (const std::string& line : t.lines) {
    if (line.rfind("welcome ", 0) != 0) continue;
    const size_t at = line.find(" player=");
    if (at != std::string::npos) return std::stoll(line.substr(at + 8));
  }
  return -1;
}

// A bot at any port (a proxy's), with the harness's flags.
Process botAt(int port, const std::string& code, const std::vector<std::string>& args,
              const std::string& logBase) {
  std::vector<std::string> all = {ZELVORA_CABINET_BOT, "--connect",
                                  "127.0.0.1:" + std::to_string(port), "--cabinet", code};
  all.insert(all.end(), args.begin(), args.end());
  return spawn(all, logBase + ".out", logBase + ".err");
}

// The record the server started since the ones already `seen` (which it
// joins), or "" when there is not exactly one.
std::string newRecord(const std::string& state, std::set<std::string>& seen) {
  std::string found;
  int fresh = 0;
  for (const std::string& r : recordFiles(state)) {
    if (seen.insert(r).second) {
      found = r;
      ++fresh;
    }
  }
  return fresh == 1 ? found : "";
}

// The rules hold at every tick played, and the server's hashes are the
// record's.
void expectRecordHolds(const Played& played, const std::string& name) {
  for (const auto& [tick, medals] : played.medals)
    EXPECT_EQ(medalSum(medals), played.credits.at(tick)) << name << " tick " << tick;
  for (const auto& [tick, hash] : played.serverHash) {
    const auto found = played.hash.find(tick);
    if (found == played.hash.end()) continue;
    EXPECT_EQ(found->second, hash) << name << " tick " << tick;
  }
}

// A bot's trace against the record: the medals add up at every tick, and at
// every tick the record fixes the medals, credits and hash are the server's.
// Returns the hash checks made.
int expectTraceInStep(const Trace& trace, const Played& played, const std::string& name) {
  int checks = 0;
  EXPECT_EQ(trace.resyncs, 0) << name;
  if (trace.welcomeTick >= 0) {
    EXPECT_GE(trace.welcomeTick, played.startTick) << name;
  }
  for (const auto& [tick, t] : trace.ticks) {
    EXPECT_EQ(medalSum(t.medals), t.credits) << name << " tick " << tick;
    const auto medals = played.medals.find(tick);
    if (medals == played.medals.end()) continue;  // past what the record fixes
    EXPECT_EQ(t.medals, medals->second) << name << " tick " << tick;
    EXPECT_EQ(t.credits, played.credits.at(tick)) << name << " tick " << tick;
    if (t.hash.empty()) continue;
    EXPECT_EQ(t.hash, hex(played.hash.at(tick))) << name << " tick " << tick;
    ++checks;
  }
  return checks;
}

// The store's last commit is the cabinet as played at its tick, with the
// stations seated then.
void expectCommitIsPlayed(const StoreView& store, const Played& played, const std::string& name) {
  ASSERT_GT(store.sequence, 0) << name;
  const int64_t tick = ledger::tickOf(store.snapshot);
  ASSERT_TRUE(played.kept.count(tick))
      << name << ": the commit's tick " << tick << " is not in the record (" << played.startTick
      << " to " << played.lastTick << ")";
  EXPECT_TRUE(played.kept.at(tick) == store.snapshot)
      << name << ": the commit at tick " << tick << " is not the cabinet played";
  EXPECT_EQ(store.committed, played.seated.at(tick)) << name << " tick " << tick;
}

// Every player's medals in the store are the ledger's.
void expectStoreHoldsTheLedger(const StoreView& store, const Ledger& owned,
                               const std::string& name) {
  int64_t storeSum = 0;
  int64_t ledgerSum = 0;
  for (const auto& [player, medals] : store.owned) {
    EXPECT_EQ(medals, owned.owned(player)) << name << ": player " << player;
    storeSum += medals;
    ledgerSum += owned.owned(player);
  }
  for (const auto& [player, medals] : owned.players())
    EXPECT_TRUE(store.owned.count(player)) << name << ": player " << player << " not in the store";
  EXPECT_EQ(storeSum, ledgerSum) << name;
}

// The bots' exit after the server they played on was killed: they lost it
// (1), or were refused a station because every one was taken (3).
void expectLostTheServer(Process& bot, const std::string& trace) {
  const int status = waitExit(bot, 20000);
  if (status == 3) {
    const Trace t = readTrace(trace);
    bool full = false;
    for (const std::string& line : t.lines)
      full = full ||
             line.rfind(
                 "refused " + std::to_string(static_cast<int>(proto::RefuseReason::CabinetFull)),
                 0) == 0;
    EXPECT_TRUE(full) << trace << ": " << readText(bot.err);
    return;
  }
  EXPECT_EQ(status, 1) << trace << ": " << readText(bot.err);
}

// ---- The server killed at random moments ------------------------------

// Twenty times the server is killed at a random moment (seeded, printed) with
// bots playing, and started again. Three players come back each time with
// their tokens; a new player joins each time, shortly before the kill, and is
// gone when the server is (its station leaves after the grace, in whichever
// run that lands). Each run must start from the last commit the store holds,
// that commit must be the cabinet as played at its tick, and every player's
// medals in the store are the ledger's.
TEST(CabinetServerFaults, SigkillAtRandomMomentsMakesAndLosesNoMedal) {
  const uint32_t seed = faultSeed(271828);
  std::mt19937 random(seed);
  const std::string dir = workDir("sigkill_20");
  const std::string state = dir + "/state";
  const std::string sqlite = state + "/medals.sqlite";
  constexpr int kKills = 20;
  constexpr int kReturning = 3;
  constexpr int kGrace = 12;
  const std::vector<std::string> flags = {
      "--tick-ms", "20", "--commit-ticks", "6", "--seat-grace-ticks", std::to_string(kGrace)};
  std::string code;
  std::set<std::string> records;
  Ledger owned;
  std::vector<uint8_t> lastSnapshot;
  int64_t lastSequence = 0;
  int roundsThatCommitted = 0;
  int checks = 0;
  for (int round = 0; round <= kKills; ++round) {
    const std::string name = dir + "/r" + std::to_string(round);
    SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
    Server server;
    ASSERT_TRUE(startServer(server, state, flags, name + "-server"))
        << readText(name + "-server.err");
    ASSERT_EQ(server.codes.size(), 1u);
    if (code.empty()) code = server.codes[0];
    ASSERT_EQ(server.codes[0], code);
    const std::string record = newRecord(state, records);
    ASSERT_NE(record, "");
    std::vector<std::string> traces;
    std::vector<Process> bots;
    auto bot = [&](const std::string& who, std::vector<std::string> args, bool returning) {
      const std::string trace = name + "-" + who + ".trace";
      args.insert(args.end(), {"--trace", trace, "--timeout-ms", "40000"});
      if (returning) args.insert(args.end(), {"--token-file", dir + "/" + who + ".token"});
      bots.push_back(startBot(server, code, args, name + "-" + who));
      traces.push_back(trace);
    };
    if (round < kKills) {
      for (int k = 0; k < kReturning; ++k)
        bot("p" + std::to_string(k),
            {"--seed", std::to_string(round * 10 + k + 1), "--ticks", "100000", "--key-percent",
             "30"},
            true);
      // The new player comes shortly before the kill, so that some kills
      // land while its seat is being taken (the store has moved its medals
      // to a seat the cabinet has not committed yet).
      const int delayMs = std::uniform_int_distribution<int>(30, 450)(random);
      const int newAtMs = std::max(0, delayMs - std::uniform_int_distribution<int>(0, 100)(random));
      std::printf("round %d: a new player at %d ms, SIGKILL at %d ms\n", round, newAtMs, delayMs);
      std::fflush(stdout);
      std::this_thread::sleep_for(std::chrono::milliseconds(newAtMs));
      bot("new",
          {"--seed", std::to_string(round * 10 + 9), "--ticks", "100000", "--key-percent", "30"},
          false);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs - newAtMs));
      ASSERT_TRUE(running(server.process)) << readText(server.process.err);
      killNow(server.process, SIGKILL);
      for (size_t b = 0; b < bots.size(); ++b) expectLostTheServer(bots[b], traces[b]);
    } else {
      // The last run ends well: once every station whose player is away has
      // left, the players come back to fresh seats, play, and leave.
      const int64_t start = lastSequence ? ledger::tickOf(lastSnapshot) : 0;
      Process watcher =
          startBot(server, code, {"--watch", "--ticks", "100000", "--trace", name + "-watch.trace"},
                   name + "-watch");
      traces.push_back(name + "-watch.trace");
      ASSERT_TRUE(
          waitFor([&] { return lastTick(name + "-watch.trace") >= start + kGrace + 5; }, 30000));
      for (int k = 0; k < kReturning; ++k)
        bot("p" + std::to_string(k),
            {"--seed", std::to_string(round * 10 + k + 1), "--ticks", "30", "--leave"}, true);
      for (Process& b : bots) EXPECT_EQ(waitExit(b, 60000), 0) << readText(b.err);
      killNow(watcher, SIGKILL);
      ASSERT_EQ(stopServer(server), 0) << readText(server.process.err);
    }

    // What the store holds now is what the next run starts from.
    const StoreView store = ledger::readStore(sqlite, code);
    ASSERT_EQ(store.error, "");
    const int64_t commitTick = store.sequence ? ledger::tickOf(store.snapshot) : 0;
    ASSERT_GE(commitTick, 0);
    const Played played = ledger::playRecord(record, commitTick, {commitTick});
    ASSERT_EQ(played.error, "");
    if (lastSequence == 0) {
      EXPECT_EQ(played.startTick, 0);
    } else {
      EXPECT_TRUE(played.start == lastSnapshot) << "the run did not start from the last commit";
    }
    EXPECT_GE(store.sequence, lastSequence);
    if (store.sequence == lastSequence) {
      EXPECT_TRUE(store.snapshot == lastSnapshot);
    } else {
      ++roundsThatCommitted;
    }
    if (store.sequence > 0) expectCommitIsPlayed(store, played, record);
    expectRecordHolds(played, record);
    for (const std::string& t : traces) checks += expectTraceInStep(readTrace(t), played, t);
    EXPECT_EQ(owned.advance(played, commitTick), "");
    expectStoreHoldsTheLedger(store, owned, record);
    lastSnapshot = store.snapshot;
    lastSequence = store.sequence;
  }
  // The players who came back took out what the store now gives them.
  const StoreView store = ledger::readStore(sqlite, code);
  EXPECT_TRUE(store.committed.empty());
  EXPECT_TRUE(store.pending.empty());
  for (int k = 0; k < kReturning; ++k) {
    const Trace t =
        readTrace(dir + "/r" + std::to_string(kKills) + "-p" + std::to_string(k) + ".trace");
    ASSERT_GE(t.leftMedals, 0) << "p" << k;
    EXPECT_EQ(store.owned.at(playerOf(t)), t.leftMedals) << "p" << k;
  }
  std::printf("%d of %d runs committed; %d hash checks; %zu players\n", roundsThatCommitted,
              kKills + 1, checks, store.owned.size());
  // The runs played and committed enough to have shown a fault (loose
  // bounds: on a loaded machine the early kills come before anyone joins).
  EXPECT_GE(roundsThatCommitted, kKills / 4);
  EXPECT_GE(checks, 20);
  EXPECT_GE(store.owned.size(), static_cast<size_t>(kReturning + 3));
}

// ---- A full disk under the store --------------------------------------

// Ignores SIGXFSZ while alive: a process spawned meanwhile inherits that, so
// a write past its file size limit fails with EFBIG instead of killing it.
class IgnoreFileSizeSignal {
 public:
  IgnoreFileSizeSignal() : old_(::signal(SIGXFSZ, SIG_IGN)) {}
  ~IgnoreFileSizeSignal() { ::signal(SIGXFSZ, old_); }

 private:
  void (*old_)(int);
};

// Sets the file size limit of a running process (the disk it sees fills
// there), or lifts it with RLIM_INFINITY (within the hard limit it has).
bool limitFileSize(pid_t pid, rlim_t bytes) {
  rlimit now{};
  if (prlimit(pid, RLIMIT_FSIZE, nullptr, &now) != 0) return false;
  rlimit limit{std::min(bytes, now.rlim_max), now.rlim_max};
  return prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

uintmax_t largestFile(const std::string& folder) {
  uintmax_t largest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) largest = std::max(largest, entry.file_size(ec));
  return largest;
}

int countLinesWith(const std::string& path, const std::string& a, const std::string& b) {
  std::istringstream in(readText(path));
  std::string line;
  int count = 0;
  while (std::getline(in, line))
    count += line.find(a) != std::string::npos && line.find(b) != std::string::npos;
  return count;
}

bool seatedIn(const StoreView& store, int64_t player) {
  for (const ledger::StationView& s : store.committed)
    if (s.player == player) return true;
  return false;
}

// The store's disk fills while three players play (a file size limit on the
// server, 64 KB above the largest file it has, so the store's log cannot
// grow while the play record can). Commits fail and are logged; the cabinet
// plays on in step; a station that leaves meanwhile keeps its medals for the
// commit that lands once the disk has room again. The disk fills once more
// and the server is killed: started again on a disk with room, it resumes
// from the last good commit, and every player has exactly that commit's
// medals.
TEST(CabinetServerFaults, AFullDiskUnderTheStoreLosesNoMedal) {
  const std::string dir = workDir("full_disk");
  const std::string state = dir + "/state";
  const std::string sqlite = state + "/medals.sqlite";
  constexpr int kGrace = 10;
  const std::vector<std::string> flags = {
      "--tick-ms", "20", "--commit-ticks", "5", "--seat-grace-ticks", std::to_string(kGrace)};
  IgnoreFileSizeSignal ignoreSigxfsz;
  Server server;
  ASSERT_TRUE(startServer(server, state, flags, dir + "/server"));
  const std::string code = server.codes[0];
  std::set<std::string> records;
  const std::string record = newRecord(state, records);
  ASSERT_NE(record, "");
  auto bot = [&](const std::string& who, const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--trace", dir + "/" + who + ".trace", "--token-file",
                           dir + "/" + who + ".token", "--timeout-ms", "60000"});
    return startBot(server, code, all, dir + "/" + who);
  };
  const std::vector<std::string> playOn = {"--ticks", "100000", "--key-percent", "30"};
  Process a = bot("a", with(playOn, {"--seed", "41"}));
  Process b = bot("b", with(playOn, {"--seed", "42"}));
  Process c = bot("c", with(playOn, {"--seed", "43"}));
  // d plays a little and takes its medals home before the disk fills.
  Process d = bot("d", {"--seed", "44", "--ticks", "20", "--key-percent", "30", "--leave"});
  EXPECT_EQ(waitExit(d, 30000), 0) << readText(d.err);
  const std::string aTrace = dir + "/a.trace";
  ASSERT_TRUE(waitFor(
      [&] {
        return lastTick(aTrace) >= 40 && lastTick(dir + "/c.trace") >= 40 &&
               ledger::readStore(sqlite, code).committed.size() == 3;
      },
      30000));
  const std::string err = dir + "/server.err";

  // The disk fills.
  ASSERT_TRUE(limitFileSize(server.process.pid, largestFile(state) + 64 * 1024));
  ASSERT_TRUE(waitFor([&] { return countLinesWith(err, "commit", "fail") >= 1; }, 15000))
      << readText(err);
  const int64_t fullAt = lastTick(aTrace);
  const StoreView full = ledger::readStore(sqlite, code);
  ASSERT_EQ(full.error, "");
  // A station leaves while nothing can be written.
  const Trace cBefore = readTrace(dir + "/c.trace");
  const int64_t cPlayer = playerOf(cBefore);
  killNow(c, SIGKILL);
  auto cLeftInA = [&] {
    const Trace t = readTrace(aTrace);
    if (t.ticks.empty()) return false;
    std::istringstream medals(t.ticks.rbegin()->second.medals);
    std::string part;
    for (int s = 0; std::getline(medals, part, ','); ++s)
      if (s == cBefore.station) return part == "-";
    return false;
  };
  ASSERT_TRUE(waitFor(cLeftInA, 20000));
  // d comes back while the store cannot take a seat: refused as busy, or
  // seated, its medals are held to the ledger either way.
  Process dBack = startBot(server, code,
                           {"--seed", "45", "--ticks", "20", "--key-percent", "30", "--leave",
                            "--trace", dir + "/d2.trace", "--token-file", dir + "/d.token"},
                           dir + "/d2");
  const int dStatus = waitExit(dBack, 30000);
  if (dStatus == 3) {
    const Trace t = readTrace(dir + "/d2.trace");
    ASSERT_FALSE(t.lines.empty());
    EXPECT_EQ(t.lines.back().rfind(
                  "refused " + std::to_string(static_cast<int>(proto::RefuseReason::Busy)), 0),
              0u)
        << t.lines.back();
  } else {
    EXPECT_EQ(dStatus, 0) << readText(dBack.err);
  }
  std::printf("d came back on the full disk: %s\n", dStatus == 3 ? "refused (busy)" : "seated");
  const int64_t leftAt = lastTick(aTrace);
  ASSERT_TRUE(waitFor([&] { return lastTick(aTrace) >= leftAt + 30; }, 20000));
  ASSERT_TRUE(running(server.process)) << readText(err);
  {
    const StoreView stillFull = ledger::readStore(sqlite, code);
    EXPECT_EQ(stillFull.sequence, full.sequence) << "a commit landed on a full disk";
    EXPECT_TRUE(seatedIn(stillFull, cPlayer)) << "the leave was stored on a full disk";
  }

  // Room again: the next commit lands, and the leave with it.
  ASSERT_TRUE(limitFileSize(server.process.pid, RLIM_INFINITY));
  ASSERT_TRUE(waitFor(
      [&] {
        const StoreView now = ledger::readStore(sqlite, code);
        return now.sequence > full.sequence && !seatedIn(now, cPlayer);
      },
      15000))
      << readText(err);
  const StoreView cleared = ledger::readStore(sqlite, code);

  // Full once more, and the server is killed while it is.
  const int failures = countLinesWith(err, "commit", "fail");
  ASSERT_TRUE(limitFileSize(server.process.pid, largestFile(state) + 64 * 1024));
  ASSERT_TRUE(waitFor([&] { return countLinesWith(err, "commit", "fail") > failures; }, 15000));
  const StoreView fullAgain = ledger::readStore(sqlite, code);
  const int64_t fullAgainAt = lastTick(aTrace);
  ASSERT_TRUE(waitFor([&] { return lastTick(aTrace) >= fullAgainAt + 30; }, 20000));
  ASSERT_TRUE(running(server.process)) << readText(err);
  killNow(server.process, SIGKILL);
  EXPECT_EQ(waitExit(a, 20000), 1);
  EXPECT_EQ(waitExit(b, 20000), 1);

  // What the store holds is the last good commit: the one before the disk
  // filled again, the cabinet as played at its tick, the ledger's medals.
  const StoreView last = ledger::readStore(sqlite, code);
  ASSERT_EQ(last.error, "");
  EXPECT_GE(last.sequence, cleared.sequence);
  EXPECT_EQ(last.sequence, fullAgain.sequence);
  const int64_t commitTick = ledger::tickOf(last.snapshot);
  const Played played = ledger::playRecord(record, commitTick, {commitTick});
  ASSERT_EQ(played.error, "");
  // The record went on through both fills.
  EXPECT_GE(played.lastTick, fullAgainAt + 20);
  expectRecordHolds(played, "first run");
  expectCommitIsPlayed(last, played, "first run");
  int checks = 0;
  for (const char* who : {"a", "b", "c", "d", "d2"}) {
    const Trace t = readTrace(dir + "/" + who + ".trace");
    checks += expectTraceInStep(t, played, who);
  }
  for (const char* who : {"a", "b"})
    EXPECT_GT(lastTick(dir + "/" + who + ".trace"), fullAgainAt + 20) << who;
  EXPECT_GE(checks, 10);
  Ledger owned;
  EXPECT_EQ(owned.advance(played, commitTick), "");
  expectStoreHoldsTheLedger(last, owned, "after the kill");
  // The leave that waited for room came in whole.
  bool cLeft = false;
  for (const ledger::SeatChange& ch : played.changes) {
    if (ch.seat || ch.player != cPlayer) continue;
    cLeft = true;
    EXPECT_GE(ch.tick, fullAt) << "c left before the disk filled";
    EXPECT_EQ(last.owned.at(cPlayer), ch.medals);
  }
  EXPECT_TRUE(cLeft);
  EXPECT_EQ(readText(err).find("out of step"), std::string::npos) << readText(err);

  // Started again with room: it resumes from that commit, and the players
  // come back to its medals.
  Server again;
  ASSERT_TRUE(startServer(again, state, flags, dir + "/again"));
  const std::string record2 = newRecord(state, records);
  ASSERT_NE(record2, "");
  Process a2 = startBot(again, code,
                        {"--ticks", "30", "--key-percent", "30", "--leave", "--trace",
                         dir + "/a2.trace", "--token-file", dir + "/a.token"},
                        dir + "/a2");
  Process b2 = startBot(again, code,
                        {"--ticks", "30", "--key-percent", "30", "--leave", "--trace",
                         dir + "/b2.trace", "--token-file", dir + "/b.token"},
                        dir + "/b2");
  EXPECT_EQ(waitExit(a2, 60000), 0) << readText(a2.err);
  EXPECT_EQ(waitExit(b2, 60000), 0) << readText(b2.err);
  ASSERT_EQ(stopServer(again), 0) << readText(again.process.err);
  const StoreView end = ledger::readStore(sqlite, code);
  const int64_t endTick = ledger::tickOf(end.snapshot);
  const Played played2 = ledger::playRecord(record2, endTick, {endTick});
  ASSERT_EQ(played2.error, "");
  EXPECT_TRUE(played2.start == last.snapshot) << "the server did not resume from the last commit";
  expectRecordHolds(played2, "second run");
  expectCommitIsPlayed(end, played2, "second run");
  EXPECT_EQ(owned.advance(played2, endTick), "");
  expectStoreHoldsTheLedger(end, owned, "at the end");
  for (const char* who : {"a2", "b2"}) {
    const Trace t = readTrace(dir + "/" + who + ".trace");
    expectTraceInStep(t, played2, who);
    ASSERT_GE(t.leftMedals, 0) << who;
    EXPECT_EQ(end.owned.at(playerOf(t)), t.leftMedals) << who;
  }
}

// ---- A client behind a slow network -----------------------------------

// One player and one watcher reach the server through a proxy that holds
// every chunk 300 ms plus up to 120 ms of seeded jitter each way; two players
// are near. The far clients run behind by the delay and stay in step: every
// hash check matches, the far player never needs a snapshot, its keys reach
// the machine, and the medals add up. The far watcher puts its own machine
// out of step once: its late hash is still compared, it gets a snapshot and
// is in step again from there.
TEST(CabinetServerFaults, AClientBehindADelayingProxyStaysInStep) {
  const uint32_t seed = faultSeed(1618);
  const std::string dir = workDir("delayed");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state", {"--tick-ms", "20"}, dir + "/server"));
  const std::string code = server.codes[0];
  DelayProxy proxy(server.port, seed, 300, 120);
  auto player = [&](const std::string& who, int port, uint32_t botSeed) {
    return botAt(port, code,
                 {"--seed", std::to_string(botSeed), "--ticks", "320", "--key-percent", "25",
                  "--leave", "--trace", dir + "/" + who + ".trace", "--token-file",
                  dir + "/" + who + ".token", "--timeout-ms", "60000"},
                 dir + "/" + who);
  };
  Process far = player("far", proxy.port(), seed);
  Process farWatcher = botAt(proxy.port(), code,
                             {"--watch", "--ticks", "320", "--corrupt-at", "100", "--trace",
                              dir + "/far-watcher.trace", "--timeout-ms", "60000"},
                             dir + "/far-watcher");
  Process near1 = player("near1", server.port, seed + 1);
  Process near2 = player("near2", server.port, seed + 2);
  for (Process* p : {&far, &farWatcher, &near1, &near2})
    EXPECT_EQ(waitExit(*p, 90000), 0) << readText(p->err);
  ASSERT_EQ(stopServer(server), 0) << readText(server.process.err);

  const StoreView store = ledger::readStore(server.state + "/medals.sqlite", code);
  ASSERT_EQ(store.error, "");
  const int64_t endTick = ledger::tickOf(store.snapshot);
  const Played played = ledger::playRecord(recordFiles(server.state)[0], endTick, {endTick});
  ASSERT_EQ(played.error, "");
  expectRecordHolds(played, "record");
  expectCommitIsPlayed(store, played, "record");
  for (const char* who : {"far", "near1", "near2"}) {
    const Trace t = readTrace(dir + "/" + who + ".trace");
    EXPECT_GE(expectTraceInStep(t, played, who), 30) << who;
    EXPECT_GE(t.ticks.size(), 320u) << who;
  }
  const Trace farTrace = readTrace(dir + "/far.trace");
  EXPECT_GT(played.keys.count(farTrace.station) ? played.keys.at(farTrace.station) : 0, 20);
  // The watcher out of step: once the snapshot came, every hash is the
  // server's again.
  const Trace watch = readTrace(dir + "/far-watcher.trace");
  EXPECT_EQ(watch.resyncs, 1);
  int64_t resyncTick = -1;
  int after = 0;
  for (const std::string& line : watch.lines) {
    if (line.rfind("resync tick=", 0) == 0 && resyncTick < 0)
      resyncTick = std::stoll(line.substr(12));
  }
  ASSERT_GT(resyncTick, watch.welcomeTick + 100);
  for (const auto& [tick, t] : watch.ticks) {
    EXPECT_EQ(medalSum(t.medals), t.credits) << "far-watcher tick " << tick;
    if (tick <= resyncTick || t.hash.empty() || !played.hash.count(tick)) continue;
    EXPECT_EQ(t.hash, hex(played.hash.at(tick))) << "far-watcher tick " << tick;
    ++after;
  }
  EXPECT_GE(after, 10);
  const std::string out = readText(server.process.out);
  EXPECT_NE(out.find("mismatches=1 "), std::string::npos) << out;
  // Every chunk was held at least the delay, both ways.
  const ProxyFigures f = proxy.figures();
  EXPECT_EQ(f.connections, 2);
  for (int d = 0; d < 2; ++d) {
    EXPECT_GT(f.chunks[d], 10) << d;
    EXPECT_GE(f.minHeldMs[d], 300.0) << d;
  }
  Ledger owned;
  EXPECT_EQ(owned.advance(played, endTick), "");
  expectStoreHoldsTheLedger(store, owned, "at the end");
  for (const char* who : {"far", "near1", "near2"}) {
    const Trace t = readTrace(dir + "/" + who + ".trace");
    ASSERT_GE(t.leftMedals, 0) << who;
    EXPECT_EQ(store.owned.at(playerOf(t)), t.leftMedals) << who;
  }
}

// ---- A client killed mid-game -----------------------------------------

// Two of four players are killed (SIGKILL) mid-game. The others play on in
// step; each killed player's station leaves once the grace has passed after
// its last tick, and that player's balance in the store is exactly what the
// leave took out.
TEST(CabinetServerFaults, AKilledClientsStationLeavesWithItsMedals) {
  const std::string dir = workDir("killed_client");
  constexpr int kGrace = 10;
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state",
                          {"--tick-ms", "20", "--seat-grace-ticks", std::to_string(kGrace)},
                          dir + "/server"));
  const std::string code = server.codes[0];
  auto bot = [&](const std::string& who, std::vector<std::string> args) {
    args.insert(args.end(), {"--trace", dir + "/" + who + ".trace", "--token-file",
                             dir + "/" + who + ".token", "--timeout-ms", "60000"});
    return startBot(server, code, args, dir + "/" + who);
  };
  Process stay1 =
      bot("stay1", {"--seed", "51", "--ticks", "260", "--key-percent", "30", "--leave"});
  Process stay2 =
      bot("stay2", {"--seed", "52", "--ticks", "260", "--key-percent", "30", "--leave"});
  Process watcher = bot("watcher", {"--watch", "--ticks", "260"});
  std::vector<Process> victims = {
      bot("victim0", {"--seed", "53", "--ticks", "100000", "--key-percent", "40"}),
      bot("victim1", {"--seed", "54", "--ticks", "100000", "--key-percent", "40"})};
  const int64_t killAt[] = {60, 120};
  for (int v = 0; v < 2; ++v) {
    const std::string trace = dir + "/victim" + std::to_string(v) + ".trace";
    ASSERT_TRUE(waitFor([&] { return lastTick(trace) >= killAt[v]; }, 30000));
    killNow(victims[v], SIGKILL);
  }
  for (Process* p : {&stay1, &stay2, &watcher})
    EXPECT_EQ(waitExit(*p, 60000), 0) << readText(p->err);
  ASSERT_EQ(stopServer(server), 0) << readText(server.process.err);

  const StoreView store = ledger::readStore(server.state + "/medals.sqlite", code);
  ASSERT_EQ(store.error, "");
  const int64_t endTick = ledger::tickOf(store.snapshot);
  const Played played = ledger::playRecord(recordFiles(server.state)[0], endTick, {endTick});
  ASSERT_EQ(played.error, "");
  expectRecordHolds(played, "record");
  expectCommitIsPlayed(store, played, "record");
  for (const char* who : {"stay1", "stay2", "watcher", "victim0", "victim1"})
    EXPECT_GT(expectTraceInStep(readTrace(dir + "/" + who + ".trace"), played, who), 0) << who;
  for (int v = 0; v < 2; ++v) {
    const std::string name = "victim" + std::to_string(v);
    const Trace t = readTrace(dir + "/" + name + ".trace");
    const int64_t player = playerOf(t);
    const int64_t last = t.ticks.rbegin()->first;
    int leaves = 0;
    for (const ledger::SeatChange& ch : played.changes) {
      if (ch.seat || ch.player != player) continue;
      ++leaves;
      EXPECT_EQ(ch.station, t.station) << name;
      EXPECT_GE(ch.tick, last + kGrace) << name << " left before the grace was over";
      EXPECT_EQ(store.owned.at(player), ch.medals) << name;
    }
    EXPECT_EQ(leaves, 1) << name;
    EXPECT_FALSE(seatedIn(store, player)) << name;
  }
  for (const char* who : {"stay1", "stay2"}) {
    const Trace t = readTrace(dir + "/" + who + ".trace");
    ASSERT_GE(t.leftMedals, 0) << who;
    EXPECT_EQ(store.owned.at(playerOf(t)), t.leftMedals) << who;
  }
  Ledger owned;
  EXPECT_EQ(owned.advance(played, endTick), "");
  expectStoreHoldsTheLedger(store, owned, "at the end");
}

}  // namespace
