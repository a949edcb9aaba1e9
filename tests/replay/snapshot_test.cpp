// Snapshots: a restored machine goes on exactly as the one it was taken of,
// and anything that is not a whole, valid snapshot of this version is refused
// with a reason, leaving the machine as it was.
#include "replay/snapshot.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "machine/trace.h"
#include "replay/load_states.h"
#include "tests/engine/random_machine.h"
#include "tests/reference/game_tick.h"

namespace fs = std::filesystem;

namespace {

using Pairs = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

Pairs relations(const MachineState& m) {
  Pairs pairs;
  m.contact.forEachRelation(
      [&](int32_t j, int32_t k, ContactRel rel) { pairs.emplace_back(j, k, rel); });
  return pairs;
}

// Every field of two machines, all of every array included; "" when equal.
std::string wholeDifference(const MachineState& a, const MachineState& b) {
  if (a.coinState != b.coinState) return "coinState";
  if (a.coinX != b.coinX) return "coinX";
  if (a.coinY != b.coinY) return "coinY";
  if (a.coinVy != b.coinVy) return "coinVy";
  if (relations(a) != relations(b)) return "relations";
  if (traceLine(a, 0, {}) != traceLine(b, 0, {})) return "scalars";
  if (a.reelRow != b.reelRow || a.reelCell.left != b.reelCell.left ||
      a.reelCell.bottom != b.reelCell.bottom || a.lampCell.top != b.lampCell.top ||
      a.lampCell.right != b.lampCell.right) {
    return "anchors";
  }
  return {};
}

// What a later tick can read of a machine: every slot's state, a coin in
// play's position and speed, a free bonus slot's speed, every relation and
// every scalar. "" when equal.
std::string readableDifference(const MachineState& a, const MachineState& b) {
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    const std::string at = " at slot " + std::to_string(i);
    if (a.coinState[i] != b.coinState[i]) return "coinState" + at;
    const bool inPlay = a.coinState[i] != Free;
    if (inPlay && (a.coinX[i] != b.coinX[i] || a.coinY[i] != b.coinY[i])) return "position" + at;
    if ((inPlay || isBonusSlot(i)) && a.coinVy[i] != b.coinVy[i]) return "speed" + at;
  }
  if (relations(a) != relations(b)) return "relations";
  if (traceLine(a, 0, {}) != traceLine(b, 0, {})) return "scalars";
  return {};
}

std::unique_ptr<MachineState> setUpMachine() {
  auto m = std::make_unique<MachineState>();
  setupMachine(*m);
  return m;
}

// A small machine that uses every part of the format: coins in each state,
// bonus coins, a free bonus slot with a speed, relations of free slots.
std::unique_ptr<MachineState> smallMachine() {
  auto m = std::make_unique<MachineState>();
  m->coinState[3] = Dropping;
  m->coinX[3] = 160, m->coinY[3] = 46, m->coinVy[3] = 18;
  m->coinState[7] = OnPusher;
  m->coinX[7] = 150, m->coinY[7] = 200;
  m->coinState[9] = OnField;
  m->coinX[9] = -5, m->coinY[9] = 290, m->coinVy[9] = 42;
  m->coinState[4901] = OnField;
  m->coinX[4901] = 140, m->coinY[4901] = 1;
  m->coinVy[4903] = 12;  // free, with the speed its next coin keeps
  m->contact.set(3, 9, Behind);
  m->contact.set(7, 4903, Ahead);
  m->contact.set(5, 6, Behind);  // both slots free
  m->stroke = -1;
  m->credits = 31;
  m->gateOffset = 48;
  m->reelPos = 5;
  m->lampCount = 6;
  m->lampRow = 1;
  m->showerCoins = 250;
  m->magicTimer = 4;
  m->cleanTimer = 12;
  m->machineRand = 0xdeadbeef;
  return m;
}

