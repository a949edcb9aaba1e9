// make_assets: draws every picture, sound and icon of the game in code and
// writes them, the same bytes on every run.
//
//   make_assets --out DIR          the game's assets into DIR (icons under DIR/icons)
//   make_assets --sheet FILE.png   a contact sheet of every sprite, image and mask
//   make_assets --mock FILE.png    a mock frame of the machine [--stroke S] [--gate G]
//                                  [--reel P] [--lamps N] [--jackpot]
// Options combine; at least one output is needed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/geometry.h"
#include "graphics/bitmap.h"
#include "graphics/png_writer.h"
#include "tools/make_assets/art.h"
#include "tools/make_assets/contact_sheet.h"
#include "tools/make_assets/icons.h"
#include "tools/make_assets/mock_frame.h"
#include "tools/make_assets/sounds.h"

namespace {

constexpr int32_t kSheetScale = 4;
// The meter shows at most one lamp fewer than its two rows: the next step is the goal.
constexpr int32_t kMostLampsLit = kLampsPerRow * kLampRows - 1;

struct Options {
  std::string outDir;
  std::string sheetFile;
  std::string mockFile;
  MockScene scene;
};

int usage(const char* message) {
  std::fprintf(stderr, "make_assets: %s\n", message);
  std::fprintf(stderr,
               "usage: make_assets [--out DIR] [--sheet FILE.png] [--mock FILE.png "
               "[--stroke S] [--gate G] [--reel P] [--lamps N] [--jackpot]]\n");
  return 2;
}

std::string rangeMessage(const std::string& option, int32_t low, int32_t high) {
  return option + " takes " + std::to_string(low) + ".." + std::to_string(high);
}

bool parseInt(const char* text, int32_t low, int32_t high, int32_t& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool writeOrReport(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (writeFile(path, bytes)) return true;
  std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
  return false;
}

bool writePngOrReport(const std::string& path, const Bitmap& b) {
  if (writePng(path, b.pixels.data(), b.width, b.height)) return true;
  std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
  return false;
}

bool makeDirectory(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error) return true;
  std::fprintf(stderr, "make_assets: cannot create directory %s: %s\n", dir.c_str(),
               error.message().c_str());
  return false;
}

std::vector<IconImage> icon107() {
  return {quantiseIcon(drawIconArt(32)), quantiseIcon(drawIconArt(16))};
}
std::vector<IconImage> icon108() {
  return {quantiseIcon(drawIconArt(16))};
}

bool writeAssets(const std::string& dir, const std::vector<SpriteArt>& sprites) {
  if (!makeDirectory(dir)) return false;
  bool ok = true;
  for (const SpriteArt& s : sprites) {
    ok = writeOrReport(dir + "/" + s.imageFile, encodeBmp24(s.image)) && ok;
    if (!s.opaque()) ok = writeOrReport(dir + "/" + s.maskFile, encodeBmp1(s.mask)) && ok;
  }
  for (const SoundCue& cue : synthesiseCues()) {
    ok = writeOrReport(dir + "/" + cue.file, encodeWav(cue.samples)) && ok;
  }
  const std::string icons = dir + "/icons";
  if (!makeDirectory(icons)) return false;
  ok = writeOrReport(icons + "/zelvora107.ico", encodeIco(icon107())) && ok;
  ok = writeOrReport(icons + "/zelvora108.ico", encodeIco(icon108())) && ok;
  for (int32_t size : kPngIconSizes) {
    const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
    const std::string appDir = icons + "/hicolor/" + sizeName + "/apps";
    if (!makeDirectory(appDir)) return false;
    ok = writeOrReport(appDir + "/zelvora.png", encodeRgbaPng(desktopIcon(size))) && ok;
  }
  return ok;
}

bool writeSheet(const std::string& file, const std::vector<SpriteArt>& sprites) {
  std::vector<SheetEntry> entries;
  auto label = [](const std::string& name, const Bitmap& b) {
    return name + " " + std::to_string(b.width) + "x" + std::to_string(b.height);
  };
  for (const SpriteArt& s : sprites) {
    entries.push_back({label(s.imageFile, s.image), s.image});
    if (!s.opaque()) entries.push_back({label(s.maskFile, s.mask), s.mask});
  }
  const uint32_t iconGround = 0x808080;
  entries.push_back({"107 32x32", iconPreview(icon107()[0], iconGround)});
  entries.push_back({"107 16x16", iconPreview(icon107()[1], iconGround)});
  entries.push_back({"108 16x16", iconPreview(icon108()[0], iconGround)});
  entries.push_back({"zelvora.png 64x64", flatten(desktopIcon(64), unpackRgb(iconGround))});
  return writePngOrReport(file, drawContactSheet(entries, kSheetScale));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--jackpot") {
      o.scene.jackpot = true;
      continue;
    }
    if (arg != "--out" && arg != "--sheet" && arg != "--mock" && arg != "--stroke" &&
        arg != "--gate" && arg != "--reel" && arg != "--lamps") {
      return usage(("unknown option " + arg).c_str());
    }
    if (!hasValue) return usage((arg + " needs a value").c_str());
    const char* value = argv[++i];
    if (arg == "--out") {
      o.outDir = value;
    } else if (arg == "--sheet") {
      o.sheetFile = value;
    } else if (arg == "--mock") {
      o.mockFile = value;
    } else if (arg == "--stroke") {
      if (!parseInt(value, kStrokeMin, kStrokeMax, o.scene.stroke)) {
        return usage(rangeMessage("--stroke", kStrokeMin, kStrokeMax).c_str());
      }
    } else if (arg == "--gate") {
      if (!parseInt(value, 0, kGateMaxOffset, o.scene.gateOffset)) {
        return usage(rangeMessage("--gate", 0, kGateMaxOffset).c_str());
      }
    } else if (arg == "--reel") {
      if (!parseInt(value, 0, kReelCells - 1, o.scene.reelPos)) {
        return usage(rangeMessage("--reel", 0, kReelCells - 1).c_str());
      }
    } else if (!parseInt(value, 0, kMostLampsLit, o.scene.lampsLit)) {
      return usage(rangeMessage("--lamps", 0, kMostLampsLit).c_str());
    }
  }
  if (o.outDir.empty() && o.sheetFile.empty() && o.mockFile.empty()) {
    return usage("nothing to write");
  }
  const std::vector<SpriteArt> sprites = paintAllSprites();
  bool ok = true;
  if (!o.outDir.empty()) ok = writeAssets(o.outDir, sprites) && ok;
  if (!o.sheetFile.empty()) ok = writeSheet(o.sheetFile, sprites) && ok;
  if (!o.mockFile.empty()) {
    ok = writePngOrReport(o.mockFile, composeMockFrame(sprites, o.scene)) && ok;
  }
  return ok ? 0 : 1;
}
