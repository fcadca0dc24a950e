#pragma once

#include <QApplication>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class QEvent;
class qtMainAppWindow;

// The application object. It takes the platform's requests to open files for
// the whole run: while no main window exists they wait in pendingOpenPaths,
// afterwards each goes straight to the window.
class qtCustomApplication : public QApplication {
 public:
  // The main window; null until the program start sets it, then never cleared.
  qtMainAppWindow* window = nullptr;
  // Paths (UTF-8) of requests that came while `window` was null, in order.
  GrowArray<GrowString> pendingOpenPaths;

  qtCustomApplication(int& argc, char** argv);
  ~qtCustomApplication() override;

  // The arguments Qt left after taking its own options (-platform, -style
  // ...), that is the files a desktop passes to the program, queued like
  // open requests. The executable's path is not one of them. Relative paths
  // are made absolute from the working folder.
  void queueArgumentPaths();
  // Adds a path to the queue, or hands it to the window once there is one.
  void requestOpen(const GrowString& path);

  // A file-open request (its file, not its URL, as UTF-8) goes to
  // requestOpen and is taken (true); every other event goes to QApplication.
  bool event(QEvent* e) override;
};
