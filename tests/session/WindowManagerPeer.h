#pragma once
// What a window manager does for the user, sent by another X client on the
// session's display.

#include <string>
#include <vector>

// Asks the top-level X window to close, as a window manager does when the
// user clicks its close button: the WM_DELETE_WINDOW message of the
// WM_PROTOCOLS protocol. False when the display cannot be reached.
bool askWindowToClose(unsigned long window);

// The titles of the display's top-level windows that are mapped, as a window
// manager reads them (_NET_WM_NAME, else WM_NAME), in stacking order; empty
// when the display cannot be reached.
std::vector<std::string> shownWindowTitles();
