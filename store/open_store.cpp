/*
 * Turns settings into an open store; openMedalStore never reads the environment itself, so
 * withStoreEnvironment has to run first, and a non-empty variable it finds then outranks any
 * SQLite path the settings name.
 */
#include "store/open_store.h"

#include <cstdlib>

StoreSettings withStoreEnvironment(StoreSettings settings) {
  if (settings.postgres.empty()) {
    const char* value = std::getenv(kStorePostgresVariable);
    if (value) settings.postgres = value;
  }
  return settings;
}

std::unique_ptr<MedalStore> openMedalStore(const StoreSettings& settings, StoreStatus& status) {
  if (!settings.postgres.empty()) return openPostgresStore(settings.postgres, status);
  if (settings.sqlitePath.empty()) {
    status = {StoreOutcome::Failed, "no store: name a SQLite file or a PostgreSQL connection"};
    return nullptr;
  }
  return openSqliteStore(settings.sqlitePath, status, settings.sqliteBusyMs);
}
