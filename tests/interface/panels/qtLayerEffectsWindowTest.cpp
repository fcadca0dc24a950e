/*
 * Drives the layer effects panel offscreen against a small AppDocument and checks what it shows,
 * where it places its widgets, and what each control does to the document, the undo history and
 * the panel's signals. The fixture adds a reference, a vector and a bitmap layer, makes the bitmap
 * current, refreshes and shows the panel. Only then does it route changedDrawing, changedAnimation
 * and requestColorPicker into a string log, so setup emits nothing into it. Tests act through real
 * clicks, mouse events sent to the panel, menu actions or direct slot calls. They then compare the
 * log, the undo-list length and document dumps taken before and after the action.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/undo/LayerUndoRecording.h"
#include "effects/EffectRegistry.h"
#include "effects/ImageEffect.h"
#include "interface/panels/qtEffectWidget.h"
#include "interface/panels/qtLayerEffect.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "support/DocumentDump.h"
#include "support/ModalDialogs.h"
#include "support/StubEffect.h"
#include "support/TempFolder.h"
#include "tests/document/DocumentEditTestSupport.h"

namespace {

using qbtest::dumpDocument;
using qbtest::expectUndoRedo;

// Builds a layer named name that holds a 16x16 RGBA 8-bit bitmap frame. It is used for the
// effect-carrying layer and for the reference layer.
DocumentLayer* newBitmapLayer(const char* name) {
  IntImage image(16, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  return new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name));
}

DocumentLayer* newVectorLayer(const char* name, const DoubleColor& stroke) {
  VectorShape shape;
  shape.hasStroke = false;
  shape.strokeColor = stroke;
  return new DocumentLayer(new FrameImageDataVector(shape), GrowString(name));
}

// Scans the registry prototypes in order and returns a copy of the first one whose name matches.
// The copy's frame-0 keyframe is set to enabled. It returns nullptr when no name matches, so
// callers must pass a registered name.
ImageEffect* registryEffect(const char* name, bool enabled = true) {
  for (ImageEffect* prototype : std::vector<ImageEffect*>(
           effectRegistry().data, effectRegistry().data + effectRegistry().count)) {
    if (std::string(prototype->getName()) == name) {
      ImageEffect* effect = copyEffect(*prototype);
      effect->keyframes[0].enabled = enabled;
      return effect;
    }
  }
  return nullptr;
}

// Collects the layer's effect names in stack order, which is how the tests compare the stack after
// adds, pastes, deletes and drags.
std::vector<std::string> effectNames(const DocumentLayer* layer) {
  std::vector<std::string> names;
  for (int i = 0; i < layer->effects.count; ++i) names.push_back(layer->effects[i]->getName());
  return names;
}

// Master, a bitmap layer with two effects, a vector layer with a shape whose
// stroke is off, and a reference layer; the panel shown offscreen.
struct LayerPanelTest : ::testing::Test {
  AppDocument doc{64, 64};
  // These layers are built in member initializers, before SetUp, and become part of the document
  // only through the addLayer calls there.
  DocumentLayer* bitmap = newBitmapLayer("Bitmap");
  DocumentLayer* vector = newVectorLayer("Vector", DoubleColor(0.2, 0.4, 0.6, 1.0));
  DocumentLayer* reference = newBitmapLayer("Reference");
  std::unique_ptr<qtLayerEffectsWindow> window;
  std::vector<std::string> log;

  // The bitmap layer gets Glow then Noise, so every test starts with the stack [Glow, Noise] and
  // two effect panels.
  void SetUp() override {
    bitmap->effects.add(registryEffect("Glow"));
    bitmap->effects.add(registryEffect("Noise"));
    // The reference flag is set before the layer is added, so the document sees it as a reference
    // layer from the start.
    reference->reference = true;
    doc.addLayer(reference, GrowString("0"));
    doc.addLayer(vector, GrowString("0"));
    doc.addLayer(bitmap, GrowString("0"));
    // The bitmap layer is made current before the first refresh, so the panel starts out showing
    // its two effects.
    doc.setCurrentLayer(bitmap);
    window = std::make_unique<qtLayerEffectsWindow>(nullptr);
    window->resize(320, 700);
    window->document = &doc;
    window->refresh();
    window->show();
    // ASSERT in SetUp aborts the test if the window never becomes exposed, since layout and grab
    // checks depend on it being on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The signals are connected only after refresh and show, so nothing emitted during setup
    // reaches the log.
    QObject::connect(window.get(), &qtLayerEffectsWindow::changedDrawing,
                     [this] { log.push_back("drawing"); });
    QObject::connect(window.get(), &qtLayerEffectsWindow::changedAnimation,
                     [this] { log.push_back("animation"); });
    QObject::connect(window.get(), &qtLayerEffectsWindow::requestColorPicker,
                     [this](QWidget*, LxRGBColor) { log.push_back("picker"); });
  }

  // Makes layer current and rebuilds the panel for it, then clears the log so later checks see
  // only the signals of the action under test.
  void show(DocumentLayer* layer) {
    doc.setCurrentLayer(layer);
    window->refresh();
    log.clear();
  }

  // Gives the number of undo steps recorded so far; RefreshTable checks that setup leaves it at 0.
  int steps() const { return doc.history.undoList.count; }

  // A press, moves and a release delivered to the panel at container points.
  void mouse(QEvent::Type type, QPoint inContainer, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint global = window->scrollContainer->mapToGlobal(inContainer);
    const QPoint local = window->mapFromGlobal(global);
    QMouseEvent event(type, QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
  }
  // The middle of an effect panel's title row, in container coordinates.
  QPoint titleOf(int index) const {
    const qtLayerEffect* panel = window->effectWidgets[index];
    return panel->pos() + QPoint(panel->width() / 2, panel->enableButton->height() / 2);
  }
};

// panels counts the effect widgets. maskEnabled needs both the mask and fx-children toggles
// enabled, and strokeFillShown needs all four stroke and fill controls shown.
struct ShownState {
  int panels;
  bool referenceEnabled, maskEnabled, opacityShown, blendShown, addShown, strokeFillShown;
};

// isHidden reads each widget's own hide flag rather than on-screen visibility, so the state can be
// read whether or not the panel is shown.
ShownState stateOf(const qtLayerEffectsWindow& w) {
  return {w.effectWidgets.count,
          w.referenceButton->isEnabled(),
          w.maskButton->isEnabled() && w.fxChildrenButton->isEnabled(),
          !w.opacitySlider->isHidden(),
          !w.blendModeDropdown->isHidden(),
          !w.addEffectButton->isHidden(),
          !w.strokeCheckmark->isHidden() && !w.strokeColorButton->isHidden() &&
              !w.fillCheckmark->isHidden() && !w.fillColorButton->isHidden()};
}

// Each field is checked separately so that a failure names the field that differs. Expected values
// are given in field order: panels, reference, mask, opacity, blend, add, stroke/fill.
void expectState(const qtLayerEffectsWindow& w, const ShownState& e) {
  const ShownState s = stateOf(w);
  EXPECT_EQ(s.panels, e.panels);
  EXPECT_EQ(s.referenceEnabled, e.referenceEnabled);
  EXPECT_EQ(s.maskEnabled, e.maskEnabled);
  EXPECT_EQ(s.opacityShown, e.opacityShown);
  EXPECT_EQ(s.blendShown, e.blendShown);
  EXPECT_EQ(s.addShown, e.addShown);
  EXPECT_EQ(s.strokeFillShown, e.strokeFillShown);
}

}  // namespace

// The effects the menu offers are the registry's first 22, in menu order.
TEST(LayerPanelPrototypes, TheFirst22OfTheRegistry) {
  qtLayerEffectsWindow window(nullptr);
  ASSERT_EQ(window.effectPrototypeCount, 22);
  // Pointer equality shows the panel uses the registry's own array as its prototype list.
  EXPECT_EQ(window.effectPrototypes, effectRegistry().data);
  // These are the expected type ids in menu order; the failing index is streamed with each check.
  const int ids[22] = {26, 6, 1, 24, 13, 21, 7, 4, 11, 20, 19, 16, 25, 5, 27, 12, 3, 17, 23, 22, 14, 18};
  for (int i = 0; i < 22; ++i) EXPECT_EQ(window.effectPrototypes[i]->getTypeId(), ids[i]) << i;
}

// With no document only the three toggles show, disabled.
TEST(LayerPanelRefresh, NoDocument) {
  qtLayerEffectsWindow window(nullptr);
  window.resize(320, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // With no document, every state field is off and no effect panels exist.
  expectState(window, {0, false, false, false, false, false, false});
  for (qtImageButton* toggle : window.propertyButtons) EXPECT_FALSE(toggle->isHidden());
  EXPECT_EQ(window.propertyButtons,
            (std::vector<qtImageButton*>{window.fxChildrenButton, window.maskButton,
                                         window.referenceButton}));
  EXPECT_EQ(window.referenceButton->toolTip(),
            "Make this layer a non-pixelized, non-exported reference layer.");
  // The toggles are centred 2 apart at y 15.
  const int total = window.fxChildrenButton->width() * 3 + 4;
  EXPECT_EQ(window.fxChildrenButton->pos(),
            QPoint((window.scrollContainer->width() - total) / 2, 15));
  // geometry().right() is x + width - 1, so right() + 3 leaves a gap of 2.
  EXPECT_EQ(window.maskButton->x(), window.fxChildrenButton->geometry().right() + 3);
}

// The four cases of refresh, first match.
TEST_F(LayerPanelTest, RefreshTable) {
  // The bitmap layer shows its two panels and every control except the stroke and fill row.
  expectState(*window, {2, true, true, true, true, true, false});
  doc.master.effects.add(registryEffect("Repeat"));
  show(&doc.master);
  // The master shows its one effect and only the add button; the reference and mask toggles are
  // disabled.
  expectState(*window, {1, false, false, false, false, true, false});
  show(reference);
  // A reference layer keeps its reference toggle and the opacity row but loses the effect stack,
  // blend mode and add button. The toggle reads as pressed (down 1).
  expectState(*window, {0, true, false, true, false, false, false});
  EXPECT_EQ(window->referenceButton->down, 1);
  show(vector);
  expectState(*window, {0, true, true, true, true, true, true});
  EXPECT_EQ(window->referenceButton->down, 0);
  // The layer's values are changed behind the panel's back and then refreshed, to check that
  // refresh copies them into the slider, dropdown and mask toggle.
  vector->opacity = 0.25f;
  vector->blendMode = 7;
  vector->parentMasked = true;
  window->refresh();
  EXPECT_EQ(window->opacitySlider->slider->value, 0.25f);
  EXPECT_EQ(window->blendModeDropdown->comboBox->currentIndex(), 7);
  EXPECT_EQ(window->maskButton->down, 1);
  // Refresh alone must neither emit signals nor record undo steps.
  EXPECT_TRUE(log.empty());  // the controls were set without signals
  EXPECT_EQ(steps(), 0);
}

// Layout: rows centred and stacked, effect panels below "Add Effect".
TEST_F(LayerPanelTest, Layout) {
  const int w = window->scrollContainer->width();
  const qtEffectWidgetDropdown* blend = window->blendModeDropdown;
  // The dropdown is as wide as the container minus 20, capped at 250, and centred. For example, w
  // = 300 gives width 250 at x 25.
  EXPECT_EQ(blend->width(), std::min(w - 20, 250));
  EXPECT_EQ(blend->x(), (w - blend->width()) / 2);
  EXPECT_EQ(blend->y(), 15 + window->fxChildrenButton->height() + 10);
  EXPECT_EQ(window->opacitySlider->y(), blend->y() + blend->height() + 10);
  const qtImageButton* add = window->addEffectButton;
  // bottom() + 1 is the first row below a widget. The add button sits 10 + 15 below the opacity
  // slider when there is no stroke and fill row.
  EXPECT_EQ(add->y(), window->opacitySlider->geometry().bottom() + 1 + 10 + 15);
  const qtLayerEffect* first = window->effectWidgets[0];
  const qtLayerEffect* second = window->effectWidgets[1];
  // Effect panels start 20 below the add button at x 10, are w - 15 wide, and are stacked 20
  // apart. The container ends 15 below the last panel.
  EXPECT_EQ(first->geometry(), QRect(10, add->geometry().bottom() + 1 + 20, w - 15, first->height()));
  EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + 20);
  EXPECT_EQ(window->scrollContainer->height(), second->geometry().bottom() + 1 + 15);

  show(vector);
  const int strokeY = window->opacitySlider->geometry().bottom() + 1 + 10;
  const int h = std::max(window->strokeCheckmark->height(), window->strokeColorButton->height());
  const int sum = window->strokeCheckmark->width() + window->strokeColorButton->width() +
                  window->fillCheckmark->width() + window->fillColorButton->width();
  // The four stroke and fill widgets are separated by gaps of 7, 20 and 7 (34 in all) and centred
  // as a group. For example, widths summing to 200 in a 300-wide container put the stroke
  // checkmark at x 33.
  EXPECT_EQ(window->strokeCheckmark->x(), (w - sum - 34) / 2);
  EXPECT_EQ(window->strokeColorButton->x(), window->strokeCheckmark->geometry().right() + 1 + 7);
  EXPECT_EQ(window->fillCheckmark->x(), window->strokeColorButton->geometry().right() + 1 + 20);
  EXPECT_EQ(window->fillColorButton->x(), window->fillCheckmark->geometry().right() + 1 + 7);
  // The colour button is centred vertically in a row as tall as the taller of the checkmark and
  // the button.
  EXPECT_EQ(window->strokeColorButton->y(), strokeY + (h - window->strokeColorButton->height()) / 2);
  EXPECT_EQ(window->addEffectButton->y(), strokeY + h + 10 + 15);

  // Before the first show nothing moves.
  qtLayerEffectsWindow hidden(nullptr);
  hidden.document = &doc;
  hidden.refresh();
  EXPECT_EQ(hidden.blendModeDropdown->pos(), QPoint(0, 0));
}

// Mask on: one step, undone and redone.
TEST_F(LayerPanelTest, MaskIsOneStep) {
  const std::string before = dumpDocument(doc);
  // Turning the mask on emits one drawing signal and records exactly one undo step.
  QTest::mouseClick(window->maskButton, Qt::LeftButton);
  EXPECT_TRUE(bitmap->parentMasked);
  EXPECT_EQ(steps(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"drawing"});
  expectUndoRedo(doc, before, dumpDocument(doc));
  // The fx-children toggle starts on for this layer. Switching it off is a separate, second step.
  QTest::mouseClick(window->fxChildrenButton, Qt::LeftButton);
  EXPECT_FALSE(bitmap->fxToChildren);
  EXPECT_EQ(steps(), 2);
}

// Reference on: no step; the stack goes, the opacity row stays.
TEST_F(LayerPanelTest, ReferenceToggle) {
  // Toggling reference records no undo step and emits animation before drawing. The panel then
  // drops to the reference-layer state.
  QTest::mouseClick(window->referenceButton, Qt::LeftButton);
  EXPECT_TRUE(bitmap->reference);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"animation", "drawing"}));
  expectState(*window, {0, true, false, true, false, false, false});
}

// The blend mode is set without a step.
TEST_F(LayerPanelTest, BlendMode) {
  QComboBox* box = window->blendModeDropdown->comboBox;
  // The combo index is set directly, and the layer's blend mode follows as that index: "Multiply"
  // is entry 5 of the list below.
  box->setCurrentIndex(box->findText("Multiply"));
  EXPECT_EQ(bitmap->blendMode, 5);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"drawing"});
  std::vector<std::string> names;
  for (int i = 0; i < box->count(); ++i) names.push_back(box->itemText(i).toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Screen", "Overlay", "Hue", "Add",
                                             "Multiply", "Soft Light", "Hard Light", "Darken",
                                             "Lighten", "Erase", "Opacity Mask"}));
}

// A wheel burst (two steps of one gesture) past 1 stores 1.0 as one step.
TEST_F(LayerPanelTest, OpacityWheelBurst) {
  // Opacity starts at 0.9, so any large wheel sum pushes it past the slider's maximum of 1.
  bitmap->opacity = 0.9f;
  window->refresh();
  qtSlider* slider = window->opacitySlider->slider;
  EXPECT_EQ(slider->minimum, 0.0f);
  EXPECT_EQ(slider->maximum, 1.0f);
  const std::string before = dumpDocument(doc);
  // Each pass simulates one timer tick of a single wheel gesture with a large pending wheel sum.
  // The value clamps to 1.0, and both ticks emit drawing but together leave one undo step.
  for (int i = 0; i < 2; ++i) {
    slider->wheelSum = 3000.0f;
    slider->scrollTimerFired();
  }
  EXPECT_EQ(bitmap->opacity, 1.0f);
  EXPECT_EQ(steps(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"drawing", "drawing"}));
  expectUndoRedo(doc, before, dumpDocument(doc));
}

// The stroke swatch: stroke on and one step at the press; colours from the
// chooser land opaque on the same frame without a step, and nowhere once
// another frame is current.
TEST_F(LayerPanelTest, StrokeSwatchAndChooser) {
  show(vector);
  FrameImageDataVector* frame = getCurrentVectorFrame(&doc);
  ASSERT_NE(frame, nullptr);
  // The checkmark starts unchecked because newVectorLayer turned the stroke off.
  EXPECT_FALSE(window->strokeCheckmark->isChecked());
  std::vector<LxRGBColor> asked;
  // This is a second connection beside the fixture's. It records the colour the picker is asked
  // with and checks that the panel passes itself as the caller.
  QObject::connect(window.get(), &qtLayerEffectsWindow::requestColorPicker,
                   [&](QWidget* caller, LxRGBColor c) {
                     EXPECT_EQ(caller, window.get());
                     asked.push_back(c);
                   });
  // The swatch press turns the stroke on and records one step. It asks the picker for the current
  // stroke colour at full alpha, logging picker before drawing.
  QTest::mouseClick(window->strokeColorButton, Qt::LeftButton);
  EXPECT_TRUE(frame->shape.hasStroke);
  EXPECT_TRUE(window->strokeCheckmark->isChecked());
  EXPECT_EQ(steps(), 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FLOAT_EQ(asked[0].r, 0.2f * 255);
  EXPECT_FLOAT_EQ(asked[0].b, 0.6f * 255);
  EXPECT_EQ(asked[0].a, 255.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"picker", "drawing"}));

  qtColorChooser chooser(nullptr);
  // connect with SIGNAL/SLOT strings returns false when a name does not exist on either object, so
  // these checks also prove the window has those three slots.
  EXPECT_TRUE(QObject::connect(&chooser, SIGNAL(editingStarted()), window.get(),
                               SLOT(colorAboutToStartChanging())));
  EXPECT_TRUE(QObject::connect(&chooser, SIGNAL(colorChanged()), window.get(), SLOT(colorChosen())));
  EXPECT_TRUE(QObject::connect(&chooser, SIGNAL(disconnecting()), window.get(),
                               SLOT(colorChooserDisconnecting())));
  // Alpha 100 is asked for, but the chooser stores 255 and the frame's stroke gets alpha 1.0. g
  // becomes 128/255, and no further undo step is recorded.
  chooser.setColor(LxRGBColor(255, 128, 0, 100), true);
  EXPECT_EQ(chooser.color.a, 255.0f);
  EXPECT_DOUBLE_EQ(frame->shape.strokeColor.g, 128 / 255.0);
  EXPECT_EQ(frame->shape.strokeColor.a, 1.0);
  EXPECT_EQ(steps(), 1);
  // The swatch's centre shows the new colour, while its up image keeps a transparent corner pixel.
  const QImage shot = window->strokeColorButton->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(255, 128, 0));
  EXPECT_EQ(qAlpha(window->strokeColorButton->upImage->pixel(0, 0)), 0);

  // Another vector layer current: the chooser's colours go nowhere.
  DocumentLayer* other = newVectorLayer("Other", DoubleColor(0, 0, 0, 1));
  doc.addLayer(other, GrowString("0"));
  // Once another layer is current, the chooser's colour changes neither frame and emits nothing.
  show(other);
  chooser.setColor(LxRGBColor(1, 2, 3), true);
  EXPECT_EQ(getCurrentVectorFrame(&doc)->shape.strokeColor.r, 0.0);
  EXPECT_DOUBLE_EQ(frame->shape.strokeColor.g, 128 / 255.0);
  EXPECT_TRUE(log.empty());

  // The stroke and fill switches change the frame without a step.
  show(vector);
  // Filling starts on for this shape. Clicking the fill checkmark turns it off without adding to
  // the single step.
  QTest::mouseClick(window->fillCheckmark->checkButton, Qt::LeftButton);
  EXPECT_FALSE(frame->shape.isFilled);
  EXPECT_EQ(steps(), 1);
}

// The add-effect menu: entries in prototype order with "Image Conversion"
// before the first name after it; "Glow" adds an enabled Glow as one step.
TEST_F(LayerPanelTest, AddEffectMenu) {
  std::vector<std::string> texts;
  // Submenu entries are listed after their parent with a "> " prefix, so nesting shows in one flat
  // list.
  for (QAction* a : window->addEffectMenu->actions()) {
    texts.push_back(a->text().toStdString());
    if (a->menu()) {
      for (QAction* sub : a->menu()->actions()) texts.push_back("> " + sub->text().toStdString());
    }
  }
  // There are 19 top-level effect names plus the 3 entries under "Image Conversion", making the 22
  // prototypes. The order is prototype order, not alphabetical.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Animate Transform", "Auto Shade", "Color Adjustments", "Color Key",
                       "Colorize", "Dither", "Drop Shadow", "Glow", "Gradient", "Ground Shadow",
                       "Image Conversion", "> Auto Palette", "> Auto Gradation",
                       "> Disable Partial Alpha", "Mirror", "9-Slice", "Noise", "Outline",
                       "Particles", "Remap Colors", "Remap Palette", "Repeat", "Text"}));

  const std::string before = dumpDocument(doc);
  // With no effect selected, the new Glow is appended at the end, enabled, as one step. A third
  // panel is built for it.
  for (QAction* a : window->addEffectMenu->actions())
    if (a->text() == "Glow") a->trigger();
  EXPECT_EQ(effectNames(bitmap), (std::vector<std::string>{"Glow", "Noise", "Glow"}));
  EXPECT_TRUE(bitmap->effects[2]->keyframes[0].enabled);
  EXPECT_EQ(steps(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"drawing"});
  ASSERT_EQ(window->effectWidgets.count, 3);
  EXPECT_EQ(window->effectWidgets[2]->imageEffect, bitmap->effects[2]);
  expectUndoRedo(doc, before, dumpDocument(doc));

  // The submenu's entries add too; so does any entry of that text.
  QAction* palette = nullptr;
  // The last action that has a submenu wins. Its first entry is "Auto Palette".
  for (QAction* a : window->addEffectMenu->actions())
    if (a->menu()) palette = a->menu()->actions()[0];
  ASSERT_NE(palette, nullptr);
  palette->trigger();
  EXPECT_EQ(effectNames(bitmap).back(), "Auto Palette");
  // menuTriggered adds by action text, so an action from an unrelated menu named "Noise" adds a
  // Noise effect.
  QMenu presets("Effects Presets");
  QAction* preset = presets.addAction("Noise");
  window->menuTriggered(preset);
  EXPECT_EQ(effectNames(bitmap).back(), "Noise");

  // After an undo the rebuilt panels follow the layer.
  ASSERT_TRUE(doc.history.undo());
  window->refresh();
  ASSERT_EQ(window->effectWidgets.count, bitmap->effects.count);
  for (int i = 0; i < bitmap->effects.count; ++i)
    EXPECT_EQ(window->effectWidgets[i]->imageEffect, bitmap->effects[i]);

  // Without a document nothing is added, and nothing leaks.
  window->document = nullptr;
  window->addEffect(registryEffect("Glow"));
  window->refresh();
  EXPECT_EQ(window->effectWidgets.count, 0);
}

// Copy an effect disabled at frame 0; paste it enabled before the selection,
// or at the end with none.
TEST_F(LayerPanelTest, CopyAndPaste) {
  // Only Noise's frame-0 keyframe is disabled. This shows that paste enables the copy while the
  // original stays disabled.
  bitmap->effects[1]->keyframes[0].enabled = false;  // Noise
  window->refresh();
  QAction* copy = window->effectContextMenu->actions()[0];
  QAction* paste = window->effectContextMenu->actions()[1];
  EXPECT_EQ(copy->text(), "Copy Effect");
  EXPECT_EQ(paste->text(), "Paste Effect");
  EXPECT_TRUE(copy->shortcut().isEmpty());
  // Paste stays disabled until something has been copied.
  EXPECT_FALSE(paste->isEnabled());

  // A right press on the second panel selects it and opens the menu.
  mouse(QEvent::MouseButtonPress, titleOf(1), Qt::RightButton);
  EXPECT_EQ(window->selectedEffectIndex, 1);
  EXPECT_TRUE(window->effectContextMenu->isVisible());
  EXPECT_TRUE(copy->isEnabled());
  EXPECT_TRUE(window->selectionHighlight->isHidden());
  window->effectContextMenu->hide();
  mouse(QEvent::MouseButtonRelease, titleOf(1), Qt::RightButton);
  copy->trigger();
  EXPECT_TRUE(paste->isEnabled());

  // A left press shows the highlight over the selected panel, reaching 10 above and below it
  // across the full container width. The release hides it again.
  mouse(QEvent::MouseButtonPress, titleOf(0));
  EXPECT_EQ(window->selectedEffectIndex, 0);
  EXPECT_FALSE(window->selectionHighlight->isHidden());
  EXPECT_EQ(window->selectionHighlight->geometry(),
            QRect(0, window->effectWidgets[0]->y() - 10, window->scrollContainer->width(),
                  window->effectWidgets[0]->height() + 20));
  mouse(QEvent::MouseButtonRelease, titleOf(0));
  EXPECT_TRUE(window->selectionHighlight->isHidden());
  const std::string before = dumpDocument(doc);
  // The copy is inserted before the selected index 0: [Glow, Noise] becomes [Noise, Glow, Noise].
  // The inserted copy is enabled, while the original Noise, now at index 2, is still disabled.
  paste->trigger();
  EXPECT_EQ(effectNames(bitmap), (std::vector<std::string>{"Noise", "Glow", "Noise"}));
  EXPECT_TRUE(bitmap->effects[0]->keyframes[0].enabled);
  EXPECT_FALSE(bitmap->effects[2]->keyframes[0].enabled);
  expectUndoRedo(doc, before, dumpDocument(doc));

  // A press outside every panel selects none: paste appends.
  mouse(QEvent::MouseButtonPress, QPoint(2, 2));
  EXPECT_EQ(window->selectedEffectIndex, -1);
  mouse(QEvent::MouseButtonRelease, QPoint(2, 2));
  paste->trigger();
  EXPECT_EQ(effectNames(bitmap).back(), "Noise");
  EXPECT_EQ(bitmap->effects.count, 4);
  EXPECT_EQ(steps(), 2);
}

// Deleting the last effect leaves "Add Effect" last; undo gives it back.
TEST_F(LayerPanelTest, DeleteEffect) {
  const std::string before = dumpDocument(doc);
  // Each delete button removes its own panel's effect as one undo step. Noise goes first, then
  // Glow.
  QTest::mouseClick(window->effectWidgets[1]->deleteButton, Qt::LeftButton);
  EXPECT_EQ(effectNames(bitmap), std::vector<std::string>{"Glow"});
  EXPECT_EQ(steps(), 1);
  QTest::mouseClick(window->effectWidgets[0]->deleteButton, Qt::LeftButton);
  EXPECT_EQ(bitmap->effects.count, 0);
  EXPECT_EQ(window->effectWidgets.count, 0);
  // The old panels go only once queued events are processed. After that, the container ends 15
  // below the add button.
  QApplication::processEvents();  // the old panels go
  EXPECT_EQ(window->scrollContainer->height(), window->addEffectButton->geometry().bottom() + 1 + 15);
  ASSERT_TRUE(doc.history.undo());
  ASSERT_TRUE(doc.history.undo());
  // Two undos restore the original stack. The panel needs an explicit refresh to rebuild its two
  // panels.
  EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(doc)));
  window->refresh();
  EXPECT_EQ(window->effectWidgets.count, 2);
}

// A drag down over three title rows swaps three times as one step; a
// sideways move over a title row swaps nothing.
TEST_F(LayerPanelTest, DragReorders) {
  // The stack is now [Glow, Noise, Outline, Repeat].
  bitmap->effects.add(registryEffect("Outline"));
  bitmap->effects.add(registryEffect("Repeat"));
  window->refresh();
  const std::string before = dumpDocument(doc);
  mouse(QEvent::MouseButtonPress, titleOf(0));
  // Each move onto the next title row swaps the dragged Glow one place down. Noise, Glow, Outline,
  // Repeat becomes Noise, Outline, Glow, Repeat and then Noise, Outline, Repeat, Glow.
  for (int target = 1; target <= 3; ++target) mouse(QEvent::MouseMove, titleOf(target));
  mouse(QEvent::MouseButtonRelease, titleOf(3));
  EXPECT_EQ(effectNames(bitmap), (std::vector<std::string>{"Noise", "Outline", "Repeat", "Glow"}));
  EXPECT_EQ(window->selectedEffectIndex, 3);
  // The three swaps emit three drawing signals but record a single undo step. The selection
  // follows Glow to index 3.
  EXPECT_EQ(steps(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window->effectWidgets[i]->imageEffect, bitmap->effects[i]);
  EXPECT_EQ(std::count(log.begin(), log.end(), "drawing"), 3);
  expectUndoRedo(doc, before, dumpDocument(doc));

  // Sideways: same height, no swap.
  window->refresh();
  const QPoint over = titleOf(1);
  // The press and first move stay within the first title row, moving only sideways.
  mouse(QEvent::MouseButtonPress, QPoint(over.x() - 40, titleOf(0).y()));
  mouse(QEvent::MouseMove, QPoint(over.x() + 40, titleOf(0).y()));
  const QPoint sideways(over.x() + 60, over.y());
  // lastMousePos is set to the very point of the next move, so that move shows no vertical motion
  // even though it lands over title row 1. The step count stays at the one from the first drag.
  window->lastMousePos = window->mapFromGlobal(window->scrollContainer->mapToGlobal(sideways));
  mouse(QEvent::MouseMove, sideways);
  mouse(QEvent::MouseButtonRelease, sideways);
  EXPECT_EQ(steps(), 1);
}

namespace {

// A stub effect that wants an image file until it has one.
class FileStub : public qbtest::StubEffect {
 public:
  // The list is shared through a shared_ptr so the test can keep its own handle and still read it
  // whatever becomes of the stub. createNew gives each new stub a list of its own.
  std::shared_ptr<std::vector<std::string>> chosen = std::make_shared<std::vector<std::string>>();
  bool wantsFile(std::vector<std::string>* types) const override {
    if (types) *types = {"png"};
    return true;
  }
  void fileChosen(const std::string& path) override { chosen->push_back(path); }
  ImageEffect* createNew() const override { return new FileStub(); }
};

}  // namespace

// An effect that wants a file is asked for one after its panel's redraws.
TEST_F(LayerPanelTest, FileRequest) {
  qbtest::TempFolder folder;
  const std::string path = folder.path("pattern.png");
  QImage(2, 2, QImage::Format_ARGB32).save(QString::fromStdString(path));
  auto* stub = new FileStub();
  bitmap->effects.add(stub);
  window->refresh();
  ASSERT_EQ(window->effectWidgets.count, 3);
  // The test takes its own handle to the stub's list before the loop, so the paths can be checked
  // at the end.
  std::shared_ptr<std::vector<std::string>> chosen = stub->chosen;
  // The first pass accepts the file dialog and the second cancels it.
  for (bool cancel : {false, true}) {
    QString title;
    // The handler given to whenModal gets the modal widget, which must be a QFileDialog. It
    // captures the title, then selects the saved PNG and accepts, or rejects.
    qbtest::whenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      if (cancel) {
        dialog->reject();
      } else {
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
      }
    });
    log.clear();
    // Clicking the stub panel's enable button leads to the file dialog. The last signal logged is
    // drawing.
    QTest::mouseClick(window->effectWidgets[2]->enableButton, Qt::LeftButton);
    EXPECT_EQ(title, "Load Image");
    EXPECT_EQ(log.back(), "drawing");
  }
  // The accepted pass reports the file's path, and the cancelled pass reports an empty path.
  EXPECT_EQ(*chosen, (std::vector<std::string>{path, ""}));
}
