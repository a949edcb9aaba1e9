// The contact sheet: every picture the generator makes, image and mask,
// enlarged on a grid with its file name, to review the art at a glance.
#pragma once

#include <string>
#include <vector>

#include "graphics/bitmap.h"

struct SheetEntry {
  std::string label;
  Bitmap picture;
};

Bitmap drawContactSheet(const std::vector<SheetEntry>& entries, int32_t scale);
