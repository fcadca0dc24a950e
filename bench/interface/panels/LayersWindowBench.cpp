// The layers panel is rebuilt at every refresh of the main window (frame,
// layer and document changes, every menu command), so its rows must come back
// quickly when the tree has not changed, and a press that selects another
// layer must not cost more in a large document. One thread, offscreen.
// Targets (same run):
//   rebuildRows + layoutWidgets of an unchanged 200-layer tree
//     <= 0.1 x building the same rows in an empty panel;
//   a press that changes the current layer (through the repaint) in a
//     200-layer document <= 2 x the same press in a 15-layer document.
#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/WidgetBenchApplication.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/panels/qtLayersWindow.h"

namespace {

// `count` layers below the master in groups of five: a group layer holding
// four children, each a small document-size bitmap.
std::unique_ptr<AppDocument> layeredDocument(int count) {
  auto doc = std::make_unique<AppDocument>(64, 48);
  IntImage image(64, 48, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.2, 0.4, 0.6, 1.0), false);
  DocumentLayer* group = nullptr;
  for (int i = 0; i < count; ++i) {
    const std::string name = "Layer " + std::to_string(i);
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name.c_str()));
    if (i % 5 == 0) {
      doc->master.children.add(layer);
      group = layer;
    } else {
      group->children.add(layer);
    }
  }
  doc->setFrameCount(4, false);
  doc->setCurrentLayer(doc->master.children[0]);
  return doc;
}

struct ShownPanel {
  qtLayersWindow panel{nullptr};
  explicit ShownPanel(AppDocument* doc) {
    panel.resize(300, 600);
    panel.show();
    panel.document = doc;
    panel.rebuildRows();
    panel.layoutWidgets(true);
    QApplication::processEvents();
  }
};

void BM_LayersRowsBuiltInEmptyPanel(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  auto doc = layeredDocument(static_cast<int>(state.range(0)));
  ShownPanel shown(doc.get());
  for (auto _ : state) {
    state.PauseTiming();
    shown.panel.document = nullptr;
    shown.panel.rebuildRows();
    shown.panel.document = doc.get();
    state.ResumeTiming();
    shown.panel.rebuildRows();
    shown.panel.layoutWidgets(true);
  }
}

void BM_LayersRowsRebuiltUnchanged(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  auto doc = layeredDocument(static_cast<int>(state.range(0)));
  ShownPanel shown(doc.get());
  for (auto _ : state) {
    shown.panel.rebuildRows();
    shown.panel.layoutWidgets(true);
  }
}

// Presses alternate between the first two rows below the master, so every
// press changes the current layer; the repaint is waited for.
void BM_LayersPressSelectsLayer(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  auto doc = layeredDocument(static_cast<int>(state.range(0)));
  ShownPanel shown(doc.get());
  int which = 1;
  for (auto _ : state) {
    which = 3 - which;
    const QWidget* row = shown.panel.rows[which].rowWidget;
    const QPoint at = shown.panel.mapFromGlobal(row->mapToGlobal(QPoint(100, 13)));
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&shown.panel, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&shown.panel, &release);
    QApplication::processEvents();
  }
  if (doc->currentLayer != shown.panel.rows[which].layer) state.SkipWithError("no selection");
}

}  // namespace

BENCHMARK(BM_LayersRowsBuiltInEmptyPanel)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayersRowsRebuiltUnchanged)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayersPressSelectsLayer)->Arg(15)->Arg(200)->Unit(benchmark::kMillisecond);
