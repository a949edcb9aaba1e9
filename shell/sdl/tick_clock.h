// The game's 200 ms timer, delivered the way Win32 delivers WM_TIMER: at most
// one tick is ever due, a late tick never runs twice to catch up, and a tick
// that starts late moves the next one back by as much.
#pragma once

#include <cstdint>

#include "catalog/geometry.h"

inline constexpr uint64_t kTickPeriodMs = kTickMilliseconds;
// A tick that starts within this much of its time keeps the rhythm, so the
// wake-up delay of the event loop does not slow the game down.
inline constexpr uint64_t kOnTimeMs = 10;

struct TickClock {
  uint64_t periodMs = kTickPeriodMs;
  uint64_t nextDue = 0;  // milliseconds, on the clock given to the calls
};

void startClock(TickClock& clock, uint64_t periodMs, uint64_t nowMs);
bool tickDue(const TickClock& clock, uint64_t nowMs);
// Milliseconds until the tick is due, 0 when it is due already.
uint64_t msUntilDue(const TickClock& clock, uint64_t nowMs);
// The due tick starts at `nowMs`: schedules the next one.
void tickStarted(TickClock& clock, uint64_t nowMs);
