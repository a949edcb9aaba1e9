// Every reader of the files a program is given (bitmaps, waves, replays,
// snapshots, icons) against the things that are not a file to read: a named
// pipe with no writer, a device, a folder, a link to a pipe, and a file over
// the reader's cap. Each is refused at once, without a wait (a read that
// waits fails by the hang guard instead of hanging), and a reader that gives
// a reason names the file in it. A good file of each kind shows the table
// refuses only what it should.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "graphics/bitmap.h"
#include "replay/replay_file.h"
#include "replay/snapshot.h"
#include "tests/bitmap/temp_dir.h"
#include "tests/files/no_wait.h"

#ifdef ZELVORA_READERS_ICON
#include "shell/common/icon_file.h"
#endif
#ifndef _WIN32
#include <sys/stat.h>

#include "sound/cue_file.h"
#endif

namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` and then grows the file to `size` (a sparse tail of zeros).
void writeSized(const fs::path& path, const std::vector<uint8_t>& bytes, uint64_t size) {
  writeBytes(path, bytes);
  fs::resize_file(path, size);
}

#ifdef ZELVORA_READERS_ICON
void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 16 x 16 two-colour icon file: one classic DIB image with its mask.
std::vector<uint8_t> smallIcon() {
  std::vector<uint8_t> ico;
  putLe(ico, 0, 2);
  putLe(ico, 1, 2);  // an icon
  putLe(ico, 1, 2);  // one image
  const uint32_t dibBytes = 40 + 2 * 4 + 4 * 16 + 4 * 16;
  ico.insert(ico.end(), {16, 16, 2, 0});
  putLe(ico, 1, 2);  // planes
  putLe(ico, 1, 2);  // bits
  putLe(ico, dibBytes, 4);
  putLe(ico, 6 + 16, 4);
  putLe(ico, 40, 4);
  putLe(ico, 16, 4);
  putLe(ico, 32, 4);  // the colour bits and the mask
  putLe(ico, 1, 2);
  putLe(ico, 1, 2);
  for (int i = 0; i < 6; ++i) putLe(ico, 0, 4);
  putLe(ico, 0x000000, 4);
  putLe(ico, 0xFFFFFF, 4);
  for (int row = 0; row < 16; ++row) putLe(ico, row % 2 == 0 ? 0xFFFF0000u : 0u, 4);
  for (int row = 0; row < 16; ++row) putLe(ico, 0, 4);
  return ico;
}
#endif

// What one read gave: whether it gave the file's content, whether it was
// refused as too large (for readers that tell), and its reason (for readers
// that give one).
struct Outcome {
  bool read = false;
  bool tooLarge = false;
  std::string error;
};

struct Reader {
  const char* name;
  std::function<Outcome(const std::string& path)> read;
  // Puts a good file at the path; a file over the reader's cap.
  std::function<void(const fs::path& path)> makeGood;
  std::function<void(const fs::path& path)> makeOverCap;
  bool tellsTooLarge;
  // The reason a file over the cap is refused with, after "PATH: " (empty
  // for readers that give no reason).
  std::string overCapReason;
};

// The bitmap reader's limits: the good bitmap is within them; the one over
// the cap is within the pixel limit and past the byte limit.
constexpr BmpLimits kBitmapLimits{1000, 1024};

std::vector<Reader> readers() {
  std::vector<Reader> list = {
      {"bitmap",
       [](const std::string& path) {
         const BmpFileRead read = readBmpFileWithin(path, kBitmapLimits);
         return Outcome{read.bitmap.has_value(), read.tooLarge, ""};
       },
       [](const fs::path& p) { writeBytes(p, encodeBmp24(Bitmap(5, 3, 0x123456))); },
       // 30 x 30 pixels at 24 bits: within the pixel limit, past the byte limit.
       [](const fs::path& p) { writeBytes(p, encodeBmp24(Bitmap(30, 30, 0x123456))); }, true, ""},
      {"replay",
       [](const std::string& path) {
         const ReplayParse parse = readReplayFile(path);
         return Outcome{parse.error.empty(), false, parse.error};
       },
       [](const fs::path& p) {
         writeBytes(p, {'0', ' ', 'l', 'e', 'f', 't', '\n'});
       },
       [](const fs::path& p) {
         writeSized(p, {'0', ' ', 'l', '\n'}, kMaxReplayFileBytes + 1);
       },
       false, "is larger than 64 MB, the most a replay file may hold"},
      {"snapshot",
       [](const std::string& path) {
         std::vector<uint8_t> bytes;
         int64_t tick = 0;
         std::string error;
         const bool read = readSnapshotBytes(path, bytes, tick, error);
         return Outcome{read, false, error};
       },
       [](const fs::path& p) {
         fs::copy_file(ZELVORA_SNAPSHOT_FIXTURE, p, fs::copy_options::overwrite_existing);
       },
       [](const fs::path& p) {
         writeSized(p, fileBytes(ZELVORA_SNAPSHOT_FIXTURE), kMaxSnapshotBytes + 1);
       },
       false, "is larger than any snapshot, not a Zelvora snapshot"},
#ifdef ZELVORA_READERS_ICON
      {"icon",
       [](const std::string& path) {
         return Outcome{readIcoImage(path, 16).has_value(), false, ""};
       },
       [](const fs::path& p) { writeBytes(p, smallIcon()); },
       [](const fs::path& p) { writeSized(p, smallIcon(), kMaxIconFileBytes + 1); }, false, ""},
#endif
#ifndef _WIN32
      {"wave",
       [](const std::string& path) {
         std::vector<uint8_t> bytes;
         FileStamp stamp;
         const CueFileStatus status = readCueFile(path.c_str(), bytes, stamp);
         return Outcome{status == CueFileStatus::Ok, status == CueFileStatus::TooLarge, ""};
       },
       [](const fs::path& p) {
         writeBytes(p, {'R', 'I', 'F', 'F'});
       },
       [](const fs::path& p) {
         writeSized(p, {'R', 'I', 'F', 'F'}, kMaxCueFileBytes + 1);
       },
       true, ""},
#endif
  };
  return list;
}

struct Thing {
  const char* name;
  // Puts the thing at `path`, using the reader's makers where it needs a
  // file; the path to read (a device is read at its own).
  std::function<std::string(const fs::path& path, const Reader& reader)> make;
  bool good;           // the reader reads it
  bool overCap;        // refused as over the cap
  const char* reason;  // after "PATH: ", for readers that give reasons
};

std::vector<Thing> things() {
  return {
      {"good_file",
       [](const fs::path& p, const Reader& r) {
         r.makeGood(p);
         return p.string();
       },
       true, false, ""},
      {"file_over_the_cap",
       [](const fs::path& p, const Reader& r) {
         r.makeOverCap(p);
         return p.string();
       },
       false, true, nullptr},
      {"folder",
       [](const fs::path& p, const Reader&) {
         fs::create_directory(p);
         return p.string();
       },
       false, false, "cannot open: Is a directory"},
#ifdef _WIN32
      {"device", [](const fs::path&, const Reader&) { return std::string("NUL"); }, false, false,
       "cannot open: not a regular file"},
#else
      {"fifo",
       [](const fs::path& p, const Reader&) {
         EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
         return p.string();
       },
       false, false, "cannot open: not a regular file"},
      {"link_to_a_fifo",
       [](const fs::path& p, const Reader&) {
         EXPECT_EQ(mkfifo((p.string() + ".pipe").c_str(), 0600), 0);
         fs::create_symlink(p.filename().string() + ".pipe", p);
         return p.string();
       },
       false, false, "cannot open: not a regular file"},
      {"dev_zero", [](const fs::path&, const Reader&) { return std::string("/dev/zero"); }, false,
       false, "cannot open: not a regular file"},
#endif
  };
}

void PrintTo(const Reader& reader, std::ostream* out) {
  *out << reader.name;
}
void PrintTo(const Thing& thing, std::ostream* out) {
  *out << thing.name;
}

class ReadersTest : public testing::TestWithParam<std::tuple<Reader, Thing>> {};

TEST_P(ReadersTest, RefuseWhatIsNotAFileWithinTheirCapAtOnce) {
  const auto& [reader, thing] = GetParam();
  TempDir dir;
  const std::string path = thing.make(dir.path() / "input", reader);
  Outcome outcome;
  ASSERT_TRUE(
      no_wait::returnsWithoutWaiting([&] { outcome = reader.read(path); }, {path, path + ".pipe"}))
      << "the read waited";
  EXPECT_EQ(outcome.read, thing.good);
  if (reader.tellsTooLarge) {
    EXPECT_EQ(outcome.tooLarge, thing.overCap);
  }
  if (reader.overCapReason.empty()) return;  // a reader that gives no reason
  if (thing.good) {
    EXPECT_EQ(outcome.error, "");
  } else {
    EXPECT_EQ(outcome.error, path + ": " + (thing.overCap ? reader.overCapReason : thing.reason));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadersTest, testing::Combine(testing::ValuesIn(readers()), testing::ValuesIn(things())),
    [](const auto& param) {
      return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

#ifndef _WIN32
class SwappedPathTest : public testing::TestWithParam<Reader> {};

// A path whose good file is swapped with a named pipe over and over while the
// reader reads it: each read gives the file or refuses the pipe, and none
// waits, as the reader looks at what it opened, not at the path before.
TEST_P(SwappedPathTest, NeverWaitsOnAPipeSwappedInForTheFile) {
  const Reader& reader = GetParam();
  TempDir dir;
  const fs::path path = dir.path() / "input";
  const fs::path other = dir.path() / "other";
  reader.makeGood(path);
  ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
  const no_wait::NameSwapper swapper(path.string(), other.string());
  if (!swapper.exchanges()) GTEST_SKIP() << "this file system cannot exchange two names";
  std::atomic<bool> giveUp{false};
  constexpr int kReads = 5000;
  int reads = 0;
  const bool returned = no_wait::returnsWithoutWaiting(
      [&] {
        for (int i = 0; i < kReads && !giveUp; ++i) {
          const Outcome outcome = reader.read(path.string());
          const bool refused = reader.overCapReason.empty() ||
                               outcome.error == path.string() + ": cannot open: not a regular file";
          reads += outcome.read || (!outcome.tooLarge && refused);
        }
      },
      {path.string(), other.string()}, &giveUp);
  EXPECT_TRUE(returned) << "a read waited on the pipe";
  EXPECT_EQ(reads, kReads) << "a read gave something else than the file or a refusal";
}

INSTANTIATE_TEST_SUITE_P(Table, SwappedPathTest, testing::ValuesIn(readers()),
                         [](const auto& param) { return std::string(param.param.name); });
#endif

}  // namespace
