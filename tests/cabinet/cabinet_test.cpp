// The cabinet's rules: medals add up at every moment, keys are gated per
// station, trays split the payout line, presses are limited per tick, and a
// cabinet goes to bytes and back exactly.
#include "cabinet/cabinet.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "cabinet/cabinet_snapshot.h"
#include "machine/machine_state.h"

namespace {

struct Fixture {
  std::unique_ptr<Cabinet> cabinet = std::make_unique<Cabinet>();
  std::unique_ptr<TickOutput> out = std::make_unique<TickOutput>();
  Fixture() {
    out->frame.drawing = false;
    startCabinet(*cabinet);
  }
  InputResult seat(int32_t station, uint64_t player, int32_t medals) {
    return applyInput(*cabinet, {CabinetInputKind::Seat, station, player, medals, Chute{}}, *out);
  }
  InputResult leave(int32_t station) {
    return applyInput(*cabinet, {CabinetInputKind::Leave, station, 0, 0, Chute{}}, *out);
  }
  InputResult key(int32_t station, Chute chute = Chute::Left) {
    return applyInput(*cabinet, {CabinetInputKind::Key, station, 0, 0, chute}, *out);
  }
  InputResult refill(int32_t station, int32_t medals) {
    return applyInput(*cabinet, {CabinetInputKind::Refill, station, 0, medals, Chute{}}, *out);
  }
  void step() { stepCabinet(*cabinet, *out); }
};

// Random seats, leaves, keys and refills (some refused) over many ticks: the
// machine's credits equal the seated medals after every input and every tick,
// and the seated medals are exactly what came in, less what went out and what
// was dropped, plus what the trays paid.
TEST(CabinetMedals, AddUpAtEveryTickOverRandomInputs) {
  Fixture f;
  std::mt19937 random(20261231);
  int64_t ledger = 0;
  int64_t paidToStations = 0;
  for (int32_t t = 0; t < 400; ++t) {
    const int inputs = static_cast<int>(random() % 7);
    for (int n = 0; n < inputs; ++n) {
      CabinetInput in;
      in.kind = static_cast<CabinetInputKind>(random() % 4);
      in.station = static_cast<int32_t>(random() % 10) - 1;  // -1 and 8 are no station
      in.player = random() % 12;
      in.medals = static_cast<int32_t>(random() % 30) - 3;
      in.chute = random() % 2 ? Chute::Left : Chute::Right;
      // Keys are most inputs of real play.
      if (random() % 3 != 0) in.kind = CabinetInputKind::Key;
      const InputResult r = applyInput(*f.cabinet, in, *f.out);
      if (r.outcome == InputOutcome::Applied) {
        switch (in.kind) {
          case CabinetInputKind::Seat:
          case CabinetInputKind::Refill:
            ledger += in.medals;
            break;
          case CabinetInputKind::Leave:
            ledger -= r.medals;
            break;
          case CabinetInputKind::Key:
            ledger -= 1;
            break;
        }
      }
      ASSERT_EQ(f.cabinet->machine.credits, seatedMedals(*f.cabinet)) << "tick " << t;
      ASSERT_EQ(seatedMedals(*f.cabinet), ledger) << "tick " << t;
    }
    const bool anyone = trayStation(*f.cabinet, 0) >= 0;
    const int64_t unclaimedBefore = f.cabinet->unclaimed;
    std::array<int32_t, kCabinetStations> before{};
    for (int32_t s = 0; s < kCabinetStations; ++s) before[s] = f.cabinet->stations[s].medals;
    f.step();
    std::array<int64_t, kCabinetStations> expected{};
    int64_t paid = 0;
    for (const TickEvent& e : f.out->events()) {
      if (e.kind != TickEventKind::CoinPaid) continue;
      paid += e.value;
      if (anyone) expected[trayStation(*f.cabinet, e.x)] += e.value;
    }
    if (anyone) {
      ledger += paid;
      paidToStations += paid;
      EXPECT_EQ(f.cabinet->unclaimed, unclaimedBefore);
    } else {
      EXPECT_EQ(f.cabinet->unclaimed, unclaimedBefore + paid);
    }
    for (int32_t s = 0; s < kCabinetStations; ++s)
      ASSERT_EQ(f.cabinet->stations[s].medals - before[s], expected[s]) << "station " << s;
    ASSERT_EQ(f.cabinet->machine.credits, seatedMedals(*f.cabinet)) << "tick " << t;
    ASSERT_EQ(seatedMedals(*f.cabinet), ledger) << "tick " << t;
  }
  EXPECT_GT(paidToStations, 0);  // the run paid into trays, not only nowhere
}

// With nobody seated payouts belong to no one: the machine keeps no credits.
TEST(CabinetMedals, PayoutsWithNobodySeatedAreUnclaimed) {
  Fixture f;
  int64_t paid = 0;
  for (int t = 0; t < 10; ++t) {
    f.step();
    for (const TickEvent& e : f.out->events())
      if (e.kind == TickEventKind::CoinPaid) paid += e.value;
    ASSERT_EQ(f.cabinet->machine.credits, 0);
  }
  EXPECT_GT(paid, 0);  // the set-up's front coins fall in the first ticks
  EXPECT_EQ(f.cabinet->unclaimed, paid);
  // A key from nobody, or from a station seated with none, drops nothing.
  EXPECT_EQ(f.key(0).outcome, InputOutcome::NotSeated);
  EXPECT_EQ(f.seat(0, 1, 0).outcome, InputOutcome::Applied);
  EXPECT_EQ(f.key(0).outcome, InputOutcome::NoMedal);
}

// The machine stops adding payouts at kMaxCredits; the trays stop with it.
TEST(CabinetMedals, PayoutsStopWhereTheMachineStops) {
  Fixture f;
  ASSERT_EQ(f.seat(0, 1, kMaxCredits - 3).outcome, InputOutcome::Applied);
  ASSERT_EQ(f.seat(7, 2, 1).outcome, InputOutcome::Applied);
  for (int t = 0; t < 10; ++t) {
    f.step();
    ASSERT_EQ(f.cabinet->machine.credits, seatedMedals(*f.cabinet));
  }
  EXPECT_EQ(f.cabinet->machine.credits, kMaxCredits);
  EXPECT_EQ(f.refill(7, 1).outcome, InputOutcome::BadMedals);
}

TEST(CabinetKeys, GatedByEachStationsOwnMedalsKeyByKey) {
  Fixture f;
  ASSERT_EQ(f.seat(0, 10, 1).outcome, InputOutcome::Applied);
  ASSERT_EQ(f.seat(1, 11, 5).outcome, InputOutcome::Applied);
  ASSERT_EQ(f.seat(2, 12, 0).outcome, InputOutcome::Applied);
  struct Press {
    int32_t station;
    InputOutcome outcome;
  };
  // One tick's presses in arrival order: station 0's second key finds it
  // empty though the machine holds credits; station 2 never drops until its
  // refill arrives, and then at once.
  const Press presses[] = {
      {0, InputOutcome::Applied}, {0, InputOutcome::NoMedal}, {1, InputOutcome::Applied},
      {2, InputOutcome::NoMedal}, {0, InputOutcome::NoMedal}, {1, InputOutcome::Applied},
  };
  for (const Press& p : presses) EXPECT_EQ(f.key(p.station).outcome, p.outcome);
  ASSERT_EQ(f.refill(2, 2).outcome, InputOutcome::Applied);
  EXPECT_EQ(f.key(2, Chute::Right).outcome, InputOutcome::Applied);
  EXPECT_EQ(f.cabinet->stations[0].medals, 0);
  EXPECT_EQ(f.cabinet->stations[1].medals, 3);
  EXPECT_EQ(f.cabinet->stations[2].medals, 1);
  EXPECT_EQ(f.cabinet->machine.credits, 4);
  int placed = 0;
  for (const TickEvent& e : f.out->events()) placed += e.kind == TickEventKind::CoinPlaced;
  EXPECT_EQ(placed, 4);
}

TEST(CabinetKeys, TakeAMedalOnlyWhenTheMachinePlacedTheCoin) {
  Fixture f;
  ASSERT_EQ(f.seat(3, 1, 5).outcome, InputOutcome::Applied);
  for (int32_t t = 0; t < kBonusFirst; ++t) f.cabinet->machine.coinState[t] = OnField;
  EXPECT_EQ(f.key(3).outcome, InputOutcome::NoCoin);
  EXPECT_EQ(f.cabinet->stations[3].medals, 5);
  EXPECT_EQ(f.cabinet->machine.credits, 5);
  f.cabinet->machine.coinState[17] = Free;
  EXPECT_EQ(f.key(3).outcome, InputOutcome::Applied);
  EXPECT_EQ(f.cabinet->stations[3].medals, 4);
}

TEST(CabinetKeys, PressesPastTheLimitAreDroppedAndCounted) {
  for (const int32_t limit : {1, 3, kDefaultKeysPerTick}) {
    Fixture f;
    f.cabinet->keysPerTick = limit;
    ASSERT_EQ(f.seat(0, 1, 100).outcome, InputOutcome::Applied);
    ASSERT_EQ(f.seat(1, 2, 0).outcome, InputOutcome::Applied);
    for (int32_t n = 0; n < limit + 2; ++n) {
      EXPECT_EQ(f.key(0).outcome, n < limit ? InputOutcome::Applied : InputOutcome::OverLimit);
      // Presses with no medal count too: the limit is on presses.
      EXPECT_EQ(f.key(1).outcome, n < limit ? InputOutcome::NoMedal : InputOutcome::OverLimit);
    }
    EXPECT_EQ(f.cabinet->stations[0].medals, 100 - limit);
    EXPECT_EQ(f.cabinet->stations[0].keysOverLimit, 2);
    EXPECT_EQ(f.cabinet->stations[1].keysOverLimit, 2);
    f.step();  // a new tick, new presses
    EXPECT_EQ(f.key(0).outcome, InputOutcome::Applied) << limit;
  }
  EXPECT_GE(kDefaultKeysPerTick, 4);  // a held key's auto-repeat fits within one tick's limit
}

TEST(CabinetSeats, RefuseWhatWouldLoseOrMakeMedals) {
  Fixture f;
  ASSERT_EQ(f.seat(0, 1, 10).outcome, InputOutcome::Applied);
  struct Case {
    CabinetInput input;
    InputOutcome outcome;
  };
  const Case cases[] = {
      {{CabinetInputKind::Seat, 0, 2, 5, Chute{}}, InputOutcome::SeatTaken},
      {{CabinetInputKind::Seat, 1, 1, 5, Chute{}}, InputOutcome::PlayerSeated},
      {{CabinetInputKind::Seat, 1, 2, -1, Chute{}}, InputOutcome::BadMedals},
      {{CabinetInputKind::Seat, 1, 2, kMaxCredits, Chute{}}, InputOutcome::BadMedals},
      {{CabinetInputKind::Seat, 8, 2, 5, Chute{}}, InputOutcome::BadStation},
      {{CabinetInputKind::Seat, -1, 2, 5, Chute{}}, InputOutcome::BadStation},
      {{CabinetInputKind::Leave, 4, 0, 0, Chute{}}, InputOutcome::NotSeated},
      {{CabinetInputKind::Refill, 4, 0, 5, Chute{}}, InputOutcome::NotSeated},
      {{CabinetInputKind::Refill, 0, 0, 0, Chute{}}, InputOutcome::BadMedals},
      {{CabinetInputKind::Refill, 0, 0, kMaxCredits, Chute{}}, InputOutcome::BadMedals},
      {{CabinetInputKind::Key, 0, 0, 0, Chute::Shower}, InputOutcome::BadChute},
      {{CabinetInputKind::Key, 5, 0, 0, Chute::Left}, InputOutcome::NotSeated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(applyInput(*f.cabinet, c.input, *f.out).outcome, c.outcome)
        << static_cast<int>(c.input.kind) << " station " << c.input.station;
    EXPECT_EQ(f.cabinet->stations[0].medals, 10);
    EXPECT_EQ(f.cabinet->machine.credits, 10);
  }
  const InputResult left = f.leave(0);
  EXPECT_EQ(left.outcome, InputOutcome::Applied);
  EXPECT_EQ(left.medals, 10);
  EXPECT_EQ(f.cabinet->machine.credits, 0);
  EXPECT_EQ(f.seat(1, 1, 3).outcome, InputOutcome::Applied);  // the player sits again elsewhere
}

// x of a paid coin (the machine at its usual origin) -> the station it pays.
TEST(CabinetTrays, SplitThePayoutLineInSeatOrder) {
  ASSERT_EQ(kMachineX, 100);
  // The coin's middle column c from the left wall's inner face is x - 102;
  // of the 199 columns, part i of n starts at ceil(i * 199 / n).
  struct Case {
    std::vector<int32_t> seated;
    int32_t x;
    int32_t station;
  };
  const Case cases[] = {
      {{}, 200, -1},
      {{5}, 150, 5},
      {{5}, -400, 5},
      {{5}, 4000, 5},
      {{0, 1}, 102, 0},
      {{0, 1}, 201, 0},
      {{0, 1}, 202, 1},
      {{0, 1}, 300, 1},
      {{0, 1}, -50, 0},
      {{0, 1}, 9999, 1},
      {{0, 1, 2}, 168, 0},
      {{0, 1, 2}, 169, 1},
      {{0, 1, 2}, 234, 1},
      {{0, 1, 2}, 235, 2},
      {{1, 3, 4, 6}, 151, 1},
      {{1, 3, 4, 6}, 152, 3},
      {{1, 3, 4, 6}, 201, 3},
      {{1, 3, 4, 6}, 202, 4},
      {{1, 3, 4, 6}, 251, 4},
      {{1, 3, 4, 6}, 252, 6},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 126, 0},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 127, 1},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 276, 6},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 277, 7},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 300, 7},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (const int32_t s : c.seated) f.seat(s, 100 + s, 1);
    EXPECT_EQ(trayStation(*f.cabinet, c.x), c.station) << c.seated.size() << " seated, x=" << c.x;
  }
}

