#include "shell/sdl/join_loop.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/geometry.h"
#include "catalog/keys.h"
#include "files/printable.h"
#include "graphics/sprite_cache.h"
#include "server/protocol/cabinet_session.h"
#include "server/protocol/cabinet_trace.h"
#include "shell/common/about_box.h"
#include "shell/common/input_core.h"
#include "shell/common/overlay.h"
#include "shell/common/stats_panel.h"
#include "shell/sdl/cabinet_link.h"
#include "shell/sdl/cabinet_token.h"
#include "shell/sdl/controller.h"
#include "shell/sdl/key_map.h"
#include "sound/cue.h"
#include "sound/cue_sdl.h"

namespace {

// Connecting (lookup, TCP and the WebSocket handshake) must be done in this
// time; a leave must come back within the second (or a few ticks).
constexpr int32_t kConnectMs = 10000;
constexpr int32_t kLeaveLeastMs = 1000;
constexpr int32_t kLeaveMostMs = 3000;
constexpr uint64_t kNoteMs = 2500;

// The status box: in the column left of the machine, below the HUD's
// credits, on the shown copy only.
constexpr int32_t kStatusLeft = 4;
constexpr int32_t kStatusTop = 84;
constexpr int32_t kStatusWidth = 92;
constexpr int32_t kStatusLine = 14;

struct JoinState {
  AboutBox box;
  bool quit = false;
  bool howToPlay = false;
  Marks marks;
  int64_t shownTick = 0;
  bool welcomed = false;
  int64_t resyncsSeen = 0;
  std::string endText;  // set once the session or the link has ended
  bool endSaid = false;  // on stderr
  std::string note;     // a passing remark ("A cabinet never pauses")
  uint64_t noteUntil = 0;
  std::vector<std::string> statusDrawn;
  bool dirty = true;  // the view must be presented again
  bool tokenSaid = false;
};

Uint32 wakeEvent() {
  static const Uint32 event = SDL_RegisterEvents(1);
  return event;
}

void traceLine(const JoinRun& run, const std::string& line) {
  if (run.trace == nullptr) return;
  std::fputs(line.c_str(), run.trace);
  std::fputc('\n', run.trace);
  std::fflush(run.trace);  // a killed program leaves every line it wrote
}

// Words of `text` in lines of at most `chars` characters (a longer word is
// cut).
std::vector<std::string> wrap(const std::string& text, size_t chars) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (word.size() > chars) {
      if (!line.empty()) lines.push_back(std::exchange(line, {}));
      lines.push_back(word.substr(0, chars));
      word.erase(0, chars);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > chars) lines.push_back(std::exchange(line, {}));
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> statusLines(const CabinetSession& session, const JoinState& s,
                                     uint64_t now) {
  std::vector<std::string> lines;
  const size_t chars = static_cast<size_t>(kStatusWidth - 8) / (kStatusLine / 2);
  if (!s.endText.empty()) {
    lines.push_back("Ended:");
    for (std::string& l : wrap(s.endText, chars)) lines.push_back(std::move(l));
    return lines;
  }
  if (session.state() != CabinetSession::State::Playing) {
    lines.push_back("Connecting...");
  } else if (session.seatGiven() < 0) {
    lines.push_back("Watching");
  } else {
    lines.push_back("Station " + std::to_string(session.seatGiven() + 1));
    lines.push_back(session.station() >= 0 ? "Medals " + std::to_string(session.medals())
                                           : "Medals -");
  }
  if (!s.note.empty() && now < s.noteUntil) {
    for (std::string& l : wrap(s.note, chars)) lines.push_back(std::move(l));
  }
  return lines;
}

void drawStatus(Canvas& overlay, const std::vector<std::string>& lines) {
  const int32_t height = static_cast<int32_t>(lines.size()) * (kStatusLine + 2) + 8;
  overlay.setPen(2, 230, 180, 40);
  overlay.setBrush(16, 20, 56);
  overlay.drawRect(kStatusLeft, kStatusTop, kStatusLeft + kStatusWidth, kStatusTop + height);
  int32_t y = kStatusTop + 5;
  for (const std::string& line : lines) {
    overlay.setTextStyle(kStatusLine, 255, 255, 255);
    overlay.drawText(kStatusLeft + 5, y, line.c_str());
    y += kStatusLine + 2;
  }
}

void present(Screen& screen, JoinRun& run, JoinState& s, const std::vector<std::string>& lines) {
  OverlayParts parts;
  parts.about = s.box.open ? &run.overlay : nullptr;
  parts.howToPlay = s.howToPlay;
  parts.marks = &s.marks;
  parts.tick = s.shownTick;
  parts.muted = run.settings.muted;
  composeOverlay(run.composed, run.game, parts, run.scratch);
  drawStatus(run.composed, lines);
  presentScreen(screen, run.game, &run.composed, 0, 0);
  s.statusDrawn = lines;
  s.dirty = false;
}

void say(JoinState& s, const std::string& note) {
  s.note = note;
  s.noteUntil = SDL_GetTicks64() + kNoteMs;
  s.dirty = true;
}

void act(Screen& screen, JoinRun& run, JoinState& s, CabinetSession& session,
         const InputDecision& decided) {
  switch (decided.action) {
    case InputAction::Game:
      if (decided.vk == kVkLeft || decided.vk == kVkRight) {
        if (session.station() >= 0)
          session.pressKey(decided.vk == kVkLeft ? Chute::Left : Chute::Right);
        else if (session.seatGiven() < 0 && session.state() == CabinetSession::State::Playing)
          say(s, "A watcher drops no coins");
      }
      break;
    case InputAction::OpenAbout:
      openAbout(s.box, run.about, SDL_GetTicks64());
      drawAbout(run.overlay, run.about, run.icon);
      s.dirty = true;
      break;
    case InputAction::CloseAbout:
      closeAboutBox(s.box);
      s.dirty = true;
      break;
    case InputAction::Quit:
      s.quit = true;
      break;
    case InputAction::Pause:
      say(s, "A cabinet never pauses");
      break;
    case InputAction::Mute: {
      run.settings.muted = !run.settings.muted;
      setCuesMuted(run.settings.muted);
      std::string error;
      if (!run.settingsPath.empty() && !saveSettings(run.settingsPath, run.settings, error))
        printMessage(error);
      s.dirty = true;
      break;
    }
    case InputAction::ShowPanel:
    case InputAction::ClosePanel:
      // The panel covers the machine; the cabinet runs on behind it.
      s.howToPlay = decided.action == InputAction::ShowPanel;
      s.dirty = true;
      break;
    case InputAction::Fullscreen:
      toggleFullscreen(screen);
      break;
    default:  // the stats are the single-player game's; there is no demo
      break;
  }
}


InputView viewOf(const JoinState& s) { return {s.box.open, false, s.howToPlay, false, false}; }

void onEvent(Screen& screen, JoinRun& run, JoinState& s, CabinetSession& session,
             const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      s.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        s.quit = true;
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        s.dirty = true;
      }
      break;
    case SDL_KEYDOWN: {
      const KeyDown down = keyDownFor(e.key.keysym, e.key.repeat != 0);
      act(screen, run, s, session, decideKey(InputHost::Desktop, viewOf(s), down));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!s.box.open) break;
      int32_t x = -1;
      int32_t y = -1;
      const AboutPart part = machinePoint(screen, e.button.x, e.button.y, x, y) ? aboutPartAt(x, y)
                                                                                 : AboutPart::None;
      if (aboutPointer(s.box, e.type == SDL_MOUSEBUTTONDOWN, e.button.button == SDL_BUTTON_LEFT,
                       part)) {
        closeAboutBox(s.box);
        s.dirty = true;
      }
      break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      s.dirty = true;
      break;
    default: {
      if (e.type == wakeEvent()) break;  // the link has news: taken below
      const PadPress pad = onControllerEvent(e);
      if (pad.action == PadAction::None) break;
      const ButtonDown button{pad.action == PadAction::Game ? pad.vk : 0};
      act(screen, run, s, session, decideButton(viewOf(s), button));
      break;
    }
  }
}

