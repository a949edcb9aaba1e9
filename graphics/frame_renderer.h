// The renderers of a frame list (output/frame_list.h) onto a Canvas.
//
// drawFramePlain draws the operations one by one, each as the canvas draws
// it: the yardstick. FastRenderer draws exactly the same pixels, faster:
//   - a clear followed by the backdrop leaves out the back picture's box,
//     which the back picture then overwrites whole (the fast clear);
//   - the backdrop is copied from a box composed once per set of sprites,
//     positions and decoded pictures (graphics/fast_backdrop.cpp);
//   - a run of coins skips the rows that coins drawn later in the run cover
//     wholly (graphics/fast_coins.cpp), and draws the rows left of a run
//     wholly on the canvas in one sprite batch (Canvas::drawSpriteBatch).
// Every program draws its frames with a FastRenderer it keeps beside its
// canvas; the renderer owns its scratch and caches, so two renderers never
// share any. Which paths a frame took is reported (lastPaths), so a test can
// tell that a real frame takes every one.
#pragma once

#include <memory>

#include "graphics/canvas.h"
#include "output/frame_list.h"

void drawFramePlain(const FrameList& frame, Canvas& canvas);

// The fast paths one frame took.
struct FastPaths {
  bool fastClear = false;         // a clear that left out the back picture's box
  bool composedBackdrop = false;  // the backdrop copied from a composed box
  bool culledCoins = false;       // a coin run through the coverage of later coins
  bool spriteBatch = false;       // a coin run's rows drawn in one sprite batch
  bool operator==(const FastPaths&) const = default;
};

// The working space of the coin runs and the kept backdrops
// (graphics/fast_paths.h).
struct CoinRunBatch;
struct BackdropBoxes;
struct FastRendererParts {
  void operator()(CoinRunBatch* p) const;
  void operator()(BackdropBoxes* p) const;
};

class FastRenderer {
 public:
  FastRenderer();
  ~FastRenderer();
  FastRenderer(const FastRenderer&) = delete;
  FastRenderer& operator=(const FastRenderer&) = delete;

  void draw(const FrameList& frame, Canvas& canvas);
  // The paths of the last frame drawn.
  const FastPaths& lastPaths() const { return paths_; }

 private:
  std::unique_ptr<CoinRunBatch, FastRendererParts> coins_;
  std::unique_ptr<BackdropBoxes, FastRendererParts> backdrop_;
  FastPaths paths_;
};
