/*
 * Drives the rectangle area-select tool with synthetic mouse events under a scaled view matrix and
 * checks the selection by sampling every pixel centre into rows of '#' and '.'. The fixture owns a
 * 16x16 document and a tool, and SetUp hands the tool the view through updateOverlay before any
 * event. The press, move and release helpers read the fixture's `view` on every call, so a test
 * that reassigns `view` changes how all later widget points map to document coordinates. The tests
 * cover gesture states, add and subtract modifiers, grid snapping under the pixel preview, the
 * ants timer and pens, badge painting and partial repaints.
 */
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

namespace {

// at() multiplies by this, so document (2, 2) is widget (20, 20); the painted-pixel and repaint
// tests rely on those widget positions.
constexpr float kScale = 10.0f;  // widget pixels per document pixel

// Puts the scale at indices 0 and 5 and the offsets at 12 and 13 of a default matrix; the tests
// use it as document (x, y) to widget (x*scale+dx, y*scale+dy), and a scale of 0 gives the
// singular view.
MatrixOld scaledView(float scale, float dx = 0.0f, float dy = 0.0f) {
  MatrixOld m;
  m.m[0] = scale;
  m.m[5] = scale;
  m.m[12] = dx;
  m.m[13] = dy;
  return m;
}

// Records the region of every paint the widget gets.
class PaintRegions : public QObject {
 public:
  // Accumulates the union of every paint region until the caller resets it.
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    // Returning false lets the paint event still reach the widget.
    return false;
  }
};

class AreaSelectToolTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppDocument> document = std::make_unique<AppDocument>(16, 16);
  std::unique_ptr<qtAreaSelectTool> tool = std::make_unique<qtAreaSelectTool>();
  // Read by each helper at call time; tests may swap it for another scale and must restore it
  // before using at() again.
  MatrixOld view = scaledView(kScale);

  void SetUp() override {
    document->pixelPreview = false;
    tool->updateOverlay(document.get(), view);
  }

  // Only valid while `view` is scaledView(kScale) with no offset; under other views the tests
  // build widget points directly.
  QPointF at(float docX, float docY) const { return QPointF(docX * kScale, docY * kScale); }

  bool press(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    return qbtest::sendPress(tool.get(), document.get(), view, p, mods, button);
  }
  bool move(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return qbtest::sendMove(tool.get(), document.get(), view, p, mods);
  }
  bool release(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return qbtest::sendRelease(tool.get(), document.get(), view, p, mods);
  }
  // The midpoint move guarantees at least one intermediate move, and every step carries the same
  // modifiers so the mode in force at release matches the press.
  void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    press(from, mods);
    move((from + to) / 2, mods);
    move(to, mods);
    release(to, mods);
  }

  // Sampling at x + 0.5, y + 0.5 keeps points off the integer edges where outlines lie, so
  // edge-inclusion rules cannot flip a row.
  std::vector<std::string> region(int w = 16, int h = 16) const {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x)
        row += tool->areaSelection.contains(x + 0.5f, y + 0.5f) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  static std::vector<std::string> expected(const std::function<bool(int, int)>& in, int w = 16,
                                           int h = 16) {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) row += in(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  // Half-open on both axes, matching a rectangle from (x0, y0) to (x1, y1) in document
  // coordinates.
  static bool inRect(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
  }
};

TEST_F(AreaSelectToolTest, DragSelectsTheRectangleAndAClickClearsIt) {
  EXPECT_TRUE(press(at(2, 2)));
  EXPECT_EQ(tool->gestureState, AREA_DRAWING);
  // The fractional intermediate point must not leak into the result: only the press and the last
  // point define the corners (2, 2) to (6, 5).
  EXPECT_TRUE(move(at(4.2f, 3.1f)));
  EXPECT_TRUE(move(at(6, 5)));
  EXPECT_TRUE(release(at(6, 5)));
  EXPECT_EQ(tool->gestureState, AREA_IDLE);
  EXPECT_EQ(region(), expected([](int x, int y) { return inRect(x, y, 2, 2, 6, 5); }));
  // Vertices are expected in this order, starting at the top-left and turning through (6, 2)
  // first.
  const std::vector<PolygonPoint> corners = {{2, 2}, {6, 2}, {6, 5}, {2, 5}};
  ASSERT_EQ(tool->areaSelection.polygonList.size(), 1u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tool->areaSelection.polygonList[0][i].x, corners[i].x);
    EXPECT_EQ(tool->areaSelection.polygonList[0][i].y, corners[i].y);
  }
  // A click outside, without moving, clears it.
  press(at(10.2f, 10.2f));
  release(at(10.2f, 10.2f));
  EXPECT_FALSE(tool->areaSelection.hasSelection());
  // Moves with no gesture are left to the canvas.
  EXPECT_FALSE(move(at(3, 3)));
}

