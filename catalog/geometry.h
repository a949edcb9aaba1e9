// The machine's geometry: every position, size and period the game draws and
// moves by, named once. Positions of the machine are relative to its origin
// (kMachineX, kMachineY); x runs to the right, y forward (toward the player
// and the payout edge). The game, its tests and the asset generator, which
// paints its pictures to these lines, all read them from here.
//
// catalog/ is the leaf below every other layer: headers only (this one, the
// sprite table catalog/sprites.h, the cue table catalog/cues.h, the window's
// catalog/window.h and the key codes catalog/keys.h), which include nothing
// of ours.
#pragma once

#include <cstdint>

#include "catalog/sprites.h"

// The back buffer every frame is drawn into.
inline constexpr int32_t kFrameWidth = 1200;
inline constexpr int32_t kFrameHeight = 800;

// One tick of the machine.
inline constexpr int32_t kTickMilliseconds = 200;

// The machine's origin in the frame.
inline constexpr int32_t kMachineX = 100;
inline constexpr int32_t kMachineY = 150;

// A coin is a square of this side; (x, y) of a coin is its top-left corner.
inline constexpr int32_t kCoinSize = 15;
static_assert(spriteFiles(SpriteId::FallingCoin).width == kCoinSize &&
              spriteFiles(SpriteId::FallingCoin).height == kCoinSize &&
              spriteFiles(SpriteId::LyingCoin).width == kCoinSize &&
              spriteFiles(SpriteId::LyingCoin).height == kCoinSize);

// The backdrop: the top-left corners of its sprites. The jackpot banner
// covers the top panel exactly.
inline constexpr int32_t kBackX = 1, kBackY = -130;
inline constexpr int32_t kBaseX = 0, kBaseY = 0;
inline constexpr int32_t kTopX = 26, kTopY = -130;

// The pusher's stroke counter runs through kStrokeMin..kStrokeMax, from
// kStrokeStart; each half-stroke moves the deck and its coins kStrokePixels
// forward or back. The bar is
// drawn stretched with it: 2 pixels wider and 4 taller per step, so its front
// edge runs 5 pixels in front of the pusher face (fieldLine).
inline constexpr int32_t kStrokeMin = -4, kStrokeMax = 1, kStrokeStart = -3;
inline constexpr int32_t kStrokePixels = 8;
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
// The bar's picture is stored at its largest drawn size.
static_assert(spriteFiles(SpriteId::Bar).width == barWidth(kStrokeMax) &&
              spriteFiles(SpriteId::Bar).height == barHeight(kStrokeMax));

// The lines of the coins' road: the chutes' x, where a coin appears, the
// drift line (a coin at or above it may pause and drifts sideways), the deck's
// back wall (where a falling coin lands), the deck's front edge and the pusher
// face (both moving kStrokePixels per stroke step) and the payout line.
inline constexpr int32_t kLeftChuteX = 60;
inline constexpr int32_t kRightChuteX = 138;
inline constexpr int32_t kSpawnY = -140;
inline constexpr int32_t kDriftLineY = -66;
inline constexpr int32_t kDeckBack = 25;
constexpr int32_t deckEdgeAt(int32_t stroke) {
  return kStrokePixels * stroke + 103;
}
constexpr int32_t fieldLineAt(int32_t stroke) {
  return kStrokePixels * stroke + 118;
}
inline constexpr int32_t kPayoutLine = 193;

// A falling coin gains this much speed per falling tick; above the drift line
// it drifts by up to kDriftReach pixels either way.
inline constexpr int32_t kFallAcceleration = 6;
inline constexpr int32_t kDriftReach = 10;

// The coin shower spreads its coins over every x from one chute to the other.
inline constexpr int32_t kShowerSpread = kRightChuteX - kLeftChuteX + 1;

// A paid coin is drawn once in the tray, its top at one of kTrayRows rows
// from the payout line on.
inline constexpr int32_t kTrayTop = kPayoutLine;
inline constexpr int32_t kTrayRows = 40;
inline constexpr int32_t kTrayBottom = kTrayTop + kTrayRows - 1 + kCoinSize;  // exclusive

