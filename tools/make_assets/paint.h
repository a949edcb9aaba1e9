// What every painter of the game's sprites shares: the palette, text in the
// pixel font, and the sizes the game draws the sprites at.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/geometry.h"
#include "catalog/sprites.h"
#include "tools/make_assets/raster.h"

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

// The size each picture is painted at: the one the game draws it at. The
// figures (magician and sweeper) share one size.
inline constexpr int32_t kBackWidth = spriteFiles(SpriteId::Back).width;
inline constexpr int32_t kBackHeight = spriteFiles(SpriteId::Back).height;
inline constexpr int32_t kBaseWidth = spriteFiles(SpriteId::Base).width;
inline constexpr int32_t kBaseHeight = spriteFiles(SpriteId::Base).height;
inline constexpr int32_t kBarWidth = spriteFiles(SpriteId::Bar).width;
inline constexpr int32_t kBarHeight = spriteFiles(SpriteId::Bar).height;
inline constexpr int32_t kTopWidth = spriteFiles(SpriteId::Top).width;
inline constexpr int32_t kTopHeight = spriteFiles(SpriteId::Top).height;
inline constexpr int32_t kGateWidth = spriteFiles(SpriteId::Gate).width;
inline constexpr int32_t kGateHeight = spriteFiles(SpriteId::Gate).height;
inline constexpr int32_t kBonusWidth = spriteFiles(SpriteId::Bonus).width;
inline constexpr int32_t kBonusHeight = spriteFiles(SpriteId::Bonus).height;
inline constexpr int32_t kFigureWidth = spriteFiles(SpriteId::Magic).width;
inline constexpr int32_t kFigureHeight = spriteFiles(SpriteId::Magic).height;
static_assert(spriteFiles(SpriteId::Congratulation).width == kTopWidth &&
              spriteFiles(SpriteId::Congratulation).height == kTopHeight);
static_assert(spriteFiles(SpriteId::Clean).width == kFigureWidth &&
              spriteFiles(SpriteId::Clean).height == kFigureHeight &&
              spriteFiles(SpriteId::Clean2).width == kFigureWidth &&
              spriteFiles(SpriteId::Clean2).height == kFigureHeight);
