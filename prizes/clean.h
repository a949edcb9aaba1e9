// The clean event: a sweeper crosses the machine in 23 ticks and, over the
// field, sweeps field coins away at random.
#pragma once

#include "graphics/canvas.h"
#include "machine/machine_state.h"

void cleanStep(MachineState& m, Canvas& canvas);
