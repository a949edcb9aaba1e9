// Program entry: strings, window class, main window, then the message loop
// with the accelerator table until WM_QUIT.
#include <windows.h>

#include "shell/win32/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int showCommand) {
  LoadStringA(instance, IDS_APP_TITLE, windowTitle, sizeof windowTitle);
  LoadStringA(instance, IDS_WINDOW_CLASS, windowClassName, sizeof windowClassName);
  registerMainClass(instance);
  if (createMainWindow(instance, showCommand) == 0) return 0;
  HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDC_ZELVORA));

  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (TranslateAcceleratorA(message.hwnd, accelerators, &message) == 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return static_cast<int>(message.wParam);
}
