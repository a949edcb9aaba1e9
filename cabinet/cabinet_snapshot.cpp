/*
 * Turns a cabinet into one block of bytes and back. The block is a 16-byte header, the cabinet's
 * own fields, the machine's snapshot nested whole, and an FNV-1a checksum over all that precedes
 * it. encodeCabinet and decodeCabinet must handle the fields in the same order and widths, since
 * nothing in the bytes marks them. Decoding works on local copies and assigns the caller's cabinet
 * only once every check has passed.
 */
#include "cabinet/cabinet_snapshot.h"

#include <cstring>
#include <memory>
#include <set>

#include "replay/snapshot.h"
#include "files/fnv1a.h"

namespace {

constexpr char kMagic[8] = {'Z', 'E', 'L', 'V', 'C', 'A', 'B', 'S'};
// 8 bytes of magic, 4 of version and 4 of payload size.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kChecksumBytes = 8;
// In writing order: seated, player, medals, keysThisTick, keysOverLimit, ticksLeft, refillDue; 30
// bytes together.
constexpr size_t kStationBytes = 1 + 8 + 4 + 4 + 8 + 4 + 1;
// keysPerTick, unclaimed, the stations and the machine snapshot's size: 4 + 8 + 8 * 30 + 4 = 256
// bytes. A new field must be added here as well as in both functions.
constexpr size_t kFixedPayload = 4 + 8 + kCabinetStations * kStationBytes + 4;

// Writes the low byte first whatever the host's byte order: 0x0102 as a u32 becomes 02 01 00 00.
struct Writer {
  std::vector<uint8_t> bytes;
  void put(uint64_t v, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u8(uint8_t v) { put(v, 1); }
  void u32(uint32_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
};

// Reads what Writer wrote and moves on by the bytes taken. It does not know where the data ends,
// so the caller has to compare sizes first.
struct Reader {
  const uint8_t* at;
  uint64_t get(int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v |= uint64_t{at[i]} << (8 * i);
    at += count;
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(get(1)); }
  uint32_t u32() { return static_cast<uint32_t>(get(4)); }
  uint64_t u64() { return get(8); }
};

}  // namespace

std::vector<uint8_t> encodeCabinet(const Cabinet& cabinet) {
  // The tick travels inside the machine's snapshot and has no field of its own here.
  const std::vector<uint8_t> machine = encodeSnapshot(cabinet.machine, cabinet.tick);
  Writer w;
  w.bytes.insert(w.bytes.end(), kMagic, kMagic + sizeof kMagic);
  w.u32(kCabinetSnapshotVersion);
  w.u32(static_cast<uint32_t>(kFixedPayload + machine.size()));
  w.u32(static_cast<uint32_t>(cabinet.keysPerTick));
  w.u64(static_cast<uint64_t>(cabinet.unclaimed));
  for (const Station& s : cabinet.stations) {
    w.u8(s.seated ? 1 : 0);
    w.u64(s.player);
    w.u32(static_cast<uint32_t>(s.medals));
    w.u32(static_cast<uint32_t>(s.keysThisTick));
    w.u64(static_cast<uint64_t>(s.keysOverLimit));
    w.u32(static_cast<uint32_t>(s.refill.ticksLeft));
    w.u8(static_cast<uint8_t>(s.refillDue));
  }
  w.u32(static_cast<uint32_t>(machine.size()));
  w.bytes.insert(w.bytes.end(), machine.begin(), machine.end());
  // The hash is computed before its bytes are appended, so it covers the header and payload but
  // not itself.
  w.u64(fnv1a64(w.bytes.data(), w.bytes.size()));
  return w.bytes;
}

bool decodeCabinet(const uint8_t* data, size_t size, Cabinet& cabinet, std::string& error) {
  auto fail = [&](const std::string& reason) {
    error = reason;
    return false;
  };
  if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
    return fail("not a Zelvora cabinet snapshot");
  // At least 24 bytes from here on, so the size subtractions below cannot wrap around.
  if (size < kHeaderBytes + kChecksumBytes) return fail("truncated");
  Reader header{data + sizeof kMagic};
  const uint32_t version = header.u32();
  const uint32_t payload = header.u32();
  // The version is judged before size and checksum, so a snapshot of another version is reported
  // as such.
  if (version == 1)
    return fail("version 1 is an older cabinet snapshot (no refill clocks); this program reads " +
                std::to_string(kCabinetSnapshotVersion));
  if (version != kCabinetSnapshotVersion) {
    return fail("version " + std::to_string(version) +
                (version > kCabinetSnapshotVersion ? " is newer than" : " is not") +
                " this program's " + std::to_string(kCabinetSnapshotVersion));
  }
  // The payload must fill the space between header and checksum exactly: 300 bytes in all need a
  // payload of 276.
  if (size - kHeaderBytes - kChecksumBytes < payload) return fail("truncated");
  if (size - kHeaderBytes - kChecksumBytes > payload) return fail("data after the end");
  if (Reader{data + size - kChecksumBytes}.u64() != fnv1a64(data, size - kChecksumBytes))
    return fail("checksum mismatch");
  // Guarantees that the fixed fields can be read, and that payload - kFixedPayload does not wrap
  // further down.
  if (payload < kFixedPayload) return fail("truncated");

  Reader r{data + kHeaderBytes};
  const uint32_t keysPerTick = r.u32();
  if (keysPerTick < 1 || keysPerTick > kMaxKeysPerTick)
    return fail("keys per tick " + std::to_string(keysPerTick) + " is outside 1-" +
                std::to_string(kMaxKeysPerTick));
  const int64_t unclaimed = static_cast<int64_t>(r.u64());
  if (unclaimed < 0) return fail("a negative unclaimed count");
  std::array<Station, kCabinetStations> stations{};
  std::set<uint64_t> players;
  int64_t sum = 0;
  for (int32_t n = 0; n < kCabinetStations; ++n) {
    Station& s = stations[n];
    // All fields of a station are read before the first is judged, which keeps the reader in step
    // with the writing order.
    const uint8_t seated = r.u8();
    s.player = r.u64();
    s.medals = static_cast<int32_t>(r.u32());
    s.keysThisTick = static_cast<int32_t>(r.u32());
    s.keysOverLimit = static_cast<int64_t>(r.u64());
    const uint32_t ticksLeft = r.u32();
    const uint8_t due = r.u8();
    const std::string which = "station " + std::to_string(n);
    if (seated > 1) return fail(which + ": bad seated flag " + std::to_string(seated));
    s.seated = seated == 1;
    if (ticksLeft > static_cast<uint32_t>(kRefillEveryTicks))
      return fail(which + ": refill clock " + std::to_string(ticksLeft) + " past " +
                  std::to_string(kRefillEveryTicks) + " ticks");
    if (due > 1) return fail(which + ": bad refill-due flag " + std::to_string(due));
    s.refill.ticksLeft = static_cast<int32_t>(ticksLeft);
    s.refillDue = due;
    // An empty seat must equal a fresh Station, refill clock included, the state that leaving a
    // seat restores.
    if (!s.seated && !(s == Station{}))
      return fail(which + ": nobody sits there, yet it has values");
    if (s.medals < 0 || s.medals > kMaxCredits) return fail(which + ": medals out of range");
    if (s.keysThisTick < 0 || static_cast<uint32_t>(s.keysThisTick) > keysPerTick)
      return fail(which + ": more keys this tick than the limit");
    if (s.keysOverLimit < 0) return fail(which + ": a negative dropped-key count");
    // Keeps the rule seat() enforces, that one player sits at one station; insert reports false
    // for an id already in the set.
    if (s.seated && !players.insert(s.player).second)
      return fail(which + ": player " + std::to_string(s.player) + " is seated twice");
    sum += s.medals;
  }
  const uint32_t machineSize = r.u32();
  // The machine's snapshot must take up the whole rest of the payload; r.at now points at its
  // first byte.
  if (machineSize != payload - kFixedPayload) return fail("bad machine snapshot size");

  auto machine = std::make_unique<MachineState>();
  int64_t tick = 0;
  std::string machineError;
  if (!decodeSnapshot(r.at, machineSize, *machine, tick, machineError))
    return fail("machine: " + machineError);
  // The running cabinet relies on credits equal to the stations' medals, so a snapshot that breaks
  // this is refused even with a matching checksum.
  if (sum > kMaxCredits || machine->credits != sum) {
    return fail("the machine's credits " + std::to_string(machine->credits) +
                " are not the seated stations' medals " + std::to_string(sum));
  }
  cabinet.machine = *machine;
  cabinet.stations = stations;
  cabinet.tick = tick;
  cabinet.keysPerTick = static_cast<int32_t>(keysPerTick);
  cabinet.unclaimed = unclaimed;
  return true;
}

// Hashes the encoded form, so cabinets that encode alike hash alike, and a difference in any
// encoded field, key counts and refill clocks included, goes into the hash.
uint64_t cabinetHash(const Cabinet& cabinet) {
  const std::vector<uint8_t> bytes = encodeCabinet(cabinet);
  return fnv1a64(bytes.data(), bytes.size());
}
