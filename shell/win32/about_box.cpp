// The About box's dialog procedure.
#include "shell/win32/about_box.h"

#include <cstdint>

#include "catalog/window.h"
#include "shell/win32/main_window.h"
#include "shell/win32/win32_surface.h"

namespace {

// Timer 1 of the box's own window: it never meets the main window's timer 1.
constexpr UINT_PTR kAboutTimer = 1;

}  // namespace

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      // A new memory DC and back buffer replace those of the previous opening.
      attach(aboutCanvas, dialog, kAboutBandWidth, kAboutBandHeight);
      SetTimer(dialog, kAboutTimer, kAboutTimerMilliseconds, nullptr);
      return TRUE;
    case WM_TIMER:
      aboutCanvas.clearBlack();
      requestRepaint(dialog);
      return FALSE;
    case WM_PAINT:
      present(aboutCanvas, dialog);
      return FALSE;
    case WM_COMMAND: {
      const WORD command = LOWORD(wParam);
      if (command == IDOK || command == IDCANCEL) {
        EndDialog(dialog, command);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}
