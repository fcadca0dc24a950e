// The vector shape rasteriser on a curve-heavy frame, beside Qt filling the
// same path alone, and its cost on a small shape in a huge target.
//
// Targets:
//   VectorFillStroke  <= 2 x QtFillSamePath (same thread count, same run)
//   VectorStrokeOnly  <= 30 ns per stroke pixel written, 1 thread
//   VectorSmallShape/8192 <= 1.5 x VectorSmallShape/64

// oneTBB's headers (through the fixtures) come before Qt's, whose emit
// macro they would trip over.
#include "bench/support/EffectBenchFixtures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

#include "document/render/VectorShapeRasterizer.h"

namespace {

constexpr int kTarget = 2048;
constexpr double kPi = 3.14159265358979323846;

// A closed curve of `n` smooth nodes on the ellipse (cx, cy, rx, ry), the
// radius wobbling by 10 % so every segment is curved.
VectorCurve blob(float cx, float cy, float rx, float ry, int n, std::mt19937& rng) {
  std::uniform_real_distribution<float> wobble(0.9f, 1.0f);
  VectorCurve c;
  c.isClosed = true;
  // Handle length of a cubic approximating an arc of 2 pi / n.
  const float k = 4.0f / 3.0f * std::tan(static_cast<float>(kPi) / (2.0f * n));
  for (int i = 0; i < n; ++i) {
    const float a = static_cast<float>(2.0 * kPi * i / n);
    const float w = wobble(rng);
    const float x = cx + rx * w * std::cos(a), y = cy + ry * w * std::sin(a);
    const float tx = -rx * w * std::sin(a) * k, ty = ry * w * std::cos(a) * k;
    VectorNode node;
    node.pos = {x, y};
    node.outHandle = {x + tx, y + ty};
    node.inHandle = {x - tx, y - ty};
    c.nodes.push_back(node);
  }
  return c;
}

// 200 blobs of 16 nodes in a 20 x 10 grid, each about 40 % of its cell
// (pi x 0.376^2 x 0.95^2 for the mean wobble), so the shape covers about 40 %
// of the target.
VectorShape curveHeavyFill() {
  std::mt19937 rng(7);
  VectorShape s;
  const float cw = kTarget / 20.0f, ch = kTarget / 10.0f;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 20; ++i)
      s.curves.push_back(blob((i + 0.5f) * cw, (j + 0.5f) * ch, 0.376f * cw, 0.376f * ch, 16, rng));
  s.fillColor = DoubleColor(0.3, 0.6, 0.9, 1.0);
  return s;
}

// 200 open wavy curves of 16 nodes wandering over the target.
VectorShape curveHeavyStroke() {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> pos(64.0f, kTarget - 64.0f), step(-60.0f, 60.0f);
  VectorShape s;
  s.isFilled = false;
  for (int i = 0; i < 200; ++i) {
    VectorCurve c;
    float x = pos(rng), y = pos(rng);
    for (int k = 0; k < 16; ++k) {
      VectorNode node;
      node.pos = {x, y};
      const float hx = step(rng) * 0.5f, hy = step(rng) * 0.5f;
      node.outHandle = {x + hx, y + hy};
      node.inHandle = {x - hx, y - hy};
      c.nodes.push_back(node);
      x = std::fmin(std::fmax(x + step(rng), 0.0f), kTarget - 1.0f);
      y = std::fmin(std::fmax(y + step(rng), 0.0f), kTarget - 1.0f);
    }
    s.curves.push_back(c);
  }
  return s;
}

IntImage clearTarget(int size) {
  IntImage image(size, size, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::memset(image.data, 0, static_cast<size_t>(size) * size * 4);
  return image;
}

void VectorFillStroke(benchmark::State& state) {
  const std::vector<VectorShape> shapes{curveHeavyFill()};
  IntImage image = clearTarget(kTarget);
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    std::memset(image.data, 0, static_cast<size_t>(kTarget) * kTarget * 4);
    state.ResumeTiming();
    threads.run([&] { rasterizeVectorShape(&image, shapes); });
    benchmark::DoNotOptimize(image.data);
  }
}

// Qt alone: the same path filled antialiased into an Alpha8 image of the
// shape's box (here the whole target).
void QtFillSamePath(benchmark::State& state) {
  const VectorShape shape = curveHeavyFill();
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (const VectorCurve& c : shape.curves) {
    const size_t n = c.nodes.size();
    path.moveTo(c.nodes[0].pos.x, c.nodes[0].pos.y);
    for (size_t k = 0; k < n; ++k) {
      const VectorNode& a = c.nodes[k];
      const VectorNode& b = c.nodes[(k + 1) % n];
      path.cubicTo(a.outHandle.x, a.outHandle.y, b.inHandle.x, b.inHandle.y, b.pos.x, b.pos.y);
    }
    path.closeSubpath();
  }
  QImage coverage(kTarget, kTarget, QImage::Format_Alpha8);
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] {
      coverage.fill(0);
      QPainter painter(&coverage);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, 255));
      painter.drawPath(path);
    });
    benchmark::DoNotOptimize(coverage.bits());
  }
}

void VectorStrokeOnly(benchmark::State& state) {
  const std::vector<VectorShape> shapes{curveHeavyStroke()};
  IntImage image = clearTarget(kTarget);
  rasterizeVectorShape(&image, shapes);
  size_t written = 0;
  for (size_t i = 3; i < static_cast<size_t>(kTarget) * kTarget * 4; i += 4)
    written += image.data[i] != 0;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] { rasterizeVectorShape(&image, shapes); });
    benchmark::DoNotOptimize(image.data);
  }
  state.counters["stroke_pixels"] = static_cast<double>(written);
  state.counters["per_pixel"] =
      benchmark::Counter(static_cast<double>(written),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

// A filled, stroked 32 x 32 shape in the middle of a target of the given size.
void VectorSmallShape(benchmark::State& state) {
  const int size = static_cast<int>(state.range(1));
  std::mt19937 rng(3);
  VectorShape shape;
  shape.curves.push_back(blob(size / 2.0f, size / 2.0f, 16.0f, 16.0f, 16, rng));
  const std::vector<VectorShape> shapes{shape};
  IntImage image = clearTarget(size);
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] { rasterizeVectorShape(&image, shapes); });
    benchmark::DoNotOptimize(image.data);
  }
}

void threadCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(VectorFillStroke)->Apply(threadCounts);
BENCHMARK(QtFillSamePath)->Apply(threadCounts);
BENCHMARK(VectorStrokeOnly)->Apply(threadCounts);
BENCHMARK(VectorSmallShape)
    ->Args({1, 64})
    ->Args({1, 8192})
    ->Args({2, 64})
    ->Args({2, 8192})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
