#include "shell/sdl/settings.h"
