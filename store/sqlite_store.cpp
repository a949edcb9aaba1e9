// The medal store in one SQLite file.
//
// The file is in WAL mode with synchronous=FULL: each commit waits for the
// write-ahead log to reach the disk. NORMAL would be as safe against a killed
// server (the log is written before the commit returns either way) but could
// lose the last commits on a power cut, after the server had told players they
// left with their medals; a commit comes every few seconds per cabinet, so the
// one fsync it costs is cheap. Writers take the lock at BEGIN (IMMEDIATE), so
// two servers on one file wait for each other instead of failing mid-way.
#include <sqlite3.h>

#include <array>
#include <memory>
#include <utility>

#include "store/commit_rules.h"
#include "store/digest.h"
#include "store/medal_store.h"
#include "store/token.h"

namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS players ("
    "  id INTEGER PRIMARY KEY,"
    "  token_hash BLOB NOT NULL UNIQUE,"
    "  medals INTEGER NOT NULL CHECK (medals >= 0));"
    "CREATE TABLE IF NOT EXISTS seats ("
    "  player INTEGER PRIMARY KEY REFERENCES players(id),"
    "  cabinet TEXT NOT NULL,"
    "  station INTEGER NOT NULL,"
    "  medals INTEGER NOT NULL CHECK (medals >= 0),"
    "  committed INTEGER NOT NULL,"
    "  UNIQUE (cabinet, station));"
    "CREATE TABLE IF NOT EXISTS cabinets ("
    "  code TEXT PRIMARY KEY,"
    "  sequence INTEGER NOT NULL,"
    "  snapshot BLOB NOT NULL,"
    "  checksum BLOB NOT NULL);";

// The prepared statements, by name.
enum Query {
  kInsertPlayer,
  kFindPlayer,
  kPlayerMedals,
  kSeatOfPlayer,
  kSeatAtStation,
  kInsertSeat,
  kEmptyBalance,
  kCommittedSeats,
  kUpdateSeat,
  kDeleteSeat,
  kAddToBalance,
  kWriteCabinet,
  kReturnPending,
  kDeletePending,
  kReadCabinet,
  kReadStations,
  // These take no parameters and are prepared like the rest for transaction to use. setUp can't
  // use them, because it opens its own transaction before anything is prepared.
  kBegin,
  kCommit,
  kRollback,
  kQueryCount
};

// Indexed by Query, so the order must match the enum. A seat starts with committed = 0 and
// kUpdateSeat sets it to 1. kReturnPending reads the rows that kDeletePending removes, so it has
// to run first. kWriteCabinet starts a cabinet at sequence 1 and adds 1 on each later commit.
constexpr std::array<const char*, kQueryCount> kQueries = {
    "INSERT INTO players (token_hash, medals) VALUES (?1, ?2)",
    "SELECT p.id, p.token_hash, p.medals, s.cabinet, s.station, s.medals, s.committed"
    "  FROM players p LEFT JOIN seats s ON s.player = p.id WHERE p.token_hash = ?1",
    "SELECT medals FROM players WHERE id = ?1",
    "SELECT 1 FROM seats WHERE player = ?1",
    "SELECT player, committed FROM seats WHERE cabinet = ?1 AND station = ?2",
    "INSERT INTO seats (player, cabinet, station, medals, committed) VALUES (?1, ?2, ?3, ?4, 0)",
    "UPDATE players SET medals = 0 WHERE id = ?1",
    "SELECT COUNT(*) FROM seats WHERE cabinet = ?1 AND committed = 1",
    "UPDATE seats SET medals = ?3, committed = 1 WHERE cabinet = ?1 AND station = ?2",
    "DELETE FROM seats WHERE cabinet = ?1 AND station = ?2",
    "UPDATE players SET medals = medals + ?2 WHERE id = ?1",
    "INSERT INTO cabinets (code, sequence, snapshot, checksum) VALUES (?1, 1, ?2, ?3)"
    "  ON CONFLICT (code) DO UPDATE SET sequence = sequence + 1, snapshot = excluded.snapshot,"
    "  checksum = excluded.checksum",
    "UPDATE players SET medals = medals + (SELECT s.medals FROM seats s WHERE s.player = "
    "players.id)"
    "  WHERE id IN (SELECT player FROM seats WHERE cabinet = ?1 AND committed = 0)",
    "DELETE FROM seats WHERE cabinet = ?1 AND committed = 0",
    "SELECT sequence, snapshot, checksum FROM cabinets WHERE code = ?1",
    "SELECT station, player, medals FROM seats WHERE cabinet = ?1 ORDER BY station",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// One use of a prepared statement: binds, steps, and resets it when done.
class Use {
 public:
  explicit Use(sqlite3_stmt* statement) : statement_(statement) {}
  ~Use() {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so two Use
    // objects for one statement must not overlap. This is why callers keep them in small blocks,
    // in loop bodies or as temporaries.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& bind(int index, int64_t value) {
    // The first bind error sticks: later binds do nothing and step returns it, so a chain needs
    // only one test at its end.
    if (status_ == SQLITE_OK) status_ = sqlite3_bind_int64(statement_, index, value);
    return *this;
  }
  Use& bind(int index, std::string_view text) {
    if (status_ == SQLITE_OK) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's buffer needn't
      // outlive this call.
      status_ = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
    }
    return *this;
  }
  Use& bindBlob(int index, const uint8_t* data, size_t size) {
    if (status_ == SQLITE_OK) {
      // A zero-length blob still binds a blob, not NULL.
      status_ = size == 0 ? sqlite3_bind_zeroblob(statement_, index, 0)
                          : sqlite3_bind_blob64(statement_, index, data, size, SQLITE_TRANSIENT);
    }
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() {
    if (status_ != SQLITE_OK) return status_;
    return sqlite3_step(statement_);
  }
  // SQL NULL reads as 0, so a column that may be NULL needs isNull first, before a text or blob
  // read can convert it.
  int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
  bool isNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::string text(int column) {
    // The text is fetched before its size, because fetching may convert the value and change the
    // byte count.
    const auto* data = sqlite3_column_text(statement_, column);
    return data ? std::string(reinterpret_cast<const char*>(data),
                              static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
  }
  std::vector<uint8_t> blob(int column) {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    size_t size = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
    // SQLite returns a null pointer for a zero-length blob, which becomes an empty vector here.
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
  }

 private:
  sqlite3_stmt* statement_;
  int status_ = SQLITE_OK;
};

// Owns the database handle and its prepared statements. setUp has to succeed before any other
// call, since those step statements_ without testing for null. takeSeat, commit and load do their
// work in a lambda that transaction runs once, between BEGIN IMMEDIATE and COMMIT.
class SqliteStore final : public MedalStore {
 public:
  SqliteStore(std::string path, sqlite3* db, int32_t busyMs)
      : path_(std::move(path)), db_(db), busyMs_(busyMs) {}
  ~SqliteStore() override {
    // Statements go first: sqlite3_close refuses to close a handle that still has some. Finalizing
    // null does nothing, so a store whose setUp stopped halfway is destroyed the same way.
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  StoreStatus setUp() {
    // Set before anything touches the file, so that the statements below already wait for another
    // server's lock instead of failing at once.
    sqlite3_busy_timeout(db_, busyMs_);
    sqlite3_extended_result_codes(db_, 1);
    // Reading the header and every page first tells a damaged file at once.
    StoreStatus status = exec("PRAGMA journal_mode = WAL");
    if (!status.ok()) return status;
    // Unlike WAL mode, which is stored in the file, this setting and foreign_keys belong to the
    // connection and have to be made at each open. SQLite ignores foreign_keys inside a
    // transaction, so it comes before BEGIN.
    if (!(status = exec("PRAGMA synchronous = FULL")).ok()) return status;
    if (!(status = exec("PRAGMA foreign_keys = ON")).ok()) return status;
    if (!(status = check()).ok()) return status;
    int version = 0;
    if (!(status = userVersion(version)).ok()) return status;
    // Tested before the tables are created or the version is written, so a newer store's schema
    // isn't altered. A new file has version 0 and passes.
    if (version > kSchemaVersion) {
      return failure("the store's version " + std::to_string(version) + " is newer than " +
                     std::to_string(kSchemaVersion));
    }
    // The tables and the version number appear together or not at all. A second server opening the
    // same file waits here, then finds the tables and changes nothing.
    if (!(status = exec("BEGIN IMMEDIATE")).ok()) return status;
    status = exec(kSchema);
    if (status.ok()) status = exec("PRAGMA user_version = 1");
    if (status.ok()) status = exec("COMMIT");
    if (!status.ok()) {
      // `status` already holds its message, so the rollback can't overwrite it.
      rollback();
      return status;
    }
    for (size_t i = 0; i < kQueries.size(); ++i) {
      // Preparing compiles against the schema, so it has to wait until the tables exist.
      // SQLITE_PREPARE_PERSISTENT tells SQLite that the statements will be kept for long.
      if (sqlite3_prepare_v3(db_, kQueries[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i],
                             nullptr) != SQLITE_OK) {
        return failure();
      }
    }
    return {};
  }

  StoreStatus createPlayer(NewPlayer& out) override {
    std::string token, error;
    if (!makeToken(token, error)) return storeStatus(StoreOutcome::Failed, error);
    TokenHash hash = hashToken(token);
    Use insert(statements_[kInsertPlayer]);
    // No transaction is opened here: a lone statement commits by itself, and step returns
    // SQLITE_DONE only once that has happened.
    if (insert.bindBlob(1, hash.data(), hash.size()).bind(2, kNewPlayerMedals).step() !=
        SQLITE_DONE) {
      return failure();
    }
    // players.id is an INTEGER PRIMARY KEY and so the row id itself. The value belongs to this
    // connection; another server's insert can't change it.
    out.id = sqlite3_last_insert_rowid(db_);
    out.token = std::move(token);
    return {};
  }

  StoreStatus findPlayer(std::string_view token, PlayerRecord& out) override {
    if (!wellFormedToken(token)) return notFound("no player has this token");
    TokenHash hash = hashToken(token);
    Use find(statements_[kFindPlayer]);
    int step = find.bindBlob(1, hash.data(), hash.size()).step();
    if (step == SQLITE_DONE) return notFound("no player has this token");
    if (step != SQLITE_ROW) return failure();
    std::vector<uint8_t> stored = find.blob(1);
    // The size is tested first because sameTokenHash is given bare pointers and no sizes.
    if (stored.size() != hash.size() || !sameTokenHash(stored.data(), hash.data())) {
      return notFound("no player has this token");
    }
    PlayerRecord record;
    record.id = find.integer(0);
    record.medals = find.integer(2);
    // seats.cabinet is NOT NULL, so a null here can only mean that the join found no seat.
    if (!find.isNull(3)) {
      record.seat = Seat{find.text(3), static_cast<int32_t>(find.integer(4)), find.integer(6) != 0};
      // takeSeat moves the whole balance to the seat, so a seated player's medals are the sum of
      // both: balance 0 and seat 120 give 120.
      record.medals += find.integer(5);
    }
    out = std::move(record);
    return {};
  }

  StoreStatus takeSeat(PlayerId player, std::string_view cabinet, int32_t station,
                       int64_t& medals) override {
    StoreStatus status = checkCabinetCode(cabinet);
    if (!status.ok()) return status;
    // BEGIN IMMEDIATE already holds the write lock, so no other server can take the seat or the
    // station between the checks and the insert.
    return transaction([&]() -> StoreStatus {
      int64_t balance = 0;
      {
        Use use(statements_[kPlayerMedals]);
        int step = use.bind(1, player).step();
        if (step == SQLITE_DONE) return notFound("no player " + std::to_string(player));
        if (step != SQLITE_ROW) return failure();
        balance = use.integer(0);
      }
      {
        Use use(statements_[kSeatOfPlayer]);
        int step = use.bind(1, player).step();
        if (step == SQLITE_ROW) {
          return storeStatus(StoreOutcome::Refused,
                             "player " + std::to_string(player) + " is seated already");
        }
        if (step != SQLITE_DONE) return failure();
      }
      {
        Use use(statements_[kSeatAtStation]);
        int step = use.bind(1, cabinet).bind(2, station).step();
        if (step == SQLITE_ROW) return storeStatus(StoreOutcome::Refused, "the station is taken");
        if (step != SQLITE_DONE) return failure();
      }
      // The seat gets exactly what kEmptyBalance then takes away: a balance of 80 becomes a seat
      // of 80 and a balance of 0. If the insert fails, the second statement isn't run; if the
      // second fails, the rollback removes the seat.
      if (Use(statements_[kInsertSeat])
                  .bind(1, player)
                  .bind(2, cabinet)
                  .bind(3, station)
                  .bind(4, balance)
                  .step() != SQLITE_DONE ||
          Use(statements_[kEmptyBalance]).bind(1, player).step() != SQLITE_DONE) {
        return failure();
      }
      medals = balance;
      return {};
    });
  }

  StoreStatus commit(std::string_view cabinet, const CabinetCommit& commit) override {
    StoreStatus status = checkCommitForm(cabinet, commit);
    if (!status.ok()) return status;
    return transaction([&]() -> StoreStatus {
      // Every station named is its player's seat here; the committed seats
      // named must be all the committed seats there are.
      int64_t committedNamed = 0;
      for (const auto* list : {&commit.seated, &commit.left}) {
        for (const StationMedals& station : *list) {
          Use use(statements_[kSeatAtStation]);
          int step = use.bind(1, cabinet).bind(2, station.station).step();
          if (step == SQLITE_DONE || (step == SQLITE_ROW && use.integer(0) != station.player)) {
            return storeStatus(StoreOutcome::Refused,
                               "station " + std::to_string(station.station) + " is not player " +
                                   std::to_string(station.player) + "'s seat");
          }
          if (step != SQLITE_ROW) return failure();
          // Pending seats are checked but not counted. With stations 1 and 2 committed and 3
          // pending, naming 1, 2 and 3 gives 2, which matches the count below; naming only 1 and 3
          // gives 1 against 2 and is refused.
          committedNamed += use.integer(1) != 0;
        }
      }
      {
        Use use(statements_[kCommittedSeats]);
        // COUNT(*) gives a row even when no seat matches, so anything but SQLITE_ROW is an error.
        if (use.bind(1, cabinet).step() != SQLITE_ROW) return failure();
        if (use.integer(0) != committedNamed) {
          return storeStatus(StoreOutcome::Refused, "the commit leaves out a seated station");
        }
      }
      // This also turns a pending seat into a committed one, after which load no longer gives its
      // medals back.
      for (const StationMedals& station : commit.seated) {
        if (Use(statements_[kUpdateSeat])
                .bind(1, cabinet)
                .bind(2, station.station)
                .bind(3, station.medals)
                .step() != SQLITE_DONE) {
          return failure();
        }
      }
      // The player is credited with the amount in the commit, not the one in the seat row: a row
      // of 100 and a commit of 130 add 130 to the balance.
      for (const StationMedals& station : commit.left) {
        if (Use(statements_[kDeleteSeat]).bind(1, cabinet).bind(2, station.station).step() !=
                SQLITE_DONE ||
            Use(statements_[kAddToBalance])
                    .bind(1, station.player)
                    .bind(2, station.medals)
                    .step() != SQLITE_DONE) {
          return failure();
        }
      }
      // Stored in the same row as the snapshot, so that load can tell whether the bytes it reads
      // are the ones written here.
      Sha256 checksum = sha256(commit.snapshot.data(), commit.snapshot.size());
      if (Use(statements_[kWriteCabinet])
              .bind(1, cabinet)
              .bindBlob(2, commit.snapshot.data(), commit.snapshot.size())
              .bindBlob(3, checksum.data(), checksum.size())
              .step() != SQLITE_DONE) {
        return failure();
      }
      return {};
    });
  }

  StoreStatus load(std::string_view cabinet, CabinetState& out) override {
    StoreStatus status = checkCabinetCode(cabinet);
    if (!status.ok()) return status;
    CabinetState state;
    bool found = false;
    status = transaction([&]() -> StoreStatus {
      // Seats taken since the last commit aren't part of the snapshot, so their medals go back to
      // the players and the rows are deleted. Loading a cabinet that is still in play would
      // therefore unseat its pending players.
      if (Use(statements_[kReturnPending]).bind(1, cabinet).step() != SQLITE_DONE ||
          Use(statements_[kDeletePending]).bind(1, cabinet).step() != SQLITE_DONE) {
        return failure();
      }
      {
        Use use(statements_[kReadCabinet]);
        int step = use.bind(1, cabinet).step();
        if (step == SQLITE_ROW) {
          found = true;
          state.sequence = use.integer(0);
          state.snapshot = use.blob(1);
          Sha256 checksum = sha256(state.snapshot.data(), state.snapshot.size());
          // Comparing vectors covers the length as well as the bytes. A mismatch fails the body,
          // and the rollback leaves the pending seats as they were.
          if (use.blob(2) != std::vector<uint8_t>(checksum.begin(), checksum.end())) {
            return failure("the last commit of cabinet " + std::string(cabinet) + " is damaged");
          }
        } else if (step != SQLITE_DONE) {
          return failure();
        }
      }
      Use use(statements_[kReadStations]);
      // A failed bind isn't lost here: the first step in the loop returns it.
      use.bind(1, cabinet);
      for (;;) {
        int step = use.step();
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) return failure();
        state.stations.push_back(
            {static_cast<int32_t>(use.integer(0)), use.integer(1), use.integer(2)});
      }
      return {};
    });
    if (!status.ok()) return status;
    if (!found) return notFound("the cabinet has no commit");
    out = std::move(state);
    return {};
  }

 private:
  // sqlite3_errmsg describes the latest call on this handle, so this has to run before any further
  // statement does.
  StoreStatus failure() { return failure(sqlite3_errmsg(db_)); }
  StoreStatus failure(const std::string& reason) {
    return storeStatus(StoreOutcome::Failed, path_ + ": " + reason);
  }
  static StoreStatus notFound(std::string message) {
    return storeStatus(StoreOutcome::NotFound, std::move(message));
  }

  StoreStatus exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return failure();
    return {};
  }

  StoreStatus check() {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK) {
      return failure();
    }
    // Finalizes the statement on every return below; one left open would keep the destructor from
    // closing the handle.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
    int step = sqlite3_step(statement);
    if (step != SQLITE_ROW) return failure();
    // quick_check gives one row, "ok", for a sound file and a row for each problem otherwise.
    // Reading the first row is enough to decide.
    const auto* text = sqlite3_column_text(statement, 0);
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    if (result != "ok") {
      // The first problem found, on one line.
      for (char& c : result) {
        if (c == '\n' || c == '\r') c = ' ';
      }
      return failure("the file is damaged (" + result.substr(0, 200) + ")");
    }
    return {};
  }

  StoreStatus userVersion(int& version) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK) {
      return failure();
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
    if (sqlite3_step(statement) != SQLITE_ROW) return failure();
    version = sqlite3_column_int(statement, 0);
    return {};
  }

  void rollback() {
    // SQLite ends the transaction by itself on some errors, such as a full disk. Autocommit is
    // then on again, and a ROLLBACK would only fail.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // Runs `body` in a write transaction: committed when it returns Ok, rolled
  // back (changing nothing) otherwise.
  template <typename Body>
  StoreStatus transaction(Body body) {
    // Waits up to busyMs_ for another writer. When the time runs out nothing has begun, so there
    // is nothing to roll back.
    if (Use(statements_[kBegin]).step() != SQLITE_DONE) return failure();
    StoreStatus status = body();
    if (status.ok()) {
      if (Use(statements_[kCommit]).step() == SQLITE_DONE) return status;
      // A COMMIT that fails, for instance because the file is busy, can leave the transaction
      // open. The message is saved first, then the rollback below clears the way for the next
      // BEGIN.
      status = failure();
    }
    if (!sqlite3_get_autocommit(db_)) Use(statements_[kRollback]).step();
    return status;
  }

  std::string path_;
  sqlite3* db_;
  int32_t busyMs_;
  // Null until setUp prepares them; the braces matter, since the destructor finalizes every entry.
  std::array<sqlite3_stmt*, kQueryCount> statements_{};
};

}  // namespace

std::unique_ptr<MedalStore> openSqliteStore(const std::string& path, StoreStatus& status,
                                            int32_t busyMs) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must not
  // use one store at the same time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the error text and has to be
    // closed; it is null only when memory ran out. The text is copied before the close frees it.
    status = storeStatus(StoreOutcome::Failed,
                         path + ": " + (db ? sqlite3_errmsg(db) : "cannot open the store"));
    sqlite3_close(db);
    return nullptr;
  }
  // The store owns the handle from here on, so a failed setUp closes it when `store` goes out of
  // scope.
  auto store = std::make_unique<SqliteStore>(path, db, busyMs);
  status = store->setUp();
  if (!status.ok()) return nullptr;
  return store;
}
