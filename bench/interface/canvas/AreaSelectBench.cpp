// The area-select tool's hot paths, each beside its same-run anchor. Arg:
// worker threads (1, 2). Targets:
//   SelectionMask (2,000-vertex outline, 4096 x 4096) <= 5 x MaskRowsMemset;
//   ShiftDragStep (200 x 200 added to ~80,000 vertices) <= 1.5 x ClipperUnionOnly;
//   AntsRepaint <= 1.2 x AntsCachedPathsOnly.
// oneTBB (through the fixtures) before Qt, whose emit macro its headers trip on.
#include "bench/support/EffectBenchFixtures.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "interface/canvas/SelectionMask.h"
#include "interface/canvas/qtAreaSelectTool.h"

namespace {

constexpr int kSide = 4096;

// Creates one QApplication for the whole process, kept in a static so it outlives every benchmark,
// and only if no application exists yet; the tool and ants benchmarks call it first.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    // Set before the application is constructed, because Qt picks the platform plugin during
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
  }
}

// A closed wavy ring of n vertices centred in a side x side square.
std::vector<PolygonPoint> wavyOutline(int n, float side, float waves) {
  std::vector<PolygonPoint> p(static_cast<size_t>(n));
  const float c = side / 2.0f;
  for (int i = 0; i < n; ++i) {
    // 6.2831853 is two pi, so vertex i sits at angle 2πi/n. The radius swings between 0.27 and
    // 0.43 of the side; with side 4096 that is about 1106 to 1761, inside the 2048 half-side.
    const float a = 6.2831853f * float(i) / float(n);
    const float r = side * (0.35f + 0.08f * std::sin(waves * a));
    p[size_t(i)] = {c + r * std::cos(a), c + r * std::sin(a)};
  }
  return p;
}

void SelectionMaskBench(benchmark::State& state) {
  qbbench::BenchThreads threads(state);
  const PolygonList outline = {wavyOutline(2000, float(kSide), 37.0f)};
  // The mask is square, so rows and columns use the same sample coordinates.
  const std::vector<float> xs = pixelSampleCoordinates(kSide, 0.4999f);
  const std::vector<float> ys = pixelSampleCoordinates(kSide, 0.4999f);
  IntImage mask;
  // One untimed pass before the loop, so the costs of the first rasterization fall outside the
  // measurement; later passes reuse the same mask.
  threads.run([&] { rasterizeSelectionMask(outline, xs, ys, mask); });  // warm
  for (auto _ : state) {
    threads.run([&] { rasterizeSelectionMask(outline, xs, ys, mask); });
    benchmark::DoNotOptimize(mask.data);
  }
}

