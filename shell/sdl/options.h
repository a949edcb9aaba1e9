// The command line of the zelvora program.
#pragma once

#include <cstdint>
#include <string>

struct ShellOptions {
  int32_t scale = 1;         // window pixels per back-buffer pixel
  bool scaleGiven = false;   // --scale was given (else the remembered or fitted one)
  std::string record;        // write the key-downs here at exit
  std::string replay;        // play these key-downs instead of the keyboard's
  std::string assets;        // asset directory given by hand
  int64_t freezeAfter = -1;  // stop ticking after this many ticks (-1: never)
  bool trace = false;        // print the state line after set-up and each tick
  bool fresh = false;        // --new: start from the set-up, not the saved machine
  bool attract = false;      // --attract: play the demo in a loop until a key
  bool player = false;       // --player: keep the player's machine and settings in a test run
  // --join ws://HOST:PORT/CODE: a station (or with --watch a watcher) at a
  // shared cabinet on a server; the machine and the medals are the cabinet's.
  std::string joinHost;      // empty: no --join
  std::string joinPort;
  std::string joinCode;
  bool watch = false;
  std::string cabinetTrace;  // --trace FILE with --join: the cabinet's trace lines
};

// Reads a shared cabinet's address, ws://HOST:PORT/CODE (HOST a name, an IPv4
// address or [an IPv6 one], PORT 1..65535, CODE letters and digits). False
// for anything else.
bool parseCabinetAddress(const std::string& address, std::string& host, std::string& port,
                         std::string& code);

// A run with --trace, --replay or --freeze-after is a test run: it starts
// from the set-up with the default settings, and saves neither the machine
// nor the settings, unless --player asks for the player's own.
bool keepsPlayerState(const ShellOptions& options);

enum class OptionsOutcome { Run, ExitOk, ExitUsage };

extern const char* const kShellUsage;
inline constexpr const char* kShellVersion = "Zelvora 1.0";
inline constexpr int32_t kMaxScale = 8;

// Fills `options`; for --help and --version writes `text` to show on stdout,
// for a bad command line a message for stderr.
OptionsOutcome parseShellOptions(int argc, const char* const* argv, ShellOptions& options,
                                 std::string& text);
