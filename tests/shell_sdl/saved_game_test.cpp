#include "shell/sdl/saved_game.h"

#include <gtest/gtest.h>
