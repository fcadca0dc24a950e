#pragma once

#include <functional>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class qtCustomApplication;
class qtMainAppWindow;

// The program's start, in the steps main runs; the session tests and the
// start-up benchmark run the same steps.

// Before the application object: Xlib threads (the first Xlib call), the
// random generator seeded with the time, the application name (which names
// the data folder) and the effect registry.
void prepareProcess();

// Right after the application object: C number formatting, the look
// (style and dark palette), and the files named on the command line queued
// as open requests.
void prepareApplication(qtCustomApplication& app);

// Turns the queue of open requests that came before the window into at most
// one open: nothing for an empty queue; otherwise `ask` (the unsaved-changes
// question) once and, unless it answers 0, `open` with a copy of the last
// path. The earlier paths are dropped without a word.
void handOverPendingPaths(const GrowArray<GrowString>& queue, const std::function<int()>& ask,
                          const std::function<void(const GrowString&)>& open);

// Once the window is built: the application hands every later request to it,
// the queue is moved out and handed over (asking the window and opening in
// it), and the window is shown. Without an application object of ours (a
// test's plain QApplication) there is no queue: the window is only shown.
void startWindow(qtCustomApplication* app, qtMainAppWindow& window);

// After the window is shown: the new-features notice, queued to the event
// loop so that it comes over the drawn window. Only the program's start
// offers it; a window that is merely built never shows it.
void offerNewFeaturesNotice(qtMainAppWindow& window);

// The event loop; its exit code.
int runEventLoop(qtCustomApplication& app);
