#include "shell/sdl/saved_game.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/trace.h"
#include "replay/replay_file.h"
#include "replay/snapshot.h"
#include "shell/sdl/settings.h"
#include "shell/sdl/user_folders.h"
#include "tests/reference/game_tick.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or unsets it, for nullopt) for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::unique_ptr<MachineState> setUpMachine() {
  auto m = std::make_unique<MachineState>();
  setupMachine(*m);
  return m;
}

std::unique_ptr<MachineState> playedMachine() {
  auto m = std::make_unique<MachineState>();
  setupMachine(*m);
  Canvas canvas;
  canvas.attachBuffer(1200, 800);
  const auto out = std::make_unique<TickOutput>();
  for (int n = 0; n < 30; ++n) {
    if (n % 4 == 0) dropCoin(*m, kVkRight, *out);
    {
      const SpriteFrame frame;
      tick(*m, canvas, *out);
    }
  }
  return m;
}

class SavedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Of this process alone: another build's tests may run at the same time.
    root = fs::temp_directory_path() /
           ("zelvora-saved-" + std::to_string(getpid()) + "-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root);
    state.emplace("XDG_STATE_HOME", root.string());
  }
  void TearDown() override {
    state.reset();
    fs::remove_all(root);
  }
  fs::path root;
  std::optional<EnvVar> state;
};

