// Selections made from pixels and the commands on the selected pixels, each
// beside its same-run anchor. Arg: worker threads (1, 2). Targets:
//   SameColorContiguous, SameColorAll (4096 x 4096, 8-colour value noise)
//     <= 3.5 x RenderFrameOnly;
//   InvertSelection (1,000-vertex selection) <= 2 x RenderFrameOnly;
//   SameColorCheckerboard (1024 x 1024): no target, seconds at most;
//   LiftCut (1024 x 1024 rectangle of a 4096 x 4096 layer) <= 3 x FullFrameMemcpy;
//   DragStep/threads/4096 (512 x 512 lifted) <= 1.2 x DragStep/threads/1024;
//   Refill (2,000-vertex selection of about 1024 x 1024 on 4096 x 4096)
//     <= 3 x FullFrameMemcpy on 1 thread; FirstFill (the step's copy) apart.
// oneTBB (through the fixtures) before Qt, whose emit macro its headers trip on.
#include "bench/support/EffectBenchFixtures.h"

#include "bench/WidgetBenchApplication.h"

#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/qtAreaSelectTool.h"

namespace {

// Every benchmark here except FullFrameMemcpy calls this first, before any document or tool is
// built.
void ensureApplication() { qbbench::widgetBenchApplication(); }

// Rebuilds the current layer's frame image from the document's buffer pool and returns it, so
// callers can write pixels straight into it; follow any such writes with updateBounds.
IntImage& layerImage(AppDocument& document) {
  auto* frame = dynamic_cast<FrameImageDataBitmap*>(document.currentLayer->frameImageInForce(-1));
  frame->rebuildFullImage(&document.imageBuffers);
  return *frame->fullImage;
}

// Recomputes the frame's content bounds from its pixels, so that pixels written through layerImage
// are taken into account.
void updateBounds(AppDocument& document) {
  dynamic_cast<FrameImageDataBitmap*>(document.currentLayer->frameImageInForce(-1))
      ->updateContentBounds();
}

// A one-layer document of side x side, the pixel preview off.
std::unique_ptr<AppDocument> oneLayerDocument(int side) {
  // Pixel preview is switched off before the one bitmap layer is added, so every benchmark starts
  // from a plain single-layer document.
  auto document = std::make_unique<AppDocument>(side, side);
  document->pixelPreview = false;
  document->addNewBitmapLayer(false);
  return document;
}

// Eight colours in irregular regions: smooth value noise on a 64-pixel
// lattice, cut into eight bands.
void paintValueNoise(IntImage& image) {
  // Bilinear value noise: random values on a lattice of 64-pixel cells, interpolated across each
  // cell and cut into eight colour bands.
  const int cell = 64;
  // At 4096 the image spans 64 cells, so gx runs 0..63; gx + 1 reaches 64, which needs 65 lattice
  // columns, and 66 leaves one spare.
  const int gw = image.width / cell + 2, gh = image.height / cell + 2;
  // The fixed seed gives the same image in every run, so every run selects the same regions.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> lattice(size_t(gw) * size_t(gh));
  for (float& v : lattice) v = unit(rng);
  const uint8_t colours[8][3] = {{230, 30, 30}, {30, 230, 30}, {30, 30, 230}, {230, 230, 30},
                                 {230, 30, 230}, {30, 230, 230}, {120, 60, 20}, {20, 20, 20}};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int gx = x / cell, gy = y / cell;
      const float fx = float(x % cell) / cell, fy = float(y % cell) / cell;
      const auto at = [&](int i, int j) { return lattice[size_t(j) * size_t(gw) + size_t(i)]; };
      const float top = at(gx, gy) * (1 - fx) + at(gx + 1, gy) * fx;
      const float bottom = at(gx, gy + 1) * (1 - fx) + at(gx + 1, gy + 1) * fx;
      const float v = top * (1 - fy) + bottom * fy;
      // The blend stays in [0, 1]. For example v = 0.62 gives 4.96, which is band 4; std::min
      // keeps a v that rounds to 1.0 in band 7 instead of an out-of-range 8.
      const int band = std::min(7, int(v * 8.0f));
      uint8_t* p = image.data + image.sampleOffset(x, y);
      p[0] = colours[band][0];
      p[1] = colours[band][1];
      p[2] = colours[band][2];
      // Alpha is set to fully opaque, so colour alone separates the regions.
      p[3] = 255;
    }
}