// For every count of stations the parts cover the line, in seat order, and
// differ by at most one column.
TEST(CabinetTrays, PartsAreEqualToAColumnForOneToEightStations) {
  constexpr int32_t kWidth = kFieldRight - kFieldLeft;
  for (int32_t n = 1; n <= kCabinetStations; ++n) {
    Fixture f;
    for (int32_t s = 0; s < n; ++s) f.seat(kCabinetStations - 1 - s, 50 + s, 1);
    std::array<int32_t, kCabinetStations> columns{};
    int32_t last = -1;
    for (int32_t c = 0; c < kWidth; ++c) {
      const int32_t s = trayStation(*f.cabinet, kMachineX + kFieldLeft + c - kCoinSize / 2);
      ASSERT_GE(s, kCabinetStations - n);
      ASSERT_GE(s, last) << "parts in seat order";
      last = s;
      ++columns[s];
    }
    int32_t most = 0, least = kWidth;
    for (int32_t s = kCabinetStations - n; s < kCabinetStations; ++s) {
      most = std::max(most, columns[s]);
      least = std::min(least, columns[s]);
    }
    EXPECT_LE(most - least, 1) << n << " stations";
    EXPECT_EQ(least, kWidth / n) << n << " stations";
  }
}

// A cabinet part-way through play, stations seated and keys pressed.
std::unique_ptr<Fixture> playedCabinet() {
  auto f = std::make_unique<Fixture>();
  f->seat(2, 77, 12);
  f->seat(5, 1ull << 63, 30);
  for (int t = 0; t < 40; ++t) {
    if (t % 3 == 0) f->key(2, Chute::Right);
    if (t % 4 == 1) f->key(5, Chute::Left);
    f->step();
  }
  f->key(5);  // a press of the coming tick is part of the state
  f->cabinet->keysPerTick = 5;
  f->cabinet->stations[2].keysOverLimit = 3;
  return f;
}

