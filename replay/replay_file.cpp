#include "replay/replay_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "files/printable.h"
#include "files/read_file.h"
#include "game/refill.h"
#include "machine/insertion.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kQuoteLimit = 60;
constexpr std::string_view kSpace = " \t\r\v\f";

bool allDigits(std::string_view token) {
  if (token.empty()) return false;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A token of digits as a number, or -1 when it is larger than `max` (a token
// of more than 18 digits is larger than any maximum used here).
int64_t digitsValue(std::string_view token, int64_t max) {
  if (token.size() > 18) return -1;
  int64_t value = 0;
  std::from_chars(token.data(), token.data() + token.size(), value);
  return value <= max ? value : -1;
}

// UTF-16 text starts with its byte-order mark, or, without one, shows a NUL
// byte beside the first character (ASCII in UTF-16 is the byte and a NUL).
bool looksUtf16(std::string_view text) {
  if (text.size() < 2) return false;
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") return true;
  return (text[0] == '\0') != (text[1] == '\0');
}

// The whitespace-separated words of a line, up to three (a third means the
// line has too many).
size_t splitWords(std::string_view line, std::string_view (&words)[3]) {
  size_t count = 0;
  size_t at = line.find_first_not_of(kSpace);
  while (at != std::string_view::npos && count < 3) {
    const size_t end = line.find_first_of(kSpace, at);
    words[count++] = line.substr(at, end == std::string_view::npos ? line.size() - at : end - at);
    at = end == std::string_view::npos ? end : line.find_first_not_of(kSpace, end);
  }
  return count;
}

// A "# state: NAME" header line, with `name` trimmed of the spaces around it.
bool stateLine(std::string_view line, std::string_view& name) {
  const size_t hash = line.find_first_not_of(kSpace);
  if (hash == std::string_view::npos || line[hash] != '#') return false;
  std::string_view rest = line.substr(hash + 1);
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(kSpace)));
  constexpr std::string_view kKey = "state:";
  if (rest.substr(0, kKey.size()) != kKey) return false;
  rest.remove_prefix(kKey.size());
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(kSpace)));
  const size_t last = rest.find_last_not_of(kSpace);
  name = last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);
  return true;
}

}  // namespace

std::string quoteForMessage(std::string_view text) {
  if (text.size() <= kQuoteLimit) return printable(text);
  return printable(text.substr(0, kQuoteLimit)) + "...";
}

ReplayParse parseReplay(const std::string& text, const std::string& fileName) {
  ReplayParse result;
  std::string_view rest(text);
  if (looksUtf16(rest)) {
    result.error = fileName + ": is UTF-16 text; save it as UTF-8 or ASCII";
    return result;
  }
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a UTF-8 byte-order mark

  int64_t lineNumber = 0;
  auto fail = [&](const std::string& message) {
    result.keys.clear();
    result.startState.clear();
    result.error = fileName + ":" + std::to_string(lineNumber) + ": " + message;
    return result;
  };
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view name;
    if (stateLine(line, name)) {
      if (!result.keys.empty()) return fail("'# state:' must come before the first key");
      if (!result.startState.empty()) return fail("a second '# state:' line");
      if (name.empty()) return fail("'# state:' needs the name of a snapshot file");
      for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          return fail("bad snapshot name '" + quoteForMessage(name) + "'");
        }
      }
      result.startState = name;
      continue;
    }

    std::string_view words[3];
    const size_t count = splitWords(line.substr(0, line.find('#')), words);
    if (count == 0) continue;
    if (count == 1) return fail("expected '<tick> <key>', got '" + quoteForMessage(line) + "'");
    if (count > 2)
      return fail("unexpected text after the key: '" + quoteForMessage(words[2]) + "'");

    const std::string_view tickText = words[0];
    const std::string_view keyText = words[1];
    ReplayKey key;
    if (!allDigits(tickText)) {
      return fail("bad tick '" + quoteForMessage(tickText) + "' (a whole number from 0 to " +
                  std::to_string(kMaxTicks) + ")");
    }
    key.tick = digitsValue(tickText, kMaxTicks);
    if (key.tick < 0) {
      return fail("tick " + quoteForMessage(tickText) + " is above the maximum of " +
                  kMaxTicksText);
    }
    if (const size_t colon = keyText.find(':'); colon != std::string_view::npos) {
      const std::string_view kind = keyText.substr(0, colon);
      const std::string_view value = keyText.substr(colon + 1);
      if (kind != "refill") {
        return fail("unknown input '" + quoteForMessage(keyText) +
                    "' (this program plays keys and refill:<medals>; the file may come from a "
                    "newer one)");
      }
      const std::string range = "1 to " + std::to_string(kMaxRefillMedals);
      if (!allDigits(value)) {
        return fail("bad refill '" + quoteForMessage(keyText) + "' (medals: a whole number from " +
                    range + ")");
      }
      const int64_t medals = digitsValue(value, kMaxRefillMedals);
      if (medals <= 0) {
        return fail("refill of " + quoteForMessage(value) + " medals is outside " + range);
      }
      key.refill = static_cast<int32_t>(medals);
    } else if (keyText == "left") {
      key.key = kVkLeft;
    } else if (keyText == "right") {
      key.key = kVkRight;
    } else if (allDigits(keyText)) {
      const int64_t code = digitsValue(keyText, 255);
      if (code < 0) return fail("key code " + quoteForMessage(keyText) + " is outside 0-255");
      key.key = static_cast<int32_t>(code);
    } else {
      return fail("bad key '" + quoteForMessage(keyText) +
                  "' (left, right or a virtual-key code 0-255)");
    }
    if (!result.keys.empty() && key.tick < result.keys.back().tick) {
      return fail("tick " + std::to_string(key.tick) + " comes after tick " +
                  std::to_string(result.keys.back().tick) + " (ticks never decrease)");
    }
    result.keys.push_back(key);
  }
  return result;
}

ReplayParse readReplayFile(const std::string& path) {
  const FileRead file = readWholeFile(path, kMaxReplayFileBytes);
  if (!file.ok()) {
    ReplayParse result;
    result.error = file.status == ReadStatus::TooLarge
                       ? path + ": is larger than 64 MB, the most a replay file may hold"
                       : file.error;
    return result;
  }
  return parseReplay(std::string(file.bytes.begin(), file.bytes.end()), path);
}

std::string formatReplay(const std::vector<ReplayKey>& keys, const std::string& startState) {
  std::string out = "# Zelvora replay: <tick> <key>\n";
  if (!startState.empty()) out += "# state: " + startState + "\n";
  for (const ReplayKey& k : keys) {
    if (k.refill > 0) {
      out += std::to_string(k.tick) + " refill:" + std::to_string(k.refill) + "\n";
      continue;
    }
    const std::string name = k.key == kVkLeft    ? "left"
                             : k.key == kVkRight ? "right"
                                                 : std::to_string(k.key);
    out += std::to_string(k.tick) + " " + name + "\n";
  }
  return out;
}

bool hasRefills(const std::vector<ReplayKey>& inputs) {
  return std::any_of(inputs.begin(), inputs.end(), [](const ReplayKey& k) { return k.refill > 0; });
}

std::string startStatePath(const std::string& replayPath, const std::string& startState) {
  const fs::path state(startState);
  if (state.is_absolute()) return startState;
  return (fs::path(replayPath).parent_path() / state).string();
}
