// The input core: what a key, a button, a click and a timer do in the Linux
// program and on the page. Built natively and for the browser, where it runs
// under node, so that both programs' rules are checked where they run.
#include "shell/common/input_core.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The views the cases are decided in: each with one thing showing.
constexpr InputView about{.aboutOpen = true};
constexpr InputView paused{.paused = true};
constexpr InputView panel{.panel = true};
constexpr InputView demo{.demo = true};

constexpr uint8_t kShift = kModShift;
constexpr uint8_t kCtrl = kModCtrl;
constexpr uint8_t kAlt = kModAlt;
constexpr uint8_t kLogo = kModLogo;

using A = InputAction;

KeyDown key(int32_t vk, uint8_t modifiers = 0, int32_t typed = 0, bool repeat = false) {
  return {vk, typed, modifiers, repeat};
}

struct KeyCase {
  const char* name;
  KeyDown key;
  A desktop;
  A page;
  int32_t vk;       // the game's key where the action is Game
  bool pageTaken;   // the page keeps the key from the browser
};

// The main window's keys, the machine running: the same on both programs but
// for the rows of the host table.
TEST(InputCore, KeysOfTheMainWindow) {
  const KeyCase cases[] = {
      {"Left", key(kVkLeft), A::Game, A::Game, kVkLeft, true},
      {"Right", key(kVkRight), A::Game, A::Game, kVkRight, true},
      {"Ctrl+Left drops a coin", key(kVkLeft, kCtrl), A::Game, A::Game, kVkLeft, true},
      {"Ctrl+Right drops a coin", key(kVkRight, kCtrl), A::Game, A::Game, kVkRight, true},
      {"Shift+Left drops a coin", key(kVkLeft, kShift), A::Game, A::Game, kVkLeft, true},
      {"Alt+Left is a system key", key(kVkLeft, kAlt), A::None, A::None, 0, false},
      {"Logo+Left", key(kVkLeft, kLogo), A::Game, A::None, kVkLeft, false},
      {"Up is the game's, and drops nothing", key(kVkUp), A::Game, A::Game, kVkUp, false},
      {"A letter", key('A', 0, 'a'), A::Game, A::Game, 'A', false},
      {"F1", key(kVkF1), A::OpenAbout, A::OpenAbout, 0, true},
      {"Ctrl+F1", key(kVkF1, kCtrl), A::OpenAbout, A::OpenAbout, 0, true},
      {"Alt+F1 is a system key", key(kVkF1, kAlt), A::None, A::None, 0, false},
      {"Alt+/", key(kVkOem2, kAlt, '/'), A::OpenAbout, A::OpenAbout, 0, true},
      {"Alt+?", key(kVkOem2, kAlt | kShift, '?'), A::OpenAbout, A::OpenAbout, 0, true},
      {"Alt+? of another layout", key(kVkOemComma, kAlt | kShift, '?'), A::OpenAbout,
       A::OpenAbout, 0, true},
      {"Alt+keypad /", key(kVkDivide, kAlt), A::OpenAbout, A::OpenAbout, 0, true},
      {"/ without Alt", key(kVkOem2, 0, '/'), A::Game, A::Game, kVkOem2, false},
      {"Ctrl+Q", key('Q', kCtrl, 'q'), A::Quit, A::Game, 'Q', false},
      {"Ctrl+Shift+Q", key('Q', kCtrl | kShift, 'Q'), A::Game, A::Game, 'Q', false},
      {"Alt+F4", key(kVkF4, kAlt), A::Quit, A::None, 0, false},
      {"F4", key(kVkF4), A::Game, A::Game, kVkF4, false},
      {"P", key('P', 0, 'p'), A::Pause, A::Pause, 'P', true},
      {"Shift+P", key('P', kShift, 'P'), A::Pause, A::Pause, 'P', true},
      {"M", key('M', 0, 'm'), A::Mute, A::Mute, 'M', true},
      {"H", key('H', kShift, 'H'), A::ShowPanel, A::ShowPanel, 'H', true},
      {"Ctrl+P is the game's", key('P', kCtrl, 'p'), A::Game, A::Game, 'P', false},
      {"Logo+M", key('M', kLogo, 'm'), A::Game, A::None, 'M', false},
      {"Alt+P is a system key", key('P', kAlt, 'p'), A::None, A::None, 0, false},
      {"F11", key(kVkF11), A::Fullscreen, A::None, 0, false},
      {"Alt+Enter", key(kVkReturn, kAlt), A::Fullscreen, A::None, 0, false},
      {"Ctrl+Alt+Enter is a system key", key(kVkReturn, kAlt | kCtrl), A::None, A::None, 0, false},
      {"Shift+F11 is the game's", key(kVkF11, kShift), A::Game, A::Game, kVkF11, false},
      {"Enter", key(kVkReturn), A::Game, A::Game, kVkReturn, false},
      {"Alt itself", key(kVkMenu, kAlt), A::None, A::None, 0, false},
      {"F10", key(kVkF10), A::None, A::None, 0, false},
      {"A key with no code", key(0), A::None, A::None, 0, false},
  };
  for (const KeyCase& c : cases) {
    const InputDecision desktop = decideKey(InputHost::Desktop, {}, c.key);
    EXPECT_EQ(desktop.action, c.desktop) << c.name;
    EXPECT_EQ(desktop.vk, desktop.action == A::Game ? c.vk : 0) << c.name;
    const InputDecision page = decideKey(InputHost::Page, {}, c.key);
    EXPECT_EQ(page.action, c.page) << c.name << " (page)";
    EXPECT_EQ(page.vk, page.action == A::Game ? c.vk : 0) << c.name << " (page)";
    EXPECT_EQ(page.taken, c.pageTaken) << c.name << " (page)";
  }
}

