#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "shell/sdl/key_map.h"
#include "shell/sdl/options.h"
#include "shell/sdl/screen.h"

namespace {

struct KeyCase {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  int32_t vk;
};

TEST(KeyMap, GivesTheWin32VirtualKeyCode) {
  const KeyCase cases[] = {
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},
      {SDLK_UP, SDL_SCANCODE_UP, 0x26},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0x27},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},
      {SDLK_a, SDL_SCANCODE_A, 'A'},
      {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_9, SDL_SCANCODE_9, '9'},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 0x20},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B},
      {SDLK_F1, SDL_SCANCODE_F1, 0x70},
      {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
      {SDLK_F24, SDL_SCANCODE_F24, 0x87},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0x10},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x11},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, 0xBF},
      {SDLK_HOME, SDL_SCANCODE_HOME, 0x24},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, 0x2E},
      // A letter key of a Cyrillic layout is still named by its Latin letter.
      {0x0444, SDL_SCANCODE_A, 'A'},
      // Keys Windows has no code for are dropped.
      {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 0},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(virtualKeyFor(c.sym, c.scancode), c.vk) << SDL_GetKeyName(c.sym);
  }
}

// An SDL key-down as the Linux program routes it: through its key map into
// the input core.
InputDecision route(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers, bool paused = false,
                    bool repeat = false) {
  SDL_Keysym key{};
  key.sym = sym;
  key.scancode = scancode;
  key.mod = modifiers;
  InputView view;
  view.paused = paused;
  return decideKey(InputHost::Desktop, view, keyDownFor(key, repeat));
}

InputDecision route(SDL_Keycode sym, Uint16 modifiers) {
  return route(sym, SDL_GetScancodeFromKey(sym), modifiers);
}

TEST(KeyMap, GivesTheInputCoreTheCodeTheCharacterAndTheModifiers) {
  SDL_Keysym key{};
  key.sym = SDLK_SLASH;
  key.scancode = SDL_SCANCODE_SLASH;
  key.mod = KMOD_LALT | KMOD_RSHIFT | KMOD_CAPS | KMOD_NUM;
  KeyDown down = keyDownFor(key, true);
  EXPECT_EQ(down.vk, kVkOem2);
  EXPECT_EQ(down.typed, '/');
  EXPECT_EQ(down.modifiers, kModAlt | kModShift);  // Caps Lock and Num Lock are no modifiers
  EXPECT_TRUE(down.repeat);
  key.sym = SDLK_LEFT;
  key.scancode = SDL_SCANCODE_LEFT;
  key.mod = KMOD_RCTRL | KMOD_LGUI;
  down = keyDownFor(key, false);
  EXPECT_EQ(down.vk, kVkLeft);
  EXPECT_EQ(down.typed, 0);
  EXPECT_EQ(down.modifiers, kModCtrl | kModLogo);
  EXPECT_FALSE(down.repeat);
  key.sym = SDLK_QUESTION;
  key.mod = KMOD_NONE;
  EXPECT_EQ(keyDownFor(key, false).typed, '?');
}

struct RouteCase {
  const char* name;
  SDL_Keycode sym;
  Uint16 modifiers;
  InputAction action;
  int32_t vk;
};

