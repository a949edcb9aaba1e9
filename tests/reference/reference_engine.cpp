/*
 * Moves overlapping coins apart and keeps the pair relations, as the engine handed to the set-up
 * and tick templates. resolveOverlaps passes each push on through chainPush, which follows the
 * relations stored by recordContacts and recordDropContacts. A relation is held once per pair,
 * under (lower slot, higher slot). Later pairs read positions that earlier pairs have already
 * moved, so the slot order and the order of machineRand calls are part of the result.
 */
#include "tests/reference/reference_engine.h"

#include "game/tick_steps.h"
#include "graphics/frame_renderer.h"
#include "machine/machine_rand.h"
#include "machine/pair_rules.h"
#include "machine/setup.h"

void ReferenceEngine::resolveOverlaps(MachineState& m, int32_t state, bool bonusRules) {
  for (int32_t i = 0; i < kCoinSlots - 1; ++i) {
    for (int32_t k = i + 1; k < kCoinSlots; ++k) {
      if (m.contact.get(i, k) != Unrelated || m.coinState[i] != state || m.coinState[k] != state) {
        continue;
      }
      const int32_t dx = m.coinX[i] - m.coinX[k];
      if (dx < -kOverlapReachX || dx > kOverlapReachX) continue;
      const int32_t d = m.coinY[i] - m.coinY[k];
      // At d = 3 coin i gains kCoinGap - 3 and ends exactly kCoinGap past k; a bonus coin gains
      // half of that, and only on a lucky draw.
      if (d >= 0 && d <= kCoinGap - 1) {
        if (bonusRules && i >= kBonusFirst) {
          if (machineRand(m) % kBonusPushOdds == 0) m.coinY[i] += (kCoinGap - d) / 2;
        } else {
          m.coinY[i] += kCoinGap - d;
        }
        chainPush(m, i, kChainPushBase - d, state, bonusRules);
      } else if (d >= -(kCoinGap - 1) && d <= -1) {
        // Now k leads, so k takes the move, yet the chain push still starts from i.
        m.coinY[k] += d + kCoinGap;
        chainPush(m, i, kChainPushBase + d, state, bonusRules);
      }
    }
  }
}

void ReferenceEngine::chainPush(MachineState& m, int32_t i, int32_t step, int32_t state,
                                bool bonusRules) {
  for (int32_t a = 0; a < kCoinSlots; ++a) {
    int32_t move = step;
    if (bonusRules && a >= kBonusFirst) {
      // The draw comes before the state and relation tests, so a bonus slot uses one even when it
      // cannot move; testing first would shift the later draws.
      if (machineRand(m) % kBonusPushOdds != 0) continue;
      move = step / 2;
    }
    // Both tests pick coins recorded with a y no greater than that of i.
    if (m.coinState[a] == state && a < i && m.contact.get(a, i) == Behind) m.coinY[a] += move;
    if (m.coinState[a] == state && a > i && m.contact.get(i, a) == Ahead) m.coinY[a] += move;
  }
}

void ReferenceEngine::recordContacts(MachineState& m, int32_t state, int32_t slotCount,
                                     int32_t reach) {
  for (int32_t j = 0; j < slotCount - 1; ++j) {
    for (int32_t k = j + 1; k < slotCount; ++k) {
      if (m.contact.get(j, k) != Unrelated || m.coinState[j] != state || m.coinState[k] != state) {
        continue;
      }
      const int32_t dx = m.coinX[j] - m.coinX[k];
      if (dx < -reach || dx > reach) continue;
      const int32_t dy = m.coinY[j] - m.coinY[k];
      if (dy >= 0 && dy <= reach) {
        m.contact.set(j, k, Ahead);
      } else if (dy >= -reach && dy <= -1) {
        m.contact.set(j, k, Behind);
      }
    }
  }
}

void ReferenceEngine::recordDropContacts(MachineState& m, int32_t t) {
  for (int32_t v = 0; v < kCoinSlots; ++v) {
    if (v == t) continue;
    const int32_t lo = v < t ? v : t;
    const int32_t hi = v < t ? t : v;
    if (m.contact.get(lo, hi) != Unrelated || m.coinState[hi] != OnField ||
        m.coinState[lo] != OnField) {
      continue;
    }
    const int32_t dx = m.coinX[lo] - m.coinX[hi];
    if (dx < -kDropReachX || dx > kDropReachX) continue;
    const int32_t dy = m.coinY[lo] - m.coinY[hi];
    if (dy >= 0 && dy <= kDropReachY) m.contact.set(lo, hi, Ahead);
    // At dy = 0 both lines run and Behind stays, whereas recordContacts stores Ahead.
    if (dy >= -kDropReachY && dy <= 0) m.contact.set(lo, hi, Behind);
  }
}

void ReferenceEngine::clearContacts(MachineState& m, int32_t t) {
  for (int32_t a = 0; a < kCoinSlots; ++a) {
    if (a < t) m.contact.set(a, t, Unrelated);
    if (a > t) m.contact.set(t, a, Unrelated);
  }
}

void referenceSetupMachine(MachineState& m) {
  setupMachineWith<ReferenceEngine>(m);
}

void referenceTick(MachineState& m, TickOutput& out) {
  tickWith<ReferenceEngine>(m, out);
}

void referenceTick(MachineState& m, Canvas& canvas, TickOutput& out) {
  referenceTick(m, out);
  drawFramePlain(out.frame, canvas);
}
