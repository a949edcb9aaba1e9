// One tick, frame included, for each engine at each load (the fast engine's
// frame drawn by the fast renderer, the reference's by the plain one):
//
//   Tick/<engine>/<load>   engine: reference or fast; load: start (the
//                          set-up machine), busy (about 1,000 coins) or full
//                          (all 5,000 slots in play)
//
// Every iteration ticks a fresh copy of the same prepared machine; the copy
// (several megabytes) is made outside the timed region. The frame is drawn
// into a 1200 x 800 canvas from the build's assets. Counters give the sprite
// cache's file checks (stamps taken), reads of the file watch's notices and
// file reads per tick.
//
//   TickUndrawn/<engine>/<load>  the same tick into a canvas with no buffer,
//                                so the difference to Tick/<engine>/<load> is
//                                what the frame costs.
//
//   TickNoFrame/fast/<load>  the game's tick with its frame list switched off
//                            (out.frame.drawing false): what a caller that
//                            shows no frames pays.
//
//   TickOn/<engine>/<load>  a warm variant of Tick/<engine>/<load>: one machine
//                           ticked on, as the game ticks it, and put back to
//                           the prepared one (outside the timed region) after
//                           every kTicksOn ticks, so the load stays the same.
//                           Only one tick in kTicksOn follows a fresh copy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/tick.h"
#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"
#include "graphics/sprite_cache.h"
#include "replay/load_states.h"
#include "tests/reference/reference_engine.h"

namespace {

// The game reads its pictures by bare name from the working directory.
void enterAssetDirectory() {
  std::error_code ec;
  if (std::filesystem::is_directory(ZELVORA_BENCH_ASSETS, ec)) {
    std::filesystem::current_path(ZELVORA_BENCH_ASSETS, ec);
  }
}

const MachineState& preparedMachine(const std::string& load) {
  static std::unique_ptr<MachineState> start, busy, full;
  std::unique_ptr<MachineState>& slot = load == "start" ? start : load == "busy" ? busy : full;
  if (!slot) {
    slot = std::make_unique<MachineState>();
    if (load == "start") {
      setupMachine(*slot);
    } else {
      loadMachine(*slot, load);
    }
  }
  return *slot;
}

Canvas& canvas(bool drawn) {
  static Canvas attached = [] {
    Canvas c;
    c.attachBuffer(1200, 800);
    return c;
  }();
  static Canvas detached;
  return drawn ? attached : detached;
}

// The tick's cues and events, left unread as in the runner without a trace.
TickOutput& output() {
  static const std::unique_ptr<TickOutput> out = std::make_unique<TickOutput>();
  return *out;
}

// The game's tick and its frame, as the programs draw it.
void gameTick(MachineState& m, Canvas& canvas, TickOutput& out) {
  static FastRenderer renderer;
  out.frame.drawing = true;
  tick(m, out);
  renderer.draw(out.frame, canvas);
}

// The game's tick with no frame list.
void tickNoFrame(MachineState& m, Canvas&, TickOutput& out) {
  out.frame.drawing = false;
  tick(m, out);
  out.frame.drawing = true;
}

void referenceDrawnTick(MachineState& m, Canvas& canvas, TickOutput& out) {
  referenceTick(m, canvas, out);
}

// A copy of the prepared machine, made after one tick of it has loaded the
// sprites into the cache.
template <void (*TickFunction)(MachineState&, Canvas&, TickOutput&)>
std::unique_ptr<MachineState> warmedCopy(const MachineState& prepared, Canvas& target) {
  auto work = std::make_unique<MachineState>();
  *work = prepared;
  {
    const SpriteFrame frame;
    TickFunction(*work, target, output());
  }
  *work = prepared;
  return work;
}

template <void (*TickFunction)(MachineState&, Canvas&, TickOutput&)>
void tickBenchmark(benchmark::State& state, std::string load, bool drawn) {
  enterAssetDirectory();
  const MachineState& prepared = preparedMachine(load);
  Canvas& target = canvas(drawn);
  const std::unique_ptr<MachineState> work = warmedCopy<TickFunction>(prepared, target);
  TickOutput& out = output();
  const SpriteCacheStats before = spriteCacheStats();
  for (auto _ : state) {
    state.PauseTiming();
    *work = prepared;
    state.ResumeTiming();
    const SpriteFrame frame;
    TickFunction(*work, target, out);
    benchmark::ClobberMemory();
  }
  const SpriteCacheStats after = spriteCacheStats();
  const auto perTick = [&](uint64_t from, uint64_t to) {
    return static_cast<double>(to - from) / static_cast<double>(state.iterations());
  };
  state.counters["fileChecks/tick"] = perTick(before.fileChecks, after.fileChecks);
  state.counters["fileWatchPolls/tick"] = perTick(before.fileWatchPolls, after.fileWatchPolls);
  state.counters["fileReads/tick"] = perTick(before.fileReads, after.fileReads);
}

// One stroke cycle of the pusher.
constexpr int64_t kTicksOn = 10;

template <void (*TickFunction)(MachineState&, Canvas&, TickOutput&)>
void tickOnBenchmark(benchmark::State& state, std::string load) {
  enterAssetDirectory();
  const MachineState& prepared = preparedMachine(load);
  Canvas& target = canvas(true);
  const std::unique_ptr<MachineState> work = warmedCopy<TickFunction>(prepared, target);
  TickOutput& out = output();
  int64_t ticked = kTicksOn;
  for (auto _ : state) {
    if (ticked == kTicksOn) {
      state.PauseTiming();
      *work = prepared;
      ticked = 0;
      state.ResumeTiming();
    }
    const SpriteFrame frame;
    TickFunction(*work, target, out);
    ++ticked;
    benchmark::ClobberMemory();
  }
}

const bool registered = [] {
  for (const char* load : {"start", "busy", "full"}) {
    const std::string name = load;
    benchmark::RegisterBenchmark(("Tick/reference/" + name).c_str(),
                                 tickBenchmark<referenceDrawnTick>, name, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(3)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark(("Tick/fast/" + name).c_str(), tickBenchmark<gameTick>, name, true)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
  }
  for (const char* load : {"start", "busy", "full"}) {
    const std::string name = load;
    benchmark::RegisterBenchmark(("TickUndrawn/reference/" + name).c_str(),
                                 tickBenchmark<referenceDrawnTick>, name, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(3)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark(("TickUndrawn/fast/" + name).c_str(), tickBenchmark<gameTick>,
                                 name, false)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
  }
  for (const char* load : {"start", "busy", "full"}) {
    const std::string name = load;
    benchmark::RegisterBenchmark(("TickNoFrame/fast/" + name).c_str(), tickBenchmark<tickNoFrame>,
                                 name, false)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
  }
  for (const char* load : {"start", "busy", "full"}) {
    const std::string name = load;
    benchmark::RegisterBenchmark(("TickOn/reference/" + name).c_str(),
                                 tickOnBenchmark<referenceDrawnTick>, name)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(3)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark(("TickOn/fast/" + name).c_str(), tickOnBenchmark<gameTick>, name)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
  }
  return true;
}();

}  // namespace
