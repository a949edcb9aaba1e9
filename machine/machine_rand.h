// The game's one random source: a linear congruential generator whose state
// lives in the machine. Every random decision takes exactly one draw.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"

// Advances the state one step and returns 0..32767.
inline int32_t machineRand(MachineState& machine) {
  machine.machineRand = machine.machineRand * 214013u + 2531011u;
  return static_cast<int32_t>((machine.machineRand >> 16) & 32767u);
}
