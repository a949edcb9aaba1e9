// The cabinet protocol: every message reads back as written, and every
// malformed message (each cut short, each with a byte too many, each field
// out of range) is refused with a reason, never read past its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet_snapshot.h"
#include "server/protocol/cabinet_protocol.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 64 lower-case characters, a form decode accepts; the range test below has "abc" and 64 capitals
// refused.
const std::string kToken(64, 'a');

// At least one encoded message of each kind, with the extremes that must still pass: an empty
// token, a Tick without inputs, a watcher's Welcome and the largest 64-bit player.
// EveryMessageReadsBackAsWritten picks out entries 5 (a Welcome) and 7 (the full Tick) by
// position, so new ones belong at the end.
std::vector<Bytes> everyKind() {
  auto cabinet = std::make_unique<Cabinet>();
  startCabinet(*cabinet);
  const Bytes snapshot = encodeCabinet(*cabinet);
  // This tick number does not fit in 32 bits, so a decoder that narrowed it would be caught.
  proto::Tick tick{123456789012, {{CabinetInputKind::Seat, 3, 18446744073709551615ull, 10, {}},
                                  {CabinetInputKind::Key, 3, 0, 0, Chute::Right},
                                  {CabinetInputKind::Key, 0, 0, 0, Chute::Left},
                                  {CabinetInputKind::Refill, 7, 0, 5, {}},
                                  {CabinetInputKind::Leave, 3, 0, 0, {}}}};
  return {proto::encode(proto::Join{proto::Role::Station, kToken, "ab-CD_09"}),
          proto::encode(proto::Join{proto::Role::Watcher, "", "x"}),
          proto::encode(proto::Key{7, Chute::Right}),
          proto::encode(proto::Leave{2}),
          proto::encode(proto::Hash{40, 0xfedcba9876543210ull}),
          proto::encode(proto::Welcome{5, 42, kToken, 20, snapshot}),
          proto::encode(proto::Welcome{proto::kWatcher, 0, "", 60000, snapshot}),
          proto::encode(tick),
          proto::encode(proto::Tick{0, {}}),
          proto::encode(proto::Snapshot{snapshot}),
          proto::encode(proto::Refused{proto::RefuseReason::CabinetFull, "full"})};
}

// Decodes each message, encodes the result and compares bytes. A mistake made alike in both
// directions would cancel out in that, so the second half checks single fields and byte positions
// against fixed numbers.
TEST(CabinetProtocol, EveryMessageReadsBackAsWritten) {
  auto cabinet = std::make_unique<Cabinet>();
  startCabinet(*cabinet);
  for (const Bytes& bytes : everyKind()) {
    proto::Message m;
    std::string error;
    ASSERT_TRUE(proto::decode(bytes.data(), bytes.size(), m, error)) << error;
    Bytes again;
    // Encodes the member that the decoded kind names. A kind outside these cases leaves `again`
    // empty, and the comparison fails.
    switch (m.kind) {
      case proto::Kind::Join: again = proto::encode(m.join); break;
      case proto::Kind::Key: again = proto::encode(m.key); break;
      case proto::Kind::Leave: again = proto::encode(m.leave); break;
      case proto::Kind::Hash: again = proto::encode(m.hash); break;
      case proto::Kind::Welcome: again = proto::encode(m.welcome); break;
      case proto::Kind::Tick: again = proto::encode(m.tick); break;
      case proto::Kind::Snapshot: again = proto::encode(m.snapshot); break;
      case proto::Kind::Refused: again = proto::encode(m.refused); break;
    }
    EXPECT_EQ(again, bytes) << static_cast<int>(m.kind);
  }
  proto::Message m;
  std::string error;
  const Bytes tick = everyKind()[7];
  ASSERT_TRUE(proto::decode(tick.data(), tick.size(), m, error));
  EXPECT_EQ(m.tick.tick, 123456789012);
  ASSERT_EQ(m.tick.inputs.size(), 5u);
  EXPECT_EQ(m.tick.inputs[0].player, 18446744073709551615ull);
  EXPECT_EQ(m.tick.inputs[1].chute, Chute::Right);
  EXPECT_EQ(m.tick.inputs[3].medals, 5);
  // The Welcome's tick length sits after the token, before the cabinet.
  const Bytes welcome = everyKind()[5];
  ASSERT_TRUE(proto::decode(welcome.data(), welcome.size(), m, error));
  EXPECT_EQ(m.welcome.tickMs, 20);
  // 1 + 1 + 8 + 1 + 64 = 75 bytes come first: the kind, the station, an 8-byte number, the token's
  // length and the token. The tick length follows with its low byte first, so 20 is stored as 20,
  // 0.
  EXPECT_EQ(welcome[1 + 1 + 8 + 1 + 64], 20);
  EXPECT_EQ(welcome[1 + 1 + 8 + 1 + 64 + 1], 0);
  // After the token come 2 bytes of tick length and 4 of cabinet size; all that remains is the
  // cabinet.
  EXPECT_EQ(m.welcome.cabinet.size(), welcome.size() - (1 + 1 + 8 + 1 + 64 + 2 + 4));
  // The sizes the server sends every tick: 11 bytes and 3 a key.
  EXPECT_EQ(proto::encode(proto::Tick{5, {}}).size(), 11u);
  // The 11 bytes above are the kind, 8 of tick and 2 of input count; these 3 are the kind, the
  // station and the chute.
  EXPECT_EQ(proto::encode(proto::Key{0, Chute::Left}).size(), 3u);
}

