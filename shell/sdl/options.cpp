#include "shell/sdl/options.h"

#include <charconv>
#include <cstring>

#include "replay/replay_file.h"

const char* const kShellUsage =
    "usage: zelvora [--scale N] [--record FILE] [--replay FILE] [--freeze-after N]\n"
    "               [--assets DIR] [--trace] [--help] [--version]\n"
    "  Left and Right drop a coin; Alt+? or F1 shows the About box; Ctrl+Q quits.\n"
    "  --scale N         show the machine N times larger (1..8), for high-DPI screens\n"
    "  --record FILE     write the key-downs as a replay file (for zelvora-replay)\n"
    "  --replay FILE     play the key-downs of a replay file instead of the keyboard's\n"
    "                    (lines '<tick> <key>'; '#' starts a comment)\n"
    "  --freeze-after N  stop after N ticks and keep showing that frame\n"
    "                    (N from 0 to 100000000, about 231 days of play)\n"
    "  --assets DIR      directory of the game's bitmaps and waves\n"
    "  --trace           print the machine's state line after set-up and every tick\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

namespace {

bool parseWhole(const char* text, int64_t low, int64_t high, int64_t& value) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && ptr != text && value >= low && value <= high;
}

}  // namespace

OptionsOutcome parseShellOptions(int argc, const char* const* argv, ShellOptions& options,
                                 std::string& text) {
  auto usage = [&](const std::string& message) {
    text = "zelvora: " + message + "\n" + kShellUsage;
    return OptionsOutcome::ExitUsage;
  };
  for (int a = 1; a < argc; ++a) {
    const std::string flag = argv[a];
    if (flag == "--help" || flag == "-h") {
      text = kShellUsage;
      return OptionsOutcome::ExitOk;
    }
    if (flag == "--version") {
      text = std::string(kShellVersion) + "\n";
      return OptionsOutcome::ExitOk;
    }
    if (flag == "--trace") {
      options.trace = true;
      continue;
    }
    const bool takesValue = flag == "--scale" || flag == "--record" || flag == "--replay" ||
                            flag == "--assets" || flag == "--freeze-after";
    if (!takesValue) return usage("unknown argument '" + flag + "'");
    if (a + 1 >= argc || argv[a + 1][0] == '\0') return usage(flag + " needs a value");
    const char* value = argv[++a];
    int64_t number = 0;
    if (flag == "--scale") {
      if (!parseWhole(value, 1, kMaxScale, number)) {
        return usage("--scale needs a whole number from 1 to " + std::to_string(kMaxScale));
      }
      options.scale = static_cast<int32_t>(number);
    } else if (flag == "--freeze-after") {
      if (!parseWhole(value, 0, kMaxTicks, number)) {
        return usage("--freeze-after needs a whole number from 0 to " + std::string(kMaxTicksText));
      }
      options.freezeAfter = number;
    } else {
      (flag == "--record"   ? options.record
       : flag == "--replay" ? options.replay
                            : options.assets) = value;
    }
  }
  return OptionsOutcome::Run;
}
