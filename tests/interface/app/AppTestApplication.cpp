// The app tests run on the program's own application object, so that file
// open requests reach it as they do in the program.
#include <QApplication>

#include "interface/app/qtCustomApplication.h"

QApplication* makeTestApplication(int& argc, char** argv) {
  return new qtCustomApplication(argc, argv);
}
