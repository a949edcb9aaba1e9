// zelvora-e2e-driver: end-to-end checks of zelvora.exe and zelvora-test.exe,
// run under Wine (or Windows) beside them. It starts the program, finds its
// windows, presses keys and clicks like a user, reads the state the test build
// publishes as window properties, and writes screenshots as BMP files.
//
//   driver resources <zelvora.exe>
//   driver shell <zelvora.exe> <workdir> <outdir>
//   driver frame <zelvora-test.exe> <workdir> <outdir> <replay>
//                <ticks1> <hash1-hex> <credits1> <ticks2> <hash2-hex> <credits2>
//   driver play <zelvora-test.exe> <workdir> <outdir>
//   driver unpacked <zelvora.exe> <workdir> <outdir>
//
// No check depends on how fast the machine is or on the tick at which a key
// lands: the driver waits for conditions (with generous time-outs) and tells
// which tick's frame a screenshot shows from the paints the test build
// publishes. Each check prints "ok - ..." or "not ok - ..."; the exit status
// is the number of failed checks (2 more for a usage error).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gdi_dib.h"

namespace {

int failures = 0;

void check(bool good, const std::string& what) {
  std::printf("%s - %s\n", good ? "ok" : "not ok", what.c_str());
  std::fflush(stdout);
  if (!good) ++failures;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// The texts of the program's resources (code points written as escapes).
const std::wstring kFilePopup = L"\xff8c\xff67\xff72\xff99(&F)";
const std::wstring kExitItem =
    L"\xff71\xff8c\xff9f\xff98\xff79\xff70\xff7c\xff6e\xff9d\x306e\x7d42\x4e86(&X)";
const std::wstring kHelpPopup = L"\xff8d\xff99\xff8c\xff9f(&H)";
const std::wstring kAboutItem = L"\xff8a\xff9e\xff70\xff7c\xff9e\xff6e\xff9d\x60c5\x5831(&A) ...";
const std::wstring kAboutCaption = L"\xff8a\xff9e\xff70\xff7c\xff9e\xff6e\xff9d\x60c5\x5831";

constexpr UINT kCmdAbout = 104;
constexpr UINT kCmdExit = 105;
constexpr UINT kCountGdiObjects = WM_APP + 1;
constexpr UINT kFreezeAfter = WM_APP + 3;

// Time-outs only bound a wait for something that must happen; a slow or
// loaded machine takes longer, and that is all.
constexpr DWORD kWait = 30000;
constexpr DWORD kStartWait = 90000;
// The HUD (caption and credits) lies left of the machine, x < 100.
constexpr LONG kHudRight = 100;

// ---------------------------------------------------------------- waiting

template <class F>
bool waitFor(F&& condition, DWORD timeoutMs = kWait) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (GetTickCount64() < end) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

// ---------------------------------------------------------------- programs

struct Program {
  PROCESS_INFORMATION info{};
  HWND window = nullptr;
};

struct FindArgs {
  DWORD processId;
  const wchar_t* className;
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK findProc(HWND window, LPARAM param) {
  auto* args = reinterpret_cast<FindArgs*>(param);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != args->processId) return TRUE;
  wchar_t text[256] = {};
  GetClassNameW(window, text, 256);
  if (args->className != nullptr && std::wcscmp(text, args->className) != 0) return TRUE;
  if (args->caption != nullptr) {
    GetWindowTextW(window, text, 256);
    if (std::wcscmp(text, args->caption) != 0) return TRUE;
  }
  if (!IsWindowVisible(window)) return TRUE;
  args->found = window;
  return FALSE;
}

HWND findWindowOf(const Program& program, const wchar_t* className, const wchar_t* caption) {
  FindArgs args{program.info.dwProcessId, className, caption, nullptr};
  EnumWindows(findProc, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

HWND findAboutBox(const Program& program) {
  return findWindowOf(program, L"#32770", kAboutCaption.c_str());
}

bool start(Program& program, const std::string& exe, const std::string& workdir) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string commandLine = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workdir.c_str(), &startup, &program.info)) {
    check(false, "start " + exe + " (error " + std::to_string(GetLastError()) + ")");
    return false;
  }
  const bool found = waitFor(
      [&] {
        program.window = findWindowOf(program, L"MY", nullptr);
        return program.window != nullptr;
      },
      kStartWait);
  check(found, "the main window of class \"MY\" appears");
  return found;
}

// Exit code, or -1 if the program is still running after the wait.
long waitExit(Program& program, DWORD timeoutMs = kWait) {
  if (WaitForSingleObject(program.info.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(program.info.hProcess, &code);
  return static_cast<long>(code);
}

void kill(Program& program) {
  if (program.info.hProcess == nullptr) return;
  if (WaitForSingleObject(program.info.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(program.info.hProcess, 1);
    WaitForSingleObject(program.info.hProcess, 5000);
  }
  CloseHandle(program.info.hProcess);
  CloseHandle(program.info.hThread);
  program.info = {};
}

intptr_t prop(HWND window, const char* name) {
  return reinterpret_cast<intptr_t>(GetPropA(window, name));
}

uint64_t propHash(HWND window, const char* name) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(GetPropA(window, name)));
}

std::string hex(uint64_t value) {
  char text[32] = {};
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Returns once the program has handled every message sent to the window
// before this one (a sent message waits for the window's thread).
void settle(HWND window) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kWait, &result);
}

// ---------------------------------------------------------------- input

void key(WORD virtualKey, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  if (virtualKey == VK_LEFT || virtualKey == VK_RIGHT) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  SendInput(1, &input, sizeof input);
  Sleep(15);
}

// Presses the keys in order and lets them go in reverse order.
void chord(std::initializer_list<WORD> keys) {
  for (WORD k : keys) key(k, true);
  for (auto it = keys.end(); it != keys.begin();) key(*--it, false);
}

// Makes `window` the foreground window and lets the activation settle, so
// that the keys that follow go to it.
void focus(HWND window) {
  waitFor([&] { return IsWindowEnabled(window) != 0; }, 2000);
  SetForegroundWindow(window);
  const bool active = waitFor([&] { return GetForegroundWindow() == window; }, 2000);
  if (!active) std::printf("# could not bring the window to the foreground\n");
  Sleep(150);
}

void mouseTo(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = screen.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = screen.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
  Sleep(15);
}

void click(POINT screen) {
  mouseTo(screen);
  INPUT input[2]{};
  input[0].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].type = INPUT_MOUSE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &input[0], sizeof(INPUT));
  Sleep(30);
  SendInput(1, &input[1], sizeof(INPUT));
  Sleep(30);
}

