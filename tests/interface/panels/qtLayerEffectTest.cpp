#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/undo/LayerUndoRecording.h"
#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectText.h"
#include "interface/panels/qtEffectWidget.h"
#include "interface/panels/qtEffectWidgetColorList.h"
#include "interface/panels/qtLayerEffect.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "support/DocumentDump.h"
#include "support/StubEffect.h"

namespace {

using qbtest::StubEffect;

// The stub effect whose choice hides the amount at choice 1.
class HidingStub : public StubEffect {
 public:
  explicit HidingStub(bool enabled = true) : StubEffect(enabled) {}
  void parameterChanged(LxParameter* changed) override {
    if (changed->name != "mode") return;
    for (EffectKeyframe& k : keyframes)
      k.params[AMOUNT].hidden = changed->getChoiceValIndex() == 1;
  }
  ImageEffect* createNew() const override { return new HidingStub(isEnabledAtFrame(0)); }
};

// A document whose current layer holds the effect, and a panel over it with
// the test as its holder: every signal is logged, aboutToChange takes the
// undo step.
struct Holder {
  AppDocument doc{32, 32};
  DocumentLayer* layer = nullptr;
  ImageEffect* effect = nullptr;
  std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
  qtLayerEffect* panel = nullptr;
  std::vector<std::string> log;

  explicit Holder(ImageEffect* e, int frame = 0) : effect(e) {
    IntImage image(32, 32, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString("L"));
    doc.addLayer(layer, GrowString("0"));
    // Before the effect joins: growing the frames moves later effect keyframes.
    doc.setFrameCount(10, false);
    layer->effects.add(e);
    doc.setCurrentLayer(layer);
    doc.setCurrentFrame(frame);
    build();
  }

  void build() {
    panel = new qtLayerEffect(parent.get(), effect, &doc);
    panel->show();
    QObject::connect(panel, &qtLayerEffect::changedDrawing, [this] { log.push_back("drawing"); });
    QObject::connect(panel, &qtLayerEffect::mayNeedResize, [this] {
      log.push_back("resize");
      panel->layoutWidgets(400);
    });
    QObject::connect(panel, &qtLayerEffect::aboutToChange, [this] {
      log.push_back("about");
      pushLayerEffectsUndo(&doc);
    });
    QObject::connect(panel, &qtLayerEffect::changedFX, [this] { log.push_back("fx"); });
    QObject::connect(panel, &qtLayerEffect::deleteEffect, [this] { log.push_back("delete"); });
    QObject::connect(panel, &qtLayerEffect::requestColorPicker,
                     [this](QWidget*, LxRGBColor) { log.push_back("picker"); });
    // Twice, as the layer panel does (rebuild, then refresh): a first layout
    // counts captions never sized with Qt's default height.
    panel->layoutWidgets(400);
    panel->layoutWidgets(400);
    parent->resize(420, 2000);
    parent->show();
  }

  // Throws the panel away and builds it again, as the holder does.
  void rebuild() {
    delete panel;
    log.clear();
    build();
  }

  int undoCount() const { return doc.history.undoList.count; }

  template <typename Row>
  Row* row(int index) const {
    return dynamic_cast<Row*>(panel->panelWidgets.at(size_t(index)));
  }

  // The line edit of the hand-built row of that id.
  QObject* control(int32_t id) const {
    for (int i = 0; i < panel->widgetIds.count; ++i)
      if (panel->widgetIds[i].id == id) return panel->widgetIds[i].control;
    return nullptr;
  }
};

// Types into a hand-built field key by key, as the user does.
void typeInto(QObject* control, const QString& text) {
  auto* field = qobject_cast<QLineEdit*>(control);
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(field, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(field, text);
  }
}

// Puts the whole text in at once (as a paste does): one edit.
void editTo(QObject* control, const QString& text) {
  auto* field = qobject_cast<QLineEdit*>(control);
  ASSERT_NE(field, nullptr);
  field->setText(text);
  emit field->textEdited(text);
}

std::string rowKinds(const qtLayerEffect& panel) {
  std::string kinds;
  for (qtEffectWidget* row : panel.panelWidgets) {
    if (dynamic_cast<qtEffectWidgetCheckmark*>(row)) kinds += "check ";
    else if (dynamic_cast<qtEffectWidgetSlider*>(row)) kinds += "slider ";
    else if (dynamic_cast<qtEffectWidgetInput*>(row)) kinds += "input ";
    else if (dynamic_cast<qtEffectWidgetColorList*>(row)) kinds += "colors ";
    else if (dynamic_cast<qtEffectWidgetDropdown*>(row)) kinds += "choice ";
    else if (dynamic_cast<qtEffectWidgetAngle*>(row)) kinds += "dial ";
    else if (dynamic_cast<qtEffectWidgetLabel*>(row)) kinds += "label ";
    else if (dynamic_cast<qtEffectWidgetTextEdit*>(row)) kinds += "text ";
  }
  return kinds;
}

}  // namespace

