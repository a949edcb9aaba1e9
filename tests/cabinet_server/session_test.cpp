// A client's session of a cabinet, fed by a server played here in the test:
// it runs the server's ticks and stays in step (its hashes are the server's),
// resumes from a snapshot, paces its buffer, acts only at its own seat, and
// ends on any message it cannot use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet_snapshot.h"
#include "server/protocol/cabinet_session.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The server's side: its cabinet and the messages it sends.
struct TestServer {
  std::unique_ptr<Cabinet> cabinet = std::make_unique<Cabinet>();
  std::unique_ptr<TickOutput> out = std::make_unique<TickOutput>();
  TestServer() {
    startCabinet(*cabinet);
    out->frame.drawing = false;
  }
  Bytes welcome(uint8_t station, uint64_t player, uint16_t tickMs = 200) const {
    return proto::encode(proto::Welcome{station, player, "", tickMs, encodeCabinet(*cabinet)});
  }
  // Applies `inputs` and runs the tick, as the server does; the Tick message.
  Bytes tick(const std::vector<CabinetInput>& inputs) {
    const int64_t at = cabinet->tick;
    for (const CabinetInput& in : inputs) applyInput(*cabinet, in, *out);
    stepCabinet(*cabinet, *out);
    return proto::encode(proto::Tick{at, inputs});
  }
};

void give(CabinetSession& session, const Bytes& bytes) { session.receive(bytes.data(), bytes.size()); }

CabinetInput seat(int32_t station, uint64_t player, int32_t medals) {
  return {CabinetInputKind::Seat, station, player, medals, {}};
}
CabinetInput key(int32_t station, Chute chute) { return {CabinetInputKind::Key, station, 0, 0, chute}; }

// The hashes the session queued, in order.
std::vector<proto::Hash> hashesOut(CabinetSession& session) {
  std::vector<proto::Hash> hashes;
  for (const Bytes& bytes : session.takeOutgoing()) {
    proto::Message m;
    std::string error;
    EXPECT_TRUE(proto::decode(bytes.data(), bytes.size(), m, error)) << error;
    if (m.kind == proto::Kind::Hash) hashes.push_back(m.hash);
  }
  return hashes;
}

TEST(CabinetSession, RunsTheServersTicksAndReportsItsHashes) {
  TestServer server;
  server.tick({seat(2, 77, 10)});  // someone seated before this client joins
  CabinetSession session(proto::Role::Station, "", "code");
  give(session, server.welcome(5, 99));
  ASSERT_EQ(session.state(), CabinetSession::State::Playing);
  EXPECT_EQ(session.station(), -1);  // the seat is not in yet

  std::vector<uint64_t> serverHashes;
  auto out = std::make_unique<TickOutput>();
  for (int i = 0; i < 40; ++i) {
    std::vector<CabinetInput> inputs;
    inputs.reserve(3);
    if (i == 0) inputs.push_back(seat(5, 99, 10));
    if (i % 3 == 0) inputs.push_back(key(5, i % 2 ? Chute::Left : Chute::Right));
    if (i % 4 == 0) inputs.push_back(key(2, Chute::Left));
    give(session, server.tick(inputs));
    if (server.cabinet->tick % proto::kHashEvery == 0)
      serverHashes.push_back(cabinetHash(*server.cabinet));
    ASSERT_TRUE(session.runTick(*out));
  }
  EXPECT_FALSE(session.runTick(*out));  // nothing left: no tick runs ahead
  EXPECT_EQ(session.station(), 5);
  EXPECT_EQ(session.medals(), server.cabinet->stations[5].medals);
  EXPECT_EQ(cabinetHash(session.cabinet()), cabinetHash(*server.cabinet));
  std::vector<uint64_t> reported;
  for (const proto::Hash& h : hashesOut(session)) {
    EXPECT_EQ(h.tick % proto::kHashEvery, 0);
    reported.push_back(h.hash);
  }
  EXPECT_EQ(reported, serverHashes);
}

