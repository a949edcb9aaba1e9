// Tokens and the store a server's settings open: tokens are 64 hex digits of
// fresh random bits each time, hashed with SHA-256; the settings choose the
// backend, and a failed connection's message never shows its password.
#include "store/token.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "store/open_store.h"
#include "tests/store/backends.h"

namespace {

TEST(StoreTokens, AreFreshHexEachTime) {
  std::set<std::string> seen;
  std::array<int, 16> digits{};
  for (int i = 0; i < 2000; ++i) {
    std::string token, error;
    ASSERT_TRUE(makeToken(token, error)) << error;
    ASSERT_TRUE(wellFormedToken(token)) << token;
    EXPECT_TRUE(seen.insert(token).second) << "a token came twice: " << token;
    for (char c : token) ++digits[c <= '9' ? c - '0' : c - 'a' + 10];
  }
  // 128,000 digits: each of the 16 comes about 8,000 times.
  for (int count : digits) {
    EXPECT_GT(count, 7000);
    EXPECT_LT(count, 9000);
  }
}

TEST(StoreTokens, HashIsSha256OfTheToken) {
  // The FIPS 180-2 example "abc".
  TokenHash hash = hashToken("abc");
  const uint8_t expected[] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                              0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                              0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_TRUE(sameTokenHash(hash.data(), expected));
  TokenHash other = hashToken("abd");
  EXPECT_FALSE(sameTokenHash(other.data(), expected));
}

TEST(StoreSettingsTest, ChooseTheBackendAndHideThePassword) {
  SqliteBackend scratch;
  scratch.setUp();
  StoreStatus status;
  EXPECT_TRUE(openMedalStore({scratch.path(), ""}, status)) << status.message;
  EXPECT_FALSE(openMedalStore({"", ""}, status));
  EXPECT_EQ(status.outcome, StoreOutcome::Failed);

  // A connection to a socket folder that does not exist fails at once.
  const std::string connection =
      "host=" + scratch.folder() + "/none user=zelvora password=hunter2secret connect_timeout=2";
  EXPECT_FALSE(openMedalStore({scratch.path(), connection}, status));
  EXPECT_EQ(status.outcome, StoreOutcome::Failed);
  EXPECT_FALSE(status.message.empty());
  EXPECT_EQ(status.message.find("hunter2secret"), std::string::npos) << status.message;
  EXPECT_EQ(status.message.find_first_of("\n\t"), std::string::npos) << status.message;

  // The environment gives the connection when the settings don't.
  setenv(kStorePostgresVariable, connection.c_str(), 1);
  EXPECT_EQ(withStoreEnvironment({scratch.path(), ""}).postgres, connection);
  EXPECT_EQ(withStoreEnvironment({scratch.path(), "dbname=given"}).postgres, "dbname=given");
  unsetenv(kStorePostgresVariable);
  EXPECT_EQ(withStoreEnvironment({scratch.path(), ""}).postgres, "");
  scratch.tearDown();
}

}  // namespace
