/*
 * Turns a browser key-down into the KeyDown record that the input core routes. domKeyDown gets the
 * code from virtualKeyForDom, then adds the typed character, the modifier bits and the repeat
 * flag. The lookup tries what the key types or names before where it sits, and the first match
 * wins, so the order of its steps decides the result.
 */
#include "shell/common/dom_keys.h"

namespace {

struct Named {
  std::string_view name;
  int32_t vk;
};

// Keys by their `key`: those the keypad gives with Num Lock off as well.
constexpr Named kByName[] = {
    {"ArrowLeft", kVkLeft}, {"ArrowUp", kVkUp},     {"ArrowRight", kVkRight},
    {"ArrowDown", kVkDown}, {"Home", kVkHome},      {"End", kVkEnd},
    {"PageUp", kVkPrior},   {"PageDown", kVkNext},  {"Insert", kVkInsert},
    {"Delete", kVkDelete},  {"Enter", kVkReturn},
};

// Keys by their `code`: where they sit on a US keyboard.
constexpr Named kByPlace[] = {
    {"Backspace", kVkBack},
    {"Tab", kVkTab},
    {"Enter", kVkReturn},
    {"NumpadEnter", kVkReturn},
    {"Pause", kVkPause},
    {"CapsLock", kVkCapital},
    {"Escape", kVkEscape},
    {"Space", kVkSpace},
    {"PrintScreen", kVkSnapshot},
    {"ShiftLeft", kVkShift},
    {"ShiftRight", kVkShift},
    {"ControlLeft", kVkControl},
    {"ControlRight", kVkControl},
    {"AltLeft", kVkMenu},
    {"AltRight", kVkMenu},
    {"MetaLeft", kVkLeftWin},
    {"OSLeft", kVkLeftWin},
    {"MetaRight", kVkRightWin},
    {"OSRight", kVkRightWin},
    {"ContextMenu", kVkApps},
    {"NumpadMultiply", kVkMultiply},
    {"NumpadAdd", kVkAdd},
    {"NumpadSubtract", kVkSubtract},
    {"NumpadDecimal", kVkDecimal},
    {"NumpadDivide", kVkDivide},
    {"NumLock", kVkNumLock},
    {"ScrollLock", kVkScroll},
    {"Semicolon", kVkOem1},
    {"Equal", kVkOemPlus},
    {"Comma", kVkOemComma},
    {"Minus", kVkOemMinus},
    {"Period", kVkOemPeriod},
    {"Slash", kVkOem2},
    {"Backquote", kVkOem3},
    {"BracketLeft", kVkOem4},
    {"Backslash", kVkOem5},
    {"BracketRight", kVkOem6},
    {"Quote", kVkOem7},
};

// "<prefix>N" with N a number from `low` to `high`: N, or -1.
int32_t numbered(std::string_view text, std::string_view prefix, int32_t low, int32_t high) {
  // At least one character must follow the prefix, so digits[0] below can be read.
  if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view digits = text.substr(prefix.size());
  // Two characters at most keep n below 100. A leading zero is refused, so "F12" gives 12 but
  // "F01" gives -1; a lone "0" counts only when `low` is 0.
  if (digits.size() > 2 || digits[0] == '0') return digits == "0" && low == 0 ? 0 : -1;
  int32_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n >= low && n <= high ? n : -1;
}

// The capital's code for either case ('q' gives 'A' + 16, 'Q'), or 0 when the text is not one
// Latin letter.
int32_t latinLetter(std::string_view text) {
  if (text.size() != 1) return 0;
  const char c = text[0];
  if (c >= 'a' && c <= 'z') return 'A' + (c - 'a');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

}  // namespace

int32_t virtualKeyForDom(std::string_view key, std::string_view code) {
  if (const int32_t letter = latinLetter(key); letter != 0) return letter;
  // Must run before the Numpad step: "ArrowLeft" at "Numpad4" ends here as kVkLeft, while "4" at
  // "Numpad4" goes on to kVkNumpad0 + 4.
  for (const Named& named : kByName) {
    if (key == named.name) return named.vk;
  }
  if (const int32_t f = numbered(code, "F", 1, kFunctionKeys); f > 0) return kVkF1 + f - 1;
  if (const int32_t d = numbered(code, "Digit", 0, 9); d >= 0) return '0' + d;
  if (const int32_t d = numbered(code, "Numpad", 0, 9); d >= 0) return kVkNumpad0 + d;
  // Reached when `key` is no Latin letter: a Cyrillic letter at "KeyA" gives 'A'.
  if (code.size() == 4 && code.substr(0, 3) == "Key") {
    if (const int32_t letter = latinLetter(code.substr(3)); letter != 0) return letter;
  }
  for (const Named& named : kByPlace) {
    if (code == named.name) return named.vk;
  }
  return 0;
}

KeyDown domKeyDown(std::string_view key, std::string_view code, bool shift, bool ctrl, bool alt,
                   bool meta, bool repeat) {
  KeyDown down;
  down.vk = virtualKeyForDom(key, code);
  // The cast matters where char is signed: a byte from 0x80 up would be negative and pass the
  // test.
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) < 0x80) down.typed = key[0];
  down.modifiers = static_cast<uint8_t>((shift ? kModShift : 0) | (ctrl ? kModCtrl : 0) |
                                        (alt ? kModAlt : 0) | (meta ? kModLogo : 0));
  down.repeat = repeat;
  return down;
}
