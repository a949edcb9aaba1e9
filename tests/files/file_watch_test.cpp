// The file watch (files/file_watch.h): a ticket holds while nothing happens
// to its file and goes stale at the next read of the notices after any change
// a cache must see; names the watch can't be trusted with get no ticket, and
// every stamp it gives is the file's. Where nothing is watched (Windows, the
// browser) no ticket is ever given.
#include "files/file_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/file_stamp.h"
#include "tests/bitmap/temp_dir.h"
#include "tests/files/file_changes.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using file_changes::After;
using file_changes::FileChange;
using file_changes::writeBytes;
using file_changes::writeFirstVersion;

std::vector<uint8_t> version(uint8_t fill) {
  return std::vector<uint8_t>(64, fill);
}

// Watches and stamps `name`; the stamp must be the one fileStampOf gives.
FileStamp watched(const char* name, FileTicket& ticket) {
  const FileStamp stamp = watchFile(name, ticket);
  EXPECT_EQ(stamp, fileStampOf(name)) << name;
  return stamp;
}

class FileWatchChange : public testing::TestWithParam<FileChange> {};

TEST_P(FileWatchChange, EndsTheTicketAtTheNextPoll) {
  const FileChange& change = GetParam();
  TempDir dir(true);
  const std::vector<uint8_t> second = version(2);
  if (!change.startsMissing) writeFirstVersion("a.bmp", version(1));
  if (change.prepare) change.prepare("a.bmp", second);
  pollFileWatch();
  FileTicket ticket = 0;
  const FileStamp before = watched("a.bmp", ticket);
  EXPECT_EQ(before.kind, change.startsMissing ? FileKind::Missing : FileKind::Regular);
  EXPECT_EQ(ticket != 0, kFileWatchBuilt);
  for (int frame = 0; frame < 3; ++frame) {
    pollFileWatch();
    EXPECT_EQ(fileUnchanged(ticket), kFileWatchBuilt) << "nothing has happened yet";
  }

  change.apply("a.bmp", second);
  pollFileWatch();
  EXPECT_FALSE(fileUnchanged(ticket));
  FileTicket again = 0;
  const FileStamp after = watched("a.bmp", again);
  EXPECT_EQ(after.kind, change.after == After::Missing ? FileKind::Missing : FileKind::Regular);
  if (change.newStamp) {
    EXPECT_NE(after, before);
  }
  if (change.after == After::Second) {
    EXPECT_EQ(after.size, second.size());
  }
  pollFileWatch();
  EXPECT_EQ(fileUnchanged(again), kFileWatchBuilt) << "the new ticket holds";
}

INSTANTIATE_TEST_SUITE_P(Changes, FileWatchChange, testing::ValuesIn(file_changes::fileChanges()),
                         [](const auto& param) { return std::string(param.param.label); });