// A point of the window's frame where the system places the close box.
bool closeBoxPoint(HWND window, POINT& point) {
  RECT rect{};
  GetWindowRect(window, &rect);
  for (LONG y = rect.top; y < rect.top + 40; ++y) {
    for (LONG x = rect.right - 1; x > rect.right - 60; --x) {
      DWORD_PTR hit = 0;
      SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 1000, &hit);
      if (hit == HTCLOSE) {
        point = {x - 3, y + 3};
        return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------- screenshots

struct Shot {
  LONG width = 0;
  LONG height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
  friend bool operator==(const Shot&, const Shot&) = default;
};

Shot capture(const RECT& screenRect) {
  Shot shot;
  shot.width = screenRect.right - screenRect.left;
  shot.height = screenRect.bottom - screenRect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = createTopDownDib(screen, shot.width, shot.height, bits);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, shot.width, shot.height, screen, screenRect.left, screenRect.top, SRCCOPY);
  GdiFlush();
  const auto* source = static_cast<const uint32_t*>(bits);
  shot.pixels.assign(source, source + shot.width * shot.height);
  for (uint32_t& p : shot.pixels) p &= 0x00FFFFFF;
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shot;
}

RECT clientOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

RECT unite(const RECT& a, const RECT& b) {
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

void writeBmp(const Shot& shot, const std::string& path) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = shot.width;
  header.biHeight = -shot.height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const DWORD dataSize = static_cast<DWORD>(shot.pixels.size() * 4);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + dataSize;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    check(false, "write " + path);
    return;
  }
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(shot.pixels.data(), 4, shot.pixels.size(), out);
  std::fclose(out);
  std::printf("# wrote %s (%ldx%ld)\n", path.c_str(), shot.width, shot.height);
}

// The same FNV-1a 64 hash the test build publishes for each paint: over the
// part of the client area that the 1200 x 800 back buffer covers.
uint64_t frameHash(const Shot& shot) {
  const LONG width = shot.width < 1200 ? shot.width : 1200;
  const LONG height = shot.height < 800 ? shot.height : 800;
  uint64_t hash = 0xcbf29ce484222325ull;
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      const uint32_t pixel = shot.pixels[static_cast<size_t>(y * shot.width + x)];
      for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (pixel >> shift) & 0xFFu;
        hash *= 0x100000001b3ull;
      }
    }
  }
  return hash;
}

// One completed paint of the test build's main window, as it publishes it.
struct Paint {
  intptr_t count = -1;
  intptr_t tick = -1;
  uint64_t hash = 0;
  intptr_t credits = 0;  // the credits that the frame's HUD shows
};

// The count is published last and read first and last, so the values read
// belong to one paint.
bool readPaint(HWND window, Paint& paint) {
  paint.count = prop(window, "ZelvoraPaints");
  paint.tick = prop(window, "ZelvoraPaintedTick");
  paint.hash = propHash(window, "ZelvoraPaintedHash");
  paint.credits = prop(window, "ZelvoraPaintedCredits");
  return paint.count > 0 && prop(window, "ZelvoraPaints") == paint.count;
}

// A screenshot of the client area known to show the frame of one tick: the
// last paint was the same before and after the capture, and the capture holds
// exactly the pixels that paint copied (the screen can show a paint a moment
// after it lands, so it is taken again until it does). `wanted` says which
// paints will do. False when no such screenshot came within the time-out.
template <class Wanted>
bool captureFrame(HWND window, Shot& shot, Paint& paint, Wanted&& wanted, DWORD timeoutMs = kWait) {
  return waitFor(
      [&] {
        Paint before;
        if (!readPaint(window, before) || !wanted(before)) return false;
        Shot taken = capture(clientOnScreen(window));
        Paint after;
        if (!readPaint(window, after) || after.count != before.count) return false;
        if (frameHash(taken) != before.hash) return false;
        shot = std::move(taken);
        paint = before;
        return true;
      },
      timeoutMs);
}

bool captureTick(HWND window, Shot& shot, Paint& paint, intptr_t tick) {
  return captureFrame(window, shot, paint, [&](const Paint& p) { return p.tick == tick; });
}

// Counts the pixels of the HUD box in which two shots of the client area
// differ; true when none does.
bool sameHud(const Shot& a, const Shot& b, LONG& differing) {
  differing = 0;
  if (a.width != b.width || a.height != b.height) return false;
  for (LONG y = 0; y < a.height; ++y) {
    for (LONG x = 0; x < kHudRight && x < a.width; ++x) {
      const size_t i = static_cast<size_t>(y * a.width + x);
      if (a.pixels[i] != b.pixels[i]) ++differing;
    }
  }
  return differing == 0;
}

Shot crop(const Shot& shot, LONG width) {
  Shot out;
  out.width = width < shot.width ? width : shot.width;
  out.height = shot.height;
  for (LONG y = 0; y < shot.height; ++y) {
    const auto row = shot.pixels.begin() + y * shot.width;
    out.pixels.insert(out.pixels.end(), row, row + out.width);
  }
  return out;
}

// A popup menu (window class "#32768") is on the screen.
bool menuPopupOpen() {
  HWND popup = FindWindowA("#32768", nullptr);
  return popup != nullptr && IsWindowVisible(popup);
}

// ---------------------------------------------------------------- About box

// Waits for the About box of `program` and checks that it belongs to `owner`.
HWND waitAboutBox(const Program& program, HWND owner, const std::string& how) {
  HWND box = nullptr;
  waitFor([&] { return (box = findAboutBox(program)) != nullptr; }, 5000);
  check(box != nullptr, how + " opens the About box");
  if (box != nullptr)
    check(GetWindow(box, GW_OWNER) == owner, how + ": the box is owned by the main window");
  return box;
}

bool waitAboutGone(const Program& program) {
  return waitFor([&] { return findAboutBox(program) == nullptr; }, 5000);
}

