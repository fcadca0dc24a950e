/*
 * Builds a toolbar strip of ten radio-mode tool buttons, each grouped with the others, a pair of
 * preview buttons, a pixel-scale slider, width and height fields for the pixelized size, a grid
 * toggle and a background colour swatch, all children of `buttonRow`. Clicks, slider moves and
 * edits become controlChanged signals carrying a qtToolsWindowControlID, while the swatch asks for
 * a colour picker and the chooser slots copy the picked colour back. paintEvent tints the swatch
 * with the background colour in display space, and resizeEvent lays the row out and centres it.
 * setResolutionFields supplies the document size that typed sizes are clamped to.
 */
#include "interface/panels/qtToolsWindow.h"

#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "interface/widgets/NumberValidators.h"
#include "interface/widgets/NumericLineEdit.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "std_core/IntImage.h"
#include "std_core/StoreSample.h"

namespace {

// The mode argument of qtImageButton: push for the swatch, toggle for the grid and preview
// buttons, radio for the tools.
constexpr int kPushMode = 0;
constexpr int kToggleMode = 1;
constexpr int kRadioMode = 2;

// Gaps and field size in pixels, used by resizeEvent.
constexpr int kButtonGap = 2;
constexpr int kFieldGap = 4;
constexpr int kFieldWidth = 46;
constexpr int kFieldHeight = 26;

// ("button_fill", "up") gives ":/img/button_fill_up.png", a Qt resource path.
QString imagePath(const QString& name, const char* state) {
  return QStringLiteral(":/img/") + name + QLatin1Char('_') + QLatin1String(state) +
         QStringLiteral(".png");
}

// Places `widget` at x, centred vertically in a row `rowHeight` high, and
// returns the x just right of it.
int place(QWidget* widget, int x, int rowHeight) {
  // In a row 40 high a widget 26 high goes to y 7.
  widget->move(x, (rowHeight - widget->height()) / 2);
  return x + widget->width();
}

}  // namespace

