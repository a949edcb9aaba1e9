#include "shell/sdl/saved_game.h"
