#pragma once
// What the session tests share: the program's application object on the
// private X server (null when no server could be started).

class qtCustomApplication;

namespace qbtest {
extern qtCustomApplication* sessionApplication;
}  // namespace qbtest

// Skips the test when there is no X server to run the editor on.
#define QB_REQUIRE_SESSION()                                             \
  do {                                                                   \
    if (qbtest::sessionApplication == nullptr) GTEST_SKIP() << "no Xvfb"; \
  } while (false)
