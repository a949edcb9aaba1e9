// zelvora-e2e-driver: end-to-end checks of zelvora.exe and zelvora-test.exe,
// run under Wine (or Windows) beside them. It starts the program, finds its
// windows, presses keys and clicks like a user, reads the state the test build
// publishes as window properties, and writes screenshots as BMP files.
//
//   driver resources <zelvora.exe>
//   driver shell <zelvora.exe> <workdir> <outdir>
//   driver frame <zelvora-test.exe> <workdir> <outdir> <replay> <ticks> <hash-hex> <credits>
//   driver play <zelvora-test.exe> <workdir> <outdir>
//   driver unpacked <zelvora.exe> <workdir> <outdir>
//
// Each check prints "ok - ..." or "not ok - ..."; the exit status is the
// number of failed checks (2 more for a usage error).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------- waiting

template <class F>
bool waitFor(F&& condition, DWORD timeoutMs = 8000) {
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
  const bool found = waitFor([&] {
    program.window = findWindowOf(program, L"MY", nullptr);
    return program.window != nullptr;
  });
  check(found, "the main window of class \"MY\" appears");
  return found;
}

// Exit code, or -1 if the program is still running after the wait.
long waitExit(Program& program, DWORD timeoutMs = 8000) {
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
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = shot.width;
  info.bmiHeader.biHeight = -shot.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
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
// its top-left corner and the class background (COLOR_WINDOW) beyond it.
void checkResize(HWND window, const std::string& outdir) {
  RECT before{};
  GetWindowRect(window, &before);
  SetWindowPos(window, nullptr, 0, 0, 1300, 900, SWP_NOZORDER | SWP_NOACTIVATE);
  Sleep(500);
  const Shot shot = capture(clientOnScreen(window));
  writeBmp(shot, outdir + "/resized.bmp");
  const uint32_t ref = GetSysColor(COLOR_WINDOW);
  const uint32_t background = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
  auto at = [&](LONG x, LONG y) { return shot.pixels[static_cast<size_t>(y * shot.width + x)]; };
  bool beyond = shot.width > 1250 && shot.height > 820;
  if (beyond) {
    for (LONG y = 0; y < shot.height; y += 37) beyond = beyond && at(1250, y) == background;
    for (LONG x = 0; x < shot.width; x += 41) beyond = beyond && at(x, 820) == background;
  }
  check(beyond, "beyond the 1200 x 800 buffer the client area shows COLOR_WINDOW");
  // The machine (drawn from x = 100) reaches into the enlarged area.
  bool machineShown = false;
  for (LONG x = 380; x < 1200 && shot.width >= 1200; x += 5) {
    machineShown = machineShown || at(x, 300) != background;
  }
  check(machineShown, "the enlarged window shows the back buffer beyond the old client area");
  SetWindowPos(window, nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Sleep(300);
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

    // Screenshots: the window, the file menu open, the About box.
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

    // A command other than 104 and 105 changes nothing.
    PostMessageA(main, WM_COMMAND, 106, 0);
    Sleep(100);
    check(IsWindow(main) && findAboutBox(program) == nullptr, "command 106 does nothing");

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

// zelvora-test.exe with a replay, frozen after N ticks: mouse input on the
// way, then the state hash and credits against the Linux trace and the client
// area as a screenshot for comparison with the Linux frame.
void frameCommand(const std::string& exe, const std::string& workdir, const std::string& outdir,
                  const std::string& replay, long ticks, const std::string& hashHex, long credits) {
  SetEnvironmentVariableA("ZELVORA_REPLAY", replay.c_str());
  SetEnvironmentVariableA("ZELVORA_FREEZE_AFTER", std::to_string(ticks).c_str());
  Program program;
  const bool started = start(program, exe, workdir);
  SetEnvironmentVariableA("ZELVORA_REPLAY", nullptr);
  SetEnvironmentVariableA("ZELVORA_FREEZE_AFTER", nullptr);
  if (started) {
    HWND main = program.window;
    check(prop(main, "ZelvoraReplayError") == 0, "the replay file is read");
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
    const bool frozen = waitFor([&] { return prop(main, "ZelvoraTicks") == ticks; },
                                static_cast<DWORD>(ticks) * 200 + 8000);
    check(frozen, "the test build stops after " + std::to_string(ticks) + " ticks");
    check(prop(main, "ZelvoraKeyDowns") == 0, "mouse input made no key-down");
    char hash[32] = {};
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(
                      reinterpret_cast<uintptr_t>(GetPropA(main, "ZelvoraHash"))));
    check(hashHex == hash, "the state hash after the replay equals the Linux one: " +
                               std::string(hash) + " vs " + hashHex);
    check(prop(main, "ZelvoraCredits") == credits,
          "the credits equal the Linux ones: " + std::to_string(prop(main, "ZelvoraCredits")));
    // Let the last paint land, then take the client area.
    InvalidateRect(main, nullptr, FALSE);
    Sleep(400);
    const Shot before = capture(clientOnScreen(main));
    writeBmp(before, outdir + "/client-frozen.bmp");
    // Mouse input on the frozen machine changes no pixel.
    for (int i = 0; i < 6; ++i) click({client.left + 40 + 50 * i, client.top + 200});
    mouseTo({client.right + 30, client.bottom + 30});
    Sleep(300);
    const Shot after = capture(clientOnScreen(main));
    check(before == after, "mouse moves and clicks change no pixel of the frozen machine");
    PostMessageA(main, WM_COMMAND, kCmdExit, 0);
    check(waitExit(program) == 0, "the test build exits with 0");
  }
  kill(program);
}

// ---------------------------------------------------------------- play

long gdiObjects(HWND main) {
  DWORD_PTR count = 0;
  SendMessageTimeoutA(main, kCountGdiObjects, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
  return static_cast<long>(count);
}

void playCommand(const std::string& exe, const std::string& workdir, const std::string& outdir) {
  Program program;
  const std::string menuDump = outdir + "\\menu-dump.txt";
  SetEnvironmentVariableA("ZELVORA_MENU_DUMP", menuDump.c_str());
  const bool started = start(program, exe, workdir);
  SetEnvironmentVariableA("ZELVORA_MENU_DUMP", nullptr);
  if (!started) {
    kill(program);
    return;
  }
  HWND main = program.window;
  checkRunningMenu(main, menuDump);
  focus(main);
  check(waitFor([&] { return prop(main, "ZelvoraTicks") >= 2; }), "the machine ticks");
  const long credits0 = static_cast<long>(prop(main, "ZelvoraCredits"));
  check(credits0 == 10, "the game starts with 10 credits: " + std::to_string(credits0));
  const RECT client = clientOnScreen(main);
  const RECT hud{client.left, client.top, client.left + 100, client.top + 150};
  const Shot hudBefore = capture(hud);
  chord({VK_RIGHT});
  chord({VK_LEFT});
  chord({VK_RIGHT});
  chord({VK_UP});
  check(waitFor([&] { return prop(main, "ZelvoraKeyDowns") == 4; }, 3000),
        "four key-downs reach the game: " + std::to_string(prop(main, "ZelvoraKeyDowns")));
  check(prop(main, "ZelvoraCredits") == credits0 - 3,
        "three arrow keys take three credits: " + std::to_string(prop(main, "ZelvoraCredits")));
  const LONG_PTR ticksAtKeys = prop(main, "ZelvoraTicks");
  waitFor([&] { return prop(main, "ZelvoraTicks") >= ticksAtKeys + 2; });
  Sleep(100);
  const Shot hudAfter = capture(hud);
  check(!(hudBefore == hudAfter), "the credits shown change after the drops");
  writeBmp(hudAfter, outdir + "/hud-after-drops.bmp");

  // The About box: the machine runs on behind it; arrow keys go to the box.
  chord({VK_MENU, VK_SHIFT, VK_OEM_2});
  HWND box = waitAboutBox(program, main, "Alt+? in the running game");
  if (box != nullptr) {
    check(IsWindowEnabled(main) == 0, "the main window is disabled while the box is open");
    const LONG_PTR ticksOpen = prop(main, "ZelvoraTicks");
    const LONG_PTR keysOpen = prop(main, "ZelvoraKeyDowns");
    const LONG_PTR creditsOpen = prop(main, "ZelvoraCredits");
    const Shot first = capture(clientOnScreen(main));
    focus(box);
    for (int i = 0; i < 3; ++i) {
      chord({VK_LEFT});
      chord({VK_RIGHT});
    }
    check(waitFor([&] { return prop(main, "ZelvoraTicks") >= ticksOpen + 5; }),
          "the machine keeps ticking behind the About box");
    const Shot later = capture(clientOnScreen(main));
    check(!(first == later), "the main window's picture keeps changing behind the About box");
    check(findAboutBox(program) == box, "arrow keys leave the About box open");
    check(prop(main, "ZelvoraKeyDowns") == keysOpen && prop(main, "ZelvoraCredits") == creditsOpen,
          "arrow keys do not reach the game while the box is open");
    // The box's 50 ms timer is not the game's: were its messages ticks, a
    // second would hold about 20 of them, not about 5.
    const LONG_PTR t0 = prop(main, "ZelvoraTicks");
    Sleep(1000);
    const LONG_PTR perSecond = prop(main, "ZelvoraTicks") - t0;
    check(perSecond <= 8, "the box's timer does not drive the game: " + std::to_string(perSecond) +
                              " ticks in 1 s");
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    check(waitAboutGone(program), "IDCANCEL ends the box");
  }

  // Opening and closing the box many times holds one memory DC and back
  // buffer for it: the process's GDI object count stays flat.
  auto cycle = [&] {
    PostMessageA(main, WM_COMMAND, kCmdAbout, 0);
    HWND b = nullptr;
    waitFor([&] { return (b = findAboutBox(program)) != nullptr; }, 5000);
    if (b == nullptr) return false;
    Sleep(120);  // a few of the box's timer messages and paints
    PostMessageA(b, WM_COMMAND, IDOK, 0);
    return waitAboutGone(program);
  };
  cycle();
  const long objects0 = gdiObjects(main);
  bool allCycles = true;
  for (int i = 0; i < 25; ++i) allCycles = cycle() && allCycles;
  const long objects1 = gdiObjects(main);
  check(allCycles, "the About box opened and closed 25 times");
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
// bitmap files beside it and ends with exit code 0.
void unpackedCommand(const std::string& exe, const std::string& workdir,
                     const std::string& outdir) {
  Program program;
  if (start(program, exe, workdir)) {
    HWND main = program.window;
    Sleep(1200);
    const Shot shot = capture(clientOnScreen(main));
    writeBmp(shot, outdir + "/unpacked.bmp");
    // The cabinet's backdrop covers x 100..315, y 150..400 of the buffer.
    long drawn = 0;
    long total = 0;
    for (LONG y = 150; y < 390 && y < shot.height; ++y) {
      for (LONG x = 110; x < 310 && x < shot.width; ++x) {
        ++total;
        if (shot.pixels[static_cast<size_t>(y * shot.width + x)] != 0) ++drawn;
      }
    }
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
      "       driver frame <zelvora-test.exe> <workdir> <outdir> <replay> <ticks> <hash> "
      "<credits>\n"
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
  } else if (command == "frame" && argc == 9) {
    frameCommand(argv[2], argv[3], argv[4], argv[5], std::strtol(argv[6], nullptr, 10), argv[7],
                 std::strtol(argv[8], nullptr, 10));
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
