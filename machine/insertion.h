// Coins entering the machine from the top: the player's drops and the shower.
#pragma once

#include <cstdint>

#include "catalog/keys.h"
#include "machine/machine_state.h"
#include "output/tick_output.h"

// The lowest Free normal slot (0..4899), or -1 when every one is in play.
int32_t findFreeNormalSlot(const MachineState& m);

// Puts a falling coin into slot t at (x, spawnY) with speed 0.
void spawnFallingCoin(MachineState& m, int32_t t, int32_t x);

// A key-down of the main window, as a Win32 virtual-key code (kVkLeft and
// kVkRight are the two the game acts on). Left and Right drop a coin from their chute
// for one credit; the credit is taken only when a free slot takes the coin.
// A coin dropped is a CoinPlaced event of the coming tick: it goes first into
// the record that tick fills (tick_output.h), and the tick's own events
// follow it. Returns 0 for every key.
int32_t dropCoin(MachineState& m, int32_t key, TickOutput& coming);

// While a shower is due, kShowerCoinsPerTick new falling coins spread between
// the chutes, each a CoinPlaced event from the Shower.
inline constexpr int32_t kShowerCoinsPerTick = 50;
void showerStep(MachineState& m, TickOutput& out);
