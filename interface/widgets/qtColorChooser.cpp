/*
 * Implements a colour chooser: a preview disc, a dropper button, text fields for RGB, HSV or hex,
 * a saturation/value square, a hue strip, and a palette of swatches led by an add button. The
 * colour is held both as RGB in color and as hue, saturation and value; setColor and the text
 * fields start from RGB, while picking and the wheel change the HSV members and then call
 * colorFromHsv. Each paint recomputes the area rectangles, swatch rectangles and selection, and
 * the mouse handlers use the geometry the last paint left. Changes are announced through
 * editingStarted, colorChanged and paletteChanged.
 */
#include "interface/widgets/qtColorChooser.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "interface/widgets/ColorChooserImages.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "std_core/HsvToRgb.h"
#include "std_core/IntImage.h"
#include "std_core/MultiData.h"
#include "std_core/StoreSample.h"

namespace {

// A field's number; text that is no number, NaN included, reads as 0.
float fieldNumber(const QLineEdit* field) {
  bool ok = false;
  const float v = field->text().toFloat(&ok);
  return ok && !std::isnan(v) ? v : 0.0f;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any other character reads as 0, so a mistyped digit darkens that channel instead of refusing
  // the text.
  return 0;
}

// An image without data draws nothing; the pixel ratio lets an image built at physical resolution
// cover its area in logical pixels.
void showImage(QPainter& painter, const QPoint& at, const IntImage& image, qreal pixelRatio) {
  if (!image.data) return;
  QImage shown;
  copyToQImage(shown, image);
  shown.setDevicePixelRatio(pixelRatio);
  painter.drawImage(at, shown);
}

}  // namespace

// Hue comes out as a fraction of a turn in [0, 1). Example: (255, 128, 0) gives max 1, min 0, d 1,
// value 1, saturation 1, degrees 60 x 0.502 = 30.1 and hue 0.084.
void rgbToHsv(const LxRGBColor& color, float& hue, float& saturation, float& value) {
  const float r = color.r / 255.0f;
  const float g = color.g / 255.0f;
  const float b = color.b / 255.0f;
  const float max = std::max(r, std::max(g, b));
  const float min = std::min(r, std::min(g, b));
  const float d = max - min;
  value = max;
  // A grey has no hue: both are set to 0, which also avoids dividing by d = 0 below.
  if (d == 0.0f) {
    saturation = 0.0f;
    hue = 0.0f;
    return;
  }
  saturation = d / max;
  float degrees;
  if (max == r) {
    degrees = 60.0f * (g - b) / d;
  } else if (max == g) {
    degrees = 120.0f + 60.0f * (b - r) / d;
  } else {
    degrees = 240.0f + 60.0f * (r - g) / d;
  }
  // Only the red branch can go negative, when b is above g.
  if (degrees < 0.0f) degrees += 360.0f;
  if (degrees >= 360.0f) degrees -= 360.0f;
  hue = degrees / 360.0f;
}

// Two hex digits per channel after an optional '#'; two digits alone are tripled into a grey, so
// "#80" gives 0x80 in every channel. Fewer than six digits leave later channels at 0 ("ff00" gives
// red 255, green 0, blue 0), characters past six are ignored, and alpha is 255.
LxRGBColor parseHexColor(const std::string& utf8) {
  LxRGBColor col(0.0f, 0.0f, 0.0f, 255.0f);
  std::string text = utf8;
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() == 2) text = text + text + text;
  float* components[] = {&col.r, &col.g, &col.b};
  for (size_t i = 0; i < 3 && 2 * i + 2 <= text.size(); ++i) {
    *components[i] = static_cast<float>(hexDigit(text[2 * i]) * 16 + hexDigit(text[2 * i + 1]));
  }
  return col;
}

