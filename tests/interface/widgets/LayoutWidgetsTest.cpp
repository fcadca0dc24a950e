/*
 * Tests the layout helpers. These are stackable rows that hold a label with numeric fields or with
 * a combo box, a scroll area that reports viewport resizes, and a divider that moves the widgets
 * on either side of it while keeping their minimum sizes. The row layouts are run twice, because
 * the first pass sees Qt's default child geometry instead of the fields' real height. The
 * DividerTest fixture places a left widget, a 6-pixel divider and a right widget side by side and
 * registers them with the divider.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "interface/widgets/NumericLineEdit.h"
#include "interface/widgets/qtCustomScrollArea.h"
#include "interface/widgets/qtStackableWidget.h"
#include "interface/widgets/qtWidgetDivider.h"

// A field count of 0 still gives one field. Each field is a child of the row and has a
// qtLineMathFilter as its own child.
TEST(InputRow, FieldsAndLabel) {
  QWidget panel;
  qtStackableWidgetInput row(&panel, "Custom Start/End Frames", 2);
  qtStackableWidgetInput single(&panel, "Frames Per Second", 0);
  EXPECT_EQ(row.fields.count, 2);
  EXPECT_EQ(single.fields.count, 1);
  EXPECT_EQ(row.gap, 6);
  EXPECT_EQ(row.maxFieldsWidth, 130);
  EXPECT_EQ(row.label->text(), "Custom Start/End Frames");
  EXPECT_EQ(row.label->styleSheet(), "background:transparent;");
  for (int i = 0; i < row.fields.count; ++i) {
    EXPECT_EQ(row.fields.data[i]->parent(), &row);
    EXPECT_NE(row.fields.data[i]->findChild<qtLineMathFilter*>(), nullptr);
  }

  // Typing 12 and pressing Return in the second field emits inputChanged once, carrying the
  // field's index, 1.
  QSignalSpy changed(&row, &qtStackableWidgetInput::inputChanged);
  QTest::keyClicks(row.fields.data[1], "12");
  QTest::keyClick(row.fields.data[1], Qt::Key_Return);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
}

// The fields share what the 60-pixel label leaves, at most 130 pixels with
// their gaps, and end at the row's right edge.
TEST(InputRow, LayoutForWidth) {
  // Traced cases: each field takes a 6-pixel gap before it. At 300 and 2 fields, (130 - 2 * 6) / 2
  // = 59, and the fields start at 300 - 124 = 176. At 150 and 1 field, 150 - 60 - 6 = 84. At 100
  // and 3 fields, the leftover pixel puts the first field at 67 rather than 66.
  const struct {
    int width;
    int fieldCount;
    std::vector<int> xs;
    int fieldWidth;
  } cases[] = {
      {300, 2, {176, 241}, 59},
      {150, 1, {66}, 84},
      {100, 3, {67, 80, 93}, 7},  // (100 - 60 - 18) / 3 = 7 fits
  };
  for (const auto& c : cases) {
    QWidget panel;
    qtStackableWidgetInput row(&panel, "Frames", c.fieldCount);
    // A fixed label width keeps the expected numbers independent of the font.
    row.label->setFixedWidth(60);
    // The first layout sees Qt's default child geometry (100 x 30), later ones
    // the fields' 26 pixels.
    row.layoutForWidth(c.width);
    EXPECT_EQ(row.height(), 30);
    row.layoutForWidth(c.width);
    // The row is as tall as the taller of the label and the 26-pixel fields, and both are centred
    // vertically in it.
    const int rowHeight = std::max(26, row.label->height());
    EXPECT_EQ(row.size(), QSize(c.width, rowHeight));
    EXPECT_EQ(row.label->pos(), QPoint(0, (rowHeight - row.label->height()) / 2));
    for (int i = 0; i < c.fieldCount; ++i) {
      EXPECT_EQ(row.fields.data[i]->geometry(),
                QRect(c.xs[i], (rowHeight - 26) / 2, c.fieldWidth, 26))
          << c.width << " field " << i;
    }
    // The last field ends exactly at the row's right edge.
    EXPECT_EQ(row.fields.data[c.fieldCount - 1]->geometry().right() + 1, c.width);
  }
}

// Unlike the input row, this test builds its own combo and label, connects the signal and sets the
// gap before laying out.
TEST(DropdownRow, LayoutForWidth) {
  QWidget panel;
  qtStackableWidgetDropdown row(&panel);
  row.gap = 10;
  row.combo = new QComboBox(&row);
  row.combo->setFixedHeight(26);
  row.label = new QLabel("Playback Mode", &row);
  QSignalSpy chosen(&row, &qtStackableWidgetDropdown::choiceChanged);
  QObject::connect(row.combo, QOverload<int>::of(&QComboBox::currentIndexChanged), &row,
                   &qtStackableWidgetDropdown::choiceChanged);
  row.combo->addItems({"Loop", "Ping Pong"});
  row.combo->setCurrentIndex(1);
  EXPECT_EQ(chosen.count(), 2);  // the first entry added, then the choice

  row.layoutForWidth(250);
  row.layoutForWidth(250);
  const int labelWidth = row.label->width();
  const int rowHeight = std::max(26, row.label->height());
  EXPECT_EQ(row.size(), QSize(250, rowHeight));
  EXPECT_EQ(row.label->pos(), QPoint(0, (rowHeight - row.label->height()) / 2));
  // The combo starts one gap past the label and stops one pixel short of the row's right edge.
  EXPECT_EQ(row.combo->geometry(),
            QRect(labelWidth + 10, (rowHeight - 26) / 2, 250 - labelWidth - 10 - 1, 26));
}

// The first signal comes when the area is shown and one more with each resize. The slot reads the
// viewport size while the signal is emitted, so it proves the viewport is already resized by then.
TEST(ScrollArea, OneSignalPerResizeAfterTheViewportIsAdjusted) {
  qtCustomScrollArea area(nullptr);
  std::vector<QSize> viewportSizes;
  QObject::connect(&area, &qtCustomScrollArea::resizedViewport,
                   [&]() { viewportSizes.push_back(area.viewport()->size()); });
  area.resize(200, 100);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  ASSERT_EQ(viewportSizes.size(), 1u);
  area.resize(300, 150);
  ASSERT_EQ(viewportSizes.size(), 2u);
  // The viewport is the area minus its frame on both sides. For example, a 1-pixel frame gives 298
  // x 148.
  const int frame = 2 * area.frameWidth();
  EXPECT_EQ(viewportSizes[1], QSize(300 - frame, 150 - frame));
}

namespace {

// A panel with a widget on each side of the divider, as the main window
// places them.
class DividerTest : public ::testing::Test {
 protected:
  // The side widgets are created but not registered. Each test registers them itself, through
  // placeHorizontally or setVerticalWidgets.
  void SetUp() override {
    panel.resize(1000, 800);
    left = new QWidget(&panel);
    right = new QWidget(&panel);
    divider = new qtWidgetDivider(&panel);
  }
  // Appends to the divider's side lists. Callers that place more than once must reset the counts
  // first, as HorizontalLimits does.
  void placeHorizontally(int leftWidth, int rightWidth, int minLeft, int minRight) {
    left->setGeometry(0, 0, leftWidth, 400);
    divider->setGeometry(leftWidth, 0, 6, 400);
    right->setGeometry(leftWidth + 6, 0, rightWidth, 400);
    divider->leftWidgets.add(left);
    divider->rightWidgets.add(right);
    divider->minLeft = minLeft;
    divider->minRight = minRight;
  }
  void expectSides(int leftWidth, int rightX, int rightWidth) {
    EXPECT_EQ(left->geometry(), QRect(0, 0, leftWidth, 400));
    EXPECT_EQ(right->geometry(), QRect(rightX, 0, rightWidth, 400));
    // The divider sits directly left of the right widget, 6 pixels before its x.
    EXPECT_EQ(divider->x(), rightX - 6);
  }
  QWidget panel;
  QWidget* left = nullptr;
  QWidget* right = nullptr;
  qtWidgetDivider* divider = nullptr;
};

}  // namespace

TEST_F(DividerTest, Defaults) {
  qtWidgetDivider fresh(nullptr);
  EXPECT_EQ(fresh.thickness, 6);
  EXPECT_EQ(fresh.size(), QSize(6, 6));
  EXPECT_EQ(fresh.cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(fresh.leftWidgets.count + fresh.rightWidgets.count + fresh.aboveWidgets.count +
                fresh.belowWidgets.count,
            0);
  // No widgets: nothing moves.
  fresh.move(40, 50);
  fresh.moveBy(30, 30);
  EXPECT_EQ(fresh.pos(), QPoint(40, 50));
}

// Traced cases: with 600 pixels shared, a dx of 500 would leave the right widget with 100, so it
// stops at 400 and 200. In the fourth case, a right widget already below its minimum is widened to
// 200, taking 50 from the left. In the last case only 270 pixels exist for a 300-pixel demand: the
// left widget gets 100 and the right widget the remaining 170.
TEST_F(DividerTest, HorizontalLimits) {
  const struct {
    int leftWidth, rightWidth, minLeft, minRight, dx;
    int leftAfter, rightAfter;
  } cases[] = {
      {300, 300, 100, 200, 500, 400, 200},   // right minimum stops it
      {300, 300, 100, 200, -1000, 100, 500},  // left minimum stops it
      {300, 300, 100, 200, 40, 340, 260},    // free
      {300, 150, 100, 200, 0, 250, 200},     // moveBy(0, 0) widens the right widget
      {120, 150, 100, 200, 0, 100, 170},     // both cannot hold: the left minimum wins
  };
  for (const auto& c : cases) {
    // The fixture is shared by all cases, so the lists are emptied before each placement.
    divider->leftWidgets.count = divider->rightWidgets.count = 0;
    placeHorizontally(c.leftWidth, c.rightWidth, c.minLeft, c.minRight);
    // The dy of 77 is ignored by a horizontal divider, which keeps y at 0.
    divider->moveBy(c.dx, 77);
    expectSides(c.leftAfter, c.leftAfter + 6, c.rightAfter);
    EXPECT_EQ(divider->y(), 0);
  }
}

TEST_F(DividerTest, VerticalLimits) {
  divider->leftWidgets.add(left);  // emptied by setVerticalWidgets
  left->setGeometry(0, 0, 500, 300);
  divider->setGeometry(0, 300, 500, 6);
  right->setGeometry(0, 306, 500, 200);
  // Switches the divider to stacked widgets: it clears the left list, changes the cursor and
  // stores the minimums above and below.
  divider->setVerticalWidgets(left, right, 100, 150);
  EXPECT_EQ(divider->leftWidgets.count, 0);
  EXPECT_EQ(divider->cursor().shape(), Qt::SplitVCursor);
  EXPECT_EQ(divider->minAbove, 100);
  EXPECT_EQ(divider->minBelow, 150);

  // The two sides share 500 pixels. Asking for 700 above leaves the lower widget only its minimum
  // of 150, so the upper one gets 350, and x stays 0.
  divider->moveBy(999, 400);  // below keeps 150
  EXPECT_EQ(left->geometry(), QRect(0, 0, 500, 350));
  EXPECT_EQ(right->geometry(), QRect(0, 356, 500, 150));
  EXPECT_EQ(divider->pos(), QPoint(0, 350));
  // Now the upper minimum holds at 100 and the lower widget gets 500 - 100 = 400.
  divider->moveBy(0, -1000);  // above keeps 100
  EXPECT_EQ(left->height(), 100);
  EXPECT_EQ(right->geometry(), QRect(0, 106, 500, 400));
  EXPECT_EQ(divider->pos(), QPoint(0, 100));
}

// Moves are read in the divider's own coordinates and measured from the press point (3). After the
// first move the bar sits at 310, so x -2 there is 308 in the panel, and 308 - 3 gives 305. The
// last move would pass the right widget's minimum, so the left widget stops at 400. Each move
// emits didResizeThings once, and the press emits nothing.
TEST_F(DividerTest, DragFollowsThePointer) {
  placeHorizontally(300, 300, 100, 200);
  QSignalSpy resized(divider, &qtWidgetDivider::didResizeThings);
  auto send = [&](QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &event);
  };
  send(QEvent::MouseButtonPress, QPointF(3.4, 10));
  EXPECT_EQ(divider->pressPosition, QPoint(3, 10));
  send(QEvent::MouseMove, QPointF(13, 10));  // 10 to the right
  expectSides(310, 316, 290);
  send(QEvent::MouseMove, QPointF(-2, 30));  // the bar moved; 5 to the left of the press
  expectSides(305, 311, 295);
  send(QEvent::MouseMove, QPointF(500, 10));
  expectSides(400, 406, 200);
  EXPECT_EQ(resized.count(), 3);
}
