// The server's side of the cabinet's rules and of its store: the service
// medal comes as Refill inputs of the Tick stream and the record, a seat the
// cabinet refuses gives its medals back at once, and a store that fails
// leaves the cabinet playing, refuses new seats, and commits everything once
// it works again; killed while it fails, the server resumes from the last
// good commit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cabinet/cabinet_snapshot.h"
#include "cabinet/play_record.h"
#include "follower.h"
#include "harness.h"
#include "store/medal_store.h"

namespace {

using namespace harness;

// A player with `medals` in the store at `path`, made before the server
// starts on it (a seat taken and given back with that many); its token.
std::string playerWith(const std::string& path, int64_t medals) {
  StoreStatus status;
  auto store = openSqliteStore(path, status);
  EXPECT_TRUE(store) << status.message;
  if (!store) return "";
  NewPlayer player;
  EXPECT_TRUE(store->createPlayer(player).ok());
  int64_t moved = 0;
  EXPECT_TRUE(store->takeSeat(player.id, "setup", 0, moved).ok());
  CabinetCommit commit;
  commit.snapshot = {1};
  commit.left = {{0, player.id, medals}};
  EXPECT_TRUE(store->commit("setup", commit).ok());
  return player.token;
}

std::optional<PlayerRecord> findPlayer(const std::string& path, const std::string& token) {
  StoreStatus status;
  auto store = openSqliteStore(path, status);
  PlayerRecord record;
  if (!store || !store->findPlayer(token, record).ok()) return std::nullopt;
  return record;
}

std::vector<RecordInput> refillsOf(const std::vector<RecordInput>& inputs, int64_t from) {
  std::vector<RecordInput> refills;
  for (const RecordInput& in : inputs)
    if (in.input.kind == CabinetInputKind::Refill && in.tick >= from) refills.push_back(in);
  return refills;
}

TEST(CabinetServerRules, RefillsComeAsInputsOfTheTickStreamAndTheRecord) {
  const std::string dir = workDir("refills");
  std::filesystem::create_directories(dir + "/state");
  const std::string token = playerWith(dir + "/state/medals.sqlite", 0);
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state",
                          {"--tick-ms", "10", "--seat-grace-ticks", "1000000"}, dir + "/server"));
  const std::string code = server.codes[0];
  Follower poor;  // sits with 0 medals and presses nothing
  ASSERT_TRUE(poor.connect(server.port));
  ASSERT_TRUE(poor.join(code, proto::Role::Station, token)) << poor.error;
  const int32_t station = poor.welcome.station;
  ASSERT_LT(station, kCabinetStations);
  Follower rich;  // a new player, 10 medals, presses nothing: never below 10
  ASSERT_TRUE(rich.connect(server.port));
  ASSERT_TRUE(rich.join(code, proto::Role::Station)) << rich.error;
  const int32_t richStation = rich.welcome.station;
  ASSERT_LT(richStation, kCabinetStations);

  const int64_t from = poor.cabinet->tick;
  int64_t seatedAt = -1;
  // Each tick is checked as it comes: it begins with exactly the refills the
  // clocks asked for, and the medals add up.
  for (int n = 0; n < 1200 && refillsOf(poor.inputs, 0).size() < 2; ++n) {
    ASSERT_TRUE(poor.nextTick()) << poor.error;
    if (seatedAt < 0 && poor.cabinet->stations[station].seated) seatedAt = poor.cabinet->tick;
  }
  const std::vector<RecordInput> seen = refillsOf(poor.inputs, 0);
  ASSERT_EQ(seen.size(), 2u);
  for (const RecordInput& r : seen) {
    EXPECT_EQ(r.input.station, station);
    EXPECT_EQ(r.input.medals, 1);
  }
  // A full period after the first tick below 10 (payouts aside).
  ASSERT_GT(seatedAt, 0);
  EXPECT_GE(seen[0].tick, seatedAt + kRefillEveryTicks);
  EXPECT_TRUE(poor.cabinet->stations[richStation].seated);
  EXPECT_GE(poor.cabinet->stations[station].medals, 1);
  ASSERT_EQ(stopServer(server), 0) << readText(server.process.err);

  // The record holds the same refills at the same ticks, and replays to the
  // server's hashes.
  const std::vector<std::string> records = recordFiles(server.state);
  ASSERT_EQ(records.size(), 1u);
  auto start = std::make_unique<Cabinet>();
  const PlayRecord record = readPlayRecordFile(records[0], *start);
  ASSERT_EQ(record.error, "");
  std::vector<RecordInput> recorded = refillsOf(record.inputs, from);
  ASSERT_GE(recorded.size(), seen.size());
  recorded.resize(seen.size());
  EXPECT_EQ(recorded, seen);
  const Replayed replayed = replayRecord(records[0], dir + "/replay");
  ASSERT_EQ(replayed.error, "");
  ASSERT_FALSE(replayed.serverHash.empty());
  for (const auto& [tick, hash] : replayed.serverHash) EXPECT_EQ(replayed.hash.at(tick), hash);
}

