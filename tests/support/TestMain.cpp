// Main of the non-widget test programs.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Image work runs on a thread pool; fork-only death tests would warn.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