qtToolsWindow::qtToolsWindow(QWidget* parent) : QWidget(parent) {
  // Registered so that signals carrying these types can pass through queued connections.
  qRegisterMetaType<qtToolsWindowControlID>("qtToolsWindowControlID");
  qRegisterMetaType<LxRGBColor>("LxRGBColor");

  setFocusPolicy(Qt::StrongFocus);
  // Every control is a child of this row, so resizeEvent centres them all by moving one widget.
  buttonRow = new QWidget(this);
  setStyleSheet(QStringLiteral("background-color:#282828;"));

  gridButton = makeButton(QStringLiteral("button_draw_grids"), kToggleMode,
                          QStringLiteral("Toggle the drawing of the pixel grid on and off."));
  connect(gridButton, &qtImageButton::buttonClicked, this, &qtToolsWindow::toolButtonPressed);

  // One image for both states; paintEvent tints both copies.
  const QString swatchPath = QStringLiteral(":/img/button_paint_color.png");
  backgroundColorButton = new qtImageButton(buttonRow, swatchPath, swatchPath, true, kPushMode);
  backgroundColorButton->setToolTip(QStringLiteral("Set the color of the background."));
  // Tinting writes new RGB under each pixel's alpha: that needs straight alpha.
  *backgroundColorButton->upImage =
      backgroundColorButton->upImage->convertToFormat(QImage::Format_ARGB32);
  *backgroundColorButton->downImage =
      backgroundColorButton->downImage->convertToFormat(QImage::Format_ARGB32);
  connect(backgroundColorButton, &qtImageButton::buttonClicked, this,
          &qtToolsWindow::toolButtonPressed);

  // Created in this order; laid out in the row order of resizeEvent.
  selectButton = makeButton(
      QStringLiteral("button_pointer"), kRadioMode,
      QStringLiteral("Select Tool. Use to pan the viewport and select layers by clicking on "
                     "them.\n Holding Alt while using other tools will also allow you to pan "
                     "the viewport."));
  areaSelectButton = makeButton(
      QStringLiteral("button_area"), kRadioMode,
      QStringLiteral("Area Select Tool. Use to select groups of pixels in the current raster "
                     "layer.\nHold Shift to add to the current selection, and Alt+Shift to "
                     "subtract.\nDouble click to select color islands. Click and drag inside "
                     "the selection\nto cut and move pixels (hold Shift to duplicate). Use the "
                     "right-click menu\nfor more selection options."));
  transformButton =
      makeButton(QStringLiteral("button_transform"), kRadioMode,
                 QStringLiteral("Transform Tool. Use to move, scale, and rotate layers."));
  eraseButton = makeButton(
      QStringLiteral("button_erase"), kRadioMode,
      QStringLiteral("Erase Tool. Use to erase pixels in the selected layer. Holding Alt+Shift "
                     "while\nusing the pencil or brush tools will perform erase as well. Use "
                     "right click\nto place anchor points for erasing straight lines."));
  fillButton = makeButton(
      QStringLiteral("button_fill"), kRadioMode,
      QStringLiteral("Fill Tool. Use to fill an area of identical pixels with a new color in "
                     "the\nselected layer. Holding Ctrl+Shift while using the pencil or brush "
                     "tools\nwill perfom a fill as well."));
  shapesButton = makeButton(QStringLiteral("button_rectangle"), kRadioMode,
                            QStringLiteral("Shapes Tool. Use to paint rectangles and "
                                           "circles.\nLong-press to switch shape modes."));
  brushButton = makeButton(
      QStringLiteral("button_paint"), kRadioMode,
      QStringLiteral("Brush Tool. Use to paint pixels in the selected layer.\nUse right click "
                     "to place anchor points for drawing straight lines."));
  maskedBrushButton = makeButton(
      QStringLiteral("button_mask_paint"), kRadioMode,
      QStringLiteral("Masked Brush Tool. Use to paint only over existing pixels in "
                     "the\nselected layer. Holding Ctrl while using the pencil or brush "
                     "tools\nwill perform a masked brush as well. Use right click to place "
                     "anchor\npoints for drawing straight lines."));
  pencilButton = makeButton(
      QStringLiteral("button_pencil"), kRadioMode,
      QStringLiteral("Pencil Tool. Use to paint lines at the width of the current pixelized "
                     "resolution.\nUse right click to place anchor points for drawing straight "
                     "lines."));
  curveButton = makeButton(
      QStringLiteral("button_curves"), kRadioMode,
      QStringLiteral("Curve Tool. Use to draw and adjust curves and shapes in vector layers."));

  shapesOverlay = new QImage(QStringLiteral(":/img/button_dropdown_overlay.png"));
  shapesButton->overlayImage = shapesOverlay;
  // Made without a parent, so it is a window of its own that the destructor deletes; it takes the
  // shapes button's mode.
  shapesPopup = new qtImageButton(nullptr, imagePath(QStringLiteral("button_ellipse"), "up"),
                                  imagePath(QStringLiteral("button_ellipse"), "down"), true,
                                  shapesButton->mode);
  // Tool tips have no frame on any desktop; saying so keeps the pop-up right
  // under the button on platforms that would frame it.
  shapesPopup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  // Starts hidden and is registered as a pop-up of the shapes button, with id 1 against the
  // button's 0.
  shapesPopup->hide();
  shapesPopup->buttonId = 1;
  shapesButton->buttonId = 0;
  shapesButton->popups.append(shapesPopup);

  // Each tool's group gets the nine other tools, and only the select tool starts down.
  qtImageButton* const tools[] = {
      selectButton, areaSelectButton, transformButton,   eraseButton,  fillButton,
      shapesButton, brushButton,      maskedBrushButton, pencilButton, curveButton};
  for (qtImageButton* tool : tools) {
    for (qtImageButton* other : tools)
      if (other != tool) tool->group.append(other);
    connect(tool, &qtImageButton::buttonClicked, this, &qtToolsWindow::toolButtonPressed);
    tool->down = tool == selectButton ? 1 : 0;
  }

  pixelPreviewButton = makeButton(QStringLiteral("button_pixel_preview"), kToggleMode,
                                  QStringLiteral("Toggle pixel preview mode on."));
  hdPreviewButton = makeButton(QStringLiteral("button_hd_preview"), kToggleMode,
                               QStringLiteral("Toggle pixel preview mode off."));
  // The preview buttons list each other as their group; pixel preview starts down, and
  // previewButtonPressed reads only its state.
  pixelPreviewButton->group.append(hdPreviewButton);
  hdPreviewButton->group.append(pixelPreviewButton);
  connect(pixelPreviewButton, &qtImageButton::buttonClicked, this,
          &qtToolsWindow::previewButtonPressed);
  connect(hdPreviewButton, &qtImageButton::buttonClicked, this,
          &qtToolsWindow::previewButtonPressed);
  pixelPreviewButton->down = 1;
  hdPreviewButton->down = 0;

  // The slider runs from 0 to 1 with both limits switched on at the ends of that range;
  // updateDisplay follows the settings.
  pixelScaleSlider = new qtSlider(buttonRow);
  pixelScaleSlider->minimum = 0.0f;
  pixelScaleSlider->maximum = 1.0f;
  pixelScaleSlider->lowerLimit = 0.0f;
  pixelScaleSlider->upperLimit = 1.0f;
  pixelScaleSlider->lowerLimitOn = true;
  pixelScaleSlider->upperLimitOn = true;
  pixelScaleSlider->updateDisplay();
  connect(pixelScaleSlider, &qtSlider::sliderChanged, this,
          &qtToolsWindow::pixelScaleSliderChanged);
  // Signal to signal: a slider edit starting emits pixelScaleControlAboutToChange, as typing in a
  // size field does.
  connect(pixelScaleSlider, &qtSlider::editingStarted, this,
          &qtToolsWindow::pixelScaleControlAboutToChange);

  sizeSeparatorLabel = new QLabel(QStringLiteral("x"), buttonRow);
  sizeSeparatorLabel->setStyleSheet(separatorStyle);
  sizeSeparatorLabel->adjustSize();

  // Both fields start at 1 to maxPixelizedSize, and setResolutionFields raises the bound to a
  // larger document side; only user edits (textEdited) reach lineEditEdited.
  pixelWidthField = createNumericLineEdit(buttonRow);
  pixelHeightField = createNumericLineEdit(buttonRow);
  widthValidator = createIntValidator(1, maxPixelizedSize, pixelWidthField);
  heightValidator = createIntValidator(1, maxPixelizedSize, pixelHeightField);
  pixelWidthField->setValidator(widthValidator);
  pixelHeightField->setValidator(heightValidator);
  connect(pixelWidthField, &QLineEdit::textEdited, this, &qtToolsWindow::lineEditEdited);
  connect(pixelHeightField, &QLineEdit::textEdited, this, &qtToolsWindow::lineEditEdited);
}

