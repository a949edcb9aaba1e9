// The SDL2 backend against SDL's "disk" audio driver, which writes what the
// device plays to a raw PCM file, and the "dummy" driver, which discards it.
#include "sound/cue_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sound/cue.h"

namespace {

namespace fs = std::filesystem;

struct WaveFormat {
  const char* label;
  int32_t rate;
  int32_t channels;
  int32_t bits;
};

void putLe(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A PCM wave of a 440 Hz tone, or of silence.
void writeWave(const fs::path& path, const WaveFormat& format, double seconds, bool tone) {
  const auto frames = static_cast<uint32_t>(format.rate * seconds);
  const uint32_t bytesPerFrame = static_cast<uint32_t>(format.channels * format.bits / 8);
  const uint32_t dataBytes = frames * bytesPerFrame;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  putLe(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, static_cast<uint32_t>(format.channels), 2);
  putLe(out, static_cast<uint32_t>(format.rate), 4);
  putLe(out, static_cast<uint32_t>(format.rate) * bytesPerFrame, 4);
  putLe(out, bytesPerFrame, 2);
  putLe(out, static_cast<uint32_t>(format.bits), 2);
  out.write("data", 4);
  putLe(out, dataBytes, 4);
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const double value = tone ? std::sin(2 * M_PI * 440 * frame / format.rate) * 0.5 : 0;
    for (int32_t channel = 0; channel < format.channels; ++channel) {
      if (format.bits == 8) {
        putLe(out, static_cast<uint32_t>(128 + std::lround(value * 127)), 1);
      } else {
        putLe(out, static_cast<uint32_t>(std::lround(value * 32767)) & 0xFFFF, 2);
      }
    }
  }
}

struct SdlCue : testing::Test {
  fs::path dir;
  fs::path output;

  void SetUp() override {
    std::string name = std::string("zelvora-cue-") + std::to_string(getpid()) + "-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir = fs::temp_directory_path() / name;
    fs::create_directories(dir);
    output = dir / "out.raw";
    useDriver("disk");
  }
  void TearDown() override {
    shutdownCues();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void useDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  }
  std::vector<char> played() const {
    std::ifstream in(output, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Waits (up to about 2 s, for SDL's audio thread) until the output holds a
  // non-zero byte.
  bool waitForSound() const {
    for (int attempt = 0; attempt < 100; ++attempt) {
      for (const char byte : played()) {
        if (byte != 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits (up to about 4 s) until the output holds at least `bytes` bytes.
  void waitForOutput(size_t bytes) const {
    for (int attempt = 0; attempt < 200 && played().size() < bytes; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

class SdlCueFormat : public SdlCue, public testing::WithParamInterface<WaveFormat> {};

TEST_P(SdlCueFormat, WaveIsPlayed) {
  const fs::path wave = dir / "coin.wav";
  writeWave(wave, GetParam(), 0.3, true);
  playCue(wave.c_str());
  EXPECT_TRUE(waitForSound());
}

INSTANTIATE_TEST_SUITE_P(Table, SdlCueFormat,
                         testing::Values(WaveFormat{"Mono16At22050", 22050, 1, 16},
                                         WaveFormat{"Stereo16At44100", 44100, 2, 16},
                                         WaveFormat{"Mono8At11025", 11025, 1, 8}),
                         [](const testing::TestParamInfo<WaveFormat>& testParam) {
                           return std::string(testParam.param.label);
                         });

// A long tone cut at once by a silent cue leaves at most a moment of tone.
TEST_F(SdlCue, NewCueCutsThePlayingOne) {
  const WaveFormat format{"", 22050, 1, 16};
  const fs::path tone = dir / "s.wav";
  const fs::path quiet = dir / "stop.wav";
  writeWave(tone, format, 3.0, true);
  writeWave(quiet, format, 0.1, false);
  playCue(tone.c_str());
  playCue(quiet.c_str());
  // One second of output, whatever the device's format.
  const size_t oneSecond = 22050 * 2;
  waitForOutput(oneSecond);
  const std::vector<char> samples = played();
  ASSERT_GE(samples.size(), oneSecond);
  size_t loud = 0;
  for (const char byte : samples) loud += byte != 0;
  EXPECT_LT(loud, oneSecond / 4) << "the tone went on after the cut";
}

struct BadFile {
  const char* label;
  const char* contents;  // null: the file does not exist
};

class SdlCueBadFile : public SdlCue, public testing::WithParamInterface<BadFile> {};

// A file that cannot be played is silent, and the next good cue still plays.
TEST_P(SdlCueBadFile, IsSilentAndLaterCuesPlay) {
  const fs::path bad = dir / "bad.wav";
  if (GetParam().contents != nullptr) std::ofstream(bad, std::ios::binary) << GetParam().contents;
  playCue(bad.c_str());
  playCue(bad.c_str());
  waitForOutput(4096);
  for (const char byte : played()) ASSERT_EQ(byte, 0);
  const fs::path wave = dir / "in.wav";
  writeWave(wave, WaveFormat{"", 22050, 1, 16}, 0.3, true);
  playCue(wave.c_str());
  EXPECT_TRUE(waitForSound());
}

INSTANTIATE_TEST_SUITE_P(Table, SdlCueBadFile,
                         testing::Values(BadFile{"Missing", nullptr}, BadFile{"Empty", ""},
                                         BadFile{"TruncatedHeader", "RIFF\x10\x00\x00\x00WAVEfm"},
                                         BadFile{"NotAWave", "this is not a wave file"}),
                         [](const testing::TestParamInfo<BadFile>& testParam) {
                           return std::string(testParam.param.label);
                         });

TEST_F(SdlCue, DummyDriverTakesCues) {
  useDriver("dummy");
  const fs::path wave = dir / "magic.wav";
  writeWave(wave, WaveFormat{"", 22050, 1, 16}, 0.2, true);
  playCue(wave.c_str());
  playCue(wave.c_str());
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_FALSE(fs::exists(output));
}

// The SDL shell initialises video itself; cues open audio beside it and
// closing them leaves video running.
TEST_F(SdlCue, WorksBesideSdlVideo) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
  const fs::path wave = dir / "goal.wav";
  writeWave(wave, WaveFormat{"", 22050, 1, 16}, 0.3, true);
  playCue(wave.c_str());
  EXPECT_TRUE(waitForSound());
  shutdownCues();
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  SDL_Quit();
}

}  // namespace
