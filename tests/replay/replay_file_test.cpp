// Replay files: what is accepted, and how a bad line is reported.
#include <gtest/gtest.h>

#include "replay/replay_file.h"

TEST(ReplayFile, ParsesKeysCommentsAndBlankLines) {
  const ReplayParse parsed = parseReplay(
      "# a comment\n\n0 right\r\n0 left\n  \t\n5 38\n5 right\n  # indented comment\n9 255\n",
      "r.replay");
  ASSERT_EQ(parsed.error, "");
  const std::vector<ReplayKey> expected = {{0, 0x27}, {0, 0x25}, {5, 38}, {5, 0x27}, {9, 255}};
  EXPECT_EQ(parsed.keys, expected);
  EXPECT_EQ(parseReplay(formatReplay(expected), "again").keys, expected);
}

TEST(ReplayFile, BadLinesNameFileAndLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 right\n1\n", "r.replay:2: expected '<tick> <key>', got '1'"},
      {"x right\n", "r.replay:1: bad tick 'x' (a non-negative whole number)"},
      {"-1 right\n", "r.replay:1: bad tick '-1' (a non-negative whole number)"},
      {"1 up\n", "r.replay:1: bad key 'up' (left, right or a virtual-key code 0..255)"},
      {"1 256\n", "r.replay:1: bad key '256' (left, right or a virtual-key code 0..255)"},
      {"1 right extra\n", "r.replay:1: unexpected text after the key: 'extra'"},
      {"# c\n5 left\n4 right\n", "r.replay:3: tick 4 is before the previous tick 5"},
      {"99999999999999999999 left\n", "r.replay:1: bad tick '99999999999999999999' (a non-negative whole number)"},
  };
  for (const auto& c : cases) {
    const ReplayParse parsed = parseReplay(c.text, "r.replay");
    EXPECT_EQ(parsed.error, c.error) << c.text;
    EXPECT_TRUE(parsed.keys.empty());
  }
}

TEST(ReplayFile, MissingFileIsAnError) {
  EXPECT_EQ(readReplayFile("/nonexistent/zelvora.replay").error,
            "/nonexistent/zelvora.replay:0: cannot open the replay file");
}

TEST(ReplayFile, KeysPlayAtTheirTickInFileOrder) {
  const std::vector<ReplayKey> keys = {{0, 1}, {2, 2}, {2, 3}, {5, 4}};
  std::vector<int32_t> played;
  auto play = [&](int32_t vk) { played.push_back(vk); };
  size_t next = playKeysOfTick(keys, 0, 0, play);
  next = playKeysOfTick(keys, next, 1, play);
  EXPECT_EQ(played, (std::vector<int32_t>{1}));
  next = playKeysOfTick(keys, next, 2, play);
  EXPECT_EQ(played, (std::vector<int32_t>{1, 2, 3}));
  next = playKeysOfTick(keys, next, 6, play);  // tick 5 was missed: passed over
  EXPECT_EQ(next, keys.size());
  EXPECT_EQ(played.size(), 3u);
}
