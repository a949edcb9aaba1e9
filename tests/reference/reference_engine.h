// The plain engine: every pass visits every slot and every slot pair in
// ascending order, exactly as the rules of the machine read. It is slow (two
// passes over 12,497,500 pairs per tick) and exists as the yardstick the fast
// engine must match bit for bit.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"
#include "machine/machine_state.h"
#include "output/tick_output.h"

struct ReferenceEngine {
  static void resolveOverlaps(MachineState& m, int32_t state, bool bonusRules);
  static void chainPush(MachineState& m, int32_t i, int32_t step, int32_t state, bool bonusRules);
  static void recordContacts(MachineState& m, int32_t state, int32_t slotCount, int32_t reach);
  static void recordDropContacts(MachineState& m, int32_t t);
  static void clearContacts(MachineState& m, int32_t t);
  static void beginCoinPass(MachineState&) {}
  static void endCoinPass(MachineState&) {}
};

void referenceSetupMachine(MachineState& m);
void referenceTick(MachineState& m, TickOutput& out);
// The reference tick with its frame drawn by the plain renderer, operation by
// operation: the yardstick of the game's tick and fast renderer.
void referenceTick(MachineState& m, Canvas& canvas, TickOutput& out);