// Hands the link's messages to the session; the welcome's token is kept.
void takeMessages(JoinRun& run, JoinState& s, CabinetSession& session, CabinetLink& link) {
  for (const std::vector<uint8_t>& m : link.take()) {
    session.receive(m.data(), m.size());
    if (!s.welcomed && session.state() == CabinetSession::State::Playing) {
      s.welcomed = true;
      s.dirty = true;
      const int32_t at = session.seatGiven();
      traceLine(run, "welcome station=" + (at < 0 ? std::string("-") : std::to_string(at)) +
                         " player=" + std::to_string(session.player()) +
                         " tick=" + std::to_string(session.cabinet().tick));
      if (!session.newToken().empty() && !run.tokenPath.empty()) {
        std::string error;
        if (!writeCabinetToken(run.tokenPath, session.newToken(), error)) printMessage(error);
      }
    }
    if (session.resyncs() != s.resyncsSeen) {
      s.resyncsSeen = session.resyncs();
      traceLine(run, "resync tick=" + std::to_string(session.cabinet().tick));
    }
  }
  if (s.endText.empty()) {
    if (session.state() == CabinetSession::State::Ended) {
      s.endText = session.endText();
    } else if (link.status() == CabinetLink::Status::Closed) {
      s.endText = link.error().empty() ? "the connection closed" : link.error();
    }
    if (!s.endText.empty()) s.dirty = true;
  }
}