qtToolsWindow::~qtToolsWindow() {
  // The pop-up has no parent and the overlay is ours (the button only draws it).
  shapesButton->popups.clear();
  shapesButton->overlayImage = nullptr;
  delete shapesPopup;
  delete shapesOverlay;
}

qtImageButton* qtToolsWindow::makeButton(const QString& imageName, int mode,
                                         const QString& toolTip) {
  auto* button = new qtImageButton(buttonRow, imagePath(imageName, "up"),
                                   imagePath(imageName, "down"), true, mode);
  button->setToolTip(toolTip);
  return button;
}

void qtToolsWindow::setResolutionFields(int pixelWidth, int pixelHeight, int docWidth,
                                        int docHeight) {
  // The document size is kept for lineEditEdited's clamp; setText does not fire textEdited, so no
  // controlChanged follows here.
  documentWidth = docWidth;
  documentHeight = docHeight;
  pixelWidthField->setText(QString::number(pixelWidth));
  pixelHeightField->setText(QString::number(pixelHeight));
  // The larger of document side and maxPixelizedSize, so a document wider than maxPixelizedSize
  // still accepts its full width.
  widthValidator->setRange(1, std::max(docWidth, maxPixelizedSize));
  heightValidator->setRange(1, std::max(docHeight, maxPixelizedSize));
}

void qtToolsWindow::colorChooserDisconnecting() {}

void qtToolsWindow::lineEditEdited(QString) {
  // Only the two size fields are handled; the passed text is ignored and the field read instead.
  auto* field = qobject_cast<QLineEdit*>(sender());
  if (field != pixelWidthField && field != pixelHeightField) return;
  const bool isWidth = field == pixelWidthField;
  bool ok = false;
  const int typed = field->text().toInt(&ok, 10);
  const int limit = isWidth ? documentWidth : documentHeight;
  // Text that is no number counts as 0 and stays as typed; a value over the document's side is
  // replaced by it, so 1200 typed against a width of 800 shows 800.
  if ((ok ? typed : 0) > limit) field->setText(QString::number(limit));
  // The about-to-change signal precedes the change, on every edit, even one that leaves no number.
  emit pixelScaleControlAboutToChange();
  emit controlChanged(isWidth ? TOOLS_CONTROL_PIXELIZED_WIDTH : TOOLS_CONTROL_PIXELIZED_HEIGHT);
}

void qtToolsWindow::colorAboutToStartChanging() {
  emit controlAboutToStartChanging(TOOLS_CONTROL_BACKGROUND_COLOR);
}

void qtToolsWindow::paintColorChosen() { takeChooserColor(paintColor, TOOLS_CONTROL_PAINT_COLOR); }

void qtToolsWindow::colorChosen() {
  takeChooserColor(backgroundColor, TOOLS_CONTROL_BACKGROUND_COLOR);
}

void qtToolsWindow::takeChooserColor(LxRGBColor& target, qtToolsWindowControlID id) {
  // Nothing happens unless the call comes from a qtColorChooser's signal.
  auto* chooser = qobject_cast<qtColorChooser*>(sender());
  if (!chooser) return;
  // Alpha is forced opaque on the chooser's own colour as well as on the copy.
  chooser->color.a = 255.0f;
  target = chooser->color;
  // The repaint retints the swatch from backgroundColor.
  update();
  emit controlChanged(id);
}

