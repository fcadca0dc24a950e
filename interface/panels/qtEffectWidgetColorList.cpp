/*
 * Runs a row that edits a list of colour swatches, alone or in pairs, optionally with add and menu
 * buttons and a caption. Swatch buttons and colours sit in parallel arrays (swatches/colors, plus
 * pairedSwatches/pairedColors when paired) that every insert, delete and move changes together at
 * the same index. A press selects a swatch, a drag over another moves it there, and a click on the
 * already selected swatch asks the holder for a colour picker whose result arrives in colorChosen.
 * Each edit ends by writing the whole list to a bound parameter with writeToParameter and emitting
 * colorsChanged, and paintEvent recolours swatch images only when their colour changed.
 */
#include "interface/panels/qtEffectWidgetColorList.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPolygon>
#include <QRegion>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "document/AppDocument.h"
#include "effects/EffectMath.h"
#include "fileio/PaletteFile.h"
#include "interface/widgets/ColorManagement.h"
#include "interface/widgets/DialogFunctions.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImage.h"
#include "interface/widgets/qtImageButton.h"
#include "std_core/LxParameter.h"
#include "std_core/StringFunctions.h"

namespace {

// The menu is built from these texts and menuTriggered matches actions by the same texts, so both
// places must keep using these constants.
const char* const kAddColor = "Add Color";
const char* const kDeleteColor = "Delete Color";
const char* const kClearColors = "Clear Colors";
const char* const kAddDocumentPalette = "Add Document Palette";
const char* const kImportPalette = "Import Palette...";

const LxRGBColor kBlack(0.0f, 0.0f, 0.0f, 255.0f);

// Linear search by pointer; returns -1 when the object is not in the list, which callers use to
// tell a main swatch from a paired one.
int indexOf(const GrowArray<qtImageButton*>& buttons, const QObject* button) {
  for (int i = 0; i < buttons.count; ++i) {
    if (buttons.data[i] == button) return i;
  }
  return -1;
}

// Moves the element at `from` to `to` (an index of the list before the move).
template <typename T>
void moveEntry(GrowArray<T>& list, int from, int to) {
  // The entry is copied before removeAt so it survives the removal. For example, moving from 0 to
  // 2 in [A,B,C] gives [B,C] and then [B,C,A].
  const T entry = list.data[from];
  list.removeAt(from);
  list.insert(to, entry);
}

// QRect::right() and bottom() are left+width-1 and top+height-1, so this is the centre pixel of
// the rectangle.
QPoint centreOf(const QRect& r) { return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2); }

// What a swatch's images were last recoloured for, kept in the button's
// buttonId (free for its owner): bit 30 marks a recoloured swatch, bits 24-29
// the colour management in force, bits 0-23 the colour's bytes.
int32_t tintKey(const LxRGBColor& color, const ColorProfileManager& manager) {
  // Each channel is stored as one byte. Two colours that round to the same bytes share a key and
  // are not recoloured again.
  const uint32_t rgb = (uint32_t(qb::storeByte(color.r)) << 16) |
                       (uint32_t(qb::storeByte(color.g)) << 8) | qb::storeByte(color.b);
  // The profile id and the validity flag are folded into six bits, so a change of colour
  // management changes the key and forces a recolour.
  const uint32_t management =
      (uint32_t(manager.getProfileId() * 2 + (manager.isValid() ? 1 : 0)) & 0x3Fu) << 24;
  // Bit 30 keeps every key distinct from the 0 that swatches are created with, so a new swatch is
  // always tinted on its first paint.
  return static_cast<int32_t>((1u << 30) | management | rgb);
}

}  // namespace

// Extensions are lower case and have no dot. readPaletteColors sends "qbp" to the palette reader
// and every other extension to the image reader.
GrowArray<GrowString> getPaletteImportExtensions() {
  GrowArray<GrowString> extensions;
  for (const char* e : {"qbp", "png", "gif", "tif", "tiff"}) extensions.add(GrowString(e));
  return extensions;
}

bool readPaletteColors(const std::string& path, GrowArray<LxRGBColor>& colors) {
  GrowArray<LxRGBColor> read;
  // The extension is lowered first, so "X.QBP" is also read as a palette file.
  const bool ok = toAsciiLower(getFileExtension(path)) == "qbp" ? readPaletteFile(path, read)
                                                                : paletteFromImageFile(path, read);
  // On a failed read, or a file with no colours, `colors` is left as it was.
  if (!ok || read.count == 0) return false;
  colors = read;
  return true;
}

