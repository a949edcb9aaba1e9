// The two backends the store's tests run against, each giving a fresh, empty
// store per test: SQLite in a file of a scratch folder of the test's own,
// PostgreSQL in a schema of the test's own on the cluster that the ctest
// fixture started (tests/store/pg_cluster.sh).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/medal_store.h"

class SqliteBackend {
 public:
  static constexpr bool kIsSqlite = true;
  // Makes the scratch folder; a failure is a test failure.
  void setUp();
  void tearDown();
  std::unique_ptr<MedalStore> open(StoreStatus& status) const;
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string path_;
};

class PostgresBackend {
 public:
  static constexpr bool kIsSqlite = false;
  // Makes the test's schema; fails the test when no cluster was started.
  void setUp();
  void tearDown();
  std::unique_ptr<MedalStore> open(StoreStatus& status) const;

 private:
  std::string server_;  // the cluster's connection string
  std::string schema_;
  std::string connection_;  // the same, with the test's schema first on the search path
};
