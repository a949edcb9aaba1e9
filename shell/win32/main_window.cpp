// The main window: class, creation and message dispatch.
#include "shell/win32/main_window.h"

#include <cstdint>

#include "catalog/geometry.h"
#include "game/tick.h"
#include "graphics/frame_renderer.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "shell/win32/about_box.h"
#include "shell/win32/test_hooks.h"
#include "shell/win32/win32_surface.h"
#include "sound/cue.h"

// Defined together so that they are constructed in this order.
MachineState machine;
Canvas gameCanvas;
FastRenderer gameRenderer;  // draws each tick's frame into gameCanvas
Canvas aboutCanvas;

HINSTANCE appInstance = nullptr;
char windowTitle[100] = {};
char windowClassName[100] = {};

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 450;

// The cues and events of the last tick.
TickOutput tickOutput;

}  // namespace

ATOM registerMainClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.style = CS_VREDRAW | CS_HREDRAW;
  windowClass.lpfnWndProc = mainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_ZELVORA));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszMenuName = MAKEINTRESOURCEA(IDC_ZELVORA);
  windowClass.lpszClassName = windowClassName;
  windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
  return RegisterClassExA(&windowClass);
}

int createMainWindow(HINSTANCE instance, int showCommand) {
  appInstance = instance;
  // WM_CREATE runs inside this call: the back buffer, the timer and the
  // machine exist before it returns.
  HWND window =
      CreateWindowExA(0, windowClassName, windowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                      kWindowWidth, kWindowHeight, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 0;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return 1;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      attach(gameCanvas, window, kFrameWidth, kFrameHeight);
      SetTimer(window, kTickTimer, kTickMilliseconds, nullptr);
      setupMachine(machine);
      testHooksAfterSetup(machine, tickOutput, window);
      return 0;
    case WM_TIMER:
      // Every timer message is one tick, whatever its id.
      if (testHooksTickAllowed()) {
        {
          const SpriteFrame frame;
          tick(machine, tickOutput);
          gameRenderer.draw(tickOutput.frame, gameCanvas);
        }
        // Each new cue cuts the one playing, so playing them all now leaves
        // the tick's last cue sounding, as when each played inside the tick.
        playCues(tickOutput.cues());
        requestRepaint(window);
        testHooksAfterTick(machine, window);
      }
      return 0;
    case WM_KEYDOWN:
      // Auto-repeats included; dropCoin acts on Left and Right only.
      dropCoin(machine, static_cast<int32_t>(wParam), tickOutput);
      testHooksAfterKey(machine, window);
      return 0;
    case WM_COMMAND:
      // Menu and accelerator alike: only the command (low word) is looked at.
      switch (LOWORD(wParam)) {
        case cmdAbout:
          // Its modal loop goes on dispatching this window's timer and paint
          // messages, so the machine keeps running behind the box.
          DialogBoxParamA(appInstance, MAKEINTRESOURCEA(IDD_ABOUTBOX), window, aboutDialogProc, 0);
          return 0;
        case cmdExit:
          DestroyWindow(window);
          return 0;
        default:
          return DefWindowProcA(window, message, wParam, lParam);
      }
    case WM_PAINT:
      present(gameCanvas, window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
