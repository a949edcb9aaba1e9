// zelvora-cabinet with bots on 127.0.0.1: they play in step with the server,
// the play record replays to the server's hashes, the medals add up, and
// faults (a bot killed, a reconnect, a late join, a client out of step, the
// server killed and started again) and bad input leave the others playing.
// Ticks are fast (--tick-ms) so that the tests are short; nothing depends on
// when a message lands: every check compares traces, records and hashes.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <utility>  // before Boost 1.74's asio, which uses std::exchange without it
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cabinet/cabinet_snapshot.h"
#include "cabinet/play_record.h"
#include "harness.h"
#include "server/protocol/cabinet_protocol.h"
#include "store/medal_store.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace harness;

const std::vector<std::string> kFast = {"--tick-ms", "20", "--seat-grace-ticks", "5"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every hash a trace holds equals the record's replay at that tick, and at
// every tick the stations' medals add up to the machine's credits.
void expectInStep(const Trace& trace, const Replayed& replayed, const std::string& name) {
  int checks = 0;
  for (const auto& [tick, t] : trace.ticks) {
    EXPECT_EQ(medalSum(t.medals), t.credits) << name << " tick " << tick;
    if (t.hash.empty()) continue;
    const auto found = replayed.hash.find(tick);
    if (found == replayed.hash.end()) continue;  // past the record's end
    EXPECT_EQ(t.hash, found->second) << name << " tick " << tick;
    ++checks;
  }
  EXPECT_GT(checks, 0) << name;
}

// The record replays to the server's own hash at every check it wrote.
void expectRecordReplays(const Replayed& replayed) {
  ASSERT_EQ(replayed.error, "");
  ASSERT_FALSE(replayed.serverHash.empty());
  for (const auto& [tick, hash] : replayed.serverHash) {
    const auto found = replayed.hash.find(tick);
    ASSERT_NE(found, replayed.hash.end()) << "tick " << tick;
    EXPECT_EQ(found->second, hash) << "tick " << tick;
  }
}

int64_t storedMedals(const std::string& sqlite, const std::string& tokenFile) {
  StoreStatus status;
  auto store = openSqliteStore(sqlite, status);
  if (!store) return -1;
  std::string token = readText(tokenFile);
  while (!token.empty() && token.back() == '\n') token.pop_back();
  PlayerRecord record;
  if (!store->findPlayer(token, record).ok()) return -1;
  return record.medals;
}

TEST(CabinetServer, BotsPlayInStepAndTheRecordReplays) {
  const std::string dir = workDir("in_step");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state", kFast, dir + "/server"));
  ASSERT_EQ(server.codes.size(), 1u);
  const std::string code = server.codes[0];
  std::vector<Process> bots;
  for (int i = 0; i < 4; ++i) {
    const std::string name = dir + "/bot" + std::to_string(i);
    bots.push_back(startBot(server, code,
                            {"--seed", std::to_string(i + 1), "--ticks", "300", "--key-percent",
                             "15", "--leave", "--trace", name + ".trace", "--token-file",
                             name + ".token"},
                            name));
  }
  bots.push_back(startBot(server, code, {"--watch", "--ticks", "300", "--trace", dir + "/watcher.trace"},
                          dir + "/watcher"));
  for (Process& bot : bots) EXPECT_EQ(waitExit(bot, 90000), 0) << readText(bot.err);
  ASSERT_EQ(stopServer(server), 0) << readText(server.process.err);

  const std::vector<std::string> records = recordFiles(server.state);
  ASSERT_EQ(records.size(), 1u);
  const Replayed replayed = replayRecord(records[0], dir + "/replay");
  expectRecordReplays(replayed);
  std::vector<int32_t> stations;
  for (int i = 0; i < 4; ++i) {
    const std::string name = dir + "/bot" + std::to_string(i);
    const Trace trace = readTrace(name + ".trace");
    expectInStep(trace, replayed, name);
    EXPECT_EQ(trace.resyncs, 0);
    EXPECT_EQ(trace.seatedMedals, kNewPlayerMedals);
    stations.push_back(trace.station);
    // The medals a station took out are the player's in the store.
    ASSERT_GE(trace.leftMedals, 0) << name;
    EXPECT_EQ(storedMedals(server.state + "/medals.sqlite", name + ".token"), trace.leftMedals);
  }
  std::sort(stations.begin(), stations.end());
  EXPECT_EQ(stations, (std::vector<int32_t>{0, 1, 2, 3}));
  expectInStep(readTrace(dir + "/watcher.trace"), replayed, "watcher");
  const std::string out = readText(server.process.out);
  EXPECT_NE(out.find("mismatches=0 "), std::string::npos) << out;
}

// A bot killed mid-game, a reconnect with the token, a late join and a client
// out of step, in one game: every client stays in step with the record.
TEST(CabinetServer, FaultsLeaveTheOthersInStep) {
  const std::string dir = workDir("faults");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state",
                          {"--tick-ms", "20", "--seat-grace-ticks", "1000000"}, dir + "/server"));
  const std::string code = server.codes[0];
  auto bot = [&](const std::string& name, std::vector<std::string> args) {
    return startBot(server, code,
                    with(args, {"--trace", dir + "/" + name + ".trace", "--token-file",
                                dir + "/" + name + ".token"}),
                    dir + "/" + name);
  };
  Process steady = bot("steady", {"--seed", "7", "--ticks", "400", "--key-percent", "20"});
  Process killed = bot("killed", {"--seed", "8", "--ticks", "100000", "--key-percent", "20"});
  Process drifting = bot("drifting", {"--seed", "9", "--ticks", "300", "--corrupt-at", "40"});
  ASSERT_TRUE(waitFor([&] { return lastTick(dir + "/killed.trace") >= 120; }, 30000));
  killNow(killed, SIGKILL);
  const Trace before = readTrace(dir + "/killed.trace");
  // The player comes back with the token while the station waits.
  Process back = bot("killed", {"--seed", "10", "--ticks", "100", "--key-percent", "20"});
  Process late = bot("late", {"--seed", "11", "--ticks", "100"});
  EXPECT_EQ(waitExit(back, 60000), 0) << readText(back.err);
  EXPECT_EQ(waitExit(late, 60000), 0) << readText(late.err);
  EXPECT_EQ(waitExit(steady, 60000), 0) << readText(steady.err);
  EXPECT_EQ(waitExit(drifting, 60000), 0) << readText(drifting.err);
  ASSERT_EQ(stopServer(server), 0);

  const Replayed replayed = replayRecord(recordFiles(server.state)[0], dir + "/replay");
  expectRecordReplays(replayed);
  const Trace again = readTrace(dir + "/killed.trace");
  EXPECT_EQ(again.station, before.station);
  EXPECT_EQ(again.seatedMedals, -1);  // no new seat: the same station, medals and all
  expectInStep(before, replayed, "killed");
  expectInStep(again, replayed, "back");
  expectInStep(readTrace(dir + "/steady.trace"), replayed, "steady");
  const Trace late2 = readTrace(dir + "/late.trace");
  EXPECT_GT(late2.welcomeTick, 120);
  expectInStep(late2, replayed, "late");
  // The drifting client went out of step once, got a snapshot, and was in
  // step again from then on (its later hashes match).
  const Trace drift = readTrace(dir + "/drifting.trace");
  EXPECT_GE(drift.resyncs, 1);
  int64_t resyncTick = -1;
  for (const std::string& line : drift.lines) {
    if (line.rfind("resync tick=", 0) == 0) resyncTick = std::stoll(line.substr(12));
    if (resyncTick >= 0) break;
  }
  ASSERT_GE(resyncTick, 0);
  int matched = 0;
  for (const auto& [tick, t] : drift.ticks) {
    if (tick <= resyncTick || t.hash.empty() || !replayed.hash.count(tick)) continue;
    EXPECT_EQ(t.hash, replayed.hash.at(tick)) << "drifting tick " << tick;
    ++matched;
  }
  EXPECT_GT(matched, 0);
  EXPECT_NE(readText(server.process.err).find("out of step"), std::string::npos);
}

