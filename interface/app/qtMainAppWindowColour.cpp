// The pop-up colour chooser, the screen colour dropper and the palette
// commands of the Tools menu, with palette export and import.
//
// Everything here works in the panel container's coordinates: the pop-up,
// the close button and the dropper are its children, the grab is the
// container rendered at its own size, and pointer positions are mapped into
// it before any pixel is read.
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "document/AppDocument.h"
#include "fileio/PaletteColors.h"
#include "fileio/PaletteEdits.h"
#include "fileio/PaletteExport.h"
#include "fileio/PaletteFile.h"
#include "interface/app/ColorPopupPlacement.h"
#include "interface/app/DropperPixel.h"
#include "interface/app/PanelLayout.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtEffectWidgetColorList.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtLambdaEventFilter.h"
#include "interface/widgets/qtWidgetDivider.h"
#include "std_core/IntImage.h"
#include "std_core/MultiData.h"
#include "std_core/StringFunctions.h"

namespace {

const char* const kGradientRefusal =
    "You must select two colors in your color palette to make a palette gradient between those "
    "colors.";
const char* const kClearQuestion =
    "Are you sure you want to clear all colors from your palette? This action cannot be undone.";
const char* const kAddDocumentColorsQuestion =
    "Do you want to replace the existing color palette or append the added colors to the "
    "existing palette?";
const char* const kImportQuestion =
    "Do you want to replace the existing color palette or append the imported color palette to "
    "the existing palette?";
const char* const kEmptyExportRefusal = "You do not have any colors in your palette to export.";
const char* const kExportFailure = "Cannot save the palette file.";
const char* const kPictureTooLarge =
    "This image is too large to take a palette from (more than 4096 x 4096 pixels).";

// The export form's choices; the swatch size of each (0: the palette file).
const char* const kExportFormats[] = {"Native (.qbp)", "PNG Image", "PNG Image (8X)",
                                      "PNG Image (32X)"};
const int kExportSwatchSizes[] = {0, 1, 8, 32};

bool isEmpty(const GrowString& text) { return text.getCString()[0] == '\0'; }

// A chooser's palette replaced wholesale, as every owner of a chooser does
// it: the first maxPaletteIndex + 1 colours, the selection emptied, then
// announced and repainted.
void replaceChooserPalette(qtColorChooser& chooser, const GrowArray<LxRGBColor>& colors) {
  chooser.palette =
      mergePaletteColors(GrowArray<LxRGBColor>(), colors, false, chooser.maxPaletteIndex + 1);
  chooser.selection.clear();
  emit chooser.paletteChanged();
  chooser.update();
}

}  // namespace

qtColorChooser* qtMainAppWindow::activeColorChooser() const {
  return colorPopup != nullptr ? colorPopup : colorChooser;
}

// The pop-up.

void qtMainAppWindow::showColorPickerPopup(QWidget* caller, LxRGBColor startColor) {
  // A pop-up still open goes without giving its palette back.
  delete colorPopup;
  colorPopup = nullptr;
  colorPopupCloseButton->raise();
  colorPopupCloseButton->show();

  qtColorChooser* popup = new qtColorChooser(panelContainer);
  colorPopup = popup;
  popup->movable = true;
  popup->colorProfile.setColorProfile(workingProfileId);
  replaceChooserPalette(*popup, colorChooser->palette);
  popup->resize(colorChooser->size());

  QRect requester;
  if (caller != nullptr) {
    const QPoint corner = panelContainer->isAncestorOf(caller)
                              ? caller->mapTo(panelContainer, QPoint(0, 0))
                              : panelContainer->mapFromGlobal(caller->mapToGlobal(QPoint(0, 0)));
    requester = QRect(corner, caller->size());
  }
  popup->move(colorPopupPosition(colorPopupPos, popup->size(), panelContainer->size(), requester,
                                 panelDivider->x(), toolsWindow->geometry().bottom()));
  popup->raise();
  popup->show();

  if (caller != nullptr) {
    QObject::connect(popup, SIGNAL(editingStarted()), caller, SLOT(colorAboutToStartChanging()));
    QObject::connect(popup, SIGNAL(colorChanged()), caller, SLOT(colorChosen()));
    QObject::connect(popup, SIGNAL(disconnecting()), caller, SLOT(colorChooserDisconnecting()));
  }
  QObject::connect(popup, &qtColorChooser::requestDropperInput, this,
                   [this]() { startColorDropper(); });
  // A new row of swatches gets room, as the docked chooser gets it from the
  // panel layout.
  QObject::connect(popup, &qtColorChooser::paletteChanged, this, [popup]() {
    popup->resize(popup->width(),
                  std::max(popup->height(),
                           chooserHeightForPalette(popup->width(), popup->margin, popup->gap,
                                                   popup->swatchSize, popup->palette.count)));
  });
  popup->setColor(startColor, false);
  popup->setStyleSheet(popupStyleSheet(true));
}

