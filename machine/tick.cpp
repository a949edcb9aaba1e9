#include "machine/tick.h"

#include "machine/fast_engine.h"

void setupMachine(MachineState& m) { setupMachineWith<FastEngine>(m); }

void tick(MachineState& m, Canvas& canvas) { tickWith<FastEngine>(m, canvas); }
