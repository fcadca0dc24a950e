/*
 * Checks that QB_ASSERT stays active in this build and that a failed check aborts with a message
 * naming both the expression and the function.
 */
#include <gtest/gtest.h>

#include "std_core/QbAssert.h"

namespace {
int checkedPositive(int v) {
  QB_ASSERT(v > 0);
  return v;
}
}  // namespace

TEST(QbAssertDeathTest, StaysOnAndNamesTheExpression) {
  EXPECT_EQ(checkedPositive(3), 3);
  EXPECT_DEATH(checkedPositive(0), "Assertion failed: \\(v > 0\\), function checkedPositive");
}
