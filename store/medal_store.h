// The medal store: where each player's medals are kept between games, and the
// last commit of each cabinet (its snapshot and its seated stations' medals).
//
// A player's medals are in exactly one place at any moment: their balance in
// the store, or the one station they are seated at. Taking a seat moves the
// whole balance to a seat of a cabinet; the seat is pending until a commit of
// that cabinet names it. A commit writes the cabinet's snapshot together with
// the medals of every station it names, in one transaction: stations still
// seated keep a seat holding those medals, stations that left give them back
// to the player's balance. What a player owns is therefore always
//   balance + the medals of their seat, as the last commit recorded them
// (one of the two is 0), and a server that stops at any moment and starts
// again resumes each cabinet from its last commit: loading a cabinet gives
// back its snapshot and committed stations, and returns every pending seat to
// its player's balance (the snapshot never held those medals).
//
// Two backends implement it: SQLite (one file, one server) and PostgreSQL
// (many servers sharing players). Every query is a prepared statement with
// its values bound as parameters; nothing from outside is ever put into SQL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using PlayerId = int64_t;

// The medals a new player starts with.
inline constexpr int64_t kNewPlayerMedals = 10;

// The longest cabinet code the store keeps.
inline constexpr size_t kMaxCabinetCode = 64;

enum class StoreOutcome {
  Ok,
  NotFound,  // no such player (or token), or no commit of the cabinet yet
  Refused,   // the rules say no: seated elsewhere, station taken, a bad commit
  Failed,    // the database failed (damaged file, full disk, lost connection)
};

struct StoreStatus {
  StoreOutcome outcome = StoreOutcome::Ok;
  std::string message;  // one line; empty when Ok
  bool ok() const { return outcome == StoreOutcome::Ok; }
};

struct NewPlayer {
  PlayerId id = 0;
  std::string token;  // given to the client once; the store keeps only its hash
};

struct Seat {
  std::string cabinet;
  int32_t station = 0;
  bool committed = false;  // named by a commit of the cabinet since it was taken
};

struct PlayerRecord {
  PlayerId id = 0;
  int64_t medals = 0;        // the player's medals wherever they are
  std::optional<Seat> seat;  // where they are, when not in the store
};

struct StationMedals {
  int32_t station = 0;
  PlayerId player = 0;
  int64_t medals = 0;
  bool operator==(const StationMedals&) const = default;
};

// One commit of a cabinet. Every station the cabinet's last commit had seated
// must appear in `seated` or in `left`; a pending seat may appear in either or
// stay pending.
struct CabinetCommit {
  std::vector<uint8_t> snapshot;      // the cabinet's state, opaque to the store
  std::vector<StationMedals> seated;  // stations seated after this commit
  std::vector<StationMedals> left;    // stations that left since the last one
};

struct CabinetState {
  int64_t sequence = 0;  // 1 for a cabinet's first commit, then one more each
  std::vector<uint8_t> snapshot;
  std::vector<StationMedals> stations;  // ascending by station
};

class MedalStore {
 public:
  virtual ~MedalStore() = default;

  // A new player with kNewPlayerMedals medals and a fresh random token.
  virtual StoreStatus createPlayer(NewPlayer& out) = 0;

  // The player whose token this is; NotFound for any other string.
  virtual StoreStatus findPlayer(std::string_view token, PlayerRecord& out) = 0;

  // Moves the player's whole balance to a pending seat at `station` of
  // `cabinet` and gives the medals moved. Refused when the player is seated
  // anywhere already or the station is taken.
  virtual StoreStatus takeSeat(PlayerId player, std::string_view cabinet, int32_t station,
                               int64_t& medals) = 0;

  // Writes the cabinet's snapshot and its stations' medals in one transaction
  // (see CabinetCommit). Refused, changing nothing, when a station named is
  // not the named player's seat there, when a committed seat is named
  // nowhere, or for negative medals.
  virtual StoreStatus commit(std::string_view cabinet, const CabinetCommit& commit) = 0;

  // The cabinet's last commit, for a server starting up; returns the
  // cabinet's pending seats to their players' balances first. NotFound when
  // the cabinet has never committed (its pending seats are returned too).
  virtual StoreStatus load(std::string_view cabinet, CabinetState& out) = 0;
};

// How long a SQLite store waits for a lock another connection holds before
// the statement fails: long enough for another server's commit, short enough
// that a store that never answers shows as failing.
inline constexpr int32_t kSqliteBusyMs = 10000;

// The SQLite store in the file at `path` (made when missing). Null with
// `status` (naming the file) when the file can't be opened or is damaged.
std::unique_ptr<MedalStore> openSqliteStore(const std::string& path, StoreStatus& status,
                                            int32_t busyMs = kSqliteBusyMs);

// The PostgreSQL store at the libpq connection string `connection` (a
// password, if any, comes from the string, PGPASSWORD or ~/.pgpass, never from
// the code). Null with `status` when it can't connect or set up its tables.
std::unique_ptr<MedalStore> openPostgresStore(const std::string& connection, StoreStatus& status);
