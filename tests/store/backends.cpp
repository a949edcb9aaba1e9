/*
 * Gives each test a store of its own. setUp picks a private place and keeps how to reach it, open
 * connects there, as often as a test asks and to the same data, and tearDown removes the place.
 * setUp must have succeeded before open is called.
 */
#include "tests/store/backends.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

int testCounter = 0;

// A libpq connection string value, quoted.
std::string quoted(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    // A backslash goes before each quote or backslash, so it's becomes 'it\'s'.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Runs one statement on the cluster (the tests' own schema names only).
void runOnCluster(const std::string& server, const std::string& sql) {
  PGconn* conn = PQconnectdb(server.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* result = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
}

}  // namespace

void SqliteBackend::setUp() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string pattern = base + "/zelvora-store-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a scratch folder in " << base;
  // mkdtemp filled in the X's in place, so pattern now holds the real name. After a failure
  // folder_ stays empty and tearDown removes nothing.
  folder_ = pattern;
  path_ = folder_ + "/medals.sqlite";
}

void SqliteBackend::tearDown() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::unique_ptr<MedalStore> SqliteBackend::open(StoreStatus& status) const {
  return openSqliteStore(path_, status);
}

void PostgresBackend::setUp() {
  const char* host = std::getenv("ZELVORA_STORE_TEST_PG_HOST");
  ASSERT_TRUE(host && *host)
      << "ZELVORA_STORE_TEST_PG_HOST is not set: the PostgreSQL tests run under ctest, whose "
         "fixture starts a cluster (tests/store/pg_cluster.sh start DIR; then set it to DIR/s)";
  server_ = "host=" + quoted(host) + " user=postgres dbname=postgres connect_timeout=10";
  // The process id separates test programs sharing the cluster, the counter the tests within one:
  // process 412's second test gets t412_2.
  schema_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++testCounter);
  // Process ids recur, so a killed run may have left this name behind.
  runOnCluster(server_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
  connection_ = server_ + " options=" + quoted("-csearch_path=" + schema_);
}

void PostgresBackend::tearDown() {
  if (!schema_.empty()) runOnCluster(server_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
}

std::unique_ptr<MedalStore> PostgresBackend::open(StoreStatus& status) const {
  return openPostgresStore(connection_, status);
}
