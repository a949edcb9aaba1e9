// The state hash and the trace line by which runs are compared: the same keys
// at the same ticks give the same lines on every platform.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalog/cues.h"
#include "machine/machine_state.h"

// 64-bit FNV-1a over every slot in play (slot, state, x, y, vy) and every
// related pair (j, k, relation), each int32 as 4 little-endian bytes.
uint64_t stateHash(const MachineState& m);

// "tick=<n> credits=<c> ... cues=<names or -> hash=<16 hex digits>"
std::string traceLine(const MachineState& m, int64_t tickNumber, const std::vector<std::string>& cues);

// The file names of a tick's cues, in order: the trace's cues= field.
std::vector<std::string> cueFileNames(std::span<const CueId> cues);

// One "coin=<i> state=<s> x=<x> y=<y> vy=<vy>" line per slot in play.
std::string coinLines(const MachineState& m);
