#include "replay/snapshot.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "catalog/geometry.h"
#include "files/file_sync.h"
#include "files/read_file.h"
#include "machine/insertion.h"
#include "machine/setup.h"
#include "prizes/clean.h"
#include "prizes/lamps.h"
#include "prizes/magic.h"
#include "replay/replay_file.h"
#include "files/fnv1a.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'Z', 'E', 'L', 'V', 'S', 'N', 'A', 'P'};
constexpr size_t kHeaderBytes = 16;   // magic, version, payload size
constexpr size_t kChecksumBytes = 8;  // FNV-1a 64 of everything before it
constexpr size_t kScalarBytes = 8 + 15 * 4;
constexpr size_t kSlotBytes = 16;
constexpr size_t kPairBytes = 4;
constexpr uint16_t kAheadBit = 0x8000;

// Positions and speeds a snapshot may give a coin. The machine's own coins
// stay within a few hundred pixels of the machine; these bounds keep every
// sum and difference the simulation forms of them far from overflowing.
constexpr int32_t kMaxPosition = int32_t{1} << 24;
constexpr int32_t kMaxSpeed = int32_t{1} << 20;

class Writer {
 public:
  std::vector<uint8_t> bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    for (int s = 0; s < 16; s += 8) bytes.push_back(static_cast<uint8_t>(v >> s));
  }
  void u32(uint32_t v) {
    for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<uint8_t>(v >> s));
  }
  void u64(uint64_t v) {
    for (int s = 0; s < 64; s += 8) bytes.push_back(static_cast<uint8_t>(v >> s));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void putU32At(size_t at, uint32_t v) {
    for (int s = 0; s < 32; s += 8) bytes[at++] = static_cast<uint8_t>(v >> s);
  }
};

// Reads little-endian integers from a range the caller has already checked
// to be long enough.
struct Reader {
  const uint8_t* at;
  uint16_t u16() {
    const uint16_t v = static_cast<uint16_t>(at[0] | at[1] << 8);
    at += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v << 8 | at[b];
    at += 4;
    return v;
  }
  uint64_t u64() {
    const uint64_t low = u32();
    return low | uint64_t{u32()} << 32;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  int64_t i64() { return static_cast<int64_t>(u64()); }
};

// The scalar fields in the order the file keeps them, with the ranges every
// machine between two ticks keeps them in.
struct ScalarField {
  const char* name;
  int32_t MachineState::*field;
  int32_t low, high, step;
};
constexpr ScalarField kScalars[] = {
    {"stroke", &MachineState::stroke, kStrokeMin, kStrokeMax, 1},
    {"pusherReturning", &MachineState::pusherReturning, 0, 1, 1},
    {"credits", &MachineState::credits, 0, kMaxCredits, 1},
    {"gateOffset", &MachineState::gateOffset, 0, kGateMaxOffset, kGateStep},
    {"gateReturning", &MachineState::gateReturning, 0, 1, 1},
    {"reelSpinning", &MachineState::reelSpinning, 0, 1, 1},
    {"reelPos", &MachineState::reelPos, 0, kReelCells - 1, 1},
    {"lampCount", &MachineState::lampCount, 0, kLampsPerRow, 1},
    {"lampRow", &MachineState::lampRow, 0, kLampRows - 1, 1},
    {"showerCoins", &MachineState::showerCoins, 0, kJackpotCoins, kShowerCoinsPerTick},
    {"magicPending", &MachineState::magicPending, 0, 1, 1},
    {"magicTimer", &MachineState::magicTimer, 0, kMagicTicks, 1},
    {"cleanPending", &MachineState::cleanPending, 0, 1, 1},
    {"cleanTimer", &MachineState::cleanTimer, 0, kCleanTimerStart, kCleanTimerStep},
};
static_assert(std::size(kScalars) == 14);

// A free bonus slot keeps its speed into its next coin (the magic event sets
// only state and position); everywhere else only slots in play matter.
bool slotKept(const MachineState& m, int32_t i) {
  return m.coinState[i] != Free || (isBonusSlot(i) && m.coinVy[i] != 0);
}

bool validCueName(const uint8_t* name, size_t length) {
  if (length == 0 || length > kMaxSnapshotCueName) return false;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] <= ' ' || name[i] >= 0x7f || name[i] == ',') return false;
  }
  return true;
}

