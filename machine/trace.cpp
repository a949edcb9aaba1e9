#include "machine/trace.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct Fnv1a {
  uint64_t value = 0xcbf29ce484222325ull;
  void add(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) {
      value ^= (u >> shift) & 0xFFu;
      value *= 0x100000001b3ull;
    }
  }
};

}  // namespace

uint64_t stateHash(const MachineState& m) {
  Fnv1a h;
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == Free) continue;
    h.add(i);
    h.add(m.coinState[i]);
    h.add(m.coinX[i]);
    h.add(m.coinY[i]);
    h.add(m.coinVy[i]);
  }
  m.contact.forEachRelation([&](int32_t j, int32_t k, ContactRel rel) {
    h.add(j);
    h.add(k);
    h.add(rel);
  });
  return h.value;
}

std::vector<std::string> cueFileNames(std::span<const CueId> cues) {
  std::vector<std::string> names;
  names.reserve(cues.size());
  for (CueId id : cues) names.emplace_back(cueFile(id));
  return names;
}

std::string traceLine(const MachineState& m, int64_t tickNumber,
                      const std::vector<std::string>& cues) {
  int32_t inPlay = 0;
  for (int32_t state : m.coinState) inPlay += state != Free;
  std::string cueList(cues.empty() ? "-" : "");
  for (size_t n = 0; n < cues.size(); ++n) {
    if (n > 0) cueList.push_back(',');
    cueList.append(cues[n]);
  }
  char line[512];
  std::snprintf(line, sizeof line,
                "tick=%" PRId64
                " credits=%d rand=%u stroke=%d pusherReturning=%d gateOffset=%d gateReturning=%d "
                "reelSpinning=%d reelPos=%d lampCount=%d lampRow=%d showerCoins=%d "
                "magicPending=%d magicTimer=%d cleanPending=%d cleanTimer=%d inPlay=%d cues=",
                tickNumber, m.credits, m.machineRand, m.stroke, m.pusherReturning, m.gateOffset,
                m.gateReturning, m.reelSpinning, m.reelPos, m.lampCount, m.lampRow, m.showerCoins,
                m.magicPending, m.magicTimer, m.cleanPending, m.cleanTimer, inPlay);
  char hash[32];
  std::snprintf(hash, sizeof hash, " hash=%016" PRIx64, stateHash(m));
  return line + cueList + hash;
}

std::string coinLines(const MachineState& m) {
  std::string out;
  char line[128];
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == Free) continue;
    std::snprintf(line, sizeof line, "coin=%d state=%d x=%d y=%d vy=%d\n", i, m.coinState[i],
                  m.coinX[i], m.coinY[i], m.coinVy[i]);
    out += line;
  }
  return out;
}
