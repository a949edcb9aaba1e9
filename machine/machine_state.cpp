#include "machine/machine_state.h"

#include <memory>

MachineState::MachineState() = default;

void resetMachine(MachineState& m) {
  std::destroy_at(&m);
  std::construct_at(&m);
}