// Killed with SIGKILL and started again, the cabinet resumes from its last
// commit, and each player has the medals of that commit.
TEST(CabinetServer, ResumesFromTheLastCommitAfterSigkill) {
  const std::string dir = workDir("sigkill");
  const std::vector<std::string> flags = {"--tick-ms", "20", "--commit-ticks", "15",
                                          "--seat-grace-ticks", "1000000"};
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state", flags, dir + "/server"));
  const std::string code = server.codes[0];
  std::vector<Process> bots;
  for (int i = 0; i < 3; ++i) {
    const std::string name = dir + "/bot" + std::to_string(i);
    bots.push_back(startBot(server, code,
                            {"--seed", std::to_string(20 + i), "--ticks", "100000",
                             "--key-percent", "20", "--trace", name + ".trace", "--token-file",
                             name + ".token"},
                            name));
  }
  ASSERT_TRUE(waitFor([&] { return lastTick(dir + "/bot0.trace") >= 130; }, 30000));
  killNow(server.process, SIGKILL);
  for (Process& b : bots) waitExit(b, 20000);  // they lose the server

  // What the store holds now, as the server will find it.
  CabinetState committed;
  {
    StoreStatus status;
    auto store = openSqliteStore(server.state + "/medals.sqlite", status);
    ASSERT_TRUE(store) << status.message;
    ASSERT_TRUE(store->load(code, committed).ok());
  }
  auto start = std::make_unique<Cabinet>();
  std::string error;
  ASSERT_TRUE(decodeCabinet(committed.snapshot.data(), committed.snapshot.size(), *start, error));
  EXPECT_GT(start->tick, 0);

  Server again;
  ASSERT_TRUE(startServer(again, dir + "/state", flags, dir + "/server2"));
  ASSERT_EQ(again.codes, std::vector<std::string>{code});
  // The new record starts from the last commit.
  const std::vector<std::string> records = recordFiles(again.state);
  ASSERT_EQ(records.size(), 2u);
  auto resumed = std::make_unique<Cabinet>();
  const PlayRecord record = readPlayRecordFile(records[1], *resumed);
  ASSERT_EQ(record.error, "");
  EXPECT_EQ(encodeCabinet(*resumed), committed.snapshot);
  // Every player comes back to the station and medals of that commit.
  std::vector<Process> back;
  for (int i = 0; i < 3; ++i) {
    const std::string name = dir + "/bot" + std::to_string(i);
    back.push_back(startBot(again, code,
                            {"--ticks", "40", "--key-percent", "0", "--leave", "--trace",
                             name + ".again", "--token-file", name + ".token"},
                            name + "-again"));
  }
  for (Process& b : back) EXPECT_EQ(waitExit(b, 60000), 0) << readText(b.err);
  ASSERT_EQ(stopServer(again), 0);
  ASSERT_EQ(committed.stations.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const std::string name = dir + "/bot" + std::to_string(i);
    const Trace first = readTrace(name + ".trace");
    const Trace t = readTrace(name + ".again");
    EXPECT_EQ(t.station, first.station) << name;
    EXPECT_EQ(t.seatedMedals, -1) << name;  // the committed seat, not a new one
    bool found = false;
    for (const StationMedals& s : committed.stations) {
      if (s.station != first.station) continue;
      found = true;
      EXPECT_EQ(resumed->stations[s.station].medals, s.medals);
    }
    EXPECT_TRUE(found) << name;
    ASSERT_GE(t.leftMedals, 0) << name;
    EXPECT_EQ(storedMedals(again.state + "/medals.sqlite", name + ".token"), t.leftMedals);
  }
  const Replayed replayed = replayRecord(records[1], dir + "/replay");
  expectRecordReplays(replayed);
  for (int i = 0; i < 3; ++i)
    expectInStep(readTrace(dir + "/bot" + std::to_string(i) + ".again"), replayed, "again");
}