TEST_F(AreaSelectToolTest, ShiftAddsAltShiftSubtractsAndReleasingShiftRestoresTheBase) {
  drag(at(2, 2), at(6, 5));
  drag(at(8, 8), at(10, 12), Qt::ShiftModifier);
  const auto added = [](int x, int y) {
    return inRect(x, y, 2, 2, 6, 5) || inRect(x, y, 8, 8, 10, 12);
  };
  EXPECT_EQ(region(), expected(added));
  drag(at(1, 3), at(9, 4), Qt::AltModifier | Qt::ShiftModifier);
  const auto subtracted = [&](int x, int y) {
    return added(x, y) && !inRect(x, y, 1, 3, 9, 4);
  };
  EXPECT_EQ(region(), expected(subtracted));

  // Shift let go before the release: the selection as at the press.
  press(at(12, 1), Qt::ShiftModifier);
  move(at(14, 3), Qt::ShiftModifier);
  EXPECT_TRUE(tool->areaSelection.contains(13.5f, 2.5f));
  release(at(14, 3), Qt::NoModifier);
  EXPECT_EQ(region(), expected(subtracted));

  // Any other modifiers show the base alone.
  press(at(12, 1), Qt::ShiftModifier);
  // The mode follows the modifiers of each event: Control mid-gesture shows the base alone, and
  // the Shift release that follows adds the rectangle again.
  move(at(14, 3), Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(region(), expected(subtracted));
  release(at(14, 3), Qt::ShiftModifier);
  EXPECT_TRUE(tool->areaSelection.contains(13.5f, 2.5f));
}

TEST_F(AreaSelectToolTest, ZeroWidthOrHeightRectanglesAddAndRemoveNothing) {
  drag(at(2, 2), at(6, 5));
  const auto before = region();
  for (Qt::KeyboardModifiers mods :
       {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::AltModifier | Qt::ShiftModifier}) {
    // With the default snap, 8.3 rounds to 8, so both x edges are 8 and the rectangle has no area.
    drag(at(8, 1), at(8.3f, 9), mods);   // snaps to zero width
    // 3.8 and 4.1 both round to 4, giving zero height even though the strip crosses the existing
    // selection.
    drag(at(1, 3.8f), at(9, 4.1f), mods);  // zero height, across the selection
    EXPECT_EQ(region(), before);
  }
}

TEST_F(AreaSelectToolTest, PixelPreviewSnapsCornersAndPaintedVerticesToTheGrid) {
  document = std::make_unique<AppDocument>(64, 64);
  document->pixelPreview = true;
  document->pixelWidth = 16;
  document->pixelHeight = 16;
  view = scaledView(2.0f);
  tool->updateOverlay(document.get(), view);
  // One grid cell here is four document pixels, so 0.25 scales document units to cells before
  // rounding.
  EXPECT_EQ(tool->snapFactor, 0.25);
  const auto w = [](float d) { return QPointF(d * 2.0f, d * 2.0f); };
  press(w(5));
  move(w(13));
  release(QPointF(26, 21));  // (13, 10.5): 10.5 snaps to 12
  // Every vertex must land on a multiple of 4, a cell corner.
  for (const PolygonPoint& p : tool->areaSelection.polygonList.at(0)) {
    EXPECT_EQ(std::fmod(p.x, 4.0f), 0.0f) << p.x;
    EXPECT_EQ(std::fmod(p.y, 4.0f), 0.0f) << p.y;
  }
  // Press x 5 gives 5*0.25 = 1.25, rounded to 1, back to 4; move x 13 gives 3.25, rounded to 3,
  // back to 12; so columns 4 to 11 are in and 12.5 is out.
  EXPECT_TRUE(tool->areaSelection.contains(4.5f, 4.5f));
  EXPECT_FALSE(tool->areaSelection.contains(12.5f, 4.5f));
  // A selection off the grid is painted on it.
  tool->areaSelection.setPolygon({{1, 1}, {9, 2.5f}, {7, 13}});
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // The cursor is outside the 200x200 image, so only the outline is drawn into it.
  tool->paintOverlay(painter, QPoint(-100, -100));
  painter.end();
  ASSERT_EQ(tool->snappedPolygons.size(), 1u);
  // (9, 2.5) gives 2.25 and 0.625, rounded to 2 and 1, hence (8, 4); (7, 13) gives 1.75 and 3.25,
  // hence (8, 12).
  const std::vector<PolygonPoint> snapped = {{0, 0}, {8, 4}, {8, 12}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tool->snappedPolygons[0][i].x, snapped[i].x);
    EXPECT_EQ(tool->snappedPolygons[0][i].y, snapped[i].y);
  }
}

