// The machine's geometry and the rules' timings: every position, size and
// period the game draws and moves by, named once. Positions of the machine
// are relative to its origin (machineX, machineY); x runs to the right, y
// forward (toward the player and the payout edge).
#pragma once

#include <cstdint>

// The back buffer every frame is drawn into.
inline constexpr int32_t kFrameWidth = 1200;
inline constexpr int32_t kFrameHeight = 800;

// One tick of the machine.
inline constexpr int32_t kTickMilliseconds = 200;