// One row per parameter of a kind that has one, bound to the keyframe in force.
TEST(LayerEffectPanel, BuildsBoundRows) {
  auto* effect = new HidingStub(true);
  Holder h(effect);
  qtLayerEffect& panel = *h.panel;
  EXPECT_EQ(panel.effectName, "Stub");
  EXPECT_EQ(panel.titleLabel->text(), "Stub");
  EXPECT_EQ(rowKinds(panel), "check input slider colors choice dial ");
  for (qtEffectWidget* row : panel.panelWidgets) EXPECT_EQ(row->parent(), &panel);
  EXPECT_EQ(panel.panelWidgets[0]->parameter, &effect->keyframes[0].params[StubEffect::FLAG]);
  EXPECT_EQ(panel.panelWidgets[1]->parameter, &effect->keyframes[0].params[StubEffect::COUNT]);
  EXPECT_TRUE(panel.widgetIds.count == 0);
  EXPECT_FALSE(panel.keyframeButton->isHidden());
  EXPECT_EQ(panel.keyframeButton->down, 1);
  EXPECT_EQ(panel.enableButton->down, 1);
  EXPECT_EQ(panel.collapseButton->down, 1);
  EXPECT_EQ(panel.enableButton->size(), QSize(32, 22));
  EXPECT_EQ(panel.deleteButton->size(), QSize(22, 22));

  // Layout: title row, then each row indented by 24, 6 below the one above.
  EXPECT_EQ(panel.width(), 400);
  EXPECT_EQ(panel.titleLabel->x(), 32 + 9);
  EXPECT_EQ(panel.collapseButton->x(), panel.titleLabel->geometry().right() + 4);
  EXPECT_EQ(panel.deleteButton->pos(), QPoint(378, 0));
  EXPECT_EQ(panel.keyframeButton->pos(), QPoint(356, 0));
  int y = 22;
  for (qtEffectWidget* row : panel.panelWidgets) {
    EXPECT_EQ(row->pos(), QPoint(24, y + 6));
    EXPECT_EQ(row->width(), 376);
    y += 6 + row->height();
  }
  EXPECT_EQ(panel.height(), y);
}

// Collapsing leaves the title row; expanding brings the rows back. Neither
// is recorded or redrawn.
TEST(LayerEffectPanel, CollapseAndExpand) {
  Holder h(new HidingStub(true));
  const int expanded = h.panel->height();
  QTest::mouseClick(h.panel->collapseButton, Qt::LeftButton);
  EXPECT_TRUE(h.effect->collapsed);
  EXPECT_EQ(h.log, std::vector<std::string>{"resize"});
  EXPECT_EQ(h.panel->height(), 22);
  for (qtEffectWidget* row : h.panel->panelWidgets) EXPECT_TRUE(row->isHidden());
  h.log.clear();
  QTest::mouseClick(h.panel->collapseButton, Qt::LeftButton);
  EXPECT_FALSE(h.effect->collapsed);
  EXPECT_EQ(h.log, std::vector<std::string>{"resize"});
  EXPECT_EQ(h.panel->height(), expanded);
  EXPECT_EQ(h.undoCount(), 0);

  // A collapsed effect builds collapsed.
  h.effect->collapsed = true;
  h.rebuild();
  EXPECT_EQ(h.panel->collapseButton->down, 0);
  EXPECT_EQ(h.panel->height(), 22);
}

// The enable box at frame 3, between keyframes 0 and 5, switches keyframe 0.
TEST(LayerEffectPanel, EnableSwitchesTheKeyframeInForce) {
  auto* effect = new HidingStub(true);
  effect->setKeyframe(5, true, {});
  Holder h(effect, 3);
  EXPECT_EQ(h.panel->keyframeButton->down, 0);
  QTest::mouseClick(h.panel->enableButton, Qt::LeftButton);
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing", "resize"}));
  EXPECT_FALSE(effect->keyframes[0].enabled);
  ASSERT_EQ(effect->keyframes.size(), 2u);
  EXPECT_TRUE(effect->keyframes[1].enabled);
  EXPECT_EQ(h.undoCount(), 1);
  ASSERT_TRUE(h.doc.history.undo());
  EXPECT_TRUE(h.layer->effects[0]->keyframes[0].enabled);
}

