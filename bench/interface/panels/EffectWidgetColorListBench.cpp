// A colour list recolours its swatch images only when a colour changed since
// the last paint. Repainting a row of 1,024 unchanged swatches against
// repainting the same 1,024 image buttons, untinted, laid out alike in a plain
// widget. One thread. Target: the row at most 1.25x the plain buttons.
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "bench/WidgetBenchApplication.h"
#include "interface/panels/qtEffectWidgetColorList.h"
#include "interface/widgets/qtImageButton.h"

namespace {

constexpr int kSwatches = 1024;
constexpr int kWidth = 800;

GrowArray<LxRGBColor> benchColors() {
  GrowArray<LxRGBColor> colors;
  for (int i = 0; i < kSwatches; ++i)
    colors.add(LxRGBColor(float(i & 255), float((i * 7) & 255), float((i >> 2) & 255)));
  return colors;
}

void BM_ColorListRepaintUnchanged(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  QWidget window;
  auto* row = new qtEffectWidgetColorList(&window, benchColors(), nullptr, false);
  row->layoutForWidth(kWidth);
  window.resize(kWidth, row->height());
  window.show();
  QApplication::processEvents();
  row->repaint();  // the first paint recolours every swatch
  for (auto _ : state) row->repaint();
}

void BM_PlainButtonsRepaint(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  QWidget window;
  // The colour list's own placement of the same buttons.
  qtEffectWidgetColorList layout(nullptr, benchColors(), nullptr, false);
  layout.layoutForWidth(kWidth);
  auto* plain = new QWidget(&window);
  plain->setFixedSize(layout.size());
  const QString blank = QStringLiteral(":/img/button_color_blank.png");
  for (int i = 0; i < kSwatches; ++i) {
    auto* button = new qtImageButton(plain, blank, blank, true, 0);
    button->move(layout.swatches.data[i]->pos());
  }
  window.resize(kWidth, plain->height());
  window.show();
  QApplication::processEvents();
  plain->repaint();
  for (auto _ : state) plain->repaint();
}

}  // namespace

BENCHMARK(BM_ColorListRepaintUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainButtonsRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
