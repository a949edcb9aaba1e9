/*
 * Gives a test two independent accounts of the players' medals: one from play records replayed in
 * this process, one from the SQLite store. playRecord notes the cabinet at each tick and the seats
 * and leaves applied; Ledger::advance carries balances forward from those, and readStore fetches
 * what the store holds. The ledger keeps its balances between calls, so records must reach advance
 * in the order they were played.
 */
#include "ledger.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "cabinet/cabinet_snapshot.h"
#include "cabinet/play_record.h"
#include "harness.h"
#include "output/tick_output.h"
#include "store/medal_store.h"

namespace ledger {

namespace {

std::string medalsField(const Cabinet& c) {
  std::string medals;
  for (const Station& s : c.stations) {
    if (!medals.empty()) medals += ',';
    medals += s.seated ? std::to_string(s.medals) : "-";
  }
  return medals;
}

// Stations come out in ascending order, as readStore's ORDER BY gives them, so the two lists can
// be compared directly.
std::vector<StationView> seatedOf(const Cabinet& c) {
  std::vector<StationView> seated;
  for (int32_t s = 0; s < kCabinetStations; ++s) {
    const Station& station = c.stations[s];
    if (station.seated) seated.push_back({s, static_cast<int64_t>(station.player), station.medals});
  }
  return seated;
}

// The leading tick of an input line, or -1 for any other line.
int64_t lineTick(const std::string& line) {
  // Comment lines such as "# hash" do not begin with a digit; their -1 can never raise a maximum.
  if (line.empty() || line[0] < '0' || line[0] > '9') return -1;
  return std::stoll(line.substr(0, line.find(' ')));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const StationView& s) {
  return out << "station " << s.station << " player " << s.player << " medals " << s.medals;
}

Played playRecord(const std::string& path, int64_t completeTo, const std::set<int64_t>& keep) {
  Played p;
  std::string text = harness::readText(path);
  const size_t lastNewline = text.rfind('\n');
  // Drops a last line cut short: "3 x\n4" keeps "3 x\n", and text with no newline becomes empty.
  text.resize(lastNewline == std::string::npos ? 0 : lastNewline + 1);
  // How far the file fixes the game: a line of tick T comes after every input
  // of the ticks before it, and "# hash T" after every input before tick T.
  int64_t fixedTo = -1;
  {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("# hash ", 0) == 0) {
        std::istringstream words(line.substr(7));
        int64_t tick = 0;
        std::string hash;
        words >> tick >> hash;
        p.serverHash[tick] = std::stoull(hash, nullptr, 16);
        fixedTo = std::max(fixedTo, tick);
      } else {
        fixedTo = std::max(fixedTo, lineTick(line));
      }
    }
  }
  auto cabinet = std::make_unique<Cabinet>();
  const PlayRecord record = parsePlayRecord(text, path, *cabinet);
  if (!record.error.empty()) {
    p.error = record.error;
    return p;
  }
  p.startTick = cabinet->tick;
  p.start = encodeCabinet(*cabinet);
  // With a last input line at tick 40 the cabinet is played up to 40, and a completeTo of 50
  // carries it on to 50. The start tick is the floor, so even a record without inputs gives one
  // state.
  const int64_t until = std::max({fixedTo, completeTo, p.startTick});
  auto out = std::make_unique<TickOutput>();
  out->frame.drawing = false;
  out->clear();
  size_t next = 0;
  for (;;) {
    const int64_t tick = cabinet->tick;
    // Everything noted for a tick is the cabinet before that tick's inputs, so a seat at tick 7
    // first shows under 8.
    p.hash[tick] = cabinetHash(*cabinet);
    p.medals[tick] = medalsField(*cabinet);
    p.credits[tick] = cabinet->machine.credits;
    p.seated[tick] = seatedOf(*cabinet);
    if (keep.count(tick)) p.kept[tick] = encodeCabinet(*cabinet);
    p.lastTick = tick;
    // Leaves before applying the inputs of `until`, as the record may hold only some of them.
    if (tick >= until) break;
    for (; next < record.inputs.size() && record.inputs[next].tick <= tick; ++next) {
      const RecordInput& r = record.inputs[next];
      // Inputs from before the cabinet's tick are passed over, not applied late.
      if (r.tick < tick) continue;
      const CabinetInput& in = r.input;
      const bool inRange = in.station >= 0 && in.station < kCabinetStations;
      // Read before applyInput, because a leave takes the player from the station. The range test
      // protects the array index from a station number in the record.
      const int64_t before =
          inRange ? static_cast<int64_t>(cabinet->stations[in.station].player) : 0;
      const InputResult result = applyInput(*cabinet, in, *out);
      // Counted whatever the outcome, unlike the changes below, which need an applied input.
      if (in.kind == CabinetInputKind::Key) ++p.keys[in.station];
      if (result.outcome != InputOutcome::Applied) continue;
      // A seat's medals are in its input; what a leave took out is known only from the result.
      if (in.kind == CabinetInputKind::Seat)
        p.changes.push_back({tick, in.station, static_cast<int64_t>(in.player), true, in.medals});
      else if (in.kind == CabinetInputKind::Leave)
        p.changes.push_back({tick, in.station, before, false, result.medals});
    }
    stepCabinet(*cabinet, *out);
  }
  return p;
}

