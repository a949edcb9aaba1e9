#include "game/refill_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A run of ticks of play, each ending with `credits`, `ticks` times.
struct PlayRun {
  int32_t credits;
  int32_t ticks;
};

// The ticks (counted from 1) at which the clock gives a medal, and the
// medals in all, when each refill is added to the credits of the ticks after
// it within the same run.
struct Outcome {
  std::vector<int32_t> refillTicks;
  int32_t ticksLeftAtEnd;
};

Outcome feed(const std::vector<PlayRun>& runs, RefillClock clock = {}) {
  Outcome out{};
  int32_t tick = 0;
  for (const PlayRun& run : runs) {
    int32_t credits = run.credits;
    for (int32_t n = 0; n < run.ticks; ++n) {
      ++tick;
      const RefillStep step = refillClockTick(clock, credits);
      EXPECT_EQ(step.ticksLeft, clock.ticksLeft) << "tick " << tick;
      if (step.medals > 0) {
        EXPECT_EQ(step.medals, 1) << "tick " << tick;
        out.refillTicks.push_back(tick);
        credits += step.medals;
      }
    }
  }
  out.ticksLeftAtEnd = clock.ticksLeft;
  return out;
}

}  // namespace

TEST(RefillClock, OneMedalEvery150TicksBelowTheStartAmount) {
  EXPECT_EQ(kRefillEveryTicks, 150);
  EXPECT_EQ(kRefillUpTo, 10);
  const struct {
    const char* name;
    std::vector<PlayRun> runs;
    std::vector<int32_t> refillTicks;
    int32_t ticksLeftAtEnd;
  } cases[] = {
      {"at the start amount nothing runs", {{10, 1000}}, {}, 0},
      {"far above it nothing runs", {{500, 1000}}, {}, 0},
      // Below 10 from tick 1: the clock starts there, the medal comes 150
      // ticks later, and the next 150 after that.
      {"9 medals: one medal at tick 151, then 10 is reached", {{9, 400}}, {151}, 0},
      {"0 medals: one every 150 ticks", {{0, 452}}, {151, 301, 451}, 149},
      {"just short of the first medal", {{0, 150}}, {}, 1},
      // Reaching 10 or more puts the clock back: the next drop below starts a
      // whole period again.
      {"reaching 10 resets", {{5, 100}, {10, 1}, {5, 150}}, {}, 1},
      {"reaching 10 resets, then a full period", {{5, 100}, {12, 5}, {5, 151}}, {256}, 150},
      // Paused time is not fed: only ticks of play count, however long the
      // pause between them.
      {"a pause between ticks changes nothing", {{0, 75}, {0, 76}}, {151}, 150},
      // Credits that pay out but stay below 10 do not restart the clock.
      {"payouts below 10 keep the clock", {{2, 100}, {7, 51}}, {151}, 150},
  };
  for (const auto& c : cases) {
    const Outcome out = feed(c.runs);
    EXPECT_EQ(out.refillTicks, c.refillTicks) << c.name;
    EXPECT_EQ(out.ticksLeftAtEnd, c.ticksLeftAtEnd) << c.name;
  }
}

TEST(RefillClock, ARefillUpToTheStartAmountStopsTheClock) {
  RefillClock clock{1};
  EXPECT_EQ(refillClockTick(clock, 9).medals, 1);
  EXPECT_EQ(clock.ticksLeft, 0);  // 9 + 1 is the start amount: none is coming
  RefillClock low{1};
  const RefillStep step = refillClockTick(low, 3);
  EXPECT_EQ(step.medals, 1);
  EXPECT_EQ(step.ticksLeft, 150);
  // A clock out of range (a bad saved value) starts a whole period.
  RefillClock odd{100000};
  EXPECT_EQ(refillClockTick(odd, 0).ticksLeft, 150);
}

TEST(RefillClock, WhatIsShown) {
  const struct {
    int32_t credits;
    int32_t ticksLeft;
    RefillShow show;
    std::string text;
  } cases[] = {
      {0, 135, RefillShow::OutOfMedals, "0:27"},
      {0, 0, RefillShow::OutOfMedals, "0:30"},  // the credits just went: a whole period
      {0, 1, RefillShow::OutOfMedals, "0:01"},  // 200 ms rounds up to a second
      {3, 150, RefillShow::Countdown, "0:30"},
      {9, 6, RefillShow::Countdown, "0:02"},
      {10, 0, RefillShow::None, "0:00"},
      {250, 0, RefillShow::None, "0:00"},
  };
  for (const auto& c : cases) {
    const RefillClock clock{c.ticksLeft};
    EXPECT_EQ(refillShow(c.credits, clock), c.show) << c.credits << " " << c.ticksLeft;
    EXPECT_EQ(refillCountdownText(c.credits, clock), c.text) << c.credits << " " << c.ticksLeft;
  }
}

TEST(RefillClock, SavedLineReadsBackOnlyForItsTick) {
  const RefillClock clock{42};
  const std::string line = formatRefillClock(clock, 1234);
  EXPECT_EQ(line, "zelvora-refill 1 tick=1234 left=42\n");
  RefillClock back;
  EXPECT_TRUE(parseRefillClock(line, 1234, back));
  EXPECT_EQ(back, clock);
  const struct {
    std::string text;
    int64_t tick;
  } bad[] = {
      {line, 1235},  // saved with another machine
      {"zelvora-refill 1 tick=1234 left=151\n", 1234},
      {"zelvora-refill 1 tick=1234 left=-1\n", 1234},
      {"zelvora-refill 2 tick=1234 left=4\n", 1234},
      {"zelvora-refill 1 tick=1234 left=4 more\n", 1234},
      {"zelvora-refill 1 tick=1234\n", 1234},
      {"", 0},
      {"zelvora-refill 1 tick=99999999999999999999 left=4\n", 1234},
  };
  for (const auto& b : bad) {
    RefillClock untouched{7};
    EXPECT_FALSE(parseRefillClock(b.text, b.tick, untouched)) << b.text;
    EXPECT_EQ(untouched.ticksLeft, 7) << b.text;
  }
}