// Children are built once here; resizeEvent places them, and paintEvent lays out the drawing
// areas.
qtColorChooser::qtColorChooser(QWidget* parent) : QLabel(parent) {
  setFocusPolicy(Qt::StrongFocus);
  markerPen = QPen(Qt::white, 1);
  fillBrush = QBrush(Qt::white, Qt::SolidPattern);

  contextMenu = new QMenu(this);
  contextMenu->setStyleSheet(getMenuStyleSheet());
  deleteAction = contextMenu->addAction(QStringLiteral("Delete"));
  gradientAction = contextMenu->addAction(QStringLiteral("Create Gradient"));
  connect(contextMenu, &QMenu::triggered, this, &qtColorChooser::menuTriggered);

  // All three timers are single-shot: scrollTimer applies a burst of wheel steps,
  // scrollFinishTimer marks the end of a wheel gesture, blinkTimer ends a swatch blink.
  scrollTimer = new QTimer(this);
  scrollTimer->setSingleShot(true);
  connect(scrollTimer, &QTimer::timeout, this, &qtColorChooser::scrollTimerFired);
  scrollFinishTimer = new QTimer(this);
  scrollFinishTimer->setSingleShot(true);
  connect(scrollFinishTimer, &QTimer::timeout, this, &qtColorChooser::scrollFinishTimerFired);
  blinkTimer = new QTimer(this);
  blinkTimer->setSingleShot(true);
  connect(blinkTimer, &QTimer::timeout, this, &qtColorChooser::paletteBlinkTimerFired);

  for (int i = 0; i < 7; ++i) {
    auto* field = new QLineEdit(this);
    field->setAlignment(Qt::AlignCenter);
    field->setTextMargins(-2, -2, -2, -2);
    field->setFixedSize(40, fieldHeight);
    connect(field, &QLineEdit::editingFinished, this, &qtColorChooser::textEdited);
    fields.add(field);
  }
  redField = fields.data[0];
  greenField = fields.data[1];
  blueField = fields.data[2];
  hexField = fields.data[3];
  hueField = fields.data[4];
  saturationField = fields.data[5];
  valueField = fields.data[6];
  // The field order (RGB, hex, HSV) fixes the named pointers above; only the RGB fields start
  // visible, matching textMode 0.
  for (int i = 3; i < 7; ++i) fields.data[i]->hide();

  modeButton = new QPushButton(QStringLiteral("RGB"), this);
  modeButton->setFixedSize(60, fieldHeight);
  modeButton->setStyleSheet(QStringLiteral(
      "QPushButton{padding-left:0px; padding-right:0px;background-color: rgb(81, 81, 81);"
      "border-image:none; border-radius:3px;}"
      "QPushButton:pressed {background-color: rgb(60, 60, 60);border-radius:3px;}"));
  connect(modeButton, &QPushButton::pressed, this, &qtColorChooser::switchTextMode);

  dropperButton = new qtImageButton(this, QStringLiteral(":/img/color_dropper_up.png"),
                                    QStringLiteral(":/img/color_dropper_down.png"), true, 0);
  connect(dropperButton, &qtImageButton::buttonClicked, this,
          &qtColorChooser::requestDropperInput);

  addButtonImage = QImage(QStringLiteral(":/img/button_palette_add_up.png"))
                       .scaledToWidth(swatchSize, Qt::FastTransformation);
}

qtColorChooser::~qtColorChooser() = default;

// Emptying the selection lets the next paint's refreshSelection pick the swatch matching the new
// colour; with emitSignals false nothing is announced, for callers that emit themselves.
void qtColorChooser::setColor(const LxRGBColor& col, bool emitSignals) {
  selection.count = 0;
  if (emitSignals) emit editingStarted();
  color = col;
  rgbToHsv(col, hue, saturation, value);
  updateFields();
  if (emitSignals) emit colorChanged();
  update();
}

void qtColorChooser::updateFields() {
  const int r = qb::storeByte(color.r);
  const int g = qb::storeByte(color.g);
  const int b = qb::storeByte(color.b);
  if (textMode == 0) {
    redField->setText(QString::number(r));
    greenField->setText(QString::number(g));
    blueField->setText(QString::number(b));
  }
  hueField->setText(QString::number(hue * 360.0f, 'f', 1));
  saturationField->setText(QString::number(saturation, 'f', 2));
  valueField->setText(QString::number(value, 'f', 2));
  // The RGB fields are rewritten only in mode 0, the HSV and hex fields always; red 255, green
  // 128, blue 0 gives "#ff8000".
  hexField->setText(QStringLiteral("#%1").arg((r << 16) + (g << 8) + b, 6, 16, QChar('0')));
}

