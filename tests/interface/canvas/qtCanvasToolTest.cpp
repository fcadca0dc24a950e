/*
 * Checks the base canvas tool and the tool manager through two small subclasses. One supplies only
 * the required mouse and overlay handlers. The other also logs each activation and deactivation,
 * along with whether the tool was visible at that moment. The first test pins the shared drawing
 * values and the result of every optional hook. The second drives qtToolManager::setTool through a
 * first choice, a repeated choice, a switch and a null choice, and reads the logged order and the
 * tools' geometry.
 */
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtToolManager.h"

namespace {

// The least a tool must supply; records the calls it gets.
class MinimalTool : public qtCanvasTool {
 public:
  using qtCanvasTool::qtCanvasTool;
  // Each entry records visibility at the moment of the call. This shows whether the manager shows
  // a tool before or after activating it, and hides it before or after deactivating it.
  std::vector<std::string> calls;
  // Holds the document that the last activation received, so the test can check that the manager
  // passes on its own document pointer.
  AppDocument* activatedWith = nullptr;

  bool mousePressEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return true;
  }
  bool mouseReleaseEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return true;
  }
  bool mouseMoveEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return true;
  }
  void updateOverlay(AppDocument*, const MatrixOld&) override {}
  void toolActivated(AppDocument* document) override {
    activatedWith = document;
    calls.push_back(isVisible() ? "activated while shown" : "activated");
  }
  void toolDeactivated() override {
    calls.push_back(isVisible() ? "deactivated while shown" : "deactivated");
  }
};

// Calls only the defaults of the interface.
class DefaultsTool : public qtCanvasTool {
 public:
  using qtCanvasTool::qtCanvasTool;
  bool mousePressEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return true;
  }
  bool mouseReleaseEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return true;
  }
  bool mouseMoveEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return true;
  }
  void updateOverlay(AppDocument*, const MatrixOld&) override {}
};

}  // namespace

TEST(qtCanvasToolTest, StartsWithTheSharedLookAndDeclinesByDefault) {
  QWidget parent;
  DefaultsTool tool(&parent);
  EXPECT_EQ(tool.accentColor, QColor("#4F9CCC"));
  EXPECT_EQ(tool.whiteColor, QColor("#FFFFFF"));
  EXPECT_EQ(tool.redColor, QColor("#FF0000"));
  EXPECT_EQ(tool.lineWidth, 1.0f);
  EXPECT_EQ(tool.handleRadius, 5.0f);
  EXPECT_EQ(tool.nodeRadius, 5.0f);
  EXPECT_EQ(tool.tangentHandleRadius, 3.5f);
  EXPECT_EQ(tool.handleHitRadius, 7.0f);
  EXPECT_TRUE(tool.isHidden());
  EXPECT_EQ(tool.styleSheet(), QString("background-color: rgba(0,0,0,0);"));
  EXPECT_EQ(tool.parentWidget(), &parent);

  AppDocument document(8, 8);
  MatrixOld view;
  QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
  QEvent enter(QEvent::Enter);
  // A tool that overrides only the three required mouse handlers declines wheel, double-click,
  // Escape and Delete, so each reports false.
  EXPECT_FALSE(tool.wheelEventCustom(&wheel, &document, view));
  EXPECT_FALSE(tool.mouseDoubleClickEventCustom(&doubleClick, &document, view));
  EXPECT_FALSE(tool.escapePressed());
  EXPECT_FALSE(tool.deletePressed(&document));
  // The operations without a result do nothing by default; they must be
  // callable on any tool, with or without a document.
  tool.documentChanged(&document, view);
  tool.documentChanged(nullptr, view);
  tool.currentLayerChanged(&document);
  tool.paintColorChanged(&document, LxRGBColor(1, 2, 3, 4));
  tool.enterEventCustom(&enter, &document);
  tool.leaveEventCustom(&enter, &document);
  tool.toolActivated(nullptr);
  tool.toolDeactivated();
  tool.increaseBrushRadius();
  tool.decreaseBrushRadius();
  // None of the default operations may show the tool, not even toolActivated.
  EXPECT_TRUE(tool.isHidden());
}

TEST(qtToolManagerTest, CoversTheCanvasAndSwitchesTools) {
  QWidget canvas;
  canvas.resize(120, 90);
  // The manager is a see-through overlay: it lets mouse events pass through and paints no
  // background.
  qtToolManager manager(&canvas);
  EXPECT_TRUE(manager.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(manager.styleSheet(), QString("background-color: rgba(0,0,0,0);"));
  // The select tool is current and shown from the start.
  ASSERT_NE(manager.pointerTool, nullptr);
  EXPECT_EQ(manager.currentTool, manager.pointerTool);
  EXPECT_FALSE(manager.pointerTool->isHidden());
  EXPECT_EQ(manager.pointerTool->parentWidget(), &manager);
  EXPECT_EQ(manager.document, nullptr);
  // The manager is sized by hand to match the canvas, so the tool geometry checked below is known.
  manager.resize(120, 90);
  canvas.show();

  AppDocument document(8, 8);
  manager.document = &document;
  // Both tools are children of the manager, which deletes them with its other children under Qt's
  // parent ownership.
  MinimalTool* first = new MinimalTool(&manager);
  MinimalTool* second = new MinimalTool(&manager);
  // Moved off the origin so the check below shows that setTool resets the geometry to cover the
  // whole manager, 120 x 90 at (0, 0).
  first->move(5, 5);

  manager.setTool(first);
  EXPECT_EQ(manager.currentTool, first);
  EXPECT_EQ(first->geometry(), QRect(0, 0, 120, 90));
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->activatedWith, &document);
  // A plain "activated" means toolActivated ran before the tool was shown.
  EXPECT_EQ(first->calls, std::vector<std::string>({"activated"}));
  // The pointer tool that was current from the start is hidden once another tool is chosen.
  EXPECT_TRUE(manager.pointerTool->isHidden());

  // Choosing the current tool again activates it again, without a
  // deactivation.
  manager.setTool(first);
  EXPECT_EQ(first->calls, std::vector<std::string>({"activated", "activated while shown"}));

  manager.setTool(second);
  // The outgoing tool logs "deactivated" without "while shown", so it is hidden before
  // toolDeactivated runs. The incoming tool again logs a plain "activated", so it is shown only
  // after activation.
  EXPECT_EQ(first->calls,
            std::vector<std::string>({"activated", "activated while shown", "deactivated"}));
  EXPECT_TRUE(first->isHidden());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second->calls, std::vector<std::string>({"activated"}));

  // The current tool follows the manager's size; the others keep theirs.
  manager.resize(200, 150);
  // The current tool goes from 120 x 90 to 200 x 150, while the hidden one keeps the size it had
  // when it was last current.
  EXPECT_EQ(second->size(), QSize(200, 150));
  EXPECT_EQ(first->size(), QSize(120, 90));

  // A null choice deactivates and hides the current tool and leaves no tool current, not even the
  // pointer tool.
  manager.setTool(nullptr);
  EXPECT_EQ(manager.currentTool, nullptr);
  EXPECT_TRUE(second->isHidden());
  EXPECT_EQ(second->calls, std::vector<std::string>({"activated", "deactivated"}));
}
