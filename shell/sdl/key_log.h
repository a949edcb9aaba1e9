// Inputs for the game with the tick count they arrived at (key-downs and
// refills): those a replay file plays in the window, and those --record
// writes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "output/tick_output.h"
#include "replay/replay_file.h"

struct KeyLog {
  bool recording = false;
  std::vector<ReplayKey> keys;
  std::string startState;  // the snapshot the record starts from, beside it; empty for the set-up
};

// Hands one key-down to the game, `ticksDone` ticks after set-up; a coin it
// drops is a CoinPlaced event of `coming`, the output the next tick fills.
void giveKey(MachineState& m, TickOutput& coming, KeyLog& log, int64_t ticksDone, int32_t vk);

// Gives `medals` refilled medals to the game, `ticksDone` ticks after set-up,
// as an event of the coming tick in `coming`.
void giveRefill(MachineState& m, TickOutput& coming, KeyLog& log, int64_t ticksDone,
                int32_t medals);

// Plays the replay inputs of tick `tickNumber` (those with that tick, in file
// order, from `next` on: keys, and refills, their events into `coming`);
// returns the index of the first input not yet played.
size_t playReplayKeys(MachineState& m, TickOutput& coming, KeyLog& log,
                      const std::vector<ReplayKey>& keys, size_t next, int64_t tickNumber);

// Writes the log as a replay file; false with `error` when it can't:
// "zelvora: cannot write FILE: <the system's reason>".
bool writeKeyLog(const KeyLog& log, const std::string& path, std::string& error);
