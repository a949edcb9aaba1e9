#include "shell/common/about_box.h"

#include <algorithm>

namespace {

// Places inside the box (box pixels; the client area starts below the caption).
constexpr int32_t kClientX = 1;
constexpr int32_t kClientY = 1 + kAboutCaptionHeight;
constexpr CanvasRect kIconPlace = {kClientX + 24, kClientY + 102, kClientX + 56, kClientY + 134};
constexpr CanvasRect kVersionPlace = {kClientX + 73, kClientY + 96, kClientX + 283, kClientY + 112};
constexpr CanvasRect kNoticePlace = {kClientX + 73, kClientY + 116, kClientX + 252, kClientY + 132};
constexpr CanvasRect kOkPlace = {kClientX + 282, kClientY + 110, kClientX + 327, kClientY + 132};
constexpr CanvasRect kClosePlace = {kAboutWidth - 1 - 34, 1, kAboutWidth - 1, kClientY};
constexpr int32_t kTextHeight = 12;
constexpr int32_t kFace = 240;  // the dialog face colour (240, 240, 240)

bool inside(const CanvasRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void fill(Canvas& c, const CanvasRect& r, int32_t red, int32_t green, int32_t blue) {
  c.setPen(1, red, green, blue);
  c.setBrush(red, green, blue);
  c.drawRect(r.left, r.top, r.right, r.bottom);
}

// A static text control: its face-coloured box, then the text at its top-left.
void drawStatic(Canvas& c, const CanvasRect& r, const char* text) {
  fill(c, r, kFace, kFace, kFace);
  c.setTextStyle(kTextHeight, 0, 0, 0);
  c.drawText(r.left, r.top + 2, text);
}

void drawIcon(Canvas& c, const IconPicture& icon, int32_t left, int32_t top) {
  for (int32_t y = 0; y < icon.size; ++y) {
    for (int32_t x = 0; x < icon.size; ++x) {
      const size_t at = static_cast<size_t>(y) * icon.size + x;
      const int32_t cx = left + x;
      const int32_t cy = top + y;
      if (icon.opaque[at] == 0 || cx < 0 || cy < 0 || cx >= c.width || cy >= c.height) continue;
      c.pixels[cy * c.width + cx] = icon.pixels[at];
    }
  }
}

}  // namespace

void openAbout(AboutBox& box, Canvas& aboutCanvas, uint64_t nowMs) {
  aboutCanvas.attachBuffer(kAboutBandWidth, kAboutBandHeight);
  openAboutBox(box, nowMs);
}

bool aboutTimer(AboutBox& box, Canvas& aboutCanvas, uint64_t nowMs) {
  if (!aboutTimerFires(box, nowMs)) return false;
  aboutCanvas.clearBlack();
  return true;
}

void drawAbout(Canvas& overlay, const Canvas& aboutCanvas, const IconPicture* icon) {
  // Frame, white caption with the box's title and its close button.
  fill(overlay, {0, 0, kAboutWidth, kAboutHeight}, 100, 100, 100);
  fill(overlay, {1, 1, kAboutWidth - 1, kClientY}, 255, 255, 255);
  overlay.setTextStyle(kTextHeight, 0, 0, 0);
  overlay.drawText(8, 6, kAboutCaption);
  overlay.setPen(1, 0, 0, 0);
  const int32_t cx = (kClosePlace.left + kClosePlace.right) / 2;
  const int32_t cy = (kClosePlace.top + kClosePlace.bottom) / 2;
  overlay.drawLine(cx - 5, cy - 5, cx + 6, cy + 6);
  overlay.drawLine(cx + 5, cy - 5, cx - 6, cy + 6);
  fill(overlay, {kClientX, kClientY, kClientX + kAboutClientWidth, kClientY + kAboutClientHeight},
       kFace, kFace, kFace);

  // The box's surface at the client area's top-left, cut at the box's edge.
  if (aboutCanvas.attached()) {
    const int32_t w = std::min({aboutCanvas.width, kAboutClientWidth, kAboutBandWidth});
    const int32_t h = std::min({aboutCanvas.height, kAboutClientHeight, kAboutBandHeight});
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        overlay.pixels[(kClientY + y) * overlay.width + kClientX + x] = aboutCanvas.pixelAt(x, y);
      }
    }
  }

  // The controls paint themselves over the band.
  if (icon != nullptr) drawIcon(overlay, *icon, kIconPlace.left, kIconPlace.top);
  drawStatic(overlay, kVersionPlace, kAboutVersion);
  drawStatic(overlay, kNoticePlace, kAboutNotice);
  overlay.setPen(1, 0, 120, 215);  // the default button's blue frame
  overlay.setBrush(225, 225, 225);
  overlay.drawRect(kOkPlace.left, kOkPlace.top, kOkPlace.right, kOkPlace.bottom);
  overlay.setTextStyle(kTextHeight, 0, 0, 0);
  overlay.drawText((kOkPlace.left + kOkPlace.right) / 2 - 6, kOkPlace.top + 5, "OK");
}

AboutPart aboutPartAt(int32_t x, int32_t y) {
  const int32_t bx = x - kAboutLeft;
  const int32_t by = y - kAboutTop;
  if (inside(kOkPlace, bx, by)) return AboutPart::Ok;
  if (inside(kClosePlace, bx, by)) return AboutPart::Close;
  return AboutPart::None;
}
