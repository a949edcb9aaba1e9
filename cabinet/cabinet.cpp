/*
 * Changes a cabinet between ticks and runs its ticks, moving medals in the stations and credits in
 * the machine by the same amounts. Inputs enter through applyInput, which checks the station index
 * and hands the input to one helper per kind. stepCabinet then ticks the machine, shares its
 * CoinPaid events among the stations and feeds their refill clocks. dueRefills turns the clocks'
 * result into inputs, which have to go back through applyInput before the next step.
 */
#include "cabinet/cabinet.h"

#include <algorithm>

#include "catalog/geometry.h"
#include "catalog/keys.h"
#include "game/refill.h"
#include "game/tick.h"
#include "machine/insertion.h"

namespace {

// Guards the array index: seat, leave and key index the stations without a check of their own.
bool validStation(int32_t station) {
  return station >= 0 && station < kCabinetStations;
}

// Seat and refill bring medals in; the machine holds at most kMaxCredits.
bool fits(const Cabinet& cabinet, int32_t medals) {
  // The sum is 64-bit, so adding a large request to it cannot overflow before the comparison.
  return medals >= 0 && seatedMedals(cabinet) + medals <= kMaxCredits;
}

// All refusals come before the first write, so a refused seat leaves both station and machine as
// they were.
InputResult seat(Cabinet& cabinet, const CabinetInput& input) {
  Station& station = cabinet.stations[input.station];
  if (station.seated) return {InputOutcome::SeatTaken};
  for (const Station& other : cabinet.stations) {
    if (other.seated && other.player == input.player) return {InputOutcome::PlayerSeated};
  }
  if (!fits(cabinet, input.medals)) return {InputOutcome::BadMedals};
  station = Station{};  // a fresh refill clock, too
  station.seated = true;
  station.player = input.player;
  station.medals = input.medals;
  cabinet.machine.credits += input.medals;
  return {};
}

InputResult leave(Cabinet& cabinet, int32_t index) {
  Station& station = cabinet.stations[index];
  if (!station.seated) return {InputOutcome::NotSeated};
  // Read before the reset below, which sets the station's medals to 0.
  const int32_t medals = station.medals;
  cabinet.machine.credits -= medals;
  station = Station{};
  return {InputOutcome::Applied, medals};
}

InputResult key(Cabinet& cabinet, const CabinetInput& input, TickOutput& coming) {
  if (input.chute != Chute::Left && input.chute != Chute::Right) return {InputOutcome::BadChute};
  Station& station = cabinet.stations[input.station];
  if (!station.seated) return {InputOutcome::NotSeated};
  // The press is counted before the medal check, so one that finds no medal or no free slot still
  // uses up the allowance. With a limit of 8, the ninth press of a tick raises keysOverLimit
  // alone.
  if (station.keysThisTick >= cabinet.keysPerTick) {
    ++station.keysOverLimit;
    return {InputOutcome::OverLimit};
  }
  ++station.keysThisTick;
  if (station.medals <= 0) return {InputOutcome::NoMedal};
  // The machine takes its credit only when a slot takes the coin, and then
  // says so with the CoinPlaced event it appends to the coming record.
  coming.openRecord();
  // Taken after openRecord, so that only what dropCoin appends can make the count differ.
  const size_t before = coming.events().size();
  dropCoin(cabinet.machine, input.chute == Chute::Left ? kVkLeft : kVkRight, coming);
  if (coming.events().size() == before) return {InputOutcome::NoCoin};
  station.medals -= 1;
  return {};
}

}  // namespace

void startCabinet(Cabinet& cabinet) {
  setupMachine(cabinet.machine);
  // Has to follow setupMachine: with nobody seated the credits must be 0, whatever the set-up left
  // there.
  cabinet.machine.credits = 0;
  cabinet.stations = {};
  cabinet.tick = 0;
  cabinet.keysPerTick = kDefaultKeysPerTick;
  cabinet.unclaimed = 0;
}

int64_t seatedMedals(const Cabinet& cabinet) {
  int64_t sum = 0;
  for (const Station& station : cabinet.stations) sum += station.seated ? station.medals : 0;
  return sum;
}