qtEffectWidgetColorList::qtEffectWidgetColorList(QWidget* parent,
                                                 const GrowArray<LxRGBColor>& initialColors,
                                                 AppDocument* document, bool withButtons)
    : qtEffectWidget(parent) {
  // Registers LxRGBColor for Qt's meta-type system so it can travel in queued signals such as
  // requestColorPicker.
  qRegisterMetaType<LxRGBColor>("LxRGBColor");
  setupUi(withButtons, document);
  // Unbound rows use the same colour for both halves. addColor with index -1 appends.
  for (int i = 0; i < initialColors.count; ++i) addColor(initialColors[i], -1, initialColors[i]);
  repositionActiveIndicator();
}

qtEffectWidgetColorList::qtEffectWidgetColorList(QWidget* parent, LxParameter* parameter,
                                                 AppDocument* document)
    : qtEffectWidget(parent, parameter) {
  qRegisterMetaType<LxRGBColor>("LxRGBColor");
  const ColorListValData& data = parameter->getColorListValData();
  // Display hint 6 makes a paired list, where each entry has two halves and the parameter stores
  // them interleaved.
  paired = parameter->displayHint == 6;
  setupUi(data.editable, document);
  // The limits are set before the swatches are added, so addColor already refuses colours past
  // maxCount during this fill.
  minCount = data.minCount;
  maxCount = data.maxCount;
  // The caption is made only when the parameter carries this tag. Otherwise label stays null and
  // layoutForWidth leaves no room for it.
  for (const std::string& tag : parameter->tags) {
    if (tag == "TagShowColorListLabel") {
      label = new QLabel(QString::fromStdString(parameter->label), this);
      label->setStyleSheet(QStringLiteral("background:transparent;"));
      break;
    }
  }
  auto to255 = [](const DoubleColor& c) {
    return LxRGBColor(qb::colorTo255(c.r), qb::colorTo255(c.g), qb::colorTo255(c.b),
                      qb::colorTo255(c.a));
  };
  const std::vector<DoubleColor>& values = data.colors;
  // Values are read two at a time as main and paired colour. For five values, k takes 0 and 2,
  // giving two entries.
  if (paired) {
    // Whole pairs only: a trailing odd colour is dropped.
    for (size_t k = 0; k + 1 < values.size(); k += 2)
      addColor(to255(values[k]), -1, to255(values[k + 1]));
  } else {
    for (const DoubleColor& c : values) {
      const LxRGBColor color = to255(c);
      addColor(color, -1, color);
    }
  }
  repositionActiveIndicator();
}

// Only the arrays are emptied here. The swatch buttons are children of this widget, and Qt deletes
// them with it.
qtEffectWidgetColorList::~qtEffectWidgetColorList() {
  swatches.clear();
  colors.clear();
  pairedSwatches.clear();
  pairedColors.clear();
}

