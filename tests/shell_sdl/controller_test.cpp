// Controllers through SDL's virtual joystick: one plugged in after start is
// opened, its coin buttons drop coins as the arrows do, its other buttons
// only close what "any key" closes, and unplugging it closes it.
#include "shell/sdl/controller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "machine/insertion.h"

namespace {

class ControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_TRUE(startControllers()) << SDL_GetError();
  }
  void TearDown() override {
    stopControllers();
    SDL_Quit();
  }

  // Every pending event through the game's controller handling.
  std::vector<PadPress> pump() {
    std::vector<PadPress> presses;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      const PadPress press = onControllerEvent(event);
      if (press.action != PadAction::None) presses.push_back(press);
    }
    return presses;
  }

  // Plugs in a virtual pad with every controller button; its device index.
  int plugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Zelvora test pad";
    return SDL_JoystickAttachVirtualEx(&desc);
  }
};

TEST_F(ControllerTest, APadPluggedInLaterDropsCoinsWithItsShouldersAndDpad) {
  const int device = plugIn();
  ASSERT_GE(device, 0) << SDL_GetError();
  pump();
  ASSERT_EQ(openControllers(), 1);
  SDL_GameController* pad =
      SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_NE(pad, nullptr);
  SDL_Joystick* stick = SDL_GameControllerGetJoystick(pad);

  struct Case {
    SDL_GameControllerButton button;
    PadAction action;
    int32_t vk;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadAction::Game, kVkLeft},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadAction::Game, kVkRight},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadAction::Game, kVkLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadAction::Game, kVkRight},
      {SDL_CONTROLLER_BUTTON_A, PadAction::Button, 0},
      {SDL_CONTROLLER_BUTTON_START, PadAction::Button, 0},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PadAction::Button, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    // The virtual pad's buttons are the controller's, in the same order.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, c.button, SDL_PRESSED), 0) << SDL_GetError();
    SDL_JoystickUpdate();
    const std::vector<PadPress> down = pump();
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].action, c.action);
    EXPECT_EQ(down[0].vk, c.vk);
    // Letting go is no press.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, c.button, SDL_RELEASED), 0);
    SDL_JoystickUpdate();
    EXPECT_TRUE(pump().empty());
  }

  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
  pump();
  EXPECT_EQ(openControllers(), 0);
}

TEST_F(ControllerTest, APadAttachedBeforeStartIsOpenedAtStart) {
  stopControllers();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  const int device = plugIn();
  ASSERT_GE(device, 0) << SDL_GetError();
  ASSERT_TRUE(startControllers());
  EXPECT_EQ(openControllers(), 1);
  pump();  // its added event finds it open already
  EXPECT_EQ(openControllers(), 1);
  SDL_JoystickDetachVirtual(device);
  pump();
  EXPECT_EQ(openControllers(), 0);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