TEST(CabinetServerRules, ARefusedSeatGivesItsMedalsBackAtOnce) {
  const std::string dir = workDir("refused_seat");
  std::filesystem::create_directories(dir + "/state");
  const std::string sqlite = dir + "/state/medals.sqlite";
  const std::string token = playerWith(sqlite, kMaxCredits);
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state",
                          {"--tick-ms", "10", "--seat-grace-ticks", "1000000"}, dir + "/server"));
  const std::string code = server.codes[0];
  Follower first;
  ASSERT_TRUE(first.connect(server.port));
  ASSERT_TRUE(first.join(code, proto::Role::Station)) << first.error;
  for (int n = 0; n < 500 && !first.cabinet->stations[first.welcome.station].seated; ++n)
    ASSERT_TRUE(first.nextTick()) << first.error;
  ASSERT_TRUE(first.cabinet->stations[first.welcome.station].seated);

  // The machine holds the first station's medals: the full cap cannot sit too.
  Follower big;
  ASSERT_TRUE(big.connect(server.port));
  ASSERT_TRUE(big.join(code, proto::Role::Station, token)) << big.error;
  const int32_t station = big.welcome.station;
  ASSERT_LT(station, kCabinetStations);
  bool refused = false;
  for (int n = 0; n < 500 && !refused; ++n) {
    ASSERT_TRUE(big.nextTick()) << big.error;
    for (const RecordInput& in : big.inputs)
      refused = refused || (in.input.kind == CabinetInputKind::Seat && in.input.station == station);
  }
  ASSERT_TRUE(refused);
  EXPECT_FALSE(big.cabinet->stations[station].seated);
  // The medals are the player's balance again while the server runs.
  std::optional<PlayerRecord> record;
  EXPECT_TRUE(waitFor(
      [&] {
        record = findPlayer(sqlite, token);
        return record && !record->seat;
      },
      10000));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->medals, kMaxCredits);
  EXPECT_FALSE(record->seat.has_value());
  ASSERT_EQ(stopServer(server), 0);
  EXPECT_NE(readText(server.process.err).find("medals go back to player"), std::string::npos);
  record = findPlayer(sqlite, token);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->medals, kMaxCredits);
}

// Another process holds the store's write lock: every commit of the server
// waits out its busy time and fails, as on a store that does not answer.
class StoreLock {
 public:
  explicit StoreLock(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    sqlite3_busy_timeout(db_, 10000);
    locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~StoreLock() { release(); }
  bool locked() const { return locked_; }
  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    locked_ = false;
  }
  // The cabinet's last good commit as the store holds it.
  std::vector<uint8_t> snapshot(const std::string& code) {
    std::vector<uint8_t> bytes;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT snapshot FROM cabinets WHERE code = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      const auto* at = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
      bytes.assign(at, at + sqlite3_column_bytes(s, 0));
    }
    sqlite3_finalize(s);
    return bytes;
  }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

// A commit gives up on a locked store after 300 ms, so the failures come fast.
const std::vector<std::string> kStoreFlags = {"--tick-ms",          "20",
                                              "--commit-ticks",     "10",
                                              "--seat-grace-ticks", "1000000",
                                              "--store-busy-ms",    "300"};

// Reads ticks until `done`, at most `limit`.
bool followUntil(Follower& f, const std::function<bool()>& done, int limit = 2000) {
  for (int n = 0; n < limit; ++n) {
    if (done()) return true;
    if (!f.nextTick()) return false;
  }
  return done();
}

