// The medal store in PostgreSQL, for servers that share their players.
//
// Every transaction that moves medals runs SERIALIZABLE: two servers that seat
// one player at the same moment can't both see the player unseated, so one of
// them fails to serialize, tries again and is refused. The unique keys (one
// seat per player, one player per station) guard the same rule at the table.
// A transaction that fails to serialize or deadlocks is tried again a bounded
// number of times. Statements are prepared once per connection and every value
// travels as a parameter; results come back in binary form. Snapshots are kept
// uncompressed (STORAGE EXTERNAL): compressing them cost a commit more time
// than writing the bytes saved (a full machine's 254 KB: 17.5 ms against 6.4).
#include <libpq-fe.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "store/commit_rules.h"
#include "store/digest.h"
#include "store/medal_store.h"
#include "store/token.h"

namespace {

// Counts attempts, the first included. When the last of them still fails to serialize, transaction
// returns that failure to the caller.
constexpr int kTransactionTries = 16;

// Runs on every connect, so each statement has to work on a database that is already set up. IF
// NOT EXISTS alone doesn't stop two servers from creating a table at the same moment; the advisory
// lock lets one through at a time and is released when the transaction ends.
constexpr const char* kSchema =
    "SET client_min_messages = warning;"
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(5307342);"
    "CREATE TABLE IF NOT EXISTS players ("
    "  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    "  token_hash BYTEA NOT NULL UNIQUE,"
    "  medals BIGINT NOT NULL CHECK (medals >= 0));"
    "CREATE TABLE IF NOT EXISTS seats ("
    "  player BIGINT PRIMARY KEY REFERENCES players(id),"
    "  cabinet TEXT NOT NULL,"
    "  station INTEGER NOT NULL,"
    "  medals BIGINT NOT NULL CHECK (medals >= 0),"
    "  committed BOOLEAN NOT NULL,"
    "  UNIQUE (cabinet, station));"
    "CREATE TABLE IF NOT EXISTS cabinets ("
    "  code TEXT PRIMARY KEY,"
    "  sequence BIGINT NOT NULL,"
    "  snapshot BYTEA NOT NULL,"
    "  checksum BYTEA NOT NULL);"
    "ALTER TABLE cabinets ALTER COLUMN snapshot SET STORAGE EXTERNAL;"
    "COMMIT;";

// Each value is both the index of its SQL in kQueries and the number in its prepared name
// (kSeatAtStation is "q4"), so the two lists must keep the same order and kQueryCount must stay
// last.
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
  kQueryCount
};

// A seat starts pending (committed = false) and kUpdateSeat is what makes it committed.
// kReturnPending reads the rows that kDeletePending removes, so it has to run first. kWriteCabinet
// starts a cabinet at sequence 1 and adds 1 on each later commit.
constexpr std::array<const char*, kQueryCount> kQueries = {
    "INSERT INTO players (token_hash, medals) VALUES ($1, $2) RETURNING id",
    "SELECT p.id, p.token_hash, p.medals, s.cabinet, s.station, s.medals, s.committed"
    "  FROM players p LEFT JOIN seats s ON s.player = p.id WHERE p.token_hash = $1",
    "SELECT medals FROM players WHERE id = $1 FOR UPDATE",
    "SELECT 1 FROM seats WHERE player = $1",
    "SELECT player, committed FROM seats WHERE cabinet = $1 AND station = $2",
    "INSERT INTO seats (player, cabinet, station, medals, committed) VALUES ($1, $2, $3, $4, "
    "false)",
    "UPDATE players SET medals = 0 WHERE id = $1",
    "SELECT COUNT(*) FROM seats WHERE cabinet = $1 AND committed",
    "UPDATE seats SET medals = $3, committed = true WHERE cabinet = $1 AND station = $2",
    "DELETE FROM seats WHERE cabinet = $1 AND station = $2",
    "UPDATE players SET medals = medals + $2 WHERE id = $1",
    "INSERT INTO cabinets (code, sequence, snapshot, checksum) VALUES ($1, 1, $2, $3)"
    "  ON CONFLICT (code) DO UPDATE SET sequence = cabinets.sequence + 1,"
    "  snapshot = EXCLUDED.snapshot, checksum = EXCLUDED.checksum",
    "UPDATE players p SET medals = p.medals + s.medals FROM seats s"
    "  WHERE s.player = p.id AND s.cabinet = $1 AND NOT s.committed",
    "DELETE FROM seats WHERE cabinet = $1 AND NOT committed",
    "SELECT sequence, snapshot, checksum FROM cabinets WHERE code = $1",
    "SELECT station, player, medals FROM seats WHERE cabinet = $1 ORDER BY station",
};