void qtColorChooser::switchTextMode() {
  // The button cycles RGB (0), HSV (2), Hex (1), then back to RGB.
  textMode = textMode == 0 ? 2 : (textMode == 2 ? 1 : 0);
  for (int i = 0; i < fields.count; ++i) fields.data[i]->hide();
  modeButton->setText(textMode == 0 ? QStringLiteral("RGB")
                                    : (textMode == 2 ? QStringLiteral("HSV") : QStringLiteral("Hex")));
  showFieldsOfMode();
}

void qtColorChooser::showFieldsOfMode() {
  if (textMode == 0) {
    redField->show();
    greenField->show();
    blueField->show();
  } else if (textMode == 2) {
    hueField->show();
    saturationField->show();
    valueField->show();
  } else {
    // Mode 1 and any other value show the hex field.
    hexField->show();
  }
}

// Reads only the fields of the current mode, clamps each to its range, applies the colour through
// setColor without signals and then emits colorChanged, with editingStarted sent first.
void qtColorChooser::textEdited() {
  emit editingStarted();
  LxRGBColor col(0.0f, 0.0f, 0.0f, 255.0f);
  if (textMode == 0) {
    col.r = std::clamp(fieldNumber(redField), 0.0f, 255.0f);
    col.g = std::clamp(fieldNumber(greenField), 0.0f, 255.0f);
    col.b = std::clamp(fieldNumber(blueField), 0.0f, 255.0f);
  } else if (textMode == 2) {
    float h = std::clamp(fieldNumber(hueField), 0.0f, 360.0f);
    // A hue of 360 degrees equals 0.
    if (h == 360.0f) h = 0.0f;
    const float s = std::clamp(fieldNumber(saturationField), 0.0f, 1.0f);
    const float v = std::clamp(fieldNumber(valueField), 0.0f, 1.0f);
    // Zero saturation gives a grey taken from the value alone: v 0.5 gives 127.5 in each channel.
    if (s == 0.0f) {
      col.r = col.g = col.b = v * 255.0f;
    } else {
      hsvToRgb(col.r, col.g, col.b, h, s, v);
    }
  } else {
    col = parseHexColor(hexField->text().toUtf8().toStdString());
  }
  setColor(col, false);
  update();
  emit colorChanged();
}

// The top row: preview at the left, then the dropper; the fields end 4 pixels
// before the right margin, the mode button 8 pixels before them. What does not
// fit beside the dropper is hidden, the mode button first.
void qtColorChooser::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // A resize event with an unchanged size keeps the layout and the fields shown as they are.
  if (event->size() == event->oldSize()) return;
  const int W = width();
  previewRect = QRect(margin, margin, fieldHeight, fieldHeight);
  // Each field slot is 44 pixels, 40 wide plus a 4-pixel gap. Example: width 300 and margin 8 give
  // blueX 248, greenX 204, redX 160 and, with the 60-pixel mode button, modeX 92.
  const int blueX = W - margin - 44;
  const int greenX = blueX - 44;
  const int redX = greenX - 44;
  redField->move(redX, margin);
  greenField->move(greenX, margin);
  blueField->move(blueX, margin);
  hueField->move(redX, margin);
  saturationField->move(greenX, margin);
  valueField->move(blueX, margin);
  // The hex field starts at the red slot and spans all three slots: 3 x 44 less the last 4-pixel
  // gap is 128.
  hexField->setFixedSize(128, fieldHeight);
  hexField->move(redX, margin);
  const int modeX = redX - 8 - modeButton->width();
  modeButton->move(modeX, margin);
  dropperButton->move(previewRect.right() + 9, margin + (fieldHeight - dropperButton->height()) / 2);
  const int occupiedEnd = dropperButton->x() + dropperButton->width() + 8;

  modeButton->setVisible(modeX > occupiedEnd);
  // Every field is hidden before the mode's own are shown, so fields of other modes stay hidden
  // when space returns.
  for (int i = 0; i < fields.count; ++i) fields.data[i]->hide();
  if (redX > occupiedEnd) showFieldsOfMode();
}

