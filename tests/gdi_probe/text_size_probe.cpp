// Measures what GDI draws for the game's font at a list of CreateFontA
// heights: the metrics of the font it gives (tmHeight, tmAscent, tmDescent,
// tmInternalLeading), the extent of a sample text and the box and FNV-1a hash
// of the pixels TextOutA changes. A height whose line matches another's in
// every column but the first draws the same glyphs.
//
// Built as refresh_fixtures.sh builds gdi_probe (x86_64-w64-mingw32-g++-posix
// ... text_size_probe.cpp -lgdi32) and run under Wine with "ＭＳ ゴシック"
// replaced as tests/e2e/run_wine.sh replaces it:
//   text_size_probe [height ...]      (default: 0, then -20..20)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// "ＭＳ ゴシック" as code page 932 bytes.
constexpr const char* kGameFace = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
constexpr const char* kSample = "Zelvora 10\x96\x87";
constexpr int kWidth = 400;
constexpr int kHeight = 120;
constexpr int kOrigin = 40;

void probe(HDC dc, uint32_t* pixels, int height) {
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0;
  HFONT font =
      CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_CHARACTER_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kGameFace);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE extent{};
  const int length = static_cast<int>(std::strlen(kSample));
  GetTextExtentPoint32A(dc, kSample, length, &extent);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutA(dc, kOrigin, kOrigin, kSample, length);
  GdiFlush();
  SelectObject(dc, old);
  DeleteObject(font);
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = pixels[y * kWidth + x] & 0x00FFFFFFu;
      if (p == 0) continue;
      if (x < left) left = x;
      if (y < top) top = y;
      if (x > right) right = x;
      if (y > bottom) bottom = y;
    }
  }
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      hash = (hash ^ (pixels[y * kWidth + x] & 0xFFu)) * 0x100000001b3ull;
    }
  }
  std::printf(
      "height %d: tmHeight %ld tmAscent %ld tmDescent %ld tmInternalLeading %ld "
      "extent %ldx%ld ink %d,%d..%d,%d hash %016llx\n",
      height, metrics.tmHeight, metrics.tmAscent, metrics.tmDescent, metrics.tmInternalLeading,
      extent.cx, extent.cy, left - kOrigin, top - kOrigin, right - kOrigin, bottom - kOrigin,
      static_cast<unsigned long long>(hash));
}

}  // namespace

int main(int argc, char** argv) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr || bits == nullptr) return 1;
  HGDIOBJ old = SelectObject(dc, dib);
  auto* pixels = static_cast<uint32_t*>(bits);
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) probe(dc, pixels, std::atoi(argv[i]));
  } else {
    probe(dc, pixels, 0);
    for (int height = -20; height <= 20; ++height) probe(dc, pixels, height);
  }
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return 0;
}
