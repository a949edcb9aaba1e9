// The game's sprites (catalog/sprites.h) drawn by id. Their pictures come
// from the sprite cache's table of the game's sprites, found by index
// (lookupSprite in graphics/sprite_cache.h).
#pragma once

#include <cstdint>

#include "catalog/sprites.h"
#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"

// Draws sprite `id` at (x, y) as Canvas::drawSprite draws its files: at its
// table size, or at width x height.
void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y);
void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y, int32_t width, int32_t height);
