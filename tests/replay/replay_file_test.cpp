// Replay files: what is accepted, and how a bad file or line is reported.
#include "replay/replay_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/refill.h"
#include "machine/insertion.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("zelvora-replay-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string write(const std::string& name, const std::string& text) const {
    const fs::path file = path / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
};

TEST(ReplayFile, ParsesKeysCommentsAndBlankLines) {
  const ReplayParse parsed = parseReplay(
      "# a comment\n\n0 right\r\n0 left # first two coins\n  \t\n5\t38\n5 right#no space\n"
      "  # indented comment\n9 255\n100000000 007 \r\n",
      "r.replay");
  ASSERT_EQ(parsed.error, "");
  const std::vector<ReplayKey> expected = {{0, 0x27}, {0, 0x25}, {5, 38},
                                           {5, 0x27}, {9, 255},  {100'000'000, 7}};
  EXPECT_EQ(parsed.keys, expected);
  EXPECT_EQ(parseReplay(formatReplay(expected), "again").keys, expected);
}

TEST(ReplayFile, BadLinesNameFileLineAndReason) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 right\n1\n", "r.replay:2: expected '<tick> <key>', got '1'"},
      {"0 right\nbanana # fruit\n", "r.replay:2: expected '<tick> <key>', got 'banana # fruit'"},
      {"x right\n", "r.replay:1: bad tick 'x' (a whole number from 0 to 100000000)"},
      {"-1 right\n", "r.replay:1: bad tick '-1' (a whole number from 0 to 100000000)"},
      {"+1 right\n", "r.replay:1: bad tick '+1' (a whole number from 0 to 100000000)"},
      {"1 up\n", "r.replay:1: bad key 'up' (left, right or a virtual-key code 0-255)"},
      {"1 -3\n", "r.replay:1: bad key '-3' (left, right or a virtual-key code 0-255)"},
      {"1 Left\n", "r.replay:1: bad key 'Left' (left, right or a virtual-key code 0-255)"},
      {"0 left\n1 300\n", "r.replay:2: key code 300 is outside 0-255"},
      {"1 256\n", "r.replay:1: key code 256 is outside 0-255"},
      {"1 99999999999999999999\n", "r.replay:1: key code 99999999999999999999 is outside 0-255"},
      {"1 right extra\n", "r.replay:1: unexpected text after the key: 'extra'"},
      {"# c\n\n\n40 left\n12 right\n",
       "r.replay:5: tick 12 comes after tick 40 (ticks never decrease)"},
      {"100000001 left\n",
       "r.replay:1: tick 100000001 is above the maximum of 100000000 ticks (about 231 days of "
       "play)"},
      {"1099511627776 left\n",
       "r.replay:1: tick 1099511627776 is above the maximum of 100000000 ticks (about 231 days of "
       "play)"},
      {"99999999999999999999 left\n",
       "r.replay:1: tick 99999999999999999999 is above the maximum of 100000000 ticks (about 231 "
       "days of play)"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "5 left\n",
       "r.replay:1: bad tick '\\xef\\xbb\\xbf5' (a whole number from 0 to 100000000)"},
  };
  for (const auto& c : cases) {
    const ReplayParse parsed = parseReplay(c.text, "r.replay");
    EXPECT_EQ(parsed.error, c.error) << c.text;
    EXPECT_TRUE(parsed.keys.empty()) << c.text;
  }
}

TEST(ReplayFile, TextEncodings) {
  using namespace std::string_literals;
  const std::string utf16 = "r.replay: is UTF-16 text; save it as UTF-8 or ASCII";
  const struct {
    std::string text;
    std::string error;
    size_t keys;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "5 left\n6 right\n",
       "", 2},  // UTF-8 with its byte-order mark
      {"\xEF\xBB\xBF", "", 0},
      {"\xEF\xBB\xBF# only a comment\n", "", 0},
      {"", "", 0},
      {"\xFF\xFE"
       "5\0 \0l\0e\0f\0t\0\n\0"s,
       utf16, 0},  // UTF-16LE with its mark
      {"\xFE\xFF\0"
       "5\0 \0l\0e\0f\0t\0\n"s,
       utf16, 0},                             // UTF-16BE with its mark
      {"5\0 \0l\0e\0f\0t\0\n\0"s, utf16, 0},  // UTF-16LE without one
      {"\0"
       "5\0 \0l\0e\0f\0t\0\n"s,
       utf16, 0},  // UTF-16BE without one
      {"#\0 \0c\0\n\0"s, utf16, 0},
  };
  for (const auto& c : cases) {
    const ReplayParse parsed = parseReplay(c.text, "r.replay");
    EXPECT_EQ(parsed.error, c.error) << quoteForMessage(c.text);
    EXPECT_EQ(parsed.keys.size(), c.keys) << quoteForMessage(c.text);
  }
}

