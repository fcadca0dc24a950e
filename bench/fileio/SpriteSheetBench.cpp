#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>

#include "document/DocumentLayer.h"
#include "fileio/SpriteSheet.h"
#include "std_core/IntImage.h"

// Sprite-sheet import: the layer of a sheet cut into very many cells.
// Targets: a 512 x 512 sheet in 1 x 1 cells (262,144 frames) and a
// 4096 x 4096 sheet in 8 x 8 cells (the same count) each built in at most
// 0.5 µs plus 10 ns per pixel of a cell, per cell, on the thread the import
// runs on: time linear in the number of cells. "held" reports the heap the
// build held at its end as the allocator counts it, beside "counted", the
// bytes the check before cutting took (which must be the larger).

namespace {

IntImage patternedSheet(int size) {
  IntImage sheet(size, size, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint8_t rgba[4] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
      sheet.setPixel(x, y, rgba);
    }
  return sheet;
}

// Sheet side and cell side.
void BM_SpriteSheetLayer(benchmark::State& state) {
  const int side = int(state.range(0));
  const int cell = int(state.range(1));
  const IntImage sheet = patternedSheet(side);
  SpriteSheetRequest request;
  request.slicesX = request.slicesY = side / cell;
  request.areaX1 = request.areaY1 = side;
  SpriteSheetGrid grid;
  if (!computeSpriteSheetGrid(request, &grid)) {
    state.SkipWithError("no grid");
    return;
  }
  double held = 0.0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    std::unique_ptr<DocumentLayer> layer(buildSpriteSheetLayer(sheet, grid, "sheet", 2048));
    held = double(mallinfo2().uordblks + mallinfo2().hblkhd) - double(before);
    benchmark::DoNotOptimize(layer.get());
    state.PauseTiming();
    layer.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = double(grid.cellCount());
  state.counters["held"] = held;
  state.counters["counted"] = double(spriteSheetLayerBytes(sheet, grid, 2048));
  state.counters["per_cell"] = benchmark::Counter(
      double(grid.cellCount()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpriteSheetLayer)
    ->Args({512, 1})
    ->Args({4096, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
