// Loaded machines: the set-up machine with many more coins laid out in
// plausible places, so a run starts under load. Every coin is placed by a
// generator of our own (the machine's random source stays as set-up left it),
// so a load is the same on every run and every platform.
#include "replay/load_states.h"

#include "catalog/geometry.h"
#include "game/tick.h"
#include "machine/fast_engine.h"
#include "machine/pair_rules.h"

namespace {

// A 64-bit linear congruential generator (Knuth's MMIX constants); the high
// bits of its state give the numbers.
struct LoadRand {
  uint64_t state;
  int32_t below(int32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// Share of each state among the normal coins a load adds, in percent.
struct StateMix {
  int32_t dropping;
  int32_t onPusher;  // the rest lie on the field
};

// The falling tick on which a coin dropped from spawnY reaches the deck.
constexpr int32_t landingTick() {
  int32_t n = 0;
  while (kSpawnY + kFallAcceleration * n * (n + 1) / 2 < kDeckBack) ++n;
  return n;
}

// A coin falling from the chutes: after n falling ticks it has fallen
// a·n·(n+1)/2 below spawnY with speed a·n (a the acceleration); it drifted
// sideways while near the top.
void placeFallingCoin(MachineState& m, LoadRand& r, int32_t slot) {
  const int32_t n = r.below(landingTick());
  m.coinState[slot] = Dropping;
  m.coinX[slot] =
      leftChuteX(m) + r.below(kShowerSpread) + r.below(2 * kDriftReach + 1) - kDriftReach;
  m.coinY[slot] = spawnY(m) + kFallAcceleration * n * (n + 1) / 2;
  m.coinVy[slot] = kFallAcceleration * n;
}

// A coin on the deck, from its back wall up to just behind its front edge.
void placeDeckCoin(MachineState& m, LoadRand& r, int32_t slot) {
  m.coinState[slot] = OnPusher;
  m.coinX[slot] = m.machineX + kDeckCoinLeft + r.below(kDeckCoinSpread);
  m.coinY[slot] = deckBack(m) + r.below(deckEdge(m) - deckBack(m));
  m.coinVy[slot] = 0;
}

// A coin on the field, between the pusher face and the payout line.
void placeFieldCoin(MachineState& m, LoadRand& r, int32_t slot) {
  m.coinState[slot] = OnField;
  m.coinX[slot] = m.machineX + kDeckCoinLeft + r.below(kDeckCoinSpread);
  m.coinY[slot] = fieldLine(m) + r.below(payoutLine(m) - fieldLine(m) + 1);
  m.coinVy[slot] = 0;
}

void placeNormalCoin(MachineState& m, LoadRand& r, int32_t slot, StateMix mix) {
  const int32_t pick = r.below(100);
  if (pick < mix.dropping) {
    placeFallingCoin(m, r, slot);
  } else if (pick < mix.dropping + mix.onPusher) {
    placeDeckCoin(m, r, slot);
  } else {
    placeFieldCoin(m, r, slot);
  }
}

// The coins lying together are related as the pusher's recording would
// relate them.
void recordLyingContacts(MachineState& m) {
  FastEngine::recordContacts(m, OnPusher, kCoinSlots, kPusherContactReach);
  FastEngine::recordContacts(m, OnField, kCoinSlots, kPusherContactReach);
}

// The set-up coins plus about 800 more in the 900 slots after them, of which some
// have left play again (as the clean event or the gate leaves them: position
// and relations kept), and 20 bonus coins: about 1,000 coins in play.
void loadBusy(MachineState& m) {
  LoadRand r{0x5eed0001};
  constexpr int32_t addedEnd = kSetupCoins + 900;
  for (int32_t slot = kSetupCoins; slot < addedEnd; ++slot) placeNormalCoin(m, r, slot, {20, 35});
  for (int32_t slot = kBonusFirst; slot < kBonusFirst + 20; ++slot) placeFieldCoin(m, r, slot);
  recordLyingContacts(m);
  for (int32_t slot = kSetupCoins; slot < addedEnd; ++slot) {
    if (r.below(9) == 0) m.coinState[slot] = Free;
  }
}

// Every slot in play: normal coins falling, on the deck and on the field, and
// every bonus slot on the field. The set-up coins and their relations are
// replaced. A pool this full is what big showers leave: most coins still
// falling or on the deck, the field in front of the pusher holding far
// fewer (a field holding 40% of the pool pushes some 1,800 coins over the
// payout line in the first tick).
void loadFull(MachineState& m) {
  LoadRand r{0x5eed0002};
  m.contact.clearAll();
  for (int32_t slot = 0; slot < kBonusFirst; ++slot) placeNormalCoin(m, r, slot, {40, 45});
  for (int32_t slot = kBonusFirst; slot < kCoinSlots; ++slot) placeFieldCoin(m, r, slot);
  recordLyingContacts(m);
}

}  // namespace

bool loadMachine(MachineState& m, const std::string& name) {
  if (name != "busy" && name != "full") return false;
  setupMachine(m);
  if (name == "busy") {
    loadBusy(m);
  } else {
    loadFull(m);
  }
  return true;
}
