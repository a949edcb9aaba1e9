// The magic event: a figure over the field for ten ticks, then two bonus coins.
#pragma once

#include "machine/machine_state.h"
#include "output/tick_output.h"

// Ticks the figure shows; the bonus coins come in the last.
inline constexpr int32_t kMagicTicks = 10;

// The figure goes into the tick's frame; each bonus coin put on the field is
// a BonusCoinPlaced event.
void magicStep(MachineState& m, TickOutput& out);
