// The invariants that hold for the machine between two ticks.
#pragma once

#include <string>

#include "machine/machine_state.h"

// The first broken invariant of the coin pool and the scalar fields, or an
// empty string: no slot PaidOut, no bonus slot Dropping or OnPusher, every
// state one of its names; stroke, credits, gate, reel, lamps, shower and the
// event timers within their ranges.
std::string stateViolation(const MachineState& m);

// The first broken invariant of the contact table, or an empty string: the
// two bit rows are each other's transpose, no pair is recorded in both
// directions and no slot is related to itself, so every entry reads as one
// of Unrelated, Behind and Ahead; every word of a behind row with bits is
// marked in the row's marks.
std::string relationViolation(const MachineState& m);
