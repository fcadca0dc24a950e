/*
 * Builds the layer panel: a row of layer toggles, blend mode and opacity rows, stroke and fill
 * controls for vector frames, an Add Effect button, and one qtLayerEffect panel per effect of the
 * current layer, all stacked inside a scroll container. refresh decides from the current layer's
 * type which controls are enabled and shown, rebuilds the effect panels and then calls
 * layoutWidgets, which places every shown control top to bottom and sets the container height.
 * Every control's signal reaches a slot here that pushes an undo step before it writes into the
 * layer, effect or vector frame, then emits changedDrawing. effectWidgets[i] always shows
 * layer->effects[i]: rebuilds create panels in the layer's order, and drags swap both lists
 * together.
 */
#include "interface/panels/qtLayerEffectsWindow.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "document/undo/LayerUndoRecording.h"
#include "effects/EffectMath.h"
#include "effects/EffectRegistry.h"
#include "effects/ImageEffect.h"
#include "interface/panels/qtEffectWidget.h"
#include "interface/panels/qtLayerEffect.h"
#include "interface/widgets/ColorManagement.h"
#include "interface/widgets/DialogFunctions.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtCustomScrollArea.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"

namespace {

// Combo box entries in index order; the chosen index is what refresh reads from and
// layerPropertyButtonClicked writes to layer->blendMode.
const char* const kBlendModeNames[12] = {"Standard", "Screen",    "Overlay",    "Hue",
                                         "Add",      "Multiply",  "Soft Light", "Hard Light",
                                         "Darken",   "Lighten",   "Erase",      "Opacity Mask"};

// Effects listed under "Image Conversion" by type id: Auto Gradation, Auto
// Palette, Disable Partial Alpha.
bool isImageConversion(int typeId) { return typeId == 6 || typeId == 26 || typeId == 1; }

// Converts each channel with qb::colorTo255; used to seed the colour picker with a swatch's
// current colour.
LxRGBColor to255(const DoubleColor& c) {
  return LxRGBColor(qb::colorTo255(c.r), qb::colorTo255(c.g), qb::colorTo255(c.b),
                    qb::colorTo255(c.a));
}

// Tints both the up and down images of a swatch with the display-managed RGB of the colour, so it
// looks the same pressed or not.
void tintSwatch(qtImageButton* swatch, const DoubleColor& c) {
  const QRgb rgb = displayRgb(qb::colorTo255(c.r), qb::colorTo255(c.g), qb::colorTo255(c.b),
                              globalColorProfileManager());
  tintImageKeepingAlpha(*swatch->upImage, rgb);
  tintImageKeepingAlpha(*swatch->downImage, rgb);
  swatch->update();
}

}  // namespace

