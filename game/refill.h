// Medals given back to the player from outside the machine: an input like a
// key, applied between ticks. The shells and the cabinet decide when
// (game/refill_clock.h: the service medal of a player who runs low); replay
// files record each refill at its tick (replay/replay_file.h), so a run with
// refills plays back exactly. The same (tick, count) input is what a cabinet
// gives one station.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/machine_state.h"
#include "output/tick_output.h"

// The most medals one refill may give; a larger count is refused where it is
// read (a replay line), and the credits never pass kMaxCredits anyway.
inline constexpr int32_t kMaxRefillMedals = kMaxCredits;

// Adds `count` medals (1..kMaxRefillMedals; anything else does nothing) to
// the credits, capped at kMaxCredits.
void refillMedals(MachineState& m, int32_t count);
// The same, and the refill is a MedalsRefilled event of the coming tick: it
// goes into the record that tick fills, before the tick's own events.
void refillMedals(MachineState& m, int32_t count, TickOutput& coming);

// The medals the events of one tick record as refilled before it.
int64_t medalsRefilled(std::span<const TickEvent> events);

// A tick's trace line (machine/trace.h) with its refills: " refill=<medals>"
// goes before " hash=" when the tick's record holds refills (the line still
// ends with its hash); a line of a tick without one is returned as it is.
std::string withRefillField(std::string line, std::span<const TickEvent> events);
