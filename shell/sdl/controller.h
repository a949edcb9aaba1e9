// Game controllers, through SDL's game-controller layer and hot-plugged: the
// left and right shoulder buttons and the d-pad's left and right drop coins
// as the arrow keys do. Every controller attached at start and every one
// plugged in later is opened; one that is unplugged is closed.
#pragma once

#include <SDL.h>

#include <cstdint>

// Starts SDL's game-controller layer (SDL video or events must be up) and
// opens the controllers attached now. False when the layer can't start: the
// game then runs on without controllers.
bool startControllers();
void stopControllers();

// What a controller event means for the game.
enum class PadAction {
  None,    // not a controller's button-down (or a device event, handled here)
  Game,    // a coin: `vk` is the arrow key's code
  Button,  // another button: closes what "any key" closes, drops nothing
};

struct PadPress {
  PadAction action = PadAction::None;
  int32_t vk = 0;
};

// Takes every SDL event: opens and closes controllers as they come and go,
// and names what a button-down asks for.
PadPress onControllerEvent(const SDL_Event& event);

// The arrow key a controller button stands for, 0 for none.
int32_t vkForPadButton(int32_t button);

// How many controllers are open now.
int32_t openControllers();