qtLayerEffectsWindow::qtLayerEffectsWindow(QWidget* parent) : QWidget(parent) {
  scrollArea = new qtCustomScrollArea(this);
  scrollArea->setWidgetResizable(true);
  scrollArea->setFrameShape(QFrame::NoFrame);
  connect(scrollArea, &qtCustomScrollArea::resizedViewport, this,
          &qtLayerEffectsWindow::scrollContainerAdjustedSize);
  scrollContainer = new QWidget();
  scrollArea->setWidget(scrollContainer);

  // Each entry makes one toggle button from its image base name, stores it in the named field and
  // lists it in propertyButtons, whose order is the left-to-right order layoutWidgets uses.
  const struct {
    qtImageButton** field;
    const char* name;
    const char* tip;
  } toggles[] = {
      {&fxChildrenButton, "fxchild", "Apply effects to children layers."},
      {&maskButton, "mask", "Mask layer to parent layer pixels."},
      {&referenceButton, "reference",
       "Make this layer a non-pixelized, non-exported reference layer."},
  };
  for (const auto& t : toggles) {
    const QString base = QStringLiteral(":/img/button_layer_%1_").arg(QString::fromUtf8(t.name));
    auto* button = new qtImageButton(scrollContainer, base + "up.png", base + "down.png", true, 1);
    button->setToolTip(QString::fromUtf8(t.tip));
    *t.field = button;
    propertyButtons.push_back(button);
    connect(button, &qtImageButton::buttonPressed, this,
            &qtLayerEffectsWindow::layerPropertyButtonClicked);
  }

  // Items are added in kBlendModeNames order, so the combo index equals the blend mode value.
  blendModeDropdown = new qtEffectWidgetDropdown(scrollContainer, "Blend Mode");
  for (const char* name : kBlendModeNames) blendModeDropdown->comboBox->addItem(name);
  connect(blendModeDropdown, &qtEffectWidgetDropdown::choiceChanged, this,
          &qtLayerEffectsWindow::layerPropertyButtonClicked);

  const QString blank = QStringLiteral(":/img/button_color_blank.png");
  strokeCheckmark = new qtEffectWidgetCheckmark(scrollContainer, "Stroke", false);
  strokeColorButton = new qtImageButton(scrollContainer, blank, blank, true, 0);
  fillCheckmark = new qtEffectWidgetCheckmark(scrollContainer, "Fill", false);
  fillColorButton = new qtImageButton(scrollContainer, blank, blank, true, 0);
  // Every layer control here reports to layerPropertyButtonClicked, which tells them apart by
  // sender().
  for (qtEffectWidgetCheckmark* check : {strokeCheckmark, fillCheckmark}) {
    connect(check, &qtEffectWidgetCheckmark::checkToggled, this,
            &qtLayerEffectsWindow::layerPropertyButtonClicked);
  }
  for (qtImageButton* swatch : {strokeColorButton, fillColorButton}) {
    connect(swatch, &qtImageButton::buttonPressed, this,
            &qtLayerEffectsWindow::layerPropertyButtonClicked);
  }

  // Range and both hard limits are 0 to 1, matching layer->opacity; 1 is the value shown before
  // any layer is read.
  opacitySlider = new qtEffectWidgetSlider(scrollContainer, "Opacity");
  qtSlider* slider = opacitySlider->slider;
  slider->minimum = 0.0f;
  slider->maximum = 1.0f;
  slider->lowerLimit = 0.0f;
  slider->upperLimit = 1.0f;
  slider->lowerLimitOn = true;
  slider->upperLimitOn = true;
  slider->updateDisplay();
  slider->setValue(1.0f);
  // editingStarted pushes one undo step before the edit, and each sliderChanged afterwards only
  // writes the value.
  connect(opacitySlider, &qtEffectWidgetSlider::editingStarted, this,
          &qtLayerEffectsWindow::opacitySliderAboutToChange);
  connect(opacitySlider, &qtEffectWidgetSlider::sliderChanged, this,
          &qtLayerEffectsWindow::opacitySliderChanged);

  // Made before any effect panel, so that it lies beneath them.
  selectionHighlight = new QWidget(scrollContainer);
  selectionHighlight->setStyleSheet(QStringLiteral("background-color:#444444;"));
  selectionHighlight->hide();

  // The prototypes point into the registry's own array; at most its first 22 entries are offered.
  const GrowArray<ImageEffect*>& registry = effectRegistry();
  effectPrototypes = registry.data;
  effectPrototypeCount = std::min(22, registry.count);

  addEffectButton = createTextButton(scrollContainer, QStringLiteral("Add Effect"));
  connect(addEffectButton, &qtImageButton::buttonClicked, this,
          &qtLayerEffectsWindow::addEffectButtonClicked);

  // Must follow the prototype setup, since the menu is built from effectPrototypes.
  buildAddEffectMenu();

  setStyleSheet(QStringLiteral("background-color:#303030;"));

  effectContextMenu = new QMenu(this);
  effectContextMenu->setStyleSheet(getMenuStyleSheet());
  copyAction = effectContextMenu->addAction(QStringLiteral("Copy Effect"));
  copyAction->setShortcut(QKeySequence());
  pasteAction = effectContextMenu->addAction(QStringLiteral("Paste Effect"));
  pasteAction->setShortcut(QKeySequence());
  // Stays disabled until copyEffectTriggered stores a copy.
  pasteAction->setEnabled(false);
  connect(copyAction, &QAction::triggered, this, &qtLayerEffectsWindow::copyEffectTriggered);
  connect(pasteAction, &QAction::triggered, this, &qtLayerEffectsWindow::pasteEffectTriggered);
  connect(effectContextMenu, &QMenu::aboutToShow, this,
          &qtLayerEffectsWindow::contextMenuAboutToShow);

  // Sets every control's enabled and shown state from the current layer, hiding most of them when
  // there is none.
  refresh();
}