// The keyframe button after the last keyframe adds one holding the values in
// force there; at frame 0 nothing changes, but the step and signals come.
TEST(LayerEffectPanel, KeyframeButton) {
  auto* effect = new HidingStub(true);
  effect->setKeyframe(4, true, {});
  effect->keyframes[1].params[StubEffect::AMOUNT].setDoubleVal(1.0);
  Holder h(effect, 7);
  ASSERT_EQ(h.panel->keyframeButton->down, 0);
  const std::string before = qbtest::dumpDocument(h.doc);
  QTest::mouseClick(h.panel->keyframeButton, Qt::LeftButton);
  EXPECT_EQ(h.log, (std::vector<std::string>{"fx", "drawing"}));
  ImageEffect* now = h.layer->effects[0];
  ASSERT_EQ(now->keyframes.size(), 3u);
  EXPECT_EQ(now->keyframes[2].frame, 7);
  EXPECT_EQ(now->keyframes[2].params[StubEffect::AMOUNT].getDoubleVal(), 1.0);
  EXPECT_EQ(h.undoCount(), 1);
  h.rebuild();
  EXPECT_EQ(h.panel->keyframeButton->down, 1);
  // Clicking again takes it away.
  QTest::mouseClick(h.panel->keyframeButton, Qt::LeftButton);
  EXPECT_EQ(now->keyframes.size(), 2u);
  EXPECT_EQ(h.undoCount(), 2);

  h.doc.setCurrentFrame(0);
  h.rebuild();
  EXPECT_EQ(h.panel->keyframeButton->down, 1);
  QTest::mouseClick(h.panel->keyframeButton, Qt::LeftButton);
  EXPECT_EQ(now->keyframes.size(), 2u);
  EXPECT_EQ(h.log, (std::vector<std::string>{"fx", "drawing"}));
  EXPECT_EQ(h.undoCount(), 3);
  // And down again, at a frame that has its keyframe, adds no second one.
  h.doc.setCurrentFrame(4);
  h.rebuild();
  h.panel->keyframeButton->down = 1;
  h.panel->toggleKeyframeAtCurrentFrame();
  EXPECT_EQ(now->keyframes.size(), 2u);
}

// A choice that hides a parameter removes its row; one that changes no
// visibility asks for no resize.
TEST(LayerEffectPanel, ChoiceHidesARow) {
  Holder h(new HidingStub(true));
  auto* choice = h.row<qtEffectWidgetDropdown>(4);
  qtEffectWidget* amountRow = h.panel->panelWidgets[2];
  ASSERT_NE(choice, nullptr);
  const int tall = h.panel->height();
  choice->comboBox->setCurrentIndex(1);
  EXPECT_TRUE(amountRow->isHidden());
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "resize", "drawing"}));
  EXPECT_EQ(h.panel->height(), tall - 6 - amountRow->height());
  h.log.clear();
  choice->comboBox->setCurrentIndex(2);
  EXPECT_FALSE(amountRow->isHidden());
  h.log.clear();
  choice->comboBox->setCurrentIndex(0);
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing"}));
  EXPECT_EQ(h.undoCount(), 3);
  // A hidden parameter builds without its row showing.
  choice->comboBox->setCurrentIndex(1);
  h.rebuild();
  EXPECT_TRUE(h.panel->panelWidgets[2]->isHidden());
}

// A slider drag: one announcement, then a redraw per move.
TEST(LayerEffectPanel, SliderDrag) {
  auto* effect = new HidingStub(true);
  Holder h(effect);
  auto* row = h.row<qtEffectWidgetSlider>(2);
  ASSERT_NE(row, nullptr);
  qtSlider* s = row->slider;
  const int y = s->height() / 2;
  QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
  QTest::mouseMove(s, QPoint(60, y));
  QTest::mouseMove(s, QPoint(90, y));
  QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(90, y));
  ASSERT_GE(h.log.size(), 3u);
  EXPECT_EQ(h.log[0], "about");
  for (size_t i = 1; i < h.log.size(); ++i) EXPECT_EQ(h.log[i], "drawing") << i;
  EXPECT_EQ(h.undoCount(), 1);
  EXPECT_GT(effect->keyframes[0].params[StubEffect::AMOUNT].getDoubleVal(), 0.0);
}

