#include "machine/machine_state.h"

#include <memory>
#include <utility>

// The record is the coin pool, the contact table and a few dozen counters:
// the engine's working arrays lie behind engineWork, not in here.
static_assert(sizeof(MachineState) <=
                  sizeof(ContactTable) + 4 * sizeof(std::array<int32_t, kCoinSlots>) + 512,
              "the machine record holds only the game's state and small handles");

MachineState::MachineState() = default;

void resetMachine(MachineState& m) {
  FastEngineWork work = std::move(m.engineWork);
  std::destroy_at(&m);
  std::construct_at(&m);
  m.engineWork = std::move(work);
  m.engineWork.forget();
}
