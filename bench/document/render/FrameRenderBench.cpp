// Frame rendering against what its compositing alone costs, and the bitmap
// frame image's drawing, compaction and rebuilding.
//
// Each document benchmark has a reference run in the same process and thread
// count: every layer's finished pixels are prepared beforehand (drawn at the
// output size, masked, opacity applied, cut to what they cover; whole for
// Darken, Lighten and Opacity Mask), and the timed part only clears the output
// and the group images and composites the prepared pixels one by one with
// IntImage::drawImage in the renderer's order and modes, group opacity
// included. Targets: mixed and sparse documents at most 1.5 x their
// reference; the plain 20 layers at most 40 ms on 2 threads.
//
// Pixelized, the renderer keeps each compact layer's sampling between
// renders: BM_RenderMixed/pixelized:1 renders with every layer kept;
// BM_RenderMixedPixelized/kept:0 drops what is kept before each render (from
// scratch: at most 1.5 x the pixelized reference), kept:1 keeps the layer
// being painted full, so it alone is sampled again (at most 1.3 x).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/RenderDocumentFixtures.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/render/FrameRenderer.h"
#include "document/undo/ImageBufferPool.h"
#include "effects/ImageEffectOutline.h"
#include "platform/ParallelFor.h"

namespace {

using qbbench::BenchThreads;
using namespace qbbench::render;


// 20 layers: 12 top-level, two of which hold 4 children each; 12 Standard,
// 2 Multiply, 2 Screen, one each of Overlay, Soft Light, Add and Darken; 5 at
// opacity 0.6; one masked child per group; 3 rotated or scaled; 4 with an
// effect that is off at the frame. Sprites cover 5 to 40 % of the canvas.
std::vector<LayerSpec> mixedSpecs(int size) {
  std::mt19937 rng(17);
  const int modes[20] = {0, 5, 0, 1, 0, 2, 0, 0, 6, 0, 8, 0, 0, 5, 0, 4, 1, 0, 0, 0};
  std::vector<LayerSpec> flat(20);
  for (int i = 0; i < 20; ++i) {
    LayerSpec& s = flat[size_t(i)];
    const double cover = 0.05 + 0.35 * double(rng() % 1000) / 999.0;
    const double aspect = 0.6 + 0.8 * double(rng() % 1000) / 999.0;
    s.w = std::min(size, int(std::sqrt(cover * aspect) * size));
    s.h = std::min(size, int(std::sqrt(cover / aspect) * size));
    s.x = int(rng() % unsigned(size - s.w + 1));
    s.y = int(rng() % unsigned(size - s.h + 1));
    s.mode = modes[i];
    s.opacity = (i % 4 == 1) ? 0.6f : 1.0f;
    s.disabledEffect = i % 5 == 2;
  }
  flat[3].rotation = 30.0f;
  flat[7].scale = 1.5f;
  flat[13].rotation = 90.0f;
  flat[13].scale = 0.75f;
  // Layers 12..15 are the children of layer 0, 16..19 those of layer 1.
  flat[13].masked = true;
  flat[17].masked = true;
  std::vector<LayerSpec> top(flat.begin(), flat.begin() + 12);
  top[0].children.assign(flat.begin() + 12, flat.begin() + 16);
  top[1].children.assign(flat.begin() + 16, flat.begin() + 20);
  return top;
}

// ---- The reference: prepared pixels composited one by one ---------------------

struct Prepared {
  IntImage pixels;  // cut to what it covers (whole for modes 8, 9, 11)
  int x = 0, y = 0, mode = 0;
  float opacity = 1.0f;  // groups only: applied in the timed part
  std::vector<Prepared> children;
};

// The layer's own image drawn at the output size.
IntImage drawnAt(DocumentLayer* layer, int w, int h, const MatrixOld& toOutput) {
  IntImage img(w, h, RGBA, D8);
  std::memset(img.data, 0, size_t(w) * size_t(h) * 4);
  layer->drawFrameImage(&img, 0, &toOutput);
  return img;
}

Prepared cut(const IntImage& img, int mode) {
  Prepared p;
  p.mode = mode;
  const IntImage::Bounds b = img.getContentBounds();
  if (mode == 8 || mode == 9 || mode == 11 || b.width < 1) {
    p.pixels = img;
    return p;
  }
  p.pixels = IntImage(b.width, b.height, RGBA, D8);
  img.copyRegionTo(p.pixels, b.x, b.y);
  p.x = b.x;
  p.y = b.y;
  return p;
}

Prepared prepare(DocumentLayer* layer, int w, int h, const MatrixOld& toOutput,
                 const IntImage* mask) {
  IntImage own = drawnAt(layer, w, h, toOutput);
  if (layer->children.count == 0) {
    if (mask) {
      for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        if (mask->data[4 * i + 3] == 0) own.data[4 * i + 3] = 0;
    }
    if (layer->opacity < 1.0f) own.multiplyAlpha(layer->opacity);
    return cut(own, layer->blendMode);
  }
  Prepared group = cut(own, 0);
  group.mode = layer->blendMode;
  group.opacity = layer->opacity;
  for (int i = 0; i < layer->children.count; ++i) {
    DocumentLayer* c = layer->children[i];
    group.children.push_back(prepare(c, w, h, toOutput, c->parentMasked ? &own : nullptr));
  }
  return group;
}

struct Reference {
  std::vector<Prepared> layers;  // top-level, in tree order
  IntImage groupImage;
};

Reference prepareReference(AppDocument& doc, int w, int h) {
  MatrixOld toOutput;
  toOutput.m[0] = float(w) / float(doc.width);
  toOutput.m[5] = float(h) / float(doc.height);
  Reference r;
  for (int i = 0; i < doc.master.children.count; ++i)
    r.layers.push_back(prepare(doc.master.children[i], w, h, toOutput, nullptr));
  r.groupImage = IntImage(w, h, RGBA, D8);
  return r;
}

void clearImage(IntImage& img) {
  const size_t row = size_t(img.width) * 4;
  qb::parallelForRows(img.height, [&](int y) { std::memset(img.data + row * size_t(y), 0, row); });
}

void compositeReference(Reference& r, IntImage& out) {
  clearImage(out);
  for (size_t i = r.layers.size(); i-- > 0;) {
    const Prepared& p = r.layers[i];
    if (p.children.empty()) {
      out.drawImage(p.pixels, p.x, p.y, p.mode);
      continue;
    }
    IntImage& g = r.groupImage;
    clearImage(g);
    g.drawImage(p.pixels, p.x, p.y, 0);
    for (size_t j = p.children.size(); j-- > 0;) {
      const Prepared& c = p.children[j];
      g.drawImage(c.pixels, c.x, c.y, c.mode);
    }
    if (p.opacity < 1.0f) g.multiplyAlpha(p.opacity);
    out.drawImage(g, 0, 0, p.mode);
  }
}

// ---- Benchmarks -------------------------------------------------------------------

enum class Doc { Mixed, Plain, Sparse };

AppDocument& documentOf(Doc kind) {
  static std::unique_ptr<AppDocument> mixed, plain, sparse;
  switch (kind) {
    case Doc::Mixed:
      if (!mixed) {
        mixed = makeDocument(2048, 2048, mixedSpecs(2048));
        mixed->pixelWidth = mixed->pixelHeight = 512;
      }
      return *mixed;
    case Doc::Plain:
      if (!plain) plain = makeDocument(2048, 2048, plainSpecs(2048, 20, 1024));
      return *plain;
    default:
      if (!sparse) sparse = makeDocument(8192, 8192, plainSpecs(8192, 64, 64));
      return *sparse;
  }
}

// Arguments: thread count, pixelized (0 or 1).
void renderDocument(benchmark::State& state, Doc kind) {
  AppDocument& doc = documentOf(kind);
  const bool pixelized = state.range(1) != 0;
  doc.pixelPreview = pixelized;
  IntImage out(pixelized ? doc.pixelWidth : doc.width, pixelized ? doc.pixelHeight : doc.height,
               RGBA, D8);
  BenchThreads threads(state);
  threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr); });  // warm the pool
  for (auto _ : state) {
    threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr); });
    benchmark::DoNotOptimize(out.data);
  }
}