TEST(ReplayFile, MessagesQuoteShortEscapedText) {
  // A huge line is quoted by its start; escape sequences and other bytes
  // that are not printable ASCII never reach the terminal as they are.
  const std::string huge = "0 right\n" + std::string(10'000'000, 'z') + "\n";
  const ReplayParse parsed = parseReplay(huge, "r.replay");
  EXPECT_EQ(parsed.error,
            "r.replay:2: expected '<tick> <key>', got '" + std::string(60, 'z') + "...'");

  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"\x1b[2J\x1b]0;owned\x07 left\n",
       "r.replay:1: bad tick '\\x1b[2J\\x1b]0;owned\\x07' (a whole number from 0 to 100000000)"},
      {"3 \xe5\xb7\xa6\n",
       "r.replay:1: bad key '\\xe5\\xb7\\xa6' (left, right or a virtual-key code 0-255)"},
      {"3 left \x7f\n", "r.replay:1: unexpected text after the key: '\\x7f'"},
      {"3 \0left\n"s, "r.replay:1: bad key '\\x00left' (left, right or a virtual-key code 0-255)"},
      {"0 left\n\0\0\n"s, "r.replay:2: expected '<tick> <key>', got '\\x00\\x00'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseReplay(c.text, "r.replay").error, c.error) << quoteForMessage(c.text);
  }
  EXPECT_EQ(quoteForMessage(std::string(60, 'a')), std::string(60, 'a'));
  EXPECT_EQ(quoteForMessage(std::string(61, 'a')), std::string(60, 'a') + "...");
}

TEST(ReplayFile, OnlyRegularFilesAreOpened) {
  TempDir t;
  const std::string good = t.write("good.replay", "# keys\n0 right\n3 left # drop\n");
  const fs::path fifo = t.path / "pipe.replay";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(t.path / "nowhere", t.path / "dangling.replay");
  fs::create_symlink(good, t.path / "link.replay");

  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {(t.path / "absent.replay").string(), ": cannot open: No such file or directory"},
      {(t.path / "dangling.replay").string(), ": cannot open: No such file or directory"},
      {(t.path / "absent" / "x.replay").string(), ": cannot open: No such file or directory"},
      {t.path.string(), ": cannot open: Is a directory"},
      {fifo.string(), ": cannot open: not a regular file"},  // must not wait for a writer
      {"/dev/null", ": cannot open: not a regular file"},
      {good, ""},
      {(t.path / "link.replay").string(), ""},
  };
  for (const auto& c : cases) {
    const ReplayParse parsed = readReplayFile(c.path);
    EXPECT_EQ(parsed.error, c.error.empty() ? "" : c.path + c.error);
    EXPECT_EQ(parsed.keys.size(), c.error.empty() ? 2u : 0u) << c.path;
  }
}

TEST(ReplayFile, FilesAreReadUpToTheirSizeLimit) {
  TempDir t;
  // Exactly at the limit: one key and then blanks.
  std::string text = "5 left\n";
  text += std::string(kMaxReplayFileBytes - text.size(), ' ');
  const std::string path = t.write("limit.replay", text);
  const ReplayParse atLimit = readReplayFile(path);
  EXPECT_EQ(atLimit.error, "");
  EXPECT_EQ(atLimit.keys, (std::vector<ReplayKey>{{5, 0x25}}));

  std::ofstream(path, std::ios::binary | std::ios::app) << ' ';
  const ReplayParse over = readReplayFile(path);
  EXPECT_EQ(over.error, path + ": is larger than 64 MB, the most a replay file may hold");
  EXPECT_TRUE(over.keys.empty());

  // A huge sparse file is refused without being read whole.
  const std::string sparse = (t.path / "sparse.replay").string();
  std::ofstream(sparse, std::ios::binary).close();
  fs::resize_file(sparse, uintmax_t{1} << 32);
  EXPECT_EQ(readReplayFile(sparse).error,
            sparse + ": is larger than 64 MB, the most a replay file may hold");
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

// A record from a resumed machine names its snapshot in a header line, which
// older readers took for a comment.
TEST(ReplayFile, StateLineNamesTheSnapshotARecordStartsFrom) {
  const struct {
    const char* text;
    const char* state;  // the name read, or nullptr for the error expected
    const char* error;
  } cases[] = {
      {"# Zelvora replay\n# state: rec.replay.state\n40 left\n", "rec.replay.state", ""},
      {"#state:a b.state  \r\n40 left\n", "a b.state", ""},
      {"\t#  state:\t/abs/x.state\n", "/abs/x.state", ""},
      {"# stateful comment\n# the state: of things\n3 right\n", "", ""},
      {"3 right\n# state: late.state\n", nullptr, "f:2: '# state:' must come before the first key"},
      {"# state: a\n# state: b\n", nullptr, "f:2: a second '# state:' line"},
      {"# state:   \n", nullptr, "f:1: '# state:' needs the name of a snapshot file"},
      {"# state: a\x01"
       "b\n",
       nullptr, "f:1: bad snapshot name 'a\\x01b'"},
  };
  for (const auto& c : cases) {
    const ReplayParse parsed = parseReplay(c.text, "f");
    if (c.state == nullptr) {
      EXPECT_EQ(parsed.error, c.error) << c.text;
      EXPECT_EQ(parsed.startState, "") << c.text;
    } else {
      EXPECT_EQ(parsed.error, "") << c.text;
      EXPECT_EQ(parsed.startState, c.state) << c.text;
    }
  }
  // What formatReplay writes reads back, keys and state alike.
  const std::vector<ReplayKey> keys = {{40, 0x25}, {40, 0x27}, {52, 65}};
  const ReplayParse back = parseReplay(formatReplay(keys, "rec.replay.state"), "f");
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.keys, keys);
  EXPECT_EQ(back.startState, "rec.replay.state");
  EXPECT_EQ(parseReplay(formatReplay(keys), "f").startState, "");
  // The name is taken from the replay's folder unless it is absolute.
  EXPECT_EQ(startStatePath("/r/rec.replay", "rec.state"), "/r/rec.state");
  EXPECT_EQ(startStatePath("rec.replay", "rec.state"), "rec.state");
  EXPECT_EQ(startStatePath("d/rec.replay", "s/rec.state"), "d/s/rec.state");
  EXPECT_EQ(startStatePath("/r/rec.replay", "/elsewhere/rec.state"), "/elsewhere/rec.state");
}

}  // namespace

