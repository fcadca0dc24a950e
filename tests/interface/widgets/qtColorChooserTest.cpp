/*
 * Tests qtColorChooser and the images it draws from. The chooser has a saturation and value
 * square, a hue strip, palette swatches with an add button, typed fields in RGB, HSV and Hex
 * modes, a dropper button and a context menu for gradients and deletion. The helpers send mouse
 * and wheel events straight to the chooser. The fixture records editingStarted, colorChanged and
 * paletteChanged in the order they come in log. The gradient step dialog is modal, so answerSteps
 * must arm its reply before the call that opens it. TearDown clears the display profile provider
 * that some tests install.
 */
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "interface/widgets/ColorChooserImages.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "platform/DisplayProfile.h"
#include "std_core/HsvToRgb.h"
#include "support/ImageTestSupport.h"
#include "support/ModalDialogs.h"

using qbtest::whenModal;

namespace {

using Names = std::vector<std::string>;

const LxRGBColor kRed(255, 0, 0);
const LxRGBColor kBlue(0, 0, 255);
// Two arbitrary colours, distinct from red and blue, used to fill palettes.
const LxRGBColor kX(10, 200, 30);
const LxRGBColor kY(40, 50, 60);

// A press carries its button both as the event button and as held. A move carries no event button
// but keeps the button held. A release holds nothing.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent event(type, QPointF(at), w->mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
  QApplication::sendEvent(w, &event);
}

