#include "shell/sdl/shell_loop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "catalog/geometry.h"
#include "files/printable.h"
#include "game/refill.h"
#include "game/tick.h"
#include "graphics/sprite_cache.h"
#include "machine/trace.h"
#include "replay/snapshot.h"
#include "shell/common/about_box.h"
#include "shell/common/input_core.h"
#include "shell/common/stats_file.h"
#include "shell/sdl/controller.h"
#include "shell/sdl/key_map.h"
#include "shell/common/overlay.h"
#include "shell/sdl/refill_note.h"
#include "shell/sdl/saved_game.h"
#include "shell/common/status_marks.h"
#include "sound/cue.h"
#include "sound/cue_sdl.h"

namespace {

struct LoopState {
  TickClock clock;
  AboutBox box;
  int64_t ticksDone = 0;
  size_t nextReplayKey = 0;
  bool quit = false;
  bool paused = false;
  bool howToPlay = false;
  // The attract demo runs in the machine record until the first key; its
  // keys are never recorded.
  bool attract = false;
  KeyLog demoLog;
  RefillClock refill;    // the player's service medal (not the demo's)
  int64_t lastSave = 0;  // the tick of the last save (or of the start)
  bool saveFailureSaid = false;
  // The player's stats (never the demo's), kept beside the saved machine, and
  // the marks of payouts and prizes over the shown machine.
  PlayStats stats;
  bool statsLoaded = false;
  bool statsOpen = false;
  bool statsFailureSaid = false;
  Marks marks;
  // The paused and muted marks alone, drawn when they change: the window
  // lays them over the frame without composing the view.
  Canvas statusMarks;
  int32_t statusMarksDrawn = -1;  // paused * 2 + muted as last drawn
};

void present(Screen& screen, ShellRun& run, LoopState& s) {
  OverlayParts parts;
  parts.about = s.box.open ? &run.overlay : nullptr;
  parts.howToPlay = s.howToPlay;
  parts.banner = s.attract ? "DEMO" : s.paused ? "PAUSE" : nullptr;
  parts.stats = s.statsOpen ? &s.stats : nullptr;
  parts.marks = run.showMarks ? &s.marks : nullptr;
  parts.tick = s.ticksDone;
  parts.paused = s.paused;
  parts.muted = run.settings.muted;
  const bool refillNote = !s.attract && !parts.howToPlay && parts.about == nullptr &&
                          parts.stats == nullptr && refillNoteShown(run.machine.credits, s.refill);
  if (!anyOverlay(parts) && !refillNote) {
    presentScreen(screen, run.game, nullptr, 0, 0);
    return;
  }
  if (!anyPanel(parts) && !refillNote) {
    const CanvasRect at = marksRect(markCount(parts.paused, parts.muted));
    if (const int32_t key = (parts.paused ? 2 : 0) + (parts.muted ? 1 : 0); key != s.statusMarksDrawn) {
      s.statusMarks.attachBuffer(at.right - at.left, at.bottom - at.top);
      drawStatusMarks(s.statusMarks, 0, 0, parts.paused, parts.muted);
      s.statusMarksDrawn = key;
    }
    presentScreen(screen, run.game, &s.statusMarks, at.left, at.top);
    return;
  }
  composeOverlay(run.composed, run.game, parts, run.scratch);
  if (refillNote) drawRefillNote(run.composed, run.machine.credits, s.refill);
  presentScreen(screen, run.game, &run.composed, 0, 0);
}

// The attract demo's lines are marked, so that no reader takes them for the
// player's machine.
// `cues`, `events`: those of the tick just done; none for a machine just
// started.
void traceTick(const ShellRun& run, const LoopState& s, std::span<const CueId> cues = {},
               std::span<const TickEvent> events = {}) {
  if (!run.trace) return;
  const std::string line =
      (s.attract ? "demo " : "") +
      withRefillField(traceLine(run.machine, s.ticksDone, cueFileNames(cues)), events) + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// A machine holds at the last tick a snapshot or a replay can name, so every
// save and record it makes is one the game reads again.
bool ticking(const ShellRun& run, const LoopState& s) {
  if (s.paused || s.howToPlay || s.ticksDone >= kMaxTicks) return false;
  return s.attract || run.freezeAfter < 0 || s.ticksDone < run.freezeAfter;
}

void saveMachine(ShellRun& run, LoopState& s) {
  if (run.statePath.empty() || s.attract) return;
  std::string error;
  s.lastSave = s.ticksDone;
  if (!saveGame(run.statePath, run.machine, s.ticksDone, error) ||
      !saveRefillClock(run.statePath, s.refill, s.ticksDone, error)) {
    if (!s.saveFailureSaid) printMessage(error);
    s.saveFailureSaid = true;
  }
  // Beside the machine, in the folder its save made.
  if (!saveStats(statsPathBeside(run.statePath), s.stats, error) && !s.statsFailureSaid) {
    printMessage(error);
    s.statsFailureSaid = true;
  }
}

// The stats kept beside the saved machine, read once; a sitting starts with
// the machine's medals.
void startStats(const ShellRun& run, LoopState& s) {
  if (!s.statsLoaded && !run.statePath.empty()) {
    std::string message;
    if (loadStats(statsPathBeside(run.statePath), s.stats, message) == StatsLoad::SetAside) {
      printMessage(message);
    }
  }
  s.statsLoaded = true;
  startSitting(s.stats, run.machine.credits);
}

void saveSettings(const ShellRun& run) {
  if (run.settingsPath.empty()) return;
  std::string error;
  if (!saveSettings(run.settingsPath, run.settings, error)) {
    printMessage(error);
  }
}

void startDemo(ShellRun& run, LoopState& s) {
  setupMachine(run.machine);
  s.ticksDone = 0;
  traceTick(run, s);
  s.nextReplayKey = playReplayKeys(run.machine, run.output, s.demoLog, *run.demo, 0, 0);
}

// The player's machine: the replay's snapshot, the saved one, or a new one
// from the set-up. A record of a resumed machine starts from a snapshot of
// it, saved beside the record.
void startPlayerMachine(ShellRun& run, LoopState& s, KeyLog& log) {
  s.ticksDone = 0;
  bool resumed = false;
  removeStaleSaveFiles(run.statePath);
  removeStaleSaveFiles(refillClockPath(run.statePath));
  if (!run.statePath.empty()) removeStaleSaveFiles(statsPathBeside(run.statePath));
  s.refill = {};
  if (run.replayStart != nullptr) {
    std::string error;
    resumed = decodeSnapshot(run.replayStart->data(), run.replayStart->size(), run.machine,
                             s.ticksDone, error);
    if (!resumed) std::fprintf(stderr, "zelvora: the replay's snapshot: %s\n", error.c_str());
  } else if (!run.statePath.empty() && !run.fresh) {
    std::string message;
    int64_t tick = 0;
    switch (resumeSavedGame(run.statePath, run.machine, tick, message)) {
      case ResumeOutcome::Resumed:
        resumed = true;
        s.ticksDone = tick;
        s.refill = resumeRefillClock(run.statePath, tick);
        break;
      case ResumeOutcome::SetAside:
        printMessage(message);
        break;
      case ResumeOutcome::NoSave:
        break;
    }
  }
  if (!resumed) setupMachine(run.machine);
  startStats(run, s);
  s.lastSave = s.ticksDone;
  if (resumed && log.recording && !run.recordPath.empty()) {
    const std::string state = run.recordPath + ".state";
    std::string error;
    if (writeSnapshotFile(state, run.machine, s.ticksDone, error)) {
      log.startState = std::filesystem::path(state).filename().string();
    } else {
      printMessage(error);
    }
  }
  traceTick(run, s);
  if (run.replay != nullptr) {
    s.nextReplayKey = playReplayKeys(run.machine, run.output, log, *run.replay, 0, s.ticksDone);
  }
}

// Any key or button in the attract demo gives the cabinet to the player.
void leaveDemo(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log) {
  s.attract = false;
  resetMachine(run.machine);
  run.game.clearBlack();
  startPlayerMachine(run, s, log);
  startClock(s.clock, kTickPeriodMs, SDL_GetTicks64());
  if (run.showHowToPlay) s.howToPlay = true;
  present(screen, run, s);
}

// Pausing (and the panel) holds the tick; the first tick after it comes a
// whole period later, as after a start.
void setHeld(Screen& screen, ShellRun& run, LoopState& s, bool paused, bool howToPlay) {
  const bool wasTicking = ticking(run, s);
  s.paused = paused;
  s.howToPlay = howToPlay;
  if (!wasTicking && ticking(run, s)) startClock(s.clock, kTickPeriodMs, SDL_GetTicks64());
  present(screen, run, s);
}

void showAbout(Screen& screen, ShellRun& run, LoopState& s) {
  openAbout(s.box, run.about, SDL_GetTicks64());
  drawAbout(run.overlay, run.about, run.icon);
  present(screen, run, s);
}

void hideAbout(Screen& screen, ShellRun& run, LoopState& s) {
  closeAboutBox(s.box);
  present(screen, run, s);
}

void toggleMute(ShellRun& run) {
  run.settings.muted = !run.settings.muted;
  setCuesMuted(run.settings.muted);
  saveSettings(run);
}

void closeHowToPlay(Screen& screen, ShellRun& run, LoopState& s) {
  if (!run.settings.seenHowToPlay) {
    run.settings.seenHowToPlay = true;
    saveSettings(run);
  }
  run.showHowToPlay = false;
  setHeld(screen, run, s, s.paused, false);
}

InputView viewOf(const LoopState& s) {
  return {s.box.open, s.paused, s.howToPlay, s.attract, s.statsOpen};
}

// Carries out what the input core decided for a key or a button.
void act(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log, const InputDecision& decided) {
  switch (decided.action) {
    case InputAction::Game:
      // A replay owns the game's keys; auto-repeats count like Win32's.
      if (run.replay == nullptr) giveKey(run.machine, run.output, log, s.ticksDone, decided.vk);
      break;
    case InputAction::OpenAbout:
      showAbout(screen, run, s);
      break;
    case InputAction::CloseAbout:
      hideAbout(screen, run, s);
      break;
    case InputAction::Quit:
      s.quit = true;
      break;
    case InputAction::Pause:
      setHeld(screen, run, s, !s.paused, false);
      break;
    case InputAction::Mute:
      toggleMute(run);
      present(screen, run, s);
      break;
    case InputAction::ShowPanel:
      setHeld(screen, run, s, s.paused, true);
      break;
    case InputAction::ClosePanel:
      closeHowToPlay(screen, run, s);
      break;
    case InputAction::LeaveDemo:
      leaveDemo(screen, run, s, log);
      break;
    case InputAction::Fullscreen:
      toggleFullscreen(screen);
      break;
    case InputAction::ShowStats:
    case InputAction::CloseStats:
      s.statsOpen = decided.action == InputAction::ShowStats;
      present(screen, run, s);
      break;
    case InputAction::None:
      break;
  }
}

void onKeyDown(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log,
               const SDL_KeyboardEvent& key) {
  const KeyDown down = keyDownFor(key.keysym, key.repeat != 0);
  act(screen, run, s, log, decideKey(InputHost::Desktop, viewOf(s), down));
}

// A controller's buttons: the coin buttons drop coins as the arrows do; any
// button leaves the demo or closes the panel.
void onPad(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log, const PadPress& pad) {
  if (pad.action == PadAction::None) return;
  const ButtonDown button{pad.action == PadAction::Game ? pad.vk : 0};
  act(screen, run, s, log, decideButton(viewOf(s), button));
}

// The mouse does nothing in the main window; in the About box a click that
// goes down and up on OK (or on the close button) ends the box.
void onMouseButton(Screen& screen, ShellRun& run, LoopState& s, const SDL_MouseButtonEvent& b) {
  if (!s.box.open) return;
  int32_t x = -1;
  int32_t y = -1;
  const AboutPart part = machinePoint(screen, b.x, b.y, x, y) ? aboutPartAt(x, y) : AboutPart::None;
  if (aboutPointer(s.box, b.type == SDL_MOUSEBUTTONDOWN, b.button == SDL_BUTTON_LEFT, part)) {
    hideAbout(screen, run, s);
  }
}

void onEvent(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      s.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        s.quit = true;
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        present(screen, run, s);
      }
      break;
    case SDL_KEYDOWN:
      onKeyDown(screen, run, s, log, e.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      onMouseButton(screen, run, s, e.button);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      present(screen, run, s);
      break;
    default:
      onPad(screen, run, s, log, onControllerEvent(e));
      break;
  }
}

// How long the loop may sleep before the next timer is due; -1 for no timer.
int32_t waitMs(const ShellRun& run, const LoopState& s, uint64_t now) {
  const int64_t wait = timerWaitMs(s.clock, ticking(run, s), s.box, now);
  return static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX));
}

