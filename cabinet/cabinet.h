// The shared cabinet: one machine with up to kCabinetStations seated stations
// around it, each with its own medals. The server and every client run these
// rules alike, so the same inputs at the same ticks give every one of them
// the same cabinet.
//
// The rules:
// - The machine's credits are always the sum of the seated stations' medals,
//   so the machine's own rules (a key drops a coin while there is a credit, a
//   payout adds to the credits) run unchanged.
// - Inputs come between ticks, in the order they arrived: a seat brings a
//   player's medals in, a leave takes them out, a refill gives medals to one
//   station, a key drops a coin for one station. The inputs of tick T are
//   applied after tick T has run, before tick T + 1, as the single-player
//   runner applies its keys.
// - A station's key reaches the machine only while that station has a medal,
//   checked key by key; it takes one of the station's medals only when the
//   machine placed the coin (the CoinPlaced event it adds to the coming
//   record). A station's presses beyond keysPerTick in one tick are dropped
//   and counted.
// - Payouts go to trays: the payout line between the field's walls is split
//   into equal parts, one per seated station in seat order (trayStation), and
//   a coin paid with its middle over a part pays that station its value.
//   A payout at a tick with no station seated belongs to no player: it is
//   counted in `unclaimed` and the machine's credits stay at 0, the sum over
//   no stations. Holding it in the machine would let the next station to sit
//   drop coins it never brought, and would make medals out of nothing.
// - The service medal: each seated station has the single player's refill
//   clock (game/refill_clock.h), fed after every tick with the station's
//   medals and put back when a player sits. The clock gives no medal itself:
//   after a tick at which it fell due, the host puts a Refill input of its
//   medal first among the next tick's inputs (dueRefills), so the refill is
//   in the Tick message and the play record like any other input.
//
// cabinet/ sits above replay/ (it keeps its machine in a replay snapshot) and
// below the programs that host or join a cabinet; it draws nothing and plays
// nothing, so a server links it without graphics or sound.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/refill_clock.h"
#include "machine/machine_state.h"
#include "output/tick_output.h"

inline constexpr int32_t kCabinetStations = 8;

// Key presses one station may make in one tick. 8 a tick is 40 a second at
// 5 ticks a second: above the fastest hand and a held key's auto-repeat, so
// only a flood loses presses.
inline constexpr int32_t kDefaultKeysPerTick = 8;
inline constexpr int32_t kMaxKeysPerTick = 1000;  // the largest setting a cabinet accepts

struct Station {
  bool seated = false;
  uint64_t player = 0;        // the seated player's id
  int32_t medals = 0;         // 0..kMaxCredits
  int32_t keysThisTick = 0;   // presses counted since the last tick, 0..keysPerTick
  int64_t keysOverLimit = 0;  // presses dropped by the limit since the station sat
  RefillClock refill;         // the service medal's clock, fed after every tick
  int32_t refillDue = 0;      // medals the clock gave at the last tick (0 or 1)
  bool operator==(const Station&) const = default;
};

struct Cabinet {
  MachineState machine;
  std::array<Station, kCabinetStations> stations{};
  int64_t tick = 0;  // ticks the machine has run
  int32_t keysPerTick = kDefaultKeysPerTick;
  int64_t unclaimed = 0;  // medals paid out while no station was seated
};

// An empty cabinet at tick 0: the set-up machine, no station seated, so no
// credits. A Cabinet holds a whole machine (megabytes): keep it on the heap.
void startCabinet(Cabinet& cabinet);

enum class CabinetInputKind : uint8_t { Seat, Leave, Key, Refill };

struct CabinetInput {
  CabinetInputKind kind{};
  int32_t station = 0;  // 0..kCabinetStations-1
  uint64_t player = 0;  // Seat: who sits
  int32_t medals = 0;   // Seat: medals brought in; Refill: medals given
  Chute chute{};        // Key: Left or Right
  bool operator==(const CabinetInput&) const = default;
};

enum class InputOutcome : uint8_t {
  Applied,
  BadStation,    // no such station
  BadChute,      // Key: a chute that is not Left or Right
  SeatTaken,     // Seat: the station is seated
  PlayerSeated,  // Seat: the player sits at another station
  NotSeated,     // Leave, Key, Refill: nobody sits there
  BadMedals,     // Seat below 0, Refill below 1, or past kMaxCredits in the machine
  OverLimit,     // Key: the station's presses of this tick are used up (counted)
  NoMedal,       // Key: the station has no medal
  NoCoin,        // Key: the machine placed no coin (every slot in play)
};

struct InputResult {
  InputOutcome outcome = InputOutcome::Applied;
  int32_t medals = 0;  // Leave: the medals taken out
};

// Applies one input between ticks. A refused input changes nothing but the
// key counts. `coming` is the record the next tick fills: a coin a key drops
// goes into it first (machine/insertion.h).
InputResult applyInput(Cabinet& cabinet, const CabinetInput& input, TickOutput& coming);

// Gives `medals` (1 or more) to a seated station: the game's refill
// (game/refill.h), so the coming record holds its MedalsRefilled event.
InputResult refillStation(Cabinet& cabinet, int32_t station, int32_t medals, TickOutput& coming);

// Runs one tick of the machine, pays its payouts into the trays and feeds
// each seated station's refill clock with the medals it ends with; `out`
// holds the tick's record afterwards, as tick() leaves it.
void stepCabinet(Cabinet& cabinet, TickOutput& out);

// The Refill inputs the stations' clocks ask for after the last tick, in
// station order: what a host puts first among the next tick's inputs.
std::vector<CabinetInput> dueRefills(const Cabinet& cabinet);

// The station whose tray a coin paid at x (the CoinPaid event's x, frame
// pixels) falls into, or -1 when no station is seated. The line between the
// field's inner walls is split into parts of equal width, one per seated
// station in seat order; with a width that does not divide evenly, part i
// spans the columns [ceil(i*W/n), ceil((i+1)*W/n)), so the spare columns
// spread across the line and no part is more than one column wider than
// another. The coin's middle column decides; a coin beyond a wall counts
// for the part at that wall.
int32_t trayStation(const Cabinet& cabinet, int32_t x);

// The seated stations' medals together.
int64_t seatedMedals(const Cabinet& cabinet);
