#include "tools/make_assets/art.h"

#include "catalog/sprites.h"
#include "tools/make_assets/painters.h"

namespace {

SpriteArt opaqueArt(SpriteId id, Bitmap image) {
  const SpriteFiles& files = spriteFiles(id);
  return {files.image, files.mask, std::move(image), Bitmap()};
}

SpriteArt maskedArt(SpriteId id, SpritePair pair) {
  const SpriteFiles& files = spriteFiles(id);
  return {files.image, files.mask, std::move(pair.image), std::move(pair.mask)};
}

}  // namespace

std::vector<SpriteArt> paintAllSprites() {
  std::vector<SpriteArt> all;
  all.push_back(opaqueArt(SpriteId::Back, paintBack()));
  all.push_back(maskedArt(SpriteId::Base, paintBase()));
  all.push_back(maskedArt(SpriteId::Bar, paintBar()));
  all.push_back(opaqueArt(SpriteId::Top, paintTopPanel(false)));
  all.push_back(opaqueArt(SpriteId::Congratulation, paintTopPanel(true)));
  all.push_back(maskedArt(SpriteId::Gate, paintGate()));
  all.push_back(maskedArt(SpriteId::FallingCoin, paintFallingCoin()));
  all.push_back(maskedArt(SpriteId::LyingCoin, paintLyingCoin()));
  all.push_back(maskedArt(SpriteId::Bonus, paintBonusMarker()));
  all.push_back(maskedArt(SpriteId::Magic, paintMagician()));
  all.push_back(maskedArt(SpriteId::Clean, paintSweeper(0)));
  all.push_back(maskedArt(SpriteId::Clean2, paintSweeper(1)));
  return all;
}
