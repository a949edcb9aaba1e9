// The main window and what it shows: the back buffer 1:1 (or `scale` times
// larger, nearest neighbour) from the client area's top-left corner, the
// window background (white) beyond it, and the About box over it when open.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "graphics/canvas.h"
#include "shell/sdl/icon_file.h"

// The client area of a 400 x 450 Win32 window with a menu bar under the
// default Windows 10 metrics.
inline constexpr int32_t kClientWidth = 384;
inline constexpr int32_t kClientHeight = 391;
inline constexpr const char* kWindowTitle = "Zelvora";

struct Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame = nullptr;    // the game's back buffer
  SDL_Texture* overlay = nullptr;  // the About box
  int32_t scale = 1;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
};

// False with `error` set when no window can be made.
bool openScreen(Screen& screen, int32_t scale, int32_t frameWidth, int32_t frameHeight,
                int32_t overlayWidth, int32_t overlayHeight, std::string& error);
void setWindowIcon(Screen& screen, const IconPicture& icon);
// Shows `game`; with `about`, draws it at (aboutX, aboutY) client pixels over it.
void presentScreen(Screen& screen, const Canvas& game, const Canvas* about, int32_t aboutX,
                   int32_t aboutY);
void closeScreen(Screen& screen);
