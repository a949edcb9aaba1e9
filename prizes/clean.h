// The clean event: a sweeper crosses the machine in 23 ticks and, over the
// field, sweeps field coins away at random.
#pragma once

#include "machine/machine_state.h"
#include "output/tick_output.h"

// The event's countdown starts at kCleanTimerStart and falls by
// kCleanTimerStep per tick, so it is always even.
inline constexpr int32_t kCleanTimerStart = 46;
inline constexpr int32_t kCleanTimerStep = 2;
// The sweeper sweeps while the countdown lies strictly between kSweepEndTimer
// and kSweeperAtOriginTimer: from when it has passed the machine's left edge
// until it has walked past the field.
inline constexpr int32_t kSweepEndTimer = 10;
// The cue is silent on the countdown values that are multiples of this.
inline constexpr int32_t kCleanCueSilentEvery = 10;

// The sweeper goes into the tick's frame.
void cleanStep(MachineState& m, TickOutput& out);