// The clipboard effect belongs to this window; the panels are children of the scroll container, so
// clearing the list only drops the pointers.
qtLayerEffectsWindow::~qtLayerEffectsWindow() {
  delete copiedEffect;
  effectWidgets.clear();
}

// Entries follow registry order; conversion effects go into a submenu instead. Example: entries
// "Blur", "Glow", "Outline" give Blur, Glow, the submenu, then Outline, since only "Outline" sorts
// after "Image Conversion".
void qtLayerEffectsWindow::buildAddEffectMenu() {
  addEffectMenu = new QMenu(this);
  addEffectMenu->setStyleSheet(getMenuStyleSheet());
  const QString conversionTitle = QStringLiteral("Image Conversion");
  QMenu* conversion = new QMenu(conversionTitle, addEffectMenu);
  conversion->setStyleSheet(getMenuStyleSheet());
  bool placed = false;
  for (int i = 0; i < effectPrototypeCount; ++i) {
    const ImageEffect* prototype = effectPrototypes[i];
    const QString name = QString::fromUtf8(prototype->getName());
    if (isImageConversion(prototype->getTypeId())) {
      conversion->addAction(name);
      continue;
    }
    // The submenu goes in before the first entry whose name sorts after its
    // title (by UTF-16 code units, case-sensitive).
    if (!placed && conversionTitle < name) {
      addEffectMenu->addMenu(conversion);
      placed = true;
    }
    addEffectMenu->addAction(name);
  }
  // No entry sorted after the title, so the submenu goes last.
  if (!placed) addEffectMenu->addMenu(conversion);
  // menuTriggered finds the effect to add by matching the action text against prototype names.
  connect(addEffectMenu, &QMenu::triggered, this, &qtLayerEffectsWindow::menuTriggered);
}

DocumentLayer* qtLayerEffectsWindow::currentLayer() const {
  return document ? document->currentLayerInTree() : nullptr;
}

// ---------------------------------------------------------------------------
// Refresh and layout

void qtLayerEffectsWindow::removeEffectWidgets() {
  // Hiding and unparenting takes each panel out of view and out of the container at once, before
  // its deferred delete.
  for (int i = 0; i < effectWidgets.count; ++i) {
    qtLayerEffect* panel = effectWidgets[i];
    panel->hide();
    panel->setParent(nullptr);
    // The signal being handled may come from this very panel.
    panel->deleteLater();
  }
  effectWidgets.clear();
}