TEST(KeyRoute, MenuCommandsSystemKeysAndGameKeys) {
  const RouteCase cases[] = {
      {"Right", SDLK_RIGHT, KMOD_NONE, InputAction::Game, 0x27},
      {"Left with Shift", SDLK_LEFT, KMOD_LSHIFT, InputAction::Game, 0x25},
      {"Ctrl alone", SDLK_LCTRL, KMOD_LCTRL, InputAction::Game, 0x11},
      {"Ctrl+Left drops a coin", SDLK_LEFT, KMOD_LCTRL, InputAction::Game, 0x25},
      {"Alt+F1 is a system key", SDLK_F1, KMOD_LALT, InputAction::None, 0},
      {"Alt+keypad /", SDLK_KP_DIVIDE, KMOD_RALT, InputAction::OpenAbout, 0},
      {"F11", SDLK_F11, KMOD_NONE, InputAction::Fullscreen, 0},
      {"Alt+Enter", SDLK_RETURN, KMOD_LALT, InputAction::Fullscreen, 0},
      {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT, InputAction::Fullscreen, 0},
      {"Ctrl+F11 is the game's", SDLK_F11, KMOD_LCTRL, InputAction::Game, 0x7A},
      {"Alt+?", SDLK_SLASH, KMOD_LALT | KMOD_LSHIFT, InputAction::OpenAbout, 0},
      {"Alt+/", SDLK_SLASH, KMOD_LALT, InputAction::OpenAbout, 0},
      {"F1", SDLK_F1, KMOD_NONE, InputAction::OpenAbout, 0},
      {"/ without Alt", SDLK_SLASH, KMOD_NONE, InputAction::Game, 0xBF},
      {"Ctrl+Q", SDLK_q, KMOD_LCTRL, InputAction::Quit, 0},
      {"Alt+F4", SDLK_F4, KMOD_LALT, InputAction::Quit, 0},
      {"Q", SDLK_q, KMOD_NONE, InputAction::Game, 'Q'},
      {"Ctrl+Shift+Q", SDLK_q, KMOD_LCTRL | KMOD_LSHIFT, InputAction::Game, 'Q'},
      {"Alt+Right is a system key", SDLK_RIGHT, KMOD_RALT, InputAction::None, 0},
      {"Alt itself", SDLK_LALT, KMOD_LALT, InputAction::None, 0},
      {"F10", SDLK_F10, KMOD_NONE, InputAction::None, 0},
      {"no code", SDLK_AUDIOPLAY, KMOD_NONE, InputAction::None, 0},
  };
  for (const RouteCase& c : cases) {
    const InputDecision routed = route(c.sym, c.modifiers);
    EXPECT_EQ(routed.action, c.action) << c.name;
    EXPECT_EQ(routed.vk, c.vk) << c.name;
  }
}

TEST(KeyRoute, TheAboutBoxClosesOnOkAndCancelKeysOnly) {
  struct Case {
    SDL_Keycode sym;
    Uint16 modifiers;
    bool closes;
  };
  const Case cases[] = {
      {SDLK_RETURN, KMOD_NONE, true},  {SDLK_KP_ENTER, KMOD_NONE, true},
      {SDLK_ESCAPE, KMOD_NONE, true},  {SDLK_SPACE, KMOD_NONE, true},
      {SDLK_F4, KMOD_LALT, true},      {SDLK_F4, KMOD_NONE, false},
      {SDLK_RIGHT, KMOD_NONE, false},  {SDLK_q, KMOD_LCTRL, false},
  };
  InputView open;
  open.aboutOpen = true;
  for (const Case& c : cases) {
    SDL_Keysym key{};
    key.sym = c.sym;
    key.scancode = SDL_GetScancodeFromKey(c.sym);
    key.mod = c.modifiers;
    const InputDecision decided = decideKey(InputHost::Desktop, open, keyDownFor(key, false));
    EXPECT_EQ(decided.action, c.closes ? InputAction::CloseAbout : InputAction::None)
        << SDL_GetKeyName(c.sym);
  }
}

struct CommandCase {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 modifiers;
  InputAction running;  // what the key does while the machine runs
  InputAction paused;   // and while it is paused
  int32_t vk;             // the game's key while running
};

