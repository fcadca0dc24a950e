/*
 * Tests cover qtToolManager as created by a qtCanvasWindow built over an empty DocumentList. They
 * check the tools' creation order, parents and hidden state, and the curve tool's menus. They also
 * check how tool signals are relayed to the manager and canvas, and how setTool hides,
 * deactivates, activates and resizes tools. Finally, they check how setToolByIndex picks the tool,
 * the cursor and the shapes tool's mode.
 */
#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "interface/canvas/qtBezierTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtLayerTransformTool.h"
#include "interface/canvas/qtShapesTool.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/widgets/StyleSheets.h"

namespace {

struct ManagerRig {
  // Declared before canvas because the canvas constructor takes its address. Declaring canvas
  // before tools ensures toolManager exists when tools is read.
  DocumentList list;
  std::unique_ptr<qtCanvasWindow> canvas{new qtCanvasWindow(nullptr, &list)};
  qtToolManager* tools = canvas->toolManager;
  // Gives the canvas a non-zero size before any test reads geometry.
  ManagerRig() { canvas->resize(160, 120); }
};

std::vector<std::string> texts(const QMenu* menu) {
  std::vector<std::string> out;
  // Collects action texts in menu order, so the comparisons also check the order of the menu
  // entries.
  for (const QAction* a : menu->actions()) out.push_back(a->text().toStdString());
  return out;
}

}  // namespace

