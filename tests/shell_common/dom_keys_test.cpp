// The page's key map: a browser key-down (its `key` and `code`) to the
// virtual-key code and the key-down the input core takes.
#include "shell/common/dom_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(DomKeys, GiveTheWin32VirtualKeyCode) {
  struct Case {
    const char* key;
    const char* code;
    int32_t vk;
  };
  const Case cases[] = {
      {"ArrowLeft", "ArrowLeft", kVkLeft},
      {"ArrowRight", "ArrowRight", kVkRight},
      {"ArrowUp", "ArrowUp", kVkUp},
      {"ArrowDown", "ArrowDown", kVkDown},
      // The keypad with Num Lock off gives the arrows, with it on the digits.
      {"ArrowLeft", "Numpad4", kVkLeft},
      {"4", "Numpad4", kVkNumpad0 + 4},
      {"0", "Numpad0", kVkNumpad0},
      {"a", "KeyA", 'A'},
      {"Z", "KeyZ", 'Z'},
      // Letters follow the layout; a letter of a Cyrillic layout its place.
      {"q", "KeyA", 'Q'},
      {"\xD1\x84", "KeyA", 'A'},
      {"1", "Digit1", '1'},
      {"!", "Digit1", '1'},
      {"0", "Digit0", '0'},
      {"F1", "F1", kVkF1},
      {"F11", "F11", kVkF11},
      {"F24", "F24", kVkF1 + 23},
      {"Enter", "Enter", kVkReturn},
      {"Enter", "NumpadEnter", kVkReturn},
      {"Escape", "Escape", kVkEscape},
      {" ", "Space", kVkSpace},
      {"/", "Slash", kVkOem2},
      {"?", "Slash", kVkOem2},
      {"/", "NumpadDivide", kVkDivide},
      {"Shift", "ShiftLeft", kVkShift},
      {"Control", "ControlRight", kVkControl},
      {"Alt", "AltLeft", kVkMenu},
      {"AltGraph", "AltRight", kVkMenu},
      {"Meta", "MetaLeft", kVkLeftWin},
      {"Meta", "OSRight", kVkRightWin},
      {"CapsLock", "CapsLock", kVkCapital},
      {"Home", "Home", kVkHome},
      {"Delete", "Delete", kVkDelete},
      {"Backspace", "Backspace", kVkBack},
      {"Tab", "Tab", kVkTab},
      {";", "Semicolon", kVkOem1},
      {"'", "Quote", kVkOem7},
      // Keys Windows has no code for, and made-up ones, give none.
      {"MediaPlayPause", "MediaPlayPause", 0},
      {"Unidentified", "", 0},
      {"", "", 0},
      {"F0", "F0", 0},
      {"F25", "F25", 0},
      {"F01", "F01", 0},
      {"x", "Digit10", 'X'},
      {"", "Digit10", 0},
      {"", "Key", 0},
      {"", "Key1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualKeyForDom(c.key, c.code), c.vk) << c.key << " / " << c.code;
  }
}

TEST(DomKeys, TheKeyDownCarriesWhatItTypesAndItsModifiers) {
  KeyDown down = domKeyDown("?", "Slash", true, false, true, false, false);
  EXPECT_EQ(down.vk, kVkOem2);
  EXPECT_EQ(down.typed, '?');
  EXPECT_EQ(down.modifiers, kModShift | kModAlt);
  EXPECT_FALSE(down.repeat);
  down = domKeyDown("ArrowLeft", "ArrowLeft", false, true, false, true, true);
  EXPECT_EQ(down.typed, 0);
  EXPECT_EQ(down.modifiers, kModCtrl | kModLogo);
  EXPECT_TRUE(down.repeat);
  EXPECT_EQ(domKeyDown("\xC3\xA9", "Digit2", false, false, false, false, false).typed, 0);
}

// The page's keys as the page routes them: Ctrl+Left drops a coin and Alt+F1
// opens nothing, as in the Linux program.
TEST(DomKeys, ThePageRoutesLikeTheLinuxProgram) {
  const auto page = [](const char* key, const char* code, bool ctrl, bool alt) {
    return decideKey(InputHost::Page, {}, domKeyDown(key, code, false, ctrl, alt, false, false));
  };
  EXPECT_EQ(page("ArrowLeft", "ArrowLeft", true, false).action, InputAction::Game);
  EXPECT_EQ(page("ArrowLeft", "ArrowLeft", true, false).vk, kVkLeft);
  EXPECT_EQ(page("F1", "F1", false, true).action, InputAction::None);
  EXPECT_EQ(page("F1", "F1", false, false).action, InputAction::OpenAbout);
  EXPECT_EQ(page("/", "Slash", false, true).action, InputAction::OpenAbout);
}

}  // namespace
