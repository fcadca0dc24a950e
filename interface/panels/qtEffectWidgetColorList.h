#pragma once

#include <string>

#include "interface/panels/LxRGBColorMetaType.h"
#include "interface/panels/qtEffectWidget.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/LxRGBColor.h"

class AppDocument;
class QAction;
class QMenu;
class qtImage;
class qtImageButton;

// A wrapping row of colour swatches, optionally behind an add button and a
// menu button, with a ring around the selected swatch. The user selects a
// swatch, clicks it again to recolour it in the colour chooser, adds a copy of
// it, deletes it, drags it to another place, clears the list or fills it from
// the document palette or a palette or image file.
//
// Bound to a TYPE_COLOR_LIST parameter, the row writes the whole list back
// after every change; unbound, its holder reads getColors(). In paired mode
// (parameters of display hint 6) each position holds two colours, shown as
// the two halves of the square split along a diagonal; the parameter then
// lists them alternately.
//
// The row opens no chooser itself: it asks with requestColorPicker, and the
// main window connects its chooser to the three chooser slots by signature.
class qtEffectWidgetColorList : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetColorList(QWidget* parent, const GrowArray<LxRGBColor>& colors,
                          AppDocument* document, bool withButtons);
  qtEffectWidgetColorList(QWidget* parent, LxParameter* parameter, AppDocument* document);
  ~qtEffectWidgetColorList() override;

  int itemGap = 5;     // between items and between rows
  int captionGap = 8;  // between the caption and the first row
  int margin = 2;      // left and top margin, below the last row, ring offset
  qtImageButton* addButton = nullptr;   // null without buttons
  qtImageButton* menuButton = nullptr;  // null without buttons
  QMenu* menu = nullptr;                // null without buttons
  qtImage* selectionIndicator = nullptr;
  GrowArray<qtImageButton*> swatches;
  GrowArray<LxRGBColor> colors;  // 0..255
  GrowArray<qtImageButton*> pairedSwatches;  // paired mode only
  GrowArray<LxRGBColor> pairedColors;        // paired mode only
  int selectedIndex = 0;     // outside the list: nothing selected
  int pressedFromIndex = 0;  // selectedIndex before the last press on a swatch
  qtImageButton* lastClickedSwatch = nullptr;
  int minCount = 0;   // deleting and clearing stop here
  int maxCount = -1;  // adding stops here; below 1: no limit
  int reorderSteps = 0;
  AppDocument* document = nullptr;  // whose palette "Add Document Palette" takes
  bool paired = false;
  QLabel* label = nullptr;  // only when the parameter asks for a caption

  // The most colours one import takes into a list without a maximum: every
  // colour of a photograph would make tens of thousands of swatches.
  static constexpr int kMaxImportedColors = 1024;

  // A copy of the list; in paired mode the two colours of each position
  // follow each other.
  GrowArray<LxRGBColor> getColors() const;
  // Adds a swatch before `index` (appends when index is outside the list);
  // false, doing nothing, when the list is full. No signal, no layout.
  bool addColor(const LxRGBColor& color, int index, const LxRGBColor& pairedColor);
  // Removes one position; no signal, the selection unchanged.
  void deleteColor(int index);
  // Puts a copy of the colour at `index` after it (opaque black at the end
  // when index is outside the list); the new index, or -1 when the list is full.
  int duplicateColor(int index);
  // Makes the add button, the menu button and the menu (withButtons) and the ring.
  void setupUi(bool withButtons, AppDocument* document);
  // Bound rows: the list into the parameter, whose change callback runs.
  void writeToParameter();
  // Puts `incoming` (not empty) into the list: appended, or in place of the
  // present colours when `replace`; topped up to minCount with copies of the
  // last colour; announced with aboutToChange, then written and reported.
  void importColors(const GrowArray<LxRGBColor>& incoming, bool replace);
  // Asks whether to append or replace, then importColors.
  void askAndImportColors(const GrowArray<LxRGBColor>& incoming);

  void layoutForWidth(int width) override;

 signals:
  void mayNeedResize();
  void requestColorPicker(QWidget* caller, LxRGBColor startColor);
  void colorsChanged();
  void colorAdded(int index);
  void colorDeleted(int index);
  void aboutToChange();

 public slots:
  void colorAboutToStartChanging();
  void colorChooserDisconnecting();
  // The sender is the colour chooser; its colour goes to the selected swatch.
  void colorChosen();
  void repositionActiveIndicator();

 private slots:
  void menuButtonClicked();
  void addColorButtonClicked();
  void colorPressed();
  void colorClicked();
  void menuTriggered(QAction* action);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void deleteSelectedColor();
  void clearColors();
  void importDocumentPalette();
  void importPaletteFile();
  // Recolours the swatch's images when the colour (or the display's colour
  // management) changed since they were last recoloured.
  void tintSwatch(qtImageButton* swatch, const LxRGBColor& color);
};

// The palette file types that can be imported: "qbp", "png", "gif", "tif",
// "tiff", in this order.
GrowArray<GrowString> getPaletteImportExtensions();

// The colours of a palette file ("qbp", in any case) or, for any other
// extension, the distinct colours of an image file. False when the file
// cannot be read or holds no colour.
bool readPaletteColors(const std::string& path, GrowArray<LxRGBColor>& colors);
