#include "shell/common/status_marks.h"

namespace {

void tile(Canvas& c, const CanvasRect& r) {
  c.setPen(1, 230, 180, 40);
  c.setBrush(16, 20, 56);
  c.drawRect(r.left, r.top, r.right, r.bottom);
}

void bar(Canvas& c, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  c.setPen(1, 255, 255, 255);
  c.setBrush(255, 255, 255);
  c.drawRect(left, top, right, bottom);
}

// Two upright bars.
void pauseSign(Canvas& c, const CanvasRect& r) {
  bar(c, r.left + 5, r.top + 4, r.left + 8, r.bottom - 4);
  bar(c, r.right - 8, r.top + 4, r.right - 5, r.bottom - 4);
}

// A speaker (a box and a cone) struck out in red.
void mutedSign(Canvas& c, const CanvasRect& r) {
  bar(c, r.left + 3, r.top + 7, r.left + 6, r.bottom - 7);
  for (int32_t i = 0; i < 4; ++i) {
    bar(c, r.left + 6 + i, r.top + 6 - i, r.left + 7 + i, r.bottom - 6 + i);
  }
  c.setPen(2, 230, 40, 40);
  c.drawLine(r.left + 11, r.top + 5, r.right - 3, r.bottom - 5);
  c.drawLine(r.right - 3, r.top + 5, r.left + 11, r.bottom - 5);
}

}  // namespace

int32_t markCount(bool paused, bool muted) {
  return (paused ? 1 : 0) + (muted ? 1 : 0);
}

CanvasRect marksRect(int32_t count) {
  if (count <= 0) return {kMarksRight, kMarkTop, kMarksRight, kMarkTop};
  return {kMarksRight - count * kMarkSize, kMarkTop, kMarksRight, kMarkTop + kMarkSize};
}

void drawStatusMarks(Canvas& canvas, int32_t left, int32_t top, bool paused, bool muted) {
  // Right to left from the strip's right end.
  int32_t right = left + markCount(paused, muted) * kMarkSize;
  if (muted) {
    const CanvasRect r = {right - kMarkSize, top, right, top + kMarkSize};
    tile(canvas, r);
    mutedSign(canvas, r);
    right -= kMarkSize;
  }
  if (paused) {
    const CanvasRect r = {right - kMarkSize, top, right, top + kMarkSize};
    tile(canvas, r);
    pauseSign(canvas, r);
  }
}
