// The game's sprites: each an image and a mask bitmap file drawn at one size.
// The game names a sprite by its id; the table gives its files and size, and
// the asset generator writes exactly these files at these sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class SpriteId : uint8_t {
  Back,            // the cabinet's back wall and the field, drawn opaque
  Base,            // the cabinet's sides and front
  Bar,             // the pusher bar, drawn stretched with the stroke
  Top,             // the top panel with the reel and the lamps, drawn opaque
  Congratulation,  // the top panel with the jackpot banner, drawn opaque
  Gate,            // the moving gate
  FallingCoin,     // a coin falling from a chute or the shower, or in the tray
  LyingCoin,       // a coin lying on the deck or the field
  Bonus,           // the tag over a bonus coin
  Magic,           // the magician
  Clean,           // the sweeper, first step of its walk
  Clean2,          // the sweeper, second step
};
inline constexpr size_t kSpriteCount = 12;

struct SpriteFiles {
  const char* image;
  const char* mask;  // the image's own name for a sprite drawn opaque
  int32_t width;     // the size the game draws it at (the bar: its largest)
  int32_t height;
};

// Indexed by SpriteId.
inline constexpr std::array<SpriteFiles, kSpriteCount> kSpriteFiles{{
    {"back.bmp", "back.bmp", 215, 368},
    {"base.bmp", "basemask.bmp", 217, 240},
    {"bar.bmp", "barmask.bmp", 191, 107},
    {"top.bmp", "top.bmp", 165, 162},
    {"congratulation.bmp", "congratulation.bmp", 165, 162},
    {"move.bmp", "movemask.bmp", 25, 20},
    {"coin.bmp", "coinmask.bmp", 15, 15},
    {"coin2.bmp", "coin2mask.bmp", 15, 15},
    {"bonus.bmp", "bonusmask.bmp", 22, 39},
    {"magic.bmp", "magicmask.bmp", 46, 84},
    {"clean.bmp", "cleanmask.bmp", 46, 84},
    {"clean2.bmp", "clean2mask.bmp", 46, 84},
}};

constexpr const SpriteFiles& spriteFiles(SpriteId id) {
  return kSpriteFiles[static_cast<size_t>(id)];
}
