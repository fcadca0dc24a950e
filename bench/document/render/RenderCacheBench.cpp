// Re-rendering through a render cache after a change of the current layer,
// against a render of a document holding only that layer (same size, same
// run). Targets: on the plain 20-layer document at 2048 x 2048 (HD), with the
// focus at the bottom, in the middle and at the top of the stack, a re-render
// after invalidateFocus() and a hover render with the focus substituted each
// take at most 1.6 x the focus-only render, on 1 and 2 threads (both leave
// the focus's pixels as they were; BM_CacheRerenderFocusChanged, a change of
// every pixel of the focus, has no target and shows that cost). A 64 x 64
// declared region in a 4096 x 4096 document of 10 layers: at most 2 ms on 2
// threads. Counters: the cache's memory (MiB), the rectangle rewritten and
// the bytes written into the output.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/RenderDocumentFixtures.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTree.h"
#include "document/render/RenderCache.h"

namespace {

using qbbench::BenchThreads;
using namespace qbbench::render;

constexpr int kPlainLayers = 20;

// The plain 20-layer document: 1024 x 1024 sprites at random places on
// 2048 x 2048, all "Standard". Layer i of the master is at stack position i
// (0 on top).
AppDocument& plainDocument() {
  static std::unique_ptr<AppDocument> doc;
  if (!doc) {
    doc = makeDocument(2048, 2048, plainSpecs(2048, kPlainLayers, 1024));
    doc->pixelPreview = false;
  }
  return *doc;
}

// Focus argument: 0 bottom, 1 middle, 2 top.
DocumentLayer* focusOf(AppDocument& doc, int64_t where) {
  const int index = where == 0 ? kPlainLayers - 1 : where == 1 ? kPlainLayers / 2 : 0;
  return doc.master.children[index];
}

// A document holding a copy of the focus alone.
std::unique_ptr<AppDocument> focusOnly(AppDocument& doc, DocumentLayer* focus) {
  std::unique_ptr<AppDocument> alone(new AppDocument(doc.width, doc.height));
  alone->pixelPreview = false;
  alone->master.insertChild(cloneLayerDeep(focus), 0);
  return alone;
}

void setCounters(benchmark::State& state, const RenderCache& cache, const IntImage& out) {
  state.counters["cache_MiB"] = double(cache.memoryBytes()) / (1024.0 * 1024.0);
  const PixelRect r = cache.changedRect();
  state.counters["changed_w"] = r.x1 - r.x0;
  state.counters["changed_h"] = r.y1 - r.y0;
  state.counters["bytes_written"] = double(r.x1 - r.x0) * double(r.y1 - r.y0) * 4.0;
  state.counters["out_MiB"] = double(out.width) * out.height * 4.0 / (1024.0 * 1024.0);
}

// Re-renders after invalidateFocus(), change(focus) made before each.
// Arguments: threads, focus (0 bottom, 1 middle, 2 top).
template <typename Change>
void rerenderAfterDeclaredChanges(benchmark::State& state, Change&& change) {
  AppDocument& doc = plainDocument();
  DocumentLayer* focus = focusOf(doc, state.range(1));
  doc.setCurrentLayer(focus);
  IntImage out(doc.width, doc.height, RGBA, D8);
  RenderCache cache;
  BenchThreads threads(state);
  threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
  const uint64_t full = cache.fullRenders();
  for (auto _ : state) {
    change(focus);
    cache.invalidateFocus();
    threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
    benchmark::DoNotOptimize(out.data);
  }
  if (cache.fullRenders() != full) state.SkipWithError("rendered from scratch");
  setCounters(state, cache, out);
}

// The focus's pixels stay as they were.
void BM_CacheRerenderFocus(benchmark::State& state) {
  rerenderAfterDeclaredChanges(state, [](DocumentLayer*) {});
}

// A declared change that reaches every pixel of the branch: the focus's
// opacity goes back and forth. Beside BM_CacheRerenderFocus, the cost of a
// change that is real everywhere.
void BM_CacheRerenderFocusChanged(benchmark::State& state) {
  DocumentLayer* changed = nullptr;
  float opacity = 1.0f;
  bool dim = false;
  rerenderAfterDeclaredChanges(state, [&](DocumentLayer* focus) {
    if (!changed) {
      changed = focus;
      opacity = focus->opacity;
    }
    dim = !dim;
    focus->opacity = dim ? 0.75f : opacity;
  });
  if (changed) changed->opacity = opacity;
}

// A hover preview: the focus replaced by a copy of itself, nothing declared.
void BM_CacheHover(benchmark::State& state) {
  AppDocument& doc = plainDocument();
  DocumentLayer* focus = focusOf(doc, state.range(1));
  doc.setCurrentLayer(focus);
  std::unique_ptr<DocumentLayer> substitute(cloneLayerDeep(focus));
  IntImage out(doc.width, doc.height, RGBA, D8);
  RenderCache cache;
  BenchThreads threads(state);
  threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
  const uint64_t full = cache.fullRenders();
  doc.previewSubstitutes.add({substitute.get(), focus});
  for (auto _ : state) {
    threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
    benchmark::DoNotOptimize(out.data);
  }
  doc.previewSubstitutes.clear();
  if (cache.fullRenders() != full) state.SkipWithError("rendered from scratch");
  setCounters(state, cache, out);
}

// A hover as the paint tool shows it: the focus with a 64 x 64 dab painted
// in, the dab at one of two places in turn, as the pointer moves between
// renders.
void BM_CacheHoverDab(benchmark::State& state) {
  AppDocument& doc = plainDocument();
  DocumentLayer* focus = focusOf(doc, state.range(1));
  doc.setCurrentLayer(focus);
  std::unique_ptr<DocumentLayer> dabbed[2];
  for (int i = 0; i < 2; ++i) {
    dabbed[i].reset(cloneLayerDeep(focus));
    auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(dabbed[i]->frameImageInForce(0));
    if (!bitmap) {
      state.SkipWithError("the focus holds no bitmap");
      return;
    }
    bitmap->rebuildFullImage();
    IntImage& image = *bitmap->fullImage;
    const int x0 = image.width / 2 - 32 + i * 40, y0 = image.height / 2 - 32 + i * 24;
    for (int y = y0; y < y0 + 64; ++y) {
      for (int x = x0; x < x0 + 64; ++x) {
        uint8_t* p = image.data + image.sampleOffset(x, y);
        p[0] = 200;
        p[1] = 40;
        p[2] = 90;
        p[3] = 255;
      }
    }
    bitmap->updateContentBounds();
  }
  IntImage out(doc.width, doc.height, RGBA, D8);
  RenderCache cache;
  BenchThreads threads(state);
  threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
  const uint64_t full = cache.fullRenders();
  int turn = 0;
  for (auto _ : state) {
    doc.previewSubstitutes.clear();
    doc.previewSubstitutes.add({dabbed[turn].get(), focus});
    turn ^= 1;
    threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
    benchmark::DoNotOptimize(out.data);
  }
  doc.previewSubstitutes.clear();
  if (cache.fullRenders() != full) state.SkipWithError("rendered from scratch");
  setCounters(state, cache, out);
}

// The reference: the focus alone in a document of the same size.
void BM_FocusOnlyDocument(benchmark::State& state) {
  AppDocument& doc = plainDocument();
  std::unique_ptr<AppDocument> alone = focusOnly(doc, focusOf(doc, state.range(1)));
  IntImage out(doc.width, doc.height, RGBA, D8);
  BenchThreads threads(state);
  threads.run([&] { alone->renderFrame(&out, false, {0, 0.0f}, nullptr); });
  for (auto _ : state) {
    threads.run([&] { alone->renderFrame(&out, false, {0, 0.0f}, nullptr); });
    benchmark::DoNotOptimize(out.data);
  }
}

// A render from scratch through the cache (what it keeps is rebuilt each
// time), beside the plain full render (BM_RenderPlain20). Target: at most
// 1.5 x the plain render, focus bottom, middle and top, 1 and 2 threads.
void BM_CacheFullRender(benchmark::State& state) {
  AppDocument& doc = plainDocument();
  doc.setCurrentLayer(focusOf(doc, state.range(1)));
  IntImage out(doc.width, doc.height, RGBA, D8);
  RenderCache cache;
  BenchThreads threads(state);
  // The first capture meets fresh memory; every later one reuses the images
  // of the capture before it.
  threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
  for (auto _ : state) {
    cache.invalidateAll();
    threads.run([&] { doc.renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
    benchmark::DoNotOptimize(out.data);
  }
  setCounters(state, cache, out);
}

void focusArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "focus"});
  for (int t : {1, 2})
    for (int f : {0, 1, 2}) b->Args({t, f});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_CacheRerenderFocus)->Apply(focusArgs);