// ---------------------------------------------------------------- resources

// A dialog control class, by name or by the ordinal of the predefined class.
bool sameClass(const std::wstring& found, const std::wstring& name) {
  if (_wcsicmp(found.c_str(), name.c_str()) == 0) return true;
  return (found == L"#130" && name == L"STATIC") || (found == L"#128" && name == L"BUTTON");
}

// The resources as the system loads them from the program file.
void checkResources(const std::string& exe) {
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  check(module != nullptr, "load the resources of " + exe);
  if (module == nullptr) return;
  char text[100] = {};
  LoadStringA(module, 103, text, sizeof text);
  check(std::strcmp(text, "Zelvora") == 0, std::string("string 103 is \"Zelvora\": ") + text);
  LoadStringA(module, 109, text, sizeof text);
  check(std::strcmp(text, "MY") == 0, std::string("string 109 is \"MY\": ") + text);
  const struct {
    LPCSTR type;
    WORD id;
  } tagged[] = {{RT_MENU, 109},       {RT_ACCELERATOR, 109}, {RT_DIALOG, 103},
                {RT_GROUP_ICON, 107}, {RT_GROUP_ICON, 108},  {RT_STRING, 7}};
  for (const auto& t : tagged) {
    HRSRC japanese = FindResourceExA(module, t.type, MAKEINTRESOURCEA(t.id),
                                     MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    check(japanese != nullptr, "resource " + std::to_string(t.id) + " of type " +
                                   std::to_string(reinterpret_cast<uintptr_t>(t.type)) +
                                   " is tagged 1041");
  }
  HICON big = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(107), IMAGE_ICON, 32, 32, 0));
  HICON small =
      static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(107), IMAGE_ICON, 16, 16, 0));
  HICON small108 =
      static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(108), IMAGE_ICON, 16, 16, 0));
  check(big != nullptr && small != nullptr && small108 != nullptr,
        "icon 107 has 32x32 and 16x16 images, icon 108 a 16x16 one");

  // Accelerators: Alt with the characters '?' and '/', command 104.
  HACCEL accelerators = LoadAcceleratorsA(module, MAKEINTRESOURCEA(109));
  ACCEL entries[8]{};
  const int count = accelerators != nullptr ? CopyAcceleratorTableA(accelerators, entries, 8) : 0;
  check(count == 2, "accelerator table 109 has two entries: " + std::to_string(count));
  const char keys[2] = {'?', '/'};
  for (int i = 0; i < count && i < 2; ++i) {
    check(entries[i].key == keys[i] && (entries[i].fVirt & ~FNOINVERT) == FALT &&
              entries[i].cmd == kCmdAbout,
          std::string("accelerator ") + std::to_string(i + 1) + " is Alt+'" + keys[i] +
              "' (character code) for 104: fVirt=" + std::to_string(entries[i].fVirt) +
              " key=" + std::to_string(entries[i].key) + " cmd=" + std::to_string(entries[i].cmd));
  }

  // The dialog template: position, size, style, caption, font and controls.
  HRSRC dialog = FindResourceA(module, MAKEINTRESOURCEA(103), RT_DIALOG);
  const auto* words = static_cast<const WORD*>(LockResource(LoadResource(module, dialog)));
  if (words != nullptr) {
    const auto* header = reinterpret_cast<const DLGTEMPLATE*>(words);
    check(header->style == (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT) &&
              header->dwExtendedStyle == 0,
          "dialog 103 style is WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT");
    check(header->x == 22 && header->y == 17 && header->cx == 230 && header->cy == 75,
          "dialog 103 lies at 22, 17 with size 230 x 75");
    check(header->cdit == 4, "dialog 103 has 4 controls");
    const WORD* p = words + sizeof(DLGTEMPLATE) / sizeof(WORD);
    auto readText = [&p]() {
      std::wstring s;
      if (*p == 0xFFFF) {
        s = L"#" + std::to_wstring(p[1]);
        p += 2;
        return s;
      }
      while (*p != 0) s += static_cast<wchar_t>(*p++);
      ++p;
      return s;
    };
    readText();  // menu
    readText();  // class
    const std::wstring caption = readText();
    check(caption == kAboutCaption, "dialog caption is " + utf8(caption));
    const WORD points = *p++;
    const std::wstring face = readText();
    check(points == 8 && face == L"System",
          "dialog font is 8 \"System\": " + std::to_string(points) + " " + utf8(face));
    struct Expected {
      std::wstring className;
      std::wstring text;
      int id;
      short x, y, cx, cy;
      DWORD style;
    } expected[] = {
        {L"STATIC", L"#107", 2, 16, 51, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON},
        {L"STATIC", L"Zelvora Version 1.0", 0xFFFF, 49, 48, 140, 8,
         WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX},
        {L"STATIC", L"", 0xFFFF, 49, 58, 119, 8, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT},
        {L"BUTTON", L"OK", IDOK, 188, 55, 30, 11,
         WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    for (int i = 0; i < header->cdit && i < 4; ++i) {
      p = reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t{3});
      const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
      p += sizeof(DLGITEMTEMPLATE) / sizeof(WORD);
      const std::wstring className = readText();
      const std::wstring itemText = readText();
      const WORD extra = *p++;
      p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
      const Expected& e = expected[i];
      const bool textOk = i == 2 ? !itemText.empty() : itemText == e.text;
      check(sameClass(className, e.className) && textOk && item->id == e.id && item->x == e.x &&
                item->y == e.y && item->cx == e.cx && item->cy == e.cy && item->style == e.style,
            "dialog control " + std::to_string(i + 1) + ": " + utf8(className) + " \"" +
                utf8(itemText) + "\" id " + std::to_string(item->id) + " at " +
                std::to_string(item->x) + "," + std::to_string(item->y) + " size " +
                std::to_string(item->cx) + "x" + std::to_string(item->cy));
    }
  } else {
    check(false, "dialog 103 exists");
  }
  FreeLibrary(module);
}