// usable / (swatchSize + gap) counts a gap after each swatch; one more is added when a further
// swatch fits without its trailing gap. Example: usable 96, swatch 16, gap 4: 96 / 20 = 4, then 4
// x 4 + 5 x 16 = 96 fits, so 5 per row.
int qtColorChooser::swatchesPerRow(int width, int swatchSize, int gap, int margin) {
  const int usable = width - 2 * margin;
  int perRow = usable / (swatchSize + gap);
  if (perRow * gap + (perRow + 1) * swatchSize <= usable) ++perRow;
  // A chooser too narrow for one swatch still keeps one per row.
  return std::max(perRow, 1);
}

int qtColorChooser::swatchRowCount() const {
  const int perRow = swatchesPerRow(width(), swatchSize, gap, margin);
  // The +1 counts the add button in the first slot; the sum is rounded up, so 9 swatches plus the
  // button at 5 per row make 2 rows.
  return (palette.count + 1 + perRow - 1) / perRow;
}

void qtColorChooser::layoutAreas() {
  const int W = width();
  const int H = height();
  const int top = margin + fieldHeight + gap;
  // Each swatch row takes 18 pixels from the square's height, so the square shrinks as the palette
  // grows and can reach zero or negative height, which paintEvent skips.
  const int squareHeight = H - top - gap - hueStripHeight - margin - 18 * swatchRowCount();
  squareRect = QRect(margin, top, W - 2 * margin, squareHeight);
  hueRect = QRect(margin, top + squareHeight + gap, W - 2 * margin, hueStripHeight);
}

void qtColorChooser::layoutPaletteStrip() {
  const int step = swatchSize + gap;
  int y = hueRect.top() + hueStripHeight + gap;
  addButtonRect = QRect(margin, y, swatchSize, swatchSize);
  swatchRects.count = 0;
  // The first row starts one step in, after the add button; wrapped rows start at the margin,
  // matching swatchesPerRow's count.
  int x = margin + step;
  for (int i = 0; i < palette.count; ++i) {
    if (x + swatchSize > width() - margin) {
      x = margin;
      y += step;
    }
    swatchRects.add(QRect(x, y, swatchSize, swatchSize));
    x += step;
  }
}

// Adds the first palette entry whose stored bytes equal the colour's to any selection already
// held; when none matches, the whole selection is emptied.
void qtColorChooser::refreshSelection() {
  const int r = qb::storeByte(color.r);
  const int g = qb::storeByte(color.g);
  const int b = qb::storeByte(color.b);
  for (int i = 0; i < palette.count; ++i) {
    const LxRGBColor& c = palette.data[i];
    if (qb::storeByte(c.r) == r && qb::storeByte(c.g) == g && qb::storeByte(c.b) == b) {
      selection.addUnique(i);
      return;
    }
  }
  selection.count = 0;
}

// Colours pass through the profile as one small image, so they match the
// square and the strip exactly.
GrowArray<QColor> qtColorChooser::shownColors() const {
  GrowArray<QColor> shown;
  const int count = palette.count + 1;
  // Without a profile id the colours skip conversion and map from 0-255 to QColor's 0-1 range,
  // clamped at both ends.
  if (colorProfile.getProfileId() == 0) {
    auto unit = [](float v) { return v > 0.0f ? std::min(v, 255.0f) / 255.0 : 0.0; };
    for (int i = 0; i < count; ++i) {
      const LxRGBColor& c = i == 0 ? color : palette.data[i - 1];
      shown.add(QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b)));
    }
    return shown;
  }
  // One image one pixel high holds the current colour at x 0 and palette entry i at x i + 1, the
  // same indexing as shown.
  IntImage colors(count, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int i = 0; i < count; ++i) {
    const LxRGBColor& c = i == 0 ? color : palette.data[i - 1];
    const uint8_t rgba[4] = {qb::storeByte(c.r), qb::storeByte(c.g), qb::storeByte(c.b), 255};
    colors.setPixel(i, 0, rgba);
  }
  convertImageToDisplay(colors, colorProfile);
  for (int i = 0; i < count; ++i) {
    const uint8_t* px = colors.data + colors.sampleOffset(i, 0);
    shown.add(QColor(px[0], px[1], px[2]));
  }
  return shown;
}