// A raw WebSocket client, for what no well-behaved client sends.
class Raw {
 public:
  // The handshake's outcome: true when the server upgraded.
  bool connect(int port, const std::string& origin = "") {
    beast::error_code ec;
    // A small receive buffer, so that a client that stops reading fills up
    // soon (the slow reader).
    ws_.next_layer().open(tcp::v4(), ec);
    ws_.next_layer().set_option(asio::socket_base::receive_buffer_size(4096), ec);
    ws_.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<uint16_t>(port)),
                             ec);
    if (ec) return false;
    // Reads give up after 10 s: a test never hangs on a server that keeps quiet.
    timeval timeout{10, 0};
    setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout,
               sizeof timeout);
    if (!origin.empty()) {
      ws_.set_option(websocket::stream_base::decorator(
          [origin](websocket::request_type& r) { r.set(beast::http::field::origin, origin); }));
    }
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
    ws_.binary(true);
    return !ec;
  }
  bool send(const std::vector<uint8_t>& bytes, bool binary = true) {
    beast::error_code ec;
    ws_.binary(binary);
    ws_.write(asio::buffer(bytes), ec);
    ws_.binary(true);
    return !ec;
  }
  // Reads one message; false at a close, an error or the timeout.
  bool read(proto::Message& m) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) {
      timedOut_ = ec == beast::error::timeout || ec == asio::error::would_block ||
                  ec == asio::error::try_again;
      return false;
    }
    std::string error;
    const auto data = buffer.cdata();
    return proto::decode(static_cast<const uint8_t*>(data.data()), data.size(), m, error);
  }
  // Reads until the server closes, at most `limit` messages; true when it
  // closed (not a timeout). `refusal` is the Refused message's reason, if any.
  bool closedAfter(int limit, proto::RefuseReason* refusal = nullptr) {
    for (int i = 0; i < limit; ++i) {
      proto::Message m;
      if (!read(m)) return !timedOut_;
      if (m.kind == proto::Kind::Refused && refusal) *refusal = m.refused.reason;
    }
    return false;
  }
  // Joins; the Welcome's station (kWatcher for none), or -1 when refused.
  int join(const std::string& code, proto::Role role, const std::string& token = "") {
    send(proto::encode(proto::Join{role, token, code}));
    for (int i = 0; i < 50; ++i) {
      proto::Message m;
      if (!read(m)) return -1;
      if (m.kind == proto::Kind::Welcome) return m.welcome.station;
      if (m.kind == proto::Kind::Refused) return -1;
    }
    return -1;
  }
  // Reads Tick messages until one holds the Seat of `station`.
  bool waitSeated(int station) {
    for (int i = 0; i < 2000; ++i) {
      proto::Message m;
      if (!read(m)) return false;
      if (m.kind != proto::Kind::Tick) continue;
      for (const CabinetInput& in : m.tick.inputs)
        if (in.kind == CabinetInputKind::Seat && in.station == station) return true;
    }
    return false;
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_{io_};
  bool timedOut_ = false;
};