// Snapshot bytes written field by field, as the format describes them, so a
// test can make any field hold anything and still carry a right checksum.
struct Builder {
  std::vector<uint8_t> payload;
  uint32_t version = kSnapshotVersion;
  void u8(uint8_t v) { payload.push_back(v); }
  void u16(uint32_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
  }
  // A valid set of scalars at tick 40: stroke -3, the rest 0, lampCount 2.
  void scalars(int64_t tick = 40) {
    u64(static_cast<uint64_t>(tick));
    const int32_t values[14] = {-3, 0, 10, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
    for (int32_t v : values) u32(static_cast<uint32_t>(v));
    u32(1);
  }
  void slot(uint32_t i, uint32_t state, int32_t x, int32_t y, int32_t vy) {
    u16(i), u16(state), u32(static_cast<uint32_t>(x)), u32(static_cast<uint32_t>(y));
    u32(static_cast<uint32_t>(vy));
  }
  std::vector<uint8_t> bytes(uint32_t payloadSize) const {
    std::vector<uint8_t> out = {'Z', 'E', 'L', 'V', 'S', 'N', 'A', 'P'};
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(version >> s));
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(payloadSize >> s));
    out.insert(out.end(), payload.begin(), payload.end());
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : out) h = (h ^ b) * 0x100000001b3ull;
    for (int s = 0; s < 64; s += 8) out.push_back(static_cast<uint8_t>(h >> s));
    return out;
  }
  std::vector<uint8_t> bytes() const { return bytes(static_cast<uint32_t>(payload.size())); }
};

// All of a machine in one line: its trace line (the scalars, and the hash of
// its coins in play and of every relation) and a hash of the whole pool.
std::string fingerprint(const MachineState& m) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const auto* array : {&m.coinState, &m.coinX, &m.coinY, &m.coinVy}) {
    for (int32_t v : *array) h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
  }
  return traceLine(m, 0, {}) + " pool=" + std::to_string(h) +
         " reelRow=" + std::to_string(m.reelRow) + " reelTop=" + std::to_string(m.reelCell.top);
}

// Decodes into a set-up machine; expects a refusal whose reason contains
// `reason` and a machine left exactly as it was.
void expectRefused(const std::vector<uint8_t>& bytes, const std::string& reason,
                   const std::string& what) {
  static const std::string before = fingerprint(*setUpMachine());
  static std::unique_ptr<MachineState> m = setUpMachine();
  int64_t tick = 77;
  std::vector<std::string> cues = {"kept"};
  std::string error;
  ASSERT_FALSE(decodeSnapshot(bytes.data(), bytes.size(), *m, tick, cues, error)) << what;
  EXPECT_NE(error.find(reason), std::string::npos) << what << ": '" << error << "'";
  EXPECT_EQ(error.find('\n'), std::string::npos) << what;
  EXPECT_EQ(tick, 77) << what;
  EXPECT_EQ(cues, std::vector<std::string>{"kept"}) << what;
  ASSERT_EQ(fingerprint(*m), before) << what;
}

TEST(Snapshot, SmallMachineRoundTripsIntoAMachineFullOfOtherCoins) {
  const auto original = smallMachine();
  const std::vector<std::string> cues = {"coin.wav", "coin2.wav", "s.wav"};
  const std::vector<uint8_t> bytes = encodeSnapshot(*original, 1234, cues);

  auto restored = std::make_unique<MachineState>();
  ASSERT_TRUE(loadMachine(*restored, "full"));  // every slot in play, many relations
  int64_t tick = 0;
  std::vector<std::string> gotCues;
  std::string error;
  ASSERT_TRUE(decodeSnapshot(bytes.data(), bytes.size(), *restored, tick, gotCues, error)) << error;
  EXPECT_EQ(tick, 1234);
  EXPECT_EQ(gotCues, cues);
  EXPECT_EQ(readableDifference(*original, *restored), "");
  EXPECT_EQ(stateHash(*original), stateHash(*restored));
  // Restoring lays out the reel and lamp anchors as set-up does.
  const auto setUp = setUpMachine();
  EXPECT_EQ(restored->reelRow, setUp->reelRow);
  EXPECT_EQ(restored->reelCell.left, setUp->reelCell.left);
  EXPECT_EQ(restored->reelCell.bottom, setUp->reelCell.bottom);
  EXPECT_EQ(restored->lampCell.top, setUp->lampCell.top);
  EXPECT_EQ(restored->lampCell.right, setUp->lampCell.right);
  // Compact: a handful of coins give a snapshot of a few hundred bytes.
  EXPECT_LT(bytes.size(), 400u);
}

