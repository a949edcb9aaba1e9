// Black-box probe of the system's bitmap loader: for each .bmp named on the
// command line, LoadImageA(LR_LOADFROMFILE | LR_CREATEDIBSECTION) and, when
// it loads, the pixels GetDIBits gives as 32-bit top-down 0x00RRGGBB.
// Built with MinGW by hand and run under Wine (not part of the build):
//   x86_64-w64-mingw32-g++-posix -O1 -static -o bmp_load_probe.exe
//     tests/gdi_probe/bmp_load_probe.cpp -lgdi32 -luser32
//   wine bmp_load_probe.exe Z:/path/a.bmp ...
// Options before the files: --ddb loads without LR_CREATEDIBSECTION (a
// bitmap of the screen's format); --set skips the loader and converts the
// file's pixels with SetDIBits into a 32-bit DIB section, which shows GDI's
// own expansion of each pixel format.
// Output, one line per file: "NAME refused", or "NAME WxH" and the pixels
// as hex words, rows top-down.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file's pixels through SetDIBits into a 32-bit top-down DIB section;
// null when the file can't be read or GDI refuses it.
HBITMAP convertWithSetDIBits(HDC screen, const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return nullptr;
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  if (bytes.size() < 14 + 40) return nullptr;
  DWORD offset = 0;
  std::memcpy(&offset, bytes.data() + 10, 4);
  if (offset >= bytes.size()) return nullptr;
  const BITMAPINFO* source = reinterpret_cast<const BITMAPINFO*>(bytes.data() + 14);
  const LONG width = source->bmiHeader.biWidth;
  const LONG height =
      source->bmiHeader.biHeight < 0 ? -source->bmiHeader.biHeight : source->bmiHeader.biHeight;
  BITMAPINFO want{};
  want.bmiHeader.biSize = sizeof want.bmiHeader;
  want.bmiHeader.biWidth = width;
  want.bmiHeader.biHeight = -height;
  want.bmiHeader.biPlanes = 1;
  want.bmiHeader.biBitCount = 32;
  want.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(screen, &want, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return nullptr;
  if (SetDIBits(screen, section, 0, static_cast<UINT>(height), bytes.data() + offset, source,
                DIB_RGB_COLORS) == 0) {
    DeleteObject(section);
    return nullptr;
  }
  return section;
}

}  // namespace

int main(int argc, char** argv) {
  HDC screen = GetDC(nullptr);
  UINT flags = LR_LOADFROMFILE | LR_CREATEDIBSECTION;
  bool viaSetDIBits = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ddb") == 0) {
      flags = LR_LOADFROMFILE;
      continue;
    }
    if (std::strcmp(argv[i], "--set") == 0) {
      viaSetDIBits = true;
      continue;
    }
    HANDLE image = viaSetDIBits ? convertWithSetDIBits(screen, argv[i])
                                : LoadImageA(nullptr, argv[i], IMAGE_BITMAP, 0, 0, flags);
    if (image == nullptr) {
      std::printf("%s refused\n", argv[i]);
      continue;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(image);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    BITMAPINFO want{};
    want.bmiHeader.biSize = sizeof want.bmiHeader;
    want.bmiHeader.biWidth = info.bmWidth;
    want.bmiHeader.biHeight = -info.bmHeight;
    want.bmiHeader.biPlanes = 1;
    want.bmiHeader.biBitCount = 32;
    want.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                               &want, DIB_RGB_COLORS);
    std::printf("%s %ldx%ld rows=%d\n", argv[i], info.bmWidth, info.bmHeight, rows);
    for (long y = 0; y < info.bmHeight; ++y) {
      for (long x = 0; x < info.bmWidth; ++x) {
        std::printf("%06lx ", pixels[static_cast<size_t>(y) * info.bmWidth + x] & 0xFFFFFFul);
      }
      std::printf("\n");
    }
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  return 0;
}
