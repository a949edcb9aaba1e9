// Play records: written and read back to the same start and inputs, and every
// malformed line refused with the file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet_snapshot.h"
#include "cabinet/play_record.h"

namespace {

// The start is a cabinet five ticks into play, so the text has to carry real state. Formatting
// what was parsed and comparing the texts shows that nothing was lost or reordered on the way.
TEST(PlayRecord, RoundTripsFromAPlayedCabinet) {
  auto start = std::make_unique<Cabinet>();
  auto out = std::make_unique<TickOutput>();
  out->frame.drawing = false;
  startCabinet(*start);
  // The player is the largest 64-bit unsigned value, so an id squeezed through a signed or
  // floating type would come back changed.
  applyInput(*start, {CabinetInputKind::Seat, 4, 18446744073709551615ull, 9, Chute{}}, *out);
  for (int t = 0; t < 5; ++t) stepCabinet(*start, *out);
  // Three inputs share tick 5, the start's own tick and so the earliest a record may use. The
  // comparison below is by position, so their order within the tick must survive too.
  const std::vector<RecordInput> inputs = {
      {5, {CabinetInputKind::Seat, 0, 3, 10, Chute{}}},
      {5, {CabinetInputKind::Key, 0, 0, 0, Chute::Right}},
      {5, {CabinetInputKind::Key, 4, 0, 0, Chute::Left}},
      {9, {CabinetInputKind::Refill, 0, 0, 7, Chute{}}},
      {12, {CabinetInputKind::Leave, 4, 0, 0, Chute{}}},
  };
  const std::string text = formatPlayRecord(*start, inputs, 20);
  EXPECT_TRUE(isPlayRecord(text));
  auto read = std::make_unique<Cabinet>();
  const PlayRecord record = parsePlayRecord(text, "game.record", *read);
  ASSERT_EQ(record.error, "");
  EXPECT_EQ(record.inputs, inputs);
  EXPECT_EQ(record.endTick, 20);
  EXPECT_EQ(encodeCabinet(*read), encodeCabinet(*start));
  EXPECT_EQ(formatPlayRecord(*read, record.inputs, record.endTick), text);

  // Without snapshot lines: the empty cabinet at tick 0.
  const PlayRecord bare = parsePlayRecord(
      std::string(kPlayRecordHeader) + "\r\n# two\n0 seat 0 1 10 # in\n\n3 key 0 left\n", "b",
      *read);
  // The CRLF header, the comments and the blank line leave just the seat at tick 0 and the key at
  // tick 3.
  ASSERT_EQ(bare.error, "");
  ASSERT_EQ(bare.inputs.size(), 2u);
  EXPECT_EQ(bare.endTick, -1);
  // The target still held the cabinet at tick 5 from above, so a 0 here shows that the parse
  // replaced it.
  EXPECT_EQ(read->tick, 0);
  EXPECT_EQ(read->machine.credits, 0);
}

TEST(PlayRecord, RefusesBadLinesNamingFileAndLine) {
  auto start = std::make_unique<Cabinet>();
  startCabinet(*start);
  // Three steps put the snapshot at tick 3, so the last case's input at tick 2 comes too early.
  for (int t = 0; t < 3; ++t) {
    auto out = std::make_unique<TickOutput>();
    stepCabinet(*start, *out);
  }
  const std::string header = std::string(kPlayRecordHeader) + "\n";
  // With no inputs and the header cut off, only the snapshot lines remain.
  const std::string snapshot = formatPlayRecord(*start, {}).substr(header.size());
  struct Case {
    std::string body;  // after the header line
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"0 jump 0\n", 2, "unknown input 'jump'"},
      {"x seat 0 1 1\n", 2, "bad tick 'x'"},
      {"100000001 leave 0\n", 2, "bad tick '100000001'"},
      {"5 leave 0\n4 leave 0\n", 3, "ticks never decrease"},
      {"0 seat 8 1 10\n", 2, "bad station '8'"},
      {"0 seat 0 -1 10\n", 2, "bad player '-1'"},
      {"0 seat 0 18446744073709551616 10\n", 2, "bad player"},
      {"0 seat 0 1 1000000000\n", 2, "bad medals '1000000000'"},
      {"0 seat 0 1\n", 2, "expected '<tick> seat <station> <player> <medals>'"},
      {"0 leave 0 extra\n", 2, "expected '<tick> leave <station>'"},
      {"0 key 0 up\n", 2, "bad chute 'up'"},
      {"0 refill 0 0\n", 2, "bad medals '0'"},
      {"0\n", 2, "expected '<tick> <input>'"},
      {"4 end\n5 key 0 left\n", 3, "nothing may follow the 'end' line"},
      {"4 end more\n", 2, "unexpected text after 'end'"},
      {"0 leave 0\nsnapshot 00\n", 3, "snapshot lines must come before the first input"},
      {"snapshot 0g\n", 2, "bad hex '0g'"},
      {"snapshot 000\n", 2, "an odd number of hex digits"},
      {"snapshot 5a454c56\n0 leave 0\n", 2, "the start snapshot: not a Zelvora cabinet snapshot"},
      {snapshot + "2 leave 0\n",
       2 + static_cast<int>(std::count(snapshot.begin(), snapshot.end(), '\n')),
       "tick 2 lies before tick 3"},
  };
  for (const Case& c : cases) {
    auto target = std::make_unique<Cabinet>();
    const PlayRecord record = parsePlayRecord(header + c.body, "bad.record", *target);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(record.error.rfind("bad.record:" + std::to_string(c.line) + ": ", 0), 0u)
        << c.body << " -> " << record.error;
    EXPECT_NE(record.error.find(c.message), std::string::npos) << c.body << " -> " << record.error;
    // Inputs read before the bad line are not handed out either, as with the good first line of
    // the decreasing-ticks case.
    EXPECT_TRUE(record.inputs.empty());
  }
  // A flipped digit in the snapshot is caught by its checksum, at its first line.
  std::string spoilt = snapshot;
  // The offset lands past the "snapshot " prefix, among the hex digits. The new digit is valid hex
  // and differs from the old one, so the line itself still parses.
  const size_t digit = spoilt.find('\n', spoilt.find('\n') + 1) + 20;  // in the third line
  spoilt[digit] = spoilt[digit] == '0' ? '1' : '0';
  const PlayRecord record = parsePlayRecord(header + spoilt, "bad.record", *start);
  EXPECT_EQ(record.error, "bad.record:2: the start snapshot: checksum mismatch");
  const PlayRecord other = parsePlayRecord("# Zelvora replay\n0 left\n", "r", *start);
  EXPECT_NE(other.error.find("r:1: not a play record"), std::string::npos);
}

}  // namespace