// A checked snapshot: the scalars read out, and where the lists start in the
// caller's bytes, so it can be applied without reading anything twice.
struct Checked {
  int64_t tick = 0;
  int32_t scalars[14] = {};
  uint32_t rand = 0;
  const uint8_t* slots = nullptr;
  uint32_t slotCount = 0;
  const uint8_t* pairs = nullptr;
  uint32_t pairCount = 0;
  const uint8_t* cues = nullptr;
  uint32_t cueCount = 0;
};

std::string text(const char* what, int64_t value) {
  return what + std::to_string(value);
}

// Checks everything about the bytes; false with the reason when they are not
// a whole, valid snapshot of this version. Allocates nothing.
bool check(const uint8_t* data, size_t size, Checked& c, std::string& error) {
  if (size == 0) {
    error = "is empty, not a Zelvora snapshot";
    return false;
  }
  const size_t magicSeen = size < sizeof kMagic ? size : sizeof kMagic;
  if (std::memcmp(data, kMagic, magicSeen) != 0) {
    error = "not a Zelvora snapshot";
    return false;
  }
  if (size < kHeaderBytes) {
    error = "truncated (" + std::to_string(size) + " bytes, not even a header)";
    return false;
  }
  Reader header{data + sizeof kMagic};
  const uint32_t version = header.u32();
  if (version > kSnapshotVersion) {
    error = "version " + std::to_string(version) + " is newer than this program's " +
            std::to_string(kSnapshotVersion);
    return false;
  }
  if (version != kSnapshotVersion) {
    error = "unknown version " + std::to_string(version);
    return false;
  }
  const uint64_t payloadSize = header.u32();
  const uint64_t wholeSize = kHeaderBytes + payloadSize + kChecksumBytes;
  if (size < wholeSize) {
    error = "truncated (" + std::to_string(size) + " of " + std::to_string(wholeSize) + " bytes)";
    return false;
  }
  if (size > wholeSize) {
    error = std::to_string(size - wholeSize) + " bytes after the end of the snapshot";
    return false;
  }
  if (Reader{data + size - kChecksumBytes}.u64() != fnv1a64(data, size - kChecksumBytes)) {
    error = "checksum mismatch (the file is corrupt)";
    return false;
  }

  // The payload, read within its own bounds.
  const uint8_t* at = data + kHeaderBytes;
  const uint8_t* const end = at + payloadSize;
  auto have = [&](uint64_t bytes) { return static_cast<uint64_t>(end - at) >= bytes; };
  auto fail = [&](std::string reason) {
    error = std::move(reason);
    return false;
  };
  if (!have(kScalarBytes)) return fail("truncated machine fields");
  Reader r{at};
  c.tick = r.i64();
  if (c.tick < 0 || c.tick > kMaxTicks) return fail(text("tick out of range: ", c.tick));
  for (size_t n = 0; n < std::size(kScalars); ++n) {
    const ScalarField& f = kScalars[n];
    const int32_t v = r.i32();
    if (v < f.low || v > f.high || (int64_t{v} - f.low) % f.step != 0) {
      return fail(std::string(f.name) + " out of range: " + std::to_string(v));
    }
    c.scalars[n] = v;
  }
  c.rand = r.u32();
  at = r.at;

  // The coin slots: a count no larger than the pool, entries in ascending
  // slot order (so each slot at most once), states and values in range.
  if (!have(4)) return fail("truncated slot count");
  c.slotCount = Reader{at}.u32();
  at += 4;
  if (c.slotCount > static_cast<uint32_t>(kCoinSlots)) {
    return fail(text("slot count out of range: ", c.slotCount));
  }
  if (!have(uint64_t{c.slotCount} * kSlotBytes)) return fail("truncated slot list");
  c.slots = at;
  r.at = at;
  int32_t previous = -1;
  for (uint32_t n = 0; n < c.slotCount; ++n) {
    const int32_t slot = r.u16();
    const int32_t state = r.u16();
    const int32_t x = r.i32();
    const int32_t y = r.i32();
    const int32_t vy = r.i32();
    if (slot >= kCoinSlots) return fail(text("slot out of range: ", slot));
    if (slot <= previous) return fail(text("slot listed out of order: ", slot));
    if (state > PaidOut) return fail(text("coin state out of range at slot ", slot));
    if (x < -kMaxPosition || x > kMaxPosition || y < -kMaxPosition || y > kMaxPosition) {
      return fail(text("coin position out of range at slot ", slot));
    }
    if (vy < 0 || vy > kMaxSpeed) return fail(text("coin speed out of range at slot ", slot));
    previous = slot;
  }
  at = r.at;

  // The related pairs: j < k < the pool size, in ascending (j, k).
  if (!have(4)) return fail("truncated pair count");
  c.pairCount = Reader{at}.u32();
  at += 4;
  constexpr uint64_t kMaxPairs = uint64_t{kCoinSlots} * (kCoinSlots - 1) / 2;
  if (c.pairCount > kMaxPairs) return fail(text("pair count out of range: ", c.pairCount));
  if (!have(uint64_t{c.pairCount} * kPairBytes)) return fail("truncated pair list");
  c.pairs = at;
  r.at = at;
  int64_t previousPair = -1;
  for (uint32_t n = 0; n < c.pairCount; ++n) {
    const int32_t j = r.u16();
    const int32_t k = r.u16() & ~kAheadBit;
    if (k >= kCoinSlots) return fail(text("pair slot out of range: ", k));
    if (j >= k) return fail("pair not ordered: " + std::to_string(j) + ", " + std::to_string(k));
    const int64_t key = int64_t{j} * kCoinSlots + k;
    if (key <= previousPair) {
      return fail("pair listed out of order: " + std::to_string(j) + ", " + std::to_string(k));
    }
    previousPair = key;
  }
  at = r.at;

  // The cues: a bounded count of short names.
  if (!have(4)) return fail("truncated cue count");
  c.cueCount = Reader{at}.u32();
  at += 4;
  if (c.cueCount > kMaxSnapshotCues) return fail(text("cue count out of range: ", c.cueCount));
  c.cues = at;
  for (uint32_t n = 0; n < c.cueCount; ++n) {
    if (!have(1)) return fail("truncated cue list");
    const size_t length = *at++;
    if (!have(length)) return fail("truncated cue list");
    if (!validCueName(at, length)) return fail(text("bad cue name at cue ", n));
    at += length;
  }
  if (at != end) return fail(std::to_string(end - at) + " unknown bytes after the cue list");
  return true;
}

