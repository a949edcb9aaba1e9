// The service medal: while a player has fewer medals than the machine starts
// with, one medal comes back every so often, up to that amount. It keeps a
// player who has lost every medal playing, and is far too slow to farm: a
// player who drops coins wins or loses many medals a minute, the refill gives
// two. The Linux program and the page feed the clock once per tick of play
// and give the medals it returns as a refill input (game/refill.h), which
// their records keep, so a replay plays the refills back without the clock.
// A shared cabinet keeps one clock per station (cabinet/cabinet.h) by the
// same rule.
//
// The figures: one medal every 150 ticks (30 s at 200 ms a tick), counted in
// ticks, so paused time and time the game is closed do not count; up to the
// start amount of 10. The clock starts at the first tick that ends with the
// credits below 10 (a full period from there) and is put back whenever a
// tick ends with 10 or more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/setup.h"

inline constexpr int32_t kRefillEveryTicks = 150;
inline constexpr int32_t kRefillUpTo = kStartCredits;

struct RefillClock {
  // Ticks of play until the next medal; 0 while the clock is not running.
  int32_t ticksLeft = 0;
  friend bool operator==(const RefillClock&, const RefillClock&) = default;
};

struct RefillStep {
  int32_t medals = 0;     // to refill now, after this tick
  int32_t ticksLeft = 0;  // until the next medal; 0 when none is coming
};

// Feeds the clock one tick of play that ended with `credits`.
RefillStep refillClockTick(RefillClock& clock, int32_t credits);

// What the programs show beside the machine (never in its frame): at 0
// credits that the medals are out and when the next one comes, else a
// countdown while one is coming.
enum class RefillShow : uint8_t { None, Countdown, OutOfMedals };
RefillShow refillShow(int32_t credits, const RefillClock& clock);
// Whole seconds (rounded up) until the next medal for a player with
// `credits`, 0 when none is coming. Below the start amount with the clock not
// yet started (the credits just went), a whole period.
int32_t refillSecondsLeft(int32_t credits, const RefillClock& clock);
// "m:ss" of refillSecondsLeft, e.g. "0:27".
std::string refillCountdownText(int32_t credits, const RefillClock& clock);

// The clock kept beside a saved machine, as one line of text stamped with the
// tick the machine was saved at: "zelvora-refill 1 tick=<T> left=<N>\n".
std::string formatRefillClock(const RefillClock& clock, int64_t tick);
// Reads it back for the machine saved after `tick` ticks. False (with `clock`
// untouched) for text that is not a clock line, a clock out of range, or one
// stamped with another tick (the machine and its clock were not saved
// together, e.g. a save cut short between the two files).
bool parseRefillClock(std::string_view text, int64_t tick, RefillClock& clock);
