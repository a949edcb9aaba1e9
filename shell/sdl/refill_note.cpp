#include "shell/sdl/refill_note.h"

#include <string>

namespace {

// Centred over the machine's cabinet, above the pusher.
constexpr int32_t kMachineMiddle = 208;
constexpr int32_t kTitleHeight = 24;
constexpr int32_t kLineHeight = 16;

// A dark box with a gold frame, `width` across, centred.
void box(Canvas& overlay, int32_t top, int32_t width, int32_t height) {
  overlay.setPen(2, 230, 180, 40);
  overlay.setBrush(16, 20, 56);
  overlay.drawRect(kMachineMiddle - width / 2, top, kMachineMiddle + width / 2, top + height);
}

// Half-width letters are half the text height wide.
int32_t textWidth(const std::string& text, int32_t height) {
  return static_cast<int32_t>(text.size()) * height / 2;
}

}  // namespace

void drawRefillNote(Canvas& overlay, int32_t credits, const RefillClock& clock) {
  const RefillShow show = refillShow(credits, clock);
  if (show == RefillShow::None) return;
  const std::string when = "1 medal in " + refillCountdownText(credits, clock);
  if (show == RefillShow::OutOfMedals) {
    const std::string title = "OUT OF MEDALS";
    const int32_t top = 120;
    box(overlay, top, textWidth(title, kTitleHeight) + 32, kTitleHeight + kLineHeight + 20);
    overlay.setTextStyle(kTitleHeight, 255, 220, 64);
    overlay.drawText(kMachineMiddle - textWidth(title, kTitleHeight) / 2, top + 6, title.c_str());
    overlay.setTextStyle(kLineHeight, 255, 255, 255);
    overlay.drawText(kMachineMiddle - textWidth(when, kLineHeight) / 2, top + 10 + kTitleHeight,
                     when.c_str());
    return;
  }
  // The countdown: one small line over the tray at the foot of the machine.
  const std::string line = "+" + when;
  const int32_t top = 356;
  box(overlay, top, textWidth(line, kLineHeight) + 16, kLineHeight + 8);
  overlay.setTextStyle(kLineHeight, 255, 255, 255);
  overlay.drawText(kMachineMiddle - textWidth(line, kLineHeight) / 2, top + 4, line.c_str());
}
