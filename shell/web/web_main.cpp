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
#include "game/refill.h"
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
#include "shell/common/overlay.h"
#include "shell/common/refill_clock.h"
#include "shell/common/play_stats.h"
#include "shell/common/stats_panel.h"
#include "shell/web/web_cabinet.h"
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
Canvas composed;  // the client area as shown: the machine and what lies over it
Canvas panelScratch;

struct WebRun {
  int64_t ticksDone = 0;
  TickClock clock;
  AboutBox box;
  ButtonHold hold;  // a drop button held down
  bool paused = false;
  bool panel = false;  // the how-to-play panel
  bool muted = false;
  int64_t coinKeys = 0;  // coin key-downs handed to the game (keys, buttons, taps, repeats)
  std::optional<IconPicture> icon;
  std::vector<uint8_t> screen;  // RGBA, kScreenWidth x kScreenHeight
  std::string line;             // the last trace line, frame hash or error
  // The cues of the tick a restored snapshot follows.
  std::vector<std::string> startCues;
  std::vector<uint8_t> saved;  // the last snapshot the page asked for
  RefillClock refill;  // the service medal of the page's own play
  std::string refillText;
  // The player's stats and the payout and prize marks over the machine.
  PlayStats stats;
  bool statsOpen = false;
  Marks marks;
  std::vector<uint8_t> statsBytes;  // the stats as a stats file, for the page to keep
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

// A machine holds while paused or while the panel shows, and at the last tick
// a replay can name, as the other programs do. A joined cabinet runs on the
// server's ticks, never on the page's clock.
bool ticking() {
  return joinedCabinet() == nullptr && !run.paused && !run.panel && run.ticksDone < kMaxTicks;
}

// Pausing (and the panel) holds the tick; the first tick after it comes a
// whole period later, as after a start.
void setHeld(bool paused, bool panel, uint64_t nowMs) {
  const bool was = ticking();
  run.paused = paused;
  run.panel = panel;
  if (!was && ticking()) startClock(run.clock, kTickPeriodMs, nowMs);
}

// Carries out what the input core decided; the page has no demo, full screen
// or quit of its own (see the core's host table).
void act(const InputDecision& decided, uint64_t nowMs) {
  switch (decided.action) {
    case InputAction::Game:
      if (isCoinKey(decided.vk)) ++run.coinKeys;
      if (joinedCabinet() != nullptr) {
        // At a cabinet a coin key presses this station's chute.
        if (isCoinKey(decided.vk))
          pressCabinetChute(decided.vk == kVkLeft ? Chute::Left : Chute::Right);
        break;
      }
      dropCoin(machine, decided.vk, tickOutput);
      break;
    case InputAction::OpenAbout:
      showAbout(nowMs);
      break;
    case InputAction::CloseAbout:
      closeAboutBox(run.box);
      break;
    case InputAction::Pause:
      if (joinedCabinet() != nullptr) break;  // a shared cabinet plays on
      setHeld(!run.paused, false, nowMs);
      break;
    case InputAction::Mute:
      run.muted = !run.muted;
      break;
    case InputAction::ShowPanel:
      setHeld(run.paused, true, nowMs);
      break;
    case InputAction::ClosePanel:
      setHeld(run.paused, false, nowMs);
      break;
    case InputAction::ShowStats:
    case InputAction::CloseStats:
      if (joinedCabinet() != nullptr) break;  // the stats are the page's own play's
      run.statsOpen = decided.action == InputAction::ShowStats;
      break;
    default:
      break;
  }
}

InputView view() {
  InputView v;
  v.aboutOpen = run.box.open;
  v.paused = run.paused;
  v.panel = run.panel;
  v.stats = run.statsOpen;
  return v;
}

// The cues (and refills) of the last tick; before the first, the cues of
// the snapshot the machine was restored from.
void traceLastTick() {
  run.line = withRefillField(
      traceLine(machine, run.ticksDone,
                run.startCues.empty() ? cueFileNames(tickOutput.cues()) : run.startCues),
      tickOutput.events());
}

// The client area as RGBA bytes, with the payout marks, the PAUSE banner, the
// panels and the About box over the machine as they show (the game's canvas is not touched).
void composeScreen() {
  OverlayParts parts;
  parts.about = run.box.open ? &aboutOverlay : nullptr;
  parts.howToPlay = run.panel;
  parts.banner = run.paused ? "PAUSE" : nullptr;
  parts.host = InputHost::Page;
  parts.stats = run.statsOpen ? &run.stats : nullptr;
  parts.marks = &run.marks;
  parts.tick = run.ticksDone;
  composeOverlay(composed, gameCanvas, parts, panelScratch);
  uint8_t* out = run.screen.data();
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x, out += 4) {
      const uint32_t pixel = composed.pixelAt(x, y);
      out[0] = static_cast<uint8_t>(pixel >> 16);
      out[1] = static_cast<uint8_t>(pixel >> 8);
      out[2] = static_cast<uint8_t>(pixel);
      out[3] = 255;
    }
  }
}

}  // namespace

