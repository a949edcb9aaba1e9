#include "shell/sdl/window_fit.h"

#include <gtest/gtest.h>
