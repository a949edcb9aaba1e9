#include "shell/sdl/how_to_play.h"
