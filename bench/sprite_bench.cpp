// Speed of drawing the 15 x 15 coin: by name (Canvas::drawSprite) from the
// cache inside a frame (no file-system call), from the cache outside a frame
// (a stamp per file per call), without the cache (read, decode and scale
// every call), and a whole frame of 5000 coins; inside a frame and a whole
// frame by id (graphics/game_sprites.h) too.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/game_sprites.h"
#include "graphics/sprite_cache.h"

namespace {

// The coin pair, written once into a temporary folder that is the working
// directory while a sprite benchmark runs (other benchmarks of the same
// program get their own working directory back).
class CoinFolder {
 public:
  CoinFolder() {
    previous_ = std::filesystem::current_path(ignored_);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "zelvora-sprite-bench";
    std::filesystem::create_directories(dir, ignored_);
    std::filesystem::current_path(dir, ignored_);
    Bitmap coin(15, 15);
    Bitmap mask(15, 15);
    for (int32_t y = 0; y < 15; ++y) {
      for (int32_t x = 0; x < 15; ++x) {
        const bool inside = (x - 7) * (x - 7) + (y - 7) * (y - 7) <= 49;
        coin.at(x, y) = inside ? 0xD4A017u + static_cast<uint32_t>(x * 3) : 0xFFFFFFu;
        mask.at(x, y) = inside ? 0xFFFFFFu : 0u;
      }
    }
    writeFile("coin.bmp", encodeBmp24(coin));
    writeFile("coinmask.bmp", encodeBmp1(mask));
  }
  ~CoinFolder() {
    clearSpriteCache();
    std::filesystem::current_path(previous_, ignored_);
  }
  CoinFolder(const CoinFolder&) = delete;
  CoinFolder& operator=(const CoinFolder&) = delete;

 private:
  std::error_code ignored_;
  std::filesystem::path previous_;
};

Canvas& benchCanvas() {
  static Canvas canvas;
  if (!canvas.attached()) canvas.attachBuffer(1200, 800);
  return canvas;
}

void coinCachedInFrame(benchmark::State& state) {
  const CoinFolder folder;
  Canvas& canvas = benchCanvas();
  clearSpriteCache();
  beginSpriteFrame();
  int32_t i = 0;
  for (auto _ : state) {
    canvas.drawSprite(100 + i % 200, 150 + (i / 200) % 350, "coin.bmp", "coinmask.bmp", 15, 15);
    ++i;
  }
  endSpriteFrame();
  benchmark::DoNotOptimize(canvas.pixels[0]);
}
BENCHMARK(coinCachedInFrame);

void coinByIdInFrame(benchmark::State& state) {
  const CoinFolder folder;
  Canvas& canvas = benchCanvas();
  clearSpriteCache();
  beginSpriteFrame();
  int32_t i = 0;
  for (auto _ : state) {
    drawSprite(canvas, SpriteId::FallingCoin, 100 + i % 200, 150 + (i / 200) % 350);
    ++i;
  }
  endSpriteFrame();
  benchmark::DoNotOptimize(canvas.pixels[0]);
}
BENCHMARK(coinByIdInFrame);

void coinCachedStatPerCall(benchmark::State& state) {
  const CoinFolder folder;
  Canvas& canvas = benchCanvas();
  clearSpriteCache();
  endSpriteFrame();
  for (auto _ : state) canvas.drawSprite(300, 300, "coin.bmp", "coinmask.bmp", 15, 15);
  benchmark::DoNotOptimize(canvas.pixels[0]);
}
BENCHMARK(coinCachedStatPerCall);

void coinUncached(benchmark::State& state) {
  const CoinFolder folder;
  Canvas& canvas = benchCanvas();
  endSpriteFrame();
  for (auto _ : state) {
    clearSpriteCache();
    canvas.drawSprite(300, 300, "coin.bmp", "coinmask.bmp", 15, 15);
  }
  benchmark::DoNotOptimize(canvas.pixels[0]);
}
BENCHMARK(coinUncached);

// One frame's coin pass at its most crowded: 5000 coins in one frame.
void frameOf5000Coins(benchmark::State& state) {
  const CoinFolder folder;
  Canvas& canvas = benchCanvas();
  clearSpriteCache();
  for (auto _ : state) {
    beginSpriteFrame();
    for (int32_t i = 0; i < 5000; ++i) {
      canvas.drawSprite(100 + (i % 70) * 3, 150 + (i / 70) * 4, "coin.bmp", "coinmask.bmp", 15, 15);
    }
    endSpriteFrame();
  }
  benchmark::DoNotOptimize(canvas.pixels[0]);
}
BENCHMARK(frameOf5000Coins)->Unit(benchmark::kMicrosecond);

void frameOf5000CoinsById(benchmark::State& state) {
  const CoinFolder folder;
  Canvas& canvas = benchCanvas();
  clearSpriteCache();
  for (auto _ : state) {
    beginSpriteFrame();
    for (int32_t i = 0; i < 5000; ++i) {
      drawSprite(canvas, SpriteId::FallingCoin, 100 + (i % 70) * 3, 150 + (i / 70) * 4);
    }
    endSpriteFrame();
  }
  benchmark::DoNotOptimize(canvas.pixels[0]);
}
BENCHMARK(frameOf5000CoinsById)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
