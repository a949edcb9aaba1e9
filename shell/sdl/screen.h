// The main window and what it shows: the machine region of the back buffer
// (the 384 x 391 client area of the Windows program) at the largest whole
// scale the client area holds, nearest neighbour, centred on the machine's
// dark surround (kWindowMarginColor), and the About box over it when open, scaled and placed
// with the machine. An enlarged window shows a larger machine, never more of
// the back buffer: what lies beyond the machine region is not the machine's.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/window.h"
#include "graphics/canvas.h"
#include "shell/common/icon_file.h"
#include "shell/sdl/window_fit.h"

// The machine region the window shows is the Win32 client area
// (kClientWidth x kClientHeight).
inline constexpr const char* kWindowTitle = "Zelvora";

struct Screen {
  SDL_Window* window = nullptr;
  // When the window's surface does not hold 0x00RRGGBB pixels, the picture
  // is scaled here first and converted on the way to the window.
  SDL_Surface* staging = nullptr;
  // The machine as last shown (About box included), 1:1, and one row being
  // composed: only the rows that changed are scaled and sent to the window.
  std::vector<uint32_t> shown;
  std::vector<uint32_t> row;
  int32_t scale = 1;  // the machine's current scale in the window
  Fit fit;            // where the machine is in the client area
  int32_t surfaceWidth = 0;
  int32_t surfaceHeight = 0;
  SDL_atomic_t repaint{};  // set when the whole client area must be drawn again
};

// Opens the window. `scale` 0 picks the start scale from the display (the
// largest whole scale at which the window fits in about 80% of its usable
// area); a given scale that does not fit the usable area is refused with
// `error` = "--scale N does not fit this display (at most M)". The chosen
// scale is in `screen.scale`. False with `error` set when no window is made.
// The frame and overlay sizes are those of the canvases presentScreen gets.
bool openScreen(Screen& screen, int32_t scale, int32_t frameWidth, int32_t frameHeight,
                int32_t overlayWidth, int32_t overlayHeight, std::string& error);
void setWindowIcon(Screen& screen, const IconPicture& icon);
// Shows `game`; with `about`, draws it at (aboutX, aboutY) machine pixels
// over it. Only the machine region of `game` is read. The fit follows the
// window's size at each call, so a resized window is refitted by the next
// present (as after SDL_WINDOWEVENT_SIZE_CHANGED).
void presentScreen(Screen& screen, const Canvas& game, const Canvas* about, int32_t aboutX,
                   int32_t aboutY);
// The next present draws the whole client area, background included (after
// a resize, an expose or a device reset). Resizes and exposes of the window
// are also noticed on their own.
void refitScreen(Screen& screen);
// Desktop fullscreen on and off.
void toggleFullscreen(Screen& screen);
bool isFullscreen(const Screen& screen);
// A point of the client area in machine pixels (for the About box's mouse
// handling); false when it lies outside the machine.
bool machinePoint(const Screen& screen, int32_t x, int32_t y, int32_t& machineX, int32_t& machineY);
void closeScreen(Screen& screen);
