// The About box (dialog 103): icon, version line, maker's notice and OK, over
// its own drawing surface `aboutCanvas`, cleared to black every 50 ms.
#pragma once

#include <windows.h>

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
