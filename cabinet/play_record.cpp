/*
 * Turns the text of a play record into a start cabinet and a list of timed inputs, writes such
 * text, and feeds the inputs back into a cabinet during playback. Parsing works line by line:
 * snapshot lines pile up bytes, and the first line that begins with a tick makes them into the
 * start cabinet, whose tick is the lower bound for what follows. The first error ends parsing,
 * empties the list and leaves one message with file and line. For playback the caller keeps an
 * index into the list and passes it back in at every tick.
 */
#include "cabinet/play_record.h"

#include <charconv>
#include <string_view>

#include "cabinet/cabinet_snapshot.h"
#include "files/read_file.h"
#include "replay/replay_file.h"

namespace {

// Holds '\r', so a line ending in "\r\n" leaves no stray character on its last word. '\n' is
// absent because lines are already cut there.
constexpr std::string_view kSpace = " \t\r\v\f";
// One more than the longest valid line, a seat with 5 words, so that surplus text still shows up
// as a wrong count.
constexpr size_t kMaxWords = 6;
constexpr size_t kHexBytesPerLine = 64;

// Fills `words` with views into `line` and returns how many it set. Words past kMaxWords are
// dropped unreported, so callers must compare the count with the exact number they want.
size_t splitWords(std::string_view line, std::string_view (&words)[kMaxWords]) {
  size_t count = 0;
  size_t at = line.find_first_not_of(kSpace);
  while (at != std::string_view::npos && count < kMaxWords) {
    const size_t end = line.find_first_of(kSpace, at);
    words[count++] = line.substr(at, end == std::string_view::npos ? line.size() - at : end - at);
    at = end == std::string_view::npos ? end : line.find_first_not_of(kSpace, end);
  }
  return count;
}

// A whole decimal number from 0 to `max`, else false.
bool number(std::string_view token, uint64_t max, uint64_t& value) {
  // UINT64_MAX has 20 digits, so longer tokens are refused, even ones padded with zeros. The digit
  // check keeps out signs. A 20-digit number that is still too big, such as 99999999999999999999,
  // fails in from_chars.
  if (token.empty() || token.size() > 20 || token.find_first_not_of("0123456789") != token.npos)
    return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // `value` may already hold the number when this is false because of `max`, so callers use it
  // only after true.
  return ec == std::errc() && end == token.data() + token.size() && value <= max;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view skipMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// These words must stay the ones parsePlayRecord accepts, or a written record could not be read
// back.
const char* kindName(CabinetInputKind kind) {
  switch (kind) {
    case CabinetInputKind::Seat:
      return "seat";
    case CabinetInputKind::Leave:
      return "leave";
    case CabinetInputKind::Key:
      return "key";
    case CabinetInputKind::Refill:
      return "refill";
  }
  return "?";
}

}  // namespace

bool isPlayRecord(const std::string& text) {
  const std::string_view rest = skipMark(text);
  const std::string_view header = kPlayRecordHeader;
  if (rest.substr(0, header.size()) != header) return false;
  const std::string_view after = rest.substr(header.size());
  // The header must fill its whole line: "record 10" or a trailing space is refused.
  return after.empty() || after[0] == '\n' || after.substr(0, 2) == "\r\n";
}

PlayRecord parsePlayRecord(const std::string& text, const std::string& fileName, Cabinet& start) {
  PlayRecord record;
  // Runs before any check, so the caller's previous cabinet is gone even when the text turns out
  // not to be a record.
  startCabinet(start);
  int64_t lineNumber = 0;
  // Changes `record` itself as well as returning a copy; begin() relies on that and ignores the
  // copy.
  auto fail = [&](const std::string& message) {
    record.inputs.clear();
    record.endTick = -1;
    record.error = fileName + ":" + std::to_string(lineNumber) + ": " + message;
    return record;
  };
  if (!isPlayRecord(text)) {
    lineNumber = 1;
    return fail(std::string("not a play record (the first line must be '") + kPlayRecordHeader +
                "')");
  }
  std::string_view rest = skipMark(text);
  std::vector<uint8_t> snapshot;
  int64_t snapshotLine = 0;
  bool started = false;  // the start cabinet is restored
  // Restores the start cabinet at most once. It must run before start.tick is read, and it closes
  // the snapshot section. False means `record` already carries the error.
  auto begin = [&]() {
    if (started) return true;
    started = true;
    if (snapshot.empty()) return true;
    std::string error;
    if (decodeCabinet(snapshot.data(), snapshot.size(), start, error)) return true;
    // The bytes may span many lines, so a decoding error is reported at the first of them.
    lineNumber = snapshotLine;
    fail("the start snapshot: " + error);
    return false;
  };
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    // A last line without a newline uses up all the rest, which ends the loop.
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    ++lineNumber;
    if (lineNumber == 1) continue;  // the header
    std::string_view words[kMaxWords];
    // A '#' cuts the line wherever it stands, even inside a word.
    const size_t count = splitWords(line.substr(0, line.find('#')), words);
    if (count == 0) continue;
    // Comes after the empty-line check, so blank lines and comments may still follow 'end'.
    if (record.endTick >= 0) return fail("nothing may follow the 'end' line");

    if (words[0] == "snapshot") {
      if (started) return fail("snapshot lines must come before the first input");
      if (count != 2) return fail("expected 'snapshot <hex>'");
      const std::string_view hex = words[1];
      // Each line must hold whole bytes; a byte cannot be split over two lines.
      if (hex.size() % 2 != 0) return fail("an odd number of hex digits");
      if (snapshot.size() + hex.size() / 2 > kMaxReplayFileBytes) return fail("snapshot too large");
      for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return fail("bad hex '" + quoteForMessage(hex.substr(i, 2)) + "'");
        snapshot.push_back(static_cast<uint8_t>(high * 16 + low));
      }
      if (snapshotLine == 0) snapshotLine = lineNumber;
      continue;
    }