// Every relation of the table back to Unrelated, through its public reads
// and writes only: a bounded batch of pairs at a time, so the table is never
// changed while it is being walked and no list of every pair is kept.
void clearRelations(ContactTable& contact) {
  constexpr size_t kBatch = size_t{1} << 16;
  std::vector<std::pair<int32_t, int32_t>> batch;
  batch.reserve(kBatch);
  for (;;) {
    batch.clear();
    bool more = false;
    contact.forEachRelation([&](int32_t j, int32_t k, ContactRel) {
      if (batch.size() < kBatch) {
        batch.emplace_back(j, k);
      } else {
        more = true;
      }
    });
    for (const auto& [j, k] : batch) contact.set(j, k, Unrelated);
    if (!more) return;
  }
}

// Puts a checked snapshot into the machine, resetting every field: the pool,
// the relations, the scalars, and the reel and lamp anchors that set-up lays
// out from the machine origin.
void apply(const Checked& c, MachineState& m) {
  clearRelations(m.contact);
  m.coinX.fill(0);
  m.coinY.fill(0);
  m.coinVy.fill(0);
  m.coinState.fill(Free);
  Reader r{c.slots};
  for (uint32_t n = 0; n < c.slotCount; ++n) {
    const int32_t slot = r.u16();
    m.coinState[slot] = r.u16();
    m.coinX[slot] = r.i32();
    m.coinY[slot] = r.i32();
    m.coinVy[slot] = r.i32();
  }
  r.at = c.pairs;
  for (uint32_t n = 0; n < c.pairCount; ++n) {
    const int32_t j = r.u16();
    const uint16_t kr = r.u16();
    m.contact.set(j, kr & ~kAheadBit, (kr & kAheadBit) != 0 ? Ahead : Behind);
  }
  for (size_t n = 0; n < std::size(kScalars); ++n) m.*kScalars[n].field = c.scalars[n];
  m.machineRand = c.rand;
  placeReelAndLamps(m);
}