// The Linux program's own commands: P, M and H as letters (with Shift or Caps
// Lock, on any layout) but not with Ctrl, Alt or the logo key. A paused machine takes none of the
// game's keys.
TEST(KeyRoute, PauseMuteAndHowToPlay) {
  const CommandCase cases[] = {
      {"P", SDLK_p, SDL_SCANCODE_P, KMOD_NONE, InputAction::Pause, InputAction::Pause, 0},
      {"Shift+P", SDLK_p, SDL_SCANCODE_P, KMOD_LSHIFT, InputAction::Pause, InputAction::Pause,
       0},
      {"P with Caps Lock", SDLK_p, SDL_SCANCODE_P, KMOD_CAPS, InputAction::Pause,
       InputAction::Pause, 0},
      {"P of a Cyrillic layout", 0x0437, SDL_SCANCODE_P, KMOD_NONE, InputAction::Pause,
       InputAction::Pause, 0},
      {"M", SDLK_m, SDL_SCANCODE_M, KMOD_NONE, InputAction::Mute, InputAction::Mute, 0},
      {"H", SDLK_h, SDL_SCANCODE_H, KMOD_RSHIFT, InputAction::ShowPanel, InputAction::ShowPanel,
       0},
      {"Ctrl+P is the game's", SDLK_p, SDL_SCANCODE_P, KMOD_LCTRL, InputAction::Game,
       InputAction::None, 'P'},
      {"Ctrl+M is the game's", SDLK_m, SDL_SCANCODE_M, KMOD_RCTRL, InputAction::Game,
       InputAction::None, 'M'},
      {"Logo+H is the game's", SDLK_h, SDL_SCANCODE_H, KMOD_LGUI, InputAction::Game,
       InputAction::None, 'H'},
      {"Alt+P is a system key", SDLK_p, SDL_SCANCODE_P, KMOD_LALT, InputAction::None,
       InputAction::None, 0},
      {"Enter alone is the game's", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE,
       InputAction::Game, InputAction::None, 0x0D},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, InputAction::Game, InputAction::None,
       0x25},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, InputAction::Game,
       InputAction::None, 0x27},
      {"Q", SDLK_q, SDL_SCANCODE_Q, KMOD_NONE, InputAction::Game, InputAction::None, 'Q'},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, InputAction::OpenAbout,
       InputAction::OpenAbout, 0},
      {"Ctrl+Q", SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL, InputAction::Quit, InputAction::Quit, 0},
  };
  for (const CommandCase& c : cases) {
    const InputDecision running = route(c.sym, c.scancode, c.modifiers);
    EXPECT_EQ(running.action, c.running) << c.name;
    EXPECT_EQ(running.vk, c.vk) << c.name;
    const InputDecision paused = route(c.sym, c.scancode, c.modifiers, true);
    EXPECT_EQ(paused.action, c.paused) << c.name << " (paused)";
    EXPECT_EQ(paused.vk, 0) << c.name << " (paused)";
  }
}

TEST(KeyRoute, AnyKeyButAModifierAloneClosesTheHowToPlayPanel) {
  InputView panel;
  panel.panel = true;
  const auto closes = [&](SDL_Keycode sym, bool repeat) {
    SDL_Keysym key{};
    key.sym = sym;
    key.scancode = SDL_GetScancodeFromKey(sym);
    return decideKey(InputHost::Desktop, panel, keyDownFor(key, repeat)).action ==
           InputAction::ClosePanel;
  };
  for (const SDL_Keycode sym : {SDLK_SPACE, SDLK_ESCAPE, SDLK_h, SDLK_LEFT, SDLK_RIGHT, SDLK_F1,
                                SDLK_RETURN, SDLK_a, SDLK_KP_5}) {
    EXPECT_TRUE(closes(sym, false)) << SDL_GetKeyName(sym);
    EXPECT_FALSE(closes(sym, true)) << SDL_GetKeyName(sym) << " repeated";
  }
  for (const SDL_Keycode sym : {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT,
                                SDLK_RALT, SDLK_LGUI, SDLK_RGUI, SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR,
                                SDLK_MODE, SDLK_UNKNOWN}) {
    EXPECT_FALSE(closes(sym, false)) << SDL_GetKeyName(sym);
  }
}