// Runs `count` buffered ticks, drawing only the last (with `draw`).
void runTicks(JoinRun& run, JoinState& s, CabinetSession& session, int32_t count, bool draw) {
  const SpriteFrame frame;
  for (int32_t i = 0; i < count; ++i) {
    const bool shown = draw && i == count - 1;
    run.output.frame.drawing = shown;
    if (!session.runTick(run.output)) break;
    for (const CabinetSession::SeatChange& c : session.seatChanges()) {
      const std::string medals = std::to_string(c.medals);
      const std::string tick = std::to_string(c.tick);
      traceLine(run, c.seated ? "seated station=" + std::to_string(session.seatGiven()) +
                                    " medals=" + medals + " tick=" + tick
                              : "left medals=" + medals + " tick=" + tick);
    }
    traceLine(run, cabinetTickLine(session.cabinet()));
    s.shownTick = session.cabinet().tick;
    addMarks(s.marks, run.output, s.shownTick);
    if (shown) {
      run.renderer.draw(run.output.frame, run.game);
      playCues(run.output.cues());
      s.dirty = true;
    }
  }
}

// Gives the seat up and waits a bounded moment for the leave to come back
// in a tick (the medals are then in the server's store), then closes.
void leaveCabinet(JoinRun& run, JoinState& s, CabinetSession& session, CabinetLink& link) {
  if (session.station() >= 0 && s.endText.empty()) {
    session.leave();
    link.send(session.takeOutgoing());
    const uint64_t wait =
        static_cast<uint64_t>(std::clamp(5 * session.tickMs(), kLeaveLeastMs, kLeaveMostMs));
    const uint64_t until = SDL_GetTicks64() + wait;
    while (session.station() >= 0 && s.endText.empty() && SDL_GetTicks64() < until) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 10) != 0) {
        while (SDL_PollEvent(&e) != 0) {
        }
      }
      takeMessages(run, s, session, link);
      runTicks(run, s, session, static_cast<int32_t>(session.buffered()), false);
      link.send(session.takeOutgoing());
    }
  }
  link.close(CabinetLink::kCloseMs);
}

// The session and its connection, made anew when a kept token turns out to be
// one the server has no player for.
struct Joined {
  std::unique_ptr<CabinetSession> session;
  std::unique_ptr<CabinetLink> link;
};

Joined join(const JoinRun& run, const std::string& token) {
  Joined j;
  j.session = std::make_unique<CabinetSession>(
      run.watch ? proto::Role::Watcher : proto::Role::Station, token, run.code);
  const Uint32 wake = wakeEvent();
  j.link = std::make_unique<CabinetLink>(run.host, run.port, run.code, kConnectMs, [wake] {
    SDL_Event e{};
    e.type = wake;
    SDL_PushEvent(&e);
  });
  j.link->start(j.session->joinMessage());
  return j;
}

}  // namespace

int runJoin(Screen& screen, JoinRun& run) {
  JoinState s;
  run.game.attachBuffer(kFrameWidth, kFrameHeight);
  run.game.clearBlack();
  run.composed.attachBuffer(kClientWidth, kClientHeight);
  setCuesMuted(run.settings.muted);
  const std::string token = run.watch ? std::string() : readCabinetToken(run.tokenPath);
  Joined j = join(run, token);
  bool retried = false;

  while (!s.quit) {
    CabinetSession& session = *j.session;
    CabinetLink& link = *j.link;
    const uint64_t now = SDL_GetTicks64();
    // Short waits while ticks are buffered (their time comes within a tick);
    // otherwise the link's news, a key or a timer wakes the loop.
    int64_t wait = session.buffered() > 0 ? 5 : 100;
    const int64_t about = timerWaitMs(TickClock{}, false, s.box, now);
    if (about >= 0) wait = std::min(wait, about);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(wait)) != 0) {
      onEvent(screen, run, s, session, e);
      while (!s.quit && SDL_PollEvent(&e) != 0) onEvent(screen, run, s, session, e);
    }
    if (s.quit) break;
    takeMessages(run, s, session, link);
    // A kept token the server has no player for (its store was made anew):
    // the file is dropped and the player joins as a new one, once.
    if (!retried && !token.empty() && session.refusal() == proto::RefuseReason::UnknownToken) {
      printMessage("zelvora: " + run.host + ":" + run.port +
                   " has no player for the token kept in " + run.tokenPath +
                   "; joining as a new player");
      std::error_code ignored;
      std::filesystem::remove(run.tokenPath, ignored);
      link.close(CabinetLink::kCloseMs);
      j = join(run, "");
      retried = true;
      s.endText.clear();
      continue;
    }
    if (!s.endText.empty() && !s.endSaid) {
      printMessage("zelvora: the cabinet at " + run.host + ":" + run.port + ": " + s.endText);
      s.endSaid = true;
    }
    runTicks(run, s, session, session.ticksDue(static_cast<double>(SDL_GetTicks64())), true);
    link.send(session.takeOutgoing());
    if (aboutTimer(s.box, run.about, SDL_GetTicks64())) {
      drawAbout(run.overlay, run.about, run.icon);
      s.dirty = true;
    }
    const std::vector<std::string> lines = statusLines(session, s, SDL_GetTicks64());
    if (s.dirty || lines != s.statusDrawn) present(screen, run, s, lines);
  }
  leaveCabinet(run, s, *j.session, *j.link);
  return 0;
}