// Every key the two programs route apart is a row of the host table; any
// other difference is a drift between them.
TEST(InputCore, TheProgramsDifferOnlyByTheHostTable) {
  const auto listed = [](const KeyDown& k) {
    const bool alt = (k.modifiers & kAlt) != 0;
    const bool ctrlOnly = k.modifiers == kCtrl;
    if ((k.modifiers & kLogo) != 0) return true;                      // the logo key
    if ((k.vk == 'Q' && ctrlOnly) || (k.vk == kVkF4 && alt)) return true;  // quit
    return k.vk == kVkF11 || (k.vk == kVkReturn && alt);  // full screen
  };
  InputView views[4];
  views[1].aboutOpen = true;
  views[2].paused = true;
  views[3].aboutOpen = views[3].paused = true;
  for (int32_t vk = 0; vk < 256; ++vk) {
    for (uint8_t modifiers = 0; modifiers < 16; ++modifiers) {
      for (const bool repeat : {false, true}) {
        for (const InputView& view : views) {
          const KeyDown k = key(vk, modifiers, 0, repeat);
          if (listed(k)) continue;
          const InputDecision desktop = decideKey(InputHost::Desktop, view, k);
          const InputDecision page = decideKey(InputHost::Page, view, k);
          ASSERT_EQ(desktop.action, page.action)
              << "vk " << vk << " modifiers " << int{modifiers} << " repeat " << repeat;
          ASSERT_EQ(desktop.vk, page.vk) << "vk " << vk << " modifiers " << int{modifiers};
        }
      }
    }
  }
}

// A held key: the game's keys repeat, as Windows sends them; nothing else
// opens, switches or closes on a repeat.
TEST(InputCore, AutoRepeat) {
  struct Case {
    const char* name;
    InputView view;
    KeyDown key;
    A action;
  };
  const Case cases[] = {
      {"held Left", {}, key(kVkLeft, 0, 0, true), A::Game},
      {"held Ctrl+Right", {}, key(kVkRight, kCtrl, 0, true), A::Game},
      {"held Space", {}, key(kVkSpace, 0, ' ', true), A::Game},
      {"held F1", {}, key(kVkF1, 0, 0, true), A::None},
      {"held Alt+?", {}, key(kVkOem2, kAlt | kShift, '?', true), A::None},
      {"held P", {}, key('P', 0, 'p', true), A::None},
      {"held M", {}, key('M', 0, 'm', true), A::None},
      {"held H", {}, key('H', 0, 'h', true), A::None},
      {"held F11", {}, key(kVkF11, 0, 0, true), A::None},
      {"held Ctrl+Q", {}, key('Q', kCtrl, 'q', true), A::Quit},
      {"held Left, paused", paused, key(kVkLeft, 0, 0, true), A::None},
      {"held P, paused", paused, key('P', 0, 'p', true), A::None},
      {"held Esc, box open", about, key(kVkEscape, 0, 0, true), A::CloseAbout},
      {"held Left, box open", about, key(kVkLeft, 0, 0, true), A::None},
      {"held Space, panel", panel, key(kVkSpace, 0, ' ', true), A::None},
      {"Space, panel", panel, key(kVkSpace, 0, ' '), A::ClosePanel},
      {"held Left, demo", demo, key(kVkLeft, 0, 0, true), A::None},
      {"Left, demo", demo, key(kVkLeft), A::LeaveDemo},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideKey(InputHost::Desktop, c.view, c.key).action, c.action) << c.name;
  }
}

