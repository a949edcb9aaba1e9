// The lamp meter: two rows of seven lamps counting lamp prizes; running over
// the second row is the goal, a 300-coin shower.
#pragma once

#include "machine/machine_state.h"
#include "output/tick_output.h"

// The coins of the goal's shower.
inline constexpr int32_t kJackpotCoins = 300;

// One step of the meter; true when it reached the goal (a GoalReached event).
bool lampStep(MachineState& m, TickOutput& out);

// The lit lamps as filled ellipses, with the frame's current pen and brush.
void drawLamps(const MachineState& m, FrameList& frame);
