#include "game/refill.h"

void refillMedals(MachineState& m, int32_t count) {
  if (count <= 0 || count > kMaxRefillMedals) return;
  m.credits = m.credits < kMaxCredits - count ? m.credits + count : kMaxCredits;
}

void refillMedals(MachineState& m, int32_t count, TickOutput& coming) {
  if (count <= 0 || count > kMaxRefillMedals) return;
  refillMedals(m, count);
  coming.openRecord();
  coming.medalsRefilled(count);
}

int64_t medalsRefilled(std::span<const TickEvent> events) {
  int64_t medals = 0;
  for (const TickEvent& e : events) {
    if (e.kind == TickEventKind::MedalsRefilled) medals += e.value;
  }
  return medals;
}

std::string refillTraceField(std::span<const TickEvent> events) {
  bool any = false;
  for (const TickEvent& e : events) any = any || e.kind == TickEventKind::MedalsRefilled;
  return any ? " refill=" + std::to_string(medalsRefilled(events)) : std::string();
}
