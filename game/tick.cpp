#include "game/tick.h"

#include "game/tick_steps.h"
#include "machine/fast_engine.h"
#include "machine/setup.h"

void setupMachine(MachineState& m) {
  setupMachineWith<FastEngine>(m);
}

void tick(MachineState& m, TickOutput& out) {
  tickWith<FastEngine>(m, out);
}
