#pragma once

#include <QBrush>
#include <QImage>
#include <QLabel>
#include <QPen>
#include <QPointF>
#include <QRect>

#include <string>

#include "std_core/ColorProfileManager.h"
#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QPushButton;
class QResizeEvent;
class QTimer;
class QWheelEvent;
class qtImageButton;

// The program's colour editor: a round preview, a saturation/value square and
// a hue strip to pick from (click, drag, wheel), RGB/HSV/hex fields, a dropper
// button and, below, the palette as rows of swatches behind an add button.
// Everything shown passes through `colorProfile`; the fields and `color` keep
// the unconverted values. Listeners read `color` and `palette` on the signals.
//
// `palette` and `margin` hide QWidget::palette() and QLabel::margin() here.
class qtColorChooser : public QLabel {
  Q_OBJECT

 public:
  explicit qtColorChooser(QWidget* parent);
  ~qtColorChooser() override;

  int fieldHeight = 22;
  int margin = 5;
  int gap = 3;
  int hueStripHeight = 18;
  int markerRadius = 7;
  int markerInset = 3;
  int swatchSize = 15;
  int maxPaletteIndex = 127;
  int textMode = 0;  // 0 RGB, 1 Hex, 2 HSV
  // A pop-up chooser is dragged by its top strip.
  bool movable = false;
  bool moving = false;
  QPointF pressPosition;
  qtImageButton* dropperButton = nullptr;
  QPushButton* modeButton = nullptr;
  // red, green, blue, hex, hue, saturation, value
  GrowArray<QLineEdit*> fields;
  float saturation = 0.0f;
  float value = 0.0f;
  float hue = 0.0f;  // degrees / 360
  LxRGBColor color;

  // The palette strip. The palette holds at most maxPaletteIndex + 1 colours
  // after every operation of the chooser; owners that replace it empty
  // `selection`, cut it to 128, emit paletteChanged and repaint.
  GrowArray<LxRGBColor> palette;
  GrowArray<QRect> swatchRects;  // of the last paint, index for index
  QRect addButtonRect;           // of the last paint

  QLineEdit* redField = nullptr;
  QLineEdit* greenField = nullptr;
  QLineEdit* blueField = nullptr;
  QLineEdit* hueField = nullptr;
  QLineEdit* saturationField = nullptr;
  QLineEdit* valueField = nullptr;
  QLineEdit* hexField = nullptr;
  QRect hueRect;
  QRect squareRect;
  QRect previewRect;
  QPen markerPen;
  QBrush fillBrush;
  int pickTarget = 2;  // 0 hue strip, 1 square, 2 nothing
  QTimer* scrollTimer = nullptr;
  QTimer* scrollFinishTimer = nullptr;
  QTimer* blinkTimer = nullptr;
  bool wheelGestureStart = true;
  float wheelSumX = 0.0f;
  float wheelSumY = 0.0f;
  QMenu* contextMenu = nullptr;
  QAction* deleteAction = nullptr;
  QAction* gradientAction = nullptr;
  int pressedSwatch = -1;
  int blinkIndex = -1;  // a swatch left out of the painting
  GrowArray<int> selection;  // selected swatches, in the order selected
  ColorProfileManager colorProfile{0};

  static constexpr int kWheelBurstMs = 30;
  static constexpr int kWheelGestureEndMs = 1000;

  // Empties the selection and takes the colour; with emitSignals reports
  // editingStarted before and colorChanged after.
  void setColor(const LxRGBColor& col, bool emitSignals);
  // Writes the field texts from `color` (the RGB fields only in RGB mode).
  void updateFields();
  // Picks from the square or the hue strip at (x, y); `start` chooses which by
  // the point. False, changing nothing, when there is no target.
  bool pickColorAt(bool start, float x, float y);

  // Palette operations.
  void addColorToPalette(const LxRGBColor col);
  void removeCurrentColorFromPalette();
  // Replaces the two colours by a run of a chosen number of steps between them.
  void createGradient(const GrowArray<LxRGBColor>& two);

  // Swatches per row for a chooser `width` wide (at least 1), and the rows the
  // add button and `count` swatches take.
  static int swatchesPerRow(int width, int swatchSize, int gap, int margin);
  int swatchRowCount() const;

 signals:
  void colorChanged();
  void editingStarted();
  void requestDropperInput();
  void disconnecting();
  void paletteChanged();

 public slots:
  void textEdited();
  void scrollTimerFired();
  void scrollFinishTimerFired();
  void menuTriggered(QAction* action);
  void paletteBlinkTimerFired();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void switchTextMode();
  void showFieldsOfMode();
  // squareRect and hueRect for the current size and palette.
  void layoutAreas();
  // Swatch rectangles and the add button below the hue strip.
  void layoutPaletteStrip();
  // The first swatch of the current colour joins the selection; none empties it.
  void refreshSelection();
  void paintPaletteStrip(QPainter& painter, const GrowArray<QColor>& shown);
  // The colours shown for the current colour (index 0) and each swatch.
  GrowArray<QColor> shownColors() const;
  void colorFromHsv();
  bool pressOnPaletteStrip(QMouseEvent* event, const QPoint& at);
  void dragSwatch(const QPoint& at);
  QImage addButtonImage;  // 15 pixels wide, loaded once

  // Cuts the palette to maxPaletteIndex + 1 colours and drops selection
  // entries from maxPaletteIndex on.
  void trimPalette();
};

// Hue, saturation and value (all 0..1) of a colour on the 0..255 scale.
void rgbToHsv(const LxRGBColor& color, float& hue, float& saturation, float& value);

// The colour typed into the hex field: "#" dropped once, two digits repeated,
// pairs read while two bytes remain, other bytes as 0, beyond six ignored.
LxRGBColor parseHexColor(const std::string& utf8);