void qtMainAppWindow::colorPopupCloseClicked() {
  if (colorPopup != nullptr) {
    colorPopupPos = colorPopup->pos();
    // The docked chooser's announcement carries the palette into the
    // document and lays the column out again.
    replaceChooserPalette(*colorChooser, colorPopup->palette);
    delete colorPopup;
  }
  colorPopup = nullptr;
  colorPopupCloseButton->hide();
}

// The dropper.

void qtMainAppWindow::startColorDropper() {
  if (dropperMouseFilter == nullptr) {
    // The dropper covers the container; its presses and moves are the
    // pick's, in its (the container's) coordinates.
    dropperMouseFilter = new qtLambdaEventFilter(colorDropper, [this](QObject*, QEvent* event) {
      const QEvent::Type type = event->type();
      if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove) return false;
      const QPointF at = static_cast<QMouseEvent*>(event)->localPos() + QPointF(colorDropper->pos());
      if (type == QEvent::MouseButtonPress) {
        dropperPressedAt(at);
      } else {
        dropperMovedAt(at);
      }
      return true;
    });
    colorDropper->installEventFilter(dropperMouseFilter);
  }
  // A pick already under way is grabbed again, without its magnifier.
  colorDropper->hide();

  // The canvas without its tool overlay, in the document's own colours.
  const bool toolsHidden = canvas->toolManager->isHidden();
  canvas->dropperCapture = true;
  canvas->toolManager->hide();
  canvas->updateDisplay(false, nullptr);
  const int scheme = colorManagementScheme;
  setColorManagementScheme(0);

  // QWidget::render draws the widgets themselves (no screen capture), at
  // device-pixel ratio 1, so image pixels and event positions coincide.
  QImage grab(panelContainer->size(), QImage::Format_RGB32);
  grab.setDevicePixelRatio(1.0);
  grab.fill(Qt::black);
  panelContainer->render(&grab, QPoint(0, 0), QRegion(),
                         QWidget::DrawWindowBackground | QWidget::DrawChildren);

  canvas->dropperCapture = false;
  if (!toolsHidden) canvas->toolManager->show();
  setColorManagementScheme(scheme);
  canvas->updateDisplay(false, nullptr);

  colorDropper->screenImage = grab;
  colorDropper->updateAt(dropperPixelPosition(panelContainer->mapFromGlobal(QCursor::pos())));
  setMouseTracking(true);
  setFocus(Qt::OtherFocusReason);
  colorDropper->show();
  colorDropper->raise();
}

void qtMainAppWindow::dropperPressedAt(QPointF position) {
  if (!colorDropper->isVisible()) return;
  LxRGBColor picked;
  // A press off the grabbed image (the window changed size meanwhile) ends
  // the pick without a colour.
  if (dropperColorAt(colorDropper->screenImage, position, picked)) {
    activeColorChooser()->setColor(picked, true);
  }
  endColorDropper();
}

void qtMainAppWindow::dropperMovedAt(QPointF position) {
  if (!colorDropper->isVisible()) return;
  colorDropper->updateAt(dropperPixelPosition(position));
}

void qtMainAppWindow::mousePressEvent(QMouseEvent* event) {
  if (!colorDropper->isVisible()) {
    QMainWindow::mousePressEvent(event);
    return;
  }
  dropperPressedAt(event->localPos() - QPointF(panelContainer->pos()));
  event->accept();
}

void qtMainAppWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!colorDropper->isVisible()) {
    QMainWindow::mouseMoveEvent(event);
    return;
  }
  dropperMovedAt(event->localPos() - QPointF(panelContainer->pos()));
  event->accept();
}

// Palette commands.

void qtMainAppWindow::addCurrentColorToPalette() {
  qtColorChooser* chooser = activeColorChooser();
  LxRGBColor color = chooser->color;
  if (colorDropper->isVisible()) {
    // The pixel under the pointer; the dropper stays open. Off the image
    // (the pointer outside the window) nothing is added.
    const QPointF at = panelContainer->mapFromGlobal(QCursor::pos());
    if (!dropperColorAt(colorDropper->screenImage, at, color)) return;
  }
  chooser->addColorToPalette(color);
}

void qtMainAppWindow::removeCurrentColorFromPalette() {
  colorChooser->removeCurrentColorFromPalette();
}

void qtMainAppWindow::nextPaletteColor() { stepPaletteColor(true); }

void qtMainAppWindow::previousPaletteColor() { stepPaletteColor(false); }

void qtMainAppWindow::stepPaletteColor(bool forward) {
  qtColorChooser* chooser = activeColorChooser();
  const int found = findPaletteColorByWholeRgb(chooser->palette, chooser->color);
  chooser->selection.clear();
  const int index = steppedPaletteIndex(found, chooser->palette.count, forward);
  if (index < 0) {
    chooser->update();
    return;
  }
  // With signals, as a pick by hand: the listeners take the colour.
  chooser->setColor(chooser->palette[index], true);
}

