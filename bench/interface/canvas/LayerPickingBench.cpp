// Picking the layer under the pointer where nothing is: every layer is
// tested. Target: pickLayerAtPoint over 10 compacted 4096 x 4096 layers
// (sprites covering 10 % each) at most 2 x the baseline, which only builds
// each layer's matrix and inverts its view x layer product (same run), on
// the calling thread. Counter: nanoseconds per tested layer.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/RenderDocumentFixtures.h"
#include "document/AppDocument.h"
#include "interface/canvas/LayerPicking.h"

namespace {

using namespace qbbench::render;

constexpr int kSide = 4096;
constexpr int kLayers = 10;
constexpr int kSprite = 1295;  // 1295^2 / 4096^2 = 10 %

AppDocument& pickDocument() {
  static std::unique_ptr<AppDocument> doc;
  if (!doc) {
    doc = makeDocument(kSide, kSide, plainSpecs(kSide, kLayers, kSprite));
    for (int i = 0; i < doc->master.children.count; ++i) {
      doc->master.children[i]->frames[0].transform.rotation = 3.0f * float(i);
    }
  }
  return *doc;
}

// The document at a quarter of its size, moved into a canvas.
MatrixOld pickView() {
  MatrixOld view;
  view.m[0] = view.m[5] = 0.25f;
  view.m[12] = 40.0f;
  view.m[13] = 30.0f;
  return view;
}

// A canvas point over the document that no layer's box holds.
void emptyPoint(AppDocument& doc, const MatrixOld& view, float* x, float* y) {
  for (int gy = 0; gy < 64; ++gy) {
    for (int gx = 0; gx < 64; ++gx) {
      *x = 40.0f + float(gx) * 16.0f + 3.0f;
      *y = 30.0f + float(gy) * 16.0f + 3.0f;
      if (!pickLayerAtPoint(&doc, doc.master.children, view, nullptr, *x, *y)) return;
    }
  }
  *x = *y = -1000.0f;
}

void BM_PickLayerOverNothing(benchmark::State& state) {
  AppDocument& doc = pickDocument();
  const MatrixOld view = pickView();
  float x = 0, y = 0;
  emptyPoint(doc, view, &x, &y);
  for (auto _ : state) {
    DocumentLayer* picked = pickLayerAtPoint(&doc, doc.master.children, view, nullptr, x, y);
    benchmark::DoNotOptimize(picked);
  }
  state.counters["ns_per_layer"] = benchmark::Counter(
      double(state.iterations()) * kLayers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PickLayerOverNothing)->Unit(benchmark::kMicrosecond);

void BM_PickBaselineMatricesAndInverses(benchmark::State& state) {
  AppDocument& doc = pickDocument();
  const MatrixOld view = pickView();
  for (auto _ : state) {
    for (int i = 0; i < doc.master.children.count; ++i) {
      const DocumentLayer* layer = doc.master.children[i];
      MatrixOld m = view;
      m.multiply(matrixFromTransform(layer->transformAtFrame(-1), layer->getImageCenter()));
      const bool ok = m.invert();
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(m.m);
    }
  }
  state.counters["ns_per_layer"] = benchmark::Counter(
      double(state.iterations()) * kLayers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PickBaselineMatricesAndInverses)->Unit(benchmark::kMicrosecond);

}  // namespace
