// A run of coin sprites of a frame list, drawn in one batch.
//
// A sprite pixel turns the back buffer pixel D into (D | mask) & image. Bit
// by bit that is one of three things: 0 (image bit 0), 1 (mask and image bits
// 1) or D's bit kept (mask bit 0, image bit 1). So a pixel whose bits are all
// set to a constant by a later sprite shows nothing of what was there before
// it, whatever the earlier sprites did; and a sprite pixel that keeps all of
// D's bits changes nothing.
//
// The batch uses this per pixel, in two groups of bits: the colour (the low
// 24 bits) and the top byte. Going from the last sprite of the pass to the
// first, it keeps a coverage bitmap of the back buffer with two bits per
// pixel: whether a sprite already passed sets the pixel's colour, and
// whether one sets its top byte, to a constant. A sprite row none of whose
// pixels changes a group that is not covered has no effect on the frame and
// is not drawn. Then the rows left
// are drawn in the pass's order. The pictures are whatever the files hold,
// so a replaced bitmap with an unusual mask is judged by its own pixels.
//
// A run holds the coins drawn one after another with nothing between them
// (the coin pass's, in the game). A file is looked up once per run, where
// drawing each coin would have looked it up first (the sprite cache checks a
// file once per frame anyway).
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/fast_paths.h"
#include "graphics/nonzero_rows.h"

