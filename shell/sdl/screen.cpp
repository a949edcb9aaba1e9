#include "shell/sdl/screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The picture goes to the window through SDL's window surface, scaled by our
// own nearest-neighbour copy; no renderer is made. Chosen by measurement
// under Xvfb (bench/measure_game.sh, 60 s of idle play): a GL renderer with
// the whole 1200 x 800 buffer uploaded each tick took 2.4-3.3% of a core and
// a peak RSS of 114 MB, most of it the GL driver; SDL's software renderer on
// the native window framebuffer about 1.0% and 30 MB; the window surface
// with only the changed rows of the machine region copied about 0.5% and
// 30 MB. The native framebuffer is asked for by name: left to itself SDL may
// back the window surface with a GL texture, and the GL driver with it.

namespace {

bool holdsCanvasPixels(const SDL_Surface* surface) {
  const Uint32 format = surface->format->format;
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// Notes the window events after which the whole client area is drawn again.
int SDLCALL watchWindow(void* data, SDL_Event* event) {
  auto* screen = static_cast<Screen*>(data);
  if (event->type != SDL_WINDOWEVENT || screen->window == nullptr ||
      event->window.windowID != SDL_GetWindowID(screen->window)) {
    return 1;
  }
  switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      SDL_AtomicSet(&screen->repaint, 1);
      break;
    default:
      break;
  }
  return 1;
}

int32_t usableScale(int displayIndex) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0) return INT32_MAX;
  return largestScale(kClientWidth, kClientHeight, usable.w, usable.h);
}

ConstPixelRows rowsOf(const Canvas& canvas) {
  if (!canvas.attached()) return {};
  return {canvas.pixels, canvas.width, canvas.height, canvas.width};
}

}  // namespace

