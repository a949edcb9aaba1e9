#include "game/tick.h"

#include "game/game_engine.h"
#include "game/tick_steps.h"
#include "machine/setup.h"

void setupMachine(MachineState& m) {
  setupMachineWith<GameEngine>(m);
}

void tick(MachineState& m, Canvas& canvas, TickOutput& out) {
  tickWith<GameEngine>(m, canvas, out);
}
