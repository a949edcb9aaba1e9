// What the player's keys, buttons and clicks do in the Linux program and on
// the page, and when their timers fire: one set of rules for both, taking
// plain data (a key as a Win32 virtual-key code with its modifiers, a
// button, a time in milliseconds) and giving decisions, which each program
// carries out in its own way. The Windows program routes its messages itself
// (window procedure, accelerators, timers); these rules follow it.
//
// Where the two programs differ, the difference is a row of one table, the
// host's rules below (kDesktopRules, kPageRules):
//   - Ctrl+Q and Alt+F4 quit the Linux program; a page does not close its own
//     tab, so on the page they are the browser's.
//   - F11 and Alt+Enter switch the Linux window to full screen and back; the
//     page leaves them to the browser, whose own F11 does the same.
//   - A key pressed with the logo key (Windows, Command) held goes to the game
//     in the Linux program, as on Windows; on the page it is the browser's
//     (Command+Left is Back on a Mac).
// Everything else is the same on both: P, M and H pause, mute and show the
// how-to-play panel, S opens the stats panel and S or Esc closes it (the
// machine runs on behind it and the coin keys still drop; the Windows program
// has none of these: there they are the game's keys, which drop nothing); Left
// and Right drop a coin with Ctrl
// or Shift held too (Windows' WM_KEYDOWN); F1, Alt+/ and Alt+? open the About
// box, Alt+F1 does not (a system key on Windows); the box takes every key and
// closes on Enter, Space, Esc and Alt+F4.
#pragma once

#include <cstdint>

#include "catalog/geometry.h"
#include "catalog/keys.h"
#include "catalog/window.h"

// ---- keys ----

inline constexpr uint8_t kModShift = 1;
inline constexpr uint8_t kModCtrl = 2;
inline constexpr uint8_t kModAlt = 4;
inline constexpr uint8_t kModLogo = 8;  // the Windows or Command key

struct KeyDown {
  int32_t vk = 0;       // the Win32 virtual-key code; 0 for a key that has none
  int32_t typed = 0;    // the character the key types ('?', '/'), 0 for none
  uint8_t modifiers = 0;
  bool repeat = false;  // an auto-repeat of a held key
};

// What the programs show, as far as the keys care.
struct InputView {
  bool aboutOpen = false;
  bool paused = false;
  bool panel = false;  // the how-to-play panel
  bool demo = false;   // the attract demo
  bool stats = false;  // the stats panel
};

enum class InputAction {
  None,
  Game,        // a key-down for dropCoin (and a record), with `vk`
  OpenAbout,
  CloseAbout,
  Quit,
  Pause,       // pauses the machine, or lets it run on
  Mute,        // silences the cues, or lets them sound again
  ShowPanel,   // the how-to-play panel
  ClosePanel,
  LeaveDemo,   // the attract demo gives the cabinet to the player
  Fullscreen,  // full screen on, or off
  ShowStats,   // the stats panel
  CloseStats,
};

// The key of the stats panel, on both hosts.
inline constexpr int32_t kVkStats = 'S';

struct InputDecision {
  InputAction action = InputAction::None;
  int32_t vk = 0;
  // The program used the key: the page keeps it from the browser. A key
  // that is not taken goes on to the browser (its shortcuts, its F11).
  bool taken = false;
};

enum class InputHost { Desktop, Page };

// The rules in which the two programs differ (see the table above).
struct HostRules {
  bool quits;           // Ctrl+Q and Alt+F4 quit
  bool ownCommands;     // P, M and H pause, mute and show the panel
                        // (both; the Windows program has none)
  bool fullscreen;      // F11 and Alt+Enter switch full screen
  bool logoKeysToGame;  // a key with the logo key held goes to the game
};
inline constexpr HostRules kDesktopRules = {true, true, true, true};
inline constexpr HostRules kPageRules = {false, true, false, false};

