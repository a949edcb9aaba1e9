// One cabinet commit in each store: the snapshot of a machine at a load and
// eight seated stations' medals, written in one transaction and on the disk
// when it returns.
//
//   StoreCommit/<backend>/<load>   backend: sqlite (a file in the build's
//                                  bench-scratch folder, WAL, synchronous=FULL)
//                                  or postgres (the connection string in
//                                  ZELVORA_STORE_BENCH_PG; skipped with a
//                                  message when unset); load: the machine
//                                  whose snapshot is committed (start, busy,
//                                  full as in Tick/...)
//
// The counter snapshot_bytes is the size of that snapshot.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/tick.h"
#include "replay/load_states.h"
#include "replay/snapshot.h"
#include "store/medal_store.h"

namespace {

std::vector<uint8_t> snapshotAt(const std::string& load) {
  auto machine = std::make_unique<MachineState>();
  if (load == "start") {
    setupMachine(*machine);
  } else {
    loadMachine(*machine, load);
  }
  return encodeSnapshot(*machine, 1000);
}

std::unique_ptr<MedalStore> openBenchStore(const std::string& backend, StoreStatus& status) {
  if (backend == "sqlite") {
    std::filesystem::create_directories(ZELVORA_BENCH_SCRATCH);
    std::string path = std::string(ZELVORA_BENCH_SCRATCH) + "/store-bench.sqlite";
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    return openSqliteStore(path, status);
  }
  const char* connection = std::getenv("ZELVORA_STORE_BENCH_PG");
  if (!connection || !*connection) {
    status = {StoreOutcome::Failed, "set ZELVORA_STORE_BENCH_PG to a PostgreSQL connection string"};
    return nullptr;
  }
  return openPostgresStore(connection, status);
}

void commitBenchmark(benchmark::State& state, std::string backend, std::string load) {
  const std::vector<uint8_t> snapshot = snapshotAt(load);
  StoreStatus status;
  auto store = openBenchStore(backend, status);
  if (!store) {
    state.SkipWithError(status.message.c_str());
    return;
  }
  // A cabinet of its own for each run (a repetition seats its players anew).
  static int runs = 0;
  const std::string cabinet =
      "bench-" + std::to_string(getpid()) + "-" + load + "-" + std::to_string(++runs);
  CabinetCommit commit;
  commit.snapshot = snapshot;
  for (int32_t station = 0; station < 8; ++station) {
    NewPlayer player;
    int64_t medals = 0;
    if (!store->createPlayer(player).ok() ||
        !store->takeSeat(player.id, cabinet, station, medals).ok()) {
      state.SkipWithError("cannot seat the bench's players");
      return;
    }
    commit.seated.push_back({station, player.id, medals});
  }
  int64_t round = 0;
  for (auto _ : state) {
    // Medals pass from one station to the next, as a payout would move them.
    commit.seated[round % 8].medals -= 1;
    commit.seated[(round + 1) % 8].medals += 1;
    if (commit.seated[round % 8].medals < 0) commit.seated[round % 8].medals = 10;
    ++round;
    status = store->commit(cabinet, commit);
    if (!status.ok()) {
      state.SkipWithError(status.message.c_str());
      return;
    }
  }
  state.counters["snapshot_bytes"] = static_cast<double>(snapshot.size());
}

const bool registered = [] {
  for (const char* backend : {"sqlite", "postgres"}) {
    for (const char* load : {"start", "busy", "full"}) {
      benchmark::RegisterBenchmark((std::string("StoreCommit/") + backend + "/" + load).c_str(),
                                   commitBenchmark, backend, load)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5)
          ->Repetitions(3)
          ->DisplayAggregatesOnly(true);
    }
  }
  return true;
}();

}  // namespace
