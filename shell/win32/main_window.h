// The Win32 frame around the coin machine: the process-wide game state, the
// main window's class and creation, and the window procedure that routes each
// message to the machine, the drawing surface, the About box or the default.
#pragma once

#include <windows.h>

#include "graphics/canvas.h"
#include "shell/win32/resource_ids.h"

// Menu and accelerator commands.
inline constexpr WORD cmdAbout = IDM_ABOUT;
inline constexpr WORD cmdExit = IDM_EXIT;

// The two process-wide drawing surfaces. They are defined, after the
// process-wide `MachineState machine`, in main_window.cpp, which alone touches
// the machine, so that static initialisation constructs the three in that order.
extern Canvas gameCanvas;
extern Canvas aboutCanvas;

// Saved when the main window is created; opens the About box.
extern HINSTANCE appInstance;
// From string resources 103 and 109.
extern char windowTitle[100];
extern char windowClassName[100];

// Registers the main window class; returns the class atom (0 on failure).
ATOM registerMainClass(HINSTANCE instance);
// Creates, shows and paints the main window; 1 on success, 0 on failure.
int createMainWindow(HINSTANCE instance, int showCommand);
LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
