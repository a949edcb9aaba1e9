// Small helpers for building machines by hand in tests.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/canvas.h"
#include "machine/machine_rand.h"
#include "machine/machine_state.h"
#include "output/tick_output.h"

// A machine with its start values and nothing in play (MachineState is
// several megabytes, so tests keep it on the heap).
inline std::unique_ptr<MachineState> emptyMachine() { return std::make_unique<MachineState>(); }

inline void putCoin(MachineState& m, int32_t slot, int32_t state, int32_t x, int32_t y,
                    int32_t vy = 0) {
  m.coinState[slot] = state;
  m.coinX[slot] = x;
  m.coinY[slot] = y;
  m.coinVy[slot] = vy;
}

// The generator state after n draws from `state`.
inline uint32_t randAfter(uint32_t state, int64_t n) {
  for (int64_t i = 0; i < n; ++i) state = nextRandom(state);
  return state;
}

// How many draws lead from `before` to `after` (-1 if none up to `limit`).
inline int64_t drawsBetween(uint32_t before, uint32_t after, int64_t limit = 100000) {
  for (int64_t n = 0; n <= limit; ++n) {
    if (before == after) return n;
    before = nextRandom(before);
  }
  return -1;
}

// The first state from `seed` on whose next draw % n is 0 (or is not 0).
inline uint32_t seedWhereNextDraw(uint32_t seed, int32_t n, bool zero) {
  for (;;) {
    const uint32_t next = nextRandom(seed);
    if ((drawOf(next) % n == 0) == zero) return seed;
    seed = next;
  }
}

inline Canvas& testCanvas() {
  static Canvas canvas = [] {
    Canvas c;
    c.attachBuffer(1200, 800);
    return c;
  }();
  return canvas;
}

// The output the tests' ticks and steps fill (a tick opens a record of its
// own; a test of a single step clears it first). On the heap, as it holds a
// few hundred kilobytes.
inline TickOutput& testOutput() {
  static const std::unique_ptr<TickOutput> out = std::make_unique<TickOutput>();
  return *out;
}
