#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "interface/app/MainWindowFixture.h"
#include "interface/app/PanelLayout.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtWidgetDivider.h"

namespace {

int lastRow(const QRect& r) { return r.y() + r.height() - 1; }

TEST(PanelLayout, ChooserHeightFollowsThePaletteRows) {
  const struct {
    int width;
    int palette;
    int height;
  } cases[] = {
      {270, 0, 205},    // 14 columns, the add button alone: one row
      {270, 13, 205},   // 14 places
      {270, 14, 223},   // 15 places: two rows, 190 + 30 + 3
      {270, 27, 223},
      {270, 28, 241},
      {5, 0, 205},      // narrower than a swatch: one column all the same
      {5, 2, 241},      // three places in one column
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooserHeightForPalette(c.width, 5, 3, 15, c.palette), c.height)
        << c.width << " " << c.palette;
  }
}

TEST(PanelLayout, ColumnCanvasAndTimelineFromTheContainer) {
  PanelLayoutInput in;
  in.container = QSize(1100, 750);
  for (bool shown : {true, false}) {
    in.showTimeline = shown;
    const PanelLayoutResult out = computePanelLayout(in);
    EXPECT_EQ(out.tools, QRect(0, 0, 1100, 60));
    EXPECT_EQ(out.chooser, QRect(827, 60, 270, 205));
    EXPECT_EQ(out.layers, QRect(827, 265, 270, 170));
    EXPECT_EQ(out.layersDivider, QRect(827, 435, 270, 6));
    EXPECT_EQ(out.tabWidget, QRect(827, 441, 270, 750 - 441));
    EXPECT_EQ(out.panelDivider, QRect(821, 60, 6, 690));
    EXPECT_EQ(out.timelineShown, shown);
    if (shown) {
      EXPECT_EQ(out.canvas, QRect(0, 60, 821, 750 - 60 - 130 - 6));
      EXPECT_EQ(lastRow(out.timeline), 749);
      EXPECT_EQ(out.timeline.width(), 821);
      EXPECT_EQ(out.timelineDivider.y(), lastRow(out.canvas));
    } else {
      EXPECT_EQ(out.canvas, QRect(0, 60, 821, 690));
    }
  }
}

TEST(PanelLayout, WelcomeButtonsEightApartAboutTheCanvasCentre) {
  QPoint left;
  QPoint right;
  welcomeButtonPositions(QRect(0, 60, 821, 554), QSize(100, 101), QSize(100, 101), left, right);
  // Centre (410, 336); half a height truncated.
  EXPECT_EQ(left, QPoint(410 - 100 - 4, 336 - 50));
  EXPECT_EQ(right, QPoint(414, 286));
  EXPECT_EQ(right.x() - (left.x() + 100), 8);
}

using MainWindowLayoutTest = qbtest::MainWindowTest;

TEST_F(MainWindowLayoutTest, PanelsArePlacedInTheContainer) {
  build();
  resizeContainer(1100, 750);
  EXPECT_EQ(window->panelContainer->size(), QSize(1100, 750));
  EXPECT_EQ(window->toolsWindow->geometry(), QRect(0, 0, 1100, 60));
  EXPECT_EQ(window->colorChooser->geometry(), QRect(827, 60, 270, 205));
  EXPECT_EQ(window->layersWindow->geometry(), QRect(827, 265, 270, 170));
  EXPECT_EQ(window->tabWidget->geometry().bottom(), 749);
  const QRect canvas = window->canvas->geometry();
  EXPECT_EQ(canvas.topLeft(), QPoint(0, 60));
  EXPECT_EQ(canvas.width(), 827 - window->panelDivider->width());
  EXPECT_EQ(window->timeline->geometry().bottom(), 749);
  EXPECT_EQ(window->timelineDivider->y(), canvas.bottom());
  EXPECT_TRUE(window->timeline->isVisible());

  // The welcome buttons about the canvas centre, 8 apart.
  const QRect left = window->welcomeNewButton->geometry();
  const QRect right = window->welcomeOpenButton->geometry();
  EXPECT_EQ(right.left() - left.right() - 1, 8);
  EXPECT_EQ(left.right() + 1 + 4, (canvas.left() + canvas.right()) / 2);
  EXPECT_EQ(left.top(), (canvas.top() + canvas.bottom()) / 2 - left.height() / 2);
  // The dropper covers everything, on top.
  EXPECT_EQ(window->colorDropper->geometry(), QRect(0, 0, 1100, 750));
  EXPECT_EQ(window->panelContainer->children().last(), window->colorDropper);

  // A palette that needs a second row grows the chooser.
  for (int i = 0; i < 14; ++i) window->colorChooser->addColorToPalette(LxRGBColor(i, 0, 0, 255));
  EXPECT_EQ(window->colorChooser->height(), 223);
  EXPECT_EQ(window->layersWindow->y(), 60 + 223);

  // Without the timeline the canvas reaches the bottom.
  window->preferences.setBool("ShowTimeline", false, false);
  window->layoutPanels();
  EXPECT_EQ(window->canvas->geometry().bottom(), 749);
  EXPECT_FALSE(window->timeline->isVisible());
  EXPECT_FALSE(window->timelineDivider->isVisible());

  // A chooser narrower than one swatch: one column, and no fault.
  window->colorChooser->resize(5, window->colorChooser->height());
  window->layoutPanels();
  EXPECT_EQ(window->colorChooser->height(), 190 + 15 * 15 + 14 * 3);
}

// Drags a divider by (dx, dy) with the mouse, as the user does.
void drag(qtWidgetDivider* divider, int dx, int dy) {
  const QPoint start(divider->width() / 2, divider->height() / 2);
  QTest::mousePress(divider, Qt::LeftButton, Qt::NoModifier, start);
  QMouseEvent move(QEvent::MouseMove, start + QPoint(dx, dy), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(divider, &move);
  QTest::mouseRelease(divider, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, dy));
}

TEST_F(MainWindowLayoutTest, DividerDragsKeepTheirMinima) {
  build();
  resizeContainer(1100, 750);
  // Far right: the column stops at 200 wide; the timeline follows the canvas.
  drag(window->panelDivider, 600, 0);
  EXPECT_EQ(window->colorChooser->width(), 200);
  EXPECT_EQ(window->layersWindow->width(), 200);
  EXPECT_EQ(window->timeline->width(), window->canvas->width());
  EXPECT_EQ(window->colorChooser->x(), 1100 - 200 - 3);
  // Far left: the canvas stops at 100 wide.
  drag(window->panelDivider, -2000, 0);
  EXPECT_EQ(window->canvas->width(), 100);
  EXPECT_EQ(window->timeline->width(), 100);
  EXPECT_EQ(window->colorChooser->x() + window->colorChooser->width(), 1097);

  // The timeline keeps 85 rows at least.
  drag(window->timelineDivider, 0, 500);
  EXPECT_EQ(window->timeline->height(), 85);
  EXPECT_EQ(window->timeline->geometry().bottom(), 749);
  window->layoutPanels();
  EXPECT_EQ(window->timeline->height(), 85);
  EXPECT_EQ(window->timeline->geometry().bottom(), 749);
}

}  // namespace
