#include "shell/sdl/screen.h"

#include <vector>

namespace {

// 0x00RRGGBB pixels, the Canvas layout.
constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_RGB888;

SDL_Texture* makeTexture(SDL_Renderer* renderer, int32_t width, int32_t height) {
  return SDL_CreateTexture(renderer, kPixelFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
}

void upload(SDL_Texture* texture, const Canvas& canvas) {
  if (texture == nullptr || !canvas.attached()) return;
  SDL_UpdateTexture(texture, nullptr, canvas.pixels, canvas.width * 4);
}

}  // namespace

bool openScreen(Screen& screen, int32_t scale, int32_t frameWidth, int32_t frameHeight,
                int32_t overlayWidth, int32_t overlayHeight, std::string& error) {
  screen.scale = scale;
  screen.frameWidth = frameWidth;
  screen.frameHeight = frameHeight;
  // Pixels stay square blocks when scaled.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  screen.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   kClientWidth * scale, kClientHeight * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (screen.window == nullptr) {
    error = SDL_GetError();
    return false;
  }
  screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_ACCELERATED);
  if (screen.renderer == nullptr) {
    screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (screen.renderer == nullptr) {
    error = SDL_GetError();
    closeScreen(screen);
    return false;
  }
  screen.frame = makeTexture(screen.renderer, frameWidth, frameHeight);
  screen.overlay = makeTexture(screen.renderer, overlayWidth, overlayHeight);
  if (screen.frame == nullptr || screen.overlay == nullptr) {
    error = SDL_GetError();
    closeScreen(screen);
    return false;
  }
  return true;
}

void setWindowIcon(Screen& screen, const IconPicture& icon) {
  // ARGB with the icon's transparency as alpha.
  std::vector<Uint32> argb(icon.pixels.size());
  for (size_t i = 0; i < argb.size(); ++i) {
    argb[i] = (icon.opaque[i] != 0 ? 0xFF000000u : 0u) | (icon.pixels[i] & 0x00FFFFFFu);
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      argb.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(screen.window, surface);
  SDL_FreeSurface(surface);
}

void presentScreen(Screen& screen, const Canvas& game, const Canvas* about, int32_t aboutX,
                   int32_t aboutY) {
  if (screen.renderer == nullptr) return;
  SDL_SetRenderDrawColor(screen.renderer, 255, 255, 255, 255);
  SDL_RenderClear(screen.renderer);
  upload(screen.frame, game);
  const SDL_Rect frameRect = {0, 0, screen.frameWidth * screen.scale,
                              screen.frameHeight * screen.scale};
  SDL_RenderCopy(screen.renderer, screen.frame, nullptr, &frameRect);
  if (about != nullptr) {
    upload(screen.overlay, *about);
    const SDL_Rect aboutRect = {aboutX * screen.scale, aboutY * screen.scale,
                                about->width * screen.scale, about->height * screen.scale};
    SDL_RenderCopy(screen.renderer, screen.overlay, nullptr, &aboutRect);
  }
  SDL_RenderPresent(screen.renderer);
}

void closeScreen(Screen& screen) {
  if (screen.overlay != nullptr) SDL_DestroyTexture(screen.overlay);
  if (screen.frame != nullptr) SDL_DestroyTexture(screen.frame);
  if (screen.renderer != nullptr) SDL_DestroyRenderer(screen.renderer);
  if (screen.window != nullptr) SDL_DestroyWindow(screen.window);
  screen = Screen{};
}
