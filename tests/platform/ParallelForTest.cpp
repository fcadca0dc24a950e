/*
 * Checks that parallelForRows runs the body once for each row from 0 to rows-1, zero rows
 * included, before returning.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ParallelFor.h"

TEST(ParallelForRows, VisitsEveryRowOnceAndReturnsWhenDone) {
  for (int rows : {0, 1, 2, 1000}) {
    std::vector<int> seen(static_cast<size_t>(rows), 0);
    qb::parallelForRows(rows, [&](int row) { seen[static_cast<size_t>(row)] += 1; });
    for (int row = 0; row < rows; ++row) EXPECT_EQ(seen[static_cast<size_t>(row)], 1) << row;
  }
}
