// The SDL2 backend against SDL's "disk" audio driver, which writes what the
// device plays to a raw PCM file, and the "dummy" driver, which discards it.
#include "sound/cue_sdl.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalog/cues.h"
#include "sound/cue.h"
#include "sound/cue_file.h"

namespace {

namespace fs = std::filesystem;

struct WaveFormat {
  const char* label;
  int32_t rate;
  int32_t channels;
  int32_t bits;
};

void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Offsets in the canonical 44-byte header waveBytes writes.
constexpr size_t kChannelsAt = 22;
constexpr size_t kRateAt = 24;
constexpr size_t kDataLengthAt = 40;

// A PCM wave of a 440 Hz tone, or of silence.
std::string waveBytes(const WaveFormat& format, double seconds, bool tone) {
  const auto frames = static_cast<uint32_t>(format.rate * seconds);
  const uint32_t bytesPerFrame = static_cast<uint32_t>(format.channels * format.bits / 8);
  const uint32_t dataBytes = frames * bytesPerFrame;
  std::string out = "RIFF";
  putLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, static_cast<uint32_t>(format.channels), 2);
  putLe(out, static_cast<uint32_t>(format.rate), 4);
  putLe(out, static_cast<uint32_t>(format.rate) * bytesPerFrame, 4);
  putLe(out, bytesPerFrame, 2);
  putLe(out, static_cast<uint32_t>(format.bits), 2);
  out += "data";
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
  return out;
}