TEST(SavedGamePath, FollowsXdgStateHomeElseHome) {
  const struct {
    std::optional<std::string> xdg, home;
    std::string expected;
  } cases[] = {
      {"/x/state", "/home/p", "/x/state/zelvora/machine.state"},
      {"", "/home/p", "/home/p/.local/state/zelvora/machine.state"},
      {std::nullopt, "/home/p", "/home/p/.local/state/zelvora/machine.state"},
      {"relative/state", "/home/p", "/home/p/.local/state/zelvora/machine.state"},
      {"/x/state", std::nullopt, "/x/state/zelvora/machine.state"},
      {std::nullopt, std::nullopt, ""},
      {"", "", ""},
      {std::nullopt, "relative/home", ""},
  };
  for (const auto& c : cases) {
    EnvVar xdg("XDG_STATE_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(savedGamePath(), c.expected)
        << "XDG_STATE_HOME=" << c.xdg.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
  }
}

// One function decides both folders: a variable that is unset, empty or
// relative gives no place, and when none is left the reason says which.
TEST(UserFolder, AbsoluteFoldersOnlyAndTheReasonWhenNone) {
  const struct {
    std::optional<std::string> xdg, home;
    std::string state, config, whyNone;
  } cases[] = {
      {"/x", "/h", "/x/zelvora", "/x/zelvora", ""},
      {"rel", "/h", "/h/.local/state/zelvora", "/h/.config/zelvora", ""},
      {std::nullopt, "/h", "/h/.local/state/zelvora", "/h/.config/zelvora", ""},
      {"/x", "rel", "/x/zelvora", "/x/zelvora", ""},
      {std::nullopt, std::nullopt, "", "", "neither XDG_@ nor HOME is set"},
      {"", "", "", "", "neither XDG_@ nor HOME is set"},
      {std::nullopt, "relative/home", "", "",
       "XDG_@ is not set and HOME is not an absolute path ('relative/home')"},
      {"./rel", "~/home", "", "",
       "XDG_@ is not an absolute path ('./rel') and HOME is not an absolute path ('~/home')"},
      {"s", std::nullopt, "", "", "XDG_@ is not an absolute path ('s') and HOME is not set"},
  };
  for (const auto& c : cases) {
    EnvVar stateHome("XDG_STATE_HOME", c.xdg);
    EnvVar configHome("XDG_CONFIG_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    const std::string shown =
        "XDG_*_HOME=" + c.xdg.value_or("(unset)") + " HOME=" + c.home.value_or("(unset)");
    for (const UserFiles kind : {UserFiles::State, UserFiles::Config}) {
      const bool state = kind == UserFiles::State;
      std::string why = c.whyNone;
      if (const size_t at = why.find('@'); at != std::string::npos) {
        why.replace(at, 1, state ? "STATE_HOME" : "CONFIG_HOME");
      }
      const UserFolder folder = userFolder(kind);
      EXPECT_EQ(folder.path, state ? c.state : c.config) << shown;
      EXPECT_EQ(folder.whyNone, why) << shown;
    }
    EXPECT_EQ(savedGamePath().empty(), c.state.empty()) << shown;
    EXPECT_EQ(settingsPath().empty(), c.config.empty()) << shown;
  }
}

// Without a place the messages say why, not that nothing is set.
TEST(UserFolder, ARelativeHomeIsNamedWhenSavingFails) {
  EnvVar stateHome("XDG_STATE_HOME", std::nullopt);
  EnvVar configHome("XDG_CONFIG_HOME", std::nullopt);
  EnvVar home("HOME", "relative/home");
  std::string error;
  EXPECT_FALSE(saveGame(savedGamePath(), *setUpMachine(), 0, error));
  EXPECT_EQ(error,
            "zelvora: no place to save the machine (XDG_STATE_HOME is not set and HOME is not "
            "an absolute path ('relative/home'))");
  EXPECT_EQ(settingsPath(), "");
  EXPECT_FALSE(saveSettings(settingsPath(), Settings{}, error));
  EXPECT_EQ(error,
            "zelvora: cannot save the settings: XDG_CONFIG_HOME is not set and HOME is not an "
            "absolute path ('relative/home')");
}

TEST_F(SavedGame, SavesIntoNewPrivateFoldersAndResumesExactly) {
  const std::string path = savedGamePath();
  ASSERT_EQ(path, (root / "zelvora" / "machine.state").string());
  const auto original = playedMachine();
  std::string error;
  ASSERT_TRUE(saveGame(path, *setUpMachine(), 0, error)) << error;
  ASSERT_TRUE(saveGame(path, *original, 30, error)) << error;  // replaces the first
  struct stat folder {};
  ASSERT_EQ(stat((root / "zelvora").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root / "zelvora")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"machine.state"});  // no temporary file left

  auto resumed = std::make_unique<MachineState>();
  int64_t tick = 0;
  std::string message;
  ASSERT_EQ(resumeSavedGame(path, *resumed, tick, message), ResumeOutcome::Resumed);
  EXPECT_EQ(tick, 30);
  EXPECT_EQ(message, "");
  EXPECT_EQ(traceLine(*resumed, tick, {}), traceLine(*original, 30, {}));
}

TEST_F(SavedGame, NoFileMeansNoSave) {
  auto m = std::make_unique<MachineState>();
  int64_t tick = 5;
  std::string message;
  EXPECT_EQ(resumeSavedGame((root / "zelvora" / "machine.state").string(), *m, tick, message),
            ResumeOutcome::NoSave);
  EXPECT_EQ(tick, 5);
  EXPECT_EQ(message, "");
}

// Whatever cannot be resumed is kept aside whole as machine.state.bad (an
// older one there makes way), said in one line, and the machine is untouched.
TEST_F(SavedGame, BadFilesAreKeptAsideAndNothingIsLoaded) {
  const fs::path folder = root / "zelvora";
  const fs::path path = folder / "machine.state";
  std::vector<uint8_t> good = encodeSnapshot(*playedMachine(), 30);
  const std::string whole(good.begin(), good.end());
  std::string flipped = whole;
  flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x10);
  std::string newer = whole;
  newer[8] = 2;  // the version
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"truncated", whole.substr(0, whole.size() - 9), "truncated"},
      {"corrupt", flipped, "checksum mismatch"},
      {"newer", newer, "version 2 is newer"},
      {"a replay", "# Zelvora replay: <tick> <key>\n3 right\n", "not a Zelvora snapshot"},
      {"empty", "", "empty"},
  };
  fs::create_directories(folder);
  writeAll(folder / "machine.state.bad", "an older bad file");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeAll(path, c.bytes);
    auto m = std::make_unique<MachineState>();
    setupMachine(*m);
    const std::string before = traceLine(*m, 0, {});
    int64_t tick = 5;
    std::string message;
    ASSERT_EQ(resumeSavedGame(path.string(), *m, tick, message), ResumeOutcome::SetAside);
    EXPECT_EQ(tick, 5);
    EXPECT_EQ(traceLine(*m, 0, {}), before);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readAll(folder / "machine.state.bad"), c.bytes);
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_NE(message.find(path.string() + ": "), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("machine.state.bad"), std::string::npos) << message;
  }
}

// A save at the last tick a machine reaches resumes there.
TEST_F(SavedGame, TheLastTickSavesAndResumes) {
  const std::string path = savedGamePath();
  const auto original = playedMachine();
  std::string error;
  ASSERT_TRUE(saveGame(path, *original, kMaxTicks, error)) << error;
  auto resumed = std::make_unique<MachineState>();
  int64_t tick = 0;
  std::string message;
  ASSERT_EQ(resumeSavedGame(path, *resumed, tick, message), ResumeOutcome::Resumed) << message;
  EXPECT_EQ(tick, kMaxTicks);
  EXPECT_EQ(traceLine(*resumed, tick, {}), traceLine(*original, kMaxTicks, {}));
}