// Random hand-built machines (dense heaps, far-apart coins, free slots keeping
// relations, free bonus slots with speeds) restored over other random
// machines, then both run on under the same keys: the traces agree.
TEST(Snapshot, RandomMachinesGoOnAsTheOriginals) {
  std::mt19937 g(20240611);
  auto original = std::make_unique<MachineState>();
  auto restored = std::make_unique<MachineState>();
  Canvas canvas;
  canvas.attachBuffer(1200, 800);
  const auto out = std::make_unique<TickOutput>();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    randomMachine(*original, g);
    randomMachine(*restored, g);
    // Free bonus slots with speeds, some related: the magic event reuses them.
    for (int32_t i = kBonusFirst; i < kCoinSlots; i += 7) {
      if (original->coinState[i] == Free) original->coinVy[i] = 6 * (i % 5);
    }
    original->magicPending = round % 2;
    const int64_t savedAt = round * 1000;
    const std::vector<uint8_t> bytes = encodeSnapshot(*original, savedAt);
    int64_t gotTick = -1;
    std::string error;
    ASSERT_TRUE(decodeSnapshot(bytes.data(), bytes.size(), *restored, gotTick, error)) << error;
    EXPECT_EQ(gotTick, savedAt);
    ASSERT_EQ(readableDifference(*original, *restored), "");
    for (int32_t n = 1; n <= 14; ++n) {
      for (MachineState* m : {original.get(), restored.get()}) {
        if (n % 3 == 0) dropCoin(*m, n % 2 ? kVkLeft : kVkRight, *out);
        {
          const SpriteFrame frame;
          tick(*m, canvas, *out);
        }
      }
      ASSERT_EQ(traceLine(*original, n, {}), traceLine(*restored, n, {})) << "tick " << n;
      ASSERT_EQ(coinLines(*original), coinLines(*restored)) << "tick " << n;
    }
  }
}

// A slot left Free keeps, into its next coin, the relations of its last one,
// and a bonus slot its speed; snapshots keep both. The fixture is checked to
// depend on them: without them the run goes otherwise.
TEST(Snapshot, ReusedFreeSlotsKeepTheirRelationsAndBonusSpeed) {
  const auto original = setUpMachine();
  original->coinState[120] = Free;  // the lowest free normal slot: the next drop's
  original->contact.set(40, 120, Behind);
  original->contact.set(120, 4900, Ahead);
  original->coinVy[4900] = 30;  // the magic event's first bonus slot
  original->magicPending = 1;

  auto withoutThem = std::make_unique<MachineState>();
  auto restored = std::make_unique<MachineState>();
  for (MachineState* m : {withoutThem.get(), restored.get()}) {
    const std::vector<uint8_t> bytes = encodeSnapshot(*original, 9);
    int64_t savedAt = 0;
    std::string error;
    ASSERT_TRUE(decodeSnapshot(bytes.data(), bytes.size(), *m, savedAt, error)) << error;
  }
  withoutThem->contact.set(40, 120, Unrelated);
  withoutThem->contact.set(120, 4900, Unrelated);
  withoutThem->coinVy[4900] = 0;

  Canvas canvas;
  canvas.attachBuffer(1200, 800);
  const auto out = std::make_unique<TickOutput>();
  bool differed = false;
  for (int32_t n = 1; n <= 14; ++n) {
    for (MachineState* m : {original.get(), restored.get(), withoutThem.get()}) {
      if (n == 1) dropCoin(*m, kVkLeft, *out);
      {
        const SpriteFrame frame;
        tick(*m, canvas, *out);
      }
    }
    ASSERT_EQ(traceLine(*original, n, {}), traceLine(*restored, n, {})) << "tick " << n;
    differed |= stateHash(*original) != stateHash(*withoutThem);
  }
  EXPECT_EQ(original->coinState[4900], OnField);  // the magic event used the slot
  EXPECT_TRUE(differed);
}