void referenceDocument(benchmark::State& state, Doc kind) {
  AppDocument& doc = documentOf(kind);
  const bool pixelized = state.range(1) != 0;
  const int w = pixelized ? doc.pixelWidth : doc.width;
  const int h = pixelized ? doc.pixelHeight : doc.height;
  Reference r = prepareReference(doc, w, h);
  IntImage out(w, h, RGBA, D8);
  BenchThreads threads(state);
  threads.run([&] { compositeReference(r, out); });
  for (auto _ : state) {
    threads.run([&] { compositeReference(r, out); });
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_RenderMixed(benchmark::State& s) { renderDocument(s, Doc::Mixed); }
void BM_ReferenceMixed(benchmark::State& s) { referenceDocument(s, Doc::Mixed); }
void BM_RenderPlain20(benchmark::State& s) { renderDocument(s, Doc::Plain); }
void BM_ReferencePlain20(benchmark::State& s) { referenceDocument(s, Doc::Plain); }
void BM_RenderSparse(benchmark::State& s) { renderDocument(s, Doc::Sparse); }
void BM_ReferenceSparse(benchmark::State& s) { referenceDocument(s, Doc::Sparse); }

void mixedArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "pixelized"});
  for (int t : {1, 2})
    for (int p : {0, 1}) b->Args({t, p});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
void hdArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "pixelized"})->Args({1, 0})->Args({2, 0});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Arguments: thread count, what is kept between renders (0: nothing, 1:
// every layer but one, whose image is full as while it is painted).
void BM_RenderMixedPixelized(benchmark::State& state) {
  AppDocument& doc = documentOf(Doc::Mixed);
  doc.pixelPreview = true;
  const bool fromScratch = state.range(1) == 0;
  FrameImageDataBitmap* painted = nullptr;
  if (!fromScratch) {
    painted = dynamic_cast<FrameImageDataBitmap*>(doc.master.children[4]->frameImageInForce(0));
    painted->rebuildFullImage(&doc.imageBuffers);
  }
  IntImage out(doc.pixelWidth, doc.pixelHeight, RGBA, D8);
  BenchThreads threads(state);
  threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr); });
  for (auto _ : state) {
    if (fromScratch) doc.renderer().releaseSamplings();
    threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr); });
    benchmark::DoNotOptimize(out.data);
  }
  if (painted) painted->compact(&doc.imageBuffers);
}

BENCHMARK(BM_RenderMixed)->Apply(mixedArgs);
BENCHMARK(BM_RenderMixedPixelized)
    ->ArgNames({"threads", "kept"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReferenceMixed)->Apply(mixedArgs);
BENCHMARK(BM_RenderPlain20)->Apply(hdArgs);
BENCHMARK(BM_ReferencePlain20)->Apply(hdArgs);
BENCHMARK(BM_RenderSparse)->Apply(hdArgs);
BENCHMARK(BM_ReferenceSparse)->Apply(hdArgs);

// ---- The bitmap frame image (1 thread) --------------------------------------------

const IntImage& fullFrame() {
  static const IntImage img = [] {
    std::mt19937 rng(3);
    return spriteImage(2048, 2048, rng);
  }();
  return img;
}

// Argument: 0 axis-aligned (a translation), 1 rotated by 30 degrees about the
// centre. Time per target pixel.
void BM_BitmapDraw(benchmark::State& state) {
  FrameImageDataBitmap frame(&fullFrame());
  MatrixOld m;
  if (state.range(0) == 0) {
    m.m[12] = 3.0f;
    m.m[13] = -5.0f;
  } else {
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    m.m[12] = 1024.0f - c * 1024.0f + s * 1024.0f;
    m.m[13] = 1024.0f - s * 1024.0f - c * 1024.0f;
  }
  IntImage target(2048, 2048, RGBA, D8);
  std::memset(target.data, 0, size_t(2048) * 2048 * 4);
  tbb::task_arena arena(1);
  for (auto _ : state) {
    arena.execute([&] { frame.draw(&target, &m); });
    benchmark::DoNotOptimize(target.data);
  }
  state.counters["per_pixel"] = benchmark::Counter(
      2048.0 * 2048.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BitmapDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

IntImage spriteFrame4096() {
  IntImage img(4096, 4096, RGBA, D8);
  std::memset(img.data, 0, size_t(4096) * 4096 * 4);
  std::mt19937 rng(9);
  img.paste(spriteImage(100, 100, rng), 1900, 2100);
  return img;
}

// compact() of a 4096 x 4096 frame holding a 100 x 100 sprite; time per pixel.
// Arguments: threads, pooled (1: the full image's buffer goes to the
// document's pool, as setCurrentLayer does; 0: it is freed). Targets (pooled):
// at most 0.35 ns per pixel on 1 thread, at most 0.6 x that on 2.
void BM_BitmapCompact(benchmark::State& state) {
  const IntImage source = spriteFrame4096();
  const bool pooled = state.range(1) != 0;
  ImageBufferPool pool;
  BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    FrameImageDataBitmap frame;
    frame.fullImage = pool.take(source.width, source.height, RGBA, D8);
    std::memcpy(frame.fullImage->data, source.data, size_t(4096) * 4096 * 4);
    state.ResumeTiming();
    threads.run([&] { frame.compact(pooled ? &pool : nullptr); });
    benchmark::DoNotOptimize(frame.compactImage);
  }
  state.counters["per_pixel"] = benchmark::Counter(
      4096.0 * 4096.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BitmapCompact)
    ->ArgNames({"threads", "pooled"})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// rebuildFullImage() of that frame beside allocating and zero-filling an image
// of the same size.
void BM_BitmapRebuild(benchmark::State& state) {
  const IntImage source = spriteFrame4096();
  FrameImageDataBitmap frame(&source);
  tbb::task_arena arena(1);
  for (auto _ : state) {
    state.PauseTiming();
    frame.compact();
    state.ResumeTiming();
    arena.execute([&] { frame.rebuildFullImage(); });
    benchmark::DoNotOptimize(frame.fullImage);
  }
}
BENCHMARK(BM_BitmapRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// rebuildFullImage(pool) of that frame with the buffer compact() gave the
// pool, as a press on a compacted layer does. Argument: threads. Target: at
// most 1.3 x BM_WarmCopy4096 at the same thread count.
void BM_BitmapRebuildPooled(benchmark::State& state) {
  const IntImage source = spriteFrame4096();
  ImageBufferPool pool;
  FrameImageDataBitmap frame(&source);
  BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    frame.compact(&pool);
    state.ResumeTiming();
    threads.run([&] { frame.rebuildFullImage(&pool); });
    benchmark::DoNotOptimize(frame.fullImage);
  }
}
BENCHMARK(BM_BitmapRebuildPooled)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: a copy of a whole 4096 x 4096 image between two buffers that
// have been touched before, rows in parallel. Argument: threads.
void BM_WarmCopy4096(benchmark::State& state) {
  const IntImage source = spriteFrame4096();
  IntImage target = source;
  const size_t row = size_t(4096) * 4;
  BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] {
      qb::parallelForRows(4096, [&](int y) {
        std::memcpy(target.data + row * size_t(y), source.data + row * size_t(y), row);
      });
    });
    benchmark::DoNotOptimize(target.data);
  }
}
BENCHMARK(BM_WarmCopy4096)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AllocateAndZero4096(benchmark::State& state) {
  tbb::task_arena arena(1);
  for (auto _ : state) {
    IntImage* img = nullptr;
    arena.execute([&] {
      img = new IntImage(4096, 4096, RGBA, D8);
      img->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    });
    benchmark::DoNotOptimize(img->data);
    state.PauseTiming();
    delete img;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AllocateAndZero4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
