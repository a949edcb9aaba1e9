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

std::string withRefillField(std::string line, std::span<const TickEvent> events) {
  bool any = false;
  for (const TickEvent& e : events) any = any || e.kind == TickEventKind::MedalsRefilled;
  if (!any) return line;
  const size_t hash = line.rfind(" hash=");
  line.insert(hash == std::string::npos ? line.size() : hash,
              " refill=" + std::to_string(medalsRefilled(events)));
  return line;
}
