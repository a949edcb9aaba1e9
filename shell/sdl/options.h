// The command line of the zelvora program.
#pragma once

#include <cstdint>
#include <string>

struct ShellOptions {
  int32_t scale = 1;         // window pixels per back-buffer pixel
  std::string record;        // write the key-downs here at exit
  std::string replay;        // play these key-downs instead of the keyboard's
  std::string assets;        // asset directory given by hand
  int64_t freezeAfter = -1;  // stop ticking after this many ticks (-1: never)
  bool trace = false;        // print the state line after set-up and each tick
};

enum class OptionsOutcome { Run, ExitOk, ExitUsage };

extern const char* const kShellUsage;
inline constexpr const char* kShellVersion = "Zelvora 1.0";
inline constexpr int32_t kMaxScale = 8;

// Fills `options`; for --help and --version writes `text` to show on stdout,
// for a bad command line a message for stderr.
OptionsOutcome parseShellOptions(int argc, const char* const* argv, ShellOptions& options,
                                 std::string& text);
