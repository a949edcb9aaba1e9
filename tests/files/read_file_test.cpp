// The one reader of the files a program is given (files/read_file.h): what
// each kind of thing at a path reads as, the reason it names when it is
// refused, the cap, and that the file opened is the file read.
#include "files/read_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "files/file_stamp.h"
#include "tests/bitmap/temp_dir.h"
#include "tests/files/no_wait.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kCap = 100;

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void makeSparse(const fs::path& path, uint64_t size) {
  writeText(path, "");
  fs::resize_file(path, size);
}

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

struct PathCase {
  const char* name;
  // Puts the thing to read at `path` (in a fresh folder); the path to read,
  // when it is not `path` itself (a device).
  std::function<std::string(const fs::path& path)> make;
  ReadStatus status;
  std::string reason;    // after "PATH: "; empty when the read is Ok
  std::string contents;  // when Ok
};

std::string made(const fs::path& path) {
  return path.string();
}

std::vector<PathCase> pathCases() {
  const std::string small = "0 left\n5 right\n";
  std::vector<PathCase> cases = {
      {"missing", made, ReadStatus::Missing, "cannot open: No such file or directory", ""},
      {"folder",
       [](const fs::path& p) {
         fs::create_directory(p);
         return p.string();
       },
       ReadStatus::NotRegular, "cannot open: Is a directory", ""},
      {"empty_file",
       [](const fs::path& p) {
         writeText(p, "");
         return p.string();
       },
       ReadStatus::Ok, "", ""},
      {"small_file",
       [small](const fs::path& p) {
         writeText(p, small);
         return p.string();
       },
       ReadStatus::Ok, "", small},
      {"file_at_the_cap",
       [](const fs::path& p) {
         writeText(p, std::string(kCap, 'x'));
         return p.string();
       },
       ReadStatus::Ok, "", std::string(kCap, 'x')},
      {"file_one_byte_over_the_cap",
       [](const fs::path& p) {
         writeText(p, std::string(kCap + 1, 'x'));
         return p.string();
       },
       ReadStatus::TooLarge, "is larger than 100 bytes", ""},
      {"huge_sparse_file",
       [](const fs::path& p) {
         makeSparse(p, uint64_t{5} << 30);
         return p.string();
       },
       ReadStatus::TooLarge, "is larger than 100 bytes", ""},
#ifdef _WIN32
      {"device", [](const fs::path&) { return std::string("NUL"); }, ReadStatus::NotRegular,
       "cannot open: not a regular file", ""},
#else
      {"dangling_link",
       [](const fs::path& p) {
         fs::create_symlink("nowhere", p);
         return p.string();
       },
       ReadStatus::Missing, "cannot open: No such file or directory", ""},
      {"under_a_file",
       [](const fs::path& p) {
         writeText(p, "x");
         return (p / "inside").string();
       },
       ReadStatus::Missing, "cannot open: Not a directory", ""},
      {"fifo",
       [](const fs::path& p) {
         EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
         return p.string();
       },
       ReadStatus::NotRegular, "cannot open: not a regular file", ""},
      {"link_to_a_fifo",
       [](const fs::path& p) {
         EXPECT_EQ(mkfifo((p.string() + ".pipe").c_str(), 0600), 0);
         fs::create_symlink(p.filename().string() + ".pipe", p);
         return p.string();
       },
       ReadStatus::NotRegular, "cannot open: not a regular file", ""},
      {"dev_zero", [](const fs::path&) { return std::string("/dev/zero"); }, ReadStatus::NotRegular,
       "cannot open: not a regular file", ""},
      {"dev_null", [](const fs::path&) { return std::string("/dev/null"); }, ReadStatus::NotRegular,
       "cannot open: not a regular file", ""},
      {"link_to_dev_zero",
       [](const fs::path& p) {
         fs::create_symlink("/dev/zero", p);
         return p.string();
       },
       ReadStatus::NotRegular, "cannot open: not a regular file", ""},
      {"socket",
       [](const fs::path& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         EXPECT_LT(p.string().size(), sizeof address.sun_path);
         p.string().copy(address.sun_path, sizeof address.sun_path - 1);
         EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);
         return p.string();
       },
       ReadStatus::NotRegular, "cannot open: not a regular file", ""},
      {"link_to_a_file",
       [small](const fs::path& p) {
         writeText(p.string() + ".real", small);
         fs::create_symlink(p.filename().string() + ".real", p);
         return p.string();
       },
       ReadStatus::Ok, "", small},
#endif
  };
  return cases;
}

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadWholeFileTest : public testing::TestWithParam<PathCase> {};