// Menu texts and ids; `where` names the menu's origin in the messages.
void checkMenu(HMENU menu, const std::string& where) {
  auto text = [](HMENU m, UINT position) {
    wchar_t buffer[128] = {};
    GetMenuStringW(m, position, buffer, 128, MF_BYPOSITION);
    return std::wstring(buffer);
  };
  check(menu != nullptr && GetMenuItemCount(menu) == 2, where + ": the menu bar has two popups");
  if (menu == nullptr) return;
  const struct {
    std::wstring popup;
    std::wstring item;
    UINT id;
  } expected[] = {{kFilePopup, kExitItem, kCmdExit}, {kHelpPopup, kAboutItem, kCmdAbout}};
  for (UINT i = 0; i < 2; ++i) {
    const std::wstring popup = text(menu, i);
    HMENU sub = GetSubMenu(menu, static_cast<int>(i));
    check(popup == expected[i].popup && sub != nullptr,
          where + ": popup " + std::to_string(i + 1) + " is " + utf8(popup));
    if (sub == nullptr) continue;
    const std::wstring item = text(sub, 0);
    const UINT id = GetMenuItemID(sub, 0);
    check(GetMenuItemCount(sub) == 1 && item == expected[i].item && id == expected[i].id,
          where + ": its item is " + utf8(item) + " with command " + std::to_string(id));
  }
}

void resourcesCommand(const std::string& exe) {
  checkResources(exe);
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(109));
  checkMenu(menu, "menu 109 loaded from the program file");
  if (menu != nullptr) DestroyMenu(menu);
  if (module != nullptr) FreeLibrary(module);
}

// ---------------------------------------------------------------- shell

void checkIdentity(const Program& program) {
  HWND window = program.window;
  char text[100] = {};
  GetWindowTextA(window, text, sizeof text);
  check(std::strcmp(text, "Zelvora") == 0, std::string("the title is \"Zelvora\": ") + text);
  RECT rect{};
  GetWindowRect(window, &rect);
  check(rect.right - rect.left == 400 && rect.bottom - rect.top == 450,
        "the outer size is 400 x 450: " + std::to_string(rect.right - rect.left) + " x " +
            std::to_string(rect.bottom - rect.top));
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW, "the style is WS_OVERLAPPEDWINDOW");
  const ULONG_PTR classStyle = GetClassLongPtrA(window, GCL_STYLE);
  check((classStyle & (CS_HREDRAW | CS_VREDRAW)) == (CS_HREDRAW | CS_VREDRAW),
        "the class redraws on resize (CS_HREDRAW | CS_VREDRAW)");
  // The caption shows the class's small icon (the gold coin's olive rim);
  // its handle cannot be read from another process under Wine.
  RECT caption = rect;
  caption.right = caption.left + 40;
  caption.bottom = caption.top + GetSystemMetrics(SM_CYCAPTION) + 6;
  const bool iconShown = waitFor(
      [&] {
        const Shot strip = capture(caption);
        for (uint32_t p : strip.pixels) {
          if (p == 0x808000) return true;
        }
        return false;
      },
      3000);
  check(iconShown, "the caption shows the small icon");
  check(GetMenu(window) != nullptr, "the main window has the class menu");
}

// Resized beyond the 1200 x 800 back buffer, the window shows the buffer in
// its top-left corner and the class background (COLOR_WINDOW) beyond it. The
// repaint after the resize lands when it lands: the screenshot is taken until
// it shows both, and the checks report the last one.
void checkResize(HWND window, const std::string& outdir) {
  RECT before{};
  GetWindowRect(window, &before);
  SetWindowPos(window, nullptr, 0, 0, 1300, 900, SWP_NOZORDER | SWP_NOACTIVATE);
  const uint32_t ref = GetSysColor(COLOR_WINDOW);
  const uint32_t background = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
  Shot shot;
  bool beyond = false;
  bool machineShown = false;
  waitFor([&] {
    shot = capture(clientOnScreen(window));
    auto at = [&](LONG x, LONG y) { return shot.pixels[static_cast<size_t>(y * shot.width + x)]; };
    beyond = shot.width > 1250 && shot.height > 820;
    if (beyond) {
      for (LONG y = 0; y < shot.height; y += 37) beyond = beyond && at(1250, y) == background;
      for (LONG x = 0; x < shot.width; x += 41) beyond = beyond && at(x, 820) == background;
    }
    // The machine (drawn from x = 100) reaches into the enlarged area.
    machineShown = false;
    for (LONG x = 380; x < 1200 && shot.width >= 1200; x += 5) {
      machineShown = machineShown || at(x, 300) != background;
    }
    return beyond && machineShown;
  });
  writeBmp(shot, outdir + "/resized.bmp");
  check(beyond, "beyond the 1200 x 800 buffer the client area shows COLOR_WINDOW");
  check(machineShown, "the enlarged window shows the back buffer beyond the old client area");
  SetWindowPos(window, nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT restored{};
  check(waitFor([&] {
          GetWindowRect(window, &restored);
          return restored.right - restored.left == before.right - before.left &&
                 restored.bottom - restored.top == before.bottom - before.top;
        }),
        "the window takes its old size again");
}

// The running window's menu, as zelvora-test.exe dumps it on request.
void checkRunningMenu(HWND window, const std::string& dumpPath) {
  DWORD_PTR done = 0;
  SendMessageTimeoutA(window, WM_APP + 2, 0, 0, SMTO_ABORTIFHUNG, 5000, &done);
  std::string dump;
  if (FILE* in = std::fopen(dumpPath.c_str(), "rb")) {
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) dump.append(buffer, n);
    std::fclose(in);
  }
  const std::string expected = "popup 1 " + utf8(kFilePopup) + "\nitem 1.1 105 " + utf8(kExitItem) +
                               "\npopup 2 " + utf8(kHelpPopup) + "\nitem 2.1 104 " +
                               utf8(kAboutItem) + "\n";
  check(dump == expected, "the running window's menu (GetMenuStringW in the program):\n" + dump);
}

// Opens the About box through `open` and closes it through `close`.
template <class Open, class Close>
void aboutRound(Program& program, const std::string& how, const std::string& closeHow, Open&& open,
                Close&& close) {
  focus(program.window);
  open();
  HWND box = waitAboutBox(program, program.window, how);
  if (box == nullptr) return;
  close(box);
  check(waitAboutGone(program), closeHow + " ends the About box");
  check(IsWindowEnabled(program.window) != 0, "the main window is enabled again after " + closeHow);
}