void qtEffectWidgetColorList::setupUi(bool withButtons, AppDocument* doc) {
  document = doc;
  if (withButtons) {
    // The add and menu buttons, with the menu, exist only when withButtons is true. Other code
    // checks these pointers for null before using them.
    addButton = new qtImageButton(this, QStringLiteral(":/img/button_add_color_up.png"),
                                  QStringLiteral(":/img/button_add_color_down.png"), true, 0);
    connect(addButton, &qtImageButton::buttonClicked, this,
            &qtEffectWidgetColorList::addColorButtonClicked);
    menuButton = new qtImageButton(this, QStringLiteral(":/img/button_menu_color_up.png"),
                                   QStringLiteral(":/img/button_menu_color_down.png"), true, 0);
    connect(menuButton, &qtImageButton::buttonClicked, this,
            &qtEffectWidgetColorList::menuButtonClicked);
    menu = new QMenu(this);
    menu->setStyleSheet(getMenuStyleSheet());
    for (const char* text :
         {kAddColor, kDeleteColor, kClearColors, kAddDocumentPalette, kImportPalette}) {
      menu->addAction(QString::fromUtf8(text));
    }
    connect(menu, &QMenu::triggered, this, &qtEffectWidgetColorList::menuTriggered);
  }
  // Made before any swatch, so the swatches lie above it and it shows as a
  // ring around the selected one.
  selectionIndicator = new qtImage(this, QStringLiteral(":/img/button_color_selector.png"), true);
  // The ring ignores the mouse, so presses pass through it to the swatch beneath.
  selectionIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Paired lists come out interleaved, as main, paired, main, paired, matching the order
// writeToParameter stores.
GrowArray<LxRGBColor> qtEffectWidgetColorList::getColors() const {
  GrowArray<LxRGBColor> out;
  for (int i = 0; i < colors.count; ++i) {
    out.add(colors[i]);
    if (paired) out.add(pairedColors[i]);
  }
  return out;
}

bool qtEffectWidgetColorList::addColor(const LxRGBColor& color, int index,
                                       const LxRGBColor& pairedColor) {
  // A maxCount below 1 means there is no limit. A full list returns false and creates nothing.
  if (maxCount >= 1 && colors.count >= maxCount) return false;
  if (paired) {
    std::printf("adding paired color %f %f %f\n", pairedColor.r, pairedColor.g, pairedColor.b);
  }
  const QString blank = QStringLiteral(":/img/button_color_blank.png");
  auto* swatch = new qtImageButton(this, blank, blank, true, 0);
  qtImageButton* second = paired ? new qtImageButton(this, blank, blank, true, 0) : nullptr;
  // An index out of range, including -1, appends. An index inside the list inserts before the
  // entry now at that index.
  const bool inside = index >= 0 && index < colors.count;
  const int at = inside ? index : colors.count;
  swatches.insert(at, swatch);
  colors.insert(at, color);
  if (paired) {
    pairedSwatches.insert(at, second);
    pairedColors.insert(at, pairedColor);
  }

  // Child widgets made after their parent is shown stay hidden until they are shown explicitly.
  swatch->show();
  if (paired) {
    const int w = swatch->width();
    const int h = swatch->height();
    // Paired swatches share one position. The first keeps the upper-left triangle and the second
    // the lower-right, with a 2-pixel gap along the diagonal.
    swatch->setMask(QRegion(QPolygon({QPoint(0, 0), QPoint(w - 2, 0), QPoint(0, h - 2)}),
                            Qt::OddEvenFill));
    second->setMask(
        QRegion(QPolygon({QPoint(w, 2), QPoint(2, h), QPoint(w, h)}), Qt::OddEvenFill));
    second->show();
  }
  update();
  for (qtImageButton* button : {swatch, second}) {
    if (!button) continue;
    connect(button, &qtImageButton::buttonClicked, this, &qtEffectWidgetColorList::colorClicked);
    connect(button, &qtImageButton::buttonPressed, this, &qtEffectWidgetColorList::colorPressed);
    // With clickOnPress off, buttonClicked comes on release. colorPressed therefore updates the
    // selection first, and a drag can happen in between.
    button->clickOnPress = false;
  }
  return true;
}

void qtEffectWidgetColorList::deleteColor(int index) {
  // The selection is not adjusted here, so callers must fix selectedIndex afterwards.
  if (index < 0 || index >= swatches.count) return;
  for (GrowArray<qtImageButton*>* list : {&swatches, &pairedSwatches}) {
    if (list == &pairedSwatches && !paired) continue;
    qtImageButton* button = list->data[index];
    // Clears lastClickedSwatch so colorChosen never compares against a deleted button.
    if (button == lastClickedSwatch) lastClickedSwatch = nullptr;
    delete button;
    list->removeAt(index);
  }
  colors.removeAt(index);
  if (paired) pairedColors.removeAt(index);
}

// Copies the entry at `index` and puts the copy right after it, returning the copy's index. For
// [A,B,C] and index 1, B is appended at 3 and moved to 2, giving [A,B,B,C] and returning 2.
int qtEffectWidgetColorList::duplicateColor(int index) {
  if (index >= 0 && index < colors.count) {
    const LxRGBColor color = colors[index];
    if (!addColor(color, -1, color)) return -1;
    const int last = colors.count - 1;
    moveEntry(swatches, last, index + 1);
    moveEntry(colors, last, index + 1);
    if (paired) {
      moveEntry(pairedSwatches, last, index + 1);
      moveEntry(pairedColors, last, index + 1);
    }
    return index + 1;
  }
  // A full list refuses the copy here too, and nothing is announced.
  if (!addColor(kBlack, -1, kBlack)) return -1;
  return colors.count - 1;
}

void qtEffectWidgetColorList::writeToParameter() {
  // Only a bound TYPE_COLOR_LIST parameter is written. Unbound rows keep their colours in the
  // widget, and holders read them with getColors.
  if (!parameter || parameter->myType != LxParameter::TYPE_COLOR_LIST) return;
  // Widget colours use 0-255 channels and the parameter uses 0-1, so 255 becomes 1.0 and 128
  // becomes about 0.502.
  const double scale = 1.0 / 255.0;
  auto toDouble = [scale](const LxRGBColor& c) {
    return DoubleColor(c.r * scale, c.g * scale, c.b * scale, c.a * scale);
  };
  std::vector<DoubleColor> values;
  values.reserve(static_cast<size_t>(colors.count) * (paired ? 2 : 1));
  for (int i = 0; i < colors.count; ++i) {
    values.push_back(toDouble(colors[i]));
    if (paired) values.push_back(toDouble(pairedColors[i]));
  }
  parameter->setColorListValColors(values);
}

// ---------------------------------------------------------------------------
// Selection and the colour chooser

void qtEffectWidgetColorList::repositionActiveIndicator() {
  if (selectedIndex >= 0 && selectedIndex < swatches.count) {
    const QPoint at = swatches.data[selectedIndex]->pos();
    // The ring is placed `margin` up and to the left of the swatch's corner. With no valid
    // selection it is hidden.
    selectionIndicator->move(at.x() - margin, at.y() - margin);
    selectionIndicator->show();
  } else {
    selectionIndicator->hide();
  }
}

void qtEffectWidgetColorList::colorPressed() {
  // Keeps the selection as it was before this press. colorClicked compares against it to tell a
  // second click on the selected swatch from a click that only selects.
  pressedFromIndex = selectedIndex;
  reorderSteps = 0;
  const QObject* button = sender();
  int i = indexOf(swatches, button);
  // A press on either half of a pair selects the same index.
  if (i < 0) i = indexOf(pairedSwatches, button);
  selectedIndex = i;
  repositionActiveIndicator();
}

void qtEffectWidgetColorList::colorClicked() {
  auto* swatch = qobject_cast<qtImageButton*>(sender());
  if (!swatch) return;
  // A right-button click opens the list's menu at the swatch's centre instead of the picker. Rows
  // without buttons have no menu, and nothing happens.
  if (swatch->rightButtonPressed) {
    if (menu) menu->popup(mapToGlobal(centreOf(swatch->geometry())));
    return;
  }
  lastClickedSwatch = swatch;
  // The picker opens only when the press left the selection unchanged. A first click on another
  // swatch, or a drag that moved the selection, only selects.
  if (pressedFromIndex != selectedIndex) return;
  const int i = indexOf(swatches, swatch);
  if (i >= 0 && i < colors.count) {
    emit requestColorPicker(this, colors[i]);
    return;
  }
  const int j = indexOf(pairedSwatches, swatch);
  if (j >= 0 && j < pairedColors.count) emit requestColorPicker(this, pairedColors[j]);
}

void qtEffectWidgetColorList::colorAboutToStartChanging() { emit aboutToChange(); }

void qtEffectWidgetColorList::colorChosen() {
  auto* chooser = qobject_cast<qtColorChooser*>(sender());
  if (!chooser) return;
  // The selection set on press still names the swatch being edited. If it was cleared, for example
  // by colorChooserDisconnecting, the chosen colour is dropped.
  if (selectedIndex < 0 || selectedIndex >= colors.count || selectedIndex >= swatches.count) return;
  // Alpha is forced to fully opaque before the colour is stored.
  chooser->color.a = 255.0f;
  // The paired half changes only when the last clicked button was a paired swatch. Otherwise the
  // main colour changes.
  if (paired && indexOf(pairedSwatches, lastClickedSwatch) >= 0) {
    pairedColors[selectedIndex] = chooser->color;
  } else {
    colors[selectedIndex] = chooser->color;
  }
  update();
  writeToParameter();
  emit colorsChanged();
}

void qtEffectWidgetColorList::colorChooserDisconnecting() {
  selectedIndex = -1;
  selectionIndicator->hide();
  update();
}

// ---------------------------------------------------------------------------
// Buttons and menu

void qtEffectWidgetColorList::addColorButtonClicked() {
  // Duplicates the selected entry beside it, or appends black when nothing is selected. It fails
  // only on a full list.
  const int i = duplicateColor(selectedIndex);
  if (i < 0) return;
  emit aboutToChange();
  // Pointing lastClickedSwatch at the main swatch means the picker's result goes to the main
  // colour of the new entry.
  lastClickedSwatch = swatches.data[i];
  selectedIndex = i;
  emit requestColorPicker(this, colors[i]);
  writeToParameter();
  emit colorsChanged();
  emit colorAdded(i);
  emit mayNeedResize();
  repositionActiveIndicator();
}

void qtEffectWidgetColorList::menuButtonClicked() {
  if (menu) menu->popup(mapToGlobal(centreOf(menuButton->geometry())));
}

// The action is identified by its text, so a menu entry whose text matches none of the constants
// does nothing.
void qtEffectWidgetColorList::menuTriggered(QAction* action) {
  const QString text = action->text();
  if (text == kAddColor) {
    addColorButtonClicked();
  } else if (text == kDeleteColor) {
    deleteSelectedColor();
  } else if (text == kClearColors) {
    clearColors();
  } else if (text == kAddDocumentPalette) {
    importDocumentPalette();
  } else if (text == kImportPalette) {
    importPaletteFile();
  }
}

void qtEffectWidgetColorList::deleteSelectedColor() {
  // The list never shrinks below minCount. A selectedIndex out of range makes deleteColor return
  // without removing anything.
  if (colors.count <= minCount) return;
  const int s = selectedIndex;
  deleteColor(s);
  emit aboutToChange();
  // The selection stays at the same position, or moves to the new last entry when the last one was
  // removed. An emptied list gives -1.
  selectedIndex = s < colors.count ? s : colors.count - 1;
  writeToParameter();
  emit colorsChanged();
  emit colorDeleted(s);
  emit mayNeedResize();
  repositionActiveIndicator();
}

void qtEffectWidgetColorList::clearColors() {
  emit aboutToChange();
  const int s = selectedIndex;
  while (colors.count > minCount) deleteColor(colors.count - 1);
  selectedIndex = colors.count - 1;
  writeToParameter();
  emit colorsChanged();
  emit colorDeleted(s);
  emit mayNeedResize();
  repositionActiveIndicator();
}

void qtEffectWidgetColorList::importDocumentPalette() {
  // A missing document and an empty document palette both only show a message.
  if (!document || document->palette.count == 0) {
    GrowArray<GrowString> buttons;
    showMessageDialog(parentWidget(),
                      GrowString("There are no colors currently in the document palette. Add "
                                 "some using the color chooser."),
                      buttons);
    return;
  }
  askAndImportColors(document->palette);
}

void qtEffectWidgetColorList::importPaletteFile() {
  const std::string path = openFileDialog(this, "Import Palette", "",
                                          toStdVector(getPaletteImportExtensions()));
  if (path.empty()) return;
  GrowArray<LxRGBColor> incoming;
  if (!readPaletteColors(path, incoming)) return;
  askAndImportColors(incoming);
}

void qtEffectWidgetColorList::askAndImportColors(const GrowArray<LxRGBColor>& incoming) {
  const int answer = showQuestionDialog(
      parentWidget(), "Do you want to append to or replace the current colors in this color list?",
      {"Append", "Replace"});
  // Answer 0 appends, and any other answer replaces.
  importColors(incoming, answer != 0);
}

void qtEffectWidgetColorList::importColors(const GrowArray<LxRGBColor>& incoming, bool replace) {
  emit aboutToChange();
  if (replace) {
    // Replacing removes every entry, even below minCount. The loop after the additions brings the
    // count back to minCount.
    for (int i = colors.count - 1; i >= 0; --i) deleteColor(i);
  }
  int taken = incoming.count;
  // The kMaxImportedColors cap applies only to lists without a maxCount. With a maxCount, addColor
  // stops taking colours once the list is full.
  if (maxCount < 1 && taken > kMaxImportedColors) {
    std::printf("palette import: took the first %d of %d colors\n", kMaxImportedColors,
                incoming.count);
    taken = kMaxImportedColors;
  }
  for (int i = 0; i < taken; ++i) addColor(incoming[i], -1, incoming[i]);
  while (colors.count < minCount) {
    // Short lists are padded with copies of their last colour, or with black when empty, and the
    // loop stops if addColor refuses.
    const LxRGBColor last = colors.count > 0 ? colors[colors.count - 1] : kBlack;
    if (!addColor(last, -1, last)) break;
  }
  // A selection that is still valid is kept. Otherwise the last entry is selected, or -1 when the
  // list is empty.
  if (selectedIndex < 0 || selectedIndex >= colors.count) selectedIndex = colors.count - 1;
  writeToParameter();
  emit colorsChanged();
  emit mayNeedResize();
  repositionActiveIndicator();
}

// ---------------------------------------------------------------------------
// Dragging, layout and painting

void qtEffectWidgetColorList::mousePressEvent(QMouseEvent* event) {
  // Starting a new press resets the count, so the next reorder announces aboutToChange once.
  // Ignoring the event passes it on to the parent.
  reorderSteps = 0;
  event->ignore();
}

void qtEffectWidgetColorList::mouseMoveEvent(QMouseEvent* event) {
  const int s = selectedIndex;
  if (s < 0 || s >= swatches.count) {
    event->ignore();
    return;
  }
  const QPoint p = event->localPos().toPoint();
  int t = -1;
  for (int i = 0; i < swatches.count; ++i) {
    // The target is the first other swatch whose rectangle contains the pointer. Over a gap, or
    // over the dragged swatch itself, nothing moves.
    if (i != s && swatches.data[i]->geometry().contains(p)) {
      t = i;
      break;
    }
  }
  if (t < 0) {
    event->ignore();
    return;
  }
  // A drag announces aboutToChange once, on its first step, so the holder takes a single undo step
  // for the whole drag.
  if (reorderSteps == 0) emit aboutToChange();
  ++reorderSteps;
  // For [A,B,C], dragging A from 0 over the swatch at 2 gives [B,C,A], and the selection follows
  // to 2.
  moveEntry(swatches, s, t);
  moveEntry(colors, s, t);
  if (paired) {
    moveEntry(pairedSwatches, s, t);
    moveEntry(pairedColors, s, t);
  }
  selectedIndex = t;
  // The row is laid out at once, so the next move tests against the swatches' new places.
  layoutForWidth(width());
  update();
  writeToParameter();
  emit colorsChanged();
  event->accept();
}

void qtEffectWidgetColorList::layoutForWidth(int width) {
  setFixedWidth(width);
  // Items flow left to right and wrap when one would pass width-margin. The add and menu buttons
  // come first, then the swatches.
  int x = margin;
  int y = margin;
  if (label) {
    label->move(0, margin);
    y = margin + label->height() + captionGap;
  }
  GrowArray<QWidget*> items;
  if (addButton) items.add(addButton);
  if (menuButton) items.add(menuButton);
  for (int i = 0; i < swatches.count; ++i) items.add(swatches.data[i]);

  int bottom = y;
  for (int i = 0; i < items.count; ++i) {
    QWidget* item = items.data[i];
    // For example, with width 100, margin 4, items 20 wide and a gap of 4, items go at x 4, 28, 52
    // and 76. The next one, at 100, would end at 120, past 96, so it wraps to x=4.
    if (x + item->width() > width - margin) {
      y += item->height() + itemGap;
      x = margin;
    }
    item->move(x, y);
    x += item->width() + itemGap;
    bottom = y + item->height();
  }
  // Paired halves sit exactly on their main swatch. Their masks split the shared square.
  for (int i = 0; i < pairedSwatches.count; ++i) pairedSwatches.data[i]->move(swatches.data[i]->pos());
  // The height ends one margin below the bottom of the last item placed. With no items it ends one
  // margin below the caption.
  setFixedHeight(margin + bottom);
  repositionActiveIndicator();
}

void qtEffectWidgetColorList::tintSwatch(qtImageButton* swatch, const LxRGBColor& color) {
  const ColorProfileManager& manager = globalColorProfileManager();
  const int32_t key = tintKey(color, manager);
  // buttonId holds the key from the last recolour, so an unchanged colour under the same colour
  // management costs nothing.
  if (swatch->buttonId == key) return;
  // The colour is converted for display under the current colour management, then applied to both
  // button images.
  const QRgb rgb = displayRgb(color.r, color.g, color.b, manager);
  tintImageKeepingAlpha(*swatch->upImage, rgb);
  tintImageKeepingAlpha(*swatch->downImage, rgb);
  swatch->buttonId = key;
}

void qtEffectWidgetColorList::paintEvent(QPaintEvent* event) {
  // Swatches are recoloured just before the base widget paints, so edits that only call update()
  // appear on the next paint.
  for (int i = 0; i < swatches.count; ++i) tintSwatch(swatches.data[i], colors[i]);
  for (int i = 0; i < pairedSwatches.count; ++i) tintSwatch(pairedSwatches.data[i], pairedColors[i]);
  QWidget::paintEvent(event);
}
