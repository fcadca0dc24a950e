#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "effects/EffectRegistry.h"
#include "effects/ImageEffect.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/panels/qtLayerEffect.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/widgets/qtCustomScrollArea.h"

namespace {

std::string describe(const QWidget* widget) {
  std::string text = widget->metaObject()->className();
  if (const auto* label = qobject_cast<const QLabel*>(widget))
    text += " \"" + label->text().toStdString() + "\"";
  const QRect r = widget->geometry();
  return text + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
         std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// What a user cannot see whole in an effect panel: a shown widget that
// reaches past its parent's edges (the parent clips it), a caption whose
// text is wider or taller than its label, and a drop-down list too narrow
// for its choices.
std::vector<std::string> clippedWidgets(QWidget* panel) {
  std::vector<std::string> clipped;
  for (QWidget* widget : panel->findChildren<QWidget*>()) {
    if (widget->isWindow() || !widget->isVisibleTo(panel)) continue;
    const QRect inParent(QPoint(0, 0), widget->parentWidget()->size());
    if (!inParent.contains(widget->geometry()))
      clipped.push_back(describe(widget) + " outside " + describe(widget->parentWidget()));
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      const QFontMetrics metrics = label->fontMetrics();
      const QRect room = label->contentsRect();
      if (metrics.horizontalAdvance(label->text()) > room.width() ||
          metrics.height() > room.height())
        clipped.push_back(describe(widget) + " too small for its text");
    }
    // A drop-down list shows its longest choice whole, unless it already
    // takes the whole row.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
      const bool wholeRow =
          combo->x() == 0 && combo->width() >= combo->parentWidget()->width() - 1;
      if (combo->width() < combo->sizeHint().width() && !wholeRow)
        clipped.push_back(describe(widget) + " too narrow for its choices");
    }
  }
  return clipped;
}

class EffectPanelsAtDefaultSize : public qbtest::MainWindowTest {
 protected:
  // A first start (no stored window size) with a new document whose pixel
  // layer is current, as after "New Project...".
  void SetUp() override {
    MainWindowTest::SetUp();
    build();
    QCoreApplication::processEvents();
    AppDocument* document = window->documents->addNewDocument(32, 32);
    document->addNewBitmapLayer(false);
    window->refreshAllPanels();
    QCoreApplication::processEvents();
  }

  DocumentLayer* layer() const { return window->documents->currentDocument()->currentLayer; }
  qtLayerEffectsWindow* panel() const { return window->layerEffectsWindow; }
  QAbstractScrollArea* scrollArea() const { return panel()->scrollArea; }

  // Takes the layer's effects away and adds copies of these, as the panel's
  // add-effect menu does.
  void showEffects(const std::vector<const ImageEffect*>& effects) {
    for (int i = 0; i < layer()->effects.count; ++i) delete layer()->effects[i];
    layer()->effects.clear();
    panel()->refresh();
    for (const ImageEffect* effect : effects) panel()->addEffect(copyEffect(*effect));
    QCoreApplication::processEvents();
  }

  // The scroll area's viewport lies inside the window; the effect panels lie
  // inside the viewport's width.
  void expectPanelsInsideTheViewport() {
    QWidget* viewport = scrollArea()->viewport();
    const QRect shown(viewport->mapTo(window.get(), QPoint(0, 0)), viewport->size());
    EXPECT_TRUE(window->rect().contains(shown));
    for (int i = 0; i < panel()->effectWidgets.count; ++i) {
      const qtLayerEffect* effect = panel()->effectWidgets[i];
      const QPoint topLeft = effect->mapTo(viewport, QPoint(0, 0));
      EXPECT_GE(topLeft.x(), 0) << effect->effectName.toStdString();
      EXPECT_LE(topLeft.x() + effect->width(), viewport->width())
          << effect->effectName.toStdString();
    }
  }
};

TEST_F(EffectPanelsAtDefaultSize, EveryEffectPanelShowsItsWidgetsWhole) {
  ASSERT_EQ(window->size(), QSize(1100, 750));
  const GrowArray<ImageEffect*>& registry = effectRegistry();
  ASSERT_EQ(registry.count, 26);
  for (int i = 0; i < registry.count; ++i) {
    SCOPED_TRACE(registry[i]->getName());
    showEffects({registry[i]});
    ASSERT_EQ(panel()->effectWidgets.count, 1);
    qtLayerEffect* effect = panel()->effectWidgets[0];
    EXPECT_TRUE(effect->isVisible());
    EXPECT_EQ(clippedWidgets(effect), std::vector<std::string>{});
    expectPanelsInsideTheViewport();
  }
}

// Outline and a second effect below it: the second starts below the shown
// part, and scrolling down brings the whole of it into view.
TEST_F(EffectPanelsAtDefaultSize, ScrollingReachesTheLastEffect) {
  const GrowArray<ImageEffect*>& registry = effectRegistry();
  std::vector<const ImageEffect*> effects;
  for (const char* name : {"Outline", "Glow"}) {
    for (int i = 0; i < registry.count; ++i)
      if (std::string(registry[i]->getName()) == name) effects.push_back(registry[i]);
  }
  ASSERT_EQ(effects.size(), 2u);
  showEffects(effects);
  expectPanelsInsideTheViewport();
  for (int i = 0; i < panel()->effectWidgets.count; ++i)
    EXPECT_EQ(clippedWidgets(panel()->effectWidgets[i]), std::vector<std::string>{});

  const qtLayerEffect* last = panel()->effectWidgets[1];
  QWidget* viewport = scrollArea()->viewport();
  auto lastInViewport = [&]() { return QRect(last->mapTo(viewport, QPoint(0, 0)), last->size()); };
  EXPECT_FALSE(viewport->rect().contains(lastInViewport()));
  // The wheel over the panel, turned down as far as it goes.
  const QPoint at(viewport->width() / 2, viewport->height() / 2);
  for (int notch = 0; notch < 40; ++notch) {
    QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
  }
  QCoreApplication::processEvents();
  const QScrollBar* bar = scrollArea()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(viewport->rect().contains(lastInViewport()))
      << lastInViewport().y() << " + " << last->height() << " in " << viewport->height();
}

}  // namespace