// The position is always (5, 5). WheelBursts chooses the target area by moving the real cursor
// with QCursor::setPos.
void sendWheel(QWidget* w, QPoint angle) {
  QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

// Indexes in the chooser's selection order, not sorted.
std::vector<int> selectionOf(const qtColorChooser& c) {
  return std::vector<int>(c.selection.data, c.selection.data + c.selection.count);
}

std::vector<LxRGBColor> paletteOf(const qtColorChooser& c) {
  return toStdVector(c.palette);
}

// The selection is cleared so that no old index points into the new palette. Callers grab()
// afterwards before reading swatch rectangles.
void setPalette(qtColorChooser& c, const std::vector<LxRGBColor>& colors) {
  c.palette.clear();
  for (const LxRGBColor& col : colors) c.palette.add(col);
  c.selection.count = 0;
}

// Answers the step dialog with `steps` (or cancels it with 0).
void answerSteps(int steps) {
  // The form's first row holds the steps field. A steps value of 0 clicks the first button, which
  // GradientEdgeCases treats as cancelling.
  whenModal([steps](QWidget* modal) {
    auto* form = modal->findChild<qtMultiDataWidget*>();
    ASSERT_NE(form, nullptr);
    auto* field = qobject_cast<QLineEdit*>(form->rows.at(0).widgets.at(0));
    const auto buttons = modal->findChildren<QPushButton*>();
    if (steps == 0) {
      buttons.at(0)->click();
      return;
    }
    field->setText(QString::number(steps));
    // Return ends the field's edit before the second button is clicked.
    QTest::keyClick(field, Qt::Key_Return);
    buttons.at(1)->click();
  });
}

class ChooserTest : public ::testing::Test {
 protected:
  // The window is shown and the chooser rendered once, so the rectangles the tests read match its
  // size. The signals are connected afterwards, so log starts empty.
  void SetUp() override {
    window.resize(600, 500);
    chooser = new qtColorChooser(&window);
    chooser->setGeometry(0, 0, 270, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    chooser->grab();
    QObject::connect(chooser, &qtColorChooser::editingStarted, [this]() { log.push_back("started"); });
    QObject::connect(chooser, &qtColorChooser::colorChanged, [this]() { log.push_back("changed"); });
    QObject::connect(chooser, &qtColorChooser::paletteChanged, [this]() { log.push_back("palette"); });
  }
  // Clears the provider installed by the colour-management tests, so they cannot affect later
  // tests.
  void TearDown() override { qb::setDisplayProfileProvider({}); }

  QPoint swatchCentre(int i) const { return chooser->swatchRects.data[i].center(); }
  // The modifiers go only on the press. A grab() after the release refreshes the chooser before
  // its selection is read.
  std::vector<int> click(int swatch, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendMouse(chooser, QEvent::MouseButtonPress, swatchCentre(swatch), Qt::LeftButton, modifiers);
    sendMouse(chooser, QEvent::MouseButtonRelease, swatchCentre(swatch));
    chooser->grab();
    return selectionOf(*chooser);
  }

  QWidget window;
  qtColorChooser* chooser = nullptr;
  Names log;
};

}  // namespace

TEST(ChooserImages, LoadAtTheirSizes) {
  EXPECT_EQ(QImage(":/img/color_dropper_up.png").size(), QSize(36, 36));
  EXPECT_EQ(QImage(":/img/color_dropper_down.png").size(), QSize(36, 36));
  EXPECT_EQ(QImage(":/img/button_palette_add_up.png").size(), QSize(30, 30));
}

// In the square, hue is fixed, saturation grows from 0 at the top as y / h, and value falls from 1
// at the left as 1 - x / w. Channels are truncated to int. The two top corners are transparent and
// every other pixel is opaque. A fixed seed of 5 makes the 200 random samples the same on every
// run. The strip spans x * 360 / w degrees at full saturation and value, with transparent bottom
// corners. A zero or negative size gives null data.
TEST(ChooserImages, SquareAndStripPixels) {
  const float hue = 0.37f;
  const int w = 61, h = 40;
  const IntImage square = buildSaturationValueSquare(hue, w, h);
  std::mt19937 rng(5);
  for (int n = 0; n < 200; ++n) {
    const int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
    float r, g, b;
    hsvToRgb(r, g, b, hue * 360.0f, float(y) / float(h), 1.0f - float(x) / float(w));
    const bool corner = y == 0 && (x == 0 || x == w - 1);
    EXPECT_EQ(qbtest::samplesAt(square, x, y),
              (qbtest::Samples{int(r), int(g), int(b), corner ? 0 : 255}))
        << x << "," << y;
  }
  EXPECT_EQ(qbtest::samplesAt(square, 0, 0)[3], 0);
  EXPECT_EQ(qbtest::samplesAt(square, w - 1, 0)[3], 0);
  EXPECT_EQ(qbtest::samplesAt(square, 1, 1)[3], 255);

  const IntImage strip = buildHueStrip(w, 6);
  for (int x = 0; x < w; ++x) {
    float r, g, b;
    hsvToRgb(r, g, b, float(x) * 360.0f / float(w), 1.0f, 1.0f);
    EXPECT_EQ(qbtest::samplesAt(strip, x, 2), (qbtest::Samples{int(r), int(g), int(b), 255}));
  }
  EXPECT_EQ(qbtest::samplesAt(strip, 0, 5)[3], 0);
  EXPECT_EQ(qbtest::samplesAt(strip, w - 1, 5)[3], 0);
  EXPECT_EQ(qbtest::samplesAt(strip, w - 1, 4)[3], 255);
  EXPECT_EQ(buildSaturationValueSquare(0.5f, 0, -3).data, nullptr);
}

TEST(ChooserImages, StripConversionEqualsWholeImageConversion) {
  const std::vector<uint8_t> adobe = getAdobeRGBProfileData();
  // Supplies Adobe RGB data as the display profile, which is what makes profile 3 valid here.
  qb::setDisplayProfileProvider([adobe] { return adobe; });
  ColorProfileManager profile(3);
  ASSERT_TRUE(profile.isValid());
  for (int h : {1, 5}) {
    const IntImage fast = buildHueStrip(37, h, &profile);
    IntImage whole = buildHueStrip(37, h);
    convertImageToDisplay(whole, profile);
    // Building the strip with the profile matches building it plain and then converting the whole
    // image, and both differ from the unconverted strip.
    EXPECT_EQ(qbtest::samplesOf(fast), qbtest::samplesOf(whole));
    EXPECT_NE(qbtest::samplesOf(fast), qbtest::samplesOf(buildHueStrip(37, h)));
  }
  qb::setDisplayProfileProvider({});
}

// A press in the square logs a start and a change, and the drag logs one more change. A swatch
// click logs two starts before its change. The add button logs a start and a palette change, as do
// a typed red value and setColor with reporting on. setColor with false logs nothing.
TEST_F(ChooserTest, SignalOrder) {
  setPalette(*chooser, {kRed, kX});
  chooser->grab();
  const QPoint inSquare = chooser->squareRect.center();
  sendMouse(chooser, QEvent::MouseButtonPress, inSquare);
  EXPECT_EQ(log, (Names{"started", "changed"}));
  sendMouse(chooser, QEvent::MouseMove, inSquare + QPoint(5, 5));
  sendMouse(chooser, QEvent::MouseButtonRelease, inSquare + QPoint(5, 5));
  EXPECT_EQ(log, (Names{"started", "changed", "changed"}));

  const struct {
    std::function<void()> act;
    Names expected;
  } cases[] = {
      {[&] { click(1); }, {"started", "started", "changed"}},
      {[&] { sendMouse(chooser, QEvent::MouseButtonPress, chooser->addButtonRect.center()); },
       {"started", "palette"}},
      {[&] {
         chooser->redField->setText("12");
         QTest::keyClick(chooser->redField, Qt::Key_Return);
       },
       {"started", "changed"}},
      {[&] { chooser->setColor(kBlue, true); }, {"started", "changed"}},
      {[&] { chooser->setColor(kRed, false); }, {}},
  };
  for (const auto& c : cases) {
    log.clear();
    c.act();
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(ChooserTest, TypedColours) {
  const struct {
    int mode;  // presses of the mode button: 0 RGB, 1 HSV, 2 Hex
    std::vector<const char*> texts;
    LxRGBColor expected;
  } cases[] = {
      {2, {"#7F"}, {127, 127, 127}},        {2, {"a1b2c"}, {0xa1, 0xb2, 0}},
      {2, {""}, {0, 0, 0}},                 {2, {"zz0000"}, {0, 0, 0}},
      {2, {"#AbCdEf99"}, {0xab, 0xcd, 0xef}}, {2, {"abc"}, {0xab, 0, 0}},
      {1, {"360", "1", "1"}, {255, 0, 0}},  {1, {"120", "5", "1"}, {0, 255, 0}},
      {1, {"50", "0", "0.5"}, {127.5f, 127.5f, 127.5f}},
      {0, {"nan", "10", "x"}, {0, 10, 0}},  {0, {"inf", "-4", "300"}, {255, 0, 255}},
      {0, {"12.5", "0", "0"}, {12.5f, 0, 0}},
  };
  QLineEdit* const byMode[3][3] = {
      {chooser->redField, chooser->greenField, chooser->blueField},
      {chooser->hueField, chooser->saturationField, chooser->valueField},
      {chooser->hexField, nullptr, nullptr}};
  for (const auto& c : cases) {
    while (chooser->textMode != (c.mode == 0 ? 0 : c.mode == 1 ? 2 : 1)) emit chooser->modeButton->pressed();
    // Each case starts from the same known colour, so what is asserted comes only from the typed
    // fields.
    chooser->setColor(LxRGBColor(1, 2, 3, 7), false);
    for (size_t i = 0; i < c.texts.size(); ++i) byMode[c.mode][i]->setText(c.texts[i]);
    // editingFinished on the mode's first field applies all the fields of that mode. Traced cases:
    // "#7F" sets all three channels to 0x7F = 127. "a1b2c" and "abc" fill missing channels with 0.
    // Letters outside hex give black. Extra digits past six are ignored. Saturation 5 clamps to 1.
    // In RGB, NaN and "x" become 0, inf and 300 become 255, -4 becomes 0, and 12.5 keeps its
    // fraction.
    emit byMode[c.mode][0]->editingFinished();
    EXPECT_EQ(chooser->color, c.expected) << c.texts[0];
  }
}

TEST_F(ChooserTest, FieldTextsAndModes) {
  chooser->setColor(LxRGBColor(10, 20, 30), false);
  // One press moves from RGB (0) to HSV (2).
  emit chooser->modeButton->pressed();
  EXPECT_EQ(chooser->textMode, 2);
  chooser->setColor(LxRGBColor(255, 128, 0), false);
  EXPECT_EQ(chooser->redField->text(), "10");
  EXPECT_EQ(chooser->blueField->text(), "30");
  // For the colour (255, 128, 0), hue 128 / 255 * 60 is about 30.1. Saturation and value show two
  // decimals. The RGB fields keep the 10 and 30 of the earlier colour.
  EXPECT_EQ(chooser->hueField->text(), "30.1");
  EXPECT_EQ(chooser->saturationField->text(), "1.00");
  EXPECT_EQ(chooser->valueField->text(), "1.00");
  EXPECT_EQ(chooser->hexField->text(), "#ff8000");

  // 0 -> 2 -> 1 -> 0, showing the mode's fields.
  const struct {
    const char* text;
    std::vector<bool> shown;  // red, green, blue, hex, hue, saturation, value
  } cycle[] = {
      {"Hex", {false, false, false, true, false, false, false}},
      {"RGB", {true, true, true, false, false, false, false}},
      {"HSV", {false, false, false, false, true, true, true}},
  };
  for (const auto& step : cycle) {
    emit chooser->modeButton->pressed();
    EXPECT_EQ(chooser->modeButton->text(), step.text);
    // The fields array is ordered red, green, blue, hex, hue, saturation, value.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(!chooser->fields.data[i]->isHidden(), step.shown[i]) << i;
  }
  EXPECT_EQ(chooser->redField->text(), "10");  // not refreshed by the switch
}

// The mode button shows from 267 pixels wide and the fields from 199. In RGB mode the HSV fields
// stay hidden at every width.
TEST_F(ChooserTest, TopRowByWidth) {
  const struct {
    int width;
    bool modeButton, fields;
  } cases[] = {{270, true, true}, {267, true, true}, {266, false, true},
               {230, false, true}, {199, false, true}, {198, false, false}, {190, false, false}};
  for (const auto& c : cases) {
    chooser->resize(c.width, 300);
    EXPECT_EQ(!chooser->modeButton->isHidden(), c.modeButton) << c.width;
    EXPECT_EQ(!chooser->redField->isHidden(), c.fields) << c.width;
    EXPECT_TRUE(chooser->hueField->isHidden());
  }
  chooser->resize(270, 300);
  // At 270 wide, the 40-pixel fields sit 44 apart, ending at 261, and the hex field spans the same
  // 128 pixels. The mode button ends 8 pixels before them, and the 18-pixel dropper is centred 2
  // pixels down in the 22-pixel row.
  EXPECT_EQ(chooser->previewRect, QRect(5, 5, 22, 22));
  EXPECT_EQ(chooser->blueField->geometry(), QRect(221, 5, 40, 22));
  EXPECT_EQ(chooser->greenField->x(), 177);
  EXPECT_EQ(chooser->redField->x(), 133);
  EXPECT_EQ(chooser->hexField->geometry(), QRect(133, 5, 128, 22));
  EXPECT_EQ(chooser->modeButton->geometry(), QRect(65, 5, 60, 22));
  EXPECT_EQ(chooser->dropperButton->geometry(), QRect(35, 7, 18, 18));
}

TEST_F(ChooserTest, PickingAndGeometry) {
  // The hue strip starts 3 pixels under the square (256 + 3), and the add button 3 pixels under
  // the strip.
  EXPECT_EQ(chooser->squareRect, QRect(5, 30, 260, 226));
  EXPECT_EQ(chooser->hueRect, QRect(5, 259, 260, 18));
  EXPECT_EQ(chooser->addButtonRect, QRect(5, 280, 15, 15));
  // Strip ends: hue 0 and 1; square corners: value 1 / saturation 0 and back.
  chooser->setColor(kBlue, false);
  // A press (true) in the strip sets the pick target to 0. Later drags (false) keep that target
  // even outside the strip and clamp the hue from 0 to 1, so full saturation and value give red at
  // hue 1.
  EXPECT_TRUE(chooser->pickColorAt(true, 10, 265));
  EXPECT_EQ(chooser->pickTarget, 0);
  EXPECT_TRUE(chooser->pickColorAt(false, 0, 0));
  EXPECT_EQ(chooser->hue, 0.0f);
  EXPECT_TRUE(chooser->pickColorAt(false, 400, 0));  // drags keep the target
  EXPECT_EQ(chooser->hue, 1.0f);
  EXPECT_EQ(chooser->color, kRed);
  // A press at the square's top-left corner sets target 1, with value 1 and saturation 0, which
  // gives white.
  EXPECT_TRUE(chooser->pickColorAt(true, 5, 30));
  EXPECT_EQ(chooser->pickTarget, 1);
  EXPECT_EQ(chooser->value, 1.0f);
  EXPECT_EQ(chooser->saturation, 0.0f);
  EXPECT_EQ(chooser->color, LxRGBColor(255, 255, 255));
  // A point far below the square clamps saturation to 1, and x 136.4 sets value to 1 - 128 / 254.
  EXPECT_TRUE(chooser->pickColorAt(false, 136.4f, 1000));
  EXPECT_FLOAT_EQ(chooser->value, 1.0f - 128.0f / 254.0f);
  EXPECT_EQ(chooser->saturation, 1.0f);
  EXPECT_EQ(chooser->redField->text().toInt(), int(chooser->color.r));
  // A press in the top row hits neither area: it returns false and sets the target to 2.
  EXPECT_FALSE(chooser->pickColorAt(true, 100, 10));
  EXPECT_EQ(chooser->pickTarget, 2);
}

// At 210 wide the strip is 200 pixels. Two 60-unit turns build up while the timer runs, and one
// firing applies their sum: hue moves 0.018 and logs one start and one change. A horizontal -120
// also raises the hue, to 0.036. Over the square, vertical 120 lowers saturation by 0.03 * 120 /
// height, while the horizontal turn would push value above 1 and is clamped.
TEST_F(ChooserTest, WheelBursts) {
  chooser->resize(210, 300);
  chooser->grab();
  ASSERT_EQ(chooser->hueRect.width(), 200);
  chooser->setColor(LxRGBColor(255, 0, 0), false);
  QCursor::setPos(chooser->mapToGlobal(chooser->hueRect.center()));
  sendWheel(chooser, QPoint(0, 60));
  sendWheel(chooser, QPoint(0, 60));
  EXPECT_TRUE(chooser->scrollTimer->isActive());
  chooser->scrollTimerFired();
  EXPECT_FLOAT_EQ(chooser->hue, 0.018f);
  EXPECT_EQ(log, (Names{"started", "changed"}));
  sendWheel(chooser, QPoint(-120, 0));  // horizontal: the hue goes up too
  chooser->scrollTimerFired();
  EXPECT_FLOAT_EQ(chooser->hue, 0.036f);

  QCursor::setPos(chooser->mapToGlobal(chooser->squareRect.center()));
  chooser->setColor(LxRGBColor(255, 0, 0), false);
  sendWheel(chooser, QPoint(0, 120));
  sendWheel(chooser, QPoint(120, 0));
  chooser->scrollTimerFired();
  EXPECT_FLOAT_EQ(chooser->saturation, 1.0f - 0.03f * 120 / chooser->squareRect.height());
  EXPECT_EQ(chooser->value, 1.0f);  // clamped

  // Outside both areas: reported, unchanged.
  log.clear();
  // Ends the previous burst, so the next turn opens a new one.
  chooser->scrollFinishTimerFired();
  const LxRGBColor before = chooser->color;
  QCursor::setPos(chooser->mapToGlobal(QPoint(2, 2)));
  sendWheel(chooser, QPoint(0, 120));
  chooser->scrollTimerFired();
  EXPECT_EQ(log, (Names{"started", "changed"}));
  EXPECT_EQ(chooser->color, before);
  // Outside both areas the burst still logs a start and a change, leaves the colour and resets the
  // vertical sum to 0.
  EXPECT_EQ(chooser->wheelSumY, 0.0f);
}

// The press at y 28 lies above the square at 30. A movable chooser then follows the pointer's (10,
// 12) change from 100, 50 to 110, 62. A fixed chooser stays put, and the release always ends
// moving.
TEST_F(ChooserTest, MovableChooserFollowsADragFromItsTop) {
  for (bool movable : {true, false}) {
    chooser->move(100, 50);
    chooser->movable = movable;
    sendMouse(chooser, QEvent::MouseButtonPress, QPoint(150, 28));
    EXPECT_EQ(chooser->moving, movable);
    sendMouse(chooser, QEvent::MouseMove, QPoint(160, 40));
    EXPECT_EQ(chooser->pos(), movable ? QPoint(110, 62) : QPoint(100, 50));
    sendMouse(chooser, QEvent::MouseButtonRelease, QPoint(160, 40));
    EXPECT_FALSE(chooser->moving);
  }
}

// Squares of 6 pixels or less and strips of 7 or less are no target; a
// chooser too narrow for a swatch still lays out one per row.
TEST_F(ChooserTest, TinyChooserPicksNothing) {
  const struct {
    QSize size;
    int paletteSize;
    QSize square;
  } cases[] = {
      {{20, 40}, 3, {10, -88}}, {{12, 90}, 2, {2, -20}}, {{30, 80}, 0, {20, 6}},
      {{16, 200}, 0, {6, 126}}, {{17, 40}, 0, {7, -34}},
  };
  // Every second pixel above a usable strip, or over the whole chooser when the strip is unusable,
  // must refuse a press. A press and drag at (8, 36) must leave the colour as it was.
  for (const auto& c : cases) {
    std::vector<LxRGBColor> colors(static_cast<size_t>(c.paletteSize), kX);
    setPalette(*chooser, colors);
    chooser->resize(c.size);
    chooser->grab();
    EXPECT_EQ(chooser->squareRect.size(), c.square);
    const LxRGBColor before = chooser->color;
    // Strips wider than 7 pixels stay a target.
    const bool stripUsable = chooser->hueRect.width() > 7;
    const int bottom = stripUsable ? chooser->hueRect.top() : c.size.height();
    for (int y = 0; y < bottom; y += 2) {
      for (int x = 0; x < c.size.width(); x += 2) EXPECT_FALSE(chooser->pickColorAt(true, x, y));
    }
    sendMouse(chooser, QEvent::MouseButtonPress, QPoint(8, 36));
    sendMouse(chooser, QEvent::MouseMove, QPoint(9, 38));
    sendMouse(chooser, QEvent::MouseButtonRelease, QPoint(9, 38));
    EXPECT_EQ(chooser->color, before);
  }
}

// Whichever swatch is selected first, the run goes in palette order from red to blue. Four steps
// give thirds: 255 * 2 / 3 = 170 and 85. The two middle colours take the places between the ends,
// and kX and kY move after blue. Only the ends stay selected, the colour becomes red, and only a
// palette change is logged.
TEST_F(ChooserTest, GradientInPaletteOrderFromEitherSelectionOrder) {
  for (bool blueFirst : {false, true}) {
    setPalette(*chooser, {kRed, kX, kY, kBlue});
    chooser->grab();
    click(blueFirst ? 3 : 0);
    EXPECT_EQ(click(blueFirst ? 0 : 3, Qt::ShiftModifier),
              (blueFirst ? std::vector<int>{3, 0} : std::vector<int>{0, 3}));
    log.clear();
    answerSteps(4);
    chooser->menuTriggered(chooser->gradientAction);
    EXPECT_EQ(paletteOf(*chooser), (std::vector<LxRGBColor>{kRed, LxRGBColor(170, 0, 85),
                                                            LxRGBColor(85, 0, 170), kBlue, kX, kY}));
    EXPECT_EQ(selectionOf(*chooser), (std::vector<int>{0, 3}));
    EXPECT_EQ(chooser->color, kRed);
    EXPECT_EQ(log, (Names{"palette"}));
  }
}

TEST_F(ChooserTest, GradientEdgeCases) {
  GrowArray<LxRGBColor> two;
  two.add(kRed);
  two.add(kBlue);
  // Red present, blue not: the run goes at the end, the old red goes.
  setPalette(*chooser, {kX, kRed, kY});
  // Red is found at index 1 and blue nowhere, so the three-step run (midpoint 127.5) goes to the
  // end, red's old entry is removed, and the ends at 2 and 4 are selected.
  answerSteps(3);
  chooser->createGradient(two);
  EXPECT_EQ(paletteOf(*chooser),
            (std::vector<LxRGBColor>{kX, kY, kRed, LxRGBColor(127.5f, 0, 127.5f), kBlue}));
  EXPECT_EQ(selectionOf(*chooser), (std::vector<int>{2, 4}));

  // Cancelled, or equal colours: nothing.
  log.clear();
  const auto before = paletteOf(*chooser);
  answerSteps(0);
  chooser->createGradient(two);
  GrowArray<LxRGBColor> same;
  same.add(kRed);
  same.add(kRed);
  answerSteps(5);
  chooser->createGradient(same);
  EXPECT_EQ(paletteOf(*chooser), before);
  // A cancelled dialog and a run between equal colours both leave the palette and emit no signal.
  EXPECT_TRUE(log.empty());

  // Beyond 128: the first 128 stay, selection entries from 127 go.
  std::vector<LxRGBColor> many;
  for (int i = 0; i < 126; ++i) many.emplace_back(float(i), 1, 1);
  setPalette(*chooser, many);
  answerSteps(6);
  // 126 + 6 = 132 entries are cut to 128. Red stays at 126, and blue's index 131 is dropped from
  // the selection.
  chooser->createGradient(two);
  EXPECT_EQ(chooser->palette.count, 128);
  EXPECT_EQ(chooser->palette.data[126], kRed);
  EXPECT_EQ(selectionOf(*chooser), (std::vector<int>{126}));
}

TEST_F(ChooserTest, FullPaletteAndAddRemove) {
  std::vector<LxRGBColor> full;
  for (int i = 0; i < 128; ++i) full.emplace_back(float(i), 2, 3);
  setPalette(*chooser, full);
  // A full palette of 128 takes no new colour, but the colour still becomes red and a palette
  // change is logged.
  chooser->addColorToPalette(kRed);
  EXPECT_EQ(paletteOf(*chooser), full);
  EXPECT_EQ(chooser->color, kRed);
  EXPECT_EQ(log, (Names{"palette"}));

  setPalette(*chooser, {kX, kRed, kY, kRed});
  chooser->addColorToPalette(kRed);  // present: not added again
  EXPECT_EQ(chooser->palette.count, 4);
  // Alpha counts in the match, so this red is a new entry.
  chooser->addColorToPalette(LxRGBColor(255, 0, 0, 254));  // differs in alpha
  EXPECT_EQ(chooser->palette.count, 5);
  chooser->setColor(kRed, false);
  // Removes both exact reds but keeps the one with a different alpha. The current colour stays
  // red.
  chooser->removeCurrentColorFromPalette();
  EXPECT_EQ(paletteOf(*chooser), (std::vector<LxRGBColor>{kX, kY, LxRGBColor(255, 0, 0, 254)}));
  EXPECT_EQ(chooser->color, kRed);

  // Add button press: the current colour joins, and a later drag moves nothing.
  setPalette(*chooser, {kX, kY});
  chooser->grab();
  click(0);
  chooser->setColor(kBlue, false);
  sendMouse(chooser, QEvent::MouseButtonPress, chooser->addButtonRect.center());
  // The add button press selects no swatch, so the drag that follows moves nothing.
  EXPECT_EQ(chooser->pressedSwatch, -1);
  chooser->grab();
  sendMouse(chooser, QEvent::MouseMove, swatchCentre(1));
  EXPECT_EQ(paletteOf(*chooser), (std::vector<LxRGBColor>{kX, kY, kBlue}));
}

TEST_F(ChooserTest, SelectionDragAndDelete) {
  std::vector<LxRGBColor> colors;
  for (int i = 0; i < 8; ++i) colors.emplace_back(float(30 * i), 5, 5);
  colors[7] = LxRGBColor(30.4f, 5, 5);  // the same integer RGB as swatch 1
  setPalette(*chooser, colors);
  chooser->grab();
  // Swatches are 15 pixels with 3 between them, starting 3 pixels after the add button (5 + 15 + 3
  // = 23).
  EXPECT_EQ(chooser->swatchRects.data[0], QRect(23, 280, 15, 15));
  EXPECT_EQ(chooser->swatchRects.data[1], QRect(41, 280, 15, 15));

  // Swatch 7 has the same integer RGB as swatch 1, and a click selects the first swatch of that
  // colour.
  EXPECT_EQ(click(7), (std::vector<int>{1}));  // the first of its colour
  EXPECT_EQ(click(3, Qt::ShiftModifier), (std::vector<int>{1, 3}));
  EXPECT_EQ(click(1, Qt::ControlModifier), (std::vector<int>{1, 3}));  // never deselects

  // Right press: the menu offers the gradient for two selected swatches and
  // the press picks nothing.
  log.clear();
  const LxRGBColor before = chooser->color;
  // The right press opens the menu and logs a start but picks no colour. With two swatches
  // selected, the gradient entry is shown.
  sendMouse(chooser, QEvent::MouseButtonPress, swatchCentre(6), Qt::RightButton);
  EXPECT_TRUE(chooser->contextMenu->isVisible());
  EXPECT_TRUE(chooser->gradientAction->isVisible());
  chooser->contextMenu->close();
  EXPECT_EQ(log, (Names{"started"}));
  EXPECT_EQ(chooser->color, before);
  // Deletes the selected swatches 1 and 3. The expected list erases the higher index first, so the
  // lower one keeps its place.
  chooser->menuTriggered(chooser->deleteAction);  // the selection, not swatch 6
  std::vector<LxRGBColor> expected = colors;
  expected.erase(expected.begin() + 3);
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(paletteOf(*chooser), expected);
  EXPECT_TRUE(selectionOf(*chooser).empty());
  chooser->menuTriggered(chooser->deleteAction);  // nothing selected: nothing
  EXPECT_EQ(paletteOf(*chooser), expected);

  // Drag swatch 5 onto swatch 1.
  setPalette(*chooser, colors);
  chooser->grab();
  EXPECT_EQ(click(5), (std::vector<int>{5}));
  sendMouse(chooser, QEvent::MouseButtonPress, swatchCentre(5));
  chooser->grab();
  sendMouse(chooser, QEvent::MouseButtonPress, swatchCentre(5), Qt::RightButton);
  chooser->contextMenu->close();
  // With one swatch selected, the gradient entry is hidden.
  EXPECT_FALSE(chooser->gradientAction->isVisible());
  sendMouse(chooser, QEvent::MouseButtonPress, swatchCentre(5));
  log.clear();
  sendMouse(chooser, QEvent::MouseMove, swatchCentre(1));
  sendMouse(chooser, QEvent::MouseMove, swatchCentre(1) + QPoint(1, 0));
  // Dropping swatch 5 on swatch 1 inserts it before 1. The extra 1-pixel move changes nothing
  // more, so one palette change is logged and the selection follows to index 1.
  EXPECT_EQ(paletteOf(*chooser), (std::vector<LxRGBColor>{colors[0], colors[5], colors[1], colors[2],
                                                          colors[3], colors[4], colors[6], colors[7]}));
  EXPECT_EQ(log, (Names{"palette"}));
  EXPECT_EQ(selectionOf(*chooser), (std::vector<int>{1}));
}

// Converting for the display changes the pixels of the square and preview but none of the colour
// values, field texts or palette entries. Profile 2 renders as if there were no conversion.
TEST_F(ChooserTest, ColourManagementChangesOnlyWhatIsShown) {
  chooser->setColor(LxRGBColor(40, 160, 90), false);
  setPalette(*chooser, {kX});
  const QImage plain = chooser->grab().toImage();
  const std::vector<uint8_t> adobe = getAdobeRGBProfileData();
  qb::setDisplayProfileProvider([adobe] { return adobe; });
  chooser->colorProfile.setColorProfile(3);
  ASSERT_TRUE(chooser->colorProfile.isValid());
  const QImage managed = chooser->grab().toImage();
  const QPoint inSquare = chooser->squareRect.center() + QPoint(40, 30);
  EXPECT_NE(plain.pixel(inSquare), managed.pixel(inSquare));
  EXPECT_NE(plain.pixel(chooser->previewRect.center()), managed.pixel(chooser->previewRect.center()));
  EXPECT_EQ(chooser->redField->text(), "40");
  EXPECT_EQ(chooser->greenField->text(), "160");
  EXPECT_EQ(chooser->color, LxRGBColor(40, 160, 90));
  EXPECT_EQ(chooser->palette.data[0], kX);
  // Display (2) converts nothing.
  chooser->colorProfile.setColorProfile(2);
  EXPECT_EQ(chooser->grab().toImage().pixel(inSquare), plain.pixel(inSquare));
}

// The texts clamp NaN to 0 and 300 to 255, and -1 gives 00 in the hex. Drawing with profile 3
// still yields an image, and the palette keeps its NaN entry unchanged.
TEST_F(ChooserTest, DamagedColoursStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  setPalette(*chooser, {LxRGBColor(nan, 1e30f, -5)});
  chooser->setColor(LxRGBColor(nan, 300, -1), false);
  EXPECT_EQ(chooser->redField->text(), "0");
  EXPECT_EQ(chooser->greenField->text(), "255");
  EXPECT_EQ(chooser->hexField->text(), "#00ff00");
  chooser->colorProfile.setColorProfile(3);
  EXPECT_FALSE(chooser->grab().isNull());
  EXPECT_TRUE(std::isnan(chooser->palette.data[0].r));
}

TEST_F(ChooserTest, DropperButtonAndKeys) {
  QSignalSpy dropper(chooser, &qtColorChooser::requestDropperInput);
  // A click on the dropper button asks for dropper input once.
  emit chooser->dropperButton->buttonClicked();
  EXPECT_EQ(dropper.count(), 1);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  key.ignore();
  // The chooser accepts the Left key rather than passing it up, and it takes strong focus.
  QApplication::sendEvent(chooser, &key);
  EXPECT_TRUE(key.isAccepted());
  EXPECT_EQ(chooser->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(chooser->modeButton->size(), QSize(60, 22));
  EXPECT_EQ(chooser->redField->size(), QSize(40, 22));
  EXPECT_EQ(chooser->redField->alignment(), Qt::AlignCenter);
}
