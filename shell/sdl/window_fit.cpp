#include "shell/sdl/window_fit.h"
