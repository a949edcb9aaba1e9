// The sprites of the machine, painted: each with the files the game reads it
// from.
#pragma once

#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "tools/make_assets/raster.h"

// One picture the game reads: an image file and its mask file (the same name
// for pictures the game draws opaque, which then have no mask bitmap).
struct SpriteArt {
  std::string imageFile;
  std::string maskFile;
  Bitmap image;
  Bitmap mask;  // empty when imageFile == maskFile
  bool opaque() const { return imageFile == maskFile; }
};

// Every sprite of the game, in the order of the frame's layers.
std::vector<SpriteArt> paintAllSprites();