TEST(CabinetSession, ASnapshotReplacesTheCabinetAndDropsTheTicksBeforeIt) {
  TestServer server;
  CabinetSession session(proto::Role::Watcher, "", "code");
  give(session, server.welcome(proto::kWatcher, 0));
  give(session, server.tick({seat(0, 1, 10), key(0, Chute::Left)}));
  give(session, server.tick({}));  // buffered, then overtaken by the snapshot
  for (int i = 0; i < 5; ++i) server.tick({key(0, Chute::Right)});
  give(session, proto::encode(proto::Snapshot{encodeCabinet(*server.cabinet)}));
  EXPECT_EQ(session.buffered(), 0u);
  EXPECT_EQ(session.resyncs(), 1);
  give(session, server.tick({key(0, Chute::Left)}));
  auto out = std::make_unique<TickOutput>();
  ASSERT_TRUE(session.runTick(*out));
  EXPECT_EQ(session.state(), CabinetSession::State::Playing) << session.endText();
  EXPECT_EQ(cabinetHash(session.cabinet()), cabinetHash(*server.cabinet));
}

TEST(CabinetSession, PacesTheBufferAtTheTickAndCatchesUpWhenBehind) {
  TestServer server;
  CabinetSession session(proto::Role::Watcher, "", "code");
  give(session, server.welcome(proto::kWatcher, 0, 100));
  struct Step {
    double nowMs;
    int arrive;  // Tick messages that came before this frame
    int due;
  };
  const Step steps[] = {
      {0, 0, 0},     // nothing buffered
      {10, 1, 1},    // the first tick runs at once
      {60, 1, 0},    // the next waits for its time
      {110, 0, 1},   //   and runs one tick length after the first
      {150, 0, 0},   // empty
      {400, 1, 1},   // after a gap it runs at once and counts again from here
      {450, 2, 0},   // two waiting: within the slack, keep the cadence
      {500, 0, 1},
      {520, 3, 3},   // four waiting: all but one now
      {530, 0, 0},
      {620, 0, 1},
  };
  auto out = std::make_unique<TickOutput>();
  for (const Step& step : steps) {
    for (int i = 0; i < step.arrive; ++i) give(session, server.tick({}));
    const int32_t due = session.ticksDue(step.nowMs);
    EXPECT_EQ(due, step.due) << "at " << step.nowMs << " ms";
    for (int32_t i = 0; i < due; ++i) ASSERT_TRUE(session.runTick(*out));
  }
  EXPECT_EQ(session.buffered(), 0u);
}

TEST(CabinetSession, ActsOnlyAtItsOwnSeat) {
  TestServer server;
  CabinetSession session(proto::Role::Station, "", "code");
  give(session, server.welcome(3, 8));
  session.pressKey(Chute::Left);  // not seated yet: nothing goes out
  session.leave();
  EXPECT_TRUE(session.takeOutgoing().empty());

  // Another player sits at station 3 (this client's seat was lost): still
  // nothing is sent for it.
  give(session, server.tick({seat(3, 9, 10)}));
  auto out = std::make_unique<TickOutput>();
  ASSERT_TRUE(session.runTick(*out));
  session.pressKey(Chute::Left);
  EXPECT_TRUE(session.takeOutgoing().empty());
  EXPECT_EQ(session.medals(), 0);

  TestServer mine;
  CabinetSession seated(proto::Role::Station, "", "code");
  give(seated, mine.welcome(3, 8));
  give(seated, mine.tick({seat(3, 8, 10)}));
  ASSERT_TRUE(seated.runTick(*out));
  seated.pressKey(Chute::Right);
  seated.leave();
  const auto sent = seated.takeOutgoing();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], proto::encode(proto::Key{3, Chute::Right}));
  EXPECT_EQ(sent[1], proto::encode(proto::Leave{3}));
  EXPECT_EQ(seated.medals(), 10);
}

