// Canvas::drawSpriteRows on pictures in memory: every width, clip and choice
// of rows gives (D | mask) & image on exactly the chosen rows, with the
// blend eight pixels at a time where the processor has it and four at a
// time: each row width has its own ending in each. Canvas::drawSpriteBatch
// draws the same as drawSpriteRows for each of its sprites in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/nonzero_rows.h"

namespace {

constexpr int32_t kSide = 96;

// Neighbouring pixels differ, so a sprite drawn one pixel off shows up. The unsigned products may
// wrap, and the top byte stays zero.
uint32_t background(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) * 0x010307u + static_cast<uint32_t>(y) * 0x0B0D11u) & 0xFFFFFF;
}

// Different seeds give unrelated pictures. The masks are mixed bits rather than all or nothing, so
// both the OR and the AND of the blend affect the result.
std::vector<uint32_t> picture(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<uint32_t>((i + 1) * 0x9E3779B9u * seed) & 0xFFFFFF;
  }
  return pixels;
}

// Turns the wide blend off for the test's life where asked.
class BlendChoice {
 public:
  // The old setting is saved by the initialiser before the body changes it. The destructor puts it
  // back even when a failed ASSERT leaves the test early.
  explicit BlendChoice(bool wide) : before(wideSpriteBlend()) { setWideSpriteBlend(wide); }
  ~BlendChoice() { setWideSpriteBlend(before); }
  BlendChoice(const BlendChoice&) = delete;
  BlendChoice& operator=(const BlendChoice&) = delete;

 private:
  bool before;
};

TEST(SpriteRows, EveryWidthClipAndChoiceOfRowsGivesTheCompositeFormula) {
  struct Place {
    int32_t x, y;
  };
  const Place places[] = {{20, 30}, {-3, 40}, {kSide - 7, 50}, {10, -2}, {30, kSide - 3}};
  // Bit 63 stands for every row from 63 on: a sprite taller than 64 rows
  // takes the row-by-row path, with the rows past 63 drawn or not by it.
  const uint64_t choices[] = {~uint64_t{0}, 0x5555555555555555u,           uint64_t{1} << 14,
                              0b110u,       (uint64_t{1} << 63) | 0b1001u, 0};
  Canvas canvas;
  canvas.attachBuffer(kSide, kSide);
  for (const bool wide : {true, false}) {
    const BlendChoice blend(wide);
    if (wide && !wideSpriteBlend()) continue;  // the processor has no wide blend
    SCOPED_TRACE(wide ? "eight at a time" : "four at a time");
    for (int32_t width = 1; width <= 40; ++width) {
      for (const int32_t height : {1, 15, 20, 70}) {
        const std::vector<uint32_t> image = picture(width, height, 5);
        const std::vector<uint32_t> mask = picture(width, height, 11);
        for (const Place& place : places) {
          for (const uint64_t rows : choices) {
            SCOPED_TRACE(testing::Message() << width << "x" << height << " at " << place.x << ","
                                            << place.y << " rows " << std::hex << rows);
            for (int32_t y = 0; y < kSide; ++y) {
              for (int32_t x = 0; x < kSide; ++x) canvas.pixels[y * kSide + x] = background(x, y);
            }
            canvas.drawSpriteRows(place.x, place.y, image.data(), mask.data(), width, height, rows);
            for (int32_t y = 0; y < kSide; ++y) {
              for (int32_t x = 0; x < kSide; ++x) {
                const int32_t sx = x - place.x, sy = y - place.y;
                const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
                const bool chosen = inside && ((rows >> std::min(sy, 63)) & 1u) != 0;
                const size_t at = static_cast<size_t>(sy * width + sx);
                const uint32_t expected =
                    chosen ? (background(x, y) | mask[at]) & image[at] : background(x, y);
                ASSERT_EQ(canvas.pixelAt(x, y), expected) << x << "," << y;
              }
            }
          }
        }
      }
    }
  }
}