// Reading the file, other names written, renamed and deleted beside it, a
// neighbour's attributes changed and a folder of the same name's files: the
// ticket holds.
TEST(FileWatch, OtherFilesInTheFolderLeaveTheTicket) {
  TempDir dir(true);
  writeFirstVersion("a.bmp", version(1));
  writeFirstVersion("b.bmp", version(1));
  pollFileWatch();
  FileTicket ticket = 0;
  watched("a.bmp", ticket);

  std::ifstream("a.bmp", std::ios::binary).get();
  writeBytes("frame-1.png", version(3));
  writeBytes("frame-2.png", version(4));
  std::filesystem::rename("frame-2.png", "frame-3.png");
  std::filesystem::remove("frame-1.png");
  writeBytes("b.bmp", version(5));
  std::filesystem::permissions(
      "b.bmp", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_directory("frames");
  writeBytes("frames/a.bmp", version(6));
  pollFileWatch();
  EXPECT_EQ(fileUnchanged(ticket), kFileWatchBuilt);
  EXPECT_EQ(ticket != 0, kFileWatchBuilt);
}

// Names whose changes may come unreported get no ticket, and each watchFile
// stamps them afresh: a link's target rewritten in place shows at once.
TEST(FileWatch, NamesItCannotTrustAreStampedEveryTime) {
  struct Refused {
    const char* label;
    std::function<void()> make;
    const char* name;
    const char* rewritten;  // a file whose rewrite changes the name's stamp, or null
    FileKind kind;
  };
  const Refused cases[] = {
      {"a path in a folder",
       [] {
         std::filesystem::create_directory("sub");
         writeFirstVersion("sub/a.bmp", version(1));
       },
       "sub/a.bmp", "sub/a.bmp", FileKind::Regular},
      {"a directory", [] { std::filesystem::create_directory("dir.bmp"); }, "dir.bmp", nullptr,
       FileKind::Other},
#ifndef _WIN32
      {"a symbolic link",
       [] {
         writeFirstVersion("target.bmp", version(1));
         std::filesystem::create_symlink("target.bmp", "link.bmp");
       },
       "link.bmp", "target.bmp", FileKind::Regular},
      {"a pipe", [] { ASSERT_EQ(mkfifo("pipe.bmp", 0600), 0); }, "pipe.bmp", nullptr,
       FileKind::Other},
#endif
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir(true);
    c.make();
    pollFileWatch();
    FileTicket ticket = 1;
    const FileStamp first = watched(c.name, ticket);
    EXPECT_EQ(first.kind, c.kind);
    EXPECT_EQ(ticket, 0u);
    pollFileWatch();
    EXPECT_FALSE(fileUnchanged(ticket));
    if (c.rewritten == nullptr) continue;
    writeBytes(c.rewritten, version(2));
    setWriteTime(c.rewritten, file_changes::kSecond, file_changes::kFirstWrite + 500000000);
    pollFileWatch();
    const FileStamp second = watched(c.name, ticket);
    EXPECT_NE(second, first);
    EXPECT_EQ(ticket, 0u);
  }
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

// More notices than the queue holds, all of other names: the file's own
// notice is lost, and the overflow in its place ends the ticket.
TEST(FileWatch, LostNoticesEndTheTicket) {
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  int64_t limit = 0;
  ASSERT_TRUE(limitFile >> limit) << "the queue's length is not to be read";
  if (limit > (int64_t{1} << 20)) GTEST_SKIP() << "a queue of " << limit << " notices";
  TempDir dir(true);
  writeFirstVersion("a.bmp", version(1));
  pollFileWatch();
  FileTicket ticket = 0;
  watched("a.bmp", ticket);
  pollFileWatch();
  ASSERT_TRUE(fileUnchanged(ticket));
  // Two notices each (created, deleted), none the same as the one before.
  for (int64_t n = 0; n <= limit / 2 + 1; ++n) {
    const std::string name = "noise-" + std::to_string(n);
    const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(unlink(name.c_str()), 0);
  }
  writeBytes("a.bmp", version(2));
  pollFileWatch();
  EXPECT_FALSE(fileUnchanged(ticket));
}

// inotify not to be had (no file descriptor left): every name is stamped,
// until the watch is started afresh.
TEST(FileWatch, WithoutInotifyNothingIsWatched) {
  TempDir dir(true);
  writeFirstVersion("a.bmp", version(1));
  forgetFileWatch();
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  FileTicket ticket = 1;
  const FileStamp stamp = watchFile("a.bmp", ticket);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(stamp, fileStampOf("a.bmp"));
  EXPECT_EQ(ticket, 0u);
  pollFileWatch();
  watched("a.bmp", ticket);
  EXPECT_EQ(ticket, 0u) << "once refused, inotify is not asked for again";

  forgetFileWatch();
  watched("a.bmp", ticket);
  EXPECT_NE(ticket, 0u);
  pollFileWatch();
  EXPECT_TRUE(fileUnchanged(ticket));
}

#endif

}  // namespace
