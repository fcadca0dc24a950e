#pragma once

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstdint>

#include "std_core/ColorProfileManager.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"

class AppDocument;
class DocumentList;
class Preferences;
class QTimer;

// The preview's frame interval in ms for a document: 1000 / frames per
// second, truncated; 1000 without a document or with a rate that is not
// positive and finite. 0 above 1000 frames per second.
int32_t previewFrameInterval(const AppDocument* document);

// The non-modal "Preview" window: plays the current document of a document
// list at its frame rate and pixelized size over the workspace colour,
// following its playback mode and custom range. "Play", "1X", "2X" and
// "Fill" are drawn on the picture; the wheel zooms about the pointer, a left
// drag pans and Space pauses. Paused, it shows the document's current frame.
// The owner starts the frame timer (applyIntervalRule) and keeps the window's
// geometry and stay-on-top flag.
class qtAnimationPreviewWindow : public QDialog {
 public:
  qtAnimationPreviewWindow(QWidget* parent, DocumentList* documentList);

  float zoomFactor = 0.0f;  // 0: the display mode decides the scale
  DocumentList* documents = nullptr;
  QTimer* frameTimer = nullptr;  // a child of the window; drives timerTick
  int32_t timerInterval = 1000;  // milliseconds
  int32_t previewFrame = -1;     // the frame shown last; -1 before the first tick
  bool playing = true;
  QImage displayImage;           // the shown picture
  IntImage frameImage;           // the rendered frame, pixelized size
  int32_t displayMode = 3;       // 1 "1X", 2 "2X", 3 "Fill"
  GrowArray<QRect> buttonRects;  // "Play", "1X", "2X", "Fill"; set by each paint
  QPointF lastMousePos;
  QPointF panOffset;
  int32_t margin = 10;
  int32_t buttonSpacing = 5;
  int32_t labelInsetX = 6;
  int32_t labelInsetY = 4;
  int32_t buttonBarHeight = 40;
  ColorProfileManager colorProfile{0};  // working to display colours
  // The wheel keeps the zoom within these: below, the picture would vanish or
  // flip; above, its geometry would overflow.
  float minZoomFactor = 0.01f;
  float maxZoomFactor = 100.0f;

  // Shows the next frame by the document's playback mode (or, paused, its
  // current frame), then keeps the timer at the document's frame rate.
  void timerTick();
  // The timer at 1000 / frames per second ms (1000 without a document):
  // restarted when that interval changes (and is at least 1), started when
  // not running, else left alone.
  // A stopped timer is never started below 1 ms.
  void applyIntervalRule();
  // The window's size and its frame's position under "PreviewWindowWidth",
  // "PreviewWindowHeight", "PreviewWindowX" and "PreviewWindowY", without
  // writing the file (the owner connects it to finished).
  using QDialog::saveGeometry;
  void saveGeometry(Preferences& preferences) const;
  // Where the picture goes: by the zoom, else by the display mode; panned.
  QRectF imageRect() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The picture's size in "Fill" mode, before truncation.
  QSizeF fillSize() const;
};