TEST_F(AreaSelectToolTest, SnapRoundsHalvesAwayFromZero) {
  EXPECT_EQ(tool->snap(2.5f), 3.0f);
  EXPECT_EQ(tool->snap(-2.5f), -3.0f);
  EXPECT_EQ(tool->snap(2.49f), 2.0f);
  tool->snapFactor = 0.25;
  EXPECT_EQ(tool->snap(6.0f), 8.0f);
  EXPECT_EQ(tool->snap(5.9f), 4.0f);
}

TEST_F(AreaSelectToolTest, PressesInsideTheSelection) {
  drag(at(2, 2), at(6, 5));
  // Alt inside: nothing, and the moves that follow are not consumed.
  EXPECT_TRUE(press(at(3, 3), Qt::AltModifier));
  EXPECT_EQ(tool->gestureState, AREA_IDLE);
  EXPECT_FALSE(move(at(4, 4), Qt::AltModifier));
  EXPECT_FALSE(release(at(4, 4), Qt::AltModifier));
  EXPECT_TRUE(tool->areaSelection.hasSelection());
  // A vertex counts as inside (under a view that maps it back exactly); no
  // modifiers or Shift start a move, which takes the selection along.
  view = scaledView(1.0f);
  for (Qt::KeyboardModifiers mods :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    const PolygonPoint vertex = tool->areaSelection.polygonList[0][0];
    EXPECT_TRUE(press(QPointF(vertex.x, vertex.y), mods));
    EXPECT_EQ(tool->gestureState, AREA_MOVING);
    // The selection as it stood at the press is kept, one polygon here.
    EXPECT_EQ(tool->selectionAtPress.size(), 1u);
    EXPECT_TRUE(move(QPointF(vertex.x + 1, vertex.y + 1), mods));
    release(QPointF(vertex.x + 1, vertex.y + 1), mods);
    EXPECT_EQ(tool->gestureState, AREA_IDLE);
  }
  view = scaledView(kScale);
  // The context-menu presses change neither the gesture nor the selection.
  const auto before = region();
  // Both presses are consumed (true) yet start nothing.
  EXPECT_TRUE(press(at(10, 10), Qt::NoModifier, Qt::RightButton));
  EXPECT_TRUE(press(at(10, 10), Qt::MetaModifier, Qt::LeftButton));
  EXPECT_EQ(tool->gestureState, AREA_IDLE);
  EXPECT_EQ(region(), before);
  // Inside two overlapping polygons counts as outside: a new rectangle starts.
  tool->areaSelection.setPolygons({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}});
  press(at(3, 3));
  EXPECT_EQ(tool->gestureState, AREA_DRAWING);
}

TEST_F(AreaSelectToolTest, EveryChangeRunsOnChangedAndClearsTheFillStep) {
  // Only a non-null sentinel: its address is stored and compared, never used as a command.
  auto* marker = reinterpret_cast<UndoCommand*>(&view);
  // True when the action reset fillStep to null; the ants tick alone must leave it.
  const auto changes = [&](const std::function<void()>& act) {
    tool->fillStep = marker;
    act();
    return tool->fillStep == nullptr;
  };
  EXPECT_TRUE(changes([&] { press(at(2, 2)); move(at(6, 5)); }));
  EXPECT_TRUE(changes([&] { release(at(6, 5)); }));
  EXPECT_TRUE(changes([&] { press(at(8, 8), Qt::ShiftModifier); move(at(9, 9), Qt::ShiftModifier); }));
  release(at(9, 9), Qt::ShiftModifier);
  EXPECT_TRUE(changes([&] { tool->toolDeactivated(); }));
  EXPECT_FALSE(changes([&] { tool->antsTick(Qt::NoModifier, Qt::NoButton); }));
}

