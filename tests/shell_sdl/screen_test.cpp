// The window as SDL's dummy video driver keeps it: a software surface the
// test reads back after each present, at the sizes a player or a window
// manager gives it.
#include "shell/sdl/screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "catalog/geometry.h"
#include "catalog/window.h"

namespace {

constexpr uint32_t kMachine = 0x00336699;  // every pixel of the test's frame

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    ASSERT_TRUE(openScreen(screen, 1, kFrameWidth, kFrameHeight, kClientWidth, kClientHeight,
                           error))
        << error;
    game.attachBuffer(kFrameWidth, kFrameHeight);
    for (int32_t i = 0; i < kFrameWidth * kFrameHeight; ++i) game.pixels[i] = kMachine;
  }
  void TearDown() override {
    closeScreen(screen);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The surface's pixel at (x, y) as 0x00RRGGBB.
  uint32_t at(int32_t x, int32_t y) {
    SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
    Uint32 raw = 0;
    std::memcpy(&raw, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
  }
  // Every pixel outside the fitted machine is the margin colour, every one
  // inside the machine's.
  void expectFitted(int32_t w, int32_t h) {
    SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, w);
    ASSERT_EQ(surface->h, h);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const FitRect& c = screen.fit.content;
    int64_t wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
        if (at(x, y) != (inside ? kMachine : kWindowMarginColor)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "first corner " << std::hex << at(0, 0);
    // The margin is dark: no channel above a quarter.
    for (int32_t shift : {0, 8, 16}) EXPECT_LE((kWindowMarginColor >> shift) & 0xFF, 0x40u);
  }
  Screen screen;
  Canvas game;
};

// A window the player resizes, larger or smaller, and fullscreen: the machine
// at the largest whole scale that fits, centred, the rest the machine's dark
// surround, never white.
TEST_F(ScreenTest, ResizedAndFullscreenWindowsShowTheMachineOnItsDarkSurround) {
  struct Case {
    int32_t width, height, scale, x, y;
  };
  const Case cases[] = {
      {384, 391, 1, 0, 0}, {1500, 1000, 2, 366, 109}, {420, 450, 1, 18, 29},
      {1200, 1180, 3, 24, 3}, {800, 1200, 2, 16, 209},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    SDL_SetWindowSize(screen.window, c.width, c.height);
    presentScreen(screen, game, nullptr, 0, 0);
    EXPECT_EQ(screen.fit.scale, c.scale);
    EXPECT_EQ(screen.fit.content.x, c.x);
    EXPECT_EQ(screen.fit.content.y, c.y);
    expectFitted(c.width, c.height);
  }
  toggleFullscreen(screen);
  ASSERT_TRUE(isFullscreen(screen));
  presentScreen(screen, game, nullptr, 0, 0);
  int w = 0, h = 0;
  SDL_GetWindowSize(screen.window, &w, &h);
  SCOPED_TRACE(testing::Message() << "fullscreen " << w << " x " << h);
  expectFitted(w, h);
}

}  // namespace
