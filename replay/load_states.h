// Machines loaded with coins, built deterministically, for benchmarks and for
// measuring the runner under load.
#pragma once

#include <string>

#include "machine/machine_state.h"

// "busy": about 1,000 coins in play; "full": every slot 0..4999 in play.
// Returns false for an unknown name.
bool loadMachine(MachineState& m, const std::string& name);