// The bound check mark asks for a resize too.
TEST(LayerEffectPanel, CheckMarkAndNumberField) {
  auto* effect = new HidingStub(true);
  Holder h(effect);
  auto* check = h.row<qtEffectWidgetCheckmark>(0);
  QTest::mouseClick(check->checkButton, Qt::LeftButton);
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "resize", "drawing"}));
  EXPECT_TRUE(effect->keyframes[0].params[StubEffect::FLAG].getBoolVal());
  h.log.clear();
  auto* count = h.row<qtEffectWidgetInput>(1);
  count->fields.data[0]->setText("9");
  emit count->fields.data[0]->editingFinished();
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing"}));
  EXPECT_EQ(effect->keyframes[0].params[StubEffect::COUNT].getIntVal(), 9);
  ASSERT_TRUE(h.doc.history.undo());
  EXPECT_EQ(h.layer->effects[0]->keyframes[0].params[StubEffect::COUNT].getIntVal(), 4);
}

TEST(LayerEffectPanel, DeleteOnlyAsks) {
  Holder h(new HidingStub(true));
  QTest::mouseClick(h.panel->deleteButton, Qt::LeftButton);
  EXPECT_EQ(h.log, std::vector<std::string>{"delete"});
  EXPECT_EQ(h.layer->effects.count, 1);
}

// The particle form: (row, typed text) -> (field, signals).
TEST(LayerEffectPanel, ParticleFields) {
  auto* effect = new ImageEffectParticles(true);
  Holder h(effect);
  EXPECT_TRUE(h.panel->keyframeButton->isHidden());
  ASSERT_EQ(h.panel->panelWidgets.size(), 43u);
  auto* first = h.row<qtEffectWidgetLabel>(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->label->text(), " ");
  EXPECT_EQ(h.row<qtEffectWidgetLabel>(1)->label->text(), "Particle Emitter");
  EXPECT_EQ(h.row<qtEffectWidgetDropdown>(2)->label->text(), "     Type");
  EXPECT_EQ(h.row<qtEffectWidgetInput>(3)->label->text(), "     Particles Per Second");
  EXPECT_EQ(qobject_cast<QLineEdit*>(h.control(1))->text(), "20");
  EXPECT_EQ(h.row<qtEffectWidgetInput>(17)->label->text(), "     Speed Range(+-)");
  EXPECT_EQ(h.row<qtEffectWidgetLabel>(42)->label->text(), " ");

  const struct {
    int32_t id;
    const char* typed;
    std::function<double()> field;
    double expected;
    std::vector<std::string> log;
  } cases[] = {
      {1, "12.7", [effect] { return effect->pNumParticles; }, 12, {}},
      {11, "-3.9", [effect] { return effect->pRandomSeed; }, -3, {}},
      {1, "1e12", [effect] { return effect->pNumParticles; }, 2147483647, {}},
      {1, "", [effect] { return effect->pNumParticles; }, 2147483647, {"about"}},
      {3, "inf", [effect] { return effect->pSpeed; }, 0, {}},
      {3, "2.5", [effect] { return effect->pSpeed; }, 2.5, {}},
      {3, "nan", [effect] { return effect->pSpeed; }, 2.5, {}},
      {27, "0.75", [effect] { return effect->pOpacityDelayRange; }, 0.75, {}},
      {7, "-9", [effect] { return effect->pRotationSpeedRange; }, -9, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    h.log.clear();
    QObject* field = h.control(c.id);
    ASSERT_NE(field, nullptr);
    editTo(field, c.typed);
    EXPECT_EQ(c.field(), c.expected);
    if (!c.log.empty()) {
      EXPECT_EQ(h.log, c.log);
    }
  }
  // Each keystroke is an edit of its own: announced, then redrawn.
  h.log.clear();
  typeInto(h.control(13), "42");
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing", "about", "drawing"}));
  EXPECT_EQ(effect->pWobbleSpeed, 42.0f);

  auto* type = qobject_cast<QComboBox*>(h.control(21));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->count(), 3);
  h.log.clear();
  type->setCurrentIndex(type->findText("Burst"));
  EXPECT_EQ(effect->pParticleType, 2u);
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing"}));
  // Undo gives the whole effect back, plain fields included.
  ASSERT_TRUE(h.doc.history.undo());
  auto* undone = dynamic_cast<ImageEffectParticles*>(h.layer->effects[0]);
  ASSERT_NE(undone, nullptr);
  EXPECT_EQ(undone->pParticleType, 0u);
  EXPECT_EQ(undone->pWobbleSpeed, 42.0f);
  EXPECT_EQ(undone->pNumParticles, 2147483647);
}