void runTimers(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log) {
  const uint64_t now = SDL_GetTicks64();
  if (ticking(run, s) && tickDue(s.clock, now)) {
    tickStarted(s.clock, now);
    {
      const SpriteFrame frame;
      tick(run.machine, run.output);
      run.renderer.draw(run.output.frame, run.game);
    }
    playCues(run.output.cues());
    ++s.ticksDone;
    traceTick(run, s, run.output.cues(), run.output.events());
    addMarks(s.marks, run.output, s.ticksDone);
    if (!s.attract) countTick(s.stats, run.output, run.machine.credits);
    if (s.attract) {
      s.nextReplayKey = playReplayKeys(run.machine, run.output, s.demoLog, *run.demo,
                                       s.nextReplayKey, s.ticksDone);
      if (s.ticksDone >= run.demoTicks) startDemo(run, s);
    } else {
      if (run.replay != nullptr) {
        s.nextReplayKey = playReplayKeys(run.machine, run.output, log, *run.replay,
                                         s.nextReplayKey, s.ticksDone);
      }
      // The service medal, before any key of the coming tick; a replay
      // brings its own refills (the clock still runs for what is shown).
      const RefillStep refill = refillClockTick(s.refill, run.machine.credits);
      if (run.replay == nullptr && refill.medals > 0) {
        giveRefill(run.machine, run.output, log, s.ticksDone, refill.medals);
      }
      if (s.ticksDone - s.lastSave >= kSaveEveryTicks) saveMachine(run, s);
    }
    present(screen, run, s);
  }
  if (aboutTimer(s.box, run.about, SDL_GetTicks64())) {
    drawAbout(run.overlay, run.about, run.icon);
    present(screen, run, s);
  }
}

}  // namespace

int runShell(Screen& screen, ShellRun& run, KeyLog& log) {
  LoopState s;
  // The window's creation, in the game's order: back buffer, timer, set-up.
  run.game.attachBuffer(kFrameWidth, kFrameHeight);
  run.composed.attachBuffer(kClientWidth, kClientHeight);
  setCuesMuted(run.settings.muted);
  startClock(s.clock, kTickPeriodMs, SDL_GetTicks64());
  if (run.demo != nullptr && run.demoTicks > 0) {
    s.attract = true;
    startDemo(run, s);
  } else {
    startPlayerMachine(run, s, log);
    s.howToPlay = run.showHowToPlay;
  }
  present(screen, run, s);

  while (!s.quit) {
    SDL_Event e;
    const int32_t wait = waitMs(run, s, SDL_GetTicks64());
    const int got = wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait);
    if (got != 0) {
      onEvent(screen, run, s, log, e);
      while (!s.quit && SDL_PollEvent(&e) != 0) onEvent(screen, run, s, log, e);
    }
    if (!s.quit) runTimers(screen, run, s, log);
  }
  saveMachine(run, s);
  return 0;
}