std::vector<std::string> cueNames(const Checked& c) {
  std::vector<std::string> names;
  names.reserve(c.cueCount);
  const uint8_t* at = c.cues;
  for (uint32_t n = 0; n < c.cueCount; ++n) {
    const size_t length = *at++;
    names.emplace_back(reinterpret_cast<const char*>(at), length);
    at += length;
  }
  return names;
}

std::string osReason(int error) {
  return std::generic_category().message(error);
}

}  // namespace

std::vector<uint8_t> encodeSnapshot(const MachineState& machine, int64_t tick,
                                    const std::vector<std::string>& cues) {
  Writer w;
  for (const char c : kMagic) w.u8(static_cast<uint8_t>(c));
  w.u32(kSnapshotVersion);
  w.u32(0);  // the payload size, filled in below
  w.u64(static_cast<uint64_t>(tick));
  for (const ScalarField& f : kScalars) w.i32(machine.*f.field);
  w.u32(machine.machineRand);

  uint32_t slotCount = 0;
  for (int32_t i = 0; i < kCoinSlots; ++i) slotCount += slotKept(machine, i);
  w.u32(slotCount);
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (!slotKept(machine, i)) continue;
    w.u16(static_cast<uint16_t>(i));
    w.u16(static_cast<uint16_t>(machine.coinState[i]));
    w.i32(machine.coinX[i]);
    w.i32(machine.coinY[i]);
    w.i32(machine.coinVy[i]);
  }

  const size_t pairCountAt = w.bytes.size();
  w.u32(0);
  uint32_t pairCount = 0;
  machine.contact.forEachRelation([&](int32_t j, int32_t k, ContactRel rel) {
    w.u16(static_cast<uint16_t>(j));
    w.u16(static_cast<uint16_t>(k | (rel == Ahead ? kAheadBit : 0)));
    ++pairCount;
  });
  w.putU32At(pairCountAt, pairCount);

  // Cue names the reader would refuse are left out rather than spoiling the
  // snapshot; the machine's own cues are all short file names.
  const size_t cueCountAt = w.bytes.size();
  w.u32(0);
  uint32_t cueCount = 0;
  for (const std::string& name : cues) {
    if (cueCount == kMaxSnapshotCues) break;
    if (!validCueName(reinterpret_cast<const uint8_t*>(name.data()), name.size())) continue;
    w.u8(static_cast<uint8_t>(name.size()));
    for (const char ch : name) w.u8(static_cast<uint8_t>(ch));
    ++cueCount;
  }
  w.putU32At(cueCountAt, cueCount);

  w.putU32At(12, static_cast<uint32_t>(w.bytes.size() - kHeaderBytes));
  w.u64(fnv1a64(w.bytes.data(), w.bytes.size()));
  return std::move(w.bytes);
}