// Slider rows reach 1, the opacity start range 2.
TEST(LayerEffectPanel, ParticleSliders) {
  auto* effect = new ImageEffectParticles(true);
  Holder h(effect);
  const struct {
    int32_t id;
    float max;
    float* field;
  } cases[] = {{14, 1, &effect->pWobbleRandomness},   {15, 1, &effect->pEmitterRandomness},
               {20, 1, &effect->pFlickerRandomness},  {24, 1, &effect->pOpacityStartAmt},
               {25, 2, &effect->pOpacityStartAmtRange}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto* row = qobject_cast<qtEffectWidgetSlider*>(h.control(c.id));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->slider->maximum, c.max);
    EXPECT_TRUE(row->slider->upperLimitOn && row->slider->lowerLimitOn);
    h.log.clear();
    qtSlider* s = row->slider;
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 1, s->height() / 2));
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 1, s->height() / 2));
    EXPECT_EQ(*c.field, c.max);
    EXPECT_EQ(h.log.front(), "about");
    EXPECT_EQ(h.log.back(), "drawing");
  }
}

// A direction set on the dial is stored with y negated and shown again the
// same way by a rebuilt panel.
TEST(LayerEffectPanel, ParticleDirectionRoundTrip) {
  auto* effect = new ImageEffectParticles(true);
  Holder h(effect);
  auto* dial = qobject_cast<qtEffectWidgetAngle*>(h.control(22));
  ASSERT_NE(dial, nullptr);
  EXPECT_TRUE(dial->unitLength);
  EXPECT_EQ(dial->label->text(), "     Direction");
  EXPECT_EQ(dial->direction[1], -1.0f);  // the default, straight up
  const QPoint centre((dial->dialRect.left() + dial->dialRect.right()) / 2,
                      (dial->dialRect.top() + dial->dialRect.bottom()) / 2);
  // Pressed right of and below the centre: right and down on screen.
  QTest::mouseClick(dial, Qt::LeftButton, Qt::NoModifier, centre + QPoint(2 + 10, 2 + 10));
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing"}));
  EXPECT_FLOAT_EQ(effect->pDirection.x, std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(effect->pDirection.y, -std::sqrt(0.5f));
  const float shown[2] = {dial->direction[0], dial->direction[1]};
  h.rebuild();
  auto* again = qobject_cast<qtEffectWidgetAngle*>(h.control(22));
  EXPECT_FLOAT_EQ(again->direction[0], shown[0]);
  EXPECT_FLOAT_EQ(again->direction[1], shown[1]);
}

// The text form: colour, text, size.
TEST(LayerEffectPanel, TextForm) {
  auto* effect = new ImageEffectText(true);
  Holder h(effect);
  EXPECT_EQ(rowKinds(*h.panel), "colors text choice choice input input slider check ");
  auto* alignment = qobject_cast<QComboBox*>(h.control(33));
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(alignment->count(), 9);
  EXPECT_EQ(alignment->currentIndex(), 4);
  EXPECT_EQ(alignment->itemText(8), "Right Bottom");
  auto* font = qobject_cast<QComboBox*>(h.control(28));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->count(), effect->fontNames.count);

  // A half-transparent colour from the chooser is stored opaque.
  auto* colours = qobject_cast<qtEffectWidgetColorList*>(h.control(30));
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->addButton, nullptr);
  qtColorChooser chooser(nullptr);
  ASSERT_TRUE(QObject::connect(&chooser, SIGNAL(colorChanged()), colours, SLOT(colorChosen())));
  chooser.setColor(LxRGBColor(255, 51, 0, 128), true);
  EXPECT_FLOAT_EQ(float(effect->color.r), 1.0f);
  EXPECT_FLOAT_EQ(float(effect->color.g), 0.2f);
  EXPECT_EQ(effect->color.a, 1.0);
  h.rebuild();
  auto* rebuilt = qobject_cast<qtEffectWidgetColorList*>(h.control(30));
  EXPECT_NEAR(rebuilt->colors[0].g, 51.0f, 1e-3f);
  EXPECT_EQ(rebuilt->colors[0].a, 255.0f);
  alignment = qobject_cast<QComboBox*>(h.control(33));

  // Typing sets the text, UTF-8 included.
  auto* text = qobject_cast<QPlainTextEdit*>(h.control(32));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), "Lorem ipsum");
  text->setPlainText(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83"));
  EXPECT_EQ(effect->displayText, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83");
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing"}));

  // "Font Size" cleared stores 0; an infinity stores nothing.
  typeInto(h.control(29), "");
  EXPECT_EQ(effect->fontSize, 0.0f);
  editTo(h.control(29), "12");
  editTo(h.control(29), "inf");
  EXPECT_EQ(effect->fontSize, 12.0f);
  typeInto(h.control(35), "1.5");
  EXPECT_EQ(effect->lineHeight, 1.5f);

  h.log.clear();
  alignment->setCurrentIndex(8);
  EXPECT_EQ(effect->alignment, 8);
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing"}));
  auto* antiAliasing = qobject_cast<qtEffectWidgetCheckmark*>(h.control(34));
  ASSERT_NE(antiAliasing, nullptr);
  h.log.clear();
  QTest::mouseClick(antiAliasing->checkButton, Qt::LeftButton);
  EXPECT_TRUE(effect->antiAliasing);
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "drawing"}));
  auto* opacity = qobject_cast<qtEffectWidgetSlider*>(h.control(31));
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(opacity->slider->maximum, 1.0f);
  EXPECT_EQ(opacity->slider->value, 1.0f);
}