// A statement's parameter: text (numbers in decimal) or raw bytes.
struct Param {
  std::string text;
  // Borrowed, unlike `text`, which is a copy: the buffer has to live until run returns.
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  bool binary = false;
};
Param text(std::string_view value) {
  return Param{std::string(value)};
}
// Decimal text spares the caller the width of the column: the server parses it as whatever type it
// inferred for the parameter, INTEGER or BIGINT.
Param number(int64_t value) {
  return Param{std::to_string(value)};
}
Param bytes(const uint8_t* data, size_t size) {
  return Param{{}, data, size, true};
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// libpq's message (lines, tabs) as one line.
std::string oneLine(const char* text) {
  std::string line;
  // Runs of white space shrink to one space and none is kept at either end: "FATAL:
  // no\n\tentry\n" becomes "PostgreSQL: FATAL: no entry". A null text counts as empty.
  for (const char* c = text ? text : ""; *c; ++c) {
    bool space = *c == '\n' || *c == '\t' || *c == '\r' || *c == ' ';
    if (!space) {
      line += *c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return "PostgreSQL: " + line;
}

// Fields of a binary result.
int64_t bigEndian(const char* data, int size) {
  uint64_t value = 0;
  // The first byte is the highest: 00 00 01 2C gives 300. A BOOLEAN arrives as a single byte and
  // comes out as 0 or 1, so the callers read flags through here too.
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(data[i]);
  // Sign-extend the 4-byte integers.
  if (size == 4) return static_cast<int32_t>(static_cast<uint32_t>(value));
  return static_cast<int64_t>(value);
}
// A NULL field has length 0 and would read as 0, so a column that a LEFT JOIN may leave empty
// needs PQgetisnull first.
int64_t integer(const PGresult* result, int row, int column) {
  return bigEndian(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}
std::string field(const PGresult* result, int row, int column) {
  return std::string(PQgetvalue(result, row, column),
                     static_cast<size_t>(PQgetlength(result, row, column)));
}

// Owns one connection, which calls must not use at the same time. createPlayer and findPlayer run
// a single statement each; takeSeat, commit and load pass a lambda to transaction. That lambda may
// run several times, so whatever it writes outside itself has to be set afresh on each run.
class PostgresStore final : public MedalStore {
 public:
  explicit PostgresStore(PGconn* connection) : connection_(connection) {}
  ~PostgresStore() override { PQfinish(connection_); }

  // Needed after every reconnect and not just at the start, because prepared statements belong to
  // the server session and vanish with it.
  StoreStatus setUp() {
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    Result result(PQexec(connection_, kSchema), PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
      // The message is taken before ROLLBACK, which would replace it. An error midway through
      // kSchema leaves its BEGIN open, and the connection would refuse further work until rolled
      // back.
      StoreStatus status = failure();
      Result(PQexec(connection_, "ROLLBACK"), PQclear);
      return status;
    }
    for (size_t i = 0; i < kQueries.size(); ++i) {
      std::string name = "q" + std::to_string(i);
      // No parameter types are given, so the server infers them from the columns; that is what
      // lets number() send text.
      Result prepared(PQprepare(connection_, name.c_str(), kQueries[i], 0, nullptr), PQclear);
      if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return failure();
    }
    return {};
  }

  StoreStatus createPlayer(NewPlayer& out) override {
    StoreStatus status = connected();
    if (!status.ok()) return status;
    std::string token, error;
    if (!makeToken(token, error)) return storeStatus(StoreOutcome::Failed, error);
    TokenHash hash = hashToken(token);
    Result result = run(kInsertPlayer, {bytes(hash.data(), hash.size()), number(kNewPlayerMedals)});
    // An INSERT with RETURNING reports PGRES_TUPLES_OK, not PGRES_COMMAND_OK.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) {
      return failure();
    }
    out.id = integer(result.get(), 0, 0);
    out.token = std::move(token);
    return {};
  }

  StoreStatus findPlayer(std::string_view token, PlayerRecord& out) override {
    if (!wellFormedToken(token)) return notFound("no player has this token");
    StoreStatus status = connected();
    if (!status.ok()) return status;
    TokenHash hash = hashToken(token);
    Result result = run(kFindPlayer, {bytes(hash.data(), hash.size())});
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return failure();
    const PGresult* rows = result.get();
    // The length is tested first because sameTokenHash is given bare pointers and no sizes.
    if (PQntuples(rows) != 1 || PQgetlength(rows, 0, 1) != static_cast<int>(hash.size()) ||
        !sameTokenHash(reinterpret_cast<const uint8_t*>(PQgetvalue(rows, 0, 1)), hash.data())) {
      return notFound("no player has this token");
    }
    PlayerRecord record;
    record.id = integer(rows, 0, 0);
    record.medals = integer(rows, 0, 2);
    // seats.cabinet is NOT NULL, so a null here can only mean that the join found no seat.
    if (!PQgetisnull(rows, 0, 3)) {
      record.seat = Seat{field(rows, 0, 3), static_cast<int32_t>(integer(rows, 0, 4)),
                         integer(rows, 0, 6) != 0};
      // takeSeat moves the whole balance to the seat, so a seated player's medals are the sum of
      // both: balance 0 and seat 120 give 120.
      record.medals += integer(rows, 0, 5);
    }
    out = std::move(record);
    return {};
  }

  StoreStatus takeSeat(PlayerId player, std::string_view cabinet, int32_t station,
                       int64_t& medals) override {
    StoreStatus status = checkCabinetCode(cabinet);
    if (!status.ok()) return status;
    // Copied to `medals` only after COMMIT has succeeded, so a refused or failed call leaves the
    // caller's value alone.
    int64_t moved = 0;
    status = transaction([&]() -> StoreStatus {
      // FOR UPDATE holds the player's row until the transaction ends. A second server seating the
      // same player waits here, fails to serialize once the first commits, and on its next try
      // finds the seat and is refused.
      Result balance = run(kPlayerMedals, {number(player)});
      if (PQresultStatus(balance.get()) != PGRES_TUPLES_OK) return failure(balance.get());
      if (PQntuples(balance.get()) == 0) return notFound("no player " + std::to_string(player));
      Result seat = run(kSeatOfPlayer, {number(player)});
      if (PQresultStatus(seat.get()) != PGRES_TUPLES_OK) return failure(seat.get());
      if (PQntuples(seat.get()) > 0) {
        return storeStatus(StoreOutcome::Refused,
                           "player " + std::to_string(player) + " is seated already");
      }
      Result taken = run(kSeatAtStation, {text(cabinet), number(station)});
      if (PQresultStatus(taken.get()) != PGRES_TUPLES_OK) return failure(taken.get());
      if (PQntuples(taken.get()) > 0) {
        return storeStatus(StoreOutcome::Refused, "the station is taken");
      }
      moved = integer(balance.get(), 0, 0);
      // The seat gets exactly what kEmptyBalance then takes away: a balance of 80 becomes a seat
      // of 80 and a balance of 0. Both happen in one transaction, so medals are neither doubled
      // nor lost.
      Result insert =
          run(kInsertSeat, {number(player), text(cabinet), number(station), number(moved)});
      if (PQresultStatus(insert.get()) != PGRES_COMMAND_OK) return failure(insert.get());
      Result empty = run(kEmptyBalance, {number(player)});
      if (PQresultStatus(empty.get()) != PGRES_COMMAND_OK) return failure(empty.get());
      return {};
    });
    if (status.ok()) medals = moved;
    return status;
  }

  StoreStatus commit(std::string_view cabinet, const CabinetCommit& commit) override {
    StoreStatus status = checkCommitForm(cabinet, commit);
    if (!status.ok()) return status;
    return transaction([&]() -> StoreStatus {
      int64_t committedNamed = 0;
      for (const auto* list : {&commit.seated, &commit.left}) {
        for (const StationMedals& station : *list) {
          Result seat = run(kSeatAtStation, {text(cabinet), number(station.station)});
          if (PQresultStatus(seat.get()) != PGRES_TUPLES_OK) return failure(seat.get());
          // No row means that nobody holds the station; that is refused just like a seat held by
          // another player.
          if (PQntuples(seat.get()) != 1 || integer(seat.get(), 0, 0) != station.player) {
            return storeStatus(StoreOutcome::Refused,
                               "station " + std::to_string(station.station) + " is not player " +
                                   std::to_string(station.player) + "'s seat");
          }
          // Pending seats are checked above but not counted. With stations 1 and 2 committed and 3
          // pending, naming 1, 2 and 3 gives 2, which matches kCommittedSeats; naming only 1 and 3
          // gives 1 against 2 and is refused.
          committedNamed += integer(seat.get(), 0, 1) != 0;
        }
      }
      Result count = run(kCommittedSeats, {text(cabinet)});
      if (PQresultStatus(count.get()) != PGRES_TUPLES_OK) return failure(count.get());
      if (integer(count.get(), 0, 0) != committedNamed) {
        return storeStatus(StoreOutcome::Refused, "the commit leaves out a seated station");
      }
      // This also turns a pending seat into a committed one, after which load no longer gives its
      // medals back.
      for (const StationMedals& station : commit.seated) {
        Result update =
            run(kUpdateSeat, {text(cabinet), number(station.station), number(station.medals)});
        if (PQresultStatus(update.get()) != PGRES_COMMAND_OK) return failure(update.get());
      }
      // The player is credited with the amount in the commit, not the one in the seat row: a row
      // of 100 and a commit of 130 add 130 to the balance.
      for (const StationMedals& station : commit.left) {
        Result remove = run(kDeleteSeat, {text(cabinet), number(station.station)});
        if (PQresultStatus(remove.get()) != PGRES_COMMAND_OK) return failure(remove.get());
        Result add = run(kAddToBalance, {number(station.player), number(station.medals)});
        if (PQresultStatus(add.get()) != PGRES_COMMAND_OK) return failure(add.get());
      }
      Sha256 checksum = sha256(commit.snapshot.data(), commit.snapshot.size());
      Result write =
          run(kWriteCabinet, {text(cabinet), bytes(commit.snapshot.data(), commit.snapshot.size()),
                              bytes(checksum.data(), checksum.size())});
      if (PQresultStatus(write.get()) != PGRES_COMMAND_OK) return failure(write.get());
      return {};
    });
  }

  StoreStatus load(std::string_view cabinet, CabinetState& out) override {
    StoreStatus status = checkCabinetCode(cabinet);
    if (!status.ok()) return status;
    CabinetState state;
    bool found = false;
    status = transaction([&]() -> StoreStatus {
      // A second attempt must start empty, or it would append the stations to those of the first.
      state = CabinetState{};
      // Seats taken since the last commit aren't part of the snapshot, so their medals go back to
      // the players and the rows are deleted. Loading a cabinet that is still in play would
      // therefore unseat its pending players.
      Result back = run(kReturnPending, {text(cabinet)});
      if (PQresultStatus(back.get()) != PGRES_COMMAND_OK) return failure(back.get());
      Result remove = run(kDeletePending, {text(cabinet)});
      if (PQresultStatus(remove.get()) != PGRES_COMMAND_OK) return failure(remove.get());
      Result row = run(kReadCabinet, {text(cabinet)});
      if (PQresultStatus(row.get()) != PGRES_TUPLES_OK) return failure(row.get());
      // A missing cabinet isn't an error inside the transaction: returning one would roll back the
      // medals just given back. NotFound is reported after the commit instead.
      found = PQntuples(row.get()) == 1;
      if (found) {
        state.sequence = integer(row.get(), 0, 0);
        const auto* data = reinterpret_cast<const uint8_t*>(PQgetvalue(row.get(), 0, 1));
        state.snapshot.assign(data, data + PQgetlength(row.get(), 0, 1));
        Sha256 checksum = sha256(state.snapshot.data(), state.snapshot.size());
        if (PQgetlength(row.get(), 0, 2) != static_cast<int>(checksum.size()) ||
            std::memcmp(PQgetvalue(row.get(), 0, 2), checksum.data(), checksum.size()) != 0) {
          // Failing here rolls the transaction back, so the pending seats stay as they were.
          return storeStatus(StoreOutcome::Failed, "PostgreSQL: the last commit of cabinet " +
                                                       std::string(cabinet) + " is damaged");
        }
      }
      Result stations = run(kReadStations, {text(cabinet)});
      if (PQresultStatus(stations.get()) != PGRES_TUPLES_OK) return failure(stations.get());
      for (int i = 0; i < PQntuples(stations.get()); ++i) {
        state.stations.push_back({static_cast<int32_t>(integer(stations.get(), i, 0)),
                                  integer(stations.get(), i, 1), integer(stations.get(), i, 2)});
      }
      return {};
    });
    if (!status.ok()) return status;
    if (!found) return notFound("the cabinet has no commit");
    out = std::move(state);
    return {};
  }

 private:
  StoreStatus failure() {
    return storeStatus(StoreOutcome::Failed, oneLine(PQerrorMessage(connection_)));
  }
  // A failed statement's error, remembering its SQLSTATE for the retry.
  StoreStatus failure(const PGresult* result) {
    // The field is null when the error comes from libpq itself, such as a lost connection. The
    // empty state then matches no retry code, and transaction gives up at once.
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    lastState_ = state ? state : "";
    // A concurrent seat or station taken shows as a unique key violation.
    if (lastState_ == "23505") return storeStatus(StoreOutcome::Refused, "the seat is taken");
    return failure();
  }
  static StoreStatus notFound(std::string message) {
    return storeStatus(StoreOutcome::NotFound, std::move(message));
  }

  // Reconnects (and prepares again) when the connection was lost.
  StoreStatus connected() {
    // PQstatus only tells what libpq has already noticed and sends nothing. A connection that
    // drops between calls thus fails one call, and the next one reconnects.
    if (PQstatus(connection_) == CONNECTION_OK) return {};
    PQreset(connection_);
    if (PQstatus(connection_) != CONNECTION_OK) return failure();
    return setUp();
  }

  Result run(Query query, std::initializer_list<Param> params) {
    // These arrays point into `params`, whose elements live until the caller's full expression
    // ends, and so past PQexecPrepared.
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size());
    std::vector<int> formats(params.size());
    int count = 0;
    for (const Param& param : params) {
      if (param.binary) {
        // A zero-length value still needs a non-null pointer (null is NULL).
        values[count] = param.size ? reinterpret_cast<const char*>(param.bytes) : "";
        lengths[count] = static_cast<int>(param.size);
        formats[count] = 1;
      } else {
        // Text is read up to its terminating zero; its length and format stay 0, and format 0
        // means text.
        values[count] = param.text.c_str();
      }
      ++count;
    }
    std::string name = "q" + std::to_string(static_cast<int>(query));
    // The final 1 asks for binary results, which integer() depends on.
    return Result(PQexecPrepared(connection_, name.c_str(), count, values.data(), lengths.data(),
                                 formats.data(), 1),
                  PQclear);
  }

  bool plain(const char* sql) {
    Result result(PQexec(connection_, sql), PQclear);
    if (PQresultStatus(result.get()) == PGRES_COMMAND_OK) return true;
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    lastState_ = state ? state : "";
    return false;
  }

  // Runs `body` in a SERIALIZABLE transaction, again when it fails to
  // serialize or deadlocks; committed when it returns Ok, rolled back
  // otherwise.
  template <typename Body>
  StoreStatus transaction(Body body) {
    StoreStatus status = connected();
    if (!status.ok()) return status;
    for (int attempt = 0; attempt < kTransactionTries; ++attempt) {
      lastState_.clear();
      if (!plain("BEGIN ISOLATION LEVEL SERIALIZABLE")) return failure();
      status = body();
      if (status.ok()) {
        if (plain("COMMIT")) return status;
        // COMMIT itself can fail to serialize, even though every statement in the body succeeded;
        // plain has stored the SQLSTATE, so this case is retried too.
        status = failure();
      }
      // After a failed COMMIT no transaction is open; ROLLBACK then merely warns and succeeds,
      // which leaves lastState_ intact for the test below.
      plain("ROLLBACK");
      if (lastState_ != "40001" && lastState_ != "40P01") return status;
    }
    return status;
  }

  PGconn* connection_;
  // The SQLSTATE of the last failed statement, cleared before each attempt. A body has to report
  // errors through failure(result), since the plain failure() doesn't set it and the retry would
  // be missed.
  std::string lastState_;
};

}  // namespace

std::unique_ptr<MedalStore> openPostgresStore(const std::string& connection, StoreStatus& status) {
  PGconn* conn = PQconnectdb(connection.c_str());
  // libpq returns null only when it can't allocate the connection; a failed login still gives an
  // object to read the error from.
  if (!conn) {
    status = storeStatus(StoreOutcome::Failed, "PostgreSQL: out of memory");
    return nullptr;
  }
  // The store takes ownership before the status is tested, so every return below also closes the
  // connection.
  auto store = std::make_unique<PostgresStore>(conn);
  if (PQstatus(conn) != CONNECTION_OK) {
    status = storeStatus(StoreOutcome::Failed, oneLine(PQerrorMessage(conn)));
    return nullptr;
  }
  status = store->setUp();
  if (!status.ok()) return nullptr;
  return store;
}