// The scroll position is saved first and restored at the end only when the same layer is still
// shown.
void qtLayerEffectsWindow::refresh() {
  QScrollBar* bar = scrollArea->verticalScrollBar();
  const int scrolled = bar->value();
  DocumentLayer* previous = shownLayer;
  updateStrokeFillControls();

  DocumentLayer* layer = currentLayer();
  // shownLayer keeps the last non-null layer, so passing through a state with no layer and back
  // still restores the scroll position.
  if (layer) shownLayer = layer;
  const bool vector = layer && layer->getLayerType() == DocumentLayer::TYPE_VECTOR;

  bool referenceOn = false, maskOn = false, blendShown = false, opacityShown = false;
  bool addShown = false, strokeFillShown = false;
  // No layer: everything off. Master layer: effects and Add Effect only. Reference layer: no
  // effect panels, only the reference toggle, opacity, and stroke and fill for vector layers. Any
  // other layer: everything.
  if (!layer) {
    removeEffectWidgets();
  } else if (layer->getLayerType() == DocumentLayer::TYPE_MASTER) {
    rebuildEffectWidgets();
    addShown = true;
  } else if (layer->reference) {
    removeEffectWidgets();
    referenceOn = true;
    opacityShown = true;
    strokeFillShown = vector;
  } else {
    rebuildEffectWidgets();
    referenceOn = true;
    maskOn = true;
    opacityShown = true;
    blendShown = true;
    addShown = true;
    strokeFillShown = vector;
  }

  referenceButton->setEnabled(referenceOn);
  maskButton->setEnabled(maskOn);
  fxChildrenButton->setEnabled(maskOn);
  // Toggle states are read only for enabled buttons; disabled ones keep whatever they showed
  // before.
  if (referenceOn) referenceButton->down = layer->reference ? 1 : 0;
  if (maskOn) {
    maskButton->down = layer->parentMasked ? 1 : 0;
    fxChildrenButton->down = layer->fxToChildren ? 1 : 0;
  }
  for (qtImageButton* button : propertyButtons) button->update();
  if (opacityShown) opacitySlider->slider->setValue(layer->opacity);
  if (blendShown) {
    QComboBox* box = blendModeDropdown->comboBox;
    // Signals are blocked so that showing the layer's value does not fire choiceChanged, which
    // would write it back and emit changedDrawing.
    const bool blocked = box->blockSignals(true);
    box->setCurrentIndex(layer->blendMode);
    box->blockSignals(blocked);
  }
  opacitySlider->setVisible(opacityShown);
  blendModeDropdown->setVisible(blendShown);
  addEffectButton->setVisible(addShown);
  for (QWidget* w : std::initializer_list<QWidget*>{strokeCheckmark, strokeColorButton,
                                                    fillCheckmark, fillColorButton}) {
    w->setVisible(strokeFillShown);
  }

  // Does nothing while the window is hidden; showEvent lays out again when it appears.
  layoutWidgets();
  if (shownLayer == previous) bar->setValue(scrolled);
}

void qtLayerEffectsWindow::updateStrokeFillControls() {
  if (!document) return;
  // Only a current vector frame updates the swatches and check boxes; otherwise they keep their
  // last state.
  if (FrameImageDataVector* frame = getCurrentVectorFrame(document)) {
    const VectorShape& shape = frame->shape;
    tintSwatch(strokeColorButton, shape.strokeColor);
    tintSwatch(fillColorButton, shape.fillColor);
    strokeCheckmark->setChecked(shape.hasStroke);
    fillCheckmark->setChecked(shape.isFilled);
  }
  update();
}

void qtLayerEffectsWindow::rebuildEffectWidgets() {
  removeEffectWidgets();
  DocumentLayer* layer = currentLayer();
  if (layer) {
    // One panel per effect in the layer's order, which keeps effectWidgets[i] matched to
    // layer->effects[i] for dragging and copying.
    for (int i = 0; i < layer->effects.count; ++i) {
      auto* panel = new qtLayerEffect(scrollContainer, layer->effects[i], document);
      effectWidgets.add(panel);
      panel->show();
      // changedFX rebuilds all panels, changedDrawing goes through requestEffectFile, and
      // aboutToChange pushes the undo step before a panel edits its effect.
      connect(panel, &qtLayerEffect::changedFX, this, &qtLayerEffectsWindow::effectFXChanged);
      connect(panel, &qtLayerEffect::changedDrawing, this,
              &qtLayerEffectsWindow::requestEffectFile);
      connect(panel, &qtLayerEffect::requestColorPicker, this,
              &qtLayerEffectsWindow::requestColorPicker);
      connect(panel, &qtLayerEffect::mayNeedResize, this,
              &qtLayerEffectsWindow::widgetsMayNeedResize);
      connect(panel, &qtLayerEffect::aboutToChange, this,
              &qtLayerEffectsWindow::effectAboutToChange);
      connect(panel, &qtLayerEffect::deleteEffect, this,
              &qtLayerEffectsWindow::effectWantsDelete);
    }
  }
  layoutWidgets();
}