// The legacy palette form keeps its two lists in step.
TEST(LayerEffectPanel, LegacyPaletteForm) {
  auto* effect = new ImageEffectRestrictPaletteLegacy(true);
  effect->mainColors.clear();
  effect->remapColors.clear();
  for (float v : {10.f, 20.f, 30.f}) {
    effect->mainColors.add(LxRGBColor(v, 0, 0));
    effect->remapColors.add(LxRGBColor(0, v, 0));
  }
  effect->doRemap = true;
  Holder h(effect);
  EXPECT_EQ(rowKinds(*h.panel), "colors check colors ");
  auto* first = h.row<qtEffectWidgetColorList>(0);
  auto* remap = h.row<qtEffectWidgetCheckmark>(1);
  auto* second = h.row<qtEffectWidgetColorList>(2);
  EXPECT_EQ(remap->label->text(), "Remap Colors");
  EXPECT_FALSE(second->isHidden());

  // Off: the second list goes, remapColors stays.
  QTest::mouseClick(remap->checkButton, Qt::LeftButton);
  EXPECT_FALSE(effect->doRemap);
  EXPECT_TRUE(second->isHidden());
  EXPECT_EQ(effect->remapColors.count, 3);
  EXPECT_EQ(h.log, (std::vector<std::string>{"about", "resize", "drawing"}));
  // A panel built with remapping off keeps the list hidden.
  h.rebuild();
  first = h.row<qtEffectWidgetColorList>(0);
  remap = h.row<qtEffectWidgetCheckmark>(1);
  second = h.row<qtEffectWidgetColorList>(2);
  EXPECT_TRUE(second->isHidden());
  second->colors[0] = LxRGBColor(1, 2, 3);
  QTest::mouseClick(remap->checkButton, Qt::LeftButton);
  EXPECT_TRUE(effect->doRemap);
  EXPECT_FALSE(second->isHidden());
  EXPECT_EQ(effect->remapColors[0], LxRGBColor(1, 2, 3));

  // Adding at index 2 of the first list inserts at 2 in the second.
  first->selectedIndex = 1;
  h.log.clear();
  QTest::mouseClick(first->addButton, Qt::LeftButton);
  ASSERT_EQ(second->colors.count, 4);
  EXPECT_EQ(second->colors[2], LxRGBColor(20, 0, 0));
  EXPECT_EQ(effect->mainColors.count, 4);
  EXPECT_EQ(effect->remapColors.count, 4);
  EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "drawing"), 2);  // the add, the mirroring

  // Deleting index 0 of the second deletes index 0 of the first.
  second->selectedIndex = 0;
  for (QAction* a : second->menu->actions())
    if (a->text() == "Delete Color") a->trigger();
  EXPECT_EQ(first->colors.count, 3);
  EXPECT_EQ(first->colors[0], LxRGBColor(20, 0, 0));
  EXPECT_EQ(effect->mainColors.count, 3);
  EXPECT_EQ(effect->remapColors.count, 3);

  // Collapsing and expanding keeps the form's own rule.
  h.panel->collapseButton->down = 0;
  h.panel->collapseButtonClicked();
  EXPECT_TRUE(second->isHidden());
  h.panel->collapseButton->down = 1;
  h.panel->collapseButtonClicked();
  EXPECT_FALSE(second->isHidden());
}
