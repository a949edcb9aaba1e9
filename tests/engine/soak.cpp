// zelvora-soak: many ticks with random key-downs from a fixed seed, the
// machine's invariants checked between every two ticks. The run starts from
// the set-up machine and then from each loaded machine, so it covers quiet
// play, a busy machine and a full pool.
//
//   zelvora-soak [--ticks N] [--seed S]
//
// Exits 0 when every check held, 1 with the tick and the broken invariant on
// stderr otherwise, 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "replay/load_states.h"
#include "tests/engine/invariants.h"
#include "tests/reference/game_tick.h"

namespace {

struct Phase {
  const char* load;  // nullptr: the set-up machine
  int64_t percent;   // share of the ticks
};
constexpr Phase kPhases[] = {{nullptr, 70}, {"busy", 20}, {"full", 10}};

// The relation table is checked less often than the cheap fields: a full
// check reads both bit rows of every slot.
constexpr int64_t kRelationCheckEvery = 50;

bool parseNumber(const char* text, uint64_t& value) {
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || text[0] == '-') return false;
  value = parsed;
  return true;
}

// The keys of one tick: mostly nothing, sometimes a drop from either chute,
// now and then a burst or a key the game ignores.
void pressRandomKeys(MachineState& m, TickOutput& out, std::mt19937& g) {
  if (g() % 6 != 0) return;
  const int presses = g() % 10 == 0 ? 1 + static_cast<int>(g() % 8) : 1;
  for (int n = 0; n < presses; ++n) {
    const auto pick = g() % 20;
    const int32_t key = pick < 9 ? kVkLeft : pick < 18 ? kVkRight : static_cast<int32_t>(g() % 256);
    dropCoin(m, key, out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t ticks = 100000;
  uint64_t seed = 20240601;
  for (int a = 1; a < argc; ++a) {
    const bool hasValue = a + 1 < argc;
    if (std::strcmp(argv[a], "--ticks") == 0 && hasValue && parseNumber(argv[a + 1], ticks)) {
      ++a;
    } else if (std::strcmp(argv[a], "--seed") == 0 && hasValue && parseNumber(argv[a + 1], seed)) {
      ++a;
    } else {
      std::fprintf(stderr,
                   "zelvora-soak: bad argument '%s'\nusage: zelvora-soak [--ticks N] [--seed S]\n",
                   argv[a]);
      return 2;
    }
  }

  auto machine = std::make_unique<MachineState>();
  // The frames are drawn into a buffer of the window's size, which holds the
  // whole machine: clearing the full 1200 x 800 buffer would take most of the
  // soak's time and test nothing about the machine.
  Canvas canvas;
  canvas.attachBuffer(400, 450);
  const auto out = std::make_unique<TickOutput>();
  std::mt19937 g(static_cast<uint32_t>(seed));
  int64_t done = 0;
  int32_t mostInPlay = 0;
  for (const Phase& phase : kPhases) {
    const int64_t phaseTicks = static_cast<int64_t>(ticks) * phase.percent / 100;
    if (phase.load == nullptr) {
      setupMachine(*machine);
    } else {
      loadMachine(*machine, phase.load);
    }
    for (int64_t n = 1; n <= phaseTicks; ++n) {
      {
        const SpriteFrame frame;
        tick(*machine, canvas, *out);
      }
      ++done;
      std::string broken = stateViolation(*machine);
      if (broken.empty() && (n % kRelationCheckEvery == 0 || n == phaseTicks)) {
        broken = relationViolation(*machine);
      }
      if (!broken.empty()) {
        std::fprintf(stderr, "zelvora-soak: seed %llu, %s machine, tick %lld: %s\n",
                     static_cast<unsigned long long>(seed), phase.load ? phase.load : "set-up",
                     static_cast<long long>(n), broken.c_str());
        return 1;
      }
      int32_t inPlay = 0;
      for (int32_t s : machine->coinState) inPlay += s != Free;
      if (inPlay > mostInPlay) mostInPlay = inPlay;
      pressRandomKeys(*machine, *out, g);
    }
  }
  std::printf(
      "zelvora-soak: %lld ticks, seed %llu: every invariant held (at most %d coins in play)\n",
      static_cast<long long>(done), static_cast<unsigned long long>(seed), mostInPlay);
  return 0;
}