TEST_F(AreaSelectToolTest, DeactivationClearsAndDocumentOrLayerChangesKeep) {
  tool->toolActivated(document.get());
  EXPECT_TRUE(tool->antsTimer.isActive());
  EXPECT_EQ(tool->antsTimer.interval(), 200);
  drag(at(2, 2), at(6, 5));
  // None of these calls may drop the selection, and updateOverlay with a null document keeps the
  // earlier view matrix, as the m[0] check shows.
  tool->documentChanged(document.get(), view);
  tool->currentLayerChanged(document.get());
  tool->updateOverlay(nullptr, MatrixOld());
  EXPECT_TRUE(tool->areaSelection.hasSelection());
  EXPECT_EQ(tool->viewMatrix.m[0], kScale);
  EXPECT_FALSE(tool->escapePressed());
  tool->toolDeactivated();
  EXPECT_FALSE(tool->areaSelection.hasSelection());
  EXPECT_FALSE(tool->antsTimer.isActive());
}

TEST_F(AreaSelectToolTest, ASingularViewChangesNothing) {
  drag(at(2, 2), at(6, 5));
  const auto before = region();
  view = scaledView(0.0f);
  // The press is consumed but starts no gesture, so the following move is not consumed.
  EXPECT_TRUE(press(QPointF(100, 100)));
  EXPECT_EQ(tool->gestureState, AREA_IDLE);
  EXPECT_FALSE(move(QPointF(120, 120)));
  EXPECT_EQ(region(), before);
}

TEST_F(AreaSelectToolTest, AntsTickFollowsTheInjectedModifiersAndButtons) {
  // The modifiers and buttons are passed in rather than read from the keyboard, which makes badge
  // state deterministic.
  tool->antsTick(Qt::ShiftModifier, Qt::NoButton);
  EXPECT_TRUE(tool->addBadge);
  EXPECT_FALSE(tool->subtractBadge);
  tool->antsTick(Qt::AltModifier | Qt::ShiftModifier, Qt::NoButton);
  EXPECT_FALSE(tool->addBadge);
  EXPECT_TRUE(tool->subtractBadge);
  tool->antsTick(Qt::ShiftModifier | Qt::ControlModifier, Qt::NoButton);
  EXPECT_FALSE(tool->addBadge);
  EXPECT_FALSE(tool->subtractBadge);
  // After three ticks the light offset is 3 and the dark one 7: each tick advances both by 1, with
  // the dark pen 4 ahead, half the 4,4 dash period.
  EXPECT_EQ(tool->lightPen.dashOffset(), 3.0);
  EXPECT_EQ(tool->darkPen.dashOffset(), 7.0);

  tool->antsVisible = false;
  // With a button held the ants stay hidden, though the offsets still advance (3 to 5 over these
  // two ticks).
  tool->antsTick(Qt::NoModifier, Qt::LeftButton);
  EXPECT_FALSE(tool->antsVisible);
  tool->antsTick(Qt::NoModifier, Qt::NoButton);
  EXPECT_TRUE(tool->antsVisible);
  EXPECT_EQ(tool->lightPen.dashOffset(), 5.0);
  EXPECT_EQ(tool->darkPen.dashOffset(), 9.0);

  EXPECT_EQ(tool->lightPen.color(), QColor(255, 255, 255, 220));
  EXPECT_EQ(tool->darkPen.color(), QColor(70, 70, 70, 220));
  EXPECT_EQ(tool->lightPen.width(), 1);
  EXPECT_EQ(tool->darkPen.dashPattern(), QVector<qreal>({4, 4}));
}