// Auto-repeat: a repeat of a game key is one more key-down for the game, as
// Windows sends it; a repeat never opens, switches or closes anything but
// the About box (whose OK and Cancel keys act on every key-down).
InputDecision decideKey(InputHost host, const InputView& view, const KeyDown& key);

// The two coin keys, the ones the page keeps from the browser.
constexpr bool isCoinKey(int32_t vk) {
  return vk == kVkLeft || vk == kVkRight;
}

// ---- buttons: the page's drop and About buttons, a controller's buttons ----

struct ButtonDown {
  int32_t coinVk = 0;       // a coin button: the arrow key it stands for
  bool opensAbout = false;  // the page's About button
  bool stats = false;       // the page's stats button: opens or closes the stats panel
};

// Any button leaves the demo or closes the panel; the open About box takes
// none; a paused machine takes no coins.
InputDecision decideButton(const InputView& view, const ButtonDown& button);

// A coin button held down repeats as a held key does, at Windows' default
// keyboard delay and rate (kKeyRepeatDelayMilliseconds, then one every
// kKeyRepeatMilliseconds): each repeat is decided like a new press.
struct ButtonHold {
  int32_t coinVk = 0;  // the held coin button; 0 when none is held
  uint64_t nextRepeat = 0;
};
void holdButton(ButtonHold& hold, int32_t coinVk, uint64_t nowMs);
void releaseButton(ButtonHold& hold);
// Like the tick, a late repeat fires once and is not made up. True when a
// repeat is due now (the shell then presses the button again).
bool buttonRepeatFires(ButtonHold& hold, uint64_t nowMs);
// Milliseconds until the next repeat, -1 when no button is held.
int64_t buttonRepeatWaitMs(const ButtonHold& hold, uint64_t nowMs);

// A tap or click on the machine drops from the chute on its half: the coin
// key for a point `x` of the client area (left of the middle between the
// chutes: the left chute).
int32_t chuteKeyAt(int32_t x);

// ---- the About box: its OK and close buttons, and its timer ----

enum class AboutPart { None, Ok, Close };

struct AboutBox {
  bool open = false;
  uint64_t nextClear = 0;               // when the box's timer next clears its band
  AboutPart pressed = AboutPart::None;  // where the primary button went down
};

void openAboutBox(AboutBox& box, uint64_t nowMs);
void closeAboutBox(AboutBox& box);
// The box's timer, like a Win32 timer: one firing however late, and the next
// a period on. True when it fired (the shell clears the band and shows it).
bool aboutTimerFires(AboutBox& box, uint64_t nowMs);

// The primary button going down or up on a part of the open box: a click
// that goes down and up on the same button closes it. Other buttons do
// nothing. True when the box is to close.
bool aboutPointer(AboutBox& box, bool down, bool primary, AboutPart part);

// ---- the tick's clock ----

// The game's 200 ms timer, delivered the way Win32 delivers WM_TIMER: at most
// one tick is ever due, a late tick never runs twice to catch up, and a tick
// that starts later than kTickOnTimeMilliseconds after its time moves the
// next one back by as much.
inline constexpr uint64_t kTickPeriodMs = kTickMilliseconds;

struct TickClock {
  uint64_t periodMs = kTickPeriodMs;
  uint64_t nextDue = 0;  // milliseconds, on the clock given to the calls
};

void startClock(TickClock& clock, uint64_t periodMs, uint64_t nowMs);
bool tickDue(const TickClock& clock, uint64_t nowMs);
// Milliseconds until the tick is due, 0 when it is due already.
uint64_t msUntilDue(const TickClock& clock, uint64_t nowMs);
// The due tick starts at `nowMs`: schedules the next one.
void tickStarted(TickClock& clock, uint64_t nowMs);

// How long a program may sleep before its next timer (the tick while
// `ticking`, the open About box's) is due; -1 when none runs.
int64_t timerWaitMs(const TickClock& clock, bool ticking, const AboutBox& box, uint64_t nowMs);
