// What one tick hands its caller besides the machine it advanced: its frame's
// draw operations, the cues it issued and the events a caller may act on,
// each list in the order things happened. machine/, prizes/ and game/ fill
// it; the renderers draw its frame, the shells play its cues, the runner
// prints them in the trace, a cabinet reads its events. The lists are fixed
// arrays sized for the most one tick can issue, so filling them takes no
// allocation.
//
// An output holds one tick's record: the refills and the coins that keys
// placed after the tick before (refillMedals and dropCoin given the output),
// in the order they came, then the tick's own cues and events. The tick closes its record when it ends, and the next write (a
// key's coin or the next tick) opens a new one in place of it. So a caller
// reads the output after each tick and need not clear it; the record stays
// as the tick left it until the next coin or tick. The output holds the
// tick's frame list too (output/frame_list.h). An output takes about 400 KB:
// the programs keep theirs beside the machine, tests on the heap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "catalog/cues.h"
#include "output/frame_list.h"

// Where a placed coin came from.
enum class Chute : uint8_t { Left, Right, Shower };

// The prize a stopped reel hands out.
enum class Prize : uint8_t {
  Shower,    // a shower of coins
  Lamp,      // one step of the lamp meter
  TwoLamps,  // two steps of the lamp meter
  Magic,     // the magic event
  Clean,     // the clean event
};

enum class TickEventKind : uint8_t {
  CoinPlaced,       // slot, chute, x: a falling coin put in at a chute
  CoinPaid,         // slot, x at the payout line, value in credits
  GateCatch,        // slot, x: a falling coin caught by the gate
  PrizeStarted,     // prize, value: the reel cell it stopped at
  GoalReached,      // the lamp meter reached its goal
  BonusCoinPlaced,  // slot, x: a bonus coin put on the field
  MedalsRefilled,   // value: medals given back before the tick (game/refill.h)
};

struct TickEvent {
  TickEventKind kind{};
  Chute chute{};    // CoinPlaced only
  Prize prize{};    // PrizeStarted only
  int32_t slot{};   // the coin's slot; -1 for events of no coin
  int32_t x{};      // the coin's x; 0 for events of no coin
  int32_t value{};  // CoinPaid: the credits; PrizeStarted: the reel cell;
                    // MedalsRefilled: the medals; else 0
  bool operator==(const TickEvent&) const = default;
};

// Bounds on one record: a tick catches and pays each coin at most once and
// issues a handful of other cues, and each coin placed takes a free slot
// (machine/ checks these against its slot count). An append past them is
// dropped.
inline constexpr size_t kMaxTickCues = 10'016;
inline constexpr size_t kMaxTickEvents = 15'016;

class TickOutput {
 public:
  // The tick's frame, which the tick starts afresh; its `drawing` flag is the
  // caller's and stays as set.
  FrameList frame;

  std::span<const CueId> cues() const { return {cues_.data(), cueCount_}; }
  std::span<const TickEvent> events() const { return {events_.data(), eventCount_}; }

  // Empties the record (a test that runs a single step starts from here).
  void clear() {
    cueCount_ = 0;
    eventCount_ = 0;
    closed_ = false;
  }
  // Before a write of a key's coin or a tick: a closed record makes way for
  // the new one.
  void openRecord() {
    if (closed_) clear();
  }
  // At the end of a tick.
  void closeRecord() { closed_ = true; }

  void cue(CueId id) {
    if (cueCount_ < kMaxTickCues) cues_[cueCount_++] = id;
  }
  void coinPlaced(int32_t slot, Chute chute, int32_t x) {
    event({TickEventKind::CoinPlaced, chute, Prize{}, slot, x, 0});
  }
  void coinPaid(int32_t slot, int32_t x, int32_t value) {
    event({TickEventKind::CoinPaid, Chute{}, Prize{}, slot, x, value});
  }
  void gateCatch(int32_t slot, int32_t x) {
    event({TickEventKind::GateCatch, Chute{}, Prize{}, slot, x, 0});
  }
  void prizeStarted(Prize prize, int32_t cell) {
    event({TickEventKind::PrizeStarted, Chute{}, prize, -1, 0, cell});
  }
  void goalReached() { event({TickEventKind::GoalReached, Chute{}, Prize{}, -1, 0, 0}); }
  void bonusCoinPlaced(int32_t slot, int32_t x) {
    event({TickEventKind::BonusCoinPlaced, Chute{}, Prize{}, slot, x, 0});
  }
  void medalsRefilled(int32_t medals) {
    event({TickEventKind::MedalsRefilled, Chute{}, Prize{}, -1, 0, medals});
  }

 private:
  void event(const TickEvent& e) {
    if (eventCount_ < kMaxTickEvents) events_[eventCount_++] = e;
  }

  size_t cueCount_ = 0;
  size_t eventCount_ = 0;
  bool closed_ = false;
  std::array<CueId, kMaxTickCues> cues_;
  std::array<TickEvent, kMaxTickEvents> events_;
};
