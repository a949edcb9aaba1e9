// Bounded reading of a cue's file and the checks on its wave header.
#include "sound/cue_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

void putLe(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void putId(Bytes& out, const char* id) {
  out.insert(out.end(), id, id + 4);
}

Bytes formatChunk(uint32_t channels, uint32_t rate) {
  Bytes out;
  putId(out, "fmt ");
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, channels, 2);
  putLe(out, rate, 4);
  putLe(out, rate * channels * 2, 4);
  putLe(out, channels * 2, 2);
  putLe(out, 16, 2);
  return out;
}

Bytes chunk(const char* id, uint32_t claimed, size_t present) {
  Bytes out;
  putId(out, id);
  putLe(out, claimed, 4);
  out.resize(out.size() + present, 0x11);
  return out;
}

Bytes riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  putId(body, "WAVE");
  for (const Bytes& part : chunks) body.insert(body.end(), part.begin(), part.end());
  Bytes out;
  putId(out, "RIFF");
  putLe(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

uint32_t le32(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

struct HeaderCase {
  const char* label;
  Bytes bytes;
  bool accepted;
};

class CueWaveHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(CueWaveHeader, IsAcceptedOnlyWithinACuesBounds) {
  Bytes bytes = GetParam().bytes;
  EXPECT_EQ(checkCueWave(bytes.data(), bytes.size()), GetParam().accepted);
}

const Bytes kGood = riff({formatChunk(1, 22050), chunk("data", 100, 100)});

INSTANTIATE_TEST_SUITE_P(
    Table, CueWaveHeader,
    testing::Values(
        HeaderCase{"Mono22050", kGood, true},
        HeaderCase{"Stereo8000", riff({formatChunk(2, 8000), chunk("data", 8, 8)}), true},
        HeaderCase{"Mono96000", riff({formatChunk(1, 96000), chunk("data", 8, 8)}), true},
        HeaderCase{"EmptyData", riff({formatChunk(1, 22050), chunk("data", 0, 0)}), true},
        // An odd-length chunk is padded to even before the next one.
        HeaderCase{"OddChunkBeforeData",
                   riff({formatChunk(1, 22050), chunk("LIST", 3, 4), chunk("data", 8, 8)}), true},
        HeaderCase{"RateOf1Hz", riff({formatChunk(1, 1), chunk("data", 100, 100)}), false},
        HeaderCase{"RateJustBelow", riff({formatChunk(1, 7999), chunk("data", 8, 8)}), false},
        HeaderCase{"RateJustAbove", riff({formatChunk(1, 96001), chunk("data", 8, 8)}), false},
        HeaderCase{"RateWithTopBitSet", riff({formatChunk(1, 0x80005622), chunk("data", 8, 8)}),
                   false},
        HeaderCase{"NoChannels", riff({formatChunk(0, 22050), chunk("data", 8, 8)}), false},
        HeaderCase{"ThreeChannels", riff({formatChunk(3, 22050), chunk("data", 8, 8)}), false},
        HeaderCase{"DataBeforeFormat", riff({chunk("data", 8, 8), formatChunk(1, 22050)}), false},
        HeaderCase{"NoData", riff({formatChunk(1, 22050)}), false},
        HeaderCase{"ShortFormat", riff({chunk("fmt ", 8, 8), chunk("data", 8, 8)}), false},
        HeaderCase{"FormatCutShort", Bytes(kGood.begin(), kGood.begin() + 30), false},
        // A chunk length that runs past the end (and past 32 bits when padded).
        HeaderCase{"ChunkPastTheEnd",
                   riff({formatChunk(1, 22050), chunk("LIST", 0xFFFFFFFF, 4), chunk("data", 8, 8)}),
                   false},
        HeaderCase{"NotRiff", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        HeaderCase{"NotWave", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
        HeaderCase{"TooShort", Bytes{'R', 'I', 'F', 'F'}, false},
        HeaderCase{"Empty", Bytes{}, false}),
    [](const testing::TestParamInfo<HeaderCase>& testParam) {
      return std::string(testParam.param.label);
    });

// A data chunk (or RIFF size) claiming more than the file holds is cut to
// what is there, so no decoder sizes a buffer from the claim.
TEST(CueWaveHeader, ClaimsBeyondTheFileAreCutToIt) {
  Bytes bytes = riff({formatChunk(1, 22050), chunk("data", 0xFFFFFFF0, 10)});
  const size_t dataLengthAt = 12 + 24 + 4;
  bytes[4] = 0xFF;
  bytes[5] = 0xFF;
  bytes[6] = 0xFF;
  bytes[7] = 0x7F;
  ASSERT_TRUE(checkCueWave(bytes.data(), bytes.size()));
  EXPECT_EQ(le32(bytes, dataLengthAt), 10u);
  EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);

  // Honest lengths are left alone.
  Bytes honest = kGood;
  ASSERT_TRUE(checkCueWave(honest.data(), honest.size()));
  EXPECT_EQ(honest, kGood);
}

struct CueFiles : testing::Test {
  fs::path dir;
  void SetUp() override {
    // One folder, not nested: a parameterised test's name holds a '/'.
    std::string name = std::string("zelvora-cue-file-") + std::to_string(getpid()) + "-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

struct FileCase {
  const char* label;
  std::function<void(const fs::path&)> make;  // makes the thing at the path
  CueFileStatus status;
};

void writeBytes(const fs::path& path, size_t size) {
  std::ofstream out(path, std::ios::binary);
  const std::string bytes(size, 'x');
  out << bytes;
}

void makeSparse(const fs::path& path, int64_t size) {
  writeBytes(path, 0);
  fs::resize_file(path, static_cast<uintmax_t>(size));
}

class CueFileKinds : public CueFiles, public testing::WithParamInterface<FileCase> {};

// Both the look without opening and the bounded read tell each kind of thing
// apart; neither blocks on a pipe nor reads a device or a huge file.
TEST_P(CueFileKinds, AreToldApartWithoutBlocking) {
  const fs::path path = dir / "cue.wav";
  if (GetParam().make) GetParam().make(path);
  FileStamp looked;
  EXPECT_EQ(statCueFile(path.c_str(), looked), GetParam().status);
  Bytes bytes{1, 2, 3};
  FileStamp read;
  EXPECT_EQ(readCueFile(path.c_str(), bytes, read), GetParam().status);
  if (GetParam().status == CueFileStatus::Ok) {
    EXPECT_EQ(read, looked);
    EXPECT_EQ(static_cast<uint64_t>(bytes.size()), read.size);
  } else {
    EXPECT_TRUE(bytes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CueFileKinds,
    testing::Values(
        FileCase{"Missing", nullptr, CueFileStatus::Missing},
        FileCase{"Small", [](const fs::path& p) { writeBytes(p, 100); }, CueFileStatus::Ok},
        FileCase{"Empty", [](const fs::path& p) { writeBytes(p, 0); }, CueFileStatus::Ok},
        FileCase{"AtTheLimit", [](const fs::path& p) { makeSparse(p, kMaxCueFileBytes); },
                 CueFileStatus::Ok},
        FileCase{"JustOverTheLimit", [](const fs::path& p) { makeSparse(p, kMaxCueFileBytes + 1); },
                 CueFileStatus::TooLarge},
        FileCase{"Huge", [](const fs::path& p) { makeSparse(p, int64_t{5} << 30); },
                 CueFileStatus::TooLarge},
        FileCase{"NamedPipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                 CueFileStatus::NotRegular},
        FileCase{"Directory", [](const fs::path& p) { fs::create_directory(p); },
                 CueFileStatus::NotRegular},
        FileCase{"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                 CueFileStatus::NotRegular},
        FileCase{"LinkToSmallFile",
                 [](const fs::path& p) {
                   writeBytes(p.parent_path() / "real.wav", 10);
                   fs::create_symlink("real.wav", p);
                 },
                 CueFileStatus::Ok},
        FileCase{"DanglingLink", [](const fs::path& p) { fs::create_symlink("nowhere.wav", p); },
                 CueFileStatus::Missing}),
    [](const testing::TestParamInfo<FileCase>& testParam) {
      return std::string(testParam.param.label);
    });

}  // namespace
