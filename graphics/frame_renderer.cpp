#include "graphics/frame_renderer.h"

#include "graphics/fast_paths.h"
#include "graphics/game_sprites.h"

namespace {

// The operations every renderer draws one by one.
void drawOp(const FrameList& frame, size_t n, Canvas& canvas) {
  const DrawOp& op = frame.ops()[n];
  switch (op.kind) {
    case DrawOpKind::ClearBlack:
      canvas.clearBlack();
      break;
    case DrawOpKind::Backdrop:
      for (const BackdropSprite& s : frame.backdrop())
        drawSprite(canvas, s.sprite, s.x, s.y, s.width, s.height);
      break;
    case DrawOpKind::Sprite:
      drawSprite(canvas, op.sprite, op.x, op.y, op.a, op.b);
      break;
    case DrawOpKind::TextStyle:
      canvas.setTextStyle(op.x, op.r, op.g, op.bl);
      break;
    case DrawOpKind::Text:
      canvas.drawText(op.x, op.y, frame.text(op.text));
      break;
    case DrawOpKind::Pen:
      canvas.setPen(op.x, op.r, op.g, op.bl);
      break;
    case DrawOpKind::Brush:
      canvas.setBrush(op.r, op.g, op.bl);
      break;
    case DrawOpKind::Line:
      canvas.drawLine(op.x, op.y, op.a, op.b);
      break;
    case DrawOpKind::Ellipse:
      canvas.drawEllipse(op.x, op.y, op.a, op.b);
      break;
    case DrawOpKind::Coins: {
      const CoinRun run = frame.run(n);
      for (size_t k = 0; k < run.size(); ++k) {
        const FrameCoin c = run[k];
        drawSprite(canvas, c.lying ? SpriteId::LyingCoin : SpriteId::FallingCoin, c.x, c.y);
      }
      break;
    }
  }
}

// A clear followed by a backdrop whose first sprite is the back picture at
// its own size: nothing is drawn between them, and the back picture is drawn
// as its own mask, so every pixel of its box becomes the picture's whatever
// was there. Those pixels need no clearing, as long as the picture draws at
// all. The sprite cache checks the file once per frame: the backdrop then
// finds what this lookup found.
bool clearAroundBack(const FrameList& frame, Canvas& canvas) {
  constexpr SpriteFiles kBack = spriteFiles(SpriteId::Back);
  if (frame.backdrop().empty()) return false;
  const BackdropSprite& back = frame.backdrop().front();
  if (back.sprite != SpriteId::Back || back.width != kBack.width || back.height != kBack.height)
    return false;
  SpritePair pictures;
  if (!lookupSprite(SpriteId::Back, kBack.width, kBack.height, pictures)) return false;
  canvas.clearBlackAround(back.x, back.y, int64_t{back.x} + kBack.width,
                          int64_t{back.y} + kBack.height);
  return true;
}

}  // namespace

void drawFramePlain(const FrameList& frame, Canvas& canvas) {
  for (size_t n = 0; n < frame.ops().size(); ++n) drawOp(frame, n, canvas);
}

FastRenderer::FastRenderer() : coins_(makeCoinRunBatch()), backdrop_(makeBackdropBoxes()) {}
FastRenderer::~FastRenderer() = default;

void FastRenderer::draw(const FrameList& frame, Canvas& canvas) {
  paths_ = {};
  const std::span<const DrawOp> ops = frame.ops();
  for (size_t n = 0; n < ops.size(); ++n) {
    const DrawOp& op = ops[n];
    const bool backdropNext = n + 1 < ops.size() && ops[n + 1].kind == DrawOpKind::Backdrop;
    if (op.kind == DrawOpKind::ClearBlack && backdropNext && canvas.attached()) {
      // The backdrop is composed over black: so only right after a clear.
      if (clearAroundBack(frame, canvas)) {
        paths_.fastClear = true;
      } else {
        canvas.clearBlack();
      }
      composeBackdrop(*backdrop_, frame.backdrop(), canvas, paths_);
      ++n;
    } else if (op.kind == DrawOpKind::Coins) {
      drawCoinRun(*coins_, frame.run(n), canvas, paths_);
    } else {
      drawOp(frame, n, canvas);
    }
  }
}
