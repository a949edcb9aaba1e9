// One frame as the tick decided it: its draw operations in drawing order,
// each with every position, size, colour and text already worked out, so a
// renderer (graphics/frame_renderer.h) draws it without reading the machine
// and without taking a random number. The tick fills it; the game's
// programs hand it to the fast renderer, tests also to the plain one.
//
// The coins of a coin pass are one operation: a run of the coin list (their
// corners and sprites), which the fast renderer draws as one batch. The
// backdrop is one operation too, over the backdrop's own list of sprites.
// Every list is a fixed array sized for the most one tick draws, so filling
// one takes no allocation; an append past a bound is dropped.
//
// A frame that is not `drawing` takes no operation at all: a caller that
// shows no frames (the runner without pictures, a server) clears the flag
// and the tick pays nothing for the frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "catalog/sprites.h"

// One sprite of the backdrop.
struct BackdropSprite {
  int32_t x = 0;
  int32_t y = 0;
  SpriteId sprite = SpriteId::Back;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const BackdropSprite&) const = default;
};
inline constexpr int32_t kMaxBackdropSprites = 5;

enum class DrawOpKind : uint8_t {
  ClearBlack,  // the whole canvas black
  Backdrop,    // the backdrop's sprites, in their order
  Sprite,      // sprite at (x, y), a by b pixels
  TextStyle,   // text height x, colour r, g, b
  Text,        // text `text` at (x, y)
  Pen,         // pen width x, colour r, g, b
  Brush,       // brush colour r, g, b
  Line,        // from (x, y) to (a, b), end point left out
  Ellipse,     // in the box (x, y) .. (a, b), right and bottom left out
  Coins,       // a run of the coin list from coin x on (FrameList::run)
};

struct DrawOp {
  DrawOpKind kind{};
  SpriteId sprite{};  // Sprite only
  uint8_t text = 0;   // Text: which of the frame's texts
  int32_t x = 0, y = 0, a = 0, b = 0;
  int32_t r = 0, g = 0, bl = 0;
  bool operator==(const DrawOp&) const = default;
};

// The coin sprites of a frame: a coin's top-left corner and whether it lies
// (else it falls).
struct FrameCoin {
  int32_t x = 0;
  int32_t y = 0;
  bool lying = false;
  bool operator==(const FrameCoin&) const = default;
};

// Coins of the list: their corners and kinds in arrays of their own, which
// the fast renderer reads in tight loops.
struct CoinRun {
  const int32_t* x = nullptr;
  const int32_t* y = nullptr;
  const uint8_t* lying = nullptr;  // 1: lying, 0: falling
  size_t count = 0;
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  FrameCoin operator[](size_t n) const { return {x[n], y[n], lying[n] != 0}; }
};

class FrameList {
 public:
  // Every slot drawn twice in one pass (a falling coin that lands, a
  // paid-out coin), and some to spare; the other operations of a frame are
  // a few dozen, and one per bonus coin.
  static constexpr size_t kMaxCoins = 2 * 5000 + 64;
  static constexpr size_t kMaxOps = 512;
  static constexpr size_t kMaxTexts = 8;
  static constexpr size_t kTextSize = 32;

  // False: nothing is recorded (see the top of this file).
  bool drawing = true;

  std::span<const DrawOp> ops() const { return {ops_.data(), opCount_}; }
  CoinRun coins() const { return {coinX_.data(), coinY_.data(), coinLying_.data(), coinCount_}; }
  std::span<const BackdropSprite> backdrop() const { return {backdrop_.data(), backdropCount_}; }
  const char* text(size_t n) const { return texts_[n].data(); }
  // The coins of the Coins operation ops()[n]: from its first up to the
  // first of the next run, or the end of the list.
  CoinRun run(size_t n) const {
    const auto first = static_cast<size_t>(ops_[n].x);
    size_t end = coinCount_;
    for (size_t k = n + 1; k < opCount_; ++k) {
      if (ops_[k].kind == DrawOpKind::Coins) {
        end = static_cast<size_t>(ops_[k].x);
        break;
      }
    }
    return {coinX_.data() + first, coinY_.data() + first, coinLying_.data() + first, end - first};
  }