// The layout is redone on each paint because the width and palette size decide it; the mouse
// handlers use the rectangles set here.
void qtColorChooser::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  layoutAreas();
  layoutPaletteStrip();
  refreshSelection();
  const GrowArray<QColor> shown = shownColors();

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  paintPaletteStrip(painter, shown);

  // A square of no size is skipped, since the swatch rows can leave the square no height.
  if (squareRect.width() > 0 && squareRect.height() > 0) {
    IntImage square = buildSaturationValueSquare(hue, squareRect.width(), squareRect.height());
    convertImageToDisplay(square, colorProfile);
    showImage(painter, squareRect.topLeft(), square, 1.0);
  }
  const qreal ratio = devicePixelRatioF();
  // The hue strip is built at physical pixel size and drawn with the device pixel ratio, so it
  // stays sharp on high-density screens; the square is built at logical size.
  IntImage strip = buildHueStrip(static_cast<int>(hueRect.width() * ratio),
                                 static_cast<int>(hueRect.height() * ratio), &colorProfile);
  showImage(painter, hueRect.topLeft(), strip, ratio);

  painter.setPen(Qt::NoPen);
  fillBrush.setColor(shown.data[0]);
  painter.setBrush(fillBrush);
  painter.drawEllipse(previewRect);

  // Markers: the hue marker travels 3 pixels in from the strip's ends, the
  // square's marker 3 pixels in from the square's edges.
  const float hueX = hueRect.left() + markerInset + (hueRect.width() - 7) * hue;
  // Example: hueRect at left 0 and 207 wide with hue 0.5 gives 3 + 200 x 0.5 = 103, the same
  // position pickColorAt reads back as hue 0.5.
  const QPoint hueCentre(static_cast<int>(hueX), hueRect.top() + hueRect.height() / 2);
  const float squareX = squareRect.left() + markerInset + (squareRect.width() - 6) * (1.0f - value);
  const float squareY = squareRect.top() + markerInset + (squareRect.height() - 6) * saturation;
  // Value runs right to left and saturation top to bottom; a position that is not finite falls
  // back to 0.
  const QPoint squareCentre(std::isfinite(squareX) ? static_cast<int>(squareX) : 0,
                            std::isfinite(squareY) ? static_cast<int>(squareY) : 0);
  painter.setPen(markerPen);
  fillBrush.setColor(Qt::white);
  painter.setBrush(fillBrush);
  if (std::isfinite(hueX)) painter.drawEllipse(hueCentre, markerRadius, markerRadius);
  fillBrush.setColor(shown.data[0]);
  painter.setBrush(fillBrush);
  painter.drawEllipse(squareCentre, markerRadius, markerRadius);
}

// Swatch i takes shown[i + 1], since shown[0] is the current colour. The swatch at blinkIndex is
// not drawn until paletteBlinkTimerFired clears it; a selected swatch gets a white rim and a grey
// ring, with its colour inset 2 pixels.
void qtColorChooser::paintPaletteStrip(QPainter& painter, const GrowArray<QColor>& shown) {
  painter.drawImage(addButtonRect.topLeft(), addButtonImage);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < swatchRects.count; ++i) {
    if (i == blinkIndex) continue;
    QRect r = swatchRects.data[i];
    bool selected = false;
    for (int k = 0; k < selection.count; ++k) selected |= selection.data[k] == i;
    if (selected) {
      painter.setBrush(Qt::white);
      painter.drawRoundedRect(r, 1, 1);
      painter.setBrush(QColor(200, 200, 200));
      painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 1, 1);
      r.adjust(2, 2, -2, -2);
    }
    painter.setBrush(shown.data[i + 1]);
    painter.drawRoundedRect(r, 1, 1);
  }
}

