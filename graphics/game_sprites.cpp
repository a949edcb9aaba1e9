#include "graphics/game_sprites.h"

bool lookupSprite(SpriteId id, int32_t width, int32_t height, SpritePair& pair) {
  const SpriteFiles& files = spriteFiles(id);
  return lookupSpritePair(files.image, files.mask, width, height, pair);
}

void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y) {
  const SpriteFiles& files = spriteFiles(id);
  canvas.drawSprite(x, y, files.image, files.mask, files.width, files.height);
}

void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y, int32_t width, int32_t height) {
  const SpriteFiles& files = spriteFiles(id);
  canvas.drawSprite(x, y, files.image, files.mask, width, height);
}