InputResult refillStation(Cabinet& cabinet, int32_t index, int32_t medals, TickOutput& coming) {
  if (!validStation(index)) return {InputOutcome::BadStation};
  Station& station = cabinet.stations[index];
  if (!station.seated) return {InputOutcome::NotSeated};
  if (medals < 1 || medals > kMaxRefillMedals || !fits(cabinet, medals))
    return {InputOutcome::BadMedals};
  // It fits, so the machine's credits grow by exactly `medals`: the sum holds.
  refillMedals(cabinet.machine, medals, coming);
  station.medals += medals;
  return {};
}

InputResult applyInput(Cabinet& cabinet, const CabinetInput& input, TickOutput& coming) {
  if (!validStation(input.station)) return {InputOutcome::BadStation};
  switch (input.kind) {
    case CabinetInputKind::Seat:
      return seat(cabinet, input);
    case CabinetInputKind::Leave:
      return leave(cabinet, input.station);
    case CabinetInputKind::Key:
      return key(cabinet, input, coming);
    case CabinetInputKind::Refill:
      return refillStation(cabinet, input.station, input.medals, coming);
  }
  // Reached only by a kind outside the enum, as each listed kind returns above.
  return {InputOutcome::BadStation};
}

int32_t trayStation(const Cabinet& cabinet, int32_t x) {
  std::array<int32_t, kCabinetStations> seated{};
  int32_t count = 0;
  for (int32_t s = 0; s < kCabinetStations; ++s) {
    if (cabinet.stations[s].seated) seated[count++] = s;
  }
  if (count == 0) return -1;
  constexpr int64_t kWidth = kFieldRight - kFieldLeft;
  // Taking off machineX makes x relative to the machine, and half a coin moves it to the coin's
  // middle. The clamp to kWidth - 1 keeps the index below count.
  const int64_t column = std::clamp<int64_t>(
      int64_t{x} - cabinet.machine.machineX + kCoinSize / 2 - kFieldLeft, 0, kWidth - 1);
  return seated[static_cast<size_t>(column * count / kWidth)];
}

void stepCabinet(Cabinet& cabinet, TickOutput& out) {
  for (Station& station : cabinet.stations) station.keysThisTick = 0;
  tick(cabinet.machine, out);
  // The machine added each payout to its credits up to kMaxCredits, in event
  // order; the trays take the same amounts in the same order, so the sum
  // holds whatever the payouts.
  int64_t total = seatedMedals(cabinet);
  for (const TickEvent& e : out.events()) {
    if (e.kind != TickEventKind::CoinPaid) continue;
    const int32_t s = trayStation(cabinet, e.x);
    if (s < 0) {
      cabinet.unclaimed += e.value;
      continue;
    }
    // Pays no more than the room left: with 3 medals of room, a payout of 5 adds 3 and later ones
    // add 0.
    const int32_t paid = static_cast<int32_t>(std::min<int64_t>(e.value, kMaxCredits - total));
    cabinet.stations[s].medals += paid;
    total += paid;
  }
  // With no station seated the total is 0, which takes unclaimed payouts back out of the machine.
  cabinet.machine.credits = static_cast<int32_t>(total);
  for (Station& station : cabinet.stations) {
    // Runs after the payouts, so the clock sees the medals the station ends the tick with. Each
    // step overwrites refillDue, so a due medal must be collected before the next one.
    if (station.seated) station.refillDue = refillClockTick(station.refill, station.medals).medals;
  }
  ++cabinet.tick;
}

// Leaves refillDue as it is, so a second call before the next step returns the same inputs again.
std::vector<CabinetInput> dueRefills(const Cabinet& cabinet) {
  std::vector<CabinetInput> due;
  for (int32_t s = 0; s < kCabinetStations; ++s) {
    const Station& station = cabinet.stations[s];
    if (station.seated && station.refillDue > 0)
      due.push_back({CabinetInputKind::Refill, s, 0, station.refillDue, Chute{}});
  }
  return due;
}