// The square needs more than its two 3-pixel insets, the strip more than its
// insets and the pixel its right() leaves out; smaller ones are no target.
bool qtColorChooser::pickColorAt(bool start, float x, float y) {
  const QPoint at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  // Only a press chooses the target; later moves keep it, so a drag begun in the square goes on
  // picking from the square outside it, clamped to its edges.
  if (start) {
    if (squareRect.contains(at) && squareRect.width() > 6 && squareRect.height() > 6) {
      pickTarget = 1;
    } else if (hueRect.contains(at) && hueRect.width() > 7) {
      pickTarget = 0;
    } else {
      // Target 2 is a press on neither area; moves after it pick nothing.
      pickTarget = 2;
    }
  }
  const int inset = markerInset;
  if (pickTarget == 1) {
    const QRect& s = squareRect;
    if (s.width() <= 2 * inset || s.height() <= 2 * inset) return false;
    const int px = std::clamp(at.x(), s.left() + inset, s.left() + s.width() - inset);
    const int py = std::clamp(at.y(), s.top() + inset, s.top() + s.height() - inset);
    // Example: square at left 0 and 106 wide with a click at x 53: value = 1 - 50 / 100 = 0.5.
    value = 1.0f - static_cast<float>(px - s.left() - inset) / static_cast<float>(s.width() - 6);
    saturation = static_cast<float>(py - s.top() - inset) / static_cast<float>(s.height() - 6);
  } else if (pickTarget == 0) {
    const QRect& h = hueRect;
    if (h.width() <= 2 * inset + 1) return false;
    // right() is left + width - 1: with left 0 and width 207 the span is 200, so x 103 gives hue
    // 100 / 200 = 0.5.
    const int px = std::clamp(at.x(), h.left() + inset, h.right() - inset);
    hue = static_cast<float>(px - h.left() - inset) / static_cast<float>(h.right() - h.left() - 6);
  } else {
    return false;
  }
  colorFromHsv();
  emit colorChanged();
  // repaint draws at once rather than queueing a paint, so the markers follow the pointer during a
  // drag.
  repaint();
  return true;
}

void qtColorChooser::colorFromHsv() {
  hsvToRgb(color.r, color.g, color.b, hue * 360.0f, saturation, value);
  updateFields();
}

// editingStarted goes out before any change, so listeners can record the state first;
// pressPosition is kept as the offset for moving the widget.
void qtColorChooser::mousePressEvent(QMouseEvent* event) {
  emit editingStarted();
  pressPosition = event->localPos();
  const QPoint at = event->localPos().toPoint();
  if (pressOnPaletteStrip(event, at)) {
    event->accept();
    return;
  }
  // Only when picking fails does a press in the top band, the field height plus both margins,
  // start moving a movable chooser.
  if (!pickColorAt(true, at.x(), at.y()) && movable && at.y() < fieldHeight + 2 * margin) {
    moving = true;
  }
  event->accept();
}

// True when the press ends on the strip (the add button or a left press on a
// swatch); a right press on a swatch opens the menu and goes on to picking.
bool qtColorChooser::pressOnPaletteStrip(QMouseEvent* event, const QPoint& at) {
  if (addButtonRect.contains(at)) {
    pressedSwatch = -1;  // a drag from here must not move an earlier swatch
    pickTarget = 2;
    addColorToPalette(color);
    return true;
  }
  pressedSwatch = -1;
  for (int i = 0; i < swatchRects.count; ++i) {
    if (swatchRects.data[i].contains(at)) {
      pressedSwatch = i;
      break;
    }
  }
  if (pressedSwatch < 0 || pressedSwatch >= palette.count) return false;
  if (event->button() == Qt::RightButton) {
    // Create Gradient is offered only with exactly two swatches selected; the right press leaves
    // the selection as it was.
    gradientAction->setVisible(selection.count == 2);
    contextMenu->popup(mapToGlobal(swatchRects.data[pressedSwatch].center()));
    return false;
  }
  // The earlier selection is copied because setColor empties it; with Shift or Ctrl it is merged
  // back, and the next paint's refreshSelection adds the clicked swatch.
  const GrowArray<int> earlier = selection;
  setColor(palette.data[pressedSwatch], true);
  if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
    for (int k = 0; k < earlier.count; ++k) selection.addUnique(earlier.data[k]);
  }
  return true;
}

// Reinserts the pressed colour at the swatch under the pointer, shifting those between: dragging
// index 1 onto 4 of A B C D E gives A C D E B. pressedSwatch follows the colour, so further moves
// keep dragging it.
void qtColorChooser::dragSwatch(const QPoint& at) {
  int target = -1;
  for (int i = 0; i < swatchRects.count; ++i) {
    if (swatchRects.data[i].contains(at)) {
      target = i;
      break;
    }
  }
  if (target < 0 || target == pressedSwatch || target >= palette.count ||
      pressedSwatch >= palette.count) {
    return;
  }
  const LxRGBColor moved = palette.data[pressedSwatch];
  palette.removeAt(pressedSwatch);
  palette.insert(target, moved);
  selection.removeAll(pressedSwatch);
  selection.add(target);
  pressedSwatch = target;
  repaint();
  emit paletteChanged();
}