void MaskRowsMemset(benchmark::State& state) {
  IntImage mask(kSide, kSide, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
  for (auto _ : state) {
    // Writes every byte of the 8-bit mask once, one 4096-byte row at a time (16,777,216 bytes per
    // iteration). This is the floor that SelectionMask is held to.
    for (int y = 0; y < kSide; ++y)
      std::memset(mask.data + size_t(y) * kSide, y & 255, size_t(kSide));
    benchmark::DoNotOptimize(mask.data);
    // Keeps the compiler from dropping the row writes as unobserved.
    benchmark::ClobberMemory();
  }
}

// About 80,000 vertices: 20,000 separate 2 x 2 squares on a 4-pixel lattice.
PolygonList manySquares() {
  PolygonList list;
  for (int i = 0; i < 20000; ++i) {
    // 141 squares per row: i = 140 gives x = 560, and i = 19999 gives y = 564. Each square is 2
    // wide and sits in a 4-pixel cell, so no two squares touch. 20,000 squares of 4 corners give
    // the 80,000 vertices.
    const float x = float((i % 141) * 4), y = float((i / 141) * 4);
    list.push_back({{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}});
  }
  return list;
}

void ShiftDragStep(benchmark::State& state) {
  ensureApplication();
  qbbench::BenchThreads threads(state);
  qtAreaSelectTool tool;
  MatrixOld view;
  tool.areaSelection.setPolygons(manySquares());
  // The shift-press at (103,103) opens the rectangle the drag adds to the selection. The following
  // check skips the benchmark if no rectangle started.
  QMouseEvent pressEvent(QEvent::MouseButtonPress, QPointF(103, 103), Qt::LeftButton,
                         Qt::LeftButton, Qt::ShiftModifier);
  tool.mousePressEventCustom(&pressEvent, nullptr, view);
  if (tool.gestureState != AREA_DRAWING) state.SkipWithError("the press did not start a rectangle");
  bool odd = false;
  {
    // One untimed move before the loop, to (302,302).
    QMouseEvent warm(QEvent::MouseMove, QPointF(302, 302), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    threads.run([&] { tool.mouseMoveEventCustom(&warm, nullptr, view); });
  }
  for (auto _ : state) {
    odd = !odd;
    // Alternating the end point means every timed move differs from the one before it. The
    // rectangle spans roughly 103 to 303, the 200 x 200 that ClipperUnionOnly unites.
    const QPointF to = odd ? QPointF(303, 303) : QPointF(304, 303);
    QMouseEvent moveEvent(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton,
                          Qt::ShiftModifier);
    threads.run([&] { tool.mouseMoveEventCustom(&moveEvent, nullptr, view); });
    benchmark::DoNotOptimize(tool.areaSelection.polygonList.data());
  }
  // 20,000 squares x 4 vertices, as built by manySquares.
  state.counters["vertices"] = 80000;
}

ClipperLib::Paths clipperUnion(const ClipperLib::Paths& subject, const ClipperLib::Paths& clip) {
  ClipperLib::Clipper clipper;
  clipper.AddPaths(subject, ClipperLib::ptSubject, true);
  clipper.AddPaths(clip, ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  // Both inputs use even-odd filling, and the two sets are joined in a single union.
  clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  return solution;
}

void ClipperUnionOnly(benchmark::State& state) {
  AreaSelection selection;
  ClipperLib::Paths subject, clip;
  selection.toIntPaths(manySquares(), subject);
  // The same 103..303 rectangle as the drag, converted like the squares. This makes the timed loop
  // the union alone, with no event handling.
  selection.toIntPaths({{{103, 103}, {303, 103}, {303, 303}, {103, 303}}}, clip);
  clipperUnion(subject, clip);  // warm
  for (auto _ : state) benchmark::DoNotOptimize(clipperUnion(subject, clip).data());
}

// The 80,000-vertex selection painted at 2 view pixels per document pixel.
struct AntsFixture {
  qtAreaSelectTool tool;
  QImage image{1200, 1200, QImage::Format_ARGB32_Premultiplied};
  AntsFixture() {
    MatrixOld view;
    // Both scale entries are set to 2. Squares reaching about 566 then land near 1132 in the 1200
    // x 1200 image.
    view.m[0] = 2.0f;
    view.m[5] = 2.0f;
    tool.viewMatrix = view;
    tool.areaSelection.setPolygons(manySquares());
    image.fill(Qt::transparent);
  }
};

void AntsRepaint(benchmark::State& state) {
  ensureApplication();
  AntsFixture f;
  {
    QPainter warm(&f.image);
    f.tool.paintOverlay(warm, QPoint(-100, -100));
  }
  for (auto _ : state) {
    // antsTick comes before each repaint, matching paintPaths, which advances its dash offsets
    // every call.
    f.tool.antsTick(Qt::NoModifier, Qt::NoButton);
    QPainter painter(&f.image);
    f.tool.paintOverlay(painter, QPoint(-100, -100));
  }
}

void paintPaths(QImage& image, const std::vector<QPainterPath>& paths, QPen& light,
                QPen& dark) {
  // Each call moves the light pen's dashes on by one, and keeps the dark pen 4 ahead of the light
  // one.
  light.setDashOffset(light.dashOffset() + 1);
  dark.setDashOffset(light.dashOffset() + 4);
  QPainter painter(&image);
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const QPainterPath& path : paths) {
    // Dark is drawn under light on every path.
    painter.setPen(dark);
    painter.drawPath(path);
    painter.setPen(light);
    painter.drawPath(path);
  }
}

void AntsCachedPathsOnly(benchmark::State& state) {
  ensureApplication();
  AntsFixture f;
  std::vector<QPainterPath> paths;
  for (const auto& polygon : f.tool.areaSelection.polygonList) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Each polygon is scaled by 2 like the fixture's view and built once here. Only the drawing is
    // timed.
    path.moveTo(polygon[0].x * 2.0, polygon[0].y * 2.0);
    for (size_t i = 1; i < polygon.size(); ++i) path.lineTo(polygon[i].x * 2.0, polygon[i].y * 2.0);
    path.closeSubpath();
    paths.push_back(path);
  }
  // The pens are copies, so shifting their dash offsets leaves the tool's pens untouched.
  QPen light = f.tool.lightPen, dark = f.tool.darkPen;
  paintPaths(f.image, paths, light, dark);  // warm, as AntsRepaint is
  for (auto _ : state) paintPaths(f.image, paths, light, dark);
}

}  // namespace
// Arg 1 and 2 set the worker threads. Real time is used because the work runs on those workers.
BENCHMARK(SelectionMaskBench)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MaskRowsMemset)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShiftDragStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClipperUnionOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AntsRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AntsCachedPathsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
