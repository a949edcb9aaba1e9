#include "shell/sdl/controller.h"