// Credits are the one field the ticks add to without end. Whatever credits a
// snapshot is accepted with, the payouts after it never overflow: near the
// top of the int32_t range it is refused, and where it is accepted the
// payouts of bonus coins past the payout line only ever add.
TEST(Snapshot, NoAcceptedCreditsOverflowInThePayoutsAfterIt) {
  Canvas canvas;
  canvas.attachBuffer(1200, 800);
  int accepted = 0;
  for (const int32_t credits :
       {INT32_MAX, INT32_MAX - 1, INT32_MAX - 99, 2'000'000'000, kMaxCredits + 1, kMaxCredits,
        kMaxCredits - 50, kMaxCredits - 100, 10}) {
    SCOPED_TRACE("credits " + std::to_string(credits));
    const auto original = setUpMachine();
    for (int32_t slot = kBonusFirst; slot < kBonusFirst + 4; ++slot) {
      original->coinState[slot] = OnField;
      original->coinX[slot] = original->machineX + 150 + 20 * (slot - kBonusFirst);
      original->coinY[slot] = payoutLine(*original) + 1;
    }
    original->credits = credits;
    const std::vector<uint8_t> bytes = encodeSnapshot(*original, 40);
    auto m = setUpMachine();
    int64_t tick40 = 0;
    std::string error;
    if (!decodeSnapshot(bytes.data(), bytes.size(), *m, tick40, error)) {
      EXPECT_NE(error.find("credits out of range"), std::string::npos) << error;
      EXPECT_GT(credits, kMaxCredits);
      continue;
    }
    ++accepted;
    const auto out = std::make_unique<TickOutput>();
    for (int32_t n = 0; n < 3; ++n) {
      const int32_t before = m->credits;
      {
        const SpriteFrame frame;
        tick(*m, canvas, *out);
      }
      EXPECT_GE(m->credits, before) << "tick " << n;
    }
    // The four bonus coins paid, up to the counter's top, which then holds.
    EXPECT_GE(m->credits, std::min<int64_t>(int64_t{credits} + 200, kMaxCredits));
    EXPECT_LE(m->credits, kMaxCredits);
  }
  EXPECT_EQ(accepted, 4);
}

TEST(Snapshot, RefusesEveryTruncation) {
  const std::vector<uint8_t> whole = encodeSnapshot(*smallMachine(), 1234, {"coin.wav"});
  for (size_t size = 0; size < whole.size(); ++size) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
    expectRefused(cut, size == 0 ? "empty" : "truncated", "cut at " + std::to_string(size));
  }
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  expectRefused(longer, "bytes after the end", "one byte more");
}

TEST(Snapshot, RefusesEverySingleBitFlip) {
  const std::vector<uint8_t> whole = encodeSnapshot(*smallMachine(), 1234, {"coin.wav"});
  for (size_t bit = 0; bit < whole.size() * 8; ++bit) {
    std::vector<uint8_t> flipped = whole;
    flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    // Only the reason depends on where the flip lies: magic, version, size
    // or anywhere the checksum covers.
    expectRefused(flipped, "", "bit " + std::to_string(bit));
  }
}

TEST(Snapshot, RefusesForeignFiles) {
  auto bytesOf = [](const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "empty"},
      {"a bitmap", bytesOf(std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18)),
       "not a Zelvora snapshot"},
      {"a replay", bytesOf("# Zelvora replay: <tick> <key>\n3 right\n"), "not a Zelvora snapshot"},
      {"a PNG", bytesOf("\x89PNG\r\n\x1a\n"), "not a Zelvora snapshot"},
      {"the magic alone", bytesOf("ZELVSNAP"), "truncated"},
      {"a lower-case magic", bytesOf("zelvsnap" + std::string(40, '\0')), "not a Zelvora snapshot"},
  };
  for (const auto& c : cases) expectRefused(c.bytes, c.reason, c.what);
}

