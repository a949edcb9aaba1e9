/*
 * Turns each message struct into bytes and turns received bytes back into a Message, refusing
 * input that breaks the format. Each encode overload starts a Writer with the message's kind and
 * appends the fields in wire order. decode walks the same order with a Reader and adds the range
 * and form checks that encoding leaves out. The two sides share no table of the layout, so a
 * changed field must be changed in both, and for a tick's inputs in readInput too. There is no
 * shared state: each call has its own Writer or Reader.
 */
#include "server/protocol/cabinet_protocol.h"

#include <algorithm>

namespace proto {

namespace {

constexpr size_t kTokenChars = 64;
constexpr size_t kMaxCode = 64;

// Appends fields to `bytes` in call order. The constructor writes the kind, so no message can be
// built without its first byte.
class Writer {
 public:
  explicit Writer(Kind kind) { u8(static_cast<uint8_t>(kind)); }
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) { little(v, 2); }
  void u32(uint32_t v) { little(v, 4); }
  void u64(uint64_t v) { little(v, 8); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
  void text(const std::string& s) {
    // At most 255 bytes: the length is one byte. (A loop, not insert: GCC 12
    // misreads the inlined insert of a string as an overflow.)
    const size_t n = std::min<size_t>(s.size(), 255);
    u8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(s[i]));
  }
  void blob(const std::vector<uint8_t>& b) {
    u32(static_cast<uint32_t>(b.size()));
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  std::vector<uint8_t> bytes;

 private:
  // Shifting takes the low byte first whatever the host's byte order: 0x0102 with n = 2 gives 02
  // 01.
  void little(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

// A cursor over bytes it does not own, so the buffer must outlive it. Each read checks the space
// left before touching data, which keeps at_ <= size_. After a false the cursor may already be
// past a length prefix, so the caller must give up on the message and not try another read.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool u8(uint8_t& v) {
    if (!has(1)) return false;
    v = data_[at_++];
    return true;
  }
  bool u16(uint16_t& v) {
    uint64_t w = 0;
    if (!little(w, 2)) return false;
    v = static_cast<uint16_t>(w);
    return true;
  }
  bool u32(uint32_t& v) {
    uint64_t w = 0;
    if (!little(w, 4)) return false;
    v = static_cast<uint32_t>(w);
    return true;
  }
  bool u64(uint64_t& v) { return little(v, 8); }
  bool i32(int32_t& v) {
    uint32_t w = 0;
    if (!u32(w)) return false;
    v = static_cast<int32_t>(w);
    return true;
  }
  bool i64(int64_t& v) {
    uint64_t w = 0;
    if (!u64(w)) return false;
    v = static_cast<int64_t>(w);
    return true;
  }
  bool text(std::string& s) {
    uint8_t n = 0;
    if (!u8(n) || !has(n)) return false;
    s.assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
  }
  bool blob(std::vector<uint8_t>& b) {
    uint32_t n = 0;
    if (!u32(n) || !has(n)) return false;
    b.assign(data_ + at_, data_ + at_ + n);
    at_ += n;
    return true;
  }
  bool done() const { return at_ == size_; }
  size_t remaining() const { return size_ - at_; }

 private:
  // Subtracting can't wrap because at_ <= size_, whereas at_ + n could overflow for a huge n taken
  // from the message.
  bool has(size_t n) const { return size_ - at_ >= n; }
  bool little(uint64_t& v, int n) {
    if (!has(static_cast<size_t>(n))) return false;
    v = 0;
    // Each byte is widened to 64 bits before the shift; promoted only to int, it could not be
    // shifted by 32 or more.
    for (int i = 0; i < n; ++i) v |= uint64_t{data_[at_ + i]} << (8 * i);
    at_ += static_cast<size_t>(n);
    return true;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Empty passes because a join without a token is a new player. Otherwise exactly 64 lowercase hex
// digits are needed; an uppercase 'A' fails.
bool tokenForm(const std::string& token) {
  if (token.empty()) return true;
  if (token.size() != kTokenChars) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The ranges are spelled out, so the result does not depend on the locale as isalnum would, and a
// negative char is simply refused.
bool codeForm(const std::string& code) {
  if (code.empty() || code.size() > kMaxCode) return false;
  for (char c : code) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool stationForm(uint8_t station) { return station < kCabinetStations; }

// Leaves `chute` unchanged when the byte is neither 0 nor 1.
bool chuteOf(uint8_t value, Chute& chute) {
  if (value > 1) return false;
  chute = value == 0 ? Chute::Left : Chute::Right;
  return true;
}

uint8_t chuteByte(Chute chute) { return chute == Chute::Right ? 1 : 0; }

// Reads one input of a tick, the counterpart of the loop in encode(const Tick&). Resetting `in`
// first leaves fields that its kind does not carry at their defaults.
bool readInput(Reader& r, CabinetInput& in) {
  uint8_t kind = 0, station = 0;
  if (!r.u8(kind) || !r.u8(station) || !stationForm(station)) return false;
  in = CabinetInput{};
  in.station = station;
  // The raw byte is compared with the enum's values, so an unknown kind reaches default without
  // ever being stored as a CabinetInputKind.
  switch (kind) {
    case static_cast<uint8_t>(CabinetInputKind::Seat):
      in.kind = CabinetInputKind::Seat;
      // A player may sit down with 0 medals, while a refill below must bring at least 1. The &&
      // order means the range is tested only on a value that was really read.
      return r.u64(in.player) && r.i32(in.medals) && in.medals >= 0 && in.medals <= kMaxCredits;
    case static_cast<uint8_t>(CabinetInputKind::Leave):
      in.kind = CabinetInputKind::Leave;
      return true;
    case static_cast<uint8_t>(CabinetInputKind::Key): {
      in.kind = CabinetInputKind::Key;
      uint8_t chute = 0;
      return r.u8(chute) && chuteOf(chute, in.chute);
    }
    case static_cast<uint8_t>(CabinetInputKind::Refill):
      in.kind = CabinetInputKind::Refill;
      return r.i32(in.medals) && in.medals >= 1 && in.medals <= kMaxCredits;
    default:
      return false;
  }
}

}  // namespace

// A 64-character token and a 2-character code give 1 + 1 + 1 + 64 + 1 + 2 = 70 bytes.
std::vector<uint8_t> encode(const Join& m) {
  Writer w(Kind::Join);
  w.u8(static_cast<uint8_t>(m.role));
  w.text(m.token);
  w.text(m.code);
  return w.bytes;
}

std::vector<uint8_t> encode(const Key& m) {
  Writer w(Kind::Key);
  w.u8(m.station);
  w.u8(chuteByte(m.chute));
  return w.bytes;
}

std::vector<uint8_t> encode(const Leave& m) {
  Writer w(Kind::Leave);
  w.u8(m.station);
  return w.bytes;
}

std::vector<uint8_t> encode(const Hash& m) {
  Writer w(Kind::Hash);
  w.i64(m.tick);
  w.u64(m.hash);
  return w.bytes;
}

std::vector<uint8_t> encode(const Welcome& m) {
  Writer w(Kind::Welcome);
  w.u8(m.station);
  w.u64(m.player);
  w.text(m.token);
  w.u16(m.tickMs);
  w.blob(m.cabinet);
  return w.bytes;
}

// The count is 16 bits, so the caller must pass no more than kMaxTickInputs inputs. Their order is
// kept, since clients apply them in it.
std::vector<uint8_t> encode(const Tick& m) {
  Writer w(Kind::Tick);
  w.i64(m.tick);
  w.u16(static_cast<uint16_t>(m.inputs.size()));
  for (const CabinetInput& in : m.inputs) {
    w.u8(static_cast<uint8_t>(in.kind));
    w.u8(static_cast<uint8_t>(in.station));
    switch (in.kind) {
      case CabinetInputKind::Seat:
        w.u64(in.player);
        w.i32(in.medals);
        break;
      case CabinetInputKind::Key:
        w.u8(chuteByte(in.chute));
        break;
      case CabinetInputKind::Refill:
        w.i32(in.medals);
        break;
      // Kind and station say it all, which makes this the shortest input at 2 bytes; decode's
      // check of the count relies on that minimum.
      case CabinetInputKind::Leave:
        break;
    }
  }
  return w.bytes;
}

std::vector<uint8_t> encode(const Snapshot& m) {
  Writer w(Kind::Snapshot);
  w.blob(m.cabinet);
  return w.bytes;
}

std::vector<uint8_t> encode(const Refused& m) {
  Writer w(Kind::Refused);
  w.u8(static_cast<uint8_t>(m.reason));
  w.text(m.text);
  return w.bytes;
}

// Only the member named by out.kind is filled. On false, `out` may be partly overwritten and must
// not be used; on true, `error` is left as it was.
bool decode(const uint8_t* data, size_t size, Message& out, std::string& error) {
  Reader r(data, size);
  uint8_t kind = 0;
  if (!r.u8(kind)) {
    error = "an empty message";
    return false;
  }
  auto bad = [&](const char* what) {
    error = what;
    return false;
  };
  bool ok = false;
  switch (kind) {
    case static_cast<uint8_t>(Kind::Join): {
      out.kind = Kind::Join;
      uint8_t role = 0;
      // The role is checked as a plain byte and becomes a Role only once the whole join has been
      // read.
      ok = r.u8(role) && role <= 1 && r.text(out.join.token) && r.text(out.join.code);
      if (!ok) return bad("a malformed join");
      out.join.role = role == 0 ? Role::Station : Role::Watcher;
      if (!tokenForm(out.join.token)) return bad("a join with a malformed token");
      if (!codeForm(out.join.code)) return bad("a join with a malformed cabinet code");
      break;
    }
    case static_cast<uint8_t>(Kind::Key): {
      out.kind = Kind::Key;
      uint8_t chute = 0;
      ok = r.u8(out.key.station) && stationForm(out.key.station) && r.u8(chute) &&
           chuteOf(chute, out.key.chute);
      if (!ok) return bad("a malformed key");
      break;
    }
    case static_cast<uint8_t>(Kind::Leave):
      out.kind = Kind::Leave;
      if (!r.u8(out.leave.station) || !stationForm(out.leave.station))
        return bad("a malformed leave");
      break;
    case static_cast<uint8_t>(Kind::Hash):
      out.kind = Kind::Hash;
      if (!r.i64(out.hash.tick) || !r.u64(out.hash.hash) || out.hash.tick < 0)
        return bad("a malformed hash");
      break;
    case static_cast<uint8_t>(Kind::Welcome):
      out.kind = Kind::Welcome;
      // A watcher has no seat, so kWatcher is accepted here besides the real stations, unlike in a
      // key or leave.
      ok = r.u8(out.welcome.station) &&
           (stationForm(out.welcome.station) || out.welcome.station == kWatcher) &&
           r.u64(out.welcome.player) && r.text(out.welcome.token) &&
           tokenForm(out.welcome.token) && r.u16(out.welcome.tickMs) &&
           out.welcome.tickMs >= 1 && r.blob(out.welcome.cabinet);
      if (!ok) return bad("a malformed welcome");
      break;
    case static_cast<uint8_t>(Kind::Tick): {
      out.kind = Kind::Tick;
      uint16_t count = 0;
      if (!r.i64(out.tick.tick) || out.tick.tick < 0 || !r.u16(count))
        return bad("a malformed tick");
      // Every input takes at least 2 bytes: no count can make it allocate
      // more than the message holds.
      if (size_t{count} * 2 > r.remaining()) return bad("a tick shorter than its count");
      out.tick.inputs.resize(count);
      for (CabinetInput& in : out.tick.inputs) {
        if (!readInput(r, in)) return bad("a malformed input in a tick");
      }
      break;
    }
    case static_cast<uint8_t>(Kind::Snapshot):
      out.kind = Kind::Snapshot;
      if (!r.blob(out.snapshot.cabinet)) return bad("a malformed snapshot");
      break;
    case static_cast<uint8_t>(Kind::Refused): {
      out.kind = Kind::Refused;
      uint8_t reason = 0;
      // The bounds are the first and last RefuseReason; a new reason must raise the upper one or
      // clients will refuse the message.
      if (!r.u8(reason) || reason < 1 || reason > 6 || !r.text(out.refused.text))
        return bad("a malformed refusal");
      out.refused.reason = static_cast<RefuseReason>(reason);
      break;
    }
    default:
      return bad("an unknown message kind");
  }
  // Reached by every kind that decoded, so trailing bytes are refused in one place: a key is 4 - 1
  // = 3 bytes, and a fourth fails here.
  if (!r.done()) return bad("a message longer than its kind");
  return true;
}

}  // namespace proto
