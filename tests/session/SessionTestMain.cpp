// Main of the whole-editor session tests: a private Xvfb of 1440 x 900 is
// started before anything else, the program's data folder is a fresh one,
// and the process is prepared as the program's main prepares it, with the
// program's own application object on xcb. Without Xvfb every test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "session/SessionTestSupport.h"
#include "support/PrivateXServer.h"
#include "support/TempFolder.h"

namespace qbtest {
qtCustomApplication* sessionApplication = nullptr;
}

int main(int argc, char** argv) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no server.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  qbtest::PrivateXServer server("1440x900x24");
  qbtest::TempFolder dataHome;
  setenv("XDG_DATA_HOME", dataHome.root().c_str(), 1);
  std::unique_ptr<qtCustomApplication> app;
  if (!server.name().empty()) {
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    prepareProcess();
    app = std::make_unique<qtCustomApplication>(argc, argv);
    prepareApplication(*app);
    qbtest::sessionApplication = app.get();
  }
  const int result = RUN_ALL_TESTS();
  qbtest::sessionApplication = nullptr;
  app.reset();
  return result;
}
