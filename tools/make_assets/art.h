// The sprites of the machine and the shared palette they are painted with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graphics/bitmap.h"
#include "tools/make_assets/raster.h"

// One picture the game reads: an image file and its mask file (the same name
// for pictures the game draws opaque, which then have no mask bitmap).
struct SpriteArt {
  std::string imageFile;
  std::string maskFile;
  Bitmap image;
  Bitmap mask;  // empty when imageFile == maskFile
  bool opaque() const { return imageFile == maskFile; }
};

// Every sprite of the game, in the order of the frame's layers.
std::vector<SpriteArt> drawAllSprites();

// The groups of sprites (one file each).
Bitmap drawBack();
SpritePair drawBase();
SpritePair drawBar();
Bitmap drawTopPanel(bool jackpot);
SpritePair drawGate();
SpritePair drawFallingCoin();
SpritePair drawLyingCoin();
SpritePair drawBonusMarker();
SpritePair drawMagician();
SpritePair drawSweeper(int step);

// The brushed chrome of the pusher deck at a machine position; the top panel
// paints the back of the deck under its apron with it.
Rgb deckSurfaceAt(double machineXPos, int32_t machineYRow);

// The palette: one look for the whole machine.
namespace pal {
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kChromeDark{78, 86, 102};
inline constexpr Rgb kChromeLight{238, 242, 250};
inline constexpr Rgb kChromeMid{160, 168, 184};
inline constexpr Rgb kCabinet{14, 12, 34};
inline constexpr Rgb kAcrylic{52, 34, 120};
inline constexpr Rgb kAcrylicDeep{22, 14, 62};
inline constexpr Rgb kFieldBack{20, 34, 82};
inline constexpr Rgb kFieldFront{34, 58, 122};
inline constexpr Rgb kTray{8, 8, 18};
inline constexpr Rgb kPanelTop{150, 18, 36};
inline constexpr Rgb kPanelBottom{70, 6, 22};
inline constexpr Rgb kPlate{26, 8, 16};
inline constexpr Rgb kGold{255, 206, 64};
inline constexpr Rgb kGoldLight{255, 246, 196};
inline constexpr Rgb kGoldDeep{196, 132, 20};
inline constexpr Rgb kGoldDark{104, 64, 8};
inline constexpr Rgb kRed{226, 24, 40};
inline constexpr Rgb kRedDark{120, 6, 18};
inline constexpr Rgb kLampOff{84, 10, 18};
inline constexpr Rgb kLampOffDark{34, 4, 8};
inline constexpr Rgb kReelDark{8, 10, 26};
inline constexpr Rgb kReelLight{44, 50, 92};
inline constexpr Rgb kPurple{120, 44, 186};
inline constexpr Rgb kPurpleDark{52, 14, 92};
inline constexpr Rgb kSkin{246, 206, 166};
inline constexpr Rgb kInk{24, 16, 20};
inline constexpr Rgb kGlow{70, 255, 130};
}  // namespace pal

// Pixel-font text on a layer; the outlined form draws a 1-pixel ring in `outline` first.
void paintText(Layer& layer, std::string_view text, int32_t x, int32_t y, int32_t scale, Rgb color);
void paintTextOutlined(Layer& layer, std::string_view text, int32_t x, int32_t y, int32_t scale,
                       Rgb color, Rgb outline);
// x at which text of that scale is centred on cx.
int32_t centredTextX(std::string_view text, double cx, int32_t scale);