void qtToolsWindow::toolButtonPressed() {
  // The sender is looked up in the table and the first match emits its id; the swatch is not
  // listed and instead asks for a picker with the current background colour.
  QObject* const from = sender();
  const struct {
    qtImageButton* button;
    qtToolsWindowControlID id;
  } controls[] = {
      {gridButton, TOOLS_CONTROL_GRID},
      {eraseButton, TOOLS_CONTROL_ERASE},
      {transformButton, TOOLS_CONTROL_TRANSFORM},
      {brushButton, TOOLS_CONTROL_BRUSH},
      {fillButton, TOOLS_CONTROL_FILL},
      {shapesButton, TOOLS_CONTROL_SHAPES},
      {maskedBrushButton, TOOLS_CONTROL_MASKED_BRUSH},
      {pencilButton, TOOLS_CONTROL_PENCIL},
      {curveButton, TOOLS_CONTROL_CURVE},
      {selectButton, TOOLS_CONTROL_SELECT},
      {areaSelectButton, TOOLS_CONTROL_AREA_SELECT},
  };
  for (const auto& control : controls) {
    if (from == control.button) {
      emit controlChanged(control.id);
      return;
    }
  }
  if (from == backgroundColorButton) emit requestColorPicker(this, backgroundColor);
}

void qtToolsWindow::pixelScaleSliderChanged() { emit controlChanged(TOOLS_CONTROL_PIXEL_SCALE); }

void qtToolsWindow::previewButtonPressed() {
  // Connected to both preview buttons; the pixel preview button's state after the click decides on
  // or off.
  emit controlChanged(pixelPreviewButton->down ? TOOLS_CONTROL_PIXEL_PREVIEW_ON
                                               : TOOLS_CONTROL_PIXEL_PREVIEW_OFF);
}

void qtToolsWindow::tintSwatchImage(QImage& image) const {
  // qRgb sets alpha to 255; the mask keeps only the RGB bits to merge.
  const QRgb rgb = qRgb(swatchPixel[0], swatchPixel[1], swatchPixel[2]) & 0x00ffffffu;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Each pixel keeps its alpha byte and takes the swatch's RGB: 0x80123456 with swatch (255, 0,
    // 0) becomes 0x80ff0000.
    for (int x = 0; x < image.width(); ++x) line[x] = (line[x] & 0xff000000u) | rgb;
  }
}

void qtToolsWindow::paintEvent(QPaintEvent*) {
  // The colour may come from preferences, documents or undo: out-of-range
  // values and NaN are clamped on the way to bytes.
  IntImage pixel(1, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  const uint8_t rgba[4] = {qb::storeByte(backgroundColor.r), qb::storeByte(backgroundColor.g),
                           qb::storeByte(backgroundColor.b), 255};
  pixel.setPixel(0, 0, rgba);
  convertImageToDisplay(pixel, colorProfile);
  for (int k = 0; k < 3; ++k) swatchPixel[k] = pixel.data[k];
  // Both images are tinted in place on every paint.
  tintSwatchImage(*backgroundColorButton->upImage);
  tintSwatchImage(*backgroundColorButton->downImage);

  // Drawing PE_Widget through the style is what lets the background-color style sheet paint this
  // QWidget subclass.
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void qtToolsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int H = height();
  const int W = width();
  // The row is as tall as the window, and place centres each control in that height.
  buttonRow->setFixedHeight(H);

  int x = 0;
  qtImageButton* const rowOrder[] = {selectButton, areaSelectButton,  transformButton, pencilButton,
                                     brushButton,  maskedBrushButton, fillButton,      shapesButton,
                                     eraseButton,  curveButton};
  // Ten tools, each followed by kButtonGap (2), then groupSpacing before the preview pair.
  for (qtImageButton* tool : rowOrder) x = place(tool, x, H) + kButtonGap;
  x += groupSpacing;
  x = place(hdPreviewButton, x, H) + kButtonGap;
  x = place(pixelPreviewButton, x, H) + kButtonGap;

  // The slider takes sliderWidth and keeps its own height.
  pixelScaleSlider->setSize(sliderWidth, pixelScaleSlider->height());
  x = place(pixelScaleSlider, x, H) + kButtonGap;

  // The fields are fixed at 46 x 26, with kFieldGap (4) on both sides of the "x".
  pixelWidthField->setFixedSize(kFieldWidth, kFieldHeight);
  x = place(pixelWidthField, x, H) + kFieldGap;
  x = place(sizeSeparatorLabel, x, H) + kFieldGap;
  pixelHeightField->setFixedSize(kFieldWidth, kFieldHeight);
  x = place(pixelHeightField, x, H);

  x += groupSpacing;
  x = place(gridButton, x, H) + kButtonGap;
  x = place(backgroundColorButton, x, H);

  // The row is exactly as wide as its contents and centred: a window 1000 wide and a row of 800
  // start the row at 100, while a narrower window gives a negative x and clips both ends.
  buttonRow->setFixedWidth(x);
  buttonRow->move((W - x) / 2, 0);
}
