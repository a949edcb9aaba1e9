// The coin sprites of a coin pass, drawn in one batch at the pass's end.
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
// The coin pass draws nothing but coin sprites between its first and last,
// so the batch holds every sprite drawn in that span. A file is looked up
// once per flush, where drawing each coin would have looked it up first
// (the sprite cache checks a file once per frame anyway).
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "graphics/game_sprites.h"
#include "machine/coin_pass.h"
#include "machine/fast_engine.h"

namespace {

constexpr int32_t kSide = kCoinSize;
static_assert(kSide <= 16, "a sprite row's coverage bits fit in 32 bits");
// Coverage bits: pixel p of a row is bit 2p (colour) and 2p + 1 (top byte).
constexpr uint32_t kColourBit = 1, kTopBit = 2;
constexpr uint32_t kRowBits = static_cast<uint32_t>((uint64_t{1} << (2 * kSide)) - 1);

struct QueuedCoin {
  int32_t x;
  int32_t y;
  uint8_t lying;
  uint16_t rows;  // the sprite rows to draw, bit r for row r
};

// Per sprite row, in coverage bits: the groups a pixel changes, and the
// groups it sets to a constant.
struct RowMasks {
  std::array<uint32_t, kSide> changes{};
  std::array<uint32_t, kSide> fixes{};
};

// A coin sprite as the flushes know it. The masks are worked out from the
// pictures once per decode of them (the sprite cache numbers each decode),
// not once per flush.
struct Kind {
  SpriteId sprite = SpriteId::FallingCoin;
  bool looked = false;  // looked up in this flush
  bool drawable = false;
  SpritePair pictures;  // the pictures the masks were worked out from
  RowMasks masks;
  // The masks shifted by 0, 2, 4 and 6 bits: a coin at canvas column x has
  // its coverage bits from bit 2x on, that is from bit 2 (x % 4) of byte
  // x / 4 of the coverage row.
  std::array<std::array<uint64_t, kSide>, 4> changesAt{};
  std::array<std::array<uint64_t, kSide>, 4> fixesAt{};
};

// Enough for every slot to draw twice (a falling coin that lands, a paid-out
// coin); a fuller batch is flushed early, which is still exact.
constexpr size_t kQueueSize = 2 * kCoinSlots + 64;

struct Batch {
  std::array<QueuedCoin, kQueueSize> coins;
  size_t count = 0;
  // The bounds of the queued coins' top-left corners.
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The flush's coins that have rows to draw (one entry more than the queue,
  // for the write before the first).
  std::array<uint16_t, kQueueSize + 1> shown;
  Canvas* canvas = nullptr;
  // The coverage bitmap over the box the flush's coins cover on the canvas,
  // from column originX (a multiple of four: a byte holds four pixels) and
  // row originY on, `stride` bytes per row (eight more than a row needs, so
  // a sprite row is always read and written as one 8-byte word). The
  // machine's box is a fraction of the canvas, so the bitmap stays in the
  // nearest cache.
  std::vector<uint8_t> cover;
  int32_t originX = 0, originY = 0;
  int32_t stride = 0;
};
Batch batch;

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
void fitCoverage(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Batch& b = batch;
  b.originX = left & ~3;
  b.originY = top;
  b.stride = (2 * (right - b.originX) + 7) / 8 + 8;
  const size_t size = static_cast<size_t>(b.stride) * static_cast<size_t>(bottom - top);
  if (b.cover.size() < size) b.cover.resize(size);
  std::memset(b.cover.data(), 0, size);
}

bool onCanvas(const QueuedCoin& q, const Canvas& canvas) {
  return int64_t{q.x} + kSide > 0 && q.x < canvas.width && int64_t{q.y} + kSide > 0 &&
         q.y < canvas.height;
}

uint64_t loadWord(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

void storeWord(uint8_t* at, uint64_t word) {
  std::memcpy(at, &word, sizeof word);
}

// The rows of coin q that change what the coins drawn after it leave, given
// the coverage of those coins; adds q's own fixed pixels to the coverage.
// `changes` and `fixes` are the coin's row masks placed in the word read at
// its first column.
uint16_t showingRows(uint8_t* row, int32_t firstRow, int32_t lastRow, const uint64_t* changes,
                     const uint64_t* fixes) {
  const int32_t stride = batch.stride;
  uint32_t show = 0;
  for (int32_t r = firstRow; r < lastRow; ++r, row += stride) {
    const uint64_t word = loadWord(row);
    show |= static_cast<uint32_t>((changes[r] & ~word) != 0) << r;
    // Pixels that fix a group also change it, so a covered row adds nothing.
    storeWord(row, word | fixes[r]);
  }
  return static_cast<uint16_t>(show);
}

// Two words at once (an SSE2 register on x86-64, SIMD128 in the browser).
typedef uint64_t Words2 __attribute__((vector_size(16)));

// Whether coin rows placed at `row` change nothing the coverage leaves
// uncovered. Under a crowded field most coins are hidden, and this test
// only loads; a coin that is hidden needs no store either, as the pixels
// it fixes are among those it changes.
bool hiddenWhole(const uint8_t* row, const uint64_t* changes) {
  const std::ptrdiff_t stride = batch.stride;
  Words2 uncovered{0, 0};
#pragma GCC unroll 8
  for (int32_t r = 0; r + 1 < kSide; r += 2) {
    const Words2 words{loadWord(row + r * stride), loadWord(row + (r + 1) * stride)};
    const Words2 rowChanges{changes[r], changes[r + 1]};
    uncovered |= rowChanges & ~words;
  }
  uint64_t last = 0;
  if constexpr (kSide % 2 != 0) last = changes[kSide - 1] & ~loadWord(row + (kSide - 1) * stride);
  return (uncovered[0] | uncovered[1] | last) == 0;
}

// The same for a coin wholly on the canvas, every row at once.
uint16_t showingAllRows(uint8_t* row, const uint64_t* changes, const uint64_t* fixes) {
  const std::ptrdiff_t stride = batch.stride;
  if (hiddenWhole(row, changes)) return 0;
  uint32_t show = 0;
#pragma GCC unroll 16
  for (int32_t r = 0; r < kSide; ++r) {
    uint8_t* const at = row + r * stride;
    const uint64_t word = loadWord(at);
    show |= static_cast<uint32_t>((changes[r] & ~word) != 0) << r;
    storeWord(at, word | fixes[r]);
  }
  return static_cast<uint16_t>(show);
}

uint16_t showingRows(const QueuedCoin& q, const Kind& kind, const Canvas& canvas) {
  Batch& b = batch;
  const int32_t firstRow = std::max(0, -q.y);
  const int32_t lastRow = std::min(kSide, canvas.height - q.y);
  const int64_t left = std::max(q.x, 0);
  uint8_t* row = b.cover.data() +
                 static_cast<std::ptrdiff_t>(q.y + firstRow - b.originY) * b.stride +
                 (2 * (left - b.originX)) / 8;
  const int32_t shift = static_cast<int32_t>((2 * left) % 8);
  if (q.x >= 0 && int64_t{q.x} + kSide <= canvas.width) {
    if (firstRow == 0 && lastRow == kSide) {
      return showingAllRows(row, kind.changesAt[shift / 2].data(), kind.fixesAt[shift / 2].data());
    }
    return showingRows(row, firstRow, lastRow, kind.changesAt[shift / 2].data(),
                       kind.fixesAt[shift / 2].data());
  }
  // A coin across the left or right edge: only its columns on the canvas.
  // Column c lies at canvas column x + c; past the left edge the bits of
  // the columns left of the canvas are dropped, so the first visible column
  // lands on canvas column 0.
  uint32_t visible = kRowBits;
  const int64_t inside = int64_t{canvas.width} - q.x;
  if (inside < kSide) visible &= static_cast<uint32_t>((uint64_t{1} << (2 * inside)) - 1);
  const int32_t drop = q.x < 0 ? 2 * -q.x : 0;
  std::array<uint64_t, kSide> changes{}, fixes{};
  for (int32_t r = 0; r < kSide; ++r) {
    changes[r] = (uint64_t{kind.masks.changes[r] & visible} >> drop) << shift;
    fixes[r] = (uint64_t{kind.masks.fixes[r] & visible} >> drop) << shift;
  }
  return showingRows(row, firstRow, lastRow, changes.data(), fixes.data());
}

void flushBatch() {
  Batch& b = batch;
  Canvas& canvas = *b.canvas;
  const size_t count = b.count;
  b.count = 0;
  b.canvas = nullptr;
  if (count == 0 || !canvas.attached()) return;

  static std::array<Kind, 2> kinds = [] {
    std::array<Kind, 2> both{};
    both[0].sprite = coinSprite(false);
    both[1].sprite = coinSprite(true);
    return both;
  }();
  for (Kind& kind : kinds) kind.looked = false;
  // Look the files up in the order the coins would have: at the first coin
  // of each kind that lies on the canvas.
  for (size_t n = 0, looked = 0; n < count && looked < kinds.size(); ++n) {
    const QueuedCoin& q = b.coins[n];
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
      for (int32_t at = 0; at < 4; ++at) {
        for (int32_t r = 0; r < kSide; ++r) {
          kind.changesAt[at][r] = uint64_t{kind.masks.changes[r]} << (2 * at);
          kind.fixesAt[at][r] = uint64_t{kind.masks.fixes[r]} << (2 * at);
        }
      }
    }
  }
  // A kind no coin on the canvas has is not drawn.
  for (Kind& kind : kinds) kind.drawable = kind.looked && kind.drawable;
  if (!kinds[0].drawable && !kinds[1].drawable) return;

  // The coverage spans the queued coins' box on the canvas (a coin off the
  // canvas or of a kind not drawn may widen it; that only costs bytes).
  const auto clip = [](int64_t v, int32_t limit) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit));
  };
  const int32_t left = clip(b.minX, canvas.width),
                right = clip(int64_t{b.maxX} + kSide, canvas.width);
  const int32_t top = clip(b.minY, canvas.height),
                bottom = clip(int64_t{b.maxY} + kSide, canvas.height);
  if (left >= right || top >= bottom) return;
  fitCoverage(left, top, right, bottom);

  // Last to first: which rows of each coin still show. The coins with rows
  // to draw are listed from the back of `shown` forward, in queue order,
  // without a branch on whether a coin shows (under a crowded field most do
  // not, in no pattern a branch could learn).
  size_t first = count + 1;
  const auto walk = [&](auto rowsOf) {
    for (size_t n = count; n-- > 0;) {
      QueuedCoin& q = b.coins[n];
      q.rows = rowsOf(q);
      b.shown[first - 1] = static_cast<uint16_t>(n);
      first -= q.rows != 0 ? 1 : 0;
    }
  };
  const bool everyKindDrawn =
      (kinds[0].drawable || !kinds[0].looked) && (kinds[1].drawable || !kinds[1].looked);
  if (everyKindDrawn && b.minX >= 0 && int64_t{b.maxX} + kSide <= canvas.width && b.minY >= 0 &&
      int64_t{b.maxY} + kSide <= canvas.height) {
    // Every coin wholly on the canvas and drawn (a kind no coin on the
    // canvas has is a kind no coin has): the common case.
    walk([&](const QueuedCoin& q) {
      const Kind& kind = kinds[q.lying];
      const int32_t shift = (q.x - b.originX) % 4;
      uint8_t* const row = b.cover.data() +
                           static_cast<std::ptrdiff_t>(q.y - b.originY) * b.stride +
                           (q.x - b.originX) / 4;
      return showingAllRows(row, kind.changesAt[shift].data(), kind.fixesAt[shift].data());
    });
  } else {
    walk([&](const QueuedCoin& q) -> uint16_t {
      const Kind& kind = kinds[q.lying];
      return kind.drawable && onCanvas(q, canvas) ? showingRows(q, kind, canvas) : 0;
    });
  }

  // First to last: the rows that show.
  for (size_t at = first; at <= count; ++at) {
    const QueuedCoin& q = b.coins[b.shown[at]];
    const Kind& kind = kinds[q.lying];
    canvas.drawSpriteRows(q.x, q.y, kind.pictures.image, kind.pictures.mask, kSide, kSide, q.rows);
  }
}

}  // namespace

void FastEngine::queueCoinSprite(Canvas& canvas, int32_t x, int32_t y, bool lying) {
  Batch& b = batch;
  if (!canvas.attached()) return;  // nothing would be drawn or looked up
  if (b.canvas != &canvas || b.count == kQueueSize) {
    if (b.canvas != nullptr) flushBatch();
    b.canvas = &canvas;
  }
  if (b.count == 0) {
    b.minX = b.maxX = x;
    b.minY = b.maxY = y;
  }
  b.minX = std::min(b.minX, x);
  b.maxX = std::max(b.maxX, x);
  b.minY = std::min(b.minY, y);
  b.maxY = std::max(b.maxY, y);
  b.coins[b.count++] = QueuedCoin{x, y, static_cast<uint8_t>(lying ? 1 : 0), 0};
}

void FastEngine::flushCoinSprites(Canvas& canvas) {
  if (batch.canvas == &canvas) flushBatch();
}
