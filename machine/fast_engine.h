// The game's engine for the pair passes. It visits only the coins in the state
// a pass handles and finds candidate pairs through an index on position, and
// it leaves exactly the coins, relations and random state that visiting every
// slot pair in ascending order would. See machine/engine.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/machine_state.h"

struct FastEngine {
  static void resolveOverlaps(MachineState& m, int32_t state, bool bonusRules);
  static void chainPush(MachineState& m, int32_t i, int32_t step, int32_t state, bool bonusRules);
  static void recordContacts(MachineState& m, int32_t state, int32_t slotCount, int32_t reach);
  static void recordDropContacts(MachineState& m, int32_t t);
  static void clearContacts(MachineState& m, int32_t t);

  // The coin pass brackets its visits with these, so recordDropContacts can
  // find the field coins near a dropped coin through an index built once per
  // pass instead of a sweep over every slot. Between them only the coin pass
  // may change the machine's coins. Without them (a lone call) it sweeps.
  // The index lies in the machine's own working space.
  static void beginCoinPass(MachineState& m);
  static void endCoinPass(MachineState& m);
};
