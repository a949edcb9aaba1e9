// zelvora-test.exe only: replay keys, freeze, and state published as window
// properties ("ZelvoraTicks", "ZelvoraCredits", "ZelvoraKeyDowns",
// "ZelvoraHash") for the test driver to read. The message kCountGdiObjects
// (WM_APP + 1) answers with the number of GDI objects the process holds;
// kDumpMenu (WM_APP + 2) writes the window's menu, as GetMenuStringW reads it,
// in UTF-8 to the file named by ZELVORA_MENU_DUMP.
#include "shell/win32/test_hooks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
int64_t keyDowns = 0;

constexpr UINT kCountGdiObjects = WM_APP + 1;
constexpr UINT kDumpMenu = WM_APP + 2;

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

// The main window's procedure with the test messages in front of it.
LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCountGdiObjects) return countGdiObjects();
  if (message == kDumpMenu) return dumpMenu(window);
  return mainWindowProc(window, message, wParam, lParam);
}

void publish(const MachineState& m, HWND window) {
  SetPropA(window, "ZelvoraTicks", reinterpret_cast<HANDLE>(static_cast<intptr_t>(ticksDone)));
  SetPropA(window, "ZelvoraCredits", reinterpret_cast<HANDLE>(static_cast<intptr_t>(m.credits)));
  SetPropA(window, "ZelvoraKeyDowns", reinterpret_cast<HANDLE>(static_cast<intptr_t>(keyDowns)));
  SetPropA(window, "ZelvoraHash", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(stateHash(m))));
}

// Key-downs of the replay that arrive once `ticksDone` ticks are complete.
void applyReplayKeys(MachineState& m) {
  while (nextKey < replayKeys.size() && replayKeys[nextKey].tick == ticksDone) {
    dropCoin(m, replayKeys[nextKey].key);
    ++nextKey;
  }
}

}  // namespace

void testHooksAfterSetup(MachineState& m, HWND window) {
  if (const char* path = std::getenv("ZELVORA_REPLAY"); path != nullptr && *path != '\0') {
    ReplayParse parsed = readReplayFile(path);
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
  applyReplayKeys(m);
  publish(m, window);
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(testWindowProc));
}

bool testHooksTickAllowed() {
  return freezeAfter < 0 || ticksDone < freezeAfter;
}

void testHooksAfterTick(MachineState& m, HWND window) {
  ++ticksDone;
  applyReplayKeys(m);
  publish(m, window);
}

void testHooksAfterKey(MachineState& m, HWND window) {
  ++keyDowns;
  publish(m, window);
}
