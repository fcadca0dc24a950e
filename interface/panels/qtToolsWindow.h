#pragma once

#include <QMetaType>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "interface/panels/LxRGBColorMetaType.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/LxRGBColor.h"

class QIntValidator;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QResizeEvent;
class qtImageButton;
class qtSlider;

// What a change signal of the tools panel is about.
enum qtToolsWindowControlID {
  TOOLS_CONTROL_PIXEL_SCALE = 0,
  TOOLS_CONTROL_PIXEL_PREVIEW_ON = 1,
  TOOLS_CONTROL_PIXEL_PREVIEW_OFF = 2,
  TOOLS_CONTROL_SELECT = 3,
  TOOLS_CONTROL_SHAPES = 4,
  TOOLS_CONTROL_ERASE = 5,
  TOOLS_CONTROL_FILL = 6,
  TOOLS_CONTROL_BRUSH = 7,
  TOOLS_CONTROL_PENCIL = 8,
  TOOLS_CONTROL_MASKED_BRUSH = 9,
  TOOLS_CONTROL_TRANSFORM = 10,
  TOOLS_CONTROL_CURVE = 11,
  TOOLS_CONTROL_PAINT_COLOR = 12,
  TOOLS_CONTROL_BACKGROUND_COLOR = 13,
  TOOLS_CONTROL_PIXELIZED_WIDTH = 14,
  TOOLS_CONTROL_PIXELIZED_HEIGHT = 15,
  TOOLS_CONTROL_GRID = 16,
  TOOLS_CONTROL_AREA_SELECT = 17,
};
Q_DECLARE_METATYPE(qtToolsWindowControlID)

// The tools panel: one row, centred, of the ten tool buttons, the pixel / HD
// preview pair, the pixel-scale slider, the pixelized width and height fields,
// the pixel-grid toggle and the workspace background-colour swatch.
//
// The panel changes no document: each user action becomes controlChanged (or
// requestColorPicker) and the main window carries it out, reading and writing
// the public members below directly (writing a button's `down` emits nothing;
// the writer repaints it and, for a tool button, clears the rest of the group).
class qtToolsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit qtToolsWindow(QWidget* parent);
  ~qtToolsWindow() override;

  int32_t sliderWidth = 100;
  int32_t groupSpacing = 24;
  int32_t maxPixelizedSize = 100000;
  QString separatorStyle = QStringLiteral("color:#505050");
  // The swatch colour as shown: the background colour converted to the display.
  uint8_t swatchPixel[3] = {0, 0, 0};
  // Id 0 (no conversion) until the main window applies its choice.
  ColorProfileManager colorProfile{0};
  qtImageButton* gridButton = nullptr;
  qtImageButton* backgroundColorButton = nullptr;
  // The workspace background colour, shown on backgroundColorButton.
  LxRGBColor backgroundColor{0.0f, 0.0f, 0.0f, 255.0f};
  qtImageButton* pixelPreviewButton = nullptr;
  qtImageButton* hdPreviewButton = nullptr;
  // The pixel scale, 0..1.
  qtSlider* pixelScaleSlider = nullptr;
  qtImageButton* transformButton = nullptr;
  qtImageButton* eraseButton = nullptr;
  qtImageButton* fillButton = nullptr;
  qtImageButton* brushButton = nullptr;
  qtImageButton* maskedBrushButton = nullptr;
  qtImageButton* pencilButton = nullptr;
  qtImageButton* curveButton = nullptr;
  qtImageButton* selectButton = nullptr;
  qtImageButton* areaSelectButton = nullptr;
  // Its buttonId is the shape mode: 0 rectangle, 1 circle (chosen from its pop-up).
  qtImageButton* shapesButton = nullptr;
  // A copy of the main colour chooser's colour.
  LxRGBColor paintColor{255.0f, 255.0f, 0.0f, 255.0f};
  QLabel* sizeSeparatorLabel = nullptr;
  QLineEdit* pixelWidthField = nullptr;
  QLineEdit* pixelHeightField = nullptr;
  // The document size last given to setResolutionFields: the fields' upper clamp.
  int32_t documentWidth = 0;
  int32_t documentHeight = 0;
  // Holds every control; centred in the panel by resizeEvent.
  QWidget* buttonRow = nullptr;

  // Writes the pixelized size into the fields and bounds their validators by
  // the larger of the document side and maxPixelizedSize. Emits nothing.
  void setResolutionFields(int pixelWidth, int pixelHeight, int docWidth, int docHeight);

 signals:
  // Never emitted by the panel itself.
  void changedDrawing();
  void controlChanged(qtToolsWindowControlID which);
  // Only for the background colour: its pop-up chooser starts an edit.
  void controlAboutToStartChanging(qtToolsWindowControlID which);
  void requestColorPicker(QWidget* caller, LxRGBColor startColor);
  // Before a slider edit or a size-field edit changes the pixelized size.
  void pixelScaleControlAboutToChange();

  // The main window connects the colour choosers to these by signature.
 private slots:
  void colorChooserDisconnecting();
  void lineEditEdited(QString text);
  void colorAboutToStartChanging();
  void paintColorChosen();
  void colorChosen();
  void toolButtonPressed();
  void pixelScaleSliderChanged();
  void previewButtonPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The sending colour chooser's colour, made opaque, into `target`; then
  // repaints and announces `id`.
  void takeChooserColor(LxRGBColor& target, qtToolsWindowControlID id);
  qtImageButton* makeButton(const QString& imageName, int mode, const QString& toolTip);
  // The RGB of every pixel of `image` becomes swatchPixel; alpha stays.
  void tintSwatchImage(QImage& image) const;

  // One per field, re-ranged by setResolutionFields.
  QIntValidator* widthValidator = nullptr;
  QIntValidator* heightValidator = nullptr;
  // The shapes button's pop-up (the ellipse) and its overlay image.
  qtImageButton* shapesPopup = nullptr;
  QImage* shapesOverlay = nullptr;
};
