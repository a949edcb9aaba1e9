// The game's engine for the pair passes. It visits only the coins in the state
// a pass handles and finds candidate pairs through an index on position, and
// it leaves exactly the coins, relations and random state that visiting every
// slot pair in ascending order would. See machine/engine.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/canvas.h"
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
  // The index lies in the machine's own scratch space.
  static void beginCoinPass(MachineState& m);
  static void endCoinPass(MachineState& m);

  // The coin sprites of a coin pass, in drawing order (machine/coin_sprites.cpp):
  // the flush draws exactly the pixels that drawing each at once would, but
  // skips the rows of coins that coins drawn later in the pass wholly cover.
  // A full pass queues thousands, so queuing is inline.
  static void queueCoinSprite(Canvas& canvas, int32_t x, int32_t y, bool lying);
  static void flushCoinSprites(Canvas& canvas);
};

// The queue of coin sprites, one per process (the batch's working space
// lives beside it in machine/coin_sprites.cpp).
struct CoinSpriteQueue {
  // Enough for every slot to draw twice (a falling coin that lands, a
  // paid-out coin); a fuller queue is flushed early, which is still exact.
  static constexpr size_t kSize = 2 * kCoinSlots + 64;
  Canvas* canvas = nullptr;  // the canvas of the queued coins
  size_t count = 0;
  // Coin n's top-left corner and whether it lies (else it falls).
  std::array<int32_t, kSize> x;
  std::array<int32_t, kSize> y;
  std::array<uint8_t, kSize> lying;
};
extern CoinSpriteQueue coinSpriteQueue;
// Flushes the queue if it holds another canvas's coins or is full, and
// makes it the queue of `canvas`.
void restartCoinSpriteQueue(Canvas& canvas);

inline void FastEngine::queueCoinSprite(Canvas& canvas, int32_t x, int32_t y, bool lying) {
  if (!canvas.attached()) return;  // nothing would be drawn or looked up
  CoinSpriteQueue& q = coinSpriteQueue;
  if (q.canvas != &canvas || q.count == CoinSpriteQueue::kSize) [[unlikely]] {
    restartCoinSpriteQueue(canvas);
  }
  q.x[q.count] = x;
  q.y[q.count] = y;
  q.lying[q.count] = lying ? 1 : 0;
  ++q.count;
}
