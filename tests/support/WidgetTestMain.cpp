// Shared main of the widget tests: one QApplication on the offscreen platform
// for the whole test program.
#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>

// The application object of the test program. A program whose code needs an
// application of its own class defines this function itself.
__attribute__((weak)) QApplication* makeTestApplication(int& argc, char** argv) {
  return new QApplication(argc, argv);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no application (and so no platform plug-in).
  if (listing) return RUN_ALL_TESTS();
  std::unique_ptr<QApplication> app(makeTestApplication(argc, argv));
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