TEST(qtToolManagerTest, CreatesTheToolsHiddenButThePointer) {
  ManagerRig rig;
  qtToolManager* t = rig.tools;
  // The manager itself ignores mouse input and has a fully transparent background.
  EXPECT_TRUE(t->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(t->styleSheet(), "background-color: rgba(0,0,0,0);");
  ASSERT_NE(t->areaSelectTool, nullptr);
  ASSERT_NE(t->curveTool, nullptr);
  ASSERT_NE(t->transformTool, nullptr);
  ASSERT_NE(t->pointerTool, nullptr);
  // The pointer tool is current from the start and is the only tool shown.
  EXPECT_EQ(t->currentTool, t->pointerTool);
  EXPECT_FALSE(t->pointerTool->isHidden());
  EXPECT_TRUE(t->areaSelectTool->isHidden());
  EXPECT_TRUE(t->curveTool->isHidden());
  EXPECT_TRUE(t->transformTool->isHidden());
  for (QWidget* tool : {static_cast<QWidget*>(t->curveTool), static_cast<QWidget*>(t->transformTool),
                        static_cast<QWidget*>(t->pointerTool)}) {
    EXPECT_EQ(tool->parent(), t);
  }
  // Created in order: area select, curve, transform, pointer.
  const QObjectList children = t->children();
  // indexOf gives each tool's position among the manager's children, so comparing positions
  // compares creation order.
  const auto at = [&](QObject* o) { return children.indexOf(o); };
  EXPECT_LT(at(t->areaSelectTool), at(t->curveTool));
  EXPECT_LT(at(t->curveTool), at(t->transformTool));
  EXPECT_LT(at(t->transformTool), at(t->pointerTool));
  EXPECT_EQ(t->toolForIndex(CANVAS_TOOL_SELECT), t->pointerTool);
  EXPECT_EQ(t->toolForIndex(CANVAS_TOOL_TRANSFORM), t->transformTool);
  EXPECT_EQ(t->toolForIndex(CANVAS_TOOL_CURVE), t->curveTool);
  EXPECT_EQ(t->toolForIndex(CANVAS_TOOL_AREA_SELECT), t->areaSelectTool);
  // Indices outside the tool set, above or below, yield no tool.
  EXPECT_EQ(t->toolForIndex(10), nullptr);
  EXPECT_EQ(t->toolForIndex(-1), nullptr);

  // The curve tool's three menus, children of the tool, in the shared style.
  qtBezierTool* curve = t->curveTool;
  EXPECT_EQ(texts(curve->nodeMenu),
            (std::vector<std::string>{"Sharp Handles", "Smooth Handles", "No Handles",
                                      "Delete Node", "Break At Node", "Select All Curve Nodes",
                                      "Copy Curve", "Delete Curve"}));
  EXPECT_EQ(texts(curve->handleMenu), (std::vector<std::string>{"Remove Handle"}));
  EXPECT_EQ(texts(curve->pasteMenu), (std::vector<std::string>{"Paste Curve"}));
  // All three menus share the menu style sheet and belong to the curve tool.
  for (QMenu* m : {curve->nodeMenu, curve->handleMenu, curve->pasteMenu}) {
    EXPECT_EQ(m->parent(), curve);
    EXPECT_EQ(m->styleSheet(), QString(getMenuStyleSheet()));
  }
}

// The tools' signals reach the canvas's listeners.
TEST(qtToolManagerTest, RelaysTheToolsSignals) {
  ManagerRig rig;
  qtToolManager* t = rig.tools;
  QSignalSpy drawing(t, &qtToolManager::changedDrawing);
  QSignalSpy layer(t, &qtToolManager::changedCurrentLayer);
  QSignalSpy canvasLayer(rig.canvas.get(), &qtCanvasWindow::changedCurrentLayer);
  QSignalSpy transform(t, &qtToolManager::changedTransform);
  QSignalSpy only(t, &qtToolManager::changedCurrentLayerOnly);
  // A tool's changedLayers arrives as changedCurrentLayer, both on the manager and on the canvas.
  emit t->curveTool->changedLayers();
  EXPECT_EQ(layer.count(), 1);
  EXPECT_EQ(canvasLayer.count(), 1);
  // The area select tool's changedLayers reaches the canvas too, raising its count to 2.
  emit t->areaSelectTool->changedLayers();
  EXPECT_EQ(canvasLayer.count(), 2);
  emit t->areaSelectTool->changedDrawing();
  EXPECT_EQ(drawing.count(), 1);
  // Counts are cleared so the checks that follow see only their own emissions.
  layer.clear();
  drawing.clear();
  emit t->curveTool->changedDrawing();
  emit t->transformTool->changedDrawing();
  emit t->pointerTool->changedDrawing();
  EXPECT_EQ(drawing.count(), 3);
  emit t->transformTool->changedCurrentLayer();
  emit t->pointerTool->changedCurrentLayer();
  EXPECT_EQ(layer.count(), 2);
  emit t->transformTool->changedTransform();
  EXPECT_EQ(transform.count(), 1);
  emit t->transformTool->changedCurrentLayerOnly(QRect(1, 2, 3, 4));
  ASSERT_EQ(only.count(), 1);
  // The rectangle passed to changedCurrentLayerOnly reaches the manager unchanged.
  EXPECT_EQ(only[0][0].toRect(), QRect(1, 2, 3, 4));
  // A menu command reaches the curve tool.
  QSignalSpy curveDrawn(t->curveTool, &qtBezierTool::changedDrawing);
  // Triggering the paste action makes the curve tool emit changedDrawing once.
  t->curveTool->pasteCurveAction->trigger();
  EXPECT_EQ(curveDrawn.count(), 1);
}

TEST(qtToolManagerTest, SetToolHidesDeactivatesAndActivates) {
  ManagerRig rig;
  qtToolManager* t = rig.tools;
  rig.canvas->show();  // resizes reach shown widgets at once
  t->resize(150, 100);
  qtBezierTool* curve = t->curveTool;
  // A one-entry selection is seeded so that an empty selection afterwards shows that activation or
  // deactivation cleared it.
  curve->selection = {{0, 0, nullptr}};
  t->setTool(curve);
  EXPECT_EQ(t->currentTool, curve);
  EXPECT_TRUE(curve->selection.empty());  // activated
  EXPECT_TRUE(t->pointerTool->isHidden());
  EXPECT_FALSE(curve->isHidden());
  // The newly chosen tool fills the manager's whole 150 x 100 area.
  EXPECT_EQ(curve->geometry(), QRect(0, 0, 150, 100));
  // Chosen again: activated again, not deactivated in between.
  curve->selection = {{0, 0, nullptr}};
  t->setTool(curve);
  EXPECT_TRUE(curve->selection.empty());
  EXPECT_FALSE(curve->isHidden());
  t->resize(120, 90);
  // Once a tool is current, it follows later manager resizes.
  EXPECT_EQ(curve->size(), QSize(120, 90));
  // Replaced: hidden and deactivated.
  curve->selection = {{0, 0, nullptr}};
  t->setTool(t->transformTool);
  EXPECT_TRUE(curve->isHidden());
  EXPECT_TRUE(curve->selection.empty());
  // Passing nullptr hides the previous tool and leaves no tool current.
  t->setTool(nullptr);
  EXPECT_EQ(t->currentTool, nullptr);
  EXPECT_TRUE(t->transformTool->isHidden());
}

TEST(qtToolManagerTest, ToolByIndexSetsToolAndCursor) {
  ManagerRig rig;
  qtToolManager* t = rig.tools;
  // No document: the arrow for every index, and the tool still changes.
  for (int index = 0; index <= 9; ++index) {
    // The cursor is set to a cross beforehand, so an arrow afterwards shows that setToolByIndex
    // replaced it.
    rig.canvas->setCursor(Qt::CrossCursor);
    rig.canvas->setToolByIndex(index, -1);
    EXPECT_EQ(rig.canvas->cursor().shape(), Qt::ArrowCursor) << index;
    if (index == CANVAS_TOOL_CURVE) {
      EXPECT_EQ(t->currentTool, t->curveTool);
    }
    if (index == CANVAS_TOOL_TRANSFORM) {
      EXPECT_EQ(t->currentTool, t->transformTool);
    }
    if (index == CANVAS_TOOL_AREA_SELECT) {
      EXPECT_EQ(t->currentTool, t->areaSelectTool);
    }
  }
  // With a document present, cursor choice depends on the tool.
  rig.list.addNewDocument(16, 16);
  rig.canvas->setToolByIndex(CANVAS_TOOL_CURVE, -1);
  EXPECT_EQ(t->currentTool, t->curveTool);
  EXPECT_EQ(rig.canvas->cursor().shape(), Qt::ArrowCursor);
  rig.canvas->setToolByIndex(CANVAS_TOOL_SELECT, -1);
  EXPECT_EQ(t->currentTool, t->pointerTool);
  // The paint tools draw their own cursor.
  rig.canvas->setToolByIndex(CANVAS_TOOL_PENCIL, -1);
  EXPECT_EQ(rig.canvas->cursor().shape(), Qt::BlankCursor);
  // Outside 0..9 nothing is chosen; the cursor is set as for no tool.
  rig.canvas->setToolByIndex(CANVAS_TOOL_TRANSFORM, -1);
  // Out-of-range indices leave the transform tool current.
  rig.canvas->setToolByIndex(10, -1);
  EXPECT_EQ(t->currentTool, t->transformTool);
  rig.canvas->setToolByIndex(-1, -1);
  EXPECT_EQ(t->currentTool, t->transformTool);
}

// The shapes tool: its mode set by the index call, activated each time.
TEST(qtToolManagerTest, ShapesToolTakesItsModeFromTheCall) {
  ManagerRig rig;
  qtToolManager* t = rig.tools;
  ASSERT_NE(t->shapesTool, nullptr);
  EXPECT_TRUE(t->shapesTool->isHidden());
  const QObjectList children = t->children();
  // The shapes tool is created before the area select tool.
  EXPECT_LT(children.indexOf(t->shapesTool), children.indexOf(t->areaSelectTool));
  rig.canvas->setToolByIndex(CANVAS_TOOL_SHAPES, 1);
  EXPECT_EQ(t->currentTool, t->shapesTool);
  EXPECT_EQ(t->shapesTool->shapeMode, 1);
  rig.canvas->setToolByIndex(CANVAS_TOOL_SHAPES, 0);
  EXPECT_EQ(t->currentTool, t->shapesTool);
  EXPECT_EQ(t->shapesTool->shapeMode, 0);
  // With a mode argument of -1, the mode set by the previous call (0) remains.
  rig.canvas->setToolByIndex(CANVAS_TOOL_SHAPES, -1);
  EXPECT_EQ(t->shapesTool->shapeMode, 0);
  QSignalSpy drawing(t, &qtToolManager::changedDrawing);
  QSignalSpy only(t, &qtToolManager::changedCurrentLayerOnly);
  // The shapes tool's signals are relayed like the other tools'; the rectangle argument passes
  // through unchanged.
  emit t->shapesTool->changedDrawing();
  emit t->shapesTool->changedCurrentLayerOnly(QRect(2, 3, 4, 5));
  EXPECT_EQ(drawing.count(), 1);
  ASSERT_EQ(only.count(), 1);
  EXPECT_EQ(only[0][0].toRect(), QRect(2, 3, 4, 5));
}
