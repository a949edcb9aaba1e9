// The browser program's side in WebAssembly: the machine, its canvas and the
// About box, driven by the page's script (shell/web/zelvora.js) through the
// functions below. The script owns the clock, the keys, the sound and the
// page; this side owns everything the game computes and draws.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalog/geometry.h"
#include "game/tick.h"
#include "graphics/canvas.h"
#include "graphics/frame_hash.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "machine/trace.h"
#include "replay/replay_file.h"
#include "shell/common/about_box.h"
#include "shell/common/icon_file.h"
#include "sound/cue.h"

namespace {

// The part of the machine's canvas the window shows (its client area).
constexpr int32_t kScreenWidth = 384;
constexpr int32_t kScreenHeight = 391;

MachineState machine;
TickOutput tickOutput;  // the cues and events of the last tick
Canvas gameCanvas;
Canvas aboutCanvas;
Canvas aboutOverlay;

struct WebRun {
  int64_t ticksDone = 0;
  AboutBox box;
  std::optional<IconPicture> icon;
  std::vector<uint8_t> screen;  // RGBA, kScreenWidth x kScreenHeight
  std::string line;             // the last trace line, frame hash or error
};

WebRun run;

void traceLastTick() {
  run.line = traceLine(machine, run.ticksDone, cueFileNames(tickOutput.cues()));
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
  if (credits >= 0) machine.credits = credits;
  run.ticksDone = 0;
  traceLastTick();
}

// A key-down from the page, as a Win32 virtual-key code.
EMSCRIPTEN_KEEPALIVE void zelvoraKey(int32_t vk) {
  dropCoin(machine, vk);
}

// The period of the page's clock: one tick of the machine.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraTickMilliseconds() {
  return kTickMilliseconds;
}
EMSCRIPTEN_KEEPALIVE void zelvoraTick() {
  {
    const SpriteFrame frame;
    tick(machine, gameCanvas, tickOutput);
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

EMSCRIPTEN_KEEPALIVE void zelvoraOpenAbout(double nowMs) {
  openAbout(run.box, aboutCanvas, static_cast<uint64_t>(nowMs));
  drawAbout(aboutOverlay, aboutCanvas, run.icon ? &*run.icon : nullptr);
}
EMSCRIPTEN_KEEPALIVE void zelvoraCloseAbout() {
  closeAbout(run.box);
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraAboutOpen() {
  return run.box.open ? 1 : 0;
}
// The box's timer: 1 when it fired and the box was drawn again.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraAboutTimer(double nowMs) {
  if (!aboutTimer(run.box, aboutCanvas, static_cast<uint64_t>(nowMs))) return 0;
  drawAbout(aboutOverlay, aboutCanvas, run.icon ? &*run.icon : nullptr);
  return 1;
}
// What a point of the screen is in the box: 0 nothing, 1 OK, 2 the close button.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraAboutPart(int32_t x, int32_t y) {
  const AboutPart part = aboutPartAt(x, y);
  return part == AboutPart::Ok ? 1 : part == AboutPart::Close ? 2 : 0;
}

// The check mode: from a fresh set-up, plays the replay file at `path` for
// `ticks` ticks (a negative count: up to its last key) as fast as it can.
// Returns "" or the replay file's error; the trace line and frame hash of
// the last tick are read afterwards.
EMSCRIPTEN_KEEPALIVE const char* zelvoraCheck(const char* path, double ticks) {
  ReplayParse parsed = readReplayFile(path);
  if (!parsed.error.empty()) {
    run.line = parsed.error;
    return run.line.c_str();
  }
  const std::vector<ReplayKey>& keys = parsed.keys;
  const int64_t last = ticks >= 0     ? static_cast<int64_t>(ticks)
                       : keys.empty() ? 0
                                      : keys.back().tick;
  zelvoraStart(-1);
  // The keys of tick n arrive after its trace line: those of the last tick
  // are not played.
  size_t next = 0;
  for (int64_t n = 0; n < last; ++n) {
    next = playKeysOfTick(keys, next, n, [](int32_t vk) { dropCoin(machine, vk); });
    zelvoraTick();
  }
  run.line.clear();
  return run.line.c_str();
}

}  // extern "C"