// Each thing at a path reads as its kind, with a reason that names the path,
// at once: nothing is waited on or read from a pipe or a device.
TEST_P(ReadWholeFileTest, ReadsRegularFilesWithinTheCapAndNamesWhyNot) {
  const PathCase& c = GetParam();
  TempDir dir;
  const std::string path = c.make(dir.path() / "input.file");
  FileRead read;
  EXPECT_TRUE(no_wait::returnsWithoutWaiting([&] { read = readWholeFile(path, kCap); },
                                             {path, path + ".pipe"}));
  EXPECT_EQ(read.status, c.status);
  EXPECT_EQ(read.ok(), c.status == ReadStatus::Ok);
  if (c.status == ReadStatus::Ok) {
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.bytes, bytesOf(c.contents));
    EXPECT_EQ(read.stamp, fileStampOf(path.c_str())) << "the stamp is that of the file read";
  } else {
    EXPECT_EQ(read.error, path + ": " + c.reason);
    EXPECT_TRUE(read.bytes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadWholeFileTest, testing::ValuesIn(pathCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A handle reads no further than its cap, and its size and stamp are those
// of the file it opened.
TEST(InputFile, ReadsNoFurtherThanItsCap) {
  TempDir dir;
  const fs::path path = dir.path() / "a.bin";
  writeText(path, std::string(1000, 'a'));
  InputFile file;
  ASSERT_TRUE(file.open(path.string(), 300)) << file.error();
  EXPECT_EQ(file.size(), 1000u);
  EXPECT_EQ(file.stamp(), fileStampOf(path.string().c_str()));
  std::vector<uint8_t> into(1000, 0);
  EXPECT_EQ(file.read(into.data(), 200), 200u);
  EXPECT_EQ(file.read(into.data() + 200, 600), 100u) << "the cap";
  EXPECT_EQ(file.read(into.data() + 300, 600), 0u);
  EXPECT_EQ(file.status(), ReadStatus::Ok);
  EXPECT_EQ(file.error(), "");
  EXPECT_EQ(into[299], 'a');
  EXPECT_EQ(into[300], 0);
}

// The path is opened once: a new file renamed over it after the open is not
// what the handle reads.
TEST(InputFile, ReadsTheFileItOpenedEvenWhenAnotherTakesItsName) {
  TempDir dir;
  const fs::path path = dir.path() / "a.bin";
  writeText(path, "first");
  InputFile file;
  ASSERT_TRUE(file.open(path.string(), 100)) << file.error();
  const FileStamp opened = file.stamp();
  writeText(dir.path() / "b.bin", "second!");
  std::error_code ec;
  fs::rename(dir.path() / "b.bin", path, ec);
#ifdef _WIN32
  if (ec) GTEST_SKIP() << "this system keeps an open file's name: " << ec.message();
#endif
  ASSERT_FALSE(ec) << ec.message();
  std::vector<uint8_t> into(100, 0);
  EXPECT_EQ(file.read(into.data(), into.size()), 5u);
  EXPECT_EQ(std::string(into.begin(), into.begin() + 5), "first");
  EXPECT_EQ(file.size(), 5u);
  EXPECT_NE(fileStampOf(path.string().c_str()), opened);
}

#ifndef _WIN32
// A file whose size the system gives as 0 but that has bytes (as /proc's
// files do) is read to its end, and the cap still holds.
TEST(ReadWholeFile, ReadsPastTheSizeTheSystemGaveUpToTheCap) {
  const std::string path = "/proc/self/status";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || info.st_size != 0) GTEST_SKIP() << "no /proc here";
  const FileRead whole = readWholeFile(path, 1 << 20);
  ASSERT_EQ(whole.status, ReadStatus::Ok) << whole.error;
  EXPECT_GT(whole.bytes.size(), 10u);
  EXPECT_EQ(std::string(whole.bytes.begin(), whole.bytes.begin() + 5), "Name:");
  const FileRead capped = readWholeFile(path, 10);
  EXPECT_EQ(capped.status, ReadStatus::TooLarge);
  EXPECT_EQ(capped.error, path + ": is larger than 10 bytes");
  EXPECT_TRUE(capped.bytes.empty());
}

// A path whose file is swapped with a named pipe over and over while it is
// read: each read gives the whole file or refuses the pipe, and none waits,
// as what is looked at is the handle the open gave, not the path again.
TEST(ReadWholeFile, NeverWaitsOnAPipeSwappedInForTheFile) {
  TempDir dir;
  const fs::path path = dir.path() / "input.file";
  const fs::path other = dir.path() / "other";
  writeText(path, "whole file\n");
  ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
  const no_wait::NameSwapper swapper(path.string(), other.string());
  if (!swapper.exchanges()) GTEST_SKIP() << "this file system cannot exchange two names";
  std::atomic<bool> giveUp{false};
  int wholeReads = 0;
  int refused = 0;
  std::string wrong;
  const bool returned = no_wait::returnsWithoutWaiting(
      [&] {
        for (int i = 0; i < 20000 && !giveUp; ++i) {
          const FileRead read = readWholeFile(path.string(), kCap);
          if (read.ok() && read.bytes == bytesOf("whole file\n")) {
            ++wholeReads;
          } else if (read.status == ReadStatus::NotRegular) {
            ++refused;
          } else if (wrong.empty()) {
            wrong = read.error;
          }
        }
      },
      {path.string(), other.string()}, &giveUp);
  EXPECT_TRUE(returned) << "a read waited on the pipe";
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(wholeReads + refused, 20000);
}
#endif

}  // namespace