void qtMainAppWindow::makePaletteGradient() {
  const GrowArray<LxRGBColor>& palette = colorChooser->palette;
  const GrowArray<int>& selection = colorChooser->selection;
  GrowArray<LxRGBColor> ends;
  if (selection.count == 2 && selection[0] >= 0 && selection[0] < palette.count &&
      selection[1] >= 0 && selection[1] < palette.count) {
    ends.add(palette[selection[0]]);
    ends.add(palette[selection[1]]);
  } else if (palette.count == 2) {
    ends = palette;
  } else {
    GrowArray<GrowString> ok;
    ok.add(GrowString("OK"));
    prompts->message(this, GrowString(kGradientRefusal), ok);
    return;
  }
  colorChooser->createGradient(ends);
}

bool qtMainAppWindow::askReplaceOrAppend(const char* question, bool& append) {
  append = false;
  if (colorChooser->palette.count == 0) return true;
  const int answer = prompts->question(this, question, {"Replace", "Append", "Cancel"});
  if (answer != 0 && answer != 1) return false;
  append = answer == 1;
  return true;
}

void qtMainAppWindow::addAllDocumentColorsToPalette() {
  bool append = false;
  if (!askReplaceOrAppend(kAddDocumentColorsQuestion, append)) return;
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  // The document as the pixel preview shows it: pixelized, effects applied,
  // each layer at its own current frame.
  const int width = document->pixelPreview ? document->pixelWidth : document->width;
  const int height = document->pixelPreview ? document->pixelHeight : document->height;
  if (width < 1 || height < 1) return;
  IntImage image(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  document->renderFrame(&image, true, DocumentLayer::FrameParameters{-1, 0.0f}, nullptr);
  GrowArray<LxRGBColor> colors;
  collectImageColors(image, colors);  // none found: colors stays empty
  setDocumentPalette(sortPaletteColors(colors), append);
}

void qtMainAppWindow::autoSortPalette() {
  replaceChooserPalette(*colorChooser, sortPaletteColors(colorChooser->palette));
}

void qtMainAppWindow::clearPalette() {
  if (prompts->question(this, kClearQuestion, {"Continue", "Cancel"}) != 0) return;
  replaceChooserPalette(*colorChooser, GrowArray<LxRGBColor>());
}

void qtMainAppWindow::setDocumentPalette(const GrowArray<LxRGBColor>& colors, bool append) {
  replaceChooserPalette(*colorChooser,
                        mergePaletteColors(colorChooser->palette, colors, append,
                                           colorChooser->maxPaletteIndex + 1));
}

// Palette files.

void qtMainAppWindow::exportColorPalette() {
  GrowArray<GrowString> ok;
  ok.add(GrowString("OK"));
  const GrowArray<LxRGBColor> palette = colorChooser->palette;
  if (palette.count == 0) {
    prompts->message(this, GrowString(kEmptyExportRefusal), ok);
    return;
  }
  MultiData format("Palette File Format", false);
  format.value = MultiDataStringArray{
      std::vector<std::string>(std::begin(kExportFormats), std::end(kExportFormats)), 0};
  if (prompts->singleMultiData(&format, this, false) != 1) return;
  const int index = std::clamp(std::get<MultiDataStringArray>(format.value).index, 0, 3);

  const GrowString folder = preferences.getString("LastSaveDirectory", "", false);
  const GrowString path = prompts->saveFile(this, GrowString("Export Palette"), folder,
                                            GrowString(index == 0 ? "qbp" : "png"));
  if (isEmpty(path)) return;
  // The path as chosen: its extension decides the picture's type.
  const bool written =
      index == 0 ? writePaletteFile(path.getCString(), palette)
                 : writePaletteSwatchImage(path.getCString(), palette, kExportSwatchSizes[index]);
  preferences.setString("LastSaveDirectory", path.getDirectory(), false);
  if (!written) prompts->message(this, GrowString(kExportFailure), ok);
}

void qtMainAppWindow::importColorPalette() {
  bool append = false;
  if (!askReplaceOrAppend(kImportQuestion, append)) return;
  const GrowString folder = preferences.getString("LastLoadDirectory", "", false);
  const GrowString path =
      chooseFileToOpen(GrowString("Import Palette"), folder, getPaletteImportExtensions());
  if (isEmpty(path)) return;
  const std::string file = path.getCString();
  GrowArray<LxRGBColor> colors;
  bool tooLarge = false;
  // A palette file by its extension in any case; anything else is a picture
  // whose colours are taken in the order first met.
  const bool read = toAsciiLower(getFileExtension(file)) == "qbp"
                        ? readPaletteFile(file, colors)
                        : paletteFromImageFile(file, colors, &tooLarge);
  preferences.setString("LastLoadDirectory", path.getDirectory(), false);
  if (read) {
    setDocumentPalette(colors, append);
  } else if (tooLarge) {
    GrowArray<GrowString> ok;
    ok.add(GrowString("OK"));
    prompts->message(this, GrowString(kPictureTooLarge), ok);
  }
}
