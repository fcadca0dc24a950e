#include <benchmark/benchmark.h>

#include <vector>

#include "platform/ParallelFor.h"

// Overhead of one row-parallel pass over a 1080-row buffer of 1920 pixels.
static void BM_ParallelForRows1080(benchmark::State& state) {
  std::vector<unsigned> rows(1920 * 1080, 1);
  for (auto _ : state) {
    qb::parallelForRows(1080, [&](int row) {
      unsigned* p = rows.data() + static_cast<size_t>(row) * 1920;
      for (int x = 0; x < 1920; ++x) p[x] = p[x] * 3 + 1;
    });
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ParallelForRows1080)->Unit(benchmark::kMicrosecond);
