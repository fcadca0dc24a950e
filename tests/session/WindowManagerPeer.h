#pragma once
// What a window manager does for the user, sent by another X client on the
// session's display.

// Asks the top-level X window to close, as a window manager does when the
// user clicks its close button: the WM_DELETE_WINDOW message of the
// WM_PROTOCOLS protocol. False when the display cannot be reached.
bool askWindowToClose(unsigned long window);