// A pressed swatch is dragged first; otherwise the widget moves, and otherwise picking goes on
// with the target the press chose.
void qtColorChooser::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = event->localPos().toPoint();
  if (pressedSwatch >= 0) {
    dragSwatch(at);
  } else if (moving && movable) {
    // Subtracting the press position keeps the pressed point under the pointer as the widget
    // moves.
    move(pos() + event->pos() - pressPosition.toPoint());
  } else {
    pickColorAt(false, at.x(), at.y());
  }
}

void qtColorChooser::mouseReleaseEvent(QMouseEvent* event) {
  moving = false;
  event->accept();
}

// Each event adds its delta to the sum of its dominant axis; the sums are applied together when
// scrollTimer fires kWheelBurstMs after the burst's first event, and a running timer is not
// restarted.
void qtColorChooser::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (std::abs(delta.x()) > std::abs(delta.y())) {
    wheelSumX += static_cast<float>(delta.x());
  } else {
    wheelSumY += static_cast<float>(delta.y());
  }
  if (!scrollTimer->isActive()) scrollTimer->start(kWheelBurstMs);
  event->accept();
}

// wheelGestureStart makes editingStarted go out once per gesture; each burst restarts
// scrollFinishTimer, which sets it again kWheelGestureEndMs after the last burst.
void qtColorChooser::scrollTimerFired() {
  if (wheelGestureStart) emit editingStarted();
  const QPoint at = mapFromGlobal(QCursor::pos());
  if (squareRect.contains(at)) {
    const float w = static_cast<float>(squareRect.width());
    const float h = static_cast<float>(squareRect.height());
    // Over the square, vertical wheel turns saturation and horizontal turns value, by 0.03 per
    // delta unit over the square's size: a 120-unit notch on a 120-pixel-high square lowers
    // saturation by 0.03.
    saturation = std::clamp(saturation - 0.03f * wheelSumY / h, 0.0f, 1.0f);
    value = std::clamp(value + 0.03f * wheelSumX / w, 0.0f, 1.0f);
    colorFromHsv();
  } else if (hueRect.contains(at)) {
    const float w = static_cast<float>(hueRect.width());
    // Over the strip both axes turn the hue, in opposite senses, clamped at the ends rather than
    // wrapping round.
    hue = std::clamp(hue + 0.03f * wheelSumY / w, 0.0f, 1.0f);
    hue = std::clamp(hue - 0.03f * wheelSumX / w, 0.0f, 1.0f);
    colorFromHsv();
  }
  wheelSumX = 0.0f;
  wheelSumY = 0.0f;
  wheelGestureStart = false;
  scrollFinishTimer->start(kWheelGestureEndMs);
  // colorChanged and repaint are sent even when the pointer was over neither area.
  emit colorChanged();
  repaint();
}

void qtColorChooser::scrollFinishTimerFired() { wheelGestureStart = true; }

// Every key press is accepted without acting, so none reaches the parent.
void qtColorChooser::keyPressEvent(QKeyEvent* event) { event->accept(); }

void qtColorChooser::paletteBlinkTimerFired() {
  blinkIndex = -1;
  update();
}

void qtColorChooser::trimPalette() {
  // Cutting count drops the newest entries beyond maxPaletteIndex + 1.
  if (palette.count > maxPaletteIndex + 1) palette.count = maxPaletteIndex + 1;
  // Entries from maxPaletteIndex on go, so 127 is dropped with 128.
  int kept = 0;
  for (int k = 0; k < selection.count; ++k) {
    if (selection.data[k] < maxPaletteIndex) selection.data[kept++] = selection.data[k];
  }
  selection.count = kept;
}

// The colour is appended only when no equal entry exists and then made current without signals;
// trimPalette then drops an addition beyond the limit.
void qtColorChooser::addColorToPalette(const LxRGBColor col) {
  selection.count = 0;
  bool present = false;
  for (int i = 0; i < palette.count; ++i) present |= palette.data[i] == col;
  if (!present) palette.add(col);
  setColor(col, false);
  trimPalette();
  emit paletteChanged();
  update();
}