StoreView readStore(const std::string& path, const std::string& cabinet) {
  StoreView v;
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a wrong path is an error, not a new empty database. SQLite usually
  // hands back a handle even on failure, so it is closed on that way out too.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    v.error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    return v;
  }
  // Waits up to 10 s for a lock held by a running server before a statement fails as busy.
  sqlite3_busy_timeout(db, 10000);
  // Runs one statement and calls `row` for each result row. A failure goes into v.error and the
  // later queries still run, so the error has to be looked at before the rest of the view.
  auto query = [&](const char* sql, bool bindCabinet, auto&& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
      v.error = std::string(sql) + ": " + sqlite3_errmsg(db);
      return;
    }
    if (bindCabinet)
      sqlite3_bind_text(s, 1, cabinet.data(), static_cast<int>(cabinet.size()), SQLITE_TRANSIENT);
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    if (rc != SQLITE_DONE) v.error = std::string(sql) + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(s);
  };
  // One read transaction: the tables as one commit left them.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  // Without a row for this code, the sequence stays 0 and the snapshot empty.
  query("SELECT sequence, snapshot FROM cabinets WHERE code = ?1", true, [&](sqlite3_stmt* s) {
    v.sequence = sqlite3_column_int64(s, 0);
    // The blob belongs to the statement and lasts only until its next step, so the bytes are
    // copied out here.
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
    v.snapshot.assign(bytes, bytes + sqlite3_column_bytes(s, 1));
  });
  query("SELECT station, player, medals, committed FROM seats WHERE cabinet = ?1 ORDER BY station",
        true, [&](sqlite3_stmt* s) {
          const StationView station{sqlite3_column_int(s, 0), sqlite3_column_int64(s, 1),
                                    sqlite3_column_int64(s, 2)};
          (sqlite3_column_int(s, 3) ? v.committed : v.pending).push_back(station);
        });
  // SUM over no seats is NULL, and NULL would swallow the balance; COALESCE makes it 0. A balance
  // of 30 with 10 seated gives 40, and without a seat 30. Seats in every cabinet count, committed
  // or not.
  query(
      "SELECT p.id, p.medals + COALESCE((SELECT SUM(s.medals) FROM seats s WHERE s.player = p.id), "
      "0)"
      " FROM players p",
      false,
      [&](sqlite3_stmt* s) { v.owned[sqlite3_column_int64(s, 0)] = sqlite3_column_int64(s, 1); });
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return v;
}

int64_t tickOf(const std::vector<uint8_t>& snapshot) {
  auto cabinet = std::make_unique<Cabinet>();
  std::string error;
  if (!decodeCabinet(snapshot.data(), snapshot.size(), *cabinet, error)) return -1;
  return cabinet->tick;
}

int64_t Ledger::owned(int64_t player) const {
  // Uses find, not [], so that asking about a new player does not add one to players().
  const auto found = owned_.find(player);
  return found == owned_.end() ? kNewPlayerMedals : found->second;
}

std::string Ledger::advance(const Played& played, int64_t commitTick) {
  std::string wrong;
  // Starts from the first change on each call, so a record goes in once, with the balances as they
  // stood at its start.
  for (const SeatChange& c : played.changes) {
    // Changes are in tick order, so the rest can be skipped. A leave at 99 counts for a commit at
    // 100; one at 100 does not show in that cabinet yet.
    if (c.tick >= commitTick) break;
    if (!c.seat) {
      // A seat leaves owned_ alone; the leave, or the loop over seated stations at the end, writes
      // the new balance.
      owned_[c.player] = c.medals;
    } else if (c.medals != std::min<int64_t>(owned(c.player), kMaxCredits)) {
      wrong += "player " + std::to_string(c.player) + " sat at tick " + std::to_string(c.tick) +
               " with " + std::to_string(c.medals) + " medals of " +
               std::to_string(owned(c.player)) + "; ";
    }
  }
  const auto at = played.seated.find(commitTick);
  if (at == played.seated.end())
    return wrong + "tick " + std::to_string(commitTick) + " not played";
  for (const StationView& s : at->second) owned_[s.player] = s.medals;
  return wrong;
}

}  // namespace ledger