void showCabinetTick(const TickOutput& out, int64_t tick, bool shown) {
  run.ticksDone = tick;
  addMarks(run.marks, out, tick);
  if (!shown) return;
  gameRenderer.draw(out.frame, gameCanvas);
  if (!run.muted) playCues(out.cues());
}

extern "C" {

// Sets the machine up. `credits` >= 0 replaces the set-up's credits (the
// medals the browser kept from an earlier visit).
EMSCRIPTEN_KEEPALIVE void zelvoraStart(int32_t credits) {
  gameCanvas.attachBuffer(kFrameWidth, kFrameHeight);
  gameCanvas.clearBlack();
  aboutOverlay.attachBuffer(kAboutWidth, kAboutHeight);
  composed.attachBuffer(kScreenWidth, kScreenHeight);
  run.screen.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4, 0);
  run.icon = readIcoImage("icons/zelvora107.ico", 32);
  run.line.reserve(512);
  tickOutput.clear();
  setupMachine(machine);
  if (credits >= 0) machine.credits = std::min(credits, kMaxCredits);
  run.ticksDone = 0;
  run.startCues.clear();
  run.paused = run.panel = false;
  releaseButton(run.hold);
  run.refill = {};
  run.marks = Marks{};
  startSitting(run.stats, machine.credits);
  traceLastTick();
}