void shellCommand(const std::string& exe, const std::string& workdir, const std::string& outdir) {
  Program program;
  if (start(program, exe, workdir)) {
    checkIdentity(program);
    HWND main = program.window;
    // Every way of opening, every way of closing.
    aboutRound(
        program, "menu command 104", "OK", [&] { PostMessageA(main, WM_COMMAND, kCmdAbout, 0); },
        [&](HWND box) {
          HWND ok = GetDlgItem(box, IDOK);
          RECT r{};
          GetWindowRect(ok, &r);
          click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
    aboutRound(
        program, "Alt+?", "Enter",
        [&] {
          chord({VK_MENU, VK_SHIFT, VK_OEM_2});
        },
        [&](HWND box) {
          focus(box);
          chord({VK_RETURN});
        });
    aboutRound(
        program, "Alt+/", "Esc",
        [&] {
          chord({VK_MENU, VK_OEM_2});
        },
        [&](HWND box) {
          focus(box);
          chord({VK_ESCAPE});
        });
    aboutRound(
        program, "the help menu by keyboard (Alt+H, A)", "its close box",
        [&] {
          chord({VK_MENU, 'H'});
          check(waitFor([] { return menuPopupOpen(); }, 3000), "Alt+H opens the help menu");
          chord({'A'});
        },
        [&](HWND box) {
          POINT point{};
          const bool found = closeBoxPoint(box, point);
          check(found, "the About box has a close box");
          if (found) click(point);
        });

    // Screenshots for people: the window, the file menu open, the About box.
    // No check looks at them; the pauses only let them look settled.
    focus(main);
    Sleep(450);
    RECT windowRect{};
    GetWindowRect(main, &windowRect);
    writeBmp(capture(windowRect), outdir + "/main-window.bmp");
    // The first popup's title sits at the left end of the menu bar, just above the client area.
    const RECT client = clientOnScreen(main);
    click({client.left + 20, client.top - GetSystemMetrics(SM_CYMENU) / 2});
    HWND popup = nullptr;
    waitFor([&] { return menuPopupOpen() && (popup = FindWindowA("#32768", nullptr)) != nullptr; },
            3000);
    check(popup != nullptr, "clicking the file menu opens its popup");
    if (popup != nullptr) {
      Sleep(300);
      RECT popupRect{};
      GetWindowRect(popup, &popupRect);
      writeBmp(capture(unite(windowRect, popupRect)), outdir + "/menu-open.bmp");
      chord({VK_ESCAPE});
      chord({VK_ESCAPE});
      check(waitFor([] { return !menuPopupOpen(); }, 3000), "Esc closes the menu");
    }
    PostMessageA(main, WM_COMMAND, kCmdAbout, 0);
    HWND box = waitAboutBox(program, main, "menu command 104 (for the screenshot)");
    if (box != nullptr) {
      Sleep(400);
      RECT boxRect{};
      GetWindowRect(box, &boxRect);
      writeBmp(capture(unite(windowRect, boxRect)), outdir + "/about-box.bmp");
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      waitAboutGone(program);
    }

    checkResize(main, outdir);

    // A command other than 104 and 105 goes to the default handling, whose
    // result (0) comes back, and changes nothing. Sent, not posted: the
    // answer says that it has been handled.
    DWORD_PTR result = 1;
    const LRESULT sent =
        SendMessageTimeoutA(main, WM_COMMAND, 106, 0, SMTO_ABORTIFHUNG, kWait, &result);
    check(sent != 0 && result == 0 && IsWindow(main) && findAboutBox(program) == nullptr,
          "command 106 is answered with 0 and does nothing");

    PostMessageA(main, WM_COMMAND, kCmdExit, 0);
    const long code = waitExit(program);
    check(code == 0, "the exit command ends the program with exit code 0: " + std::to_string(code));
  }
  kill(program);

  Program second;
  if (start(second, exe, workdir)) {
    POINT point{};
    const bool found = closeBoxPoint(second.window, point);
    check(found, "the main window has a close box");
    if (found) click(point);
    const long code = waitExit(second);
    check(code == 0, "the close box ends the program with exit code 0: " + std::to_string(code));
  }
  kill(second);
}

// ---------------------------------------------------------------- frame

// What the Linux zelvora-replay traced for the last tick of a frozen run.
struct Expected {
  long ticks = 0;
  std::string hash;
  long credits = 0;
};

// zelvora-test.exe with the replay's keys, stopping after `ticks` ticks;
// `fullClear` makes it clear the whole back buffer before every tick.
bool startFrozen(Program& program, const std::string& exe, const std::string& workdir,
                 const std::string& replay, long ticks, bool fullClear) {
  SetEnvironmentVariableA("ZELVORA_REPLAY", replay.c_str());
  SetEnvironmentVariableA("ZELVORA_FREEZE_AFTER", std::to_string(ticks).c_str());
  SetEnvironmentVariableA("ZELVORA_FULL_CLEAR", fullClear ? "1" : nullptr);
  const bool started = start(program, exe, workdir);
  SetEnvironmentVariableA("ZELVORA_REPLAY", nullptr);
  SetEnvironmentVariableA("ZELVORA_FREEZE_AFTER", nullptr);
  SetEnvironmentVariableA("ZELVORA_FULL_CLEAR", nullptr);
  if (started) check(prop(program.window, "ZelvoraReplayError") == 0, "the replay file is read");
  return started;
}

// Waits until the run has stopped at the expected tick, then compares its
// state with the Linux trace of that tick.
void checkFrozenState(HWND main, const Expected& expected, const std::string& run) {
  const std::string at = run + ", tick " + std::to_string(expected.ticks);
  // Five times slower than the 200 ms timer still counts as ticking.
  const bool frozen = waitFor([&] { return prop(main, "ZelvoraTicks") >= expected.ticks; },
                              static_cast<DWORD>(expected.ticks) * 1000 + kWait);
  settle(main);
  check(frozen && prop(main, "ZelvoraTicks") == expected.ticks,
        at + ": the test build stops there: " + std::to_string(prop(main, "ZelvoraTicks")));
  const std::string hash = hex(propHash(main, "ZelvoraHash"));
  check(hash == expected.hash,
        at + ": the state hash equals the Linux one: " + hash + " vs " + expected.hash);
  check(prop(main, "ZelvoraCredits") == expected.credits,
        at + ": the credits equal the Linux ones: " + std::to_string(prop(main, "ZelvoraCredits")));
}

// Sends keys that the game ignores, then waits for their key-downs: every
// input sent before them has then been handled.
bool inputHandled(HWND main, intptr_t keyDownsBefore) {
  focus(main);
  chord({VK_UP});
  return waitFor([&] { return prop(main, "ZelvoraKeyDowns") > keyDownsBefore; });
}

// zelvora-test.exe with a replay, frozen after tick 1, then moved on to and
// frozen after tick 2, whose frame's HUD shows other credits: state against
// the Linux traces, mouse input on the way, screenshots of both frames (for
// comparison with the Linux frames) and, for tick 2, the frame against that
// of a fresh run that cleared the whole buffer before every tick, which
// leaves no ink of earlier credits in the HUD.
void frameCommand(const std::string& exe, const std::string& workdir, const std::string& outdir,
                  const std::string& replay, const Expected& first, const Expected& second) {
  Shot secondShot;
  bool haveSecond = false;
  Program program;
  if (startFrozen(program, exe, workdir, replay, first.ticks, false)) {
    HWND main = program.window;
    // Mouse moves and clicks all over the client area while the machine runs.
    const RECT client = clientOnScreen(main);
    for (int i = 0; i < 12; ++i) {
      const POINT p{client.left + 20 + 29 * i, client.top + 30 + 27 * i};
      if (i % 3 == 0) {
        click(p);
      } else {
        mouseTo(p);
      }
    }
    const bool mouseHandled = inputHandled(main, 0);
    const intptr_t mouseKeyDowns = prop(main, "ZelvoraKeyDowns");
    check(mouseHandled && mouseKeyDowns == 1,
          "mouse input made no key-down (with the Up key after it: " +
              std::to_string(mouseKeyDowns) + ")");
    checkFrozenState(main, first, "run 1");
    Shot firstShot;
    Paint firstPaint;
    const bool shown = captureTick(main, firstShot, firstPaint, first.ticks);
    check(shown, "a screenshot shows the frame of tick " + std::to_string(first.ticks));
    writeBmp(firstShot, outdir + "/client-frozen.bmp");

    // Mouse input on the frozen machine changes neither it nor its picture.
    for (int i = 0; i < 6; ++i) click({client.left + 40 + 50 * i, client.top + 200});
    mouseTo({client.right + 30, client.bottom + 30});
    const bool handled = inputHandled(main, 1);
    InvalidateRect(main, nullptr, FALSE);
    Shot again;
    Paint againPaint;
    const bool repainted = captureFrame(main, again, againPaint,
                                        [&](const Paint& p) { return p.count > firstPaint.count; });
    check(handled && repainted && shown && again == firstShot &&
              hex(propHash(main, "ZelvoraHash")) == first.hash,
          "mouse moves and clicks change neither the frozen machine nor a pixel of its window");

    // On to the second tick.
    DWORD_PTR done = 0;
    SendMessageTimeoutA(main, kFreezeAfter, static_cast<WPARAM>(second.ticks), 0, SMTO_ABORTIFHUNG,
                        kWait, &done);
    checkFrozenState(main, second, "run 1");
    Paint secondPaint;
    haveSecond = captureTick(main, secondShot, secondPaint, second.ticks);
    check(haveSecond, "a screenshot shows the frame of tick " + std::to_string(second.ticks));
    writeBmp(secondShot, outdir + "/client-second.bmp");
    check(secondPaint.credits != firstPaint.credits,
          "the HUDs of the two frames show different credits: " +
              std::to_string(firstPaint.credits) + ", then " + std::to_string(secondPaint.credits));
    LONG differing = 0;
    const bool hudChanged = !sameHud(firstShot, secondShot, differing);
    check(hudChanged,
          "the HUD boxes of the two frames differ: " + std::to_string(differing) + " pixels");
    PostMessageA(main, WM_COMMAND, kCmdExit, 0);
    check(waitExit(program) == 0, "the test build exits with 0");
  }
  kill(program);

  Program fresh;
  if (startFrozen(fresh, exe, workdir, replay, second.ticks, true)) {
    HWND main = fresh.window;
    checkFrozenState(main, second, "a fresh run cleared in full before every tick");
    Shot freshShot;
    Paint freshPaint;
    const bool shown = captureTick(main, freshShot, freshPaint, second.ticks);
    check(shown,
          "a screenshot shows the fresh run's frame of tick " + std::to_string(second.ticks));
    writeBmp(freshShot, outdir + "/client-second-fresh.bmp");
    if (shown && haveSecond) {
      LONG differing = 0;
      const bool hudSame = sameHud(secondShot, freshShot, differing);
      check(hudSame, "the HUD box of tick " + std::to_string(second.ticks) +
                         " holds no ink of earlier credits: it equals that of the fresh run (" +
                         std::to_string(differing) + " pixels differ)");
      check(secondShot == freshShot, "the whole frame of tick " + std::to_string(second.ticks) +
                                         " equals that of the fresh run");
    }
    PostMessageA(main, WM_COMMAND, kCmdExit, 0);
    check(waitExit(fresh) == 0, "the fresh run exits with 0");
  }
  kill(fresh);
}

// ---------------------------------------------------------------- play

long gdiObjects(HWND main) {
  DWORD_PTR count = 0;
  SendMessageTimeoutA(main, kCountGdiObjects, 0, 0, SMTO_ABORTIFHUNG, kWait, &count);
  return static_cast<long>(count);
}

void freezeAfter(HWND main, long ticks) {
  DWORD_PTR done = 0;
  SendMessageTimeoutA(main, kFreezeAfter, static_cast<WPARAM>(static_cast<intptr_t>(ticks)), 0,
                      SMTO_ABORTIFHUNG, kWait, &done);
}

// Keys on a machine stopped after a few ticks (nothing but the keys changes
// the credits then), the frame of the next tick with the new credits, then
// the running machine behind the About box, and GDI objects over many
// openings of the box.
void playCommand(const std::string& exe, const std::string& workdir, const std::string& outdir) {
  constexpr long kStop = 5;
  Program program;
  const std::string menuDump = outdir + "\\menu-dump.txt";
  SetEnvironmentVariableA("ZELVORA_MENU_DUMP", menuDump.c_str());
  SetEnvironmentVariableA("ZELVORA_FREEZE_AFTER", std::to_string(kStop).c_str());
  const bool started = start(program, exe, workdir);
  SetEnvironmentVariableA("ZELVORA_MENU_DUMP", nullptr);
  SetEnvironmentVariableA("ZELVORA_FREEZE_AFTER", nullptr);
  if (!started) {
    kill(program);
    return;
  }
  HWND main = program.window;
  checkRunningMenu(main, menuDump);
  check(prop(main, "ZelvoraStartCredits") == 10,
        "the game starts with 10 credits: " + std::to_string(prop(main, "ZelvoraStartCredits")));
  check(waitFor([&] { return prop(main, "ZelvoraTicks") >= kStop; },
                static_cast<DWORD>(kStop) * 1000 + kWait),
        "the machine ticks (and the test build stops after " + std::to_string(kStop) + ")");
  Shot before;
  Paint beforePaint;
  check(captureTick(main, before, beforePaint, kStop),
        "a screenshot shows the frame of tick " + std::to_string(kStop));
  focus(main);
  const intptr_t credits0 = prop(main, "ZelvoraCredits");

  // Single presses: every key-down reaches the game; Up drops no coin.
  chord({VK_RIGHT});
  chord({VK_LEFT});
  chord({VK_RIGHT});
  chord({VK_UP});
  const bool pressed = waitFor([&] { return prop(main, "ZelvoraKeyDowns") >= 4; });
  settle(main);
  check(pressed && prop(main, "ZelvoraKeyDowns") == 4,
        "four key-downs reach the game: " + std::to_string(prop(main, "ZelvoraKeyDowns")));
  check(prop(main, "ZelvoraCreditsTaken") == 3 && prop(main, "ZelvoraCredits") == credits0 - 3,
        "three arrow keys take three credits: " + std::to_string(credits0) + " -> " +
            std::to_string(prop(main, "ZelvoraCredits")));

  // A held arrow key: the keyboard's auto-repeat sends key-down after
  // key-down with one key-up at the end, and each key-down drops a coin.
  const struct {
    WORD key;
    const char* name;
    int repeats;
  } held[] = {{VK_RIGHT, "Right", 5}, {VK_LEFT, "Left", 3}};
  intptr_t keyDowns = 4;
  intptr_t taken = 3;
  for (const auto& h : held) {
    check(prop(main, "ZelvoraCredits") >= h.repeats, "credits left for the held key");
    for (int i = 0; i < h.repeats; ++i) key(h.key, true);
    key(h.key, false);
    keyDowns += h.repeats;
    taken += h.repeats;
    const bool all = waitFor([&] { return prop(main, "ZelvoraKeyDowns") >= keyDowns; });
    settle(main);
    check(all && prop(main, "ZelvoraKeyDowns") == keyDowns,
          std::string("holding ") + h.name + " for " + std::to_string(h.repeats) +
              " key-downs makes as many key-downs in the game: " +
              std::to_string(prop(main, "ZelvoraKeyDowns") - (keyDowns - h.repeats)));
    check(prop(main, "ZelvoraCreditsTaken") == taken &&
              prop(main, "ZelvoraCredits") == credits0 - taken,
          std::string("each of them takes a credit: ") + std::to_string(credits0) + " -> " +
              std::to_string(prop(main, "ZelvoraCredits")));
  }

  // The next tick's frame shows the credits left in its HUD.
  freezeAfter(main, kStop + 1);
  Shot after;
  Paint afterPaint;
  const bool shown = captureTick(main, after, afterPaint, kStop + 1);
  check(shown && afterPaint.credits == credits0 - taken,
        "the frame of tick " + std::to_string(kStop + 1) +
            " shows the credits left: " + std::to_string(afterPaint.credits));
  LONG differing = 0;
  const bool hudChanged = shown && !sameHud(before, after, differing);
  check(hudChanged, "the credits shown change after the drops: " + std::to_string(differing) +
                        " pixels of the HUD box");
  writeBmp(crop(after, kHudRight), outdir + "/hud-after-drops.bmp");
  freezeAfter(main, -1);

  // The About box: the machine runs on behind it; arrow keys go to the box.
  focus(main);
  chord({VK_MENU, VK_SHIFT, VK_OEM_2});
  HWND box = waitAboutBox(program, main, "Alt+? in the running game");
  if (box != nullptr) {
    check(IsWindowEnabled(main) == 0, "the main window is disabled while the box is open");
    // Beside the main window, so that its client area shows the game alone.
    RECT mainRect{};
    GetWindowRect(main, &mainRect);
    SetWindowPos(box, nullptr, mainRect.right + 20, mainRect.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    waitFor([&] {
      RECT r{};
      GetWindowRect(box, &r);
      return r.left == mainRect.right + 20;
    });
    const intptr_t ticksOpen = prop(main, "ZelvoraTicks");
    const intptr_t timersOpen = prop(main, "ZelvoraBoxTimers");
    const intptr_t paintsOpen = prop(main, "ZelvoraBoxPaints");
    Shot first;
    Paint firstPaint;
    Shot later;
    Paint laterPaint;
    const bool firstShown =
        captureFrame(main, first, firstPaint, [&](const Paint& p) { return p.tick > ticksOpen; });
    const bool laterShown =
        firstShown && captureFrame(main, later, laterPaint, [&](const Paint& p) {
          return p.tick > firstPaint.tick && p.hash != firstPaint.hash;
        });
    check(firstShown && laterShown && !(first == later),
          "behind the About box the machine runs on and its window shows it: the frames of ticks " +
              std::to_string(firstPaint.tick) + " and " + std::to_string(laterPaint.tick) +
              " differ");
    const bool boxRuns = waitFor([&] {
      return prop(main, "ZelvoraBoxTimers") >= timersOpen + 4 &&
             prop(main, "ZelvoraBoxPaints") >= paintsOpen + 2;
    });
    check(boxRuns, "the box's own timer reaches it and repaints it: " +
                       std::to_string(prop(main, "ZelvoraBoxTimers") - timersOpen) +
                       " timer messages, " +
                       std::to_string(prop(main, "ZelvoraBoxPaints") - paintsOpen) + " paints");
    check(prop(main, "ZelvoraStrayTicks") == 0,
          "every tick came from a timer message of the main window, none from the box's: " +
              std::to_string(prop(main, "ZelvoraStrayTicks")) + " others");
    check(prop(main, "ZelvoraStrayBoxTimers") == 0,
          "no timer message reached the box from the main window's handling of its own: " +
              std::to_string(prop(main, "ZelvoraStrayBoxTimers")));
    // Arrow keys, then Esc: once the box has gone, every key before Esc has
    // been handled. Had an arrow key closed the box, the keys after it would
    // have reached the game.
    const intptr_t keysOpen = prop(main, "ZelvoraKeyDowns");
    const intptr_t takenOpen = prop(main, "ZelvoraCreditsTaken");
    focus(box);
    for (int i = 0; i < 3; ++i) {
      chord({VK_LEFT});
      chord({VK_RIGHT});
    }
    chord({VK_ESCAPE});
    check(waitAboutGone(program), "Esc ends the box after the arrow keys");
    settle(main);
    check(
        prop(main, "ZelvoraKeyDowns") == keysOpen && prop(main, "ZelvoraCreditsTaken") == takenOpen,
        "arrow keys go to the About box, which stays open, and none reaches the game");
    check(IsWindowEnabled(main) != 0, "the main window is enabled again after the box");
  }

  // Opening and closing the box many times holds one memory DC and back
  // buffer for it: the process's GDI object count stays flat. Each opening
  // runs until the box has had timer messages and a paint.
  auto cycle = [&](WPARAM closeWith) {
    const intptr_t timers = prop(main, "ZelvoraBoxTimers");
    const intptr_t paints = prop(main, "ZelvoraBoxPaints");
    PostMessageA(main, WM_COMMAND, kCmdAbout, 0);
    HWND b = nullptr;
    waitFor([&] { return (b = findAboutBox(program)) != nullptr; });
    if (b == nullptr) return false;
    const bool ran = waitFor([&] {
      return prop(main, "ZelvoraBoxTimers") >= timers + 2 &&
             prop(main, "ZelvoraBoxPaints") >= paints + 1;
    });
    PostMessageA(b, WM_COMMAND, closeWith, 0);
    return waitAboutGone(program) && ran;
  };
  cycle(IDOK);
  const long objects0 = gdiObjects(main);
  bool allCycles = true;
  for (int i = 0; i < 25; ++i) allCycles = cycle(i % 2 == 0 ? IDOK : IDCANCEL) && allCycles;
  const long objects1 = gdiObjects(main);
  check(allCycles,
        "the About box opened, ran its timer, repainted and closed 25 times (IDOK, IDCANCEL)");
  check(objects0 > 0 && objects1 <= objects0 + 2,
        "GDI objects stay flat over 25 About box cycles: " + std::to_string(objects0) + " -> " +
            std::to_string(objects1));
  std::printf("# GDI objects after 1 cycle: %ld, after 26: %ld\n", objects0, objects1);

  PostMessageA(main, WM_CLOSE, 0, 0);
  check(waitExit(program) == 0, "WM_CLOSE ends the test build with exit code 0");
  kill(program);
}

// ---------------------------------------------------------------- unpacked zip

// The program started from an unpacked zip draws the machine from the
// bitmap files beside it and ends with exit code 0. The shipped program
// publishes nothing: the screenshot is taken until it shows the machine.
void unpackedCommand(const std::string& exe, const std::string& workdir,
                     const std::string& outdir) {
  Program program;
  if (start(program, exe, workdir)) {
    HWND main = program.window;
    Shot shot;
    long drawn = 0;
    long total = 0;
    waitFor([&] {
      shot = capture(clientOnScreen(main));
      // The cabinet's backdrop covers x 100..315, y 150..400 of the buffer.
      drawn = 0;
      total = 0;
      for (LONG y = 150; y < 390 && y < shot.height; ++y) {
        for (LONG x = 110; x < 310 && x < shot.width; ++x) {
          ++total;
          if (shot.pixels[static_cast<size_t>(y * shot.width + x)] != 0) ++drawn;
        }
      }
      return total > 0 && drawn * 2 > total;
    });
    writeBmp(shot, outdir + "/unpacked.bmp");
    check(total > 0 && drawn * 2 > total,
          "the machine's bitmaps are drawn: " + std::to_string(drawn) + " of " +
              std::to_string(total) + " pixels");
    PostMessageA(main, WM_COMMAND, kCmdExit, 0);
    check(waitExit(program) == 0, "the unpacked program exits with 0");
  }
  kill(program);
}

int usage() {
  std::fputs(
      "usage: driver resources <zelvora.exe>\n"
      "       driver shell <zelvora.exe> <workdir> <outdir>\n"
      "       driver frame <zelvora-test.exe> <workdir> <outdir> <replay>\n"
      "                    <ticks1> <hash1> <credits1> <ticks2> <hash2> <credits2>\n"
      "       driver play <zelvora-test.exe> <workdir> <outdir>\n"
      "       driver unpacked <zelvora.exe> <workdir> <outdir>\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  std::printf("# ANSI code page %u\n", GetACP());
  if (command == "resources") {
    resourcesCommand(argv[2]);
  } else if (command == "shell" && argc == 5) {
    shellCommand(argv[2], argv[3], argv[4]);
  } else if (command == "frame" && argc == 12) {
    const Expected first{std::strtol(argv[6], nullptr, 10), argv[7],
                         std::strtol(argv[8], nullptr, 10)};
    const Expected second{std::strtol(argv[9], nullptr, 10), argv[10],
                          std::strtol(argv[11], nullptr, 10)};
    frameCommand(argv[2], argv[3], argv[4], argv[5], first, second);
  } else if (command == "play" && argc == 5) {
    playCommand(argv[2], argv[3], argv[4]);
  } else if (command == "unpacked" && argc == 5) {
    unpackedCommand(argv[2], argv[3], argv[4]);
  } else {
    return usage();
  }
  std::printf("# %d failed\n", failures);
  return failures;
}
