#include "shell/sdl/settings.h"

#include <gtest/gtest.h>
