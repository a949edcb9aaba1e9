// The fast renderer's paths and their working space (graphics/frame_renderer.h).
// Inside graphics/ only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"
#include "graphics/sprite_cache.h"
#include "output/frame_list.h"

// Draws a run of coin sprites exactly as drawing each in turn would
// (graphics/fast_coins.cpp).
void drawCoinRun(CoinRunBatch& batch, const CoinRun& coins, Canvas& canvas, FastPaths& paths);
CoinRunBatch* makeCoinRunBatch();

// Draws the backdrop's sprites over a canvas that is black where they lie,
// exactly as drawing each in turn would (graphics/fast_backdrop.cpp).
void composeBackdrop(BackdropBoxes& boxes, std::span<const BackdropSprite> sprites, Canvas& canvas,
                     FastPaths& paths);
BackdropBoxes* makeBackdropBoxes();