// How the usage text writes a key with its modifiers ("Alt+/", "Ctrl+Q",
// "F11"); Shift only turns '/' into '?', letters count with it or without.
std::string keyLabel(SDL_Keycode sym, Uint16 modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  std::string name;
  if (sym >= SDLK_a && sym <= SDLK_z) {
    name = std::string(1, static_cast<char>(std::toupper(static_cast<int>(sym))));
  } else if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    name = "F" + std::to_string(sym - SDLK_F1 + 1);
  } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
    name = "Enter";
  } else if (sym == SDLK_SLASH || sym == SDLK_KP_DIVIDE) {
    name = shift ? "?" : "/";
  } else if (sym == SDLK_QUESTION) {
    name = "?";
  } else if (sym == SDLK_ESCAPE) {
    name = "Esc";
  } else if (sym == SDLK_SPACE) {
    name = "Space";
  } else {
    name = SDL_GetKeyName(sym);
  }
  std::string label;
  if ((modifiers & KMOD_CTRL) != 0) label += "Ctrl+";
  if ((modifiers & KMOD_ALT) != 0) label += "Alt+";
  return label + name;
}

// Whether `label` stands in `text` as a key of its own: not part of a longer
// name ("F1" in "F11") nor the end of a combination ("Q" in "Ctrl+Q").
bool namesKey(const std::string& text, const std::string& label) {
  auto joins = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+'; };
  for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    const size_t end = at + label.size();
    if ((at == 0 || !joins(text[at - 1])) && (end == text.size() || !joins(text[end]))) {
      return true;
    }
  }
  return false;
}

// Every key the window answers with a command of its own (the menu's, the
// Linux program's, fullscreen, the About box's) is named by --help.
TEST(KeyRoute, TheUsageNamesEveryCommandKey) {
  std::vector<SDL_Keycode> keys = {SDLK_RETURN,   SDLK_KP_ENTER, SDLK_SLASH,    SDLK_KP_DIVIDE,
                                   SDLK_QUESTION, SDLK_ESCAPE,   SDLK_SPACE,    SDLK_LEFT,
                                   SDLK_RIGHT,    SDLK_TAB,      SDLK_BACKSPACE};
  for (SDL_Keycode sym = SDLK_a; sym <= SDLK_z; ++sym) keys.push_back(sym);
  for (SDL_Keycode sym = SDLK_0; sym <= SDLK_9; ++sym) keys.push_back(sym);
  for (SDL_Keycode sym = SDLK_F1; sym <= SDLK_F12; ++sym) keys.push_back(sym);
  const Uint16 modifierSets[] = {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT,
                                 KMOD_LALT | KMOD_LSHIFT};
  // The main window and the open About box: every key that does something
  // there other than reach the game.
  InputView withAbout;
  withAbout.aboutOpen = true;
  const InputView views[] = {InputView{}, withAbout};
  const auto command = [](const InputView& view, SDL_Keycode sym, Uint16 modifiers) {
    SDL_Keysym key{};
    key.sym = sym;
    key.scancode = SDL_GetScancodeFromKey(sym);
    key.mod = modifiers;
    const InputAction action = decideKey(InputHost::Desktop, view, keyDownFor(key, false)).action;
    return action == InputAction::Game || action == InputAction::None ? InputAction::None : action;
  };
  const std::string usage = kShellUsage;
  std::vector<std::string> commands;
  for (const InputView& view : views) {
    for (const SDL_Keycode sym : keys) {
      for (const Uint16 modifiers : modifierSets) {
        const InputAction action = command(view, sym, modifiers);
        if (action == InputAction::None) continue;
        // A key that does the same with no modifier is named without them
        // (Ctrl+F1 is F1, Ctrl+Esc in the About box is Esc).
        const bool plain = command(view, sym, KMOD_NONE) == action;
        const std::string label = keyLabel(sym, plain ? Uint16{KMOD_NONE} : modifiers);
        commands.push_back(label);
        EXPECT_TRUE(namesKey(usage, label)) << label << " is not in zelvora --help";
      }
    }
  }
  // The enumeration finds the commands at all (Ctrl+Q, F1, F11 among them).
  EXPECT_GE(commands.size(), 12u);
}

}  // namespace
