#include "tests/engine/machine_compare.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <tuple>

#include "machine/trace.h"

namespace {

std::string arrayDifference(const char* name, const std::array<int32_t, kCoinSlots>& expected,
                            const std::array<int32_t, kCoinSlots>& actual) {
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (expected[i] != actual[i]) {
      std::ostringstream out;
      out << name << "[" << i << "]: " << expected[i] << " vs " << actual[i];
      return out.str();
    }
  }
  return {};
}

std::string rowDifference(const char* name, int32_t slot, const uint64_t* expected,
                          const uint64_t* actual) {
  for (int32_t w = 0; w < ContactTable::kWords; ++w) {
    if (expected[w] == actual[w]) continue;
    std::ostringstream out;
    out << "contact " << name << " row " << slot << ": first differing slot "
        << w * 64 + __builtin_ctzll(expected[w] ^ actual[w]);
    return out.str();
  }
  return {};
}

}  // namespace

std::string machineDifference(const MachineState& expected, const MachineState& actual) {
  for (const auto& [name, e, a] : {std::tuple{"coinState", &expected.coinState, &actual.coinState},
                                   std::tuple{"coinX", &expected.coinX, &actual.coinX},
                                   std::tuple{"coinY", &expected.coinY, &actual.coinY},
                                   std::tuple{"coinVy", &expected.coinVy, &actual.coinVy}}) {
    if (std::string d = arrayDifference(name, *e, *a); !d.empty()) return d;
  }
  const struct {
    const char* name;
    int64_t expected, actual;
  } scalars[] = {
      {"machineX", expected.machineX, actual.machineX},
      {"machineY", expected.machineY, actual.machineY},
      {"stroke", expected.stroke, actual.stroke},
      {"pusherReturning", expected.pusherReturning, actual.pusherReturning},
      {"credits", expected.credits, actual.credits},
      {"gateOffset", expected.gateOffset, actual.gateOffset},
      {"gateReturning", expected.gateReturning, actual.gateReturning},
      {"reelSpinning", expected.reelSpinning, actual.reelSpinning},
      {"reelPos", expected.reelPos, actual.reelPos},
      {"reelRow", expected.reelRow, actual.reelRow},
      {"reelCell.left", expected.reelCell.left, actual.reelCell.left},
      {"reelCell.top", expected.reelCell.top, actual.reelCell.top},
      {"reelCell.right", expected.reelCell.right, actual.reelCell.right},
      {"reelCell.bottom", expected.reelCell.bottom, actual.reelCell.bottom},
      {"lampCell.left", expected.lampCell.left, actual.lampCell.left},
      {"lampCell.top", expected.lampCell.top, actual.lampCell.top},
      {"lampCell.right", expected.lampCell.right, actual.lampCell.right},
      {"lampCell.bottom", expected.lampCell.bottom, actual.lampCell.bottom},
      {"lampCount", expected.lampCount, actual.lampCount},
      {"lampRow", expected.lampRow, actual.lampRow},
      {"showerCoins", expected.showerCoins, actual.showerCoins},
      {"magicPending", expected.magicPending, actual.magicPending},
      {"magicTimer", expected.magicTimer, actual.magicTimer},
      {"cleanPending", expected.cleanPending, actual.cleanPending},
      {"cleanTimer", expected.cleanTimer, actual.cleanTimer},
      {"machineRand", expected.machineRand, actual.machineRand},
  };
  for (const auto& s : scalars) {
    if (s.expected != s.actual) {
      std::ostringstream out;
      out << s.name << ": " << s.expected << " vs " << s.actual;
      return out.str();
    }
  }
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (std::string d =
            rowDifference("behind", i, expected.contact.behindRow(i), actual.contact.behindRow(i));
        !d.empty()) {
      return d;
    }
    if (std::string d = rowDifference("related", i, expected.contact.relatedRow(i),
                                      actual.contact.relatedRow(i));
        !d.empty()) {
      return d;
    }
  }
  if (stateHash(expected) != stateHash(actual)) return "stateHash differs";
  return {};
}

namespace {
std::string eventText(const TickEvent& e) {
  std::ostringstream out;
  out << "kind " << int{static_cast<uint8_t>(e.kind)} << " chute "
      << int{static_cast<uint8_t>(e.chute)} << " prize " << int{static_cast<uint8_t>(e.prize)}
      << " slot " << e.slot << " x " << e.x << " value " << e.value;
  return out.str();
}
}  // namespace

std::string outputDifference(const TickOutput& expected, const TickOutput& actual) {
  const auto ec = expected.cues(), ac = actual.cues();
  for (size_t n = 0; n < ec.size() && n < ac.size(); ++n) {
    if (ec[n] != ac[n]) {
      return "cue " + std::to_string(n) + ": " + cueFile(ec[n]) + " vs " + cueFile(ac[n]);
    }
  }
  if (ec.size() != ac.size()) {
    return "cues: " + std::to_string(ec.size()) + " vs " + std::to_string(ac.size());
  }
  const auto ee = expected.events(), ae = actual.events();
  for (size_t n = 0; n < ee.size() && n < ae.size(); ++n) {
    if (!(ee[n] == ae[n])) {
      return "event " + std::to_string(n) + ": " + eventText(ee[n]) + " vs " + eventText(ae[n]);
    }
  }
  if (ee.size() != ae.size()) {
    return "events: " + std::to_string(ee.size()) + " vs " + std::to_string(ae.size());
  }
  return {};
}

namespace {
std::string opText(const DrawOp& o, const FrameList& frame) {
  std::ostringstream s;
  s << "op " << static_cast<int>(o.kind) << " sprite " << static_cast<int>(o.sprite) << " (" << o.x
    << ", " << o.y << ", " << o.a << ", " << o.b << ") colour (" << o.r << ", " << o.g << ", "
    << o.bl << ")";
  if (o.kind == DrawOpKind::Text) s << " \"" << frame.text(o.text) << "\"";
  return s.str();
}
}  // namespace

std::string frameDifference(const FrameList& expected, const FrameList& actual) {
  const auto eo = expected.ops(), ao = actual.ops();
  for (size_t n = 0; n < eo.size() && n < ao.size(); ++n) {
    const bool sameText = eo[n].kind != DrawOpKind::Text ||
                          std::strcmp(expected.text(eo[n].text), actual.text(ao[n].text)) == 0;
    if (!(eo[n] == ao[n]) || !sameText) {
      return "operation " + std::to_string(n) + ": " + opText(eo[n], expected) + " vs " +
             opText(ao[n], actual);
    }
  }
  if (eo.size() != ao.size()) {
    return "operations: " + std::to_string(eo.size()) + " vs " + std::to_string(ao.size());
  }
  const auto ec = expected.coins(), ac = actual.coins();
  for (size_t n = 0; n < ec.size() && n < ac.size(); ++n) {
    if (!(ec[n] == ac[n])) {
      return "coin " + std::to_string(n) + ": (" + std::to_string(ec[n].x) + ", " +
             std::to_string(ec[n].y) + ", " + (ec[n].lying ? "lying" : "falling") + ") vs (" +
             std::to_string(ac[n].x) + ", " + std::to_string(ac[n].y) + ", " +
             (ac[n].lying ? "lying" : "falling") + ")";
    }
  }
  if (ec.size() != ac.size()) {
    return "coins: " + std::to_string(ec.size()) + " vs " + std::to_string(ac.size());
  }
  const auto eb = expected.backdrop(), ab = actual.backdrop();
  if (eb.size() != ab.size() || !std::equal(eb.begin(), eb.end(), ab.begin())) {
    return "the backdrop's sprites differ";
  }
  return {};
}