// Saves killed mid-write leave machine.state.tmp<pid> behind; the next start
// removes those of processes that are gone, and nothing else: not a running
// game's save in progress, not another file of the folder.
TEST_F(SavedGame, StaleTemporaryFilesOfGoneSavesAreRemoved) {
  const fs::path folder = root / "zelvora";
  const std::string path = (folder / "machine.state").string();
  fs::create_directories(folder);
  // A process that has surely ended: a child that exited and was waited for.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string gone = std::to_string(child);
  const std::string self = std::to_string(getpid());
  const std::string parent = std::to_string(getppid());
  const struct {
    std::string name;
    bool stays;
  } files[] = {
      {"machine.state", true},
      {"machine.state.tmp" + gone, false},
      {"machine.state.tmp" + self, true},    // this process: a save in progress
      {"machine.state.tmp" + parent, true},  // a running process
      {"machine.state.bad", true},
      {"machine.state.tmp", true},
      {"machine.state.tmp" + gone + "x", true},
      {"machine.state.tmp-" + gone, true},
      {"other.state.tmp" + gone, true},
      {"machine.state.bad.tmp" + gone, true},
      {"settings.tmp" + gone, true},
  };
  for (const auto& f : files) writeAll(folder / f.name, "x");
  fs::create_directory(root / "elsewhere");
  writeAll(root / "elsewhere" / ("machine.state.tmp" + gone), "x");
  fs::create_directory(folder / ("machine.state.tmp" + gone + "0"));  // a folder, not a save

  removeStaleSaveFiles(path);
  for (const auto& f : files) EXPECT_EQ(fs::exists(folder / f.name), f.stays) << f.name;
  EXPECT_TRUE(fs::exists(root / "elsewhere" / ("machine.state.tmp" + gone)));
  EXPECT_TRUE(fs::is_directory(folder / ("machine.state.tmp" + gone + "0")));

  // No folder yet, or no place at all: nothing to do, and no harm.
  removeStaleSaveFiles((root / "absent" / "machine.state").string());
  removeStaleSaveFiles("");
}

TEST_F(SavedGame, SavingSaysWhyItCannot) {
  writeAll(root / "zelvora", "a file where the folder should be");
  std::string error;
  EXPECT_FALSE(saveGame(savedGamePath(), *playedMachine(), 30, error));
  EXPECT_NE(error.find((root / "zelvora").string()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_FALSE(saveGame("", *playedMachine(), 30, error));
  EXPECT_NE(error, "");
}

}  // namespace

// The refill clock goes beside the machine and comes back with it, so a
// restart neither resets nor skips it; a clock of another save, or a bad
// one, is not taken (the clock starts afresh).
TEST_F(SavedGame, TheRefillClockResumesWithTheMachine) {
  const std::string path = savedGamePath();
  std::string error;
  ASSERT_TRUE(saveGame(path, *playedMachine(), 30, error)) << error;
  ASSERT_TRUE(saveRefillClock(path, RefillClock{97}, 30, error)) << error;
  EXPECT_EQ(refillClockPath(path), path + ".refill");
  EXPECT_EQ(resumeRefillClock(path, 30), RefillClock{97});
  EXPECT_EQ(resumeRefillClock(path, 31), RefillClock{});  // saved with another machine
  EXPECT_EQ(resumeRefillClock("", 30), RefillClock{});

  // The game's loop: a clock resumed after a restart goes on where it was.
  RefillClock running;
  for (int n = 0; n < 40; ++n) refillClockTick(running, 3);
  ASSERT_TRUE(saveRefillClock(path, running, 70, error)) << error;
  RefillClock resumed = resumeRefillClock(path, 70);
  EXPECT_EQ(resumed, running);
  for (int n = 0; n < 111; ++n) {
    EXPECT_EQ(refillClockTick(resumed, 3).medals, refillClockTick(running, 3).medals) << n;
  }
  EXPECT_EQ(resumed.ticksLeft, 150);  // the medal came 150 ticks after the start, at tick 151

  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"garbage", "\x01\x02zelvora"},
      {"out of range", "zelvora-refill 1 tick=70 left=9999\n"},
      {"too large", std::string(4096, '7')},
  };
  for (const auto& b : bad) {
    std::ofstream(path + ".refill", std::ios::binary) << b.bytes;
    EXPECT_EQ(resumeRefillClock(path, 70), RefillClock{}) << b.name;
  }
  fs::remove(path + ".refill");
  fs::create_directory(path + ".refill");
  EXPECT_EQ(resumeRefillClock(path, 70), RefillClock{});
  EXPECT_FALSE(saveRefillClock(path, running, 70, error));
  EXPECT_NE(error.find("cannot save the refill clock"), std::string::npos) << error;
}
