// zelvora-test.exe only: replay keys, freeze, full clears, and what the
// program does published as window properties of the main window for the test
// driver to read:
//   ZelvoraTicks, ZelvoraCredits, ZelvoraHash    the machine after the last tick
//   ZelvoraStartCredits                          the credits right after set-up
//   ZelvoraKeyDowns, ZelvoraCreditsTaken         key-downs that reached the game
//                                                and the credits they took
//   ZelvoraPaintedTick, ZelvoraPaintedHash,      the last completed paint of the
//   ZelvoraPaintedCredits, ZelvoraPaints         main window: the tick whose frame
//                                                it copied, an FNV-1a 64 hash of
//                                                the client area's part of the
//                                                back buffer, the credits its HUD
//                                                shows, and the paint count (set
//                                                last)
//   ZelvoraBoxTimers, ZelvoraBoxPaints           timer and paint messages that
//                                                reached the About box
//   ZelvoraStrayTicks, ZelvoraStrayBoxTimers     ticks run other than for a timer
//                                                message of the main window (or
//                                                inside the box's timer handling),
//                                                and box timer messages handled
//                                                inside the main window's
// Messages: kCountGdiObjects (WM_APP + 1) answers with the number of GDI
// objects the process holds; kDumpMenu (WM_APP + 2) writes the window's menu,
// as GetMenuStringW reads it, in UTF-8 to the file named by ZELVORA_MENU_DUMP;
// kFreezeAfter (WM_APP + 3) makes wParam the tick to stop after (-1 never) and
// answers with the ticks done.
#include "shell/win32/test_hooks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "machine/insertion.h"
#include "machine/trace.h"
#include "replay/replay_file.h"
#include "shell/win32/main_window.h"

namespace {

std::vector<ReplayKey> replayKeys;
size_t nextKey = 0;
int64_t ticksDone = 0;
int64_t freezeAfter = -1;
bool fullClear = false;
MachineState* machineSeen = nullptr;
TickOutput* outputSeen = nullptr;
HWND mainWindow = nullptr;

int64_t startCredits = 0;
int64_t keyDowns = 0;
int64_t creditsTaken = 0;

// The frame in the back buffer: its tick and the credits its HUD shows (those
// at the start of the tick, before its payouts).
int64_t creditsAtTickStart = 0;
int64_t bufferCredits = 0;
int64_t paints = 0;
int64_t paintedTick = -1;
uint64_t paintedHash = 0;
int64_t paintedCredits = 0;

// The About box, subclassed when it is created, and its messages.
HWND aboutBox = nullptr;
WNDPROC aboutBoxProc = nullptr;
HHOOK creationHook = nullptr;
int64_t boxTimers = 0;
int64_t boxPaints = 0;
int mainTimerDepth = 0;
int boxTimerDepth = 0;
int64_t strayTicks = 0;
int64_t strayBoxTimers = 0;

constexpr UINT kCountGdiObjects = WM_APP + 1;
constexpr UINT kDumpMenu = WM_APP + 2;
constexpr UINT kFreezeAfter = WM_APP + 3;

void setProp(const char* name, int64_t value) {
  SetPropA(mainWindow, name, reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)));
}

void publish() {
  if (mainWindow == nullptr || machineSeen == nullptr) return;
  setProp("ZelvoraTicks", ticksDone);
  setProp("ZelvoraCredits", machineSeen->credits);
  SetPropA(mainWindow, "ZelvoraHash",
           reinterpret_cast<HANDLE>(static_cast<uintptr_t>(stateHash(*machineSeen))));
  setProp("ZelvoraStartCredits", startCredits);
  setProp("ZelvoraKeyDowns", keyDowns);
  setProp("ZelvoraCreditsTaken", creditsTaken);
  setProp("ZelvoraBoxTimers", boxTimers);
  setProp("ZelvoraBoxPaints", boxPaints);
  setProp("ZelvoraStrayTicks", strayTicks);
  setProp("ZelvoraStrayBoxTimers", strayBoxTimers);
}

