#include "shell/common/input_core.h"

#include <algorithm>

namespace {

const HostRules& rulesOf(InputHost host) {
  return host == InputHost::Desktop ? kDesktopRules : kPageRules;
}

bool held(const KeyDown& key, uint8_t modifier) {
  return (key.modifiers & modifier) != 0;
}

bool ctrlOnly(const KeyDown& key) {
  return key.modifiers == kModCtrl;
}

// The '?' and '/' keys: on most layouts '?' is Shift with the '/' key.
bool isSlashOrQuestion(const KeyDown& key) {
  return key.typed == '?' || key.typed == '/' || key.vk == kVkOem2 || key.vk == kVkDivide;
}

bool isFullscreenKey(const KeyDown& key) {
  const bool others = held(key, kModCtrl | kModShift | kModLogo);
  if (key.vk == kVkF11) return !held(key, kModAlt) && !others;
  return key.vk == kVkReturn && held(key, kModAlt) && !others;
}

// The open About box's OK (Enter, Space) and Cancel (Esc, Alt+F4) keys.
bool closesAbout(const KeyDown& key) {
  if (key.vk == kVkF4) return held(key, kModAlt);
  return key.vk == kVkReturn || key.vk == kVkEscape || key.vk == kVkSpace;
}

// Any key but a modifier on its own (or a key with no code, or a repeat)
// closes the panel and leaves the demo.
bool isAnyKey(const KeyDown& key) {
  if (key.repeat) return false;
  switch (key.vk) {
    case 0:
    case kVkShift:
    case kVkControl:
    case kVkMenu:
    case kVkLeftWin:
    case kVkRightWin:
    case kVkCapital:
    case kVkNumLock:
      return false;
    default:
      return true;
  }
}

// The main window's key-down: the menu's commands, the host's own, the
// system keys and the game's keys.
InputDecision routeMainKey(const HostRules& rules, const InputView& view, const KeyDown& key) {
  const bool paused = view.paused;
  if (!rules.logoKeysToGame && held(key, kModLogo)) return {};
  const bool alt = held(key, kModAlt);
  if (alt && isSlashOrQuestion(key)) return {InputAction::OpenAbout, 0, true};
  if (key.vk == kVkF1 && !alt) return {InputAction::OpenAbout, 0, true};
  if (rules.quits) {
    if (key.vk == 'Q' && ctrlOnly(key)) return {InputAction::Quit, 0, true};
    if (key.vk == kVkF4 && alt) return {InputAction::Quit, 0, true};
  }
  // Windows turns keys pressed with Alt, Alt itself and F10 into system
  // key-downs, which the game never sees.
  if (alt || key.vk == kVkMenu || key.vk == kVkF10 || key.vk == 0) return {};
  // The commands count with Shift or Caps Lock, not with Ctrl or the logo key.
  if (!held(key, kModCtrl | kModLogo)) {
    if (key.vk == kVkStats) {
      return {view.stats ? InputAction::CloseStats : InputAction::ShowStats, 0, true};
    }
    if (key.vk == kVkEscape && view.stats) return {InputAction::CloseStats, 0, true};
  }
  if (rules.ownCommands && !held(key, kModCtrl | kModLogo)) {
    if (key.vk == 'P') return {InputAction::Pause, 0, true};
    if (key.vk == 'M') return {InputAction::Mute, 0, true};
    if (key.vk == 'H') return {InputAction::ShowPanel, 0, true};
  }
  // A paused machine takes no coins.
  if (paused) return {};
  return {InputAction::Game, key.vk, isCoinKey(key.vk)};
}

}  // namespace

InputDecision decideKey(InputHost host, const InputView& view, const KeyDown& key) {
  const HostRules& rules = rulesOf(host);
  // The window's full screen, whatever it shows; on the page, the browser's.
  if (isFullscreenKey(key)) {
    if (!rules.fullscreen) return {};
    return {key.repeat ? InputAction::None : InputAction::Fullscreen, 0, true};
  }
  // The open box takes every key; the main window's commands wait for it.
  if (view.aboutOpen) {
    return {closesAbout(key) ? InputAction::CloseAbout : InputAction::None, 0, true};
  }
  const InputDecision routed = routeMainKey(rules, view, key);
  if (routed.action == InputAction::Quit) return routed;
  if (view.demo || view.panel) {
    if (!isAnyKey(key)) return {InputAction::None, 0, true};
    return {view.demo ? InputAction::LeaveDemo : InputAction::ClosePanel, 0, true};
  }
  if (key.repeat && routed.action != InputAction::Game) return {InputAction::None, 0, routed.taken};
  return routed;
}

