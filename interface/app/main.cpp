#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"

int main(int argc, char** argv) {
  prepareProcess();
  qtCustomApplication app(argc, argv);
  prepareApplication(app);
  int result = 0;
  {
    // Destroyed (writing the preferences) while the application still exists.
    qtMainAppWindow window;
    startWindow(&app, window);
    offerNewFeaturesNotice(window);
    result = runEventLoop(app);
  }
  return result;
}