BENCHMARK(BM_CacheRerenderFocusChanged)->Apply(focusArgs);
BENCHMARK(BM_CacheHover)->Apply(focusArgs);
BENCHMARK(BM_CacheHoverDab)->Apply(focusArgs);
BENCHMARK(BM_FocusOnlyDocument)->Apply(focusArgs);
BENCHMARK(BM_CacheFullRender)->Apply(focusArgs);

// A paint move: 64 x 64 pixels of the middle layer of a 4096 x 4096
// document of 10 layers (2048 x 2048 sprites) change, declared as a region.
// Argument: threads.
void BM_CacheRegion64(benchmark::State& state) {
  static std::unique_ptr<AppDocument> doc;
  if (!doc) {
    doc = makeDocument(4096, 4096, plainSpecs(4096, 10, 2048));
    doc->pixelPreview = false;
  }
  DocumentLayer* focus = doc->master.children[5];
  doc->setCurrentLayer(focus);
  auto* image = dynamic_cast<FrameImageDataBitmap*>(focus->frameImageInForce(0));
  image->rebuildFullImage();
  IntImage out(doc->width, doc->height, RGBA, D8);
  RenderCache cache;
  BenchThreads threads(state);
  threads.run([&] { doc->renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
  const uint64_t full = cache.fullRenders();
  // A square in the middle of the layer's content.
  const IntImage::Bounds rect{(image->minX + image->maxX) / 2 - 32,
                              (image->minY + image->maxY) / 2 - 32, 64, 64};
  uint8_t shade = 0;
  for (auto _ : state) {
    ++shade;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      uint8_t* row = image->fullImage->data + image->fullImage->sampleOffset(rect.x, y);
      for (int x = 0; x < rect.width; ++x) {
        const uint8_t px[4] = {shade, uint8_t(255 - shade), 40, 255};
        std::memcpy(row + 4 * x, px, 4);
      }
    }
    cache.invalidateFocus(rect);
    threads.run([&] { doc->renderFrame(&out, false, {0, 0.0f}, nullptr, &cache); });
    benchmark::DoNotOptimize(out.data);
  }
  if (cache.fullRenders() != full) state.SkipWithError("rendered from scratch");
  setCounters(state, cache, out);
}
BENCHMARK(BM_CacheRegion64)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
