// The game's sprites (catalog/sprites.h), looked up and drawn by id.
#pragma once

#include <cstdint>

#include "catalog/sprites.h"
#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"

// The pictures of sprite `id` at width x height, as lookupSpritePair gives
// them for its files.
bool lookupSprite(SpriteId id, int32_t width, int32_t height, SpritePair& pair);

// Draws sprite `id` at (x, y) as Canvas::drawSprite draws its files: at its
// table size, or at width x height.
void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y);
void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y, int32_t width, int32_t height);