TEST(CabinetServer, RefusesBadInputWhileTheOthersPlayOn) {
  const std::string dir = workDir("bad_input");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state", with(kFast, {"--cabinets", "2"}),
                          dir + "/server"));
  ASSERT_EQ(server.codes.size(), 2u);
  const std::string code = server.codes[0];
  EXPECT_NE(server.codes[0], server.codes[1]);
  EXPECT_EQ(code.size(), 32u);  // 128 random bits
  Process player = startBot(server, code,
                            {"--seed", "3", "--ticks", "400", "--key-percent", "20", "--trace",
                             dir + "/player.trace"},
                            dir + "/player");
  ASSERT_TRUE(waitFor([&] { return lastTick(dir + "/player.trace") >= 5; }, 30000));

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool binary;
    bool joinFirst;
  };
  std::vector<uint8_t> oversized(5000, 4);
  const std::vector<Case> garbage = {
      {"garbage before a join", {0xde, 0xad, 0xbe, 0xef}, true, false},
      {"an empty message", {}, true, false},
      {"a key before a join", proto::encode(proto::Key{0, Chute::Left}), true, false},
      {"an oversized message", oversized, true, false},
      {"a text message", {'h', 'i'}, false, false},
      {"garbage after a join", {0x11, 0x22, 0x33}, true, true},
      {"a server message", proto::encode(proto::Tick{0, {}}), true, true},
      {"a second join", proto::encode(proto::Join{proto::Role::Watcher, "", code}), true, true},
      {"a hash of a tick to come", proto::encode(proto::Hash{1000000000, 1}), true, true},
  };
  for (const Case& c : garbage) {
    Raw raw;
    ASSERT_TRUE(raw.connect(server.port)) << c.name;
    if (c.joinFirst) {
      ASSERT_EQ(raw.join(code, proto::Role::Watcher), proto::kWatcher) << c.name;
    }
    raw.send(c.bytes, c.binary);
    EXPECT_TRUE(raw.closedAfter(5000)) << c.name;
  }

  // An unknown cabinet, a token nobody has.
  {
    Raw raw;
    ASSERT_TRUE(raw.connect(server.port));
    proto::RefuseReason reason{};
    raw.send(proto::encode(proto::Join{proto::Role::Watcher, "", "00112233445566778899aabbccddeeff"}));
    EXPECT_TRUE(raw.closedAfter(10, &reason));
    EXPECT_EQ(reason, proto::RefuseReason::UnknownCabinet);
  }
  {
    Raw raw;
    ASSERT_TRUE(raw.connect(server.port));
    proto::RefuseReason reason{};
    raw.send(proto::encode(proto::Join{proto::Role::Station, std::string(64, 'b'), code}));
    EXPECT_TRUE(raw.closedAfter(10, &reason));
    EXPECT_EQ(reason, proto::RefuseReason::UnknownToken);
  }
  // Origins: none (not a browser) and the server's own host may join, another
  // page may not.
  {
    Raw raw;
    EXPECT_FALSE(raw.connect(server.port, "http://evil.example"));
    Raw same;
    EXPECT_TRUE(same.connect(server.port, "http://127.0.0.1:" + std::to_string(server.port)));
  }
  // A station acts only for itself: a key for another station closes it.
  {
    Raw raw;
    ASSERT_TRUE(raw.connect(server.port));
    const int station = raw.join(code, proto::Role::Station);
    ASSERT_GE(station, 0);
    ASSERT_LT(station, kCabinetStations);
    raw.send(proto::encode(proto::Key{static_cast<uint8_t>((station + 1) % 8), Chute::Left}));
    EXPECT_TRUE(raw.closedAfter(5000));
  }
  // A key flood: within a tick only keysPerTick presses reach the machine;
  // a flood past the message limit closes the client.
  int flooder = -1;
  {
    Raw raw;
    ASSERT_TRUE(raw.connect(server.port));
    flooder = raw.join(code, proto::Role::Station);
    ASSERT_GE(flooder, 0);
    ASSERT_TRUE(raw.waitSeated(flooder));
    for (int i = 0; i < 40; ++i)
      raw.send(proto::encode(proto::Key{static_cast<uint8_t>(flooder), Chute::Right}));
    for (int i = 0; i < 500; ++i)
      if (!raw.send(proto::encode(proto::Key{static_cast<uint8_t>(flooder), Chute::Left}))) break;
    EXPECT_TRUE(raw.closedAfter(5000));
  }
  EXPECT_EQ(waitExit(player, 90000), 0) << readText(player.err);
  ASSERT_EQ(stopServer(server), 0);

  const std::vector<std::string> records = recordFiles(server.state);
  ASSERT_EQ(records.size(), 2u);
  std::string record;
  for (const std::string& r : records)
    if (r.find(code) != std::string::npos) record = r;
  const Replayed replayed = replayRecord(record, dir + "/replay");
  expectRecordReplays(replayed);
  expectInStep(readTrace(dir + "/player.trace"), replayed, "player");
  // No tick holds more of the flooder's keys than the limit.
  auto start = std::make_unique<Cabinet>();
  const PlayRecord parsed = readPlayRecordFile(record, *start);
  ASSERT_EQ(parsed.error, "");
  std::map<int64_t, int> keys;
  int total = 0;
  for (const RecordInput& in : parsed.inputs) {
    if (in.input.kind == CabinetInputKind::Key && in.input.station == flooder) {
      ++keys[in.tick];
      ++total;
    }
  }
  EXPECT_GE(total, 1);
  for (const auto& [tick, count] : keys) EXPECT_LE(count, kDefaultKeysPerTick) << "tick " << tick;
  EXPECT_NE(readText(server.process.out).find("keys_dropped="), std::string::npos);
}

