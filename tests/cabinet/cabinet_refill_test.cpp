// The service medal at a shared cabinet: each seated station has the single
// player's refill clock, fed with its own medals after every tick; the
// medals come only as the Refill inputs dueRefills names, and the clock goes
// with the cabinet's snapshot and hash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"
#include "cabinet/cabinet_snapshot.h"
#include "files/fnv1a.h"
#include "game/refill_clock.h"

namespace {

struct Played {
  std::unique_ptr<Cabinet> cabinet = std::make_unique<Cabinet>();
  std::unique_ptr<TickOutput> out = std::make_unique<TickOutput>();
  std::vector<CabinetInput> next;  // the inputs of the coming tick
  Played() {
    out->frame.drawing = false;
    startCabinet(*cabinet);
  }
  InputResult apply(const CabinetInput& in) { return applyInput(*cabinet, in, *out); }
  InputResult seat(int32_t station, uint64_t player, int32_t medals) {
    return apply({CabinetInputKind::Seat, station, player, medals, Chute{}});
  }
  // One tick as a host runs it: the coming inputs, the tick, then the
  // refills the clocks ask for become the next tick's first inputs.
  void tick() {
    for (const CabinetInput& in : next) EXPECT_EQ(apply(in).outcome, InputOutcome::Applied);
    stepCabinet(*cabinet, *out);
    next = dueRefills(*cabinet);
  }
};

// A station at 0 medals gets one back a full period after it sat, and on by
// the same rule; one at 10 gets none; at every tick the refills are what the
// single player's clock, fed the same medals, would give, and the medals add up.
TEST(CabinetRefill, StationsGetTheSinglePlayersServiceMedal) {
  Played p;
  for (int t = 0; t < 20; ++t) p.tick();  // the set-up's front coins fall, unclaimed
  ASSERT_EQ(p.seat(0, 1, 0).outcome, InputOutcome::Applied);
  ASSERT_EQ(p.seat(3, 2, 10).outcome, InputOutcome::Applied);
  const int64_t seatedAt = p.cabinet->tick;
  RefillClock clock0, clock3;
  std::vector<int64_t> refillTicks0;
  int refills3 = 0;
  int64_t payouts0 = 0;
  for (int t = 0; t < 400; ++t) {
    const bool refilling = !p.next.empty();
    p.tick();
    if (refilling) {
      // The refill is a MedalsRefilled event of the tick it came before.
      ASSERT_FALSE(p.out->events().empty());
      EXPECT_EQ(p.out->events()[0].kind, TickEventKind::MedalsRefilled);
    }
    int32_t paid0 = 0;
    for (const TickEvent& e : p.out->events())
      if (e.kind == TickEventKind::CoinPaid && trayStation(*p.cabinet, e.x) == 0) paid0 += e.value;
    payouts0 += paid0;
    std::vector<CabinetInput> expected;
    if (refillClockTick(clock0, p.cabinet->stations[0].medals).medals > 0)
      expected.push_back({CabinetInputKind::Refill, 0, 0, 1, Chute{}});
    if (refillClockTick(clock3, p.cabinet->stations[3].medals).medals > 0) {
      expected.push_back({CabinetInputKind::Refill, 3, 0, 1, Chute{}});
      ++refills3;
    }
    ASSERT_EQ(p.next, expected) << "tick " << p.cabinet->tick;
    if (!expected.empty() && expected[0].station == 0) refillTicks0.push_back(p.cabinet->tick);
    EXPECT_EQ(p.cabinet->stations[0].refill, clock0);
    ASSERT_EQ(p.cabinet->machine.credits, seatedMedals(*p.cabinet));
  }
  ASSERT_GE(refillTicks0.size(), 2u);
  // No payout reached station 0: its first medal comes a full period after
  // the first tick it ended below 10, the next a period later.
  ASSERT_EQ(payouts0, 0);
  EXPECT_EQ(refillTicks0[0], seatedAt + 1 + kRefillEveryTicks);
  EXPECT_EQ(refillTicks0[1], refillTicks0[0] + kRefillEveryTicks);
  EXPECT_EQ(p.cabinet->stations[0].medals,
            static_cast<int32_t>(refillTicks0.size()) - (p.next.empty() ? 0 : 1));
  EXPECT_EQ(refills3, 0);
}

// A refill of a tick applies first; a seat puts the clock back, a leave
// clears it.
TEST(CabinetRefill, ASeatPutsTheClockBack) {
  Played p;
  ASSERT_EQ(p.seat(2, 7, 0).outcome, InputOutcome::Applied);
  for (int t = 0; t < 40; ++t) p.tick();
  EXPECT_GT(p.cabinet->stations[2].refill.ticksLeft, 0);
  ASSERT_EQ(p.apply({CabinetInputKind::Leave, 2, 0, 0, Chute{}}).outcome, InputOutcome::Applied);
  EXPECT_EQ(p.cabinet->stations[2], Station{});
  ASSERT_EQ(p.seat(2, 7, 0).outcome, InputOutcome::Applied);
  EXPECT_EQ(p.cabinet->stations[2].refill, RefillClock{});
  EXPECT_EQ(p.cabinet->stations[2].refillDue, 0);
}

// The clock goes to bytes and back: a cabinet restored mid-period gives its
// medals at the same ticks as the one it came from.
TEST(CabinetRefill, TheClockSurvivesASnapshot) {
  Played a;
  ASSERT_EQ(a.seat(0, 1, 0).outcome, InputOutcome::Applied);
  ASSERT_EQ(a.seat(5, 2, 3).outcome, InputOutcome::Applied);
  for (int t = 0; t < 100; ++t) a.tick();
  ASSERT_GT(a.cabinet->stations[0].refill.ticksLeft, 0);
  const std::vector<uint8_t> bytes = encodeCabinet(*a.cabinet);
  Played b;
  std::string error;
  ASSERT_TRUE(decodeCabinet(bytes.data(), bytes.size(), *b.cabinet, error)) << error;
  EXPECT_EQ(b.cabinet->stations, a.cabinet->stations);
  b.next = dueRefills(*b.cabinet);
  EXPECT_EQ(b.next, a.next);
  int refills = 0;
  for (int t = 0; t < 300; ++t) {
    a.tick();
    b.tick();
    ASSERT_EQ(b.next, a.next) << t;
    ASSERT_EQ(cabinetHash(*b.cabinet), cabinetHash(*a.cabinet)) << t;
    refills += static_cast<int>(a.next.size());
  }
  EXPECT_GE(refills, 2);
  // The hash sees the clock.
  b.cabinet->stations[0].refill.ticksLeft += b.cabinet->stations[0].refill.ticksLeft > 1 ? -1 : 1;
  EXPECT_NE(cabinetHash(*b.cabinet), cabinetHash(*a.cabinet));
}

// Snapshots of the version before the clocks, and clocks out of range, are
// refused with a reason.
TEST(CabinetRefill, RefusesOlderSnapshotsAndBadClocks) {
  Played p;
  ASSERT_EQ(p.seat(1, 9, 4).outcome, InputOutcome::Applied);
  for (int t = 0; t < 5; ++t) p.tick();
  std::vector<uint8_t> old = encodeCabinet(*p.cabinet);
  old[8] = 1;  // the version, little-endian after the magic
  const uint64_t sum = fnv1a64(old.data(), old.size() - 8);
  for (int i = 0; i < 8; ++i) old[old.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
  Played target;
  std::string error;
  EXPECT_FALSE(decodeCabinet(old.data(), old.size(), *target.cabinet, error));
  EXPECT_NE(error.find("version 1"), std::string::npos) << error;

  struct Case {
    void (*spoil)(Cabinet&);
    const char* reason;
  };
  const Case cases[] = {
      {[](Cabinet& c) { c.stations[1].refill.ticksLeft = kRefillEveryTicks + 1; }, "refill clock"},
      {[](Cabinet& c) { c.stations[1].refillDue = 2; }, "refill-due"},
      {[](Cabinet& c) { c.stations[6].refill.ticksLeft = 3; }, "nobody sits there"},
  };
  for (const Case& c : cases) {
    Played q;
    ASSERT_EQ(q.seat(1, 9, 4).outcome, InputOutcome::Applied);
    q.tick();
    c.spoil(*q.cabinet);
    const std::vector<uint8_t> bytes = encodeCabinet(*q.cabinet);
    EXPECT_FALSE(decodeCabinet(bytes.data(), bytes.size(), *target.cabinet, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
