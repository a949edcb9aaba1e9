// Memory DC and DIB-section back buffers of the program's two canvases.
#include "shell/win32/win32_surface.h"

#include "graphics/gdi_dib.h"
#include "graphics/text_gdi.h"

namespace {

// What Win32 holds for one canvas while it is attached.
struct SurfaceRecord {
  const Canvas* canvas = nullptr;
  PAINTSTRUCT paintInfo{};
  HDC windowDc = nullptr;
  HDC memoryDc = nullptr;
  HBITMAP backBuffer = nullptr;
};

// The game has two canvases (the main window's and the About box's).
constexpr int kMaxSurfaces = 2;
SurfaceRecord surfaces[kMaxSurfaces];

SurfaceRecord* findRecord(const Canvas& canvas) {
  for (SurfaceRecord& record : surfaces) {
    if (record.canvas == &canvas) return &record;
  }
  return nullptr;
}

SurfaceRecord* recordFor(const Canvas& canvas) {
  if (SurfaceRecord* found = findRecord(canvas)) return found;
  for (SurfaceRecord& record : surfaces) {
    if (record.canvas == nullptr) {
      record.canvas = &canvas;
      return &record;
    }
  }
  return nullptr;
}

}  // namespace

void attach(Canvas& canvas, HWND window, int32_t width, int32_t height) {
  SurfaceRecord* record = recordFor(canvas);
  if (record == nullptr) return;
  // The earlier DC goes first: a bitmap still selected into a DC is not deleted.
  setTextDc(canvas, nullptr);
  if (record->memoryDc != nullptr) DeleteDC(record->memoryDc);
  if (record->backBuffer != nullptr) DeleteObject(record->backBuffer);
  record->memoryDc = nullptr;
  record->backBuffer = nullptr;

  record->windowDc = GetDC(window);
  record->memoryDc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  record->backBuffer = createTopDownDib(record->windowDc, width, height, bits);
  if (record->backBuffer != nullptr) SelectObject(record->memoryDc, record->backBuffer);
  ReleaseDC(window, record->windowDc);
  record->windowDc = nullptr;

  if (bits != nullptr) {
    canvas.attachExternal(static_cast<uint32_t*>(bits), width, height);
    setTextDc(canvas, record->memoryDc);
  } else {
    // No bitmap: the game still draws (into memory of its own) and the window
    // shows nothing of it.
    canvas.attachBuffer(width, height);
  }
}

void present(Canvas& canvas, HWND window) {
  SurfaceRecord* record = recordFor(canvas);
  if (record == nullptr) {
    PAINTSTRUCT paintInfo{};
    BeginPaint(window, &paintInfo);
    EndPaint(window, &paintInfo);
    return;
  }
  record->windowDc = BeginPaint(window, &record->paintInfo);
  // The raster wrote the DIB bits directly; let GDI finish its own text first.
  GdiFlush();
  if (record->memoryDc != nullptr) {
    BitBlt(record->windowDc, 0, 0, canvas.width, canvas.height, record->memoryDc, 0, 0, SRCCOPY);
  }
  EndPaint(window, &record->paintInfo);
  record->windowDc = nullptr;
}

void requestRepaint(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
}

HDC surfaceMemoryDc(const Canvas& canvas) {
  const SurfaceRecord* record = findRecord(canvas);
  return record != nullptr ? record->memoryDc : nullptr;
}

HBITMAP surfaceBackBuffer(const Canvas& canvas) {
  const SurfaceRecord* record = findRecord(canvas);
  return record != nullptr ? record->backBuffer : nullptr;
}