// The machine as a snapshot file's bytes (the Linux program's saved game),
// with the cues of its last tick; read them at zelvoraSavedBytes.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraSaveState() {
  run.saved = encodeSnapshot(machine, run.ticksDone,
                             run.startCues.empty() ? cueFileNames(tickOutput.cues())
                                                   : run.startCues);
  return static_cast<int32_t>(run.saved.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvoraSavedBytes() {
  return run.saved.data();
}

// Goes on from snapshot bytes (a saved game the browser kept, or a file the
// player chose). "" when the machine is now the snapshot's, else the reason,
// and the machine runs on as it was.
EMSCRIPTEN_KEEPALIVE const char* zelvoraLoadState(const uint8_t* data, int32_t size) {
  int64_t ticks = 0;
  std::vector<std::string> cues;
  std::string error;
  if (size < 0 || !decodeSnapshot(data, static_cast<size_t>(size), machine, ticks, cues, error)) {
    run.line = size < 0 ? std::string("no bytes") : error;
    return run.line.c_str();
  }
  tickOutput.clear();
  run.ticksDone = ticks;
  run.startCues = std::move(cues);
  // Another machine: its refill clock is the one kept with it (given back by
  // zelvoraRestoreRefillClock), else a new one; the sitting starts with its medals.
  run.refill = {};
  startSitting(run.stats, machine.credits);
  run.line.clear();
  return run.line.c_str();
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
  const InputDecision decided = decideButton(view(), button);
  act(decided, wholeMs(nowMs));
  if (button.coinVk != 0) holdButton(run.hold, button.coinVk, wholeMs(nowMs));
}

// The held drop button is let go (or the pointer left it).
EMSCRIPTEN_KEEPALIVE void zelvoraButtonUp() {
  releaseButton(run.hold);
}

// A pointer button going down or up on the screen at (x, y) in machine
// pixels; `primary` for the main button (or a touch).
// Over the open About box it is the box's; elsewhere a primary press drops a
// coin from the chute of that half of the machine (or closes the panel).
EMSCRIPTEN_KEEPALIVE void zelvoraPointer(int32_t down, int32_t primary, int32_t x, int32_t y,
                                         double nowMs) {
  if (run.box.open) {
    if (aboutPointer(run.box, down != 0, primary != 0, aboutPartAt(x, y))) closeAboutBox(run.box);
    return;
  }
  if (down == 0 || primary == 0 || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) {
    return;
  }
  ButtonDown tap;
  tap.coinVk = chuteKeyAt(x);
  act(decideButton(view(), tap), wholeMs(nowMs));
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
  if (!run.muted) playCues(tickOutput.cues());
  ++run.ticksDone;
  countTick(run.stats, tickOutput, machine.credits);
  addMarks(run.marks, tickOutput, run.ticksDone);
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

// The refill's state for the page to show beside the machine: 0 nothing, 1 a
// medal is coming, 2 out of medals; and its text, "1 medal in 0:27".
EMSCRIPTEN_KEEPALIVE int32_t zelvoraRefillShow() {
  if (joinedCabinet() != nullptr) return 0;  // a cabinet's refills come from its server
  return static_cast<int32_t>(refillShow(machine.credits, run.refill));
}
EMSCRIPTEN_KEEPALIVE const char* zelvoraRefillText() {
  run.refillText = "1 medal in " + refillCountdownText(machine.credits, run.refill);
  return run.refillText.c_str();
}
// The clock as ticks until the next medal (0: not running), for the page to
// keep with the machine it stores, and to give back after zelvoraStart.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraRefillTicksLeft() {
  return run.refill.ticksLeft;
}
EMSCRIPTEN_KEEPALIVE void zelvoraSetRefillTicksLeft(int32_t ticks) {
  run.refill.ticksLeft = std::clamp(ticks, 0, kRefillEveryTicks);
}
// The clock as the line the Linux program keeps beside its saved machine,
// stamped with the machine's tick, for the page to keep with the machine; and
// back: 1 when taken, 0 (the clock as it was) for a line that is not one, or
// one kept with another tick's machine.
EMSCRIPTEN_KEEPALIVE const char* zelvoraRefillClockText() {
  run.refillText = formatRefillClock(run.refill, run.ticksDone);
  return run.refillText.c_str();
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraRestoreRefillClock(const char* text) {
  return parseRefillClock(text, run.ticksDone, run.refill) ? 1 : 0;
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
EMSCRIPTEN_KEEPALIVE double zelvoraCoinKeys() {
  return static_cast<double>(run.coinKeys);
}
// The pace of a held drop button, for the page's checks.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraRepeatDelayMs() {
  return kKeyRepeatDelayMilliseconds;
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraRepeatMs() {
  return kKeyRepeatMilliseconds;
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraPaused() {
  return run.paused ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraPanelOpen() {
  return run.panel ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraMuted() {
  return run.muted ? 1 : 0;
}
// The page keeps the player's choice of sound between visits.
EMSCRIPTEN_KEEPALIVE void zelvoraSetMuted(int32_t muted) {
  run.muted = muted != 0;
}

EMSCRIPTEN_KEEPALIVE int32_t zelvoraStatsOpen() {
  return run.statsOpen ? 1 : 0;
}

// The stats as the bytes of a stats file (the Linux program's play.stats),
// for the page to keep: zelvoraStatsBytes, then zelvoraStatsSize bytes there.
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvoraStatsBytes() {
  run.statsBytes = encodeStats(run.stats);
  return run.statsBytes.data();
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraStatsSize() {
  return static_cast<int32_t>(run.statsBytes.size());
}

// Stats the page kept, as zelvoraStatsBytes gave them: "" when taken, else
// why they were refused, and the stats stay as they were.
EMSCRIPTEN_KEEPALIVE const char* zelvoraRestoreStats(const uint8_t* bytes, int32_t size) {
  std::string error;
  if (size < 0 || !decodeStats(bytes, static_cast<size_t>(size), run.stats, error)) {
    run.line = size < 0 ? std::string("no bytes") : error;
    return run.line.c_str();
  }
  startSitting(run.stats, machine.credits);
  run.line.clear();
  return run.line.c_str();
}

// An edge of the About box's OK (part 1) or close (part 2) button in machine
// pixels, as zelvoraPointer hit-tests it: 0 left, 1 top, 2 right, 3 bottom
// (right and bottom excluded).
EMSCRIPTEN_KEEPALIVE int32_t zelvoraAboutButton(int32_t part, int32_t edge) {
  const CanvasRect r = aboutButtonRect(part == 1   ? AboutPart::Ok
                                       : part == 2 ? AboutPart::Close
                                                   : AboutPart::None);
  return edge == 0 ? r.left : edge == 1 ? r.top : edge == 2 ? r.right : r.bottom;
}

// Runs what is due at `nowMs`: the tick, the About box's timer. 1 when the
// screen has changed.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraTimers(double nowMs) {
  const uint64_t now = wholeMs(nowMs);
  int32_t changed = 0;
  if (ticking() && tickDue(run.clock, now)) {
    tickStarted(run.clock, now);
    zelvoraTick();
    // The service medal of live play (the check mode plays a file's refills).
    const RefillStep refill = refillClockTick(run.refill, machine.credits);
    if (refill.medals > 0) refillMedals(machine, refill.medals, tickOutput);
    changed = 1;
  }
  if (buttonRepeatFires(run.hold, now)) {
    ButtonDown again;
    again.coinVk = run.hold.coinVk;
    act(decideButton(view(), again), now);
    changed = 1;
  }
  if (aboutTimer(run.box, aboutCanvas, now)) {
    drawAbout(aboutOverlay, aboutCanvas, run.icon ? &*run.icon : nullptr);
    changed = 1;
  }
  return changed;
}

// Milliseconds until the next timer is due (0: due now; -1: none runs).
EMSCRIPTEN_KEEPALIVE double zelvoraTimerWait(double nowMs) {
  const uint64_t now = wholeMs(nowMs);
  const int64_t timers = timerWaitMs(run.clock, ticking(), run.box, now);
  const int64_t repeat = buttonRepeatWaitMs(run.hold, now);
  if (timers < 0 || (repeat >= 0 && repeat < timers)) return static_cast<double>(repeat);
  return static_cast<double>(timers);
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
    next = playInputsOfTick(
        keys, next, n, [](int32_t vk) { dropCoin(machine, vk, tickOutput); },
        [](int32_t medals) { refillMedals(machine, medals, tickOutput); });
    zelvoraTick();
  }
  run.line.clear();
  return run.line.c_str();
}

}  // extern "C"
