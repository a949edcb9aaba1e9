#include "graphics/game_sprites.h"

void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y) {
  const SpriteFiles& files = spriteFiles(id);
  drawSprite(canvas, id, x, y, files.width, files.height);
}

void drawSprite(Canvas& canvas, SpriteId id, int32_t x, int32_t y, int32_t width, int32_t height) {
  SpritePair sprite;
  if (!canvas.attached() || !lookupSprite(id, width, height, sprite)) return;
  canvas.drawSpriteRows(x, y, sprite.image, sprite.mask, width, height, ~uint64_t{0});
}
