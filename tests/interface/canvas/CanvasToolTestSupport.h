#pragma once
// Small documents and view matrices for the canvas tool tests.

#include <QMouseEvent>

#include <gtest/gtest.h>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "interface/canvas/CanvasPoint.h"
#include "interface/canvas/qtCanvasTool.h"
#include "std_core/MatrixOld.h"
#include "tests/document/render/RenderTestSupport.h"

namespace qbtest {

// Document to canvas: canvas = scale x document + (dx, dy).
inline MatrixOld viewMatrix(float scale, float dx, float dy) {
  MatrixOld m;
  m.m[0] = scale;
  m.m[5] = scale;
  m.m[12] = dx;
  m.m[13] = dy;
  return m;
}

// A bitmap layer of the document's size, transparent but for an opaque
// rectangle [x0, x1) x [y0, y1) (none when empty), put last among parent's
// children.
inline DocumentLayer* addBitmap(AppDocument& doc, DocumentLayer* parent, int x0, int y0, int x1,
                                int y1, const char* name = "bitmap") {
  DocumentLayer* layer =
      bitmapLayer(rectImage(doc.width, doc.height, x0, y0, x1, y1, {200, 10, 10, 255}), name);
  parent->insertChild(layer, parent->children.count);
  return layer;
}

// A closed vector rectangle from (x0, y0) to (x1, y1), put last among
// parent's children.
inline DocumentLayer* addVectorRect(DocumentLayer* parent, float x0, float y0, float x1, float y1,
                                    const char* name = "vector") {
  VectorShape shape;
  VectorCurve curve;
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    VectorNode n;
    n.pos = n.inHandle = n.outHandle = VectorPoint{xs[i], ys[i]};
    curve.nodes.push_back(n);
  }
  curve.isClosed = true;
  shape.curves.push_back(curve);
  auto* layer = new DocumentLayer(new FrameImageDataVector(shape), GrowString(name));
  parent->insertChild(layer, parent->children.count);
  return layer;
}

// A layer without an image of its own, put last among parent's children.
inline DocumentLayer* addGroup(DocumentLayer* parent, const char* name = "group") {
  auto* layer = new DocumentLayer(GrowString(name));
  parent->insertChild(layer, parent->children.count);
  return layer;
}

inline void expectPoint(const CanvasPoint& p, float x, float y, float tolerance = 1e-4f) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

// A left-button gesture (or a press of another button) handed straight to a
// tool, as the canvas hands it on; each answers whether the tool took it.
inline bool sendPress(qtCanvasTool* tool, AppDocument* doc, const MatrixOld& view, QPointF p,
                      Qt::KeyboardModifiers mods = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent e(QEvent::MouseButtonPress, p, button, button, mods);
  return tool->mousePressEventCustom(&e, doc, view);
}
inline bool sendMove(qtCanvasTool* tool, AppDocument* doc, const MatrixOld& view, QPointF p,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
  return tool->mouseMoveEventCustom(&e, doc, view);
}
inline bool sendRelease(qtCanvasTool* tool, AppDocument* doc, const MatrixOld& view, QPointF p,
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
  return tool->mouseReleaseEventCustom(&e, doc, view);
}

}  // namespace qbtest
