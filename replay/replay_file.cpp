#include "replay/replay_file.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "machine/insertion.h"

namespace {

bool parseNumber(const std::string& token, int64_t max, int64_t& value) {
  if (token.empty() || token.size() > 18) return false;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  return ec == std::errc() && ptr == end && value >= 0 && value <= max;
}

}  // namespace

ReplayParse parseReplay(const std::string& text, const std::string& fileName) {
  ReplayParse result;
  std::istringstream in(text);
  std::string line;
  int64_t lineNumber = 0;
  auto fail = [&](const std::string& message) {
    result.keys.clear();
    result.error = fileName + ":" + std::to_string(lineNumber) + ": " + message;
    return result;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string tickText, keyText, extra;
    fields >> tickText >> keyText;
    if (keyText.empty()) return fail("expected '<tick> <key>', got '" + line + "'");
    if (fields >> extra) return fail("unexpected text after the key: '" + extra + "'");
    ReplayKey key;
    if (!parseNumber(tickText, int64_t{1} << 40, key.tick)) {
      return fail("bad tick '" + tickText + "' (a non-negative whole number)");
    }
    int64_t code = 0;
    if (keyText == "left") {
      key.key = kVkLeft;
    } else if (keyText == "right") {
      key.key = kVkRight;
    } else if (parseNumber(keyText, 255, code)) {
      key.key = static_cast<int32_t>(code);
    } else {
      return fail("bad key '" + keyText + "' (left, right or a virtual-key code 0..255)");
    }
    if (!result.keys.empty() && key.tick < result.keys.back().tick) {
      return fail("tick " + std::to_string(key.tick) + " is before the previous tick " +
                  std::to_string(result.keys.back().tick));
    }
    result.keys.push_back(key);
  }
  return result;
}

ReplayParse readReplayFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ReplayParse result;
    result.error = path + ":0: cannot open the replay file";
    return result;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return parseReplay(text.str(), path);
}

std::string formatReplay(const std::vector<ReplayKey>& keys) {
  std::string out = "# Zelvora replay: <tick> <key>\n";
  for (const ReplayKey& k : keys) {
    const std::string name = k.key == kVkLeft    ? "left"
                             : k.key == kVkRight ? "right"
                                                 : std::to_string(k.key);
    out += std::to_string(k.tick) + " " + name + "\n";
  }
  return out;
}