TEST(CabinetSession, EndsOnAMessageItCannotUse) {
  TestServer server;
  const Bytes welcome = server.welcome(1, 5);
  Bytes badCabinet = welcome;
  badCabinet[badCabinet.size() - 1] ^= 1;  // the cabinet's checksum
  const Bytes tick0 = proto::encode(proto::Tick{0, {}});
  struct Case {
    const char* name;
    std::vector<Bytes> messages;
    const char* says;
  };
  const Case cases[] = {
      {"a tick before the welcome", {tick0}, "before the welcome"},
      {"a tick out of order", {welcome, proto::encode(proto::Tick{1, {}})}, "tick 1 where tick 0"},
      {"a tick twice", {welcome, tick0, tick0}, "tick 0 where tick 1"},
      {"a second welcome", {welcome, welcome}, "second welcome"},
      {"a cabinet that does not read", {badCabinet}, "does not read"},
      {"garbage", {{0xee, 1, 2}}, "bad message"},
      {"a client's message", {proto::encode(proto::Key{0, Chute::Left})}, "client's message"},
      {"refused", {proto::encode(proto::Refused{proto::RefuseReason::CabinetFull, "every seat is taken"})},
       "every seat is taken"},
  };
  for (const Case& c : cases) {
    CabinetSession session(proto::Role::Station, "", "code");
    for (const Bytes& m : c.messages) give(session, m);
    EXPECT_EQ(session.state(), CabinetSession::State::Ended) << c.name;
    EXPECT_NE(session.endText().find(c.says), std::string::npos) << c.name << ": " << session.endText();
    auto out = std::make_unique<TickOutput>();
    EXPECT_FALSE(session.runTick(*out)) << c.name;
    // Only a refusal names a reason.
    const bool refused = std::string(c.name) == "refused";
    EXPECT_EQ(session.refusal().has_value(), refused) << c.name;
    if (refused) {
      EXPECT_EQ(*session.refusal(), proto::RefuseReason::CabinetFull);
    }
  }
}


TEST(CabinetSession, ReportsItsOwnSeatComingInAndItsLeave) {
  TestServer server;
  CabinetSession session(proto::Role::Station, "", "code");
  give(session, server.welcome(4, 8));
  EXPECT_EQ(session.seatGiven(), 4);
  auto out = std::make_unique<TickOutput>();
  // The change each tick reports: "" for none, else "seated M T" or "left M T"
  // (trays pay the seated stations as the field settles, so a leave's medals
  // are read before its tick).
  struct Step {
    std::vector<CabinetInput> inputs;
    std::string want;
  };
  const CabinetInput leave4{CabinetInputKind::Leave, 4, 0, 0, {}};
  const Step steps[] = {
      {{seat(1, 7, 10), seat(4, 8, 12)}, "seated 12 0"},  // another's seat is not reported
      {{key(1, Chute::Right)}, ""},
      {{CabinetInput{CabinetInputKind::Leave, 1, 0, 0, {}}}, ""},
      {{leave4}, "left M 3"},  // M: the station's medals before the tick
      {{leave4, seat(4, 9, 10)}, ""},  // a second leave and another player's seat
  };
  for (const Step& step : steps) {
    std::string want = step.want;
    if (const size_t m = want.find('M'); m != std::string::npos)
      want.replace(m, 1, std::to_string(session.medals()));
    give(session, server.tick(step.inputs));
    ASSERT_TRUE(session.runTick(*out));
    std::string got;
    for (const CabinetSession::SeatChange& c : session.seatChanges()) {
      got += std::string(got.empty() ? "" : "; ") + (c.seated ? "seated " : "left ") +
             std::to_string(c.medals) + " " + std::to_string(c.tick);
    }
    EXPECT_EQ(got, want) << "tick " << session.cabinet().tick;
  }
  EXPECT_EQ(session.station(), -1);
}

}  // namespace