TEST(CabinetServer, ClosesASlowReader) {
  const std::string dir = workDir("slow_reader");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state",
                          with(kFast, {"--socket-buffer", "4096", "--send-queue", "16384"}),
                          dir + "/server"));
  const std::string code = server.codes[0];
  Process player = startBot(server, code,
                            {"--seed", "5", "--ticks", "300", "--trace", dir + "/player.trace"},
                            dir + "/player");
  {
    Raw slow;
    ASSERT_TRUE(slow.connect(server.port));
    ASSERT_EQ(slow.join(code, proto::Role::Watcher), proto::kWatcher);
    // From here on it never reads; each wrong hash of a check it names asks
    // for a snapshot, and the ticks pile up behind them.
    bool closed = false;
    for (int i = 0; i < 3000 && !closed; ++i) {
      const int64_t tick = lastTick(dir + "/player.trace") / 10 * 10;
      if (tick > 0) slow.send(proto::encode(proto::Hash{tick, 1}));
      closed = readText(server.process.err).find("too slow to read") != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closed);
  }
  EXPECT_EQ(waitExit(player, 90000), 0) << readText(player.err);
  ASSERT_EQ(stopServer(server), 0);
  const Replayed replayed = replayRecord(recordFiles(server.state)[0], dir + "/replay");
  expectInStep(readTrace(dir + "/player.trace"), replayed, "player");
}

}  // namespace