// Files whose checksum is right but whose contents no machine between two
// ticks could have, and counts that would need huge allocations: refused
// before anything is allocated or written.
TEST(Snapshot, RefusesBadContentsWithAGoodChecksum) {
  auto valid = [](Builder& b) {
    b.scalars();
    b.u32(1), b.slot(2, OnField, 150, 250, 0);
    b.u32(1), b.u16(2), b.u16(3);
    b.u32(1), b.u8(8);
    for (char c : std::string("coin.wav")) b.u8(static_cast<uint8_t>(c));
  };
  {
    Builder b;
    valid(b);
    auto m = setUpMachine();
    int64_t tick = 0;
    std::string error;
    const std::vector<uint8_t> bytes = b.bytes();
    ASSERT_TRUE(decodeSnapshot(bytes.data(), bytes.size(), *m, tick, error)) << error;
  }
  Builder newer;
  valid(newer);
  newer.version = 2;
  expectRefused(newer.bytes(), "version 2 is newer than this program's 1", "newer version");
  Builder older;
  valid(older);
  older.version = 0;
  expectRefused(older.bytes(), "unknown version 0", "version 0");
  Builder huge;
  valid(huge);
  expectRefused(huge.bytes(0xffffffffu), "truncated", "payload size 4 GB");

  // Each case writes a whole payload itself.
  const struct {
    const char* what;
    void (*fill)(Builder&);
    const char* reason;
  } cases[] = {
      {"slot count 2^32-1", [](Builder& b) { b.scalars(), b.u32(0xffffffffu); }, "slot count"},
      {"slot count 5001", [](Builder& b) { b.scalars(), b.u32(5001); }, "slot count"},
      {"slot list short", [](Builder& b) { b.scalars(), b.u32(3), b.slot(1, 1, 0, 0, 0); },
       "truncated slot list"},
      {"slot 5000", [](Builder& b) { b.scalars(), b.u32(1), b.slot(5000, 1, 0, 0, 0); },
       "slot out of range"},
      {"slot twice",
       [](Builder& b) { b.scalars(), b.u32(2), b.slot(4, 1, 0, 0, 0), b.slot(4, 1, 0, 0, 0); },
       "out of order"},
      {"coin state 5", [](Builder& b) { b.scalars(), b.u32(1), b.slot(4, 5, 0, 0, 0); },
       "coin state"},
      {"far position", [](Builder& b) { b.scalars(), b.u32(1), b.slot(4, 3, 0, INT32_MAX, 0); },
       "position"},
      {"negative speed", [](Builder& b) { b.scalars(), b.u32(1), b.slot(4, 1, 0, 0, -6); },
       "speed"},
      {"pair count 2^32-1", [](Builder& b) { b.scalars(), b.u32(0), b.u32(0xffffffffu); },
       "pair count"},
      {"pair list short", [](Builder& b) { b.scalars(), b.u32(0), b.u32(1000), b.u32(0); },
       "truncated pair list"},
      {"pair j = k", [](Builder& b) { b.scalars(), b.u32(0), b.u32(1), b.u16(6), b.u16(6); },
       "not ordered"},
      {"pair j > k", [](Builder& b) { b.scalars(), b.u32(0), b.u32(1), b.u16(7), b.u16(6); },
       "not ordered"},
      {"pair k 5000", [](Builder& b) { b.scalars(), b.u32(0), b.u32(1), b.u16(7), b.u16(5000); },
       "pair slot"},
      {"pair k with spare bits",
       [](Builder& b) { b.scalars(), b.u32(0), b.u32(1), b.u16(7), b.u16(0x2008); }, "pair slot"},
      {"pair twice",
       [](Builder& b) {
         b.scalars(), b.u32(0), b.u32(2), b.u16(1), b.u16(2), b.u16(1), b.u16(2 | 0x8000);
       },
       "out of order"},
      {"cue count 2^32-1", [](Builder& b) { b.scalars(), b.u32(0), b.u32(0), b.u32(0xffffffffu); },
       "cue count"},
      {"cue name short",
       [](Builder& b) { b.scalars(), b.u32(0), b.u32(0), b.u32(1), b.u8(200), b.u8('a'); },
       "truncated cue list"},
      {"cue name with a comma",
       [](Builder& b) {
         b.scalars(), b.u32(0), b.u32(0), b.u32(1), b.u8(3), b.u8('a'), b.u8(','), b.u8('b');
       },
       "bad cue name"},
      {"empty cue name", [](Builder& b) { b.scalars(), b.u32(0), b.u32(0), b.u32(1), b.u8(0); },
       "bad cue name"},
      {"bytes after the cues",
       [](Builder& b) { b.scalars(), b.u32(0), b.u32(0), b.u32(0), b.u8(0); }, "unknown bytes"},
      {"no lists", [](Builder& b) { b.scalars(); }, "truncated slot count"},
      {"negative tick", [](Builder& b) { b.scalars(-1), b.u32(0), b.u32(0), b.u32(0); }, "tick"},
      {"tick beyond the longest run",
       [](Builder& b) { b.scalars(100'000'001), b.u32(0), b.u32(0), b.u32(0); }, "tick"},
  };
  for (const auto& c : cases) {
    Builder b;
    c.fill(b);
    expectRefused(b.bytes(), c.reason, c.what);
  }

  // A scalar outside what a machine between two ticks holds.
  const struct {
    int field;  // index in the file's order of the fourteen fields
    int32_t value;
    const char* reason;
  } scalars[] = {
      {0, 2, "stroke"},       {0, -5, "stroke"},      {1, 2, "pusherReturning"},
      {2, -1, "credits"},     {3, 150, "gateOffset"}, {3, 13, "gateOffset"},
      {6, 8, "reelPos"},      {6, -1, "reelPos"},     {7, 8, "lampCount"},
      {8, 2, "lampRow"},      {9, 25, "showerCoins"}, {9, 350, "showerCoins"},
      {11, 11, "magicTimer"}, {13, 47, "cleanTimer"}, {13, 3, "cleanTimer"},
  };
  for (const auto& s : scalars) {
    Builder b;
    valid(b);
    const size_t at = 8 + 4 * static_cast<size_t>(s.field);
    const auto v = static_cast<uint32_t>(s.value);
    for (int n = 0; n < 4; ++n) b.payload[at + n] = static_cast<uint8_t>(v >> (8 * n));
    expectRefused(b.bytes(), s.reason, std::string(s.reason) + " " + std::to_string(s.value));
  }
}

class SnapshotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zelvora-snapshot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SnapshotFile, WritesWholeFilesAndReadsThemBack) {
  const auto original = smallMachine();
  const std::string path = (dir / "machine.state").string();
  std::string error;
  ASSERT_TRUE(writeSnapshotFile(path, *setUpMachine(), 5, error)) << error;
  ASSERT_TRUE(writeSnapshotFile(path, *original, 600, error, {"in.wav"})) << error;  // replaces
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"machine.state"});  // no temporary file stays

  auto m = setUpMachine();
  int64_t tick = 0;
  std::vector<std::string> cues;
  ASSERT_TRUE(readSnapshotFile(path, *m, tick, error, &cues)) << error;
  EXPECT_EQ(tick, 600);
  EXPECT_EQ(cues, std::vector<std::string>{"in.wav"});
  EXPECT_EQ(readableDifference(*original, *m), "");
}

TEST_F(SnapshotFile, RefusesWhatIsNotASnapshotFileNamingIt) {
  const std::string bad = (dir / "bad.state").string();
  std::ofstream(bad, std::ios::binary) << "ZELVSNAP\x01";
  const std::string folder = (dir / "folder").string();
  fs::create_directory(folder);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir / "absent.state").string(), "cannot open: No such file or directory"},
      {folder, "cannot open: Is a directory"},
      {bad, "truncated"},
  };
  const auto before = setUpMachine();
  auto m = setUpMachine();
  for (const auto& c : cases) {
    int64_t tick = 3;
    std::string error;
    EXPECT_FALSE(readSnapshotFile(c.path, *m, tick, error));
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(tick, 3);
  }
  EXPECT_EQ(wholeDifference(*before, *m), "");
  std::string error;
  EXPECT_FALSE(writeSnapshotFile((dir / "no" / "such" / "x.state").string(), *m, 1, error));
  EXPECT_NE(error.find("x.state"), std::string::npos) << error;
}

#ifndef _WIN32
// A save never replaces what is not a file (a pipe, a device): the pipe
// stays a pipe and nothing is left beside it.
TEST_F(SnapshotFile, NeverReplacesAPipeOrADevice) {
  const fs::path pipe = dir / "machine.state";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(writeSnapshotFile(pipe.string(), *setUpMachine(), 5, error));
  EXPECT_EQ(error, pipe.string() + ": not a regular file");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}
#endif

}  // namespace