bool openScreen(Screen& screen, int32_t scale, int32_t frameWidth, int32_t frameHeight,
                int32_t overlayWidth, int32_t overlayHeight, std::string& error) {
  // The canvases are read where they are; nothing is sized from them here.
  (void)frameWidth;
  (void)frameHeight;
  (void)overlayWidth;
  (void)overlayHeight;
  if (scale <= 0) {
    SDL_Rect usable;
    scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                ? startScale(kClientWidth, kClientHeight, usable.w, usable.h)
                : 1;
  } else if (const int32_t most = usableScale(0); scale > most) {
    error = "--scale " + std::to_string(scale) + " does not fit this display (at most " +
            std::to_string(most) + ")";
    return false;
  }
  // The native window surface, not one made through a GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  screen.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   kClientWidth * scale, kClientHeight * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (screen.window == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(screen.window, kClientWidth, kClientHeight);
  if (SDL_GetWindowSurface(screen.window) == nullptr) {
    error = SDL_GetError();
    closeScreen(screen);
    return false;
  }
  screen.scale = scale;
  const size_t pixels = size_t{kClientWidth} * size_t{kClientHeight};
  screen.shown.assign(pixels, 0);
  screen.row.assign(kClientWidth, 0);
  SDL_AtomicSet(&screen.repaint, 1);
  SDL_AddEventWatch(watchWindow, &screen);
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

namespace {

// Row `row` of the machine as it is to be shown, 1:1: the game's back buffer
// with the About box over it, the margin colour where the game has no buffer. Points into
// the game's buffer when nothing covers the row, else into `screen.row`.
const uint32_t* machineRow(Screen& screen, const ConstPixelRows& frame, const ConstPixelRows& box,
                           int32_t aboutX, int32_t aboutY, int32_t row) {
  const bool boxed = box.pixels != nullptr && row >= aboutY && row < aboutY + box.height &&
                     aboutX < kClientWidth && aboutX + box.width > 0;
  const bool whole = frame.pixels != nullptr && frame.width >= kClientWidth && row < frame.height;
  if (whole && !boxed) return frame.pixels + static_cast<size_t>(row) * size_t(frame.pitch);
  const PixelRows line = {screen.row.data(), kClientWidth, 1, kClientWidth};
  if (!whole) std::fill(screen.row.begin(), screen.row.end(), kWindowMarginColor);
  scalePixels(frame, {0, row, kClientWidth, 1}, line, 0, 0, 1);
  if (boxed) scalePixels(box, {0, row - aboutY, box.width, 1}, line, aboutX, 0, 1);
  return screen.row.data();
}

}  // namespace

void presentScreen(Screen& screen, const Canvas& game, const Canvas* about, int32_t aboutX,
                   int32_t aboutY) {
  if (screen.window == nullptr) return;
  // Valid until the window's size changes; SDL makes a new one then.
  SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
  if (surface == nullptr) return;
  bool whole = SDL_AtomicSet(&screen.repaint, 0) != 0;
  if (surface->w != screen.surfaceWidth || surface->h != screen.surfaceHeight) {
    screen.surfaceWidth = surface->w;
    screen.surfaceHeight = surface->h;
    screen.fit = fitContent(kClientWidth, kClientHeight, surface->w, surface->h);
    screen.scale = screen.fit.scale;
    whole = true;
  }
  // Brings `shown` up to date row by row, noting the band of rows that
  // changed since the last present (all of them after a refit).
  const ConstPixelRows frame = rowsOf(game);
  const ConstPixelRows box = about != nullptr ? rowsOf(*about) : ConstPixelRows{};
  constexpr size_t kRowBytes = size_t{kClientWidth} * sizeof(uint32_t);
  int32_t first = whole ? 0 : kClientHeight;
  int32_t last = whole ? kClientHeight : 0;
  for (int32_t row = 0; row < kClientHeight; ++row) {
    const uint32_t* now = machineRow(screen, frame, box, aboutX, aboutY, row);
    uint32_t* before = screen.shown.data() + static_cast<size_t>(row) * kClientWidth;
    if (std::memcmp(now, before, kRowBytes) == 0) continue;
    std::memcpy(before, now, kRowBytes);
    first = std::min(first, row);
    last = std::max(last, row + 1);
  }
  if (first >= last) return;  // nothing changed
  const FitRect& content = screen.fit.content;
  const int32_t s = screen.fit.scale;
  const bool direct = holdsCanvasPixels(surface);
  if (!direct && (screen.staging == nullptr || screen.staging->w != content.width ||
                  screen.staging->h != content.height)) {
    if (screen.staging != nullptr) SDL_FreeSurface(screen.staging);
    screen.staging = SDL_CreateRGBSurfaceWithFormat(0, content.width, content.height, 32,
                                                    SDL_PIXELFORMAT_RGB888);
    if (screen.staging == nullptr) {
      refitScreen(screen);  // drawn whole once it can be
      return;
    }
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    refitScreen(screen);
    return;
  }
  if (whole) {
    const auto part = [](int32_t shift) { return static_cast<Uint8>(kWindowMarginColor >> shift); };
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, part(16), part(8), part(0)));
  }
  SDL_Surface* target = direct ? surface : screen.staging;
  const PixelRows rows = {static_cast<uint32_t*>(target->pixels), target->w, target->h,
                          target->pitch / 4};
  const ConstPixelRows machine = {screen.shown.data(), kClientWidth, kClientHeight, kClientWidth};
  const int32_t x = direct ? content.x : 0;
  const int32_t y = direct ? content.y : 0;
  scalePixels(machine, {0, first, kClientWidth, last - first}, rows, x, y + first * s, s);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // Only what changed goes to the window: those rows, or all after a refit.
  SDL_Rect band = {content.x, content.y + first * s, content.width, (last - first) * s};
  if (!direct) {
    SDL_Rect from = {0, first * s, content.width, band.h};
    SDL_Rect to = band;
    SDL_BlitSurface(screen.staging, &from, surface, &to);
  }
  if (!whole && SDL_IntersectRect(&band, &surface->clip_rect, &band) == SDL_TRUE) {
    SDL_UpdateWindowSurfaceRects(screen.window, &band, 1);
  } else if (whole) {
    SDL_UpdateWindowSurface(screen.window);
  }
}

void refitScreen(Screen& screen) {
  SDL_AtomicSet(&screen.repaint, 1);
}

bool isFullscreen(const Screen& screen) {
  return screen.window != nullptr &&
         (SDL_GetWindowFlags(screen.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
             SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void toggleFullscreen(Screen& screen) {
  if (screen.window == nullptr) return;
  const Uint32 mode =
      isFullscreen(screen) ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_SetWindowFullscreen(screen.window, mode);
  refitScreen(screen);
}

bool machinePoint(const Screen& screen, int32_t x, int32_t y, int32_t& machineX,
                  int32_t& machineY) {
  const FitRect& content = screen.fit.content;
  const int32_t s = screen.fit.scale < 1 ? 1 : screen.fit.scale;
  if (x < content.x || y < content.y) return false;
  machineX = (x - content.x) / s;
  machineY = (y - content.y) / s;
  return machineX < kClientWidth && machineY < kClientHeight;
}

void closeScreen(Screen& screen) {
  SDL_DelEventWatch(watchWindow, &screen);
  if (screen.staging != nullptr) SDL_FreeSurface(screen.staging);
  if (screen.window != nullptr) SDL_DestroyWindow(screen.window);
  screen.window = nullptr;
  screen.staging = nullptr;
  screen.shown.clear();
  screen.row.clear();
  screen.scale = 1;
  screen.fit = Fit{};
  screen.surfaceWidth = 0;
  screen.surfaceHeight = 0;
  SDL_AtomicSet(&screen.repaint, 0);
}
