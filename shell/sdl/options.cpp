#include "shell/sdl/options.h"

#include <charconv>
#include <cstring>

#include "replay/replay_file.h"

const char* const kShellUsage =
    "usage: zelvora [--new] [--attract] [--scale N] [--record FILE] [--replay FILE]\n"
    "               [--freeze-after N] [--assets DIR] [--trace] [--player]\n"
    "               [--help] [--version]\n"
    "       zelvora --join ws://HOST:PORT/CODE [--watch] [--trace FILE] [--scale N]\n"
    "  Left and Right (or a controller's shoulder buttons and d-pad) drop a coin;\n"
    "  P pauses, M mutes, H shows how to play, S shows the stats (S or Esc closes\n"
    "  them); Alt+?, Alt+/ or F1 shows the About box (Enter, Space or Esc closes\n"
    "  it); F11 or Alt+Enter switches between full screen and a window; Ctrl+Q or\n"
    "  Alt+F4 quits. The machine is saved on quit and every minute, and resumed at\n"
    "  the next start.\n"
    "  --new             start a new machine (the next save replaces the old one)\n"
    "  --attract         play a demo in a loop, showing DEMO; any key or button\n"
    "                    leaves it for the player's own machine\n"
    "  --scale N         show the machine N times larger (1..8), for high-DPI screens;\n"
    "                    remembered (without it the start fits the display)\n"
    "  --record FILE     write the key-downs as a replay file (for zelvora-replay)\n"
    "  --replay FILE     play the key-downs of a replay file instead of the keyboard's\n"
    "                    (lines '<tick> <key>'; '#' starts a comment); a line\n"
    "                    '# state: NAME' plays from that snapshot (a record of\n"
    "                    a resumed game names one)\n"
    "  --freeze-after N  stop after N ticks and keep showing that frame\n"
    "                    (N from 0 to 100000000, about 231 days of play)\n"
    "  --assets DIR      directory of the game's bitmaps and waves\n"
    "  --trace           print the machine's state line after set-up and every tick\n"
    "  --player          with --trace, --replay or --freeze-after (test runs, which\n"
    "                    start from the set-up and keep nothing), resume and save\n"
    "                    the player's machine and settings all the same\n"
    "  --join ws://HOST:PORT/CODE\n"
    "                    sit at a shared cabinet on a zelvora-cabinet server, with\n"
    "                    the medals kept there (the token that brings them back is\n"
    "                    kept in the state folder); keys drop this station's coins\n"
    "                    and nothing is saved here; P does not pause a cabinet\n"
    "  --watch           with --join: watch the cabinet without a seat\n"
    "  --trace FILE      with --join: write the cabinet's trace (a line per tick,\n"
    "                    every station's medals, its hash every 10 ticks) to FILE\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

namespace {

bool parseWhole(const char* text, int64_t low, int64_t high, int64_t& value) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && ptr != text && value >= low && value <= high;
}

bool isCodeChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHostChar(char c) { return isCodeChar(c) || c == '.' || c == '-' || c == '_'; }

}  // namespace

bool parseCabinetAddress(const std::string& address, std::string& host, std::string& port,
                         std::string& code) {
  const std::string scheme = "ws://";
  if (!address.starts_with(scheme)) return false;
  const size_t slash = address.find('/', scheme.size());
  if (slash == std::string::npos) return false;
  const std::string authority = address.substr(scheme.size(), slash - scheme.size());
  const std::string path = address.substr(slash + 1);
  // The server's codes are hex; any letters and digits pass here, and the
  // server answers a code it does not host.
  if (path.empty() || path.size() > 64) return false;
  for (const char c : path) {
    if (!isCodeChar(c)) return false;
  }
  const size_t colon = authority.rfind(':');
  if (colon == std::string::npos) return false;
  std::string h = authority.substr(0, colon);
  const std::string p = authority.substr(colon + 1);
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') {
    h = h.substr(1, h.size() - 2);
    for (const char c : h) {
      if (!(isCodeChar(c) || c == ':' || c == '.')) return false;
    }
  } else {
    if (h.empty() || h.size() > 253) return false;
    for (const char c : h) {
      if (!isHostChar(c)) return false;
    }
  }
  int64_t number = 0;
  if (p.size() > 5 || !parseWhole(p.c_str(), 1, 65535, number)) return false;
  host = h;
  port = std::to_string(number);
  code = path;
  return true;
}

OptionsOutcome parseShellOptions(int argc, const char* const* argv, ShellOptions& options,
                                 std::string& text) {
  auto usage = [&](const std::string& message) {
    text = "zelvora: " + message + "\n" + kShellUsage;
    return OptionsOutcome::ExitUsage;
  };
  // With --join, --trace names the file of the cabinet's trace.
  bool joining = false;
  for (int a = 1; a < argc; ++a) joining = joining || std::string(argv[a]) == "--join";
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
    if (flag == "--watch") {
      options.watch = true;
      continue;
    }
    if (flag == "--trace" && joining) {
      if (a + 1 >= argc || argv[a + 1][0] == '\0' || std::string(argv[a + 1]).starts_with("--"))
        return usage("--trace needs a file with --join");
      options.cabinetTrace = argv[++a];
      continue;
    }
    if (flag == "--join") {
      if (a + 1 >= argc || argv[a + 1][0] == '\0') return usage("--join needs ws://HOST:PORT/CODE");
      const std::string value = argv[++a];
      if (!parseCabinetAddress(value, options.joinHost, options.joinPort, options.joinCode)) {
        return usage("--join needs a cabinet's address ws://HOST:PORT/CODE, not '" +
                     quoteForMessage(value) + "'");
      }
      continue;
    }
    if (flag == "--trace" || flag == "--new" || flag == "--attract" || flag == "--player") {
      (flag == "--trace"     ? options.trace
       : flag == "--new"     ? options.fresh
       : flag == "--attract" ? options.attract
                             : options.player) = true;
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
      options.scaleGiven = true;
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
  if (options.watch && options.joinHost.empty()) return usage("--watch needs --join");
  if (!options.joinHost.empty()) {
    // A cabinet's machine is the server's: nothing of the local game's.
    const char* other = !options.record.empty()   ? "--record"
                        : !options.replay.empty() ? "--replay"
                        : options.freezeAfter >= 0 ? "--freeze-after"
                        : options.fresh            ? "--new"
                        : options.attract          ? "--attract"
                        : options.player           ? "--player"
                                                   : nullptr;
    if (other != nullptr) return usage(std::string("--join cannot be used with ") + other);
  }
  return OptionsOutcome::Run;
}

bool keepsPlayerState(const ShellOptions& options) {
  const bool testRun = options.trace || !options.replay.empty() || options.freezeAfter >= 0;
  return !testRun || options.player;
}
