#include "shell/sdl/key_route.h"

#include "shell/sdl/key_map.h"

namespace {

bool altHeld(Uint16 modifiers) {
  return (modifiers & KMOD_ALT) != 0;
}

bool ctrlOnly(Uint16 modifiers) {
  return (modifiers & KMOD_CTRL) != 0 && (modifiers & (KMOD_ALT | KMOD_SHIFT | KMOD_GUI)) == 0;
}

// The '?' and '/' characters: on most layouts '?' is Shift with the '/' key.
bool isSlashOrQuestion(SDL_Keycode sym) {
  return sym == SDLK_SLASH || sym == SDLK_QUESTION || sym == SDLK_KP_DIVIDE;
}

bool commandModifiersOnly(Uint16 modifiers) {
  return (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
}

}  // namespace

MainKey routeMainKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers) {
  if (altHeld(modifiers) && isSlashOrQuestion(sym)) return {MainKeyAction::OpenAbout, 0};
  if (sym == SDLK_F1 && !altHeld(modifiers)) return {MainKeyAction::OpenAbout, 0};
  if (sym == SDLK_q && ctrlOnly(modifiers)) return {MainKeyAction::Quit, 0};
  if (sym == SDLK_F4 && altHeld(modifiers)) return {MainKeyAction::Quit, 0};
  // Windows turns keys pressed with Alt, Alt itself and F10 into system
  // key-downs, which the game never sees.
  const int32_t vk = virtualKeyFor(sym, scancode);
  if (altHeld(modifiers) || vk == kVkMenu || vk == kVkF10) return {MainKeyAction::Ignore, 0};
  if (vk == 0) return {MainKeyAction::Ignore, 0};
  if (commandModifiersOnly(modifiers)) {
    if (vk == 'P') return {MainKeyAction::Pause, 0};
    if (vk == 'M') return {MainKeyAction::Mute, 0};
    if (vk == 'H') return {MainKeyAction::HowToPlay, 0};
  }
  return {MainKeyAction::Game, vk};
}

MainKey routePausedKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers) {
  const MainKey key = routeMainKey(sym, scancode, modifiers);
  if (key.action == MainKeyAction::Game) return {MainKeyAction::Ignore, 0};
  return key;
}

bool closesHowToPlay(SDL_Keycode sym, bool repeat) {
  if (repeat) return false;
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_UNKNOWN:
      return false;
    default:
      return true;
  }
}

bool closesAbout(SDL_Keycode sym, Uint16 modifiers) {
  if (sym == SDLK_F4) return altHeld(modifiers);
  return sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_ESCAPE || sym == SDLK_SPACE;
}