namespace {

// A play record past its bound ends, and the game goes on in the next, which
// starts from the tick the last one ended at: every record replays to the
// server's hashes, and the records join up.
TEST(CabinetServer, LongGamesGoOnInNewRecords) {
  const std::string dir = workDir("records");
  Server server;
  // 4096 bytes is less than a record's start: a new record every tick.
  ASSERT_TRUE(startServer(server, dir + "/state", with(kFast, {"--record-bytes", "4096"}),
                          dir + "/server"));
  Process bot = startBot(server, server.codes[0],
                         {"--seed", "4", "--ticks", "40", "--key-percent", "50", "--trace",
                          dir + "/bot.trace"},
                         dir + "/bot");
  EXPECT_EQ(waitExit(bot, 60000), 0) << readText(bot.err);
  ASSERT_EQ(stopServer(server), 0);
  const std::vector<std::string> records = recordFiles(server.state);
  ASSERT_GE(records.size(), 30u);
  int64_t end = 0;
  std::map<int64_t, std::string> hashes;
  for (size_t i = 0; i < records.size(); ++i) {
    auto start = std::make_unique<Cabinet>();
    const PlayRecord record = readPlayRecordFile(records[i], *start);
    ASSERT_EQ(record.error, "") << records[i];
    EXPECT_EQ(start->tick, end) << records[i];
    ASSERT_GE(record.endTick, start->tick) << records[i];
    end = record.endTick;
    const Replayed replayed = replayRecord(records[i], dir + "/replay" + std::to_string(i));
    ASSERT_EQ(replayed.error, "");
    for (const auto& [tick, hash] : replayed.serverHash) EXPECT_EQ(replayed.hash.at(tick), hash);
    hashes.insert(replayed.hash.begin(), replayed.hash.end());
  }
  Replayed joined;
  joined.hash = hashes;
  expectInStep(readTrace(dir + "/bot.trace"), joined, "bot");
}

// Bad flags and a damaged cabinet list: a message naming them, a non-zero exit.
TEST(CabinetServer, RefusesBadSettingsAndABadCabinetList) {
  const std::string dir = workDir("settings");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--tick-ms", "0"}, 2, "--tick-ms"},
      {{"--port", "70000"}, 2, "--port"},
      {{"--send-queue", "12x"}, 2, "--send-queue"},
      {{"--bogus", "1"}, 2, "--bogus"},
      {{"--listen"}, 2, "--listen needs a value"},
      {{"--listen", "not-an-address", "--port", "0", "--state", dir + "/s1"}, 1, "--listen"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {ZELVORA_CABINET_SERVER};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Process p = spawn(args, dir + "/out", dir + "/err");
    EXPECT_EQ(waitExit(p, 20000), c.status) << c.says;
    EXPECT_NE(readText(dir + "/err").find(c.says), std::string::npos) << readText(dir + "/err");
  }
  Process help = spawn({ZELVORA_CABINET_SERVER, "--help"}, dir + "/help", dir + "/err");
  EXPECT_EQ(waitExit(help, 20000), 0);
  for (const char* flag : {"--listen", "--allow-origin", "--keys-per-tick", "--send-queue",
                           "--messages-per-tick", "--max-message", "--store-postgres"})
    EXPECT_NE(readText(dir + "/help").find(flag), std::string::npos) << flag;

  std::filesystem::create_directories(dir + "/s2");
  {
    std::ofstream list(dir + "/s2/cabinets");
    list << "0123456789abcdef0123456789abcdef\n../../etc/passwd\n";
  }
  Process p = spawn({ZELVORA_CABINET_SERVER, "--port", "0", "--state", dir + "/s2"}, dir + "/out",
                    dir + "/err");
  EXPECT_EQ(waitExit(p, 20000), 1);
  EXPECT_NE(readText(dir + "/err").find("cabinets:2: not a cabinet code"), std::string::npos)
      << readText(dir + "/err");
}

}  // namespace


