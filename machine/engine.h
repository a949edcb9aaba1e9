// The pair passes of the machine, the only code whose cost grows with the
// square of the coins in play, live behind an engine: a struct of static
// functions that the tick's procedures take as a template argument.
//
//   struct Engine {
//     static void resolveOverlaps(MachineState&, int32_t state, bool bonusRules);
//     static void chainPush(MachineState&, int32_t i, int32_t m, int32_t state, bool bonusRules);
//     static void recordContacts(MachineState&, int32_t state, int32_t slotCount, int32_t reach);
//     static void recordDropContacts(MachineState&, int32_t t);
//     static void clearContacts(MachineState&, int32_t t);
//     // Bracket the coin pass, whose drops call recordDropContacts: an engine
//     // may keep an index of the field coins for the length of the pass.
//     static void beginCoinPass(MachineState&);
//     static void endCoinPass(MachineState&);
//   };
//
// The game links FastEngine (machine/fast_engine.h). Tests and benchmarks also
// link the plain ReferenceEngine (tests/reference/), which visits every slot
// and every pair exactly as the rules read; the fast one must leave exactly
// the same coins, relations and random state.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"

template <class E>
concept MachineEngine = requires(MachineState& m, int32_t n, bool b) {
  E::resolveOverlaps(m, n, b);
  E::chainPush(m, n, n, n, b);
  E::recordContacts(m, n, n, n);
  E::recordDropContacts(m, n);
  E::clearContacts(m, n);
  E::beginCoinPass(m);
  E::endCoinPass(m);
};
