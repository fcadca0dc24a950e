/*
 * Checks how the canvas splits mouse, wheel, enter and leave events between the current tool and
 * its own panning and zooming. RecordingTool logs each call it gets as text and answers with
 * `consume`. InputRig shows a 400 x 300 canvas over a 64 x 32 document, sets a known view matrix,
 * and sends built events straight to the canvas. The tests pin down which button and modifier
 * combinations reach the tool, how declined or non-left drags pan, how the wheel zooms about the
 * cursor and delays rendering on a 500 ms timer, and how a resize refits only a fitted view.
 */
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "tests/interface/canvas/CanvasTestSupport.h"

using namespace qbtest;

namespace {

// Logs every call ("press L" with the buttons held, "+alt" and so on) and
// answers with `consume`.
class RecordingTool : public qtCanvasTool {
 public:
  using qtCanvasTool::qtCanvasTool;
  std::vector<std::string> calls;
  bool consume = false;
  int overlays = 0;

  static std::string describe(const char* what, const QMouseEvent* e) {
    std::string s = what;
    s += " ";
    // The button that changed is added to the held buttons, so a release, whose held set no longer
    // has it, still logs "L", "R" or "M".
    const Qt::MouseButtons b = e->buttons() | e->button();
    if (b & Qt::LeftButton) s += "L";
    if (b & Qt::RightButton) s += "R";
    if (b & Qt::MiddleButton) s += "M";
    if (e->modifiers() & Qt::AltModifier) s += "+alt";
    if (e->modifiers() & Qt::ShiftModifier) s += "+shift";
    if (e->modifiers() & Qt::ControlModifier) s += "+ctrl";
    if (e->modifiers() & Qt::MetaModifier) s += "+meta";
    return s;
  }
  bool mousePressEventCustom(QMouseEvent* e, AppDocument*, const MatrixOld&) override {
    calls.push_back(describe("press", e));
    return consume;
  }
  bool mouseReleaseEventCustom(QMouseEvent* e, AppDocument*, const MatrixOld&) override {
    calls.push_back(describe("release", e));
    return consume;
  }
  bool mouseDoubleClickEventCustom(QMouseEvent* e, AppDocument*, const MatrixOld&) override {
    calls.push_back(describe("double", e));
    return consume;
  }
  bool mouseMoveEventCustom(QMouseEvent* e, AppDocument*, const MatrixOld&) override {
    calls.push_back(describe("move", e));
    return consume;
  }
  bool wheelEventCustom(QWheelEvent*, AppDocument*, const MatrixOld&) override {
    calls.push_back("wheel");
    return consume;
  }
  void enterEventCustom(QEvent*, AppDocument*) override { calls.push_back("enter"); }
  void leaveEventCustom(QEvent*, AppDocument*) override { calls.push_back("leave"); }
  void updateOverlay(AppDocument*, const MatrixOld&) override { ++overlays; }
};

// A shown 400 x 300 canvas over one 64 x 32 document at scale 4 from (20, 40).
struct InputRig {
  DocumentList list;
  AppDocument* doc;
  std::unique_ptr<qtCanvasWindow> canvas;
  RecordingTool* tool;
  // `doc` is declared before `canvas`, so the document is in the list before the canvas is built
  // over it.
  InputRig() : doc(list.addNewDocument(64, 32)), canvas(new qtCanvasWindow(nullptr, &list)) {
    canvas->colorProfile.setColorProfile(0);
    canvas->resize(400, 300);
    canvas->show();
    // Waits until the window is exposed, so the events below reach a visible widget.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    // Created with the tool manager, then made the current tool so that every forwarded event is
    // logged.
    tool = new RecordingTool(canvas->toolManager);
    canvas->toolManager->setTool(tool);
    setView(4, 20, 40);
  }
  // m[0] and m[5] scale, and m[12] and m[13] translate. For example, with scale 4 from (20, 40),
  // document point (10, 5) lands at widget (60, 60).
  void setView(float scale, float x, float y) {
    ViewCamera& camera = canvas->camera;
    camera.documentRect[2] = 64;
    camera.documentRect[3] = 32;
    camera.viewMatrix = MatrixOld();
    camera.viewMatrix.m[0] = scale;
    camera.viewMatrix.m[5] = scale;
    camera.viewMatrix.m[12] = x;
    camera.viewMatrix.m[13] = y;
  }
  void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, at, button, buttons, modifiers);
    QApplication::sendEvent(canvas.get(), &event);
  }
  void wheel(QPointF at, QPoint pixel, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // No button is held, there is no scroll phase, and the deltas are not inverted. The global
    // position is derived from the widget point.
    QWheelEvent event(at, canvas->mapToGlobal(at.toPoint()), pixel, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.get(), &event);
  }
  // tx() and ty() read the view's translation, which is what panning changes.
  float tx() const { return canvas->camera.viewMatrix.m[12]; }
  float ty() const { return canvas->camera.viewMatrix.m[13]; }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(qtCanvasWindowInputTest, AltAloneKeepsPressReleaseMoveAndWheelFromTheTool) {
  InputRig rig;
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  rig.send(QEvent::MouseMove, {110, 85}, Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
  rig.send(QEvent::MouseButtonRelease, {110, 85}, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  rig.wheel({100, 80}, QPoint(), QPoint(0, 120), Qt::AltModifier);
  EXPECT_EQ(rig.tool->calls, Calls());
  // The Alt-drag panned by (10, 5) and the Alt-wheel zoomed.
  EXPECT_NEAR(rig.canvas->camera.scale(), 4.0f * 1.084f, 1e-4);

  // Alt with Shift is not Alt alone.
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton,
           Qt::AltModifier | Qt::ShiftModifier);
  rig.send(QEvent::MouseMove, {101, 80}, Qt::NoButton, Qt::LeftButton,
           Qt::AltModifier | Qt::ShiftModifier);
  rig.send(QEvent::MouseButtonRelease, {101, 80}, Qt::LeftButton, Qt::NoButton,
           Qt::AltModifier | Qt::ShiftModifier);
  rig.wheel({100, 80}, QPoint(), QPoint(0, 120), Qt::AltModifier | Qt::ShiftModifier);
  // With Shift added, press, move, release and wheel all reach the tool.
  EXPECT_EQ(rig.tool->calls, Calls({"press L+alt+shift", "move L+alt+shift",
                                    "release L+alt+shift", "wheel"}));
  // A double click reaches the tool whatever the modifiers.
  rig.send(QEvent::MouseButtonDblClick, {90, 70}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(rig.tool->calls.back(), "double L+alt");
  // The double click also records its position as the last mouse position.
  EXPECT_EQ(rig.canvas->lastMousePosition, QPointF(90, 70));
}

TEST(qtCanvasWindowInputTest, AltDragPansByTheMove) {
  InputRig rig;
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  rig.send(QEvent::MouseMove, {110, 85.5}, Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
  // The translation (20, 40) moves by the drag (10, 5.5) to (30, 45.5).
  EXPECT_FLOAT_EQ(rig.tx(), 30.0f);
  EXPECT_FLOAT_EQ(rig.ty(), 45.5f);
  EXPECT_EQ(rig.canvas->lastMousePosition, QPointF(110, 85.5));
  EXPECT_TRUE(rig.canvas->camera.fitted);  // panning keeps it
}

TEST(qtCanvasWindowInputTest, RightAndMiddlePressReachTheToolButTheirDragsPan) {
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    InputRig rig;
    rig.send(QEvent::MouseButtonPress, {100, 80}, button, button, Qt::NoModifier);
    rig.send(QEvent::MouseMove, {104, 83}, Qt::NoButton, button, Qt::NoModifier);
    rig.send(QEvent::MouseButtonRelease, {104, 83}, button, Qt::NoButton, Qt::NoModifier);
    const std::string b = button == Qt::RightButton ? "R" : "M";
    // Only press and release reach the tool. The move pans instead, by (4, 3) from (20, 40).
    EXPECT_EQ(rig.tool->calls, Calls({"press " + b, "release " + b}));
    EXPECT_FLOAT_EQ(rig.tx(), 24.0f);
    EXPECT_FLOAT_EQ(rig.ty(), 43.0f);
  }
}

TEST(qtCanvasWindowInputTest, MetaLeftPansAndControlLeftReachesTheTool) {
  InputRig rig;
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton, Qt::MetaModifier);
  rig.send(QEvent::MouseMove, {90, 80}, Qt::NoButton, Qt::LeftButton, Qt::MetaModifier);
  // The Meta press reaches the tool, but the Meta move pans by -10, taking tx from 20 to 10.
  EXPECT_EQ(rig.tool->calls, Calls({"press L+meta"}));
  EXPECT_FLOAT_EQ(rig.tx(), 10.0f);

  rig.tool->calls.clear();
  rig.send(QEvent::MouseMove, {95, 80}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  // The Control move goes to the tool first.
  EXPECT_EQ(rig.tool->calls, Calls({"move L+ctrl"}));
  // Declined: the drag pans from the last position by (5, 0).
  EXPECT_FLOAT_EQ(rig.tx(), 15.0f);
}

// The tool consumes every event, so its moves neither pan the view nor advance the last mouse
// position.
TEST(qtCanvasWindowInputTest, ConsumedMovesNeitherPanNorMoveTheAnchor) {
  InputRig rig;
  rig.tool->consume = true;
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  rig.send(QEvent::MouseMove, {120, 90}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_FLOAT_EQ(rig.tx(), 20.0f);
  EXPECT_EQ(rig.canvas->lastMousePosition, QPointF(100, 80));
  // Back at the press position: dropped, the label not even updated.
  const QString label = rig.canvas->coordinateLabel->text();
  rig.send(QEvent::MouseMove, {100, 80}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // The move back to the press position is dropped before the tool is called.
  EXPECT_EQ(rig.tool->calls, Calls({"press L", "move L"}));
  EXPECT_EQ(rig.canvas->coordinateLabel->text(), label);
}

TEST(qtCanvasWindowInputTest, DeclinedDragPansThenConstrains) {
  InputRig rig;
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Far to the left: the document's right edge stops 20 pixels into the
  // viewport (10 + 20).
  rig.send(QEvent::MouseMove, {-2000, 80}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // The 2100-pixel drag is clamped, so the document stays partly in view.
  const ViewCamera::DisplayedRect shown = rig.canvas->camera.displayedRect();
  EXPECT_FLOAT_EQ(shown.left + shown.width, 30.0f);
  EXPECT_EQ(rig.tool->calls, Calls({"press L", "move L"}));
}

TEST(qtCanvasWindowInputTest, WithoutADocumentNothingReachesTheToolYetNavigationWorks) {
  InputRig rig;
  // No document is current. The tool gets nothing, while the wheel still zooms by one notch and
  // the coordinate label stays empty.
  rig.list.currentIndex = -1;
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  rig.send(QEvent::MouseMove, {110, 80}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  rig.send(QEvent::MouseButtonDblClick, {110, 80}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  rig.send(QEvent::MouseButtonRelease, {110, 80}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  rig.wheel({100, 80}, QPoint(), QPoint(0, 120));
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(rig.canvas.get(), &enter);
  EXPECT_EQ(rig.tool->calls, Calls());
  EXPECT_FLOAT_EQ(rig.canvas->camera.scale(), 4.0f * 1.084f);
  EXPECT_TRUE(rig.canvas->coordinateLabel->text().isEmpty());
}

TEST(qtCanvasWindowInputTest, EnterAndLeaveReachTheTool) {
  InputRig rig;
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(rig.canvas.get(), &enter);
  QApplication::sendEvent(rig.canvas.get(), &leave);
  EXPECT_EQ(rig.tool->calls, Calls({"enter", "leave"}));
}

TEST(qtCanvasWindowInputTest, RealClicksAndDrags) {
  InputRig rig;
  QTest::mousePress(rig.canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
  QTest::mouseMove(rig.canvas.get(), QPoint(60, 62));
  QTest::mouseRelease(rig.canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 62));
  // QTest moves the cursor to each position first: plain moves come too.
  const Calls& calls = rig.tool->calls;
  // QTest sends plain moves as it moves the cursor, so the press is searched for rather than
  // expected first.
  const auto press = std::find(calls.begin(), calls.end(), "press L");
  ASSERT_NE(press, calls.end());
  EXPECT_EQ(calls.back(), "release L");
  // At (60, 62) the cursor is over document point (10, 5.5), that is pixel (10, 5).
  EXPECT_EQ(rig.canvas->lastMousePosition, QPointF(60, 62));
  // Document pixel (10, 5) under the cursor, pixelized 32 wide: "6, 3".
  EXPECT_EQ(rig.canvas->coordinateLabel->text(), QString("6, 3"));
}

TEST(qtCanvasWindowInputTest, WheelZoomsAboutTheCursorAndRendersOnceAfterTheLastStep) {
  InputRig rig;
  rig.canvas->camera.fitted = true;
  // The document point under the cursor before zooming must map back to the same widget point
  // after zooming.
  const MatrixPoint under = [&] {
    MatrixOld inverse = rig.canvas->camera.viewMatrix;
    inverse.invert();
    return inverse.mapPoint(120, 70, 0);
  }();
  rig.wheel({120, 70}, QPoint(), QPoint(0, 120));
  EXPECT_NEAR(rig.canvas->camera.scale(), 4.0f * 1.084f, 1e-4);
  // Zooming clears `fitted`, so a later resize keeps the zoomed view.
  EXPECT_FALSE(rig.canvas->camera.fitted);
  const MatrixPoint still = rig.canvas->camera.viewMatrix.mapPoint(under.x, under.y, 0);
  EXPECT_NEAR(still.x, 120.0f, 1e-3);
  EXPECT_NEAR(still.y, 70.0f, 1e-3);
  EXPECT_TRUE(rig.canvas->displayTimer->isActive());
  EXPECT_TRUE(rig.canvas->displayTimer->isSingleShot());
  EXPECT_EQ(rig.canvas->displayTimer->interval(), 500);
  // The wheel only starts the single-shot 500 ms timer, so nothing is rendered yet.
  EXPECT_EQ(rig.canvas->displayImage, nullptr);  // only the timer renders

  // A pixel delta wins over the angle delta.
  rig.wheel({120, 70}, QPoint(0, 10), QPoint(0, 120));
  // A 10-pixel delta scales by 1.007 and ignores the 120 angle delta.
  EXPECT_NEAR(rig.canvas->camera.scale(), 4.0f * 1.084f * 1.007f, 1e-3);
  // Waits up to 3 seconds for the timer to render, after which it is no longer active.
  QTRY_VERIFY_WITH_TIMEOUT(rig.canvas->displayImage != nullptr, 3000);
  EXPECT_FALSE(rig.canvas->displayTimer->isActive());

  // A huge step back still zooms out and leaves a usable view.
  rig.wheel({120, 70}, QPoint(), QPoint(0, -2000));
  MatrixOld inverse = rig.canvas->camera.viewMatrix;
  EXPECT_TRUE(inverse.invert());
  EXPECT_LT(rig.canvas->camera.scale(), 4.0f);
  EXPECT_GT(rig.canvas->camera.scale(), 0.0f);
}

TEST(qtCanvasWindowInputTest, ResizeRefitsAFittedViewAlsoAfterAPan) {
  InputRig rig;
  ViewCamera& camera = rig.canvas->camera;
  camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth, camera.viewportHeight);
  camera.fitted = true;
  rig.send(QEvent::MouseButtonPress, {100, 80}, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
  rig.send(QEvent::MouseMove, {130, 80}, Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
  rig.canvas->resize(300, 200);
  // The middle drag pans by 30 without clearing `fitted`, so the resize refits: scale 280 / 64,
  // with the document centre (32, 16) at x 150, the middle of the 300-wide widget.
  EXPECT_FLOAT_EQ(camera.scale(), 280.0f / 64.0f);
  EXPECT_FLOAT_EQ(camera.viewMatrix.mapPoint(32, 16, 0).x, 150.0f);
  // The tool is resized with the canvas.
  EXPECT_EQ(rig.tool->geometry(), QRect(0, 0, 300, 200));

  rig.wheel({100, 80}, QPoint(), QPoint(0, 120));
  const MatrixOld zoomed = camera.viewMatrix;
  rig.canvas->resize(360, 240);
  // After the wheel zoom the view is no longer fitted, so the resize leaves all 16 matrix entries
  // unchanged, while the tool manager still takes the new size.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(camera.viewMatrix.m[i], zoomed.m[i]);
  EXPECT_EQ(rig.canvas->toolManager->geometry(), QRect(0, 0, 360, 240));
}
