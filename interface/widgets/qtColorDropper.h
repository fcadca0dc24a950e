#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "std_core/ColorProfileManager.h"

class QLabel;

// The magnifier that follows the pointer while a colour is picked from the
// main window: ten times the 3 x 3 pixels around the pointer in the display's
// colours, in a white frame, and an "RGB:" read-out of the pixel under it.
// The owner hands in a rendering of the window (`screenImage`, in the
// dropper's coordinates), shows the dropper and calls updateAt on each move.
class qtColorDropper : public QWidget {
  Q_OBJECT

 public:
  explicit qtColorDropper(QWidget* parent);

  QLabel* magnifier = nullptr;
  QLabel* readout = nullptr;
  QImage screenImage;
  QImage scratchImage;  // the enlargement being built
  ColorProfileManager colorProfile{0};

  // Shown where the 3 x 3 square leaves the image.
  static constexpr QRgb kOutsideFill = 0xff808080;

  // Redraws the magnifier and the read-out for the pixel at `position` and
  // places them around it. The read-out is hidden while that pixel lies
  // outside the image.
  void updateAt(QPoint position);
};
