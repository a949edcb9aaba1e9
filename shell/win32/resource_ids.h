// Ids of the program's resources and menu commands, shared by the resource
// script (zelvora.rc) and the C++ shell. Plain macros, so windres can read them.
#pragma once

#define IDS_APP_TITLE 103     // string: title of the main window
#define IDS_WINDOW_CLASS 109  // string: name of the main window class
#define IDD_ABOUTBOX 103      // dialog: the About box
#define IDI_ZELVORA 107       // icon: 32 x 32 and 16 x 16, class icon and About box icon
#define IDI_SMALL 108         // icon: 16 x 16, class small icon
#define IDC_ZELVORA 109       // menu and accelerator table of the main window
#define IDM_ABOUT 104         // command: open the About box
#define IDM_EXIT 105          // command: close the main window
#define IDC_ABOUT_ICON 2      // About box: the static control showing icon 107
