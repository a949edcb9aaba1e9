// The browser program's side in WebAssembly: the machine, its canvas, the
// About box and the input core, driven by the page's script
// (shell/web/page.js) through the functions below. The script hands over the
// browser's key, pointer and timer events as they come and owns the sound and
// the page; this side decides what they do, and owns everything the game
// computes and draws.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/geometry.h"
#include "catalog/window.h"
#include "game/tick.h"
#include "graphics/canvas.h"
#include "graphics/frame_hash.h"
#include "graphics/frame_renderer.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "machine/trace.h"
#include "replay/replay_file.h"
#include "replay/snapshot.h"
#include "shell/common/about_box.h"
#include "shell/common/dom_keys.h"
#include "shell/common/icon_file.h"
#include "shell/common/input_core.h"
#include "sound/cue.h"

namespace {

// The part of the machine's canvas the window shows (its client area).
constexpr int32_t kScreenWidth = kClientWidth;
constexpr int32_t kScreenHeight = kClientHeight;

MachineState machine;
TickOutput tickOutput;  // the cues and events of the last tick
Canvas gameCanvas;
FastRenderer gameRenderer;  // draws each tick's frame into gameCanvas
Canvas aboutCanvas;
Canvas aboutOverlay;

struct WebRun {
  int64_t ticksDone = 0;
  TickClock clock;
  AboutBox box;
  std::optional<IconPicture> icon;
  std::vector<uint8_t> screen;  // RGBA, kScreenWidth x kScreenHeight
  std::string line;             // the last trace line, frame hash or error
  // The cues of the tick a restored snapshot follows.
  std::vector<std::string> startCues;
};

WebRun run;

// The page's clocks count milliseconds as doubles; the input core whole ones.
uint64_t wholeMs(double ms) {
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

void showAbout(uint64_t nowMs) {
  openAbout(run.box, aboutCanvas, nowMs);
  drawAbout(aboutOverlay, aboutCanvas, run.icon ? &*run.icon : nullptr);
}

// Carries out what the input core decided; the page has no pause, mute, panel,
// demo, full screen or quit of its own (see the core's host table).
void act(const InputDecision& decided, uint64_t nowMs) {
  switch (decided.action) {
    case InputAction::Game:
      dropCoin(machine, decided.vk, tickOutput);
      break;
    case InputAction::OpenAbout:
      showAbout(nowMs);
      break;
    case InputAction::CloseAbout:
      closeAboutBox(run.box);
      break;
    default:
      break;
  }
}

InputView view() {
  InputView v;
  v.aboutOpen = run.box.open;
  return v;
}

// The cues of the last tick; before the first, those of the snapshot the
// machine was restored from.
void traceLastTick() {
  run.line = traceLine(machine, run.ticksDone,
                       run.startCues.empty() ? cueFileNames(tickOutput.cues()) : run.startCues);
}

// The canvas as RGBA bytes, with the About box over it while it is open.
void composeScreen() {
  uint8_t* out = run.screen.data();
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x, out += 4) {
      uint32_t pixel = gameCanvas.pixelAt(x, y);
      const int32_t bx = x - kAboutLeft;
      const int32_t by = y - kAboutTop;
      if (run.box.open && bx >= 0 && by >= 0 && bx < kAboutWidth && by < kAboutHeight) {
        pixel = aboutOverlay.pixelAt(bx, by);
      }
      out[0] = static_cast<uint8_t>(pixel >> 16);
      out[1] = static_cast<uint8_t>(pixel >> 8);
      out[2] = static_cast<uint8_t>(pixel);
      out[3] = 255;
    }
  }
}

}  // namespace

extern "C" {

// Sets the machine up. `credits` >= 0 replaces the set-up's credits (the
// medals the browser kept from an earlier visit).
EMSCRIPTEN_KEEPALIVE void zelvoraStart(int32_t credits) {
  gameCanvas.attachBuffer(kFrameWidth, kFrameHeight);
  gameCanvas.clearBlack();
  aboutOverlay.attachBuffer(kAboutWidth, kAboutHeight);
  run.screen.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4, 0);
  run.icon = readIcoImage("icons/zelvora107.ico", 32);
  run.line.reserve(512);
  tickOutput.clear();
  setupMachine(machine);
  if (credits >= 0) machine.credits = std::min(credits, kMaxCredits);
  run.ticksDone = 0;
  run.startCues.clear();
  traceLastTick();
}

// A key-down from the page, with its `key` and `code` and the modifiers
// held: 1 when the program used it (the page keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int32_t zelvoraKeyDown(const char* key, const char* code, int32_t shift,
                                            int32_t ctrl, int32_t alt, int32_t meta, int32_t repeat,
                                            double nowMs) {
  const KeyDown down =
      domKeyDown(key, code, shift != 0, ctrl != 0, alt != 0, meta != 0, repeat != 0);
  const InputDecision decided = decideKey(InputHost::Page, view(), down);
  act(decided, wholeMs(nowMs));
  return decided.taken ? 1 : 0;
}

// A press of one of the page's buttons, named by its element's id.
EMSCRIPTEN_KEEPALIVE void zelvoraButton(const char* id, double nowMs) {
  const std::string_view name = id;
  ButtonDown button;
  if (name == "drop-left") button.coinVk = kVkLeft;
  if (name == "drop-right") button.coinVk = kVkRight;
  button.opensAbout = name == "about-button";
  act(decideButton(view(), button), wholeMs(nowMs));
}