void qtLayerEffectsWindow::layoutWidgets() {
  // Geometry is only computed while shown, since the container width is used.
  if (!isVisible()) return;
  const int w = scrollContainer->width();
  scrollArea->move(0, 0);

  int rowWidth = 0;
  int tallest = 0;
  std::vector<qtImageButton*> shown;
  for (qtImageButton* button : propertyButtons) {
    if (!button->isVisible()) continue;
    // Shown toggles sit 2 pixels apart and the whole row is then centred. Example: width 300 and
    // three 40-wide buttons give rowWidth 124 and shift 88.
    if (!shown.empty()) rowWidth += 2;
    button->move(rowWidth, topMargin);
    rowWidth += button->width();
    tallest = std::max(tallest, button->height());
    shown.push_back(button);
  }
  const int shift = (w - rowWidth) / 2;
  for (qtImageButton* button : shown) button->move(button->x() + shift, topMargin);
  int y = topMargin + tallest + 10;

  for (qtEffectWidget* row : std::initializer_list<qtEffectWidget*>{blendModeDropdown, opacitySlider}) {
    if (!row->isVisible()) continue;
    // Blend and opacity rows are at most 250 wide, narrower when the window leaves less after the
    // side margins, and are centred.
    row->layoutForWidth(std::min(w - 2 * sideMargin, 250));
    row->move((w - row->width()) / 2, y);
    y += row->height() + 10;
  }

  // refresh shows or hides all four stroke and fill controls together, so checking the stroke pair
  // covers the row.
  if (strokeCheckmark->isVisible() && strokeColorButton->isVisible()) {
    strokeCheckmark->layoutForWidth(0);
    fillCheckmark->layoutForWidth(0);
    const int h = std::max(strokeCheckmark->height(), strokeColorButton->height());
    QWidget* items[4] = {strokeCheckmark, strokeColorButton, fillCheckmark, fillColorButton};
    // The gaps add up to 34, which is why 34 is taken off with the widths to centre the row.
    const int gaps[4] = {7, 20, 7, 0};
    int sum = 0;
    for (QWidget* item : items) sum += item->width();
    int x = (w - sum - 34) / 2;
    for (int i = 0; i < 4; ++i) {
      items[i]->move(x, y + (h - items[i]->height()) / 2);
      x += items[i]->width() + gaps[i];
    }
    y += h + 10;
  }

  if (addEffectButton->isVisible()) {
    // The Add Effect button gets an extra top margin of space above it.
    y += topMargin;
    addEffectButton->move((w - addEffectButton->width()) / 2, y);
    y += addEffectButton->height();
  }

  for (int i = 0; i < effectWidgets.count; ++i) {
    qtLayerEffect* panel = effectWidgets[i];
    if (!panel->isVisible()) continue;
    // Each shown panel gets effectSpacing above it and is laid out 5 pixels narrower than the
    // width left after the side margin.
    y += effectSpacing;
    panel->layoutWidgets(w - 5 - sideMargin);
    panel->move(sideMargin, y);
    y += panel->height();
  }

  // The highlight spans the full width and reaches half the spacing above and below the selected
  // panel; its geometry is set even while hidden.
  if (selectedEffectIndex >= 0 && selectedEffectIndex < effectWidgets.count) {
    const QRect panel = effectWidgets[selectedEffectIndex]->geometry();
    const int overhang = effectSpacing / 2;
    selectionHighlight->setGeometry(0, panel.top() - overhang, w, panel.height() + 2 * overhang);
  }

  // The container is made exactly as tall as the content plus a bottom margin, so the scroll area
  // scrolls only when needed.
  scrollContainer->setFixedHeight(y + topMargin);
  scrollArea->resize(width(), height() - scrollArea->y());
}

void qtLayerEffectsWindow::scrollContainerAdjustedSize() { layoutWidgets(); }

void qtLayerEffectsWindow::widgetsMayNeedResize() { layoutWidgets(); }

void qtLayerEffectsWindow::resizeEvent(QResizeEvent*) { layoutWidgets(); }

void qtLayerEffectsWindow::showEvent(QShowEvent*) { layoutWidgets(); }