// S opens the stats panel on both programs and S or Esc closes it; the
// machine runs on behind it, so the coin keys still drop and the other
// commands still work. The open About box, the how-to-play panel and the
// demo come first; the stats button does what the key does.
TEST(InputCore, TheStatsPanelKeyAndButton) {
  constexpr InputView stats{.stats = true};
  struct Case {
    const char* name;
    InputView view;
    KeyDown key;
    A desktop;
    A page;
  };
  const Case cases[] = {
      {"S", {}, key('S', 0, 's'), A::ShowStats, A::ShowStats},
      {"Shift+S", {}, key('S', kShift, 'S'), A::ShowStats, A::ShowStats},
      {"S, paused", paused, key('S', 0, 's'), A::ShowStats, A::ShowStats},
      {"Ctrl+S is the game's", {}, key('S', kCtrl, 's'), A::Game, A::Game},
      {"Alt+S is a system key", {}, key('S', kAlt, 's'), A::None, A::None},
      {"held S", {}, key('S', 0, 's', true), A::None, A::None},
      {"S, open", stats, key('S', 0, 's'), A::CloseStats, A::CloseStats},
      {"Esc, open", stats, key(kVkEscape), A::CloseStats, A::CloseStats},
      {"Esc, closed", {}, key(kVkEscape), A::Game, A::Game},
      {"Left, open", stats, key(kVkLeft), A::Game, A::Game},
      {"P, open", stats, key('P', 0, 'p'), A::Pause, A::Pause},
      {"S, About box open", about, key('S', 0, 's'), A::None, A::None},
      {"S, how-to-play panel", panel, key('S', 0, 's'), A::ClosePanel, A::ClosePanel},
      {"S, demo", demo, key('S', 0, 's'), A::LeaveDemo, A::LeaveDemo},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideKey(InputHost::Desktop, c.view, c.key).action, c.desktop) << c.name;
    EXPECT_EQ(decideKey(InputHost::Page, c.view, c.key).action, c.page) << c.name;
  }
  EXPECT_TRUE(decideKey(InputHost::Page, {}, key('S', 0, 's')).taken);
  ButtonDown button;
  button.stats = true;
  EXPECT_EQ(decideButton({}, button).action, A::ShowStats);
  EXPECT_EQ(decideButton(stats, button).action, A::CloseStats);
  EXPECT_EQ(decideButton(about, button).action, A::None);
  EXPECT_EQ(decideButton(demo, button).action, A::LeaveDemo);
}

// The open box takes every key, closing on OK (Enter, Space) and Cancel (Esc,
// Alt+F4); only the full-screen keys pass it.
TEST(InputCore, TheOpenAboutBoxTakesEveryKey) {
  InputView open;
  open.aboutOpen = true;
  struct Case {
    KeyDown key;
    bool closes;
  };
  const Case cases[] = {
      {key(kVkReturn), true},       {key(kVkEscape), true},     {key(kVkSpace, 0, ' '), true},
      {key(kVkF4, kAlt), true},     {key(kVkReturn, kCtrl), true}, {key(kVkF4), false},
      {key(kVkLeft), false},        {key(kVkRight, kCtrl), false}, {key('Q', kCtrl, 'q'), false},
      {key(kVkF1), false},          {key(kVkOem2, kAlt, '/'), false}, {key('P', 0, 'p'), false},
      {key(kVkLeft, kLogo), false},
  };
  for (const InputHost host : {InputHost::Desktop, InputHost::Page}) {
    for (const Case& c : cases) {
      const InputDecision decided = decideKey(host, open, c.key);
      EXPECT_EQ(decided.action, c.closes ? A::CloseAbout : A::None) << "vk " << c.key.vk;
      EXPECT_TRUE(decided.taken) << "vk " << c.key.vk;
    }
  }
  EXPECT_EQ(decideKey(InputHost::Desktop, open, key(kVkF11)).action, A::Fullscreen);
  EXPECT_FALSE(decideKey(InputHost::Page, open, key(kVkF11)).taken);  // the browser's F11
}