// A pointer button going down or up on the screen at (x, y) in machine
// pixels; `primary` for the main button (or a touch).
EMSCRIPTEN_KEEPALIVE void zelvoraPointer(int32_t down, int32_t primary, int32_t x, int32_t y) {
  if (aboutPointer(run.box, down != 0, primary != 0, aboutPartAt(x, y))) closeAboutBox(run.box);
}

// The machine's clock starts: its first tick is a period on.
EMSCRIPTEN_KEEPALIVE void zelvoraStartClock(double nowMs) {
  startClock(run.clock, kTickPeriodMs, wholeMs(nowMs));
}

// A machine holds at the last tick a replay can name, as the other programs do.
EMSCRIPTEN_KEEPALIVE void zelvoraTick() {
  if (run.ticksDone >= kMaxTicks) return;
  run.startCues.clear();
  {
    const SpriteFrame frame;
    tick(machine, tickOutput);
    gameRenderer.draw(tickOutput.frame, gameCanvas);
  }
  playCues(tickOutput.cues());
  ++run.ticksDone;
}

EMSCRIPTEN_KEEPALIVE double zelvoraTicksDone() {
  return static_cast<double>(run.ticksDone);
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCredits() {
  return machine.credits;
}

EMSCRIPTEN_KEEPALIVE const char* zelvoraTraceLine() {
  traceLastTick();
  return run.line.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zelvoraFrameHash() {
  run.line = frameHashText(gameCanvas);
  return run.line.c_str();
}

EMSCRIPTEN_KEEPALIVE int32_t zelvoraScreenWidth() {
  return kScreenWidth;
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraScreenHeight() {
  return kScreenHeight;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvoraScreen() {
  composeScreen();
  return run.screen.data();
}

EMSCRIPTEN_KEEPALIVE int32_t zelvoraAboutOpen() {
  return run.box.open ? 1 : 0;
}

// Runs what is due at `nowMs`: the tick, the About box's timer. 1 when the
// screen has changed.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraTimers(double nowMs) {
  const uint64_t now = wholeMs(nowMs);
  int32_t changed = 0;
  if (tickDue(run.clock, now)) {
    tickStarted(run.clock, now);
    zelvoraTick();
    changed = 1;
  }
  if (aboutTimer(run.box, aboutCanvas, now)) {
    drawAbout(aboutOverlay, aboutCanvas, run.icon ? &*run.icon : nullptr);
    changed = 1;
  }
  return changed;
}

// Milliseconds until the next timer is due (0: due now); the tick always runs.
EMSCRIPTEN_KEEPALIVE double zelvoraTimerWait(double nowMs) {
  return static_cast<double>(timerWaitMs(run.clock, true, run.box, wholeMs(nowMs)));
}

// The snapshot the replay file at `path` names in its '# state:' line, as
// written ("" for none, and for a file that cannot be read: zelvoraCheck
// reports that). The page fetches it from beside the replay.
EMSCRIPTEN_KEEPALIVE const char* zelvoraReplayState(const char* path) {
  run.line = readReplayFile(path).startState;
  return run.line.c_str();
}

// The check mode: plays the replay file at `path` up to tick `ticks` (counted
// from the set-up; a negative count: up to its last key) as fast as it can,
// from a fresh set-up or, when the replay names a snapshot, from that
// snapshot, fetched by the page to `statePath`. Returns "" or the error; the
// trace line and frame hash of the last tick are read afterwards.
EMSCRIPTEN_KEEPALIVE const char* zelvoraCheck(const char* path, double ticks,
                                              const char* statePath) {
  ReplayParse parsed = readReplayFile(path);
  if (!parsed.error.empty()) {
    run.line = parsed.error;
    return run.line.c_str();
  }
  const std::vector<ReplayKey>& keys = parsed.keys;
  zelvoraStart(-1);
  int64_t first = 0;
  if (!parsed.startState.empty()) {
    std::vector<std::string> cues;
    std::string error;
    if (*statePath == '\0' || !readSnapshotFile(statePath, machine, first, error, &cues)) {
      zelvoraStart(-1);
      run.line = std::string(path) + " starts from the snapshot '" +
                 quoteForMessage(parsed.startState) + "', which " +
                 (*statePath == '\0' ? std::string("was not given") : "cannot be read: " + error);
      return run.line.c_str();
    }
    run.ticksDone = first;
    run.startCues = std::move(cues);
  }
  const int64_t last = ticks >= 0     ? static_cast<int64_t>(ticks)
                       : keys.empty() ? first
                                      : std::max(first, keys.back().tick);
  if (last < first) {
    zelvoraStart(-1);
    run.line = "ticks " + std::to_string(last) + " lies before tick " + std::to_string(first) +
               ", where the snapshot of " + path + " starts";
    return run.line.c_str();
  }
  // The keys of tick n arrive after its trace line: those of the last tick
  // are not played. Keys before the snapshot's tick are in it already.
  size_t next = 0;
  for (int64_t n = first; n < last; ++n) {
    next = playKeysOfTick(keys, next, n, [](int32_t vk) { dropCoin(machine, vk, tickOutput); });
    zelvoraTick();
  }
  run.line.clear();
  return run.line.c_str();
}

}  // extern "C"