// A plain QWidget subclass must draw PE_Widget itself for its style sheet background to be
// painted.
void qtLayerEffectsWindow::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// ---------------------------------------------------------------------------
// Layer settings

void qtLayerEffectsWindow::layerPropertyButtonClicked() {
  DocumentLayer* layer = currentLayer();
  // With no layer, a press has still toggled the mask or children button, so both are put back up.
  if (!layer) {
    fxChildrenButton->down = 0;
    maskButton->down = 0;
    fxChildrenButton->update();
    maskButton->update();
    emit changedDrawing();
    return;
  }
  const QObject* source = sender();
  FrameImageDataVector* frame = getCurrentVectorFrame(document);
  if (source == maskButton) {
    // The undo step is taken before the flag changes so that it records the old value.
    pushLayerEffectsUndo(document);
    layer->parentMasked = maskButton->down == 1;
  } else if (source == fxChildrenButton) {
    pushLayerEffectsUndo(document);
    layer->fxToChildren = fxChildrenButton->down == 1;
  } else if (source == referenceButton) {
    // Being a reference changes which controls refresh shows and removes the effect panels, so the
    // whole panel is rebuilt.
    layer->reference = referenceButton->down == 1;
    refresh();
    emit changedAnimation();
  } else if ((source == strokeColorButton || source == fillColorButton) && frame) {
    const bool stroke = source == strokeColorButton;
    document->pushVectorLayerUndo();
    VectorShape& shape = frame->shape;
    (stroke ? shape.hasStroke : shape.isFilled) = true;
    (stroke ? strokeCheckmark : fillCheckmark)->setChecked(true);
    colorTargetButton = stroke ? strokeColorButton : fillColorButton;
    colorTargetFrame = frame;
    colorTargetDocument = document;
    emit requestColorPicker(this, to255(stroke ? shape.strokeColor : shape.fillColor));
  } else if (source == strokeCheckmark && frame) {
    frame->shape.hasStroke = strokeCheckmark->isChecked();
  } else if (source == fillCheckmark && frame) {
    frame->shape.isFilled = fillCheckmark->isChecked();
  } else if (source == blendModeDropdown) {
    layer->blendMode = blendModeDropdown->comboBox->currentIndex();
  }
  emit changedDrawing();
}

void qtLayerEffectsWindow::opacitySliderAboutToChange() {
  if (currentLayer()) pushLayerEffectsUndo(document);
}

void qtLayerEffectsWindow::opacitySliderChanged() {
  DocumentLayer* layer = currentLayer();
  if (!layer) return;
  // The slider's limits already hold it in 0 to 1; the clamp keeps the layer value in range
  // regardless.
  layer->opacity = std::clamp(opacitySlider->slider->value, 0.0f, 1.0f);
  emit changedDrawing();
}

void qtLayerEffectsWindow::colorChosen() {
  auto* chooser = qobject_cast<qtColorChooser*>(sender());
  if (!chooser) return;
  // Colours are always stored opaque.
  chooser->color.a = 255.0f;
  FrameImageDataVector* frame = getCurrentVectorFrame(document);
  // Colours reach only the frame whose swatch opened the chooser: with another
  // layer or frame current, the step taken at the press would not cover them.
  if (!frame || frame != colorTargetFrame || document != colorTargetDocument) return;
  // Channels go back to the 0 to 1 range: 255 becomes 1.0 and 128 about 0.502.
  const double scale = 1.0 / 255.0;
  const DoubleColor chosen(chooser->color.r * scale, chooser->color.g * scale,
                           chooser->color.b * scale, chooser->color.a * scale);
  if (colorTargetButton == strokeColorButton) {
    frame->shape.strokeColor = chosen;
  } else if (colorTargetButton == fillColorButton) {
    frame->shape.fillColor = chosen;
  }
  // refresh retints the swatches with the new colour.
  refresh();
  emit changedDrawing();
}

void qtLayerEffectsWindow::colorAboutToStartChanging() {}

void qtLayerEffectsWindow::colorChooserDisconnecting() {}

