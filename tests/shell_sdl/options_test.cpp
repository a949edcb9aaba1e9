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


TEST(ShellOptions, JoinTakesACabinetsAddress) {
  ShellOptions o;
  std::string text;
  ASSERT_EQ(parse({"--join", "ws://192.168.1.20:8720/a1b2c3", "--watch", "--trace", "t.txt"}, o,
                  text),
            OptionsOutcome::Run)
      << text;
  EXPECT_EQ(o.joinHost, "192.168.1.20");
  EXPECT_EQ(o.joinPort, "8720");
  EXPECT_EQ(o.joinCode, "a1b2c3");
  EXPECT_TRUE(o.watch);
  EXPECT_EQ(o.cabinetTrace, "t.txt");
  EXPECT_FALSE(o.trace);
  // --trace before --join names the file all the same.
  ShellOptions before;
  ASSERT_EQ(parse({"--trace", "u.txt", "--join", "ws://host.lan:1/c"}, before, text),
            OptionsOutcome::Run)
      << text;
  EXPECT_EQ(before.cabinetTrace, "u.txt");
  EXPECT_FALSE(before.watch);
}

TEST(ShellOptions, CabinetAddresses) {
  struct Case {
    const char* address;
    const char* host;  // null: refused
    const char* port;
    const char* code;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:8720/00ff", "127.0.0.1", "8720", "00ff"},
      {"ws://my-box.lan:65535/Code9", "my-box.lan", "65535", "Code9"},
      {"ws://[::1]:9000/ab", "::1", "9000", "ab"},
      {"ws://localhost:08720/ab", "localhost", "8720", "ab"},
      {"wss://host:1/ab", nullptr, nullptr, nullptr},  // TLS is a proxy's, in front
      {"http://host:1/ab", nullptr, nullptr, nullptr},
      {"ws://host/ab", nullptr, nullptr, nullptr},
      {"ws://host:0/ab", nullptr, nullptr, nullptr},
      {"ws://host:65536/ab", nullptr, nullptr, nullptr},
      {"ws://host:80x/ab", nullptr, nullptr, nullptr},
      {"ws://:80/ab", nullptr, nullptr, nullptr},
      {"ws://host:80/", nullptr, nullptr, nullptr},
      {"ws://host:80/ab/cd", nullptr, nullptr, nullptr},
      {"ws://host:80/ab?x=1", nullptr, nullptr, nullptr},
      {"ws://ho st:80/ab", nullptr, nullptr, nullptr},
      {"ws://user@host:80/ab", nullptr, nullptr, nullptr},
      {"host:80/ab", nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string host = "-", port = "-", code = "-";
    const bool read = parseCabinetAddress(c.address, host, port, code);
    EXPECT_EQ(read, c.host != nullptr) << c.address;
    if (!read || c.host == nullptr) continue;
    EXPECT_EQ(host, c.host) << c.address;
    EXPECT_EQ(port, c.port) << c.address;
    EXPECT_EQ(code, c.code) << c.address;
  }
}

TEST(ShellOptions, BadJoinsNameTheFlag) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--join"}, "--join needs"},
      {{"--join", "127.0.0.1:8720/ab"}, "--join needs a cabinet's address ws://HOST:PORT/CODE, not '127.0.0.1:8720/ab'"},
      {{"--watch"}, "--watch needs --join"},
      {{"--join", "ws://h:1/c", "--trace"}, "--trace needs a file"},
      {{"--trace", "--join", "ws://h:1/c"}, "--trace needs a file"},
      {{"--join", "ws://h:1/c", "--replay", "r"}, "--join cannot be used with --replay"},
      {{"--join", "ws://h:1/c", "--record", "r"}, "--join cannot be used with --record"},
      {{"--new", "--join", "ws://h:1/c"}, "--join cannot be used with --new"},
      {{"--join", "ws://h:1/c", "--attract"}, "--join cannot be used with --attract"},
  };
  for (const Case& c : cases) {
    ShellOptions o;
    std::string text;
    EXPECT_EQ(parse(c.args, o, text), OptionsOutcome::ExitUsage) << c.says;
    EXPECT_NE(text.find(std::string("zelvora: ") + c.says), std::string::npos) << text;
  }
}

}  // namespace