bool decodeSnapshot(const uint8_t* data, size_t size, MachineState& machine, int64_t& tick,
                    std::vector<std::string>& cues, std::string& error) {
  Checked c;
  if (!check(data, size, c, error)) return false;
  cues = cueNames(c);
  apply(c, machine);
  tick = c.tick;
  return true;
}

bool decodeSnapshot(const uint8_t* data, size_t size, MachineState& machine, int64_t& tick,
                    std::string& error) {
  Checked c;
  if (!check(data, size, c, error)) return false;
  apply(c, machine);
  tick = c.tick;
  return true;
}

namespace {
constexpr std::string_view kTempInfix = ".tmp";
}  // namespace

int64_t snapshotTempWriter(const std::string& path, const std::string& fileName) {
  const std::string own = fs::path(path).filename().string();
  const std::string_view name(fileName);
  if (own.empty() || name.size() <= own.size() + kTempInfix.size() ||
      name.substr(0, own.size()) != own ||
      name.substr(own.size(), kTempInfix.size()) != kTempInfix) {
    return -1;
  }
  const std::string_view digits = name.substr(own.size() + kTempInfix.size());
  if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return -1;
  }
  int64_t id = -1;
  std::from_chars(digits.data(), digits.data() + digits.size(), id);
  return id;
}

bool writeSnapshotFile(const std::string& path, const MachineState& machine, int64_t tick,
                       std::string& error, const std::vector<std::string>& cues) {
  // The rename below replaces what `path` names: only ever a regular file,
  // never a device, a pipe or a folder that happens to stand there.
  std::error_code statError;
  const fs::file_status target = fs::status(path, statError);
  if (fs::exists(target) && !fs::is_regular_file(target)) {
    error = path + ": not a regular file";
    return false;
  }
  const std::vector<uint8_t> bytes = encodeSnapshot(machine, tick, cues);
  // A name of this process's own beside the file, so two writers never share
  // a temporary file; the rename is atomic within the folder.
  const std::string temp = path + std::string(kTempInfix) + std::to_string(currentProcessId());
  auto fail = [&](const std::string& what, int err) {
    error = what + ": " + osReason(err);
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  };
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return fail(temp + ": cannot create", errno);
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  int err = errno;
  const bool synced = written && syncFileToDisk(file);
  if (written && !synced) err = errno;
  if (std::fclose(file) != 0 && synced) {
    err = errno;
    return fail(temp + ": cannot write", err);
  }
  if (!synced) return fail(temp + ": cannot write", err);

  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    error = path + ": cannot replace: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  // The rename itself is on the disk only once the folder is.
  syncFolderToDisk(fs::path(path).parent_path().string());
  return true;
}

bool readSnapshotBytes(const std::string& path, std::vector<uint8_t>& bytes, int64_t& tick,
                       std::string& error) {
  FileRead file = readWholeFile(path, kMaxSnapshotBytes);
  if (!file.ok()) {
    error = file.status == ReadStatus::TooLarge
                ? path + ": is larger than any snapshot, not a Zelvora snapshot"
                : file.error;
    return false;
  }
  Checked c;
  std::string reason;
  if (!check(file.bytes.data(), file.bytes.size(), c, reason)) {
    error = path + ": " + reason;
    return false;
  }
  bytes = std::move(file.bytes);
  tick = c.tick;
  return true;
}

bool readSnapshotFile(const std::string& path, MachineState& machine, int64_t& tick,
                      std::string& error, std::vector<std::string>* cues) {
  std::vector<uint8_t> bytes;
  int64_t checkedTick = 0;
  if (!readSnapshotBytes(path, bytes, checkedTick, error)) return false;
  std::string reason;
  std::vector<std::string> names;
  if (!decodeSnapshot(bytes.data(), bytes.size(), machine, tick, names, reason)) {
    error = path + ": " + reason;
    return false;
  }
  if (cues != nullptr) *cues = std::move(names);
  return true;
}
