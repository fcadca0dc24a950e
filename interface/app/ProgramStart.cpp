#include "interface/app/ProgramStart.h"

#include <clocale>
#include <cstdlib>
#include <ctime>

#include <QTimer>

#include "effects/EffectRegistry.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/widgets/ApplicationLook.h"
#include "platform/X11ScreenCapture.h"

void prepareProcess() {
  // Before any other Xlib call: the time-lapse capture thread has an Xlib
  // connection of its own.
  qb::initXlibThreads();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Names the application data folder: never change it.
  QCoreApplication::setApplicationName(kApplicationIdentifier);
  // One prototype per effect class, built once on this thread before
  // anything else can ask for it.
  initEffectRegistry();
}

void prepareApplication(qtCustomApplication& app) {
  // Qt applies the user's locale to the C library; numbers in our files and
  // settings are always written and read with '.' as the decimal point.
  std::setlocale(LC_NUMERIC, "C");
  applyApplicationLook(app);
  // Desktops pass files as arguments rather than as open events.
  app.queueArgumentPaths();
}

void handOverPendingPaths(const GrowArray<GrowString>& queue, const std::function<int()>& ask,
                          const std::function<void(const GrowString&)>& open) {
  if (queue.count == 0) return;
  if (ask() == 0) return;
  const GrowString last = queue.data[queue.count - 1];
  open(last);
}

void startWindow(qtCustomApplication* app, qtMainAppWindow& window) {
  if (app != nullptr) {
    app->window = &window;
    GrowArray<GrowString> queue = app->pendingOpenPaths;
    app->pendingOpenPaths.clear();
    handOverPendingPaths(
        queue, [&window]() { return window.askToSaveChanges(); },
        [&window](const GrowString& path) { window.docFromPath(path, false); });
    queue.clear();
  }
  window.show();
}

void offerNewFeaturesNotice(qtMainAppWindow& window) {
  // The window is the timer's context: gone before the loop runs, no notice.
  QTimer::singleShot(0, &window, [&window]() { window.showNewFeaturesPopup(); });
}

int runEventLoop(qtCustomApplication& app) { return app.exec(); }