TEST(CabinetServerStore, AFailingStoreRefusesNewSeatsAndCommitsOnceItWorks) {
  const std::string dir = workDir("store_fails");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state", kStoreFlags, dir + "/server"));
  const std::string code = server.codes[0];
  const std::string sqlite = server.state + "/medals.sqlite";
  Follower stays, leaves;
  ASSERT_TRUE(stays.connect(server.port) && stays.join(code, proto::Role::Station)) << stays.error;
  ASSERT_TRUE(leaves.connect(server.port) && leaves.join(code, proto::Role::Station))
      << leaves.error;
  const int32_t station = leaves.welcome.station;
  const int32_t other = stays.welcome.station;
  ASSERT_TRUE(followUntil(leaves, [&] {
    return leaves.cabinet->stations[station].seated && leaves.cabinet->stations[other].seated &&
           leaves.cabinet->tick >= 40;
  })) << leaves.error;

  StoreLock lock(sqlite);
  ASSERT_TRUE(lock.locked());
  // A leave while the store fails: the cabinet takes the medals out at once,
  // the store gets them with the next commit that goes through.
  ASSERT_TRUE(leaves.send(proto::encode(proto::Leave{static_cast<uint8_t>(station)})));
  ASSERT_TRUE(followUntil(leaves, [&] { return leaves.leftMedals[station] >= 0; })) << leaves.error;
  const int64_t leftMedals = leaves.leftMedals[station];
  ASSERT_TRUE(waitFor(
      [&] { return readText(server.process.err).find(" failed: ") != std::string::npos; }, 30000))
      << readText(server.process.err);
  // New seats are refused while it fails; the cabinet plays on.
  Follower refused;
  ASSERT_TRUE(refused.connect(server.port));
  EXPECT_FALSE(refused.join(code, proto::Role::Station));
  EXPECT_EQ(refused.refused, proto::RefuseReason::Busy) << refused.error;
  EXPECT_NE(readText(server.process.err).find("a new seat refused: the medal store is failing"),
            std::string::npos);
  const int64_t during = leaves.cabinet->tick;
  ASSERT_TRUE(followUntil(leaves, [&] { return leaves.cabinet->tick >= during + 20; }))
      << leaves.error;

  lock.release();
  ASSERT_TRUE(waitFor(
      [&] { return readText(server.process.err).find("works again") != std::string::npos; }, 30000))
      << readText(server.process.err);
  Follower later;
  ASSERT_TRUE(later.connect(server.port));
  ASSERT_TRUE(later.join(code, proto::Role::Station)) << later.error;
  EXPECT_LT(later.welcome.station, kCabinetStations);
  ASSERT_EQ(stopServer(server), 0) << readText(server.process.err);

  const std::optional<PlayerRecord> gone = findPlayer(sqlite, leaves.welcome.token);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->medals, leftMedals);
  EXPECT_FALSE(gone->seat.has_value());
  const std::optional<PlayerRecord> seated = findPlayer(sqlite, stays.welcome.token);
  ASSERT_TRUE(seated && seated->seat);
  EXPECT_EQ(seated->seat->station, other);
  EXPECT_TRUE(seated->seat->committed);
}

TEST(CabinetServerStore, KilledWhileTheStoreFailsResumesFromTheLastGoodCommit) {
  const std::string dir = workDir("store_fails_killed");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state", kStoreFlags, dir + "/server"));
  const std::string code = server.codes[0];
  const std::string sqlite = server.state + "/medals.sqlite";
  Follower a, b;
  ASSERT_TRUE(a.connect(server.port) && a.join(code, proto::Role::Station)) << a.error;
  ASSERT_TRUE(b.connect(server.port) && b.join(code, proto::Role::Station)) << b.error;
  const int32_t sa = a.welcome.station;
  const int32_t sb = b.welcome.station;
  ASSERT_TRUE(followUntil(a, [&] {
    return a.cabinet->stations[sa].seated && a.cabinet->stations[sb].seated &&
           a.cabinet->tick >= 40;
  })) << a.error;

  StoreLock lock(sqlite);
  ASSERT_TRUE(lock.locked());
  const std::vector<uint8_t> good = lock.snapshot(code);
  auto last = std::make_unique<Cabinet>();
  std::string error;
  ASSERT_TRUE(decodeCabinet(good.data(), good.size(), *last, error)) << error;
  ASSERT_TRUE(last->stations[sa].seated && last->stations[sb].seated);
  // After the last good commit: keys, and a leave.
  for (int i = 0; i < 3; ++i)
    a.send(proto::encode(proto::Key{static_cast<uint8_t>(sa), Chute::Left}));
  ASSERT_TRUE(followUntil(a, [&] { return a.cabinet->tick >= last->tick + 5; })) << a.error;
  ASSERT_TRUE(a.send(proto::encode(proto::Leave{static_cast<uint8_t>(sa)})));
  ASSERT_TRUE(followUntil(a, [&] { return a.leftMedals[sa] >= 0; })) << a.error;
  ASSERT_TRUE(waitFor(
      [&] { return readText(server.process.err).find(" failed: ") != std::string::npos; }, 30000));
  killNow(server.process, SIGKILL);
  lock.release();

  Server again;
  ASSERT_TRUE(startServer(again, dir + "/state", kStoreFlags, dir + "/server2"));
  ASSERT_EQ(again.codes, std::vector<std::string>{code});
  const std::vector<std::string> records = recordFiles(again.state);
  ASSERT_EQ(records.size(), 2u);
  auto resumed = std::make_unique<Cabinet>();
  ASSERT_EQ(readPlayRecordFile(records[1], *resumed).error, "");
  EXPECT_EQ(encodeCabinet(*resumed), good);
  ASSERT_EQ(stopServer(again), 0);
  // Each player has exactly the medals of that commit, at its station.
  for (const auto& [f, s] : {std::pair{&a, sa}, std::pair{&b, sb}}) {
    const std::optional<PlayerRecord> record = findPlayer(sqlite, f->welcome.token);
    ASSERT_TRUE(record && record->seat) << s;
    EXPECT_EQ(record->seat->station, s);
    EXPECT_EQ(record->medals, last->stations[s].medals) << s;
  }
}

}  // namespace