InputDecision decideButton(const InputView& view, const ButtonDown& button) {
  if (view.aboutOpen) return {InputAction::None, 0, true};
  if (view.demo) return {InputAction::LeaveDemo, 0, true};
  if (view.panel) return {InputAction::ClosePanel, 0, true};
  if (button.opensAbout) return {InputAction::OpenAbout, 0, true};
  if (button.stats) return {view.stats ? InputAction::CloseStats : InputAction::ShowStats, 0, true};
  if (button.coinVk != 0 && !view.paused) return {InputAction::Game, button.coinVk, true};
  return {InputAction::None, 0, true};
}

void holdButton(ButtonHold& hold, int32_t coinVk, uint64_t nowMs) {
  hold.coinVk = coinVk;
  hold.nextRepeat = nowMs + kKeyRepeatDelayMilliseconds;
}

void releaseButton(ButtonHold& hold) {
  hold.coinVk = 0;
}

bool buttonRepeatFires(ButtonHold& hold, uint64_t nowMs) {
  if (hold.coinVk == 0 || nowMs < hold.nextRepeat) return false;
  hold.nextRepeat = nowMs + kKeyRepeatMilliseconds;
  return true;
}

int64_t buttonRepeatWaitMs(const ButtonHold& hold, uint64_t nowMs) {
  if (hold.coinVk == 0) return -1;
  return hold.nextRepeat > nowMs ? static_cast<int64_t>(hold.nextRepeat - nowMs) : 0;
}

int32_t chuteKeyAt(int32_t x) {
  // The chutes' x are a coin's left edge in the machine, which the client
  // area holds at kMachineX: the middle between the two coins' centres.
  constexpr int32_t kMiddle = kMachineX + (kLeftChuteX + kRightChuteX + kCoinSize) / 2;
  return x < kMiddle ? kVkLeft : kVkRight;
}

void openAboutBox(AboutBox& box, uint64_t nowMs) {
  box.open = true;
  box.nextClear = nowMs + kAboutTimerMilliseconds;
  box.pressed = AboutPart::None;
}

void closeAboutBox(AboutBox& box) {
  box.open = false;
  box.pressed = AboutPart::None;
}

bool aboutTimerFires(AboutBox& box, uint64_t nowMs) {
  if (!box.open || nowMs < box.nextClear) return false;
  box.nextClear = nowMs + kAboutTimerMilliseconds;
  return true;
}

bool aboutPointer(AboutBox& box, bool down, bool primary, AboutPart part) {
  if (!box.open || !primary) return false;
  if (down) {
    box.pressed = part;
    return false;
  }
  const bool closes = part != AboutPart::None && part == box.pressed;
  box.pressed = AboutPart::None;
  return closes;
}

void startClock(TickClock& clock, uint64_t periodMs, uint64_t nowMs) {
  clock.periodMs = periodMs;
  clock.nextDue = nowMs + periodMs;
}

bool tickDue(const TickClock& clock, uint64_t nowMs) {
  return nowMs >= clock.nextDue;
}

uint64_t msUntilDue(const TickClock& clock, uint64_t nowMs) {
  return nowMs >= clock.nextDue ? 0 : clock.nextDue - nowMs;
}

void tickStarted(TickClock& clock, uint64_t nowMs) {
  const bool onTime = nowMs <= clock.nextDue + kTickOnTimeMilliseconds;
  clock.nextDue = (onTime ? clock.nextDue : nowMs) + clock.periodMs;
}

int64_t timerWaitMs(const TickClock& clock, bool ticking, const AboutBox& box, uint64_t nowMs) {
  uint64_t wait = UINT64_MAX;
  if (ticking) wait = msUntilDue(clock, nowMs);
  if (box.open) wait = std::min(wait, box.nextClear > nowMs ? box.nextClear - nowMs : 0);
  return wait == UINT64_MAX ? -1 : static_cast<int64_t>(wait);
}