TEST(SpriteBatch, DrawsTheSameAsEachSpritesRowsInTurn) {
  using Sprite = Canvas::BatchedSprite;
  struct Case {
    const char* name;
    // One size serves both pictures and all sprites of a case; the batch call takes a single width
    // and height.
    int32_t width, height;
    std::vector<Sprite> sprites;
  };
  // Overlapping sprites show whether they are drawn in order; the sprites
  // across an edge take the clipped path.
  const std::vector<Case> cases = {
      {"coins inside, overlapping",
       15,
       15,
       {{20, 30, 0x7FFF, 0}, {25, 33, 0x0AF8, 1}, {21, 31, 0x4000, 0}, {70, 70, 1, 1}}},
      {"no rows between", 15, 15, {{10, 10, 0, 0}, {12, 12, 0x7FFC, 1}}},
      {"a sprite across the right edge", 15, 15, {{40, 40, 0x7FFF, 0}, {kSide - 5, 20, 0x0FFC, 1}}},
      {"a sprite across the top edge", 12, 20, {{-4, -6, 0xFFFFF, 1}, {30, 40, 0x20, 0}}},
      {"rows beyond the sprite and a third picture are left out",
       15,
       15,
       {{10, 10, 0x7FFF, 0}, {12, 12, 0xFFFF8001, 1}, {16, 16, 0x7FFF, 2}, {14, 14, 0x3, -1}}},
      {"wider than a coin", 24, 10, {{5, 5, 0x3FF, 0}, {9, 7, 0x1FE, 1}}},
  };
  // Both canvases start each case from the same background, so any difference comes from the way
  // the sprites were drawn.
  Canvas batched, each;
  batched.attachBuffer(kSide, kSide);
  each.attachBuffer(kSide, kSide);
  for (const bool wide : {true, false}) {
    const BlendChoice blend(wide);
    if (wide && !wideSpriteBlend()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (wide ? ", eight at a time" : ", four at a time"));
      const std::vector<uint32_t> images[2] = {picture(c.width, c.height, 5),
                                               picture(c.width, c.height, 7)};
      const std::vector<uint32_t> masks[2] = {picture(c.width, c.height, 11),
                                              picture(c.width, c.height, 13)};
      const uint32_t* const imagePointers[2] = {images[0].data(), images[1].data()};
      const uint32_t* const maskPointers[2] = {masks[0].data(), masks[1].data()};
      for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
          batched.pixels[y * kSide + x] = each.pixels[y * kSide + x] = background(x, y);
        }
      }
      batched.drawSpriteBatch(c.sprites.data(), c.sprites.size(), imagePointers, maskPointers,
                              c.width, c.height);
      for (const Sprite& sprite : c.sprites) {
        // The batch is expected to leave out a sprite whose picture is neither 0 nor 1, so the
        // reference skips it too; this also keeps 2 and -1 from indexing past the two pointers.
        if (sprite.picture != 0 && sprite.picture != 1) continue;
        // Rows count from the top of the sprite: 0xFFFF8001 on a sprite 15 high draws row 0 only,
        // as its other bits start at 15.
        each.drawSpriteRows(sprite.x, sprite.y, imagePointers[sprite.picture],
                            maskPointers[sprite.picture], c.width, c.height, sprite.rows);
      }
      for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
          // The whole canvas is compared, so stray pixels outside the sprites fail as well.
          ASSERT_EQ(batched.pixelAt(x, y), each.pixelAt(x, y)) << x << "," << y;
        }
      }
    }
  }
}

// The rows of a coverage word that show: both forms give bit r exactly for
// the bytes r that are not zero, whatever their bits (a byte of only its
// high bit, of only its low seven, a carry into the next byte).
TEST(NonzeroRows, BothFormsGiveTheBytesThatAreNotZero) {
  const auto expected = [](const uint8_t(&bytes)[16]) {
    uint32_t bits = 0;
    for (int r = 0; r < 16; ++r) bits |= uint32_t{bytes[r] != 0} << r;
    return static_cast<uint16_t>(bits);
  };
  std::vector<std::array<uint8_t, 16>> words(1);  // all zero
  for (int r = 0; r < 16; ++r) {
    for (const uint8_t value : {uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      std::array<uint8_t, 16> word{};
      word[r] = value;
      words.push_back(word);
      word.fill(0xFF);
      word[r] = 0;
      words.push_back(word);
    }
  }
  std::mt19937 random(7);
  for (int n = 0; n < 2000; ++n) {
    std::array<uint8_t, 16> word{};
    // Mostly zero bytes, as coverage words are.
    for (uint8_t& byte : word) byte = random() % 3 == 0 ? static_cast<uint8_t>(random()) : 0;
    words.push_back(word);
  }
  for (const auto& word : words) {
    uint8_t bytes[16];
    std::copy(word.begin(), word.end(), bytes);
    EXPECT_EQ(nonzeroBytesPortable(bytes), expected(bytes));
    EXPECT_EQ(nonzeroBytes(bytes), expected(bytes));
  }
}

}  // namespace