    const int64_t here = lineNumber;
    if (!begin()) return record;
    lineNumber = here;
    uint64_t tick = 0;
    if (!number(words[0], kMaxTicks, tick)) {
      return fail("bad tick '" + quoteForMessage(words[0]) + "' (a whole number from 0 to " +
                  std::to_string(kMaxTicks) + ")");
    }
    const int64_t t = static_cast<int64_t>(tick);
    if (t < start.tick)
      return fail("tick " + std::to_string(t) + " lies before tick " + std::to_string(start.tick) +
                  ", where the record starts");
    // Without inputs yet, the start's tick is the bound. Equal ticks pass, and an 'end' line goes
    // through the same checks, so it cannot lie before the last input.
    const int64_t last = record.inputs.empty() ? start.tick : record.inputs.back().tick;
    if (t < last)
      return fail("tick " + std::to_string(t) + " comes after tick " + std::to_string(last) +
                  " (ticks never decrease)");
    if (count < 2) return fail("expected '<tick> <input>', got '" + quoteForMessage(line) + "'");
    const std::string_view kind = words[1];
    if (kind == "end") {
      if (count != 2) return fail("unexpected text after 'end'");
      record.endTick = t;
      continue;
    }
    RecordInput in;
    in.tick = t;
    // Counts every word of the line, the tick and the kind included: "12 key 3 left" has 4.
    size_t want = 0;
    if (kind == "seat") {
      in.input.kind = CabinetInputKind::Seat;
      want = 5;
    } else if (kind == "leave") {
      in.input.kind = CabinetInputKind::Leave;
      want = 3;
    } else if (kind == "key") {
      in.input.kind = CabinetInputKind::Key;
      want = 4;
    } else if (kind == "refill") {
      in.input.kind = CabinetInputKind::Refill;
      want = 4;
    } else {
      return fail("unknown input '" + quoteForMessage(kind) +
                  "' (seat, leave, key, refill or end)");
    }
    const std::string usage = kind == "seat"    ? "<tick> seat <station> <player> <medals>"
                              : kind == "leave" ? "<tick> leave <station>"
                              : kind == "key"   ? "<tick> key <station> left|right"
                                                : "<tick> refill <station> <medals>";
    if (count != want) return fail("expected '" + usage + "'");
    uint64_t value = 0;
    if (!number(words[2], kCabinetStations - 1, value))
      return fail("bad station '" + quoteForMessage(words[2]) + "' (0-" +
                  std::to_string(kCabinetStations - 1) + ")");
    in.input.station = static_cast<int32_t>(value);
    auto medals = [&](std::string_view token) {
      if (!number(token, kMaxCredits, value)) return false;
      in.input.medals = static_cast<int32_t>(value);
      return true;
    };
    if (in.input.kind == CabinetInputKind::Seat) {
      if (!number(words[3], UINT64_MAX, value))
        return fail("bad player '" + quoteForMessage(words[3]) + "' (a decimal id)");
      in.input.player = value;
      if (!medals(words[4]))
        return fail("bad medals '" + quoteForMessage(words[4]) + "' (0-" +
                    std::to_string(kMaxCredits) + ")");
    } else if (in.input.kind == CabinetInputKind::Key) {
      if (words[3] == "left") {
        in.input.chute = Chute::Left;
      } else if (words[3] == "right") {
        in.input.chute = Chute::Right;
      } else {
        return fail("bad chute '" + quoteForMessage(words[3]) + "' (left or right)");
      }
    } else if (in.input.kind == CabinetInputKind::Refill) {
      // A refill needs at least 1 medal, whereas a seat may bring 0.
      if (!medals(words[3]) || in.input.medals < 1)
        return fail("bad medals '" + quoteForMessage(words[3]) + "' (1-" +
                    std::to_string(kMaxCredits) + ")");
    }
    record.inputs.push_back(in);
  }
  // A record without input or 'end' lines has not restored its snapshot yet. On failure the error
  // is already in `record`.
  if (!begin()) return record;
  return record;
}