void qtColorChooser::removeCurrentColorFromPalette() {
  // Every entry equal to the current colour is removed, not just the first.
  palette.removeAll(color);
  selection.count = 0;
  emit paletteChanged();
  update();
}

// Rebuilding the palette from unselected entries deletes all selected indices at once, so no index
// shifts while deleting.
void qtColorChooser::menuTriggered(QAction* action) {
  if (action == deleteAction && selection.count > 0) {
    GrowArray<LxRGBColor> kept;
    for (int i = 0; i < palette.count; ++i) {
      bool selected = false;
      for (int k = 0; k < selection.count; ++k) selected |= selection.data[k] == i;
      if (!selected) kept.add(palette.data[i]);
    }
    palette = kept;
    selection.count = 0;
    emit paletteChanged();
    update();
  } else if (action == gradientAction && selection.count == 2) {
    const int first = selection.data[0];
    const int second = selection.data[1];
    // A pair holding an index outside the palette does nothing.
    if (first < 0 || first >= palette.count || second < 0 || second >= palette.count) return;
    GrowArray<LxRGBColor> two;
    two.add(palette.data[first]);
    two.add(palette.data[second]);
    createGradient(two);
  }
}

// Asks for a step count n, then puts n colours running from the first to the second selected
// colour into the palette; a cancelled dialog, n below 3 or equal ends change nothing. Example: n
// 5 from red 0 to red 200 gives reds 0, 50, 100, 150, 200.
void qtColorChooser::createGradient(const GrowArray<LxRGBColor>& two) {
  MultiData steps("Gradation Steps", false);
  steps.value = MultiDataIntWithLimits{3, 3, 32};
  if (!runSingleMultiDataDialog(&steps, this, true)) return;
  const int n = std::get<MultiDataIntWithLimits>(steps.value).value;
  if (n < 3 || two.count != 2 || two.data[0] == two.data[1]) return;
  const LxRGBColor a = two.data[0];
  const LxRGBColor b = two.data[1];

  // A, then A + (B - A) x k / (n - 1) for the inner steps, then B.
  std::vector<LxRGBColor> run;
  run.push_back(a);
  for (int k = 1; k <= n - 2; ++k) {
    const float kf = static_cast<float>(k);
    const float last = static_cast<float>(n - 1);
    run.emplace_back(a.r + ((b.r - a.r) * kf) / last, a.g + ((b.g - a.g) * kf) / last,
                     a.b + ((b.b - a.b) * kf) / last, 255.0f);
  }
  run.push_back(b);

  // Scanning backwards leaves each index at the first entry equal to its end. The run goes where
  // the earlier end was, reversed when B comes first so it still starts with that end's colour;
  // with either end missing it is appended.
  int indexA = -1;
  int indexB = -1;
  for (int i = palette.count - 1; i >= 0; --i) {
    if (palette.data[i] == a) indexA = i;
    if (palette.data[i] == b) indexB = i;
  }
  int p = palette.count;
  if (indexA >= 0 && indexB >= 0 && indexA < indexB) {
    p = indexA;
  } else if (indexA >= 0 && indexB >= 0 && indexB < indexA) {
    p = indexB;
    std::reverse(run.begin(), run.end());
  }
  // Every entry equal to a run colour is removed, ends included, and p drops for each removal
  // before it. Example: X A Y B with n 3 and middle M: p 1, removing A and B leaves X Y with p 1,
  // and inserting gives X A M B Y.
  for (int i = 0; i < palette.count;) {
    if (std::find(run.begin(), run.end(), palette.data[i]) == run.end()) {
      ++i;
      continue;
    }
    palette.removeAt(i);
    if (i < p) --p;
  }
  for (size_t k = 0; k < run.size(); ++k) palette.insert(p + static_cast<int>(k), run[k]);
  setColor(run.front(), false);
  selection.count = 0;
  // The run's two ends, p and p + n - 1, become the selection; trimPalette then drops any index
  // beyond the limit.
  selection.add(p);
  selection.add(p + n - 1);
  trimPalette();
  emit paletteChanged();
  update();
}
