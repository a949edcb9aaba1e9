#include "shell/sdl/tick_clock.h"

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

}  // namespace
