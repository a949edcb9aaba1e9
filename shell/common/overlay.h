// What the window shows over the machine, composed in one client-sized
// canvas: the machine region of the game's back buffer, then the About box,
// the how-to-play panel, the PAUSE or DEMO banner and the paused and muted
// marks as they are open. The
// game's back buffer itself is never drawn on.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"
#include "shell/common/input_core.h"
#include "shell/common/stats_panel.h"

struct OverlayParts {
  const Canvas* about = nullptr;  // the whole About box, at (kAboutLeft, kAboutTop)
  bool howToPlay = false;
  const char* banner = nullptr;  // "PAUSE", "DEMO" or none
  InputHost host = InputHost::Desktop;  // whose keys the panel names

  const PlayStats* stats = nullptr;  // the stats panel, when open
  const Marks* marks = nullptr;      // the payout and prize marks showing at `tick`
  int64_t tick = 0;

  // The small paused and muted marks in the corner (status_marks.h).
  bool paused = false;
  bool muted = false;
};

// Whether anything but the corner marks is shown: only then is the view
// composed.
inline bool anyPanel(const OverlayParts& parts) {
  return parts.about != nullptr || parts.howToPlay || parts.banner != nullptr ||
         parts.stats != nullptr || (parts.marks != nullptr && anyMarks(*parts.marks, parts.tick));
}

inline bool anyOverlay(const OverlayParts& parts) {
  return anyPanel(parts) || parts.paused || parts.muted;
}

// Composes `overlay` (attached at the client size) from `game` and `parts`;
// `scratch` is a canvas the how-to-play panel may draw its pieces into.
void composeOverlay(Canvas& overlay, const Canvas& game, const OverlayParts& parts,
                    Canvas& scratch);

// A banner word in large letters on a dark box with a gold frame, centred
// over the machine at `top`.
void drawBanner(Canvas& overlay, const char* word, int32_t top);
