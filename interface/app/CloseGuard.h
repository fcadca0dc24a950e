#pragma once

#include <functional>

// Whether the main window lets a close event through. `guard` is the
// window's close guard, `spontaneous` says that the window system sent the
// event (false when Qt sent it, as it does to every window when the
// application is asked to quit), `ask` is the unsaved-changes question
// (0: Cancel).
//
// A set guard refuses this close without a question and clears itself. A
// close from Qt sets the guard before asking, so that the second close Qt
// sends while quitting is refused without asking again. Cancel refuses and
// clears the guard; any other answer lets the close through and leaves the
// guard as it is. A window-system close never sets the guard.
bool decideClose(bool& guard, bool spontaneous, const std::function<int()>& ask);