// When the file cannot be read, `start` stays as it was; once parsing begins it is overwritten.
PlayRecord readPlayRecordFile(const std::string& path, Cabinet& start) {
  const FileRead file = readWholeFile(path, kMaxReplayFileBytes);
  if (!file.ok()) {
    PlayRecord record;
    record.error = file.status == ReadStatus::TooLarge
                       ? path + ": is larger than 64 MB, the most a play record may hold"
                       : file.error;
    return record;
  }
  return parsePlayRecord(std::string(file.bytes.begin(), file.bytes.end()), path, start);
}

// Checks nothing: ticks out of order or before the start's would give text that parsePlayRecord
// refuses. The snapshot is always written, even for an empty cabinet.
std::string formatPlayRecord(const Cabinet& start, const std::vector<RecordInput>& inputs,
                             int64_t endTick) {
  std::string out = std::string(kPlayRecordHeader) + "\n";
  const std::vector<uint8_t> bytes = encodeCabinet(start);
  constexpr char kHex[] = "0123456789abcdef";
  // 130 bytes, for example, become three lines of 64, 64 and 2 bytes.
  for (size_t at = 0; at < bytes.size(); at += kHexBytesPerLine) {
    out += "snapshot ";
    for (size_t i = at; i < bytes.size() && i < at + kHexBytesPerLine; ++i) {
      // High digit first, as the parser reads them: 0xA7 becomes "a7".
      out += kHex[bytes[i] >> 4];
      out += kHex[bytes[i] & 15];
    }
    out += '\n';
  }
  for (const RecordInput& r : inputs) {
    const CabinetInput& in = r.input;
    out += std::to_string(r.tick) + " " + kindName(in.kind) + " " + std::to_string(in.station);
    switch (in.kind) {
      case CabinetInputKind::Seat:
        out += " " + std::to_string(in.player) + " " + std::to_string(in.medals);
        break;
      case CabinetInputKind::Key:
        out += in.chute == Chute::Left ? " left" : " right";
        break;
      case CabinetInputKind::Refill:
        out += " " + std::to_string(in.medals);
        break;
      case CabinetInputKind::Leave:
        break;
    }
    out += '\n';
  }
  if (endTick >= 0) out += std::to_string(endTick) + " end\n";
  return out;
}

size_t applyRecordInputs(Cabinet& cabinet, const std::vector<RecordInput>& inputs, size_t next,
                         int64_t tickNumber, TickOutput& coming) {
  while (next < inputs.size() && inputs[next].tick < tickNumber) ++next;
  // Earlier inputs were passed over without being applied. With ticks 5, 5, 8 and `next` 0, tick 5
  // applies the first two and returns 2; ticks 6 and 7 apply nothing and return 2 again.
  for (; next < inputs.size() && inputs[next].tick == tickNumber; ++next)
    applyInput(cabinet, inputs[next].input, coming);
  return next;
}