namespace {

// The same game on a PostgreSQL store (the store tests' cluster, a schema of
// this test's own): the stations sit with a new player's medals, play in
// step, and the medals they take out are the players' in the store.
TEST(CabinetServerPostgres, PlaysOnAPostgresStore) {
  const char* host = std::getenv("ZELVORA_STORE_TEST_PG_HOST");
  ASSERT_TRUE(host && *host) << "runs under ctest, whose fixture starts a cluster";
  const std::string server = std::string("host='") + host + "' user=postgres dbname=postgres";
  const std::string schema = "cabinet_server_" + std::to_string(getpid());
  {
    PGconn* c = PQconnectdb(server.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    PGresult* r = PQexec(
        c, ("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema).c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
  }
  const std::string connection = server + " options='-csearch_path=" + schema + "'";
  const std::string dir = workDir("postgres");
  Server cabinet;
  ASSERT_TRUE(startServer(cabinet, dir + "/state", with(kFast, {"--store-postgres", connection}),
                          dir + "/server"))
      << readText(dir + "/server.err");
  std::vector<Process> bots;
  for (int i = 0; i < 3; ++i) {
    const std::string name = dir + "/bot" + std::to_string(i);
    bots.push_back(startBot(cabinet, cabinet.codes[0],
                            {"--seed", std::to_string(30 + i), "--ticks", "150", "--leave",
                             "--trace", name + ".trace", "--token-file", name + ".token"},
                            name));
  }
  for (Process& b : bots) EXPECT_EQ(waitExit(b, 60000), 0) << readText(b.err);
  ASSERT_EQ(stopServer(cabinet), 0) << readText(cabinet.process.err);
  EXPECT_FALSE(std::filesystem::exists(dir + "/state/medals.sqlite"));
  const Replayed replayed = replayRecord(recordFiles(cabinet.state)[0], dir + "/replay");
  expectRecordReplays(replayed);
  StoreStatus status;
  auto store = openPostgresStore(connection, status);
  ASSERT_TRUE(store) << status.message;
  for (int i = 0; i < 3; ++i) {
    const std::string name = dir + "/bot" + std::to_string(i);
    const Trace trace = readTrace(name + ".trace");
    expectInStep(trace, replayed, name);
    EXPECT_EQ(trace.seatedMedals, kNewPlayerMedals);
    std::string token = readText(name + ".token");
    while (!token.empty() && token.back() == '\n') token.pop_back();
    PlayerRecord record;
    ASSERT_TRUE(store->findPlayer(token, record).ok());
    EXPECT_EQ(record.medals, trace.leftMedals);
  }
}

}  // namespace
