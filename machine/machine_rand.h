// The game's one random source: a linear congruential generator whose state
// lives in the machine. Every random decision takes exactly one draw.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"

// One step of the generator: state * kRandMultiplier + kRandIncrement, modulo 2^32.
inline constexpr uint32_t kRandMultiplier = 214013u;
inline constexpr uint32_t kRandIncrement = 2531011u;

constexpr uint32_t nextRandom(uint32_t state) {
  return state * kRandMultiplier + kRandIncrement;
}

// The draw a state gives once the generator has stepped to it: 0..32767.
constexpr int32_t drawOf(uint32_t state) {
  return static_cast<int32_t>((state >> 16) & 32767u);
}

// Advances the state one step and returns 0..32767.
inline int32_t machineRand(MachineState& machine) {
  machine.machineRand = nextRandom(machine.machineRand);
  return drawOf(machine.machineRand);
}