TEST(ReplayFile, RefillLinesReadInFileOrderAndWriteBack) {
  const ReplayParse parsed =
      parseReplay("0 left\n5 refill:1\n5 right # after the refill\n5 refill:999999999\n", "r");
  ASSERT_EQ(parsed.error, "");
  const std::vector<ReplayKey> expected = {
      {0, kVkLeft}, {5, 0, 1}, {5, kVkRight}, {5, 0, kMaxRefillMedals}};
  EXPECT_EQ(parsed.keys, expected);
  EXPECT_TRUE(hasRefills(parsed.keys));
  EXPECT_FALSE(hasRefills({{0, kVkLeft}}));
  const std::string text = formatReplay(expected, "rec.replay.state");
  EXPECT_NE(text.find("\n5 refill:1\n5 right\n"), std::string::npos) << text;
  const ReplayParse back = parseReplay(text, "again");
  EXPECT_EQ(back.keys, expected);
  EXPECT_EQ(back.startState, "rec.replay.state");

  // Keys and refills play in file order; only keys reach a player of keys.
  std::vector<std::string> played;
  size_t next = playInputsOfTick(
      expected, 0, 5, [&](int32_t vk) { played.push_back("key " + std::to_string(vk)); },
      [&](int32_t medals) { played.push_back("refill " + std::to_string(medals)); });
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(played, (std::vector<std::string>{"refill 1", "key 39", "refill 999999999"}));
  std::vector<int32_t> keysOnly;
  playKeysOfTick(expected, 0, 5, [&](int32_t vk) { keysOnly.push_back(vk); });
  EXPECT_EQ(keysOnly, std::vector<int32_t>{kVkRight});
}

TEST(ReplayFile, BadRefillsAndUnknownInputsAreRefusedAtTheirLine) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"0 left\n3 refill:0\n", "r.replay:2: refill of 0 medals is outside 1 to 999999999"},
      {"3 refill:-2\n",
       "r.replay:1: bad refill 'refill:-2' (medals: a whole number from 1 to 999999999)"},
      {"3 refill:\n",
       "r.replay:1: bad refill 'refill:' (medals: a whole number from 1 to 999999999)"},
      {"3 refill:1x\n",
       "r.replay:1: bad refill 'refill:1x' (medals: a whole number from 1 to 999999999)"},
      {"3 refill:1000000000\n",
       "r.replay:1: refill of 1000000000 medals is outside 1 to 999999999"},
      {"3 refill:99999999999999999999999\n",
       "r.replay:1: refill of 99999999999999999999999 medals is outside 1 to 999999999"},
      {"3 refill 1\n", "r.replay:1: unexpected text after the key: '1'"},
      {"3 refill\n", "r.replay:1: bad key 'refill' (left, right or a virtual-key code 0-255)"},
      {"5 refill:1\n4 left\n", "r.replay:2: tick 4 comes after tick 5 (ticks never decrease)"},
      // A kind of input from a newer program is refused, saying so.
      {"# made by a newer program\n7 station:3\n",
       "r.replay:2: unknown input 'station:3' (this program plays keys and refill:<medals>; "
       "the file may come from a newer one)"},
      {"7 :3\n",
       "r.replay:1: unknown input ':3' (this program plays keys and refill:<medals>; the file "
       "may come from a newer one)"},
  };
  for (const auto& c : cases) {
    const ReplayParse parsed = parseReplay(c.text, "r.replay");
    EXPECT_EQ(parsed.error, c.error) << quoteForMessage(c.text);
    EXPECT_TRUE(parsed.keys.empty());
  }
}
