// Main of the tests that need a real X display: a private Xvfb server of
// 640 x 480 is started before anything else and Qt runs on it (xcb).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "platform/X11ScreenCapture.h"
#include "support/PrivateXServer.h"
#include "x11/X11TestSupport.h"

namespace qbtest {
std::string privateDisplay;
}

int main(int argc, char** argv) {
  qb::initXlibThreads();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no server.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  qbtest::PrivateXServer server("640x480x24");
  std::unique_ptr<QApplication> app;
  if (!server.name().empty()) {
    qbtest::privateDisplay = server.name();
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    app = std::make_unique<QApplication>(argc, argv);
  }
  const int result = RUN_ALL_TESTS();
  app.reset();
  return result;
}
