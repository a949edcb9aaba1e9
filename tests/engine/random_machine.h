// Random hand-built machines for comparing single passes of the engines:
// dense heaps of coins, pairs placed exactly on the window edges, coins on
// top of each other, coins far apart, bonus coins, relations left over from
// earlier coins of a slot, and random states that make draws hit 0.
#pragma once

#include <cstdint>
#include <random>

#include "machine/machine_state.h"

struct RandomMachineInfo {
  bool farApart = false;  // some coins lie more than 65536 pixels apart
};

// Rebuilds `m` from scratch from `g`. Returns what kind of machine it made.
RandomMachineInfo randomMachine(MachineState& m, std::mt19937& g);

// A random generator state whose draw number n (counting from 1) is 0
// modulo 1000.
uint32_t stateWithZeroDraw(std::mt19937& g, int32_t n);

// A slot of `m` in the given state, or -1 when there is none.
int32_t randomSlotIn(const MachineState& m, int32_t state, std::mt19937& g);