void patchLe(std::string& bytes, size_t at, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void writeWave(const fs::path& path, const WaveFormat& format, double seconds, bool tone) {
  writeFile(path, waveBytes(format, seconds, tone));
}

// The process's peak resident memory, in MiB.
long peakMemoryMib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

const WaveFormat kMono16{"", 22050, 1, 16};

// A cue long enough that the device is still playing it when the next cue
// comes, however slow the machine.
constexpr double kLongCue = kMaxCueSeconds - 1;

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
                         testing::Values(WaveFormat{"Mono16At8000", 8000, 1, 16},
                                         WaveFormat{"Mono16At22050", 22050, 1, 16},
                                         WaveFormat{"Stereo16At44100", 44100, 2, 16},
                                         WaveFormat{"Mono8At11025", 11025, 1, 8},
                                         WaveFormat{"Stereo16At96000", 96000, 2, 16}),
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

// Ways a cue can fail to play, each made at the given path.
struct FailingCue {
  const char* label;
  std::function<void(const fs::path&)> make;
};

std::string patched(std::string bytes, size_t at, uint32_t value, int count) {
  patchLe(bytes, at, value, count);
  return bytes;
}

class SdlCueFailure : public SdlCue, public testing::WithParamInterface<FailingCue> {};

// A cue that cannot play cuts the playing one all the same, queues nothing,
// and is refused before anything large is read, decoded or converted.
TEST_P(SdlCueFailure, CutsThePlayingCueAndQueuesNothing) {
  useDriver("dummy");
  const fs::path tone = dir / "goal.wav";
  writeWave(tone, kMono16, kLongCue, true);
  const fs::path bad = dir / "bad.wav";
  if (GetParam().make) GetParam().make(bad);

  playCue(tone.c_str());
  ASSERT_GT(queuedCueBytes(), 0u) << "no device to test with";
  const long before = peakMemoryMib();
  playCue(bad.c_str());
  EXPECT_EQ(queuedCueBytes(), 0u) << "the playing cue was not cut";
  EXPECT_LT(peakMemoryMib() - before, 32) << "a refused cue took memory";

  // The same again once the failure is known, then a good cue plays.
  playCue(tone.c_str());
  ASSERT_GT(queuedCueBytes(), 0u);
  playCue(bad.c_str());
  EXPECT_EQ(queuedCueBytes(), 0u);
  playCue(tone.c_str());
  EXPECT_GT(queuedCueBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SdlCueFailure,
    testing::Values(
        FailingCue{"Missing", nullptr},
        FailingCue{"Empty", [](const fs::path& p) { writeFile(p, ""); }},
        FailingCue{"NotAWave", [](const fs::path& p) { writeFile(p, "this is not a wave file"); }},
        FailingCue{
            "HeaderOnly",
            [](const fs::path& p) { writeFile(p, waveBytes(kMono16, 0, true).substr(0, 30)); }},
        // 0.3 s of samples that a 1 Hz header would make hours long.
        FailingCue{"RateOf1Hz",
                   [](const fs::path& p) {
                     writeFile(p, patched(waveBytes(kMono16, 0.3, true), kRateAt, 1, 4));
                   }},
        FailingCue{"RateBelowACue",
                   [](const fs::path& p) {
                     writeFile(p, waveBytes(WaveFormat{"", 7999, 1, 16}, 0.3, true));
                   }},
        FailingCue{"RateAboveACue",
                   [](const fs::path& p) {
                     writeFile(p, waveBytes(WaveFormat{"", 192000, 1, 16}, 0.3, true));
                   }},
        FailingCue{"SixChannels",
                   [](const fs::path& p) {
                     writeFile(p, waveBytes(WaveFormat{"", 22050, 6, 16}, 0.3, true));
                   }},
        FailingCue{"LongerThanACue",
                   [](const fs::path& p) {
                     writeFile(p, waveBytes(WaveFormat{"", 8000, 1, 8}, kMaxCueSeconds + 1, true));
                   }},
        // A valid header before gigabytes of (sparse) samples.
        FailingCue{"HugeFile",
                   [](const fs::path& p) {
                     writeFile(
                         p, patched(waveBytes(kMono16, 0.1, true), kDataLengthAt, 0xFFFFFF00u, 4));
                     fs::resize_file(p, uintmax_t{3} << 30);
                   }},
        FailingCue{"Directory", [](const fs::path& p) { fs::create_directory(p); }},
        FailingCue{"NamedPipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        FailingCue{"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }}),
    [](const testing::TestParamInfo<FailingCue>& testParam) {
      return std::string(testParam.param.label);
    });

// A wave whose data chunk claims more than the file holds plays what is there.
TEST_F(SdlCue, DataCutShortPlaysWhatIsThere) {
  const fs::path wave = dir / "coin.wav";
  writeFile(wave, patched(waveBytes(kMono16, 0.3, true), kDataLengthAt, 0xFFFFFFF0u, 4));
  playCue(wave.c_str());
  EXPECT_TRUE(waitForSound());
}

// Sets the file's modification time (to the nanosecond).
void setMtime(const fs::path& path, const timespec& when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec mtimeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mtim;
}

// A kept cue is not read again while its file is unchanged: a file rewritten
// behind the cache's back (same inode, size and time) still plays the kept
// sound, until its time moves.
TEST_F(SdlCue, UnchangedFileIsNotReadAgain) {
  useDriver("dummy");
  const fs::path wave = dir / "magic.wav";
  writeFile(wave, waveBytes(kMono16, kLongCue, true));
  playCue(wave.c_str());
  ASSERT_GT(queuedCueBytes(), 0u) << "no device to test with";
  const uint64_t opened = cueFilesOpened();

  playCue(wave.c_str());
  EXPECT_EQ(cueFilesOpened(), opened) << "the unchanged file was read again";
  EXPECT_GT(queuedCueBytes(), 0u);

  const timespec written = mtimeOf(wave);
  setMtime(wave, timespec{written.tv_sec, (written.tv_nsec + 1) % 1000000000});
  playCue(wave.c_str());
  EXPECT_EQ(cueFilesOpened(), opened + 1) << "the changed file was not read again";
}

// startCues reads the game's cues from the working directory; playing them
// afterwards opens no file, until one of them changes.
TEST_F(SdlCue, StartReadsTheGameCuesSoPlayingThemReadsNoFile) {
  useDriver("dummy");
  for (const char* name : kCueFiles) writeWave(dir / name, kMono16, kLongCue, true);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const uint64_t before = cueFilesOpened();
  startCues();
  const uint64_t started = cueFilesOpened();
  EXPECT_EQ(started - before, kCueCount);
  for (const char* name : kCueFiles) {
    playCue(name);
    EXPECT_GT(queuedCueBytes(), 0u) << name;
  }
  EXPECT_EQ(cueFilesOpened(), started);

  const char* changed = cueFile(CueId::Payout);
  setMtime(changed, timespec{mtimeOf(changed).tv_sec + 1, 0});
  playCue(changed);
  EXPECT_EQ(cueFilesOpened(), started + 1);
  fs::current_path(previous);
}

struct Replacement {
  const char* label;
  // Puts `bytes` at `path` in place of the file there, whose time was `old`.
  std::function<void(const fs::path& path, const std::string& bytes, const timespec& old)> apply;
};

class SdlCueReplaced : public SdlCue, public testing::WithParamInterface<Replacement> {};

// A file changed in any of these ways is read again at its next cue, in both
// directions: a bad file made good plays, a good file made bad plays nothing.
TEST_P(SdlCueReplaced, IsPickedUpAtTheNextCue) {
  useDriver("dummy");
  const fs::path wave = dir / "in.wav";
  const std::string tone = waveBytes(kMono16, kLongCue, true);
  const std::string junk(tone.size(), 'x');
  writeFile(wave, tone);
  playCue(wave.c_str());
  ASSERT_GT(queuedCueBytes(), 0u) << "no device to test with";

  GetParam().apply(wave, junk, mtimeOf(wave));
  playCue(wave.c_str());
  EXPECT_EQ(queuedCueBytes(), 0u) << "the bad file was not picked up";

  GetParam().apply(wave, tone, mtimeOf(wave));
  playCue(wave.c_str());
  EXPECT_GT(queuedCueBytes(), 0u) << "the good file was not picked up";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SdlCueReplaced,
    testing::Values(
        // Same inode and size, a later time.
        Replacement{"RewrittenLater",
                    [](const fs::path& path, const std::string& bytes, const timespec& old) {
                      writeFile(path, bytes);
                      setMtime(path, timespec{old.tv_sec + 1, old.tv_nsec});
                    }},
        // Same inode and size, a time one nanosecond on.
        Replacement{"RewrittenANanosecondLater",
                    [](const fs::path& path, const std::string& bytes, const timespec& old) {
                      writeFile(path, bytes);
                      setMtime(path, timespec{old.tv_sec, (old.tv_nsec + 1) % 1000000000});
                    }},
        // Same inode and time, two bytes longer each time.
        Replacement{"RewrittenResized",
                    [](const fs::path& path, const std::string& bytes, const timespec& old) {
                      const size_t grown = fs::file_size(path) + 2 - bytes.size();
                      writeFile(path, bytes + std::string(grown, '\0'));
                      setMtime(path, old);
                    }},
        // Same size and time, another inode.
        Replacement{"RenamedOver",
                    [](const fs::path& path, const std::string& bytes, const timespec& old) {
                      const fs::path fresh = path.parent_path() / "fresh.wav";
                      writeFile(fresh, bytes);
                      setMtime(fresh, old);
                      fs::rename(fresh, path);
                    }}),
    [](const testing::TestParamInfo<Replacement>& testParam) {
      return std::string(testParam.param.label);
    });

// Points fd 2 at a file until `finish` returns what was written to it.
struct CapturedStderr {
  fs::path file;
  int saved = -1;

  explicit CapturedStderr(fs::path path) : file(std::move(path)) {
    std::fflush(stderr);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    saved = dup(2);
    dup2(fd, 2);
    close(fd);
  }
  std::string finish() {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

struct NoDevice {
  const char* label;
  const char* driver;  // null: SDL picks one
  bool mayOpen;        // on a machine with sound hardware the device may open
};

class SdlCueNoDevice : public SdlCue, public testing::WithParamInterface<NoDevice> {};

// Without an audio device the game says so in one line, once, and nothing
// the audio libraries print while they are probed reaches stderr.
TEST_P(SdlCueNoDevice, SaysSoOnceInOneLine) {
  if (GetParam().driver != nullptr) {
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  const fs::path wave = dir / "coin.wav";
  writeWave(wave, kMono16, kLongCue, true);
  CapturedStderr captured(dir / "stderr.txt");
  playCue(wave.c_str());
  const bool opened = queuedCueBytes() > 0;
  playCue(wave.c_str());
  playCue(wave.c_str());
  const std::string text = captured.finish();
  if (opened) {
    ASSERT_TRUE(GetParam().mayOpen) << "a device opened with driver " << GetParam().driver;
    GTEST_SKIP() << "this machine has an audio device";
  }
  const std::string head = "zelvora: no audio device (";
  const std::string end = "); the game runs without sound\n";
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  ASSERT_GE(text.size(), head.size() + end.size()) << text;
  EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, SdlCueNoDevice,
                         testing::Values(NoDevice{"DriverUnset", nullptr, true},
                                         NoDevice{"Alsa", "alsa", true},
                                         NoDevice{"NoSuchDriver", "no-such-driver", false}),
                         [](const testing::TestParamInfo<NoDevice>& testParam) {
                           return std::string(testParam.param.label);
                         });

}  // namespace