namespace {

constexpr int32_t kSide = spriteFiles(SpriteId::FallingCoin).width;
static_assert(spriteFiles(SpriteId::LyingCoin).width == kSide &&
              spriteFiles(SpriteId::FallingCoin).height == kSide &&
              spriteFiles(SpriteId::LyingCoin).height == kSide);
static_assert(kSide <= 16, "a sprite row's coverage bits fit in 32 bits, its rows in 16 bytes");
// Coverage bits: pixel p of a row is bit 2p (colour) and 2p + 1 (top byte).
constexpr uint32_t kColourBit = 1, kTopBit = 2;
constexpr uint32_t kRowBits = static_cast<uint32_t>((uint64_t{1} << (2 * kSide)) - 1);

// The coverage bitmap is kept in columns four pixels wide, a byte per row
// (two bits per pixel), each column's rows one after another: so the rows
// of a coin in one column are one 16-byte word. A coin at x % 4 == s has
// its bits from bit 2s of its first column on, across five columns.
constexpr int32_t kCoinColumns = (2 * (kSide + 3) + 7) / 8;
// Room around the covered box: a coin across an edge of the canvas is read
// and written in whole words too, with the bits of its pixels off the
// canvas left out.
constexpr int32_t kPadColumns = kCoinColumns, kPadRows = 16;

// Byte r: a coin's row r in one coverage column.
typedef uint8_t Rows16 __attribute__((vector_size(16)));
using CoinColumns = std::array<Rows16, kCoinColumns>;

Rows16 loadRows(const uint8_t* at) {
  Rows16 rows;
  std::memcpy(&rows, at, sizeof rows);
  return rows;
}

void storeRows(uint8_t* at, Rows16 rows) {
  std::memcpy(at, &rows, sizeof rows);
}

// Bit r set for each byte r of `rows` that is not zero.
uint16_t nonzeroRows(Rows16 rows) {
  uint8_t bytes[16];
  std::memcpy(bytes, &rows, sizeof bytes);
  return nonzeroBytes(bytes);
}

// A coin of the run.
struct QueuedCoin {
  int32_t x;
  int32_t y;
  int32_t lying;
};

// Per sprite row, in coverage bits: the groups a pixel changes, and the
// groups it sets to a constant.
struct RowMasks {
  std::array<uint32_t, kSide> changes{};
  std::array<uint32_t, kSide> fixes{};
};

// Row masks laid out in coverage columns for a coin at x % 4 == s, only
// rows firstRow up to lastRow and the columns whose bits `visible` keeps.
CoinColumns byColumns(const std::array<uint32_t, kSide>& rowBits, int32_t s, uint32_t visible,
                      int32_t firstRow, int32_t lastRow) {
  CoinColumns columns{};
  for (int32_t r = firstRow; r < lastRow; ++r) {
    const uint64_t bits = uint64_t{rowBits[r] & visible} << (2 * s);
    for (int32_t c = 0; c < kCoinColumns; ++c)
      columns[c][r] = static_cast<uint8_t>(bits >> (8 * c));
  }
  return columns;
}

// A coin sprite as the runs know it. The masks are worked out from the
// pictures once per decode of them (the sprite cache numbers each decode),
// not once per flush.
struct Kind {
  SpriteId sprite = SpriteId::FallingCoin;
  bool looked = false;  // looked up in this run
  bool drawable = false;
  SpritePair pictures;  // the pictures the masks were worked out from
  RowMasks masks;
  // The masks by columns for a coin wholly on the canvas, at x % 4 == 0,
  // 1, 2 and 3.
  std::array<CoinColumns, 4> changesAt{};
  std::array<CoinColumns, 4> fixesAt{};
};

struct Batch {
  // The run's coins that have rows to draw and those rows (one entry more
  // than the longest run, for the write before the first).
  std::array<Canvas::BatchedSprite, FrameList::kMaxCoins + 1> shown;
  // The coverage bitmap over the box the run's coins cover on the canvas:
  // column c holds canvas columns originX + 4c up to four more (originX is
  // a multiple of four), row r canvas row originY + r; byte (c + kPadColumns)
  // * columnStride + r + kPadRows. The machine's box is a fraction of the
  // canvas, so the bitmap stays in the nearest cache.
  std::vector<uint8_t> cover;
  int32_t originX = 0, originY = 0;
  int32_t columnStride = 0;
};

RowMasks masksOf(const SpritePair& p) {
  RowMasks r;
  for (int32_t row = 0; row < kSide; ++row) {
    for (int32_t col = 0; col < kSide; ++col) {
      const uint32_t m = p.mask[row * kSide + col];
      const uint32_t c = p.image[row * kSide + col];
      // A bit is kept (mask 0, image 1) or set to a constant: so the bits
      // a pixel changes are the ones it fixes.
      const uint32_t fixed = m | ~c;
      uint32_t changes = 0, fixes = 0;
      if ((fixed & 0x00FFFFFFu) != 0) changes |= kColourBit;
      if ((fixed & 0xFF000000u) != 0) changes |= kTopBit;
      if ((fixed & 0x00FFFFFFu) == 0x00FFFFFFu) fixes |= kColourBit;
      if ((fixed & 0xFF000000u) == 0xFF000000u) fixes |= kTopBit;
      r.changes[row] |= changes << (2 * col);
      r.fixes[row] |= fixes << (2 * col);
    }
  }
  return r;
}

// Makes the coverage bitmap cover the canvas box [left, right) x [top,
// bottom), cleared; it grows only when a larger box first comes (not per
// tick).
void fitCoverage(Batch& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  b.originX = left & ~3;
  b.originY = top;
  b.columnStride = (bottom - top) + 2 * kPadRows;
  const int32_t columns = (right - b.originX + 3) / 4 + 2 * kPadColumns;
  const size_t size = static_cast<size_t>(b.columnStride) * static_cast<size_t>(columns);
  if (b.cover.size() < size) b.cover.resize(size);
  std::memset(b.cover.data(), 0, size);
}

bool onCanvas(const QueuedCoin& q, const Canvas& canvas) {
  return int64_t{q.x} + kSide > 0 && q.x < canvas.width && int64_t{q.y} + kSide > 0 &&
         q.y < canvas.height;
}

// The coverage bytes of a coin on the canvas with top-left (x, y): the
// first of its columns' rows. Sets `s` to x's place in that column.
uint8_t* coverageAt(Batch& b, int32_t x, int32_t y, int32_t& s) {
  // x - originX is more than -kSide, so this is never negative.
  const auto padded = static_cast<uint32_t>(x - b.originX + 4 * kPadColumns);
  const auto column = static_cast<int32_t>(padded / 4);
  s = static_cast<int32_t>(padded % 4);
  return b.cover.data() + static_cast<std::ptrdiff_t>(column) * b.columnStride +
         (y - b.originY + kPadRows);
}

// The rows of a coin that change what the coins drawn after it leave, given
// the coverage of those coins, from its columns at `at`; adds the coin's
// own fixed pixels to the coverage. Under a crowded field most coins are
// hidden, and those need no store: the pixels a coin fixes are among those
// it changes.
uint16_t showingRows(std::ptrdiff_t stride, uint8_t* at, const CoinColumns& changes,
                     const CoinColumns& fixes) {
  std::array<Rows16, kCoinColumns> words;
  Rows16 uncovered{};
#pragma GCC unroll 8
  for (int32_t c = 0; c < kCoinColumns; ++c) {
    words[c] = loadRows(at + c * stride);
    uncovered |= changes[c] & ~words[c];
  }
  const uint16_t show = nonzeroRows(uncovered);
  if (show == 0) return 0;
#pragma GCC unroll 8
  for (int32_t c = 0; c < kCoinColumns; ++c) storeRows(at + c * stride, words[c] | fixes[c]);
  return show;
}

// The same for a coin that may lie across an edge of the canvas: only its
// pixels on the canvas count.
uint16_t showingRows(Batch& b, const QueuedCoin& q, const Kind& kind, const Canvas& canvas) {
  int32_t s = 0;
  uint8_t* const at = coverageAt(b, q.x, q.y, s);
  if (q.x >= 0 && int64_t{q.x} + kSide <= canvas.width && q.y >= 0 &&
      int64_t{q.y} + kSide <= canvas.height) {
    return showingRows(b.columnStride, at, kind.changesAt[s], kind.fixesAt[s]);
  }
  const int32_t firstRow = std::max(0, -q.y);
  const int32_t lastRow =
      static_cast<int32_t>(std::min<int64_t>(kSide, canvas.height - int64_t{q.y}));
  // Column c lies at canvas column x + c.
  uint32_t visible = 0;
  for (int32_t c = 0; c < kSide; ++c) {
    if (int64_t{q.x} + c >= 0 && int64_t{q.x} + c < canvas.width) visible |= uint32_t{3} << (2 * c);
  }
  return showingRows(b.columnStride, at,
                     byColumns(kind.masks.changes, s, visible, firstRow, lastRow),
                     byColumns(kind.masks.fixes, s, visible, firstRow, lastRow));
}

}  // namespace