// The panel and the demo give way to any key but a modifier alone; the
// window's commands wait for them, Ctrl+Q does not.
TEST(InputCore, ThePanelAndTheDemoCloseOnAnyKey) {
  for (const int32_t vk : {int32_t{kVkSpace}, int32_t{kVkEscape}, int32_t{'H'}, int32_t{kVkLeft},
                           int32_t{kVkF1}, int32_t{kVkReturn}, int32_t{'A'}, kVkNumpad0 + 5}) {
    EXPECT_EQ(decideKey(InputHost::Desktop, panel, key(vk)).action, A::ClosePanel) << vk;
    EXPECT_EQ(decideKey(InputHost::Desktop, demo, key(vk)).action, A::LeaveDemo) << vk;
  }
  for (const int32_t vk : {kVkShift, kVkControl, kVkMenu, kVkLeftWin, kVkRightWin, kVkCapital,
                           kVkNumLock, 0}) {
    EXPECT_EQ(decideKey(InputHost::Desktop, panel, key(vk)).action, A::None) << vk;
    EXPECT_EQ(decideKey(InputHost::Desktop, demo, key(vk)).action, A::None) << vk;
  }
  EXPECT_EQ(decideKey(InputHost::Desktop, panel, key('Q', kCtrl, 'q')).action, A::Quit);
  EXPECT_EQ(decideKey(InputHost::Desktop, demo, key(kVkF4, kAlt)).action, A::Quit);
  EXPECT_EQ(decideKey(InputHost::Desktop, demo, key(kVkF11)).action, A::Fullscreen);
}

TEST(InputCore, Buttons) {
  struct Case {
    const char* name;
    InputView view;
    ButtonDown button;
    A action;
    int32_t vk;
  };
  const ButtonDown left{kVkLeft, false};
  const ButtonDown right{kVkRight, false};
  const ButtonDown aboutButton{0, true};
  const ButtonDown other{0, false};
  const Case cases[] = {
      {"left", {}, left, A::Game, kVkLeft},
      {"right", {}, right, A::Game, kVkRight},
      {"About", {}, aboutButton, A::OpenAbout, 0},
      {"another", {}, other, A::None, 0},
      {"left, box open", about, left, A::None, 0},
      {"About, box open", about, aboutButton, A::None, 0},
      {"left, paused", paused, left, A::None, 0},
      {"About, paused", paused, aboutButton, A::OpenAbout, 0},
      {"left, panel", panel, left, A::ClosePanel, 0},
      {"another, panel", panel, other, A::ClosePanel, 0},
      {"another, demo", demo, other, A::LeaveDemo, 0},
  };
  for (const Case& c : cases) {
    const InputDecision decided = decideButton(c.view, c.button);
    EXPECT_EQ(decided.action, c.action) << c.name;
    EXPECT_EQ(decided.vk, c.vk) << c.name;
  }
}

// The box's timer fires a period after it opens, once however late, and
// next a period after the firing; a closed box's never does.
TEST(AboutBoxTimer, FiresEveryPeriodOnceHoweverLate) {
  AboutBox box;
  EXPECT_FALSE(aboutTimerFires(box, 1000));
  openAboutBox(box, 1000);
  EXPECT_FALSE(aboutTimerFires(box, 1000 + kAboutTimerMilliseconds - 1));
  EXPECT_TRUE(aboutTimerFires(box, 1000 + kAboutTimerMilliseconds));
  EXPECT_FALSE(aboutTimerFires(box, 1000 + kAboutTimerMilliseconds));
  // Woken 300 ms late: one firing, and the next a period from it.
  EXPECT_TRUE(aboutTimerFires(box, 1400));
  EXPECT_FALSE(aboutTimerFires(box, 1400 + kAboutTimerMilliseconds - 1));
  EXPECT_TRUE(aboutTimerFires(box, 1400 + kAboutTimerMilliseconds));
  closeAboutBox(box);
  EXPECT_FALSE(aboutTimerFires(box, 5000));
  // Opened again, the timer starts from the opening.
  openAboutBox(box, 6000);
  EXPECT_FALSE(aboutTimerFires(box, 6000 + kAboutTimerMilliseconds - 1));
  EXPECT_TRUE(aboutTimerFires(box, 6000 + kAboutTimerMilliseconds));
}