TEST(CabinetProtocol, RefusesEveryCutAndEveryExtraByte) {
  for (const Bytes& bytes : everyKind()) {
    // Starts at 0, so empty input is refused too, and stops one short of the whole message, which
    // is valid.
    for (size_t n = 0; n < bytes.size(); ++n) {
      proto::Message m;
      std::string error;
      EXPECT_FALSE(proto::decode(bytes.data(), n, m, error)) << "kind " << int{bytes[0]} << " cut to " << n;
      EXPECT_FALSE(error.empty());
    }
    Bytes longer = bytes;
    // Even a zero byte at the end is refused: a message has to use up all the bytes it came in.
    longer.push_back(0);
    proto::Message m;
    std::string error;
    EXPECT_FALSE(proto::decode(longer.data(), longer.size(), m, error)) << int{bytes[0]};
  }
}

TEST(CabinetProtocol, RefusesFieldsOutOfRange) {
  // Lays out a Join by hand, so that bad values reach decode without passing through encode: kind
  // 1, role, token length, token, code length, code. Each length is one byte, so the strings must
  // stay under 256 characters; the longest here has 65.
  auto join = [](uint8_t role, const std::string& token, const std::string& code) {
    Bytes b{1, role, static_cast<uint8_t>(token.size())};
    for (char c : token) b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(code.size()));
    for (char c : code) b.push_back(static_cast<uint8_t>(c));
    return b;
  };
  // Many values lie just past the limit, as station 8 does where everyKind's 7 is accepted.
  // Numbers have their low byte first: in the negative hash tick, 0x80 is the eighth byte and sets
  // the sign bit, and four 0xff bytes make the seat's medals -1. The two "past its bytes" cases
  // announce far more than follows, 65535 inputs with 2 bytes left, so decode has to hold a count
  // against what remains.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"unknown kind", {0}},
      {"unknown kind 99", {99, 0, 0}},
      {"role 2", join(2, "", "abc")},
      {"token too short", join(0, "abc", "abc")},
      {"token upper case", join(0, std::string(64, 'A'), "abc")},
      {"empty code", join(0, "", "")},
      {"code with a slash", join(0, "", "../x")},
      {"code with a space", join(0, "", "a b")},
      {"code too long", join(0, "", std::string(65, 'a'))},
      {"key station 8", {2, 8, 0}},
      {"key chute 2", {2, 0, 2}},
      {"leave station 200", {3, 200}},
      {"negative hash tick", {4, 0, 0, 0, 0, 0, 0, 0, 0x80, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"tick input kind 9", {17, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0}},
      {"tick input station 8", {17, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 8}},
      {"tick count past its bytes", {17, 1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 1, 0}},
      {"tick refill of 0", {17, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0, 0}},
      {"tick seat with negative medals",
       {17, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}},
      {"snapshot size past its bytes", {18, 0xff, 0xff, 0xff, 0xff, 1}},
      {"welcome station 9", {16, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0}},
      {"welcome tick of 0 ms", {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"refused reason 0", {19, 0, 0}},
  };
  // The name is printed on failure, since the bytes alone would not tell which rule was let
  // through.
  for (const auto& [name, bytes] : cases) {
    proto::Message m;
    std::string error;
    EXPECT_FALSE(proto::decode(bytes.data(), bytes.size(), m, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

}  // namespace
