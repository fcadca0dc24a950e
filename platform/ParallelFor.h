#pragma once

// Qt defines emit as a macro, and oneTBB's headers use it as a name: keep the
// macro away from them whichever is included first.
#pragma push_macro("emit")
#undef emit
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#pragma pop_macro("emit")

namespace qb {

// Runs body(row) for every row in [0, rows) on the worker pool and returns only
// when every row is done. Each call of body must write only its own row; the
// objects it reads must not change meanwhile.
template <typename Body>
void parallelForRows(int rows, Body&& body) {
  if (rows <= 0) return;
  if (rows == 1) {
    body(0);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& r) {
    for (int row = r.begin(); row != r.end(); ++row) body(row);
  });
}

}  // namespace qb
