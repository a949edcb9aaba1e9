#include "game/refill_clock.h"

#include <charconv>

#include "catalog/geometry.h"

RefillStep refillClockTick(RefillClock& clock, int32_t credits) {
  if (credits >= kRefillUpTo) {
    clock.ticksLeft = 0;
    return {};
  }
  if (clock.ticksLeft <= 0 || clock.ticksLeft > kRefillEveryTicks) {
    clock.ticksLeft = kRefillEveryTicks;
    return {0, clock.ticksLeft};
  }
  if (--clock.ticksLeft > 0) return {0, clock.ticksLeft};
  // One medal; the clock runs on for the next while that leaves the player
  // below the start amount.
  clock.ticksLeft = credits + 1 < kRefillUpTo ? kRefillEveryTicks : 0;
  return {1, clock.ticksLeft};
}

RefillShow refillShow(int32_t credits, const RefillClock& clock) {
  if (credits <= 0) return RefillShow::OutOfMedals;
  return credits < kRefillUpTo && clock.ticksLeft > 0 ? RefillShow::Countdown : RefillShow::None;
}

int32_t refillSecondsLeft(int32_t credits, const RefillClock& clock) {
  if (credits >= kRefillUpTo) return 0;
  const int32_t ticks = clock.ticksLeft > 0 ? clock.ticksLeft : kRefillEveryTicks;
  const int64_t ms = int64_t{ticks} * kTickMilliseconds;
  return static_cast<int32_t>((ms + 999) / 1000);
}

std::string refillCountdownText(int32_t credits, const RefillClock& clock) {
  const int32_t seconds = refillSecondsLeft(credits, clock);
  const int32_t s = seconds % 60;
  return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string formatRefillClock(const RefillClock& clock, int64_t tick) {
  return "zelvora-refill 1 tick=" + std::to_string(tick) +
         " left=" + std::to_string(clock.ticksLeft) + "\n";
}

namespace {

// "<key><digits>" at the front of `text`, the number in `value`; the rest
// after it.
bool field(std::string_view& text, std::string_view key, int64_t& value) {
  if (text.substr(0, key.size()) != key) return false;
  text.remove_prefix(key.size());
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data() || value < 0) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

bool parseRefillClock(std::string_view text, int64_t tick, RefillClock& clock) {
  int64_t stamp = 0;
  int64_t left = 0;
  if (!field(text, "zelvora-refill 1 tick=", stamp) || !field(text, " left=", left)) return false;
  if (text != "\n" && !text.empty()) return false;
  if (stamp != tick || left > kRefillEveryTicks) return false;
  clock.ticksLeft = static_cast<int32_t>(left);
  return true;
}
