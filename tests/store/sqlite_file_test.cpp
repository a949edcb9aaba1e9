// The SQLite store's file: a damaged or truncated file, or one that is no
// store at all, is refused at open with the file's name and a reason; a disk
// that fills up fails the commit and keeps the last one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "store/medal_store.h"
#include "tests/store/backends.h"

namespace {

class SqliteFileTest : public ::testing::Test {
 protected:
  void SetUp() override { backend.setUp(); }
  void TearDown() override { backend.tearDown(); }

  // A store holding one player seated at a committed cabinet whose snapshot
  // spans many pages, closed (so the file holds everything, no log beside it).
  PlayerId makeStore(const std::vector<uint8_t>& snapshot) {
    StoreStatus status;
    auto store = openSqliteStore(backend.path(), status);
    EXPECT_TRUE(store) << status.message;
    if (!store) return 0;
    NewPlayer player;
    EXPECT_TRUE(store->createPlayer(player).ok());
    int64_t medals = 0;
    EXPECT_TRUE(store->takeSeat(player.id, "cab", 0, medals).ok());
    EXPECT_TRUE(store->commit("cab", {snapshot, {{0, player.id, 6}}, {}}).ok());
    return player.id;
  }

  static std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 4096);
    return bytes;
  }

  // Opening fails with the file's name in the message, and no crash; or,
  // where the damage is inside a snapshot (whose pages SQLite does not check),
  // loading that cabinet does.
  void expectRefused(const std::string& what) {
    StoreStatus status;
    auto store = openSqliteStore(backend.path(), status);
    CabinetState state;
    if (store) status = store->load("cab", state);
    EXPECT_EQ(status.outcome, StoreOutcome::Failed) << what;
    EXPECT_EQ(status.message.rfind(backend.path() + ": ", 0), 0u) << what << ": " << status.message;
    EXPECT_EQ(status.message.find('\n'), std::string::npos) << status.message;
  }

  SqliteBackend backend;
};

TEST_F(SqliteFileTest, DamagedFilesAreRefusedWithTheirName) {
  struct Case {
    const char* what;
    void (*damage)(const std::string& path, uintmax_t size);
  };
  const Case cases[] = {
      {"cut to half", [](const std::string& path,
                         uintmax_t size) { std::filesystem::resize_file(path, size / 2); }},
      {"cut inside its header",
       [](const std::string& path, uintmax_t) { std::filesystem::resize_file(path, 50); }},
      {"its last page cut off",
       [](const std::string& path, uintmax_t size) {
         std::filesystem::resize_file(path, size - 4096);
       }},
      {"one byte of the snapshot changed",
       [](const std::string& path, uintmax_t) {
         std::vector<uint8_t> bytes = pattern(60000);
         std::string needle(bytes.begin() + 30000, bytes.begin() + 30064);
         std::ifstream in(path, std::ios::binary);
         std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         size_t at = file.find(needle);
         ASSERT_NE(at, std::string::npos);
         std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
         out.seekp(static_cast<std::streamoff>(at + 10));
         out.put(static_cast<char>(file[at + 10] ^ 1));
       }},
      {"its second page overwritten",
       [](const std::string& path, uintmax_t) {
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4096);
         std::string junk(4096, '\xa5');
         file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
      {"its header overwritten",
       [](const std::string& path, uintmax_t) {
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.write("not a store at all", 18);
       }},
  };
  for (const Case& c : cases) {
    backend.tearDown();
    backend.setUp();
    makeStore(pattern(60000));
    uintmax_t size = std::filesystem::file_size(backend.path());
    ASSERT_GT(size, 60000u);
    c.damage(backend.path(), size);
    expectRefused(c.what);
  }
}

TEST_F(SqliteFileTest, WhatIsNoStoreIsRefused) {
  // Text, a folder, and a folder that is not there.
  { std::ofstream(backend.path()) << "players,medals\nann,10\n"; }
  expectRefused("a text file");
  std::filesystem::remove(backend.path());
  std::filesystem::create_directory(backend.path());
  expectRefused("a folder");
  StoreStatus status;
  std::string missing = backend.folder() + "/no/such/folder/medals.sqlite";
  EXPECT_FALSE(openSqliteStore(missing, status));
  EXPECT_EQ(status.outcome, StoreOutcome::Failed);
  EXPECT_EQ(status.message.rfind(missing + ": ", 0), 0u) << status.message;
}

// A server whose disk fills (a file size limit on a child process, as a
// small disk would) fails the commit with a message; the store still holds
// the last commit, in the child and opened again afterwards.
TEST_F(SqliteFileTest, AFullDiskFailsTheCommitAndKeepsTheLastOne) {
  std::vector<uint8_t> last = pattern(20000);
  PlayerId player = makeStore(last);
  ASSERT_NE(player, 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(30);
    StoreStatus status;
    auto store = openSqliteStore(backend.path(), status);
    if (!store) _exit(3);
    // Writes past the limit fail with EFBIG instead of killing the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = std::filesystem::file_size(backend.path()) + 64 * 1024;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
    status = store->commit("cab", {pattern(3000000), {{0, player, 1}}, {}});
    if (status.ok() || status.outcome != StoreOutcome::Failed) _exit(5);
    if (status.message.rfind(backend.path() + ": ", 0) != 0) _exit(6);
    CabinetState state;
    if (!store->load("cab", state).ok()) _exit(7);
    if (state.snapshot != last || state.stations.size() != 1 || state.stations[0].medals != 6) {
      _exit(8);
    }
    // A small commit still fits.
    if (!store->commit("cab", {pattern(100), {{0, player, 5}}, {}}).ok()) _exit(9);
    _exit(0);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus)) << "the child was killed by signal " << WTERMSIG(wstatus);
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "the child's step that failed";

  StoreStatus status;
  auto store = openSqliteStore(backend.path(), status);
  ASSERT_TRUE(store) << status.message;
  CabinetState state;
  ASSERT_TRUE(store->load("cab", state).ok());
  EXPECT_EQ(state.sequence, 2);
  EXPECT_EQ(state.snapshot, pattern(100));
  EXPECT_EQ(state.stations, (std::vector<StationMedals>{{0, player, 5}}));
}

}  // namespace