TEST(CabinetSnapshot, RoundTripsAndPlaysOnTheSame) {
  auto a = playedCabinet();
  const std::vector<uint8_t> bytes = encodeCabinet(*a->cabinet);
  Fixture b;
  std::string error;
  ASSERT_TRUE(decodeCabinet(bytes.data(), bytes.size(), *b.cabinet, error)) << error;
  EXPECT_EQ(b.cabinet->stations, a->cabinet->stations);
  EXPECT_EQ(b.cabinet->tick, a->cabinet->tick);
  EXPECT_EQ(b.cabinet->keysPerTick, 5);
  EXPECT_EQ(b.cabinet->unclaimed, a->cabinet->unclaimed);
  EXPECT_EQ(encodeCabinet(*b.cabinet), bytes);
  EXPECT_EQ(cabinetHash(*b.cabinet), cabinetHash(*a->cabinet));
  for (int t = 0; t < 30; ++t) {
    for (Fixture* f : {a.get(), &b}) {
      f->key(2);
      f->key(5, Chute::Right);
      f->step();
    }
    ASSERT_EQ(cabinetHash(*b.cabinet), cabinetHash(*a->cabinet)) << t;
  }
  // The hash sees the stations, not only the machine.
  b.cabinet->stations[5].keysOverLimit += 1;
  EXPECT_NE(cabinetHash(*b.cabinet), cabinetHash(*a->cabinet));
}