// A click closes the box when the primary button goes down and up on the
// same button of it.
TEST(AboutBoxPointer, DownAndUpOnTheSameButtonCloses) {
  struct Step {
    bool down;
    bool primary;
    AboutPart part;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool closes;  // on the last step
  };
  const Case cases[] = {
      {"OK", {{true, true, AboutPart::Ok}, {false, true, AboutPart::Ok}}, true},
      {"close", {{true, true, AboutPart::Close}, {false, true, AboutPart::Close}}, true},
      {"down on OK, up on close", {{true, true, AboutPart::Ok}, {false, true, AboutPart::Close}},
       false},
      {"down beside, up on OK", {{true, true, AboutPart::None}, {false, true, AboutPart::Ok}},
       false},
      {"up alone", {{false, true, AboutPart::Ok}}, false},
      {"another button", {{true, false, AboutPart::Ok}, {false, false, AboutPart::Ok}}, false},
      {"a second up", {{true, true, AboutPart::Ok}, {false, true, AboutPart::None},
                       {false, true, AboutPart::Ok}}, false},
  };
  for (const Case& c : cases) {
    AboutBox box;
    openAboutBox(box, 0);
    bool closes = false;
    for (const Step& step : c.steps) closes = aboutPointer(box, step.down, step.primary, step.part);
    EXPECT_EQ(closes, c.closes) << c.name;
  }
  AboutBox closed;
  EXPECT_FALSE(aboutPointer(closed, false, true, AboutPart::Ok));
}

// A held coin button: one press at once (the shell's), the first repeat
// after the keyboard's delay, then one per repeat period; a late wake-up
// fires one repeat, not the ones it missed; a release stops it.
TEST(ButtonHold, RepeatsAtTheKeyboardsPaceAndStopsOnRelease) {
  ButtonHold hold;
  EXPECT_EQ(buttonRepeatWaitMs(hold, 0), -1);
  EXPECT_FALSE(buttonRepeatFires(hold, 10000));
  holdButton(hold, kVkRight, 1000);
  EXPECT_EQ(hold.coinVk, kVkRight);
  EXPECT_EQ(buttonRepeatWaitMs(hold, 1000), kKeyRepeatDelayMilliseconds);
  EXPECT_FALSE(buttonRepeatFires(hold, 1000 + kKeyRepeatDelayMilliseconds - 1));
  EXPECT_TRUE(buttonRepeatFires(hold, 1000 + kKeyRepeatDelayMilliseconds));
  const uint64_t first = 1000 + kKeyRepeatDelayMilliseconds;
  EXPECT_EQ(buttonRepeatWaitMs(hold, first), kKeyRepeatMilliseconds);
  EXPECT_FALSE(buttonRepeatFires(hold, first + kKeyRepeatMilliseconds - 1));
  EXPECT_TRUE(buttonRepeatFires(hold, first + kKeyRepeatMilliseconds));
  // A second late: one repeat, and the next a period on.
  const uint64_t late = first + kKeyRepeatMilliseconds + 1000;
  EXPECT_TRUE(buttonRepeatFires(hold, late));
  EXPECT_FALSE(buttonRepeatFires(hold, late));
  EXPECT_EQ(buttonRepeatWaitMs(hold, late), kKeyRepeatMilliseconds);
  releaseButton(hold);
  EXPECT_FALSE(buttonRepeatFires(hold, late + 10000));
  EXPECT_EQ(buttonRepeatWaitMs(hold, late), -1);
  // The pace is a keyboard's: a delay longer than the rate, both sane.
  static_assert(kKeyRepeatDelayMilliseconds > kKeyRepeatMilliseconds);
  static_assert(kKeyRepeatMilliseconds >= 20 && kKeyRepeatDelayMilliseconds <= 1000);
}

// A tap on the machine drops from the chute of its half: the split lies
// between the two chutes' coins.
TEST(ChuteKey, EachHalfOfTheMachineItsChute) {
  EXPECT_EQ(chuteKeyAt(0), kVkLeft);
  EXPECT_EQ(chuteKeyAt(kMachineX + kLeftChuteX), kVkLeft);
  EXPECT_EQ(chuteKeyAt(kMachineX + kLeftChuteX + kCoinSize), kVkLeft);
  EXPECT_EQ(chuteKeyAt(kMachineX + kRightChuteX), kVkRight);
  EXPECT_EQ(chuteKeyAt(kClientWidth - 1), kVkRight);
  int32_t changes = 0;
  for (int32_t x = 1; x < kClientWidth; ++x) changes += chuteKeyAt(x) != chuteKeyAt(x - 1);
  EXPECT_EQ(changes, 1);
}

}  // namespace
