#include "machine/machine_state.h"

MachineState::MachineState() = default;
