// The how-to-play panel drawn over the machine with the game's own sprites:
// the keys, credits and payouts, the bonus coin, the gate and the reel's
// eight cells with their prizes, the lamp rows and the jackpot, the magician
// and the sweeper. It is drawn into the window's overlay, never into the
// game's back buffer.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"
#include "shell/common/input_core.h"

// The panel in machine (client) pixels.
inline constexpr int32_t kPanelLeft = 4;
inline constexpr int32_t kPanelTop = 4;
inline constexpr int32_t kPanelRight = 380;
inline constexpr int32_t kPanelBottom = 387;

// Draws the panel into `overlay` (at least kPanelRight x kPanelBottom),
// reading the sprites from the working directory; `scratch` is a canvas the
// panel may draw its pieces into first. A missing sprite leaves its place
// empty; the text is always there. The last lines name the host's own keys
// (the page has no quit, and a tap drops a coin).
void drawHowToPlay(Canvas& overlay, Canvas& scratch, InputHost host = InputHost::Desktop);
