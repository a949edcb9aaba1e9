// The magic event: a figure over the field for ten ticks, then two bonus coins.
#pragma once

#include "graphics/canvas.h"
#include "machine/machine_state.h"

void magicStep(MachineState& m, Canvas& canvas);
