#include "shell/sdl/shell_loop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/tick.h"
#include "machine/trace.h"
#include "shell/sdl/about_box.h"
#include "shell/sdl/key_route.h"
#include "shell/sdl/tick_clock.h"

namespace {

struct LoopState {
  TickClock clock;
  AboutBox box;
  int64_t ticksDone = 0;
  size_t nextReplayKey = 0;
  bool quit = false;
};

void present(Screen& screen, ShellRun& run, const LoopState& s) {
  presentScreen(screen, run.game, s.box.open ? &run.overlay : nullptr, kAboutLeft, kAboutTop);
}

void traceTick(const ShellRun& run, int64_t tickNumber) {
  if (!run.trace) return;
  const std::string line = traceLine(run.machine, tickNumber, {}) + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void showAbout(Screen& screen, ShellRun& run, LoopState& s) {
  openAbout(s.box, run.about, SDL_GetTicks64());
  drawAbout(run.overlay, run.about, run.icon);
  present(screen, run, s);
}

void hideAbout(Screen& screen, ShellRun& run, LoopState& s) {
  closeAbout(s.box);
  present(screen, run, s);
}

void onKeyDown(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log,
               const SDL_KeyboardEvent& key) {
  const Uint16 modifiers = key.keysym.mod;
  // The open box takes every key; the main window's commands wait for it.
  if (s.box.open) {
    if (closesAbout(key.keysym.sym, modifiers)) hideAbout(screen, run, s);
    return;
  }
  const MainKey routed = routeMainKey(key.keysym.sym, key.keysym.scancode, modifiers);
  switch (routed.action) {
    case MainKeyAction::OpenAbout:
      if (key.repeat == 0) showAbout(screen, run, s);
      break;
    case MainKeyAction::Quit:
      s.quit = true;
      break;
    case MainKeyAction::Game:
      // A replay owns the game's keys; auto-repeats count like Win32's.
      if (run.replay == nullptr) giveKey(run.machine, log, s.ticksDone, routed.vk);
      break;
    case MainKeyAction::Ignore:
      break;
  }
}

// The mouse does nothing in the main window; in the About box a click that
// goes down and up on OK (or on the close button) ends the box.
void onMouseButton(Screen& screen, ShellRun& run, LoopState& s, const SDL_MouseButtonEvent& b) {
  if (!s.box.open || b.button != SDL_BUTTON_LEFT) return;
  const AboutPart part = aboutPartAt(b.x / screen.scale, b.y / screen.scale);
  if (b.type == SDL_MOUSEBUTTONDOWN) {
    s.box.pressed = part;
  } else {
    if (part != AboutPart::None && part == s.box.pressed) {
      hideAbout(screen, run, s);
    } else {
      s.box.pressed = AboutPart::None;
    }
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
      break;
  }
}

bool ticking(const ShellRun& run, const LoopState& s) {
  return run.freezeAfter < 0 || s.ticksDone < run.freezeAfter;
}

// How long the loop may sleep before the next timer is due; -1 for no timer.
int32_t waitMs(const ShellRun& run, const LoopState& s, uint64_t now) {
  uint64_t wait = UINT64_MAX;
  if (ticking(run, s)) wait = msUntilDue(s.clock, now);
  if (s.box.open) wait = std::min(wait, s.box.nextClear > now ? s.box.nextClear - now : 0);
  return wait == UINT64_MAX ? -1 : static_cast<int32_t>(wait);
}

void runTimers(Screen& screen, ShellRun& run, LoopState& s, KeyLog& log) {
  const uint64_t now = SDL_GetTicks64();
  if (ticking(run, s) && tickDue(s.clock, now)) {
    tickStarted(s.clock, now);
    tick(run.machine, run.game);
    ++s.ticksDone;
    traceTick(run, s.ticksDone);
    if (run.replay != nullptr) {
      s.nextReplayKey = playReplayKeys(run.machine, log, *run.replay, s.nextReplayKey, s.ticksDone);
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
  run.game.attachBuffer(1200, 800);
  startClock(s.clock, kTickPeriodMs, SDL_GetTicks64());
  setupMachine(run.machine);
  traceTick(run, 0);
  if (run.replay != nullptr) {
    s.nextReplayKey = playReplayKeys(run.machine, log, *run.replay, 0, 0);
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
  return 0;
}