TEST_F(AreaSelectToolTest, PaintShowsTheBadgeLinesAndTheOutlineOnPixelEdges) {
  drag(at(2, 2), at(6, 5));
  const auto paint = [&](QPoint cursor) {
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    tool->paintOverlay(painter, cursor);
    return image;
  };
  const QPoint c(90, 100);
  tool->antsTick(Qt::ShiftModifier, Qt::NoButton);
  QImage add = paint(c);
  // The add badge is a plus centred at cursor + (10, -6): these four points are its arm ends, (8,
  // -7) is on its white outline and (8, -9) lies outside it.
  EXPECT_EQ(add.pixelColor(c.x() + 6, c.y() - 6), QColor(Qt::black));
  EXPECT_EQ(add.pixelColor(c.x() + 14, c.y() - 6), QColor(Qt::black));
  EXPECT_EQ(add.pixelColor(c.x() + 10, c.y() - 10), QColor(Qt::black));
  EXPECT_EQ(add.pixelColor(c.x() + 10, c.y() - 2), QColor(Qt::black));
  EXPECT_EQ(add.pixelColor(c.x() + 8, c.y() - 7), QColor(Qt::white));
  EXPECT_EQ(add.pixelColor(c.x() + 8, c.y() - 9).alpha(), 0);
  tool->antsTick(Qt::AltModifier | Qt::ShiftModifier, Qt::NoButton);
  QImage subtract = paint(c);
  // The subtract badge keeps only the horizontal bar through the same centre.
  EXPECT_EQ(subtract.pixelColor(c.x() + 10, c.y() - 6), QColor(Qt::black));
  EXPECT_EQ(subtract.pixelColor(c.x() + 10, c.y() - 9).alpha(), 0);
  EXPECT_EQ(subtract.pixelColor(c.x() + 10, c.y() - 3).alpha(), 0);
  tool->antsTick(Qt::NoModifier, Qt::NoButton);
  QImage plain = paint(c);
  EXPECT_EQ(plain.pixelColor(c.x() + 10, c.y() - 6).alpha(), 0);

  // The outline runs along the pixel edges x = 20, 60 and y = 20, 50 (widget):
  // the antialiased 1-pixel stroke lands on the two pixel rows or columns
  // beside the edge and nowhere else.
  for (int y = 22; y < 48; ++y) {
    EXPECT_GT(plain.pixelColor(19, y).alpha() + plain.pixelColor(20, y).alpha(), 0) << y;
    EXPECT_EQ(plain.pixelColor(17, y).alpha(), 0);
    EXPECT_EQ(plain.pixelColor(22, y).alpha(), 0);
    EXPECT_GT(plain.pixelColor(59, y).alpha() + plain.pixelColor(60, y).alpha(), 0) << y;
  }
  for (int x = 22; x < 58; ++x) {
    EXPECT_GT(plain.pixelColor(x, 49).alpha() + plain.pixelColor(x, 50).alpha(), 0) << x;
    EXPECT_EQ(plain.pixelColor(x, 30).alpha(), 0);
  }
  // Hidden ants draw no outline.
  tool->antsVisible = false;
  // With the ants hidden, neither column beside the left edge x = 20 gets any alpha.
  EXPECT_EQ(paint(c).pixelColor(20, 30).alpha() + paint(c).pixelColor(19, 30).alpha(), 0);
}

TEST_F(AreaSelectToolTest, MovesAndTicksRepaintOnlyTheChangedRegions) {
  tool->resize(400, 400);
  tool->show();
  // The widget must be exposed before its paint events can be recorded.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tool.get()));
  PaintRegions regions;
  tool->installEventFilter(&regions);
  // Pending events are flushed before resetting, so only paints caused by the action are counted.
  const auto paintedBy = [&](const std::function<void()>& act) {
    QApplication::processEvents();
    regions.painted = QRegion();
    act();
    QApplication::processEvents();
    return regions.painted;
  };
  const QRect whole = tool->rect();

  press(at(2, 2));
  move(at(6, 5));
  QRegion r = paintedBy([&] { move(at(10, 12)); });
  EXPECT_FALSE(r.isEmpty());
  EXPECT_NE(r, QRegion(whole));
  // The selection grows from (2, 2)-(6, 5) to (2, 2)-(10, 12): widget x = 100 is the new right
  // edge and x = 60 the old one.
  EXPECT_TRUE(r.contains(QPoint(100, 60)));    // new right edge
  EXPECT_TRUE(r.contains(QPoint(60, 35)));     // old right edge
  EXPECT_FALSE(r.contains(QPoint(40, 35)));    // inside both rectangles
  release(at(10, 12));

  // Add mode: the old and new rectangle boxes.
  press(at(12, 2), Qt::ShiftModifier);
  move(at(14, 4), Qt::ShiftModifier);
  r = paintedBy([&] { move(at(15, 6), Qt::ShiftModifier); });
  // (135, 40) is document (13.5, 4), inside the new add rectangle; (50, 50) is inside the first
  // selection and must not be repainted.
  EXPECT_TRUE(r.contains(QPoint(135, 40)));
  EXPECT_FALSE(r.contains(QPoint(50, 50)));
  release(at(15, 6), Qt::ShiftModifier);

  // A tick: strips along the outline's edges.
  r = paintedBy([&] { tool->antsTick(Qt::NoModifier, Qt::NoButton); });
  // The outline now runs along x = 20 and x = 150 in widget pixels; the interior point (60, 60)
  // and the far corner (300, 300) stay unpainted.
  EXPECT_TRUE(r.contains(QPoint(20, 60)));
  EXPECT_TRUE(r.contains(QPoint(150, 40)));
  EXPECT_FALSE(r.contains(QPoint(60, 60)));
  EXPECT_FALSE(r.contains(QPoint(300, 300)));
  tool->removeEventFilter(&regions);
}

}  // namespace
