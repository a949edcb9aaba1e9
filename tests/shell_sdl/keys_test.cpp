#include <gtest/gtest.h>

#include "shell/sdl/key_map.h"
#include "shell/sdl/key_route.h"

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

struct RouteCase {
  const char* name;
  SDL_Keycode sym;
  Uint16 modifiers;
  MainKeyAction action;
  int32_t vk;
};

TEST(KeyRoute, MenuCommandsSystemKeysAndGameKeys) {
  const RouteCase cases[] = {
      {"Right", SDLK_RIGHT, KMOD_NONE, MainKeyAction::Game, 0x27},
      {"Left with Shift", SDLK_LEFT, KMOD_LSHIFT, MainKeyAction::Game, 0x25},
      {"Ctrl alone", SDLK_LCTRL, KMOD_LCTRL, MainKeyAction::Game, 0x11},
      {"Alt+?", SDLK_SLASH, KMOD_LALT | KMOD_LSHIFT, MainKeyAction::OpenAbout, 0},
      {"Alt+/", SDLK_SLASH, KMOD_LALT, MainKeyAction::OpenAbout, 0},
      {"F1", SDLK_F1, KMOD_NONE, MainKeyAction::OpenAbout, 0},
      {"/ without Alt", SDLK_SLASH, KMOD_NONE, MainKeyAction::Game, 0xBF},
      {"Ctrl+Q", SDLK_q, KMOD_LCTRL, MainKeyAction::Quit, 0},
      {"Alt+F4", SDLK_F4, KMOD_LALT, MainKeyAction::Quit, 0},
      {"Q", SDLK_q, KMOD_NONE, MainKeyAction::Game, 'Q'},
      {"Ctrl+Shift+Q", SDLK_q, KMOD_LCTRL | KMOD_LSHIFT, MainKeyAction::Game, 'Q'},
      {"Alt+Right is a system key", SDLK_RIGHT, KMOD_RALT, MainKeyAction::Ignore, 0},
      {"Alt itself", SDLK_LALT, KMOD_LALT, MainKeyAction::Ignore, 0},
      {"F10", SDLK_F10, KMOD_NONE, MainKeyAction::Ignore, 0},
      {"no code", SDLK_AUDIOPLAY, KMOD_NONE, MainKeyAction::Ignore, 0},
  };
  for (const RouteCase& c : cases) {
    const MainKey routed = routeMainKey(c.sym, SDL_GetScancodeFromKey(c.sym), c.modifiers);
    EXPECT_EQ(routed.action, c.action) << c.name;
    EXPECT_EQ(routed.vk, c.vk) << c.name;
  }
}

TEST(KeyRoute, TheAboutBoxClosesOnOkAndCancelKeysOnly) {
  EXPECT_TRUE(closesAbout(SDLK_RETURN, KMOD_NONE));
  EXPECT_TRUE(closesAbout(SDLK_KP_ENTER, KMOD_NONE));
  EXPECT_TRUE(closesAbout(SDLK_ESCAPE, KMOD_NONE));
  EXPECT_TRUE(closesAbout(SDLK_SPACE, KMOD_NONE));
  EXPECT_TRUE(closesAbout(SDLK_F4, KMOD_LALT));
  EXPECT_FALSE(closesAbout(SDLK_F4, KMOD_NONE));
  EXPECT_FALSE(closesAbout(SDLK_RIGHT, KMOD_NONE));
  EXPECT_FALSE(closesAbout(SDLK_q, KMOD_LCTRL));
}

}  // namespace
