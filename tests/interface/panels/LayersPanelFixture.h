#pragma once
// A shown layers panel over a small document, with helpers to read the tree
// and to point at rows.

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/widgets/qtImageButton.h"

namespace qbtest {

inline DocumentLayer* plainBitmapLayer(int width, int height, const char* name) {
  IntImage image(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  return new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name));
}

inline DocumentLayer* plainVectorLayer(const char* name) {
  return new DocumentLayer(new FrameImageDataVector(VectorShape()), GrowString(name));
}

// The tree as text: "M" for the master, each layer's children in brackets.
inline std::string treeText(const DocumentLayer* layer, bool isMaster = true) {
  std::string text = isMaster ? "M" : layer->name.getCString();
  if (layer->children.count == 0) return text;
  text += "[";
  for (int i = 0; i < layer->children.count; ++i) {
    if (i) text += ",";
    text += treeText(layer->children[i], false);
  }
  return text + "]";
}

// Every signal of the panel, in the order they came, while the log lives.
struct PanelSignalLog {
  std::vector<std::string> events;
  std::vector<QMetaObject::Connection> connections;
  explicit PanelSignalLog(qtLayersWindow* panel) {
    connections = {
        QObject::connect(panel, &qtLayersWindow::layerChanged,
                         [this] { events.push_back("layer"); }),
        QObject::connect(panel, &qtLayersWindow::layerVisibilityChanged,
                         [this] { events.push_back("visibility"); }),
        QObject::connect(panel, &qtLayersWindow::changedDrawing,
                         [this] { events.push_back("drawing"); }),
        QObject::connect(panel, &qtLayersWindow::currentLayerPreviewDrawRequest,
                         [this] { events.push_back("preview"); })};
  }
  ~PanelSignalLog() {
    for (const QMetaObject::Connection& c : connections) QObject::disconnect(c);
  }
  PanelSignalLog(const PanelSignalLog&) = delete;
  PanelSignalLog& operator=(const PanelSignalLog&) = delete;
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

// A 64 x 48 document (pixelized 32 x 24) of six frames:
// master > [A (document size; children A1, A2), B (pixelized), C (vector)],
// shown in a 300 x 400 panel. Rows: master, A, A1, A2, B, C.
class LayersPanelTest : public ::testing::Test {
 protected:
  AppDocument doc{64, 48};
  DocumentLayer* A = plainBitmapLayer(64, 48, "A");
  DocumentLayer* A1 = plainBitmapLayer(64, 48, "A1");
  DocumentLayer* A2 = plainBitmapLayer(64, 48, "A2");
  DocumentLayer* B = plainBitmapLayer(32, 24, "B");
  DocumentLayer* C = plainVectorLayer("C");
  qtLayersWindow panel{nullptr};

  void SetUp() override {
    doc.master.children.add(A);
    doc.master.children.add(B);
    doc.master.children.add(C);
    A->children.add(A1);
    A->children.add(A2);
    B->frames[0].transform = doc.pixelToDocumentTransform();
    doc.setFrameCount(6, false);
    doc.setCurrentLayer(A);
    // Compact images from the start, as making a layer current does: the
    // document dumps then do not depend on which layer was current.
    A->compactFrameImages();
    showPanel(panel, 300, 400);
  }

  void showPanel(qtLayersWindow& p, int width, int height) {
    p.resize(width, height);
    p.document = &doc;
    p.rebuildRows();
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    p.layoutWidgets(true);
  }

  const LayerRow& row(int i) const { return panel.rows[i]; }
  // A point of row i (its centre unless given), in panel coordinates.
  QPoint inRow(int i, int dx = -1, int dy = -1) const {
    const QWidget* w = panel.rows[i].rowWidget;
    const QPoint local(dx < 0 ? w->width() / 2 : dx, dy < 0 ? w->height() / 2 : dy);
    return panel.mapFromGlobal(w->mapToGlobal(local));
  }
  // A row-container point in panel coordinates.
  QPoint fromContainer(QPoint p) const {
    return panel.mapFromGlobal(panel.rowContainer->mapToGlobal(p));
  }
  int rowIndexOf(const DocumentLayer* layer) const {
    for (int i = 0; i < panel.rows.count; ++i)
      if (panel.rows[i].layer == layer) return i;
    return -1;
  }
};

}  // namespace qbtest
