#include "shell/common/input_core.h"

#include <gtest/gtest.h>

namespace {

TEST(TickClock, OnTimeTicksKeepA200msRhythm) {
  TickClock clock;
  startClock(clock, kTickPeriodMs, 1000);
  EXPECT_FALSE(tickDue(clock, 1199));
  EXPECT_EQ(msUntilDue(clock, 1150), 50u);
  // Woken a few milliseconds late: the next tick stays on the 200 ms grid.
  ASSERT_TRUE(tickDue(clock, 1203));
  tickStarted(clock, 1203);
  EXPECT_EQ(clock.nextDue, 1400u);
}

TEST(TickClock, ALateTickDelaysTheNextAndNeverRunsTwice) {
  TickClock clock;
  startClock(clock, kTickPeriodMs, 0);
  // Nothing ran for a whole second: one tick is due, not five.
  ASSERT_TRUE(tickDue(clock, 1000));
  tickStarted(clock, 1000);
  EXPECT_FALSE(tickDue(clock, 1000));
  EXPECT_FALSE(tickDue(clock, 1199));
  EXPECT_TRUE(tickDue(clock, 1200));
  EXPECT_EQ(msUntilDue(clock, 1300), 0u);
}

// The rule for a late tick, at its edge: kTickOnTimeMilliseconds late still
// keeps the grid, a millisecond more starts the rhythm anew from the tick.
TEST(TickClock, ATickOnTimeKeepsTheGridALateOneMovesIt) {
  struct Case {
    uint64_t startedAt;  // the tick due at 200
    uint64_t nextDue;
  };
  const Case cases[] = {
      {200, 400},
      {200 + kTickOnTimeMilliseconds, 400},
      {200 + kTickOnTimeMilliseconds + 1, 200 + kTickOnTimeMilliseconds + 1 + 200},
      {399, 599},
      {5000, 5200},
  };
  for (const Case& c : cases) {
    TickClock clock;
    startClock(clock, kTickPeriodMs, 0);
    ASSERT_TRUE(tickDue(clock, c.startedAt));
    tickStarted(clock, c.startedAt);
    EXPECT_EQ(clock.nextDue, c.nextDue) << "started at " << c.startedAt;
    EXPECT_FALSE(tickDue(clock, c.nextDue - 1));
  }
}

// The loop sleeps until the sooner of the tick and the open box's timer.
TEST(TickClock, TheWaitIsUntilTheNextTimerOfAnyKind) {
  TickClock clock;
  startClock(clock, kTickPeriodMs, 1000);
  AboutBox box;
  EXPECT_EQ(timerWaitMs(clock, true, box, 1000), 200);
  EXPECT_EQ(timerWaitMs(clock, false, box, 1000), -1);  // paused, no box: wait for an event
  openAboutBox(box, 1100);
  EXPECT_EQ(timerWaitMs(clock, true, box, 1100), 50);
  EXPECT_EQ(timerWaitMs(clock, false, box, 1120), 30);
  EXPECT_EQ(timerWaitMs(clock, true, box, 1180), 0);  // the box's timer is overdue
  EXPECT_EQ(timerWaitMs(clock, true, box, 1300), 0);
  closeAboutBox(box);
  EXPECT_EQ(timerWaitMs(clock, true, box, 1190), 10);
}

}  // namespace