void qtLayerEffectsWindow::deleteLayerButtonClicked() {
  // Nothing is redrawn unless the document reports that a layer was deleted.
  if (!document || !document->deleteCurrentLayer()) return;
  refresh();
  emit changedDrawing();
}

// ---------------------------------------------------------------------------
// The effect stack

void qtLayerEffectsWindow::addEffectButtonClicked() {
  if (!document) return;
  const QRect r = addEffectButton->geometry();
  // The menu opens at the button's centre, mapped from container to screen coordinates.
  addEffectMenu->popup(
      scrollContainer->mapToGlobal(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2)));
}

void qtLayerEffectsWindow::menuTriggered(QAction* mAct) {
  if (!document || !currentLayer()) return;
  const QString text = mAct->text();
  // The first prototype whose name matches the action text is copied and added; the prototype
  // itself is never inserted.
  for (int i = 0; i < effectPrototypeCount; ++i) {
    if (text == QString::fromUtf8(effectPrototypes[i]->getName())) {
      addEffect(copyEffect(*effectPrototypes[i]), -1);
      return;
    }
  }
}

void qtLayerEffectsWindow::addEffect(ImageEffect* newEffect) { addEffect(newEffect, -1); }

void qtLayerEffectsWindow::addEffect(ImageEffect* newEffect, int orderIndex) {
  DocumentLayer* layer = currentLayer();
  // Without a layer the new effect is deleted here, so callers always hand ownership over.
  if (!layer) {
    // Nobody would own it.
    delete newEffect;
    return;
  }
  // The undo step precedes the insertion so undoing removes the new effect.
  pushLayerEffectsUndo(document);
  insertLayerEffect(layer, newEffect, orderIndex);
  // The effect starts enabled through its keyframe at frame 0.
  newEffect->keyframeAtFrame(0).enabled = true;
  rebuildEffectWidgets();
  layoutWidgets();
  emit changedDrawing();
}

void qtLayerEffectsWindow::effectAboutToChange() {
  if (document) pushLayerEffectsUndo(document);
}

void qtLayerEffectsWindow::effectWantsDelete() {
  DocumentLayer* layer = currentLayer();
  if (!layer) return;
  // The undo step is pushed before the search, so one is taken even when no effect matches.
  pushLayerEffectsUndo(document);
  // The sending panel's own effect: the panels and the list cannot disagree
  // about which one that is.
  if (auto* panel = qobject_cast<qtLayerEffect*>(sender())) {
    for (int i = 0; i < layer->effects.count; ++i) {
      if (layer->effects[i] == panel->imageEffect) {
        // The effect is deleted at once, but the sending panel lives on until its deferred delete
        // in the rebuild, so using sender() above stays valid.
        delete layer->effects[i];
        layer->effects.removeAt(i);
        break;
      }
    }
  }
  rebuildEffectWidgets();
  layoutWidgets();
  emit changedDrawing();
}

void qtLayerEffectsWindow::effectFXChanged() { rebuildEffectWidgets(); }

void qtLayerEffectsWindow::requestEffectFile() {
  auto* panel = qobject_cast<qtLayerEffect*>(sender());
  DocumentLayer* layer = currentLayer();
  ImageEffect* effect = nullptr;
  // A file is asked for only when the sending panel's effect still belongs to the current layer; a
  // panel left over from another layer is ignored.
  if (panel && layer) {
    for (int i = 0; i < layer->effects.count; ++i) {
      if (layer->effects[i] == panel->imageEffect) effect = panel->imageEffect;
    }
  }
  std::vector<std::string> types;
  // wantsFile fills the accepted file types, and the dialog runs before changedDrawing is passed
  // on.
  if (effect && effect->wantsFile(&types)) {
    effect->fileChosen(openFileDialog(this, "Load Image", "", types));
  }
  emit changedDrawing();
}

void qtLayerEffectsWindow::contextMenuAboutToShow() {
  // mousePressEvent sets the selection before opening this menu, so Copy tracks the panel under
  // the click.
  copyAction->setEnabled(selectedEffectIndex >= 0);
}

