// Building an effect panel costs what its widgets cost. Building and laying
// out a qtLayerEffect over a Particles effect (the largest form) against
// creating and placing, under one plain parent, the same captions (same texts
// and style sheet), number fields, sliders and combo box entries. One thread.
// Target: the panel at most 1.5x the bare widgets.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/WidgetBenchApplication.h"
#include "effects/ImageEffectParticles.h"
#include "interface/panels/qtEffectWidget.h"
#include "interface/panels/qtLayerEffect.h"
#include "interface/widgets/NumericLineEdit.h"
#include "interface/widgets/qtSlider.h"

namespace {

constexpr int kWidth = 300;

void BM_ParticlesPanelBuild(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  ImageEffectParticles effect(true);
  for (auto _ : state) {
    QWidget parent;
    auto* panel = new qtLayerEffect(&parent, &effect, nullptr);
    panel->layoutWidgets(kWidth);
    benchmark::DoNotOptimize(panel->height());
  }
}

// The rows of the particle form as plain widgets: each caption, then its
// number field, slider or combo box (the dial has no bare counterpart).
void BM_ParticlesBareWidgets(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  ImageEffectParticles effect(true);
  // Take the captions and kinds from a built panel, outside the timing.
  QWidget source;
  qtLayerEffect reference(&source, &effect, nullptr);
  struct Row {
    QString caption;
    int kind;  // 0 caption only, 1 number field, 2 slider, 3 combo box
  };
  std::vector<Row> rows;
  for (qtEffectWidget* row : reference.panelWidgets) {
    if (auto* input = dynamic_cast<qtEffectWidgetInput*>(row)) {
      rows.push_back({input->label->text(), 1});
    } else if (auto* slider = dynamic_cast<qtEffectWidgetSlider*>(row)) {
      rows.push_back({slider->label->text(), 2});
    } else if (auto* drop = dynamic_cast<qtEffectWidgetDropdown*>(row)) {
      rows.push_back({drop->label->text(), 3});
    } else if (auto* label = dynamic_cast<qtEffectWidgetLabel*>(row)) {
      rows.push_back({label->label->text(), 0});
    } else if (auto* dial = dynamic_cast<qtEffectWidgetAngle*>(row)) {
      rows.push_back({dial->label->text(), 0});
    }
  }
  const QStringList types{"Field", "Stream", "Burst"};
  for (auto _ : state) {
    QWidget parent;
    int y = 0;
    for (const Row& row : rows) {
      auto* caption = new QLabel(row.caption, &parent);
      caption->setStyleSheet(QStringLiteral("background:transparent;"));
      caption->adjustSize();
      caption->move(24, y);
      QWidget* control = nullptr;
      if (row.kind == 1) {
        QLineEdit* field = createNumericLineEdit(&parent);
        field->setText(QStringLiteral("0"));
        control = field;
      } else if (row.kind == 2) {
        auto* slider = new qtSlider(&parent);
        slider->setSize(kWidth - 150, 22);
        control = slider;
      } else if (row.kind == 3) {
        auto* box = new QComboBox(&parent);
        box->addItems(types);
        control = box;
      }
      if (control) {
        control->resize(124, 26);
        control->move(kWidth - 124, y);
      }
      y += 32;
    }
    benchmark::DoNotOptimize(y);
  }
}

}  // namespace

BENCHMARK(BM_ParticlesPanelBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParticlesBareWidgets)->Unit(benchmark::kMillisecond)->UseRealTime();