// The two coin sprites (falling, lying) and the coverage of a run.
struct CoinRunBatch {
  std::array<Kind, 2> kinds = [] {
    std::array<Kind, 2> both{};
    both[0].sprite = SpriteId::FallingCoin;
    both[1].sprite = SpriteId::LyingCoin;
    return both;
  }();
  Batch batch;
};

CoinRunBatch* makeCoinRunBatch() {
  return new CoinRunBatch;
}

void FastRendererParts::operator()(CoinRunBatch* p) const {
  delete p;
}

void drawCoinRun(CoinRunBatch& run, const CoinRun& coins, Canvas& canvas, FastPaths& paths) {
  Batch& b = run.batch;
  std::array<Kind, 2>& kinds = run.kinds;
  const size_t count = std::min(coins.size(), FrameList::kMaxCoins);
  if (count == 0 || !canvas.attached()) return;
  const auto coin = [&](size_t n) { return QueuedCoin{coins.x[n], coins.y[n], coins.lying[n]}; };

  for (Kind& kind : kinds) kind.looked = false;
  // Look the files up in the order the coins would have: at the first coin
  // of each kind that lies on the canvas.
  for (size_t n = 0, looked = 0; n < count && looked < kinds.size(); ++n) {
    const QueuedCoin q = coin(n);
    Kind& kind = kinds[q.lying];
    if (kind.looked || !onCanvas(q, canvas)) continue;
    kind.looked = true;
    ++looked;
    SpritePair pictures;
    kind.drawable = lookupSprite(kind.sprite, kSide, kSide, pictures);
    const bool sameDecode = pictures.imageVersion == kind.pictures.imageVersion &&
                            pictures.maskVersion == kind.pictures.maskVersion;
    kind.pictures = pictures;
    if (kind.drawable && !sameDecode) {
      kind.masks = masksOf(kind.pictures);
      for (int32_t s = 0; s < 4; ++s) {
        kind.changesAt[s] = byColumns(kind.masks.changes, s, kRowBits, 0, kSide);
        kind.fixesAt[s] = byColumns(kind.masks.fixes, s, kRowBits, 0, kSide);
      }
    }
  }
  // A kind no coin on the canvas has is not drawn.
  for (Kind& kind : kinds) kind.drawable = kind.looked && kind.drawable;
  if (!kinds[0].drawable && !kinds[1].drawable) return;

  // The bounds of the run's top-left corners.
  int32_t minX = coins.x[0], maxX = minX, minY = coins.y[0], maxY = minY;
  for (size_t n = 1; n < count; ++n) {
    minX = std::min(minX, coins.x[n]);
    maxX = std::max(maxX, coins.x[n]);
    minY = std::min(minY, coins.y[n]);
    maxY = std::max(maxY, coins.y[n]);
  }
  // The coverage spans the run's box on the canvas (a coin off the
  // canvas or of a kind not drawn may widen it; that only costs bytes).
  const auto clip = [](int64_t v, int32_t limit) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit));
  };
  const int32_t left = clip(minX, canvas.width), right = clip(int64_t{maxX} + kSide, canvas.width);
  const int32_t top = clip(minY, canvas.height),
                bottom = clip(int64_t{maxY} + kSide, canvas.height);
  if (left >= right || top >= bottom) return;
  fitCoverage(b, left, top, right, bottom);
  paths.culledCoins = true;

  // Last to first: which rows of each coin still show. The coins with rows
  // to draw are listed from the back of `shown` forward, in queue order,
  // without a branch on whether a coin shows (under a crowded field most do
  // not, in no pattern a branch could learn).
  size_t first = count + 1;
  const auto walk = [&](auto rowsOf) {
    for (size_t n = count; n-- > 0;) {
      const QueuedCoin q = coin(n);
      const uint16_t rows = rowsOf(q);
      b.shown[first - 1] = Canvas::BatchedSprite{q.x, q.y, rows, q.lying};
      first -= rows != 0 ? 1 : 0;
    }
  };
  const bool everyKindDrawn =
      (kinds[0].drawable || !kinds[0].looked) && (kinds[1].drawable || !kinds[1].looked);
  if (everyKindDrawn && minX >= 0 && int64_t{maxX} + kSide <= canvas.width && minY >= 0 &&
      int64_t{maxY} + kSide <= canvas.height) {
    // Every coin wholly on the canvas and drawn (a kind no coin on the
    // canvas has is a kind no coin has): the common case.
    walk([&](const QueuedCoin& q) {
      const Kind& kind = kinds[q.lying];
      int32_t s = 0;
      uint8_t* const at = coverageAt(b, q.x, q.y, s);
      return showingRows(b.columnStride, at, kind.changesAt[s], kind.fixesAt[s]);
    });
    const uint32_t* const images[2] = {kinds[0].pictures.image, kinds[1].pictures.image};
    const uint32_t* const masks[2] = {kinds[0].pictures.mask, kinds[1].pictures.mask};
    canvas.drawSpriteBatch(b.shown.data() + first, count + 1 - first, images, masks, kSide, kSide);
    paths.spriteBatch = true;
    return;
  }
  walk([&](const QueuedCoin& q) -> uint16_t {
    const Kind& kind = kinds[q.lying];
    return kind.drawable && onCanvas(q, canvas) ? showingRows(b, q, kind, canvas) : 0;
  });
  // First to last: the rows that show, clipped to the canvas.
  for (size_t at = first; at <= count; ++at) {
    const Canvas::BatchedSprite& shownCoin = b.shown[at];
    const Kind& kind = kinds[shownCoin.picture];
    canvas.drawSpriteRows(shownCoin.x, shownCoin.y, kind.pictures.image, kind.pictures.mask, kSide,
                          kSide, shownCoin.rows);
  }
}