// A 4096 x 4096 one-layer document of value noise with the tool over it.
struct NoiseFixture {
  std::unique_ptr<AppDocument> document = oneLayerDocument(4096);
  qtAreaSelectTool tool;
  // The member initializer has already built the document. Painting, then the bounds, then the
  // overlay with an identity view is the order the selection calls below start from.
  NoiseFixture() {
    paintValueNoise(layerImage(*document));
    updateBounds(*document);
    tool.updateOverlay(document.get(), MatrixOld());
  }
};

// The anchor for the selection targets: a full render of the same noise document at the same
// thread count.
void RenderFrameOnly(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  NoiseFixture f;
  IntImage out(4096, 4096, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // One untimed render first, so the timed renders reuse memory that is already allocated.
  threads.run([&] { f.document->renderFrame(&out, false, {-1, 0.0f}, nullptr); });
  for (auto _ : state) {
    threads.run([&] { f.document->renderFrame(&out, false, {-1, 0.0f}, nullptr); });
    benchmark::DoNotOptimize(out.data);
  }
}

// The seed in the largest contiguous region among a grid of candidates.
void largestRegionSeed(NoiseFixture& f, int& sx, int& sy) {
  // Tries 16 seeds, at 512, 1536, 2560 and 3584 on each axis, and keeps the one whose selection
  // has the largest bounding box. Area is width times height of the bounds, not a pixel count. The
  // tool is left holding the last candidate's selection.
  double best = -1.0;
  for (int y = 512; y < 4096; y += 1024)
    for (int x = 512; x < 4096; x += 1024) {
      f.tool.selectSameColor(f.document.get(), x, y, false, SELECT_REPLACE, true);
      const PolygonBounds b = getPolygonListBounds(f.tool.areaSelection.polygonList);
      const double area = double(b.width) * double(b.height);
      if (area > best) {
        best = area;
        sx = x;
        sy = y;
      }
    }
}

void SameColorContiguous(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  NoiseFixture f;
  int sx = 0, sy = 0;
  largestRegionSeed(f, sx, sy);
  // An untimed run on the chosen seed, then the same selection repeated in the timed loop.
  threads.run([&] { f.tool.selectSameColor(f.document.get(), sx, sy, false, SELECT_REPLACE, true); });
  for (auto _ : state)
    threads.run(
        [&] { f.tool.selectSameColor(f.document.get(), sx, sy, false, SELECT_REPLACE, true); });
  // Reports the vertex count of the final selection's outline, as a measure of how complex it is.
  size_t vertices = 0;
  for (const auto& p : f.tool.areaSelection.polygonList) vertices += p.size();
  state.counters["vertices"] = double(vertices);
}

void SameColorAll(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  NoiseFixture f;
  // The same call with the last flag false, from a fixed seed. The warm-up is untimed, like the
  // one in SameColorContiguous.
  threads.run([&] { f.tool.selectSameColor(f.document.get(), 100, 100, false, SELECT_REPLACE, false); });
  for (auto _ : state)
    threads.run(
        [&] { f.tool.selectSameColor(f.document.get(), 100, 100, false, SELECT_REPLACE, false); });
}

// A closed wavy ring of n vertices centred at (c, c), radius about r.
std::vector<PolygonPoint> wavyOutline(int n, float c, float r) {
  // Vertex i lies at angle 2πi/n. The radius swings by ±10% over 37 waves, so r = 1200 stays
  // between 1080 and 1320. The first vertex is not repeated at the end.
  std::vector<PolygonPoint> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * float(i) / float(n);
    const float rr = r * (1.0f + 0.1f * std::sin(37.0f * a));
    p[size_t(i)] = {c + rr * std::cos(a), c + rr * std::sin(a)};
  }
  return p;
}

void InvertSelection(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  NoiseFixture f;
  const PolygonList outline = {wavyOutline(1000, 2048.0f, 1200.0f)};
  for (auto _ : state) {
    // The outline is restored on each iteration so that every inversion starts from the same
    // selection rather than from the previous inverse. This restore is inside the timed loop.
    f.tool.areaSelection.setPolygons(outline);
    threads.run([&] { f.tool.invertSelection(f.document.get()); });
  }
}

// Alternating black and white pixels: every same-colour region is a single pixel. The call runs on
// the calling thread only, with no thread argument.
void SameColorCheckerboard(benchmark::State& state) {
  ensureApplication();
  auto document = oneLayerDocument(1024);
  IntImage& image = layerImage(*document);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint8_t* p = image.data + image.sampleOffset(x, y);
      // (x ^ y) & 1 flips for each step in x or y, so for example (0,0) is black, (1,0) is white
      // and (1,1) is black.
      const uint8_t v = ((x ^ y) & 1) ? 255 : 0;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  updateBounds(*document);
  qtAreaSelectTool tool;
  tool.updateOverlay(document.get(), MatrixOld());
  for (auto _ : state) tool.selectSameColor(document.get(), 0, 0, false, SELECT_REPLACE, false);
}

