// The store a server's settings name: PostgreSQL when they give a connection
// string, else the SQLite file they name.
#pragma once

#include <memory>
#include <string>

#include "store/medal_store.h"

struct StoreSettings {
  std::string sqlitePath;  // the SQLite file (the default store)
  std::string postgres;    // a libpq connection string; empty: SQLite
  int32_t sqliteBusyMs = kSqliteBusyMs;  // how long SQLite waits for another's lock
};

// The environment variable a server reads its PostgreSQL connection string
// from when no setting gives one (libpq reads PGHOST, PGPASSWORD, ~/.pgpass
// and the rest itself).
inline constexpr const char* kStorePostgresVariable = "ZELVORA_STORE_POSTGRES";

// `settings` with `postgres` filled from kStorePostgresVariable when empty.
StoreSettings withStoreEnvironment(StoreSettings settings);

// Null with `status` when the store can't be opened. The message never holds
// the connection string (it may hold a password).
std::unique_ptr<MedalStore> openMedalStore(const StoreSettings& settings, StoreStatus& status);
