// The machine geometry the pictures are drawn to, relative to the machine
// origin (machineX, machineY): x to the right, y forward (toward the player).
// Every placement in the art is derived from these lines, so the pictures
// line up with where the game draws them and with what its coins do.
#pragma once

#include <cstdint>

namespace geo {

// The machine origin in the 1200 x 800 frame (used only by the mock frame).
inline constexpr int32_t kMachineX = 100;
inline constexpr int32_t kMachineY = 150;
inline constexpr int32_t kFrameWidth = 1200;
inline constexpr int32_t kFrameHeight = 800;

inline constexpr int32_t kCoinSize = 15;

// Where the game draws each sprite (top-left corner, relative to the origin) and its size.
inline constexpr int32_t kBackX = 1, kBackY = -130, kBackWidth = 215, kBackHeight = 368;
inline constexpr int32_t kBaseX = 0, kBaseY = 0, kBaseWidth = 217, kBaseHeight = 240;
inline constexpr int32_t kTopX = 26, kTopY = -130, kTopWidth = 165, kTopHeight = 162;
inline constexpr int32_t kGateY = -10, kGateWidth = 25, kGateHeight = 20;
inline constexpr int32_t kGateLeftmostX = 26;  // gate sprite left edge at gateOffset 0
inline constexpr int32_t kGateMaxOffset = 144;
inline constexpr int32_t kFigureX = 90, kFigureY = 90, kFigureWidth = 46, kFigureHeight = 84;
inline constexpr int32_t kBonusDx = -3, kBonusDy = -24, kBonusWidth = 22, kBonusHeight = 39;

// The pusher stroke and the pusher bar, which is drawn stretched with the stroke.
inline constexpr int32_t kStrokeMin = -4, kStrokeMax = 1;
constexpr int32_t barX(int32_t stroke) {
  return 14 - stroke;
}
constexpr int32_t barY(int32_t stroke) {
  return 4 * stroke + 20;
}
constexpr int32_t barWidth(int32_t stroke) {
  return 2 * stroke + 189;
}
constexpr int32_t barHeight(int32_t stroke) {
  return 4 * stroke + 103;
}
// The bar is stored at its largest drawn size.
inline constexpr int32_t kBarWidth = barWidth(kStrokeMax);    // 191
inline constexpr int32_t kBarHeight = barHeight(kStrokeMax);  // 107

// Lines of the simulation.
inline constexpr int32_t kLeftChuteX = 60;
inline constexpr int32_t kRightChuteX = 138;
inline constexpr int32_t kSpawnY = -140;
inline constexpr int32_t kDeckBack = 25;
constexpr int32_t deckEdge(int32_t stroke) {
  return 8 * stroke + 103;
}
constexpr int32_t fieldLine(int32_t stroke) {
  return 8 * stroke + 118;
}
inline constexpr int32_t kPayoutLine = 193;
inline constexpr int32_t kTrayTop = 193;                      // paid coins are drawn from here
inline constexpr int32_t kTrayBottom = 193 + 39 + kCoinSize;  // ... to here (exclusive)
inline constexpr int32_t kDeckCoinLeft = 16, kDeckCoinRight = 185 + kCoinSize;

// The lamp meter: lamp i of row r is the 15 x 15 box at
// (kLampLeft + kLampStep*i, kLampTop + kLampStep*r).
inline constexpr int32_t kLampLeft = 42, kLampTop = -77, kLampSize = 15, kLampStep = 19;
inline constexpr int32_t kLampsPerRow = 7, kLampRows = 2;

// The prize reel: cell p of the row in play spans kReelLeft + kReelCell*p ..
// kReelLeft + kReelCell*(p+1), kReelRowTop .. kReelRowTop + kReelCell; the game
// draws its 3-pixel frame on those border lines.
inline constexpr int32_t kReelLeft = 40, kReelCell = 17, kReelCells = 8;
inline constexpr int32_t kReelRowTop = -66 + kReelCell * 2;  // reel row 2, the one in play

// The cabinet walls, a choice of the art: the field lies between them.
inline constexpr int32_t kWallLeft = 1, kWallRight = 216;    // outer faces
inline constexpr int32_t kFieldLeft = 9, kFieldRight = 208;  // inner faces
inline constexpr int32_t kPayoutLipTop = kPayoutLine - 7;    // chrome lip of the edge

}  // namespace geo