// ---- Commands on the selected pixels ----

void FullFrameMemcpy(benchmark::State& state) {
  // Each copy moves 4096 × 4096 × 4 bytes, which is 64 MiB. The two buffers start with different
  // bytes.
  IntImage a(4096, 4096, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  IntImage b(4096, 4096, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::memset(a.data, 1, size_t(4096) * 4096 * 4);
  std::memset(b.data, 2, size_t(4096) * 4096 * 4);
  for (auto _ : state) {
    std::memcpy(b.data, a.data, size_t(4096) * 4096 * 4);
    benchmark::DoNotOptimize(b.data);
    benchmark::ClobberMemory();
  }
}

// A layer painted all over (value noise) with the tool over it.
struct LayerFixture {
  std::unique_ptr<AppDocument> document;
  qtAreaSelectTool tool;
  MatrixOld view;
  // The default view is kept as a field, so the overlay and later mouse events use the same
  // matrix.
  explicit LayerFixture(int side) : document(oneLayerDocument(side)) {
    paintValueNoise(layerImage(*document));
    updateBounds(*document);
    tool.updateOverlay(document.get(), view);
  }
};

void LiftCut(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  LayerFixture f(4096);
  // A 1024 × 1024 square from (1000, 1000) to (2024, 2024).
  f.tool.areaSelection.setPolygon({{1000, 1000}, {2024, 1000}, {2024, 2024}, {1000, 2024}});
  // An untimed lift first; the timed lifts then repeat the call on the same selection.
  threads.run([&] { f.tool.liftSelectedPixels(f.document.get(), true); });
  for (auto _ : state) threads.run([&] { f.tool.liftSelectedPixels(f.document.get(), true); });
}

void DragStep(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  const int side = int(state.range(1));
  LayerFixture f(side);
  const float c = float(side) / 2.0f;
  // A 512 × 512 square centred on the layer, so it is the same size at both layer sides.
  f.tool.areaSelection.setPolygon({{c - 256, c - 256}, {c + 256, c - 256}, {c + 256, c + 256},
                                   {c - 256, c + 256}});
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(c, c), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  f.tool.mousePressEventCustom(&press, f.document.get(), f.view);
  // The press at the centre must leave the tool moving the lifted pixels; otherwise the timed
  // moves would measure something else.
  if (f.tool.gestureState != AREA_MOVING) state.SkipWithError("the press did not lift");
  int step = 0;
  for (auto _ : state) {
    ++step;
    // Offsets cycle through step % 7 and step % 5. Both change on every step, so each move lands
    // on a different point from the one before.
    const QPointF to(c + float(step % 7), c + float(step % 5));
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    threads.run([&] { f.tool.mouseMoveEventCustom(&move, f.document.get(), f.view); });
  }
}

void Refill(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  LayerFixture f(4096);
  // 2,000 vertices at radius 560 ± 10%, centred on the layer.
  f.tool.areaSelection.setPolygons({wavyOutline(2000, 2048.0f, 560.0f)});
  int k = 0;
  // An untimed first change, so the image step's copy falls outside the timed loop (FirstFill
  // measures it separately).
  threads.run([&] { f.tool.paintColorChanged(f.document.get(), LxRGBColor(1, 2, 3)); });
  for (auto _ : state) {
    ++k;
    threads.run([&] {
      // The red channel follows k, so the colour changes between successive iterations.
      f.tool.paintColorChanged(f.document.get(), LxRGBColor(float(k % 256), 2, 3));
    });
  }
}

// The first change after a selection change: the image step copies the
// frame first.
void FirstFill(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  LayerFixture f(4096);
  const PolygonList outline = {wavyOutline(2000, 2048.0f, 560.0f)};
  for (auto _ : state) {
    // Resetting the selection on every iteration makes each timed change the first after a
    // selection change.
    f.tool.areaSelection.setPolygons(outline);
    threads.run([&] { f.tool.paintColorChanged(f.document.get(), LxRGBColor(1, 2, 3)); });
  }
}

}  // namespace
// The argument is the worker thread count used by BenchThreads. Real time is measured because the
// work can run on other threads.
BENCHMARK(RenderFrameOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SameColorContiguous)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SameColorAll)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InvertSelection)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// These two registrations take no argument, since neither benchmark builds BenchThreads.
BENCHMARK(SameColorCheckerboard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FullFrameMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LiftCut)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Args: threads, layer side.
BENCHMARK(DragStep)->Args({1, 1024})->Args({1, 4096})->Args({2, 1024})->Args({2, 4096})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Refill)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstFill)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
