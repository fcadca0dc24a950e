// The timeline repaints at every refresh of the main window; a long animation
// with many layers must paint about as fast as one that just fills the view.
// One full paint of a 1200 x 400 timeline, offscreen, one thread.
// Target (same run): 200 layers x 600 frames, three keyed effects per layer,
//   <= 1.5 x 15 layers x 45 frames.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/WidgetBenchApplication.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "effects/ImageEffectGlow.h"
#include "interface/panels/qtAnimationTimeline.h"

namespace {

// Bitmap layers with image keys every fourth frame and three effects each,
// keyed every fifth frame.
std::unique_ptr<AppDocument> animatedDocument(int layers, int frames) {
  auto doc = std::make_unique<AppDocument>(64, 48);
  IntImage image(64, 48, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.2, 0.4, 0.6, 1.0), false);
  for (int i = 0; i < layers; ++i) {
    const std::string name = "Layer " + std::to_string(i);
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name.c_str()));
    for (int e = 0; e < 3; ++e) {
      auto* effect = new ImageEffectGlow(true);
      for (int f = 5 + e; f < frames; f += 5) effect->setKeyframe(f, true, {});
      layer->effects.add(effect);
    }
    doc->master.children.add(layer);
  }
  doc->setFrameCount(frames, false);
  for (int i = 0; i < layers; ++i) {
    DocumentLayer* layer = doc->master.children[i];
    for (int f = 4; f < frames; f += 4) layer->frames[f].keyImage = true;
    layer->normalizeFrames(true);
  }
  doc->setCurrentLayer(doc->master.children[0]);
  doc->setCurrentFrame(2);
  return doc;
}

void BM_TimelinePaint(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  auto doc = animatedDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  qtAnimationTimeline timeline(nullptr);
  timeline.resize(1200, 400);
  timeline.setDocument(doc.get());
  timeline.show();
  QApplication::processEvents();
  for (auto _ : state) timeline.repaint();
  state.counters["cells"] = static_cast<double>(timeline.cellAreas.size());
}

}  // namespace

BENCHMARK(BM_TimelinePaint)->Args({15, 45})->Args({200, 600})->Unit(benchmark::kMillisecond);