// Published in this order, the count last: a reader that sees the same count
// before and after reading the others has read one paint's values.
void publishPaint() {
  setProp("ZelvoraPaintedTick", paintedTick);
  SetPropA(mainWindow, "ZelvoraPaintedHash", reinterpret_cast<HANDLE>(paintedHash));
  setProp("ZelvoraPaintedCredits", paintedCredits);
  setProp("ZelvoraPaints", paints);
}

// FNV-1a 64 over the part of the back buffer that the client area shows,
// row by row, each pixel as 4 bytes little-endian: what a screenshot of the
// client area holds once the paint is on the screen.
uint64_t clientAreaHash(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const int32_t width = client.right < gameCanvas.width ? client.right : gameCanvas.width;
  const int32_t height = client.bottom < gameCanvas.height ? client.bottom : gameCanvas.height;
  uint64_t hash = 0xcbf29ce484222325ull;
  if (gameCanvas.pixels == nullptr) return hash;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = gameCanvas.pixels + static_cast<ptrdiff_t>(y) * gameCanvas.width;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = row[x] & 0x00FFFFFFu;
      for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (pixel >> shift) & 0xFFu;
        hash *= 0x100000001b3ull;
      }
    }
  }
  return hash;
}

// GetGuiResources answers 0 under Wine; there every GDI object still answers
// GetObjectType by the low 16 bits of its handle, so the live ones are counted.
LRESULT countGdiObjects() {
  DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (count == 0) {
    for (uintptr_t handle = 1; handle <= 0xFFFF; ++handle) {
      if (GetObjectType(reinterpret_cast<HGDIOBJ>(handle)) != 0) ++count;
    }
  }
  return static_cast<LRESULT>(count);
}

std::string menuText(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  char bytes[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  return bytes;
}

// "popup <n> <text>" per popup, then "item <n>.<m> <id> <text>" per item.
LRESULT dumpMenu(HWND window) {
  const char* path = std::getenv("ZELVORA_MENU_DUMP");
  if (path == nullptr) return 0;
  std::string dump;
  HMENU bar = GetMenu(window);
  const int popups = GetMenuItemCount(bar);
  for (int i = 0; i < popups; ++i) {
    dump += "popup " + std::to_string(i + 1) + " " + menuText(bar, static_cast<UINT>(i)) + "\n";
    HMENU popup = GetSubMenu(bar, i);
    const int items = GetMenuItemCount(popup);
    for (int j = 0; j < items; ++j) {
      dump += "item " + std::to_string(i + 1) + "." + std::to_string(j + 1) + " " +
              std::to_string(GetMenuItemID(popup, j)) + " " +
              menuText(popup, static_cast<UINT>(j)) + "\n";
    }
  }
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 0;
  std::fwrite(dump.data(), 1, dump.size(), out);
  std::fclose(out);
  return 1;
}

// The About box's window procedure with counters in front of it.
LRESULT CALLBACK countingBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC original = aboutBoxProc;
  if (message == WM_TIMER) {
    ++boxTimers;
    if (mainTimerDepth > 0) ++strayBoxTimers;
    ++boxTimerDepth;
    const LRESULT result = CallWindowProcA(original, box, message, wParam, lParam);
    --boxTimerDepth;
    publish();
    return result;
  }
  if (message == WM_PAINT) {
    const LRESULT result = CallWindowProcA(original, box, message, wParam, lParam);
    ++boxPaints;
    publish();
    return result;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    aboutBox = nullptr;
  }
  return CallWindowProcA(original, box, message, wParam, lParam);
}

// Every dialog window the program creates is the About box (the dialog class
// "#32770"): its procedure is wrapped as soon as the window exists.
LRESULT CALLBACK creationHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && aboutBox == nullptr) {
    HWND created = reinterpret_cast<HWND>(wParam);
    char className[16] = {};
    GetClassNameA(created, className, sizeof className);
    if (std::strcmp(className, "#32770") == 0) {
      aboutBox = created;
      aboutBoxProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingBoxProc)));
    }
  }
  return CallNextHookEx(creationHook, code, wParam, lParam);
}

