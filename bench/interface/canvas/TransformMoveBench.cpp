// One move step of the transform tool on a layer with two children in the
// middle of a 10-layer 4096 x 4096 sprite document (sprites of half the
// side): the transform keys of the three layers, then the declared
// re-render of the current layer's branch through the render cache. Beside
// it, the three layers alone in a document of the same size rendered from
// scratch (same run). Target: the step at most 0.75 x that render together
// with the whole conversion and copy for display; this benchmark covers the
// keys and the render (the display conversion belongs to the canvas).
// Arguments: threads (1, 2).

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/RenderDocumentFixtures.h"
#include "document/AppDocument.h"
#include "document/LayerTree.h"
#include "document/render/RenderCache.h"
#include "interface/canvas/LayerTransformDrag.h"

namespace {

using qbbench::BenchThreads;
using namespace qbbench::render;

constexpr int kSide = 4096;
constexpr int kMiddle = 5;

AppDocument& moveDocument() {
  static std::unique_ptr<AppDocument> doc;
  if (!doc) {
    std::vector<LayerSpec> specs = plainSpecs(kSide, 10, kSide / 2);
    specs[kMiddle].children = {specs[kMiddle - 1], specs[kMiddle + 1]};
    doc = makeDocument(kSide, kSide, specs);
    doc->pixelPreview = false;
  }
  return *doc;
}

void BM_TransformMoveStep(benchmark::State& state) {
  AppDocument& doc = moveDocument();
  DocumentLayer* layer = doc.master.children[kMiddle];
  doc.setCurrentLayer(layer);
  IntImage out(doc.width, doc.height, RGBA, D8);
  RenderCache cache;
  BenchThreads threads(state);
  threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
  const uint64_t full = cache.fullRenders();
  const LayerTransform start = layer->transformAtFrame(-1);
  const MatrixOld view;
  int step = 1;
  for (auto _ : state) {
    moveLayerWithDrag(layer, view, QPoint(step, 0), false, start);
    step = -step;
    cache.invalidateFocus();
    threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
    benchmark::DoNotOptimize(out.data);
  }
  if (cache.fullRenders() != full) state.SkipWithError("rendered from scratch");
  const PixelRect r = cache.changedRect();
  state.counters["changed_MPix"] = double(r.x1 - r.x0) * double(r.y1 - r.y0) / 1e6;
}
BENCHMARK(BM_TransformMoveStep)->ArgName("threads")->Arg(1)->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreeLayersFromScratch(benchmark::State& state) {
  AppDocument& doc = moveDocument();
  std::unique_ptr<AppDocument> alone(new AppDocument(doc.width, doc.height));
  alone->pixelPreview = false;
  alone->master.insertChild(cloneLayerDeep(doc.master.children[kMiddle]), 0);
  IntImage out(doc.width, doc.height, RGBA, D8);
  BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] { alone->renderFrame(&out, false, {0, 0.0f}, nullptr); });
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_ThreeLayersFromScratch)->ArgName("threads")->Arg(1)->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
