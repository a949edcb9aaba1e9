#include "shell/sdl/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../bitmap/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ParseCase {
  const char* name;
  const char* text;
  Settings want;
  const char* warning;  // a part of the warning, or "" for none
};

TEST(Settings, ParsesGoodLinesAndIgnoresBadOnesWithOneWarning) {
  const ParseCase cases[] = {
      {"empty", "", Settings{}, ""},
      {"every key", "muted=1\nchosen-scale=3\nseen-how-to-play=1\n", {true, 3, true}, ""},
      {"spaces, CRLF, comments", "# mine\r\n  muted = 1 \r\n\n\tchosen-scale=8\r\n", {true, 8, false}, ""},
      {"no newline at the end", "chosen-scale=2", {false, 2, false}, ""},
      {"last one wins", "muted=1\nmuted=0\n", {false, 0, false}, ""},
      {"unknown key", "volume=3\nmuted=1\n", {true, 0, false}, "f:1: ignored 'volume=3'"},
      {"no equals sign", "muted=1\nmuted\n", {true, 0, false}, "f:2: ignored 'muted'"},
      {"scale too large", "chosen-scale=9\n", Settings{}, "f:1: ignored 'chosen-scale=9'"},
      {"scale zero", "chosen-scale=0\n", Settings{}, "f:1:"},
      {"scale not a number", "chosen-scale=2x\n", Settings{}, "f:1:"},
      {"scale empty", "chosen-scale=\n", Settings{}, "f:1:"},
      {"scale huge", "chosen-scale=99999999999999999999\n", Settings{}, "f:1:"},
      {"flag not 0 or 1", "muted=yes\nseen-how-to-play=2\n", Settings{},
       "f:1: ignored 'muted=yes' and 1 more"},
      {"bad value keeps the earlier good one", "chosen-scale=4\nchosen-scale=-1\n", {false, 4, false}, "f:2:"},
      {"fullscreen", "fullscreen=1\nchosen-scale=2\n", {false, 2, false, true}, ""},
      {"an older file's scale: the window's, no choice", "scale=1\nmuted=1\n", {true, 0, false}, ""},
      {"fullscreen not 0 or 1", "fullscreen=on\n", Settings{}, "f:1: ignored 'fullscreen=on'"},
      {"binary junk", "\x01\xff=\x02\nmuted=1\n", {true, 0, false}, "f:1: ignored '\\x01\\xff"},
  };
  for (const ParseCase& c : cases) {
    std::string warning = "stale";
    const Settings got = parseSettings(c.text, "f", warning);
    EXPECT_EQ(got, c.want) << c.name;
    if (c.warning[0] == '\0') {
      EXPECT_EQ(warning, "") << c.name;
    } else {
      EXPECT_NE(warning.find(c.warning), std::string::npos) << c.name << ": " << warning;
      EXPECT_EQ(warning.find('\n'), std::string::npos) << c.name << ": one line";
      EXPECT_EQ(warning.rfind("zelvora: ", 0), 0u) << c.name;
    }
  }
}

TEST(Settings, FormattedSettingsReadBackTheSame) {
  for (const Settings s :
       {Settings{}, Settings{true, 1, false}, Settings{false, 8, true}, Settings{true, 0, true},
        Settings{false, 0, true, true}, Settings{true, 3, false, true}}) {
    std::string warning;
    EXPECT_EQ(parseSettings(formatSettings(s), "f", warning), s);
    EXPECT_EQ(warning, "");
  }
}

// What a run leaves for the next start: a chosen scale and fullscreen are
// kept; the window's size is not (nothing here takes it).
TEST(Settings, ARunKeepsTheChosenScaleAndFullscreenNeverTheWindowSize) {
  struct Case {
    const char* what;
    Settings before;
    int32_t scaleGiven;
    bool fullscreenAtEnd;
    Settings want;
  };
  const Case cases[] = {
      {"nothing chosen: the display decides next time", {}, 0, false, {}},
      {"--scale 3 is remembered", {}, 3, false, {false, 3, false, false}},
      {"--scale 1 replaces a remembered 4", {false, 4, false, false}, 1, false,
       {false, 1, false, false}},
      {"no --scale keeps the remembered one", {false, 4, false, false}, 0, false,
       {false, 4, false, false}},
      {"left fullscreen", {}, 0, true, {false, 0, false, true}},
      {"left windowed after a fullscreen start", {false, 0, false, true}, 0, false, {}},
      {"the other settings ride along", {true, 2, true, false}, 0, true, {true, 2, true, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settingsAfterRun(c.before, c.scaleGiven, c.fullscreenAtEnd), c.want) << c.what;
  }
}

struct EnvVar {
  std::string name;
  std::optional<std::string> old;
  EnvVar(const char* n, const char* value) : name(n) {
    if (const char* was = std::getenv(n)) old = was;
    if (value != nullptr) {
      setenv(n, value, 1);
    } else {
      unsetenv(n);
    }
  }
  ~EnvVar() {
    if (old) {
      setenv(name.c_str(), old->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

TEST(Settings, PathFollowsXdgConfigHomeElseHome) {
  {
    EnvVar xdg("XDG_CONFIG_HOME", "/x/conf");
    EnvVar home("HOME", "/h");
    EXPECT_EQ(settingsPath(), "/x/conf/zelvora/settings");
  }
  for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/conf"}) {
    EnvVar xdg("XDG_CONFIG_HOME", xdgValue);
    EnvVar home("HOME", "/h");
    EXPECT_EQ(settingsPath(), "/h/.config/zelvora/settings");
  }
  EnvVar xdg("XDG_CONFIG_HOME", nullptr);
  EnvVar home("HOME", nullptr);
  EXPECT_EQ(settingsPath(), "");
  EnvVar relativeHome("HOME", "relative/home");
  EXPECT_EQ(settingsPath(), "") << "not a folder below wherever the game was started";
}

TEST(Settings, SavedFileLoadsBackAndReplacesTheOldOne) {
  TempDir dir;
  const std::string path = (dir.path() / "deep" / "zelvora" / "settings").string();
  std::string warning = "stale";
  EXPECT_EQ(loadSettings(path, warning), Settings{}) << "no file: the defaults";
  EXPECT_EQ(warning, "") << "no file is no warning";
  std::string error;
  ASSERT_TRUE(saveSettings(path, {true, 2, false}, error)) << error;
  ASSERT_TRUE(saveSettings(path, {false, 5, true}, error)) << error;
  EXPECT_EQ(loadSettings(path, warning), (Settings{false, 5, true}));
  EXPECT_EQ(warning, "");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(Settings, UnreadableOrUnwritablePlacesAreReportedNotFatal) {
  TempDir dir;
  std::string warning;
  // A folder where the file should be, a FIFO, and an oversized file.
  const fs::path folder = dir.path() / "folder";
  fs::create_directories(folder);
  EXPECT_EQ(loadSettings(folder.string(), warning), Settings{});
  EXPECT_NE(warning.find(folder.string()), std::string::npos) << warning;
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(loadSettings(fifo.string(), warning), Settings{});
  EXPECT_NE(warning.find("not a regular file"), std::string::npos) << warning;
  const fs::path big = dir.path() / "big";
  {
    std::ofstream out(big);
    out << "muted=1\n" << std::string(kMaxSettingsBytes, '#');
    out << "\nchosen-scale=3\n";
  }
  EXPECT_EQ(loadSettings(big.string(), warning), (Settings{true, 0, false}))
      << "what lies past the size bound is not read";

  std::string error;
  const fs::path file = dir.path() / "file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(saveSettings((file / "settings").string(), Settings{}, error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_FALSE(saveSettings("", Settings{}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