// Key-downs of the replay that arrive once `ticksDone` ticks are complete.
void applyReplayKeys(MachineState& m) {
  nextKey = playKeysOfTick(replayKeys, nextKey, ticksDone,
                           [&](int32_t vk) { dropCoin(m, vk, *outputSeen); });
}

// The main window's procedure with the test messages and counters in front
// of it.
LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kCountGdiObjects:
      return countGdiObjects();
    case kDumpMenu:
      return dumpMenu(window);
    case kFreezeAfter:
      freezeAfter = static_cast<int64_t>(static_cast<intptr_t>(wParam));
      return static_cast<LRESULT>(ticksDone);
    case WM_TIMER: {
      if (testHooksTickAllowed()) {
        // The replay's keys for this moment arrive between the last tick and
        // this one, so that what is published after tick n is the machine of
        // trace line n; a machine stopped after tick n never gets them.
        applyReplayKeys(*machineSeen);
        creditsAtTickStart = machineSeen->credits;
        if (fullClear) gameCanvas.markAllDrawn();
      }
      ++mainTimerDepth;
      const LRESULT result = mainWindowProc(window, message, wParam, lParam);
      --mainTimerDepth;
      return result;
    }
    case WM_KEYDOWN: {
      const int32_t before = machineSeen->credits;
      const LRESULT result = mainWindowProc(window, message, wParam, lParam);
      creditsTaken += before - machineSeen->credits;
      publish();
      return result;
    }
    case WM_PAINT: {
      const LRESULT result = mainWindowProc(window, message, wParam, lParam);
      ++paints;
      paintedTick = ticksDone;
      paintedHash = clientAreaHash(window);
      paintedCredits = bufferCredits;
      publishPaint();
      return result;
    }
    default:
      return mainWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

void testHooksAfterSetup(MachineState& m, TickOutput& coming, HWND window) {
  machineSeen = &m;
  outputSeen = &coming;
  mainWindow = window;
  if (const char* path = std::getenv("ZELVORA_REPLAY"); path != nullptr && *path != '\0') {
    ReplayParse parsed = readReplayFile(path);
    // The Windows program has no service medal: a record with refills is
    // refused rather than played without them.
    if (parsed.error.empty() && hasRefills(parsed.keys)) {
      parsed.error =
          std::string(path) + ": has refill lines, which the Windows program does not play";
    }
    if (!parsed.error.empty()) {
      // A GUI program has no console: the failure is shown where the driver looks.
      SetPropA(window, "ZelvoraReplayError", reinterpret_cast<HANDLE>(1));
      OutputDebugStringA(parsed.error.c_str());
    } else {
      replayKeys = std::move(parsed.keys);
    }
  }
  if (const char* freeze = std::getenv("ZELVORA_FREEZE_AFTER"); freeze != nullptr) {
    freezeAfter = std::strtoll(freeze, nullptr, 10);
  }
  if (const char* clear = std::getenv("ZELVORA_FULL_CLEAR"); clear != nullptr) {
    fullClear = std::strcmp(clear, "1") == 0;
  }
  startCredits = m.credits;
  bufferCredits = m.credits;
  publish();
  publishPaint();
  creationHook = SetWindowsHookExA(WH_CBT, creationHookProc, nullptr, GetCurrentThreadId());
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(testWindowProc));
}

bool testHooksTickAllowed() {
  return freezeAfter < 0 || ticksDone < freezeAfter;
}

void testHooksAfterTick(MachineState& /*m*/, HWND /*window*/) {
  ++ticksDone;
  // A tick is the main window's timer message at work, and nothing else.
  if (mainTimerDepth == 0 || boxTimerDepth > 0) ++strayTicks;
  bufferCredits = creditsAtTickStart;
  publish();
}

void testHooksAfterKey(MachineState& /*m*/, HWND /*window*/) {
  ++keyDowns;
  publish();
}