void qtLayerEffectsWindow::copyEffectTriggered() {
  if (selectedEffectIndex < 0 || selectedEffectIndex >= effectWidgets.count) return;
  // Each copy replaces the previous one; the window owns it until the next copy or its
  // destruction.
  delete copiedEffect;
  copiedEffect = copyEffect(*effectWidgets[selectedEffectIndex]->imageEffect);
  pasteAction->setEnabled(true);
}

void qtLayerEffectsWindow::pasteEffectTriggered() {
  if (!copiedEffect) return;
  // A fresh copy is added each time, so the same clipboard effect can be pasted again.
  addEffect(copyEffect(*copiedEffect), selectedEffectIndex);
}

// ---------------------------------------------------------------------------
// Selecting and dragging effect panels

void qtLayerEffectsWindow::showHighlight() {
  // Layout first so the highlight sits on the selected panel's current geometry.
  layoutWidgets();
  selectionHighlight->show();
}

void qtLayerEffectsWindow::mousePressEvent(QMouseEvent* event) {
  lastMousePos = event->localPos().toPoint();
  const QPoint global = event->globalPos();
  selectedEffectIndex = -1;
  for (int i = 0; i < effectWidgets.count; ++i) {
    qtLayerEffect* panel = effectWidgets[i];
    // Hit testing is done in each panel's own coordinates, from the press's global position; a
    // press outside every panel clears the selection.
    if (panel->rect().contains(panel->mapFromGlobal(global))) {
      selectedEffectIndex = i;
      break;
    }
  }
  std::printf("mouse button down on FX %i\n", selectedEffectIndex);
  // A right press opens the context menu over whatever panel, if any, was just selected, without
  // showing the highlight.
  if (event->button() == Qt::RightButton) {
    effectContextMenu->popup(global);
    event->accept();
    return;
  }
  if (selectedEffectIndex < 0) {
    selectionHighlight->hide();
  } else {
    showHighlight();
  }
  update();
}

void qtLayerEffectsWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->localPos().toPoint();
  DocumentLayer* layer = currentLayer();
  const int from = selectedEffectIndex;
  if (document && from >= 0 && from < effectWidgets.count) {
    const QPoint global = event->globalPos();
    int target = -1;
    // Only a panel's title row, the height of its enable button, counts as a drop target.
    for (int i = 0; i < effectWidgets.count; ++i) {
      qtLayerEffect* panel = effectWidgets[i];
      const QRect titleRow(QPoint(0, 0), QSize(panel->width(), panel->enableButton->height()));
      if (titleRow.contains(panel->mapFromGlobal(global))) {
        target = i;
        break;
      }
    }
    // A swap happens only while moving toward the target. Example: dragging panel 1 downward onto
    // panel 2's title swaps them and makes 2 the selection; moving up over panel 2 does nothing.
    const bool toward = (target > from && position.y() > lastMousePos.y()) ||
                        (target >= 0 && target < from && position.y() < lastMousePos.y());
    if (toward) {
      std::printf("dragged %i to %i\n", from, target);
      if (layer) {
        GrowArray<ImageEffect*> order = layer->effects;
        if (from < order.count && target < order.count) {
          // dragUndoPending limits a drag to one undo step, taken before its first swap;
          // mouseReleaseEvent sets it again.
          if (dragUndoPending) {
            pushLayerEffectsUndo(document);
            dragUndoPending = false;
          }
          std::swap(order[from], order[target]);
          if (from < effectWidgets.count && target < effectWidgets.count) {
            // The panels are swapped with the effects so that index i still shows effect i without
            // a rebuild.
            std::swap(effectWidgets[from], effectWidgets[target]);
          }
          layer->replaceEffects(order);  // the old array goes; the effects stay
          selectedEffectIndex = target;
          layoutWidgets();
          update();
          emit changedDrawing();
        }
      }
    }
  }
  lastMousePos = position;
}

void qtLayerEffectsWindow::mouseReleaseEvent(QMouseEvent*) {
  // Re-arms the undo step for the next drag and hides the highlight; the selected index stays as
  // it was.
  dragUndoPending = true;
  selectionHighlight->hide();
}