// The set-up's coins: kSetupFieldCoins in front of the pusher face, over
// kSetupFieldSpread x positions from kSetupFieldLeft and kSetupFieldDepth rows
// from fieldLine; the rest on the deck over the deck coins' x range and
// kSetupDeckDepth rows from the back wall.
inline constexpr int32_t kSetupFieldCoins = 100, kSetupDeckCoins = 100;
inline constexpr int32_t kSetupCoins = kSetupFieldCoins + kSetupDeckCoins;  // the lowest slots
inline constexpr int32_t kSetupFieldLeft = 20, kSetupFieldSpread = 160, kSetupFieldDepth = 50;
inline constexpr int32_t kSetupDeckDepth = 80;
// Coins laid on the deck: top-left x from kDeckCoinLeft over kDeckCoinSpread
// positions.
inline constexpr int32_t kDeckCoinLeft = 16, kDeckCoinSpread = 170;
inline constexpr int32_t kDeckCoinRight = kDeckCoinLeft + kDeckCoinSpread - 1 + kCoinSize;

// The gate: its sprite's top edge, and its left edge at offset 0. The offset
// moves kGateStep per tick and turns back once it reaches kGateTurnOffset, so
// it runs between 0 and kGateMaxOffset.
inline constexpr int32_t kGateY = -10;
inline constexpr int32_t kGateLeftmostX = 26;
inline constexpr int32_t kGateStep = 12;
inline constexpr int32_t kGateTurnOffset = 140;
inline constexpr int32_t kGateMaxOffset =
    (kGateTurnOffset + kGateStep - 1) / kGateStep * kGateStep;  // 144
// The window a falling coin is caught in: its top edge strictly inside the
// band, its whole width inside the mouth, which spans the gate's sprite.
inline constexpr int32_t kGateBandTop = -25, kGateBandBottom = 15;  // both exclusive
inline constexpr int32_t kGateMouthWidth = 25;
static_assert(spriteFiles(SpriteId::Gate).width == kGateMouthWidth);

// The prize reel: cell p of row r spans kReelLeft + kReelCell*p ..
// kReelLeft + kReelCell*(p+1) and kReelTop + kReelCell*r .. kReelTop +
// kReelCell*(r+1); the frame is drawn on those border lines, in row
// kReelRowInPlay.
inline constexpr int32_t kReelLeft = 40, kReelTop = -66, kReelCell = 17, kReelCells = 8;
inline constexpr int32_t kReelRowInPlay = 2;
inline constexpr int32_t kReelRowTop = kReelTop + kReelCell * kReelRowInPlay;

// The lamp meter: lamp i of row r is the kLampSize box at
// (kLampLeft + kLampStep*i, kLampTop + kLampStep*r).
inline constexpr int32_t kLampLeft = 42, kLampTop = -77, kLampSize = 15, kLampStep = 19;
inline constexpr int32_t kLampsPerRow = 7, kLampRows = 2;

// The HUD, at fixed frame positions whatever the origin: the caption and the
// credits, each with its text height.
inline constexpr int32_t kCaptionX = 5, kCaptionY = 10, kCaptionTextHeight = 14;
inline constexpr int32_t kCreditsX = 5, kCreditsY = 50, kCreditsTextHeight = 16;

// The bonus marker's top-left corner relative to its coin's: its bottom edge
// lies on the coin's and it rises 24 pixels above it.
inline constexpr int32_t kBonusMarkerDx = -3, kBonusMarkerDy = -24;
// A bonus coin appears on frame row kBonusCoinFrameY (whatever the origin),
// far behind the pusher, at one of kBonusCoinSpread x positions from
// kBonusCoinLeft.
inline constexpr int32_t kBonusCoinFrameY = 1;
inline constexpr int32_t kBonusCoinLeft = 7, kBonusCoinSpread = 180;

// The magician's place, and the sweeper's row. The sweeper walks
// kSweeperStride pixels per unit of the clean event's countdown; it stands at
// the origin's x when the countdown is kSweeperAtOriginTimer.
inline constexpr int32_t kMagicianX = 90, kFigureY = 90;
inline constexpr int32_t kSweeperStride = 10;
inline constexpr int32_t kSweeperAtOriginTimer = 35;

// The cabinet's walls, a choice of the pictures: the field lies between
// their inner faces, and a chrome lip runs along the payout edge.
inline constexpr int32_t kWallLeft = 1, kWallRight = 216;    // outer faces
inline constexpr int32_t kFieldLeft = 9, kFieldRight = 208;  // inner faces
inline constexpr int32_t kPayoutLipTop = kPayoutLine - 7;