  // Empties the list for a new frame.
  void reset() {
    opCount_ = 0;
    coinCount_ = 0;
    backdropCount_ = 0;
    textCount_ = 0;
    coinRunOpen_ = false;
  }

  void clearBlack() { op({DrawOpKind::ClearBlack}); }
  // The frame's one backdrop (a second call replaces the sprites of the first).
  void backdrop(std::span<const BackdropSprite> sprites) {
    if (!drawing) return;
    backdropCount_ = 0;
    for (const BackdropSprite& s : sprites) {
      if (backdropCount_ < backdrop_.size()) backdrop_[backdropCount_++] = s;
    }
    op({DrawOpKind::Backdrop});
  }
  void sprite(SpriteId id, int32_t x, int32_t y, int32_t width, int32_t height) {
    DrawOp o{DrawOpKind::Sprite};
    o.sprite = id;
    o.x = x;
    o.y = y;
    o.a = width;
    o.b = height;
    op(o);
  }
  void sprite(SpriteId id, int32_t x, int32_t y) {
    const SpriteFiles& files = spriteFiles(id);
    sprite(id, x, y, files.width, files.height);
  }
  void textStyle(int32_t height, int32_t red, int32_t green, int32_t blue) {
    op({DrawOpKind::TextStyle, SpriteId{}, 0, height, 0, 0, 0, red, green, blue});
  }
  // Text of at most kTextSize - 1 bytes (a longer one is cut there).
  void text(int32_t x, int32_t y, const char* s) {
    if (!drawing || textCount_ == texts_.size()) return;
    std::array<char, kTextSize>& t = texts_[textCount_];
    const size_t length = strnlen(s, kTextSize - 1);
    std::memcpy(t.data(), s, length);
    t[length] = '\0';
    op({DrawOpKind::Text, SpriteId{}, static_cast<uint8_t>(textCount_++), x, y});
  }
  void pen(int32_t width, int32_t red, int32_t green, int32_t blue) {
    op({DrawOpKind::Pen, SpriteId{}, 0, width, 0, 0, 0, red, green, blue});
  }
  void brush(int32_t red, int32_t green, int32_t blue) {
    op({DrawOpKind::Brush, SpriteId{}, 0, 0, 0, 0, 0, red, green, blue});
  }
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    op({DrawOpKind::Line, SpriteId{}, 0, x1, y1, x2, y2});
  }
  void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    op({DrawOpKind::Ellipse, SpriteId{}, 0, left, top, right, bottom});
  }

  // A coin sprite; coins one after another with nothing between them make
  // one run. A full pass queues thousands, so this stays inline and small.
  void coin(int32_t x, int32_t y, bool lying) {
    if (!drawing || coinCount_ == kMaxCoins) return;
    if (!coinRunOpen_) [[unlikely]] {
      if (opCount_ == kMaxOps) return;
      coinRunOpen_ = true;
      ops_[opCount_++] = {DrawOpKind::Coins, SpriteId{}, 0, static_cast<int32_t>(coinCount_)};
    }
    coinX_[coinCount_] = x;
    coinY_[coinCount_] = y;
    coinLying_[coinCount_] = lying ? 1 : 0;
    ++coinCount_;
  }

 private:
  void op(const DrawOp& o) {
    if (!drawing || opCount_ == kMaxOps) return;
    coinRunOpen_ = false;
    ops_[opCount_++] = o;
  }

  size_t opCount_ = 0;
  size_t coinCount_ = 0;
  size_t backdropCount_ = 0;
  size_t textCount_ = 0;
  bool coinRunOpen_ = false;
  std::array<DrawOp, kMaxOps> ops_;
  std::array<int32_t, kMaxCoins> coinX_;
  std::array<int32_t, kMaxCoins> coinY_;
  std::array<uint8_t, kMaxCoins> coinLying_;
  std::array<BackdropSprite, kMaxBackdropSprites> backdrop_;
  std::array<std::array<char, kTextSize>, kMaxTexts> texts_;
};
