#include "shell/common/about_box.h"

#include "shell/common/panel_font.h"

namespace {

// Places inside the box (box pixels). The caption is as tall as the close
// button, which fills its right end; OK sits at the bottom right.
constexpr int32_t kFrame = 2;
constexpr int32_t kTitleHeight = kAboutButtonLeast + kFrame;
constexpr CanvasRect kClosePlace = {kAboutWidth - kFrame - kAboutButtonLeast, kFrame,
                                    kAboutWidth - kFrame, kFrame + kAboutButtonLeast};
constexpr CanvasRect kOkPlace = {kAboutWidth - 10 - 96, kAboutHeight - 8 - kAboutButtonLeast,
                                 kAboutWidth - 10, kAboutHeight - 8};
constexpr int32_t kIconLeft = 14;
constexpr int32_t kIconTop = kTitleHeight + 12;
constexpr int32_t kTextLeft = 58;

// The panels' colours.
constexpr uint32_t kGold = 0x00E6B428;
constexpr uint32_t kTitleGold = 0x00FFDC40;
constexpr uint32_t kText = 0x00FFFFFF;

void fill(Canvas& c, const CanvasRect& r, uint32_t color) {
  const auto part = [color](int32_t shift) { return static_cast<int32_t>(color >> shift & 0xFF); };
  c.setPen(1, part(16), part(8), part(0));
  c.setBrush(part(16), part(8), part(0));
  c.drawRect(r.left, r.top, r.right, r.bottom);
}

// A dark tile with a gold frame `width` pixels wide.
void framed(Canvas& c, const CanvasRect& r, uint32_t inside, int32_t width) {
  fill(c, r, kGold);
  fill(c, {r.left + width, r.top + width, r.right - width, r.bottom - width}, inside);
}

bool inside(const CanvasRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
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

CanvasRect inClient(const CanvasRect& r) {
  return {r.left + kAboutLeft, r.top + kAboutTop, r.right + kAboutLeft, r.bottom + kAboutTop};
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
  (void)aboutCanvas;
  // The panel: gold frame, dark blue face, a darker caption under a gold rule.
  framed(overlay, {0, 0, kAboutWidth, kAboutHeight}, 0x00101438, kFrame);
  fill(overlay, {kFrame, kFrame, kAboutWidth - kFrame, kTitleHeight}, 0x000A0C24);
  fill(overlay, {kFrame, kTitleHeight, kAboutWidth - kFrame, kTitleHeight + 1}, kGold);
  // The caption at the 12-pixel cell the page's glyph table holds it at.
  overlay.setTextStyle(12, 255, 220, 64);
  overlay.drawText(14, kFrame + (kAboutButtonLeast - 12) / 2, kAboutCaption);

  // The close button: a tile with a white cross.
  framed(overlay, kClosePlace, 0x00182060, 1);
  const int32_t cx = (kClosePlace.left + kClosePlace.right) / 2;
  const int32_t cy = (kClosePlace.top + kClosePlace.bottom) / 2;
  overlay.setPen(3, 255, 255, 255);
  overlay.drawLine(cx - 9, cy - 9, cx + 9, cy + 9);
  overlay.drawLine(cx + 9, cy - 9, cx - 9, cy + 9);

  if (icon != nullptr) drawIcon(overlay, *icon, kIconLeft, kIconTop);
  drawPanelText(overlay, kTextLeft, kIconTop, kAboutVersion, kText);
  drawPanelText(overlay, kTextLeft, kIconTop + 18, kAboutNotice, kText);

  // OK: the default button, with a double gold frame.
  framed(overlay, kOkPlace, 0x00182060, 2);
  const int32_t okWidth = panelTextWidth("OK", 2);
  drawPanelText(overlay, (kOkPlace.left + kOkPlace.right - okWidth) / 2,
                (kOkPlace.top + kOkPlace.bottom) / 2 - kPanelCellHeight, "OK", kTitleGold, 2);
  overlay.markAllDrawn();
}

CanvasRect aboutButtonRect(AboutPart part) {
  switch (part) {
    case AboutPart::Ok:
      return inClient(kOkPlace);
    case AboutPart::Close:
      return inClient(kClosePlace);
    default:
      return {};
  }
}

AboutPart aboutPartAt(int32_t x, int32_t y) {
  if (inside(aboutButtonRect(AboutPart::Ok), x, y)) return AboutPart::Ok;
  if (inside(aboutButtonRect(AboutPart::Close), x, y)) return AboutPart::Close;
  return AboutPart::None;
}
