#include "shell/sdl/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

OptionsOutcome parse(std::vector<const char*> args, ShellOptions& o, std::string& text) {
  args.insert(args.begin(), "zelvora");
  return parseShellOptions(static_cast<int>(args.size()), args.data(), o, text);
}

TEST(ShellOptions, ReadsEveryOption) {
  ShellOptions o;
  std::string text;
  ASSERT_EQ(parse({"--scale", "3", "--record", "r.txt", "--replay", "p.txt", "--freeze-after", "40",
                   "--assets", "dir", "--trace"},
                  o, text),
            OptionsOutcome::Run);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.record, "r.txt");
  EXPECT_EQ(o.replay, "p.txt");
  EXPECT_EQ(o.freezeAfter, 40);
  EXPECT_EQ(o.assets, "dir");
  EXPECT_TRUE(o.trace);
}

TEST(ShellOptions, FreezeAfterReachesTheLongestRun) {
  ShellOptions o;
  std::string text;
  ASSERT_EQ(parse({"--freeze-after", "100000000"}, o, text), OptionsOutcome::Run);
  EXPECT_EQ(o.freezeAfter, 100'000'000);
  ASSERT_EQ(parse({"--freeze-after", "100000001"}, o, text), OptionsOutcome::ExitUsage);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "zelvora: --freeze-after needs a whole number from 0 to 100000000 ticks (about 231 "
            "days of play)");
  EXPECT_NE(std::string(kShellUsage).find("100000000"), std::string::npos);
}

TEST(ShellOptions, DefaultsRunUnscaledForever) {
  ShellOptions o;
  std::string text;
  ASSERT_EQ(parse({}, o, text), OptionsOutcome::Run);
  EXPECT_EQ(o.scale, 1);
  EXPECT_EQ(o.freezeAfter, -1);
}

TEST(ShellOptions, HelpAndVersionEndWithTheirText) {
  ShellOptions o;
  std::string text;
  EXPECT_EQ(parse({"--version"}, o, text), OptionsOutcome::ExitOk);
  EXPECT_EQ(text, "Zelvora 1.0\n");
  EXPECT_EQ(parse({"--help"}, o, text), OptionsOutcome::ExitOk);
  EXPECT_NE(text.find("--freeze-after"), std::string::npos);
}

TEST(ShellOptions, BadCommandLinesAreUsageErrors) {
  const std::vector<std::vector<const char*>> bad = {
      {"--scale"},
      {"--scale", "0"},
      {"--scale", "9"},
      {"--scale", "2x"},
      {"--freeze-after", "-1"},
      {"--freeze-after", ""},
      {"--freeze-after", "100000001"},
      {"--freeze-after", "99999999999999999999"},
      {"--record", ""},
      {"--replay"},
      {"--bogus"},
      {"extra"},
  };
  for (const auto& args : bad) {
    ShellOptions o;
    std::string text;
    EXPECT_EQ(parse(args, o, text), OptionsOutcome::ExitUsage) << args[0];
    EXPECT_EQ(text.rfind("zelvora: ", 0), 0u) << args[0];
  }
}

}  // namespace