TEST(CabinetSnapshot, RefusesEveryFlippedBitAndLeavesTheCabinet) {
  auto a = playedCabinet();
  const std::vector<uint8_t> bytes = encodeCabinet(*a->cabinet);
  Fixture target;
  const uint64_t before = cabinetHash(*target.cabinet);
  std::mt19937 random(7);
  for (size_t n = 0; n < 400; ++n) {
    // Every byte of the header and stations, then bytes anywhere.
    const size_t at = n < 200 ? n : random() % bytes.size();
    std::vector<uint8_t> bad = bytes;
    bad[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    std::string error;
    EXPECT_FALSE(decodeCabinet(bad.data(), bad.size(), *target.cabinet, error)) << at;
    EXPECT_FALSE(error.empty());
  }
  for (const size_t cut : {size_t{0}, size_t{7}, size_t{20}, bytes.size() - 1}) {
    std::string error;
    EXPECT_FALSE(decodeCabinet(bytes.data(), cut, *target.cabinet, error)) << cut;
  }
  EXPECT_EQ(cabinetHash(*target.cabinet), before);
}

// Bytes with a good checksum that break the cabinet's rules are refused too.
TEST(CabinetSnapshot, RefusesCabinetsThatBreakTheRules) {
  struct Case {
    void (*spoil)(Cabinet&);
    const char* reason;
  };
  const Case cases[] = {
      {[](Cabinet& c) { c.machine.credits += 1; }, "not the seated stations' medals"},
      {[](Cabinet& c) { c.stations[5].player = c.stations[2].player; }, "seated twice"},
      {[](Cabinet& c) { c.stations[0].medals = 4; }, "nobody sits there"},
      {[](Cabinet& c) { c.keysPerTick = 0; }, "keys per tick 0"},
      {[](Cabinet& c) { c.stations[5].keysThisTick = 6; }, "more keys this tick than the limit"},
      {[](Cabinet& c) { c.unclaimed = -1; }, "negative unclaimed"},
  };
  for (const Case& c : cases) {
    auto f = playedCabinet();
    c.spoil(*f->cabinet);
    const std::vector<uint8_t> bytes = encodeCabinet(*f->cabinet);
    Fixture target;
    std::string error;
    EXPECT_FALSE(decodeCabinet(bytes.data(), bytes.size(), *target.cabinet, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
