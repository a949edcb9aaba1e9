// What the fault tests need to know about medals beyond the hashes: a play
// record played in this process (the stations' medals at every tick, what
// each seat brought in and each leave took out, the cabinet at chosen ticks),
// the medal store read straight from its SQLite file (what every player owns
// and the cabinet's last commit), and a ledger of every player's medals kept
// from the records alone, to hold the store to.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"

namespace ledger {

// A seat or a leave the machine applied.
struct SeatChange {
  int64_t tick = 0;  // the input's tick: it shows in the cabinet from tick + 1
  int32_t station = 0;
  int64_t player = 0;
  bool seat = false;   // false: a leave
  int32_t medals = 0;  // brought in, or taken out
};

struct StationView {
  int32_t station = 0;
  int64_t player = 0;
  int64_t medals = 0;
  bool operator==(const StationView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const StationView& s);

struct Played {
  std::string error;
  int64_t startTick = 0;
  std::vector<uint8_t> start;                          // the start cabinet's bytes
  int64_t lastTick = 0;                                // the last tick played
  std::map<int64_t, uint64_t> hash;                    // every tick played
  std::map<int64_t, std::string> medals;               // "a,b,-,..." as the traces write it
  std::map<int64_t, int64_t> credits;                  // the machine's credits
  std::map<int64_t, uint64_t> serverHash;              // the record's "# hash" lines
  std::map<int64_t, std::vector<StationView>> seated;  // every tick played
  std::map<int64_t, std::vector<uint8_t>> kept;        // the cabinet at the ticks asked for
  std::vector<SeatChange> changes;                     // in the order applied
  std::map<int32_t, int64_t> keys;                     // key inputs played, by station
};

// Plays a record that may end anywhere, as one a killed server left: only
// whole lines count, and it plays as far as the file fixes every input (a
// tick whose inputs may be cut short is not played), or to `completeTo` when
// that is further (a commit at that tick says the record was written that
// far). The cabinet's bytes are kept at each tick of `keep` played.
Played playRecord(const std::string& path, int64_t completeTo, const std::set<int64_t>& keep);

struct StoreView {
  std::string error;
  int64_t sequence = 0;  // 0: the cabinet never committed
  std::vector<uint8_t> snapshot;
  std::vector<StationView> committed;  // the committed seats, by station
  std::vector<StationView> pending;
  std::map<int64_t, int64_t> owned;  // every player: balance + seat medals
};

// Reads the SQLite store at `path` (nothing is written; a server may be
// running on it).
StoreView readStore(const std::string& path, const std::string& cabinet);

// The tick of a cabinet's bytes, or -1 when they do not decode.
int64_t tickOf(const std::vector<uint8_t>& snapshot);

// Every player's medals as the records say: a new player has
// kNewPlayerMedals until a seat brings them into a cabinet; seated, the
// station's medals; after a leave, what the leave took out.
class Ledger {
 public:
  int64_t owned(int64_t player) const;
  // Plays the seats and leaves of `played` before tick `commitTick`, and
  // takes the medals of the stations seated at that tick. A seat must bring
  // the player's whole balance: each one that does not is named in the
  // returned text (empty when all did).
  std::string advance(const Played& played, int64_t commitTick);
  const std::map<int64_t, int64_t>& players() const { return owned_; }

 private:
  std::map<int64_t, int64_t> owned_;
};

}  // namespace ledger
