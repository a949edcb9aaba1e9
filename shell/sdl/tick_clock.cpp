#include "shell/sdl/tick_clock.h"

void startClock(TickClock& clock, uint64_t periodMs, uint64_t nowMs) {
  clock.periodMs = periodMs;
  clock.nextDue = nowMs + periodMs;
}

bool tickDue(const TickClock& clock, uint64_t nowMs) {
  return nowMs >= clock.nextDue;
}

uint64_t msUntilDue(const TickClock& clock, uint64_t nowMs) {
  return nowMs >= clock.nextDue ? 0 : clock.nextDue - nowMs;
}

void tickStarted(TickClock& clock, uint64_t nowMs) {
  const bool onTime = nowMs <= clock.nextDue + kOnTimeMs;
  clock.nextDue = (onTime ? clock.nextDue : nowMs) + clock.periodMs;
}
