// Files written whole or not at all (files/whole_file.h), the check made
// before a run that writes one, and text made printable for a terminal
// (files/printable.h).
#include "files/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/printable.h"
#include "tests/bitmap/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Printable, EscapesEveryByteOutsidePrintableAscii) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain name.state", "plain name.state"},
      {" !~", " !~"},                     // the ends of printable ASCII stay
      {"a\\b", "a\\b"},                   // a backslash stays (a Windows path)
      {std::string("\0z", 2), "\\x00z"},  // NUL
      {"line\nbreak\r\t", "line\\x0abreak\\x0d\\x09"},
      {"\x1b[31mred", "\\x1b[31mred"},                    // ESC, a 7-bit CSI
      {"\x7f", "\\x7f"},                                  // DEL
      {"\x9b[31m", "\\x9b[31m"},                          // the 8-bit CSI
      {"\xc2\x9b[2J", "\\xc2\\x9b[2J"},                   // U+009B, a UTF-8 C1 control
      {"abc\xe2\x80\xae.txt", "abc\\xe2\\x80\\xae.txt"},  // U+202E, a bidi override
      {"m\xc3\xbcnze", "m\\xc3\\xbcnze"},                 // any other UTF-8 too
      {"\xff\x80", "\\xff\\x80"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  for (const char c : printable(everyByte)) EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << int(c);
}

TEST(WholeFile, ReplacesTheFileAndLeavesNothingBeside) {
  TempDir dir;
  const fs::path path = dir.path() / "frame.png";
  std::string error;
  ASSERT_TRUE(checkWritableFile(path.string(), error)) << error;
  EXPECT_TRUE(names(dir.path()).empty()) << "the check leaves nothing behind";
  ASSERT_TRUE(writeWholeFile(path.string(), "first version", error)) << error;
  ASSERT_TRUE(writeWholeFile(path.string(), "second", error)) << error;
  EXPECT_EQ(contents(path), "second");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"frame.png"});
}

TEST(WholeFile, UnwritablePlacesAreRefusedNamingThePath) {
  TempDir dir;
  fs::create_directories(dir.path() / "folder");
  std::ofstream(dir.path() / "file") << "x";
  const struct {
    fs::path path;
    std::string reason;
  } cases[] = {
      {dir.path() / "missing" / "frame.png", "No such file or directory"},
      {dir.path() / "folder", "it is a folder"},
#ifndef _WIN32
      {dir.path() / "file" / "frame.png", "Not a directory"},
      {"/proc/zelvora-frame.png", ""},  // a read-only place, even for root
#endif
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(checkWritableFile(c.path.string(), error)) << c.path;
    EXPECT_EQ(error.rfind(c.path.string() + ": cannot write: " + c.reason, 0), 0u) << error;
    error.clear();
    EXPECT_FALSE(writeWholeFile(c.path.string(), "bytes", error)) << c.path;
    EXPECT_EQ(error.rfind(c.path.string() + ": cannot write: " + c.reason, 0), 0u) << error;
  }
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"file", "folder"}));
}

#ifndef _WIN32
TEST(WholeFile, ReadOnlyFolderIsRefusedByTheCheck) {
  TempDir dir;
  const fs::path folder = dir.path() / "read-only";
  fs::create_directories(folder);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  // Root writes into any folder; then the place is writable and says so.
  const bool writable = access(folder.c_str(), W_OK) == 0;
  std::string error;
  EXPECT_EQ(checkWritableFile((folder / "x.png").string(), error), writable) << error;
  if (!writable) {
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  }
  chmod(folder.c_str(), 0755);
}

// A device is written to, never replaced by a rename.
TEST(WholeFile, DeviceIsWrittenStraightTo) {
  std::string error;
  EXPECT_TRUE(checkWritableFile("/dev/null", error)) << error;
  EXPECT_TRUE(writeWholeFile("/dev/null", "bytes", error)) << error;
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(writeWholeFile("/dev/full", "bytes", error));
  EXPECT_EQ(error, "/dev/full: cannot write: No space left on device");
}

// A link is followed: the file it names is replaced, and the link stays.
TEST(WholeFile, LinkIsFollowed) {
  TempDir dir;
  std::ofstream(dir.path() / "target.png") << "old";
  fs::create_symlink("target.png", dir.path() / "link.png");
  std::string error;
  ASSERT_TRUE(writeWholeFile((dir.path() / "link.png").string(), "new", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.png"));
  EXPECT_EQ(contents(dir.path() / "target.png"), "new");
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"link.png", "target.png"}));
}

// A write cut short (here by a file size limit, as a full disk would) leaves
// no partial file, and an old file at the path as it was.
TEST(WholeFile, WriteCutShortLeavesNoPartialFile) {
  TempDir dir;
  std::ofstream(dir.path() / "old.png") << "old picture";
  const std::string big(256 * 1024, 'p');
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string newError, oldError;
  const bool wroteNew = writeWholeFile((dir.path() / "new.png").string(), big, newError);
  const bool wroteOld = writeWholeFile((dir.path() / "old.png").string(), big, oldError);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(wroteNew);
  EXPECT_FALSE(wroteOld);
  EXPECT_EQ(newError, (dir.path() / "new.png").string() + ": cannot write: File too large");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"old.png"});
  EXPECT_EQ(contents(dir.path() / "old.png"), "old picture");
}
#endif

}  // namespace
