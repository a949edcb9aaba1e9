#include "shell/sdl/controller.h"

#include <array>

#include "machine/insertion.h"

namespace {

constexpr size_t kMaxControllers = 8;

struct Controllers {
  bool started = false;
  std::array<SDL_GameController*, kMaxControllers> open{};
};

Controllers& controllers() {
  static Controllers all;
  return all;
}

bool isOpen(SDL_JoystickID id) {
  return SDL_GameControllerFromInstanceID(id) != nullptr;
}

void openDevice(int deviceIndex) {
  if (SDL_IsGameController(deviceIndex) != SDL_TRUE) return;
  if (isOpen(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
  for (SDL_GameController*& slot : controllers().open) {
    if (slot != nullptr) continue;
    slot = SDL_GameControllerOpen(deviceIndex);
    return;
  }
}

void closeDevice(SDL_JoystickID id) {
  for (SDL_GameController*& slot : controllers().open) {
    if (slot == nullptr) continue;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(slot);
    if (joystick != nullptr && SDL_JoystickInstanceID(joystick) != id) continue;
    SDL_GameControllerClose(slot);
    slot = nullptr;
  }
}

}  // namespace

bool startControllers() {
  Controllers& all = controllers();
  if (all.started) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  all.started = true;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) openDevice(i);
  return true;
}

void stopControllers() {
  Controllers& all = controllers();
  if (!all.started) return;
  for (SDL_GameController*& slot : all.open) {
    if (slot != nullptr) SDL_GameControllerClose(slot);
    slot = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  all.started = false;
}

int32_t vkForPadButton(int32_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return kVkLeft;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return kVkRight;
    default:
      return 0;
  }
}

PadPress onControllerEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (controllers().started) openDevice(event.cdevice.which);
      return {};
    case SDL_CONTROLLERDEVICEREMOVED:
      closeDevice(event.cdevice.which);
      return {};
    case SDL_CONTROLLERBUTTONDOWN: {
      const int32_t vk = vkForPadButton(event.cbutton.button);
      return vk != 0 ? PadPress{PadAction::Game, vk} : PadPress{PadAction::Button, 0};
    }
    default:
      return {};
  }
}

int32_t openControllers() {
  int32_t count = 0;
  for (const SDL_GameController* slot : controllers().open) count += slot != nullptr ? 1 : 0;
  return count;
}
