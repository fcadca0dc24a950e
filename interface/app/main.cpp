#include <QApplication>
#include <QMainWindow>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "effects/EffectRegistry.h"
#include "interface/widgets/ApplicationLook.h"
#include "platform/X11ScreenCapture.h"

int main(int argc, char** argv) {
  // Before any other Xlib call: the time-lapse capture thread has an Xlib
  // connection of its own.
  qb::initXlibThreads();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  QCoreApplication::setApplicationName(kApplicationIdentifier);
  // One prototype per effect class, built once on this thread before
  // anything else can ask for it.
  initEffectRegistry();

  QApplication app(argc, argv);
  // Qt applies the user's locale to the C library; numbers in our files and
  // settings are always written and read with '.' as the decimal point.
  std::setlocale(LC_NUMERIC, "C");

  applyApplicationLook(app);

  QMainWindow window;
  window.setWindowTitle("Quillbeam");
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
