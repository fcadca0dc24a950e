/*
 * Tests for qtToolsWindow, the panel's row of tool buttons, preview toggles, scale slider, size
 * fields, grid toggle and colour swatch. Each test gets a fresh parentless panel sized 900x40,
 * reaches its widgets through public members and drives them with synthetic mouse, key and wheel
 * events, which need show() to expose the window first. PanelLog turns every panel signal into a
 * string in arrival order, so a test compares a whole sequence with one expectation. TearDown
 * clears the display profile provider, so a colour-managed test cannot affect the tests after it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"

namespace {

using Events = std::vector<std::string>;

// Every signal of the panel, in the order it comes, with its id; connected
// for the log's lifetime.
struct PanelLog {
  // Each connection uses the log's own context object as receiver, so it is cut when the log dies;
  // a log made inside a loop sees only its own iteration's signals, and no lambda runs on a
  // destroyed `this`.
  explicit PanelLog(qtToolsWindow* panel) {
    QObject::connect(panel, &qtToolsWindow::changedDrawing, &context,
                     [this] { add("changedDrawing"); });
    QObject::connect(
        panel, &qtToolsWindow::controlChanged, &context,
        [this](qtToolsWindowControlID id) { add("controlChanged " + std::to_string(id)); });
    QObject::connect(
        panel, &qtToolsWindow::controlAboutToStartChanging, &context,
        [this](qtToolsWindowControlID id) { add("aboutToStartChanging " + std::to_string(id)); });
    QObject::connect(panel, &qtToolsWindow::requestColorPicker, &context,
                     [this](QWidget*, LxRGBColor) { add("requestColorPicker"); });
    QObject::connect(panel, &qtToolsWindow::pixelScaleControlAboutToChange, &context,
                     [this] { add("pixelScaleAboutToChange"); });
  }
  void add(const std::string& e) { events.push_back(e); }
  // Receiver for the connections above; its destruction disconnects them all.
  QObject context;
  Events events;
};

class ToolsPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no parent the panel is a top-level window owned only by the unique_ptr, so
    // panel.reset() in a test destroys it together with its children.
    panel = std::make_unique<qtToolsWindow>(nullptr);
    panel->resize(900, 40);
  }
  // The swatch test installs a provider that returns a wide-gamut display profile; clearing it
  // here stops later tests from drawing through that profile.
  void TearDown() override { qb::setDisplayProfileProvider({}); }

  void show() {
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }

  // The ten radio-group tools in their left-to-right row order; RowIsLaidOutAndCentred steps x
  // through this list, so the order has to match the row.
  std::vector<qtImageButton*> tools() const {
    return {panel->selectButton, panel->areaSelectButton, panel->transformButton,
            panel->pencilButton, panel->brushButton,      panel->maskedBrushButton,
            panel->fillButton,   panel->shapesButton,     panel->eraseButton,
            panel->curveButton};
  }

  static void click(QWidget* w) {
    // (5,5) lies inside every 30x30 button, so the click lands on the given widget and not on a
    // neighbour.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  }

  // The colour at the middle of the swatch in a grab of the panel.
  QColor swatchColour() {
    // Grabbing the whole panel and mapping the swatch centre into panel coordinates reads the
    // colour as actually painted, including any display conversion, rather than the stored value.
    const QImage grabbed = panel->grab().toImage();
    const QPoint centre = panel->backgroundColorButton->mapTo(
        panel.get(), panel->backgroundColorButton->rect().center());
    return grabbed.pixelColor(centre);
  }

  std::unique_ptr<qtToolsWindow> panel;
};

}  // namespace

// Checks the state right after construction and before any show: select is the one down tool, the
// size validators start at 1..100000, and the shapes button owns one hidden pop-up.
TEST_F(ToolsPanel, ConstructionState) {
  EXPECT_EQ(panel->selectButton->down, 1);
  for (qtImageButton* tool : tools()) {
    EXPECT_EQ(tool->mode, 2);
    EXPECT_TRUE(tool->highDPI);
    EXPECT_EQ(tool->size(), QSize(30, 30));
    // Ten tools but a count of 9: each button's group holds the other nine, and the inner loop
    // checks that the button itself is never in it.
    EXPECT_EQ(tool->group.count, 9);
    for (int i = 0; i < tool->group.count; ++i) {
      EXPECT_NE(tool->group.data[i], tool);
    }
    EXPECT_EQ(tool->down, tool == panel->selectButton ? 1 : 0);
  }
  EXPECT_EQ(panel->pixelPreviewButton->down, 1);
  EXPECT_EQ(panel->hdPreviewButton->down, 0);
  EXPECT_EQ(panel->gridButton->down, 0);
  EXPECT_EQ(panel->gridButton->mode, 1);
  EXPECT_EQ(panel->backgroundColorButton->mode, 0);
  EXPECT_EQ(panel->shapesButton->buttonId, 0);
  EXPECT_EQ(panel->backgroundColor, LxRGBColor(0, 0, 0, 255));
  EXPECT_EQ(panel->paintColor, LxRGBColor(255, 255, 0, 255));
  EXPECT_EQ(panel->documentWidth, 0);
  EXPECT_EQ(panel->documentHeight, 0);
  EXPECT_TRUE(panel->pixelWidthField->text().isEmpty());
  EXPECT_TRUE(panel->pixelHeightField->text().isEmpty());
  EXPECT_EQ(panel->colorProfile.getProfileId(), 0);
  EXPECT_EQ(panel->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(panel->styleSheet(), "background-color:#282828;");
  EXPECT_EQ(panel->pixelScaleSlider->minimum, 0.0f);
  EXPECT_EQ(panel->pixelScaleSlider->maximum, 1.0f);
  EXPECT_TRUE(panel->pixelScaleSlider->lowerLimitOn);
  EXPECT_TRUE(panel->pixelScaleSlider->upperLimitOn);
  auto* validator = qobject_cast<const QIntValidator*>(panel->pixelWidthField->validator());
  ASSERT_NE(validator, nullptr);
  EXPECT_EQ(validator->bottom(), 1);
  EXPECT_EQ(validator->top(), 100000);
  EXPECT_EQ(panel->sizeSeparatorLabel->text(), "x");
  // Every image of the row is a resource that loaded.
  for (qtImageButton* b : tools()) {
    EXPECT_FALSE(b->upImage->isNull());
    EXPECT_FALSE(b->downImage->isNull());
  }
  // The pop-up has no Qt parent, so nothing in Qt deletes it automatically;
  // ChosenImagesAreFreedWithThePanel checks that the panel frees it anyway.
  ASSERT_EQ(panel->shapesButton->popups.count, 1);
  qtImageButton* popup = panel->shapesButton->popups.data[0];
  EXPECT_EQ(popup->parent(), nullptr);
  EXPECT_EQ(popup->buttonId, 1);
  EXPECT_EQ(popup->mode, 2);
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::ToolTip));
  EXPECT_FALSE(popup->isVisible());
  ASSERT_NE(panel->shapesButton->overlayImage, nullptr);
  EXPECT_FALSE(panel->shapesButton->overlayImage->isNull());
}

// Select comes last in the table, so the loop ends with select down as at construction, which the
// grid check at the end relies on.
TEST_F(ToolsPanel, EachToolAndTheGridEmitItsIdOnce) {
  show();
  const struct {
    // A pointer to member lets the table name buttons before a panel exists; it is resolved
    // against the live panel inside the loop.
    qtImageButton* qtToolsWindow::*button;
    int id;
  } cases[] = {
      {&qtToolsWindow::areaSelectButton, 17}, {&qtToolsWindow::transformButton, 10},
      {&qtToolsWindow::pencilButton, 8},      {&qtToolsWindow::brushButton, 7},
      {&qtToolsWindow::maskedBrushButton, 9}, {&qtToolsWindow::fillButton, 6},
      {&qtToolsWindow::shapesButton, 4},      {&qtToolsWindow::eraseButton, 5},
      {&qtToolsWindow::curveButton, 11},      {&qtToolsWindow::selectButton, 3},
  };
  for (const auto& c : cases) {
    qtImageButton* button = panel.get()->*c.button;
    // A fresh log for each case, so signals from earlier clicks are not counted.
    PanelLog log(panel.get());
    click(button);
    EXPECT_EQ(log.events, Events{"controlChanged " + std::to_string(c.id)}) << c.id;
    for (qtImageButton* tool : tools()) EXPECT_EQ(tool->down, tool == button ? 1 : 0) << c.id;
    // A second click on the tool that is down emits nothing.
    click(button);
    EXPECT_EQ(log.events.size(), 1u) << c.id;
    EXPECT_EQ(button->down, 1) << c.id;
  }

  PanelLog log(panel.get());
  click(panel->gridButton);
  EXPECT_EQ(panel->gridButton->down, 1);
  click(panel->gridButton);
  EXPECT_EQ(panel->gridButton->down, 0);
  // The grid is a mode-1 toggle: the first click puts it down, the second puts it up, and each
  // click emits id 16.
  EXPECT_EQ(log.events, (Events{"controlChanged 16", "controlChanged 16"}));
  EXPECT_EQ(panel->selectButton->down, 1);  // the grid is no tool
}

// From the start state (pixel down), clicking hd gives pixel 0 and id 2; clicking hd again flips
// back to pixel 1 and id 1. So id 2 means hd became down and id 1 means pixel did, whichever
// button was clicked.
TEST_F(ToolsPanel, PreviewPairFlipsTogether) {
  show();
  QSignalSpy spy(panel.get(), &qtToolsWindow::controlChanged);
  const struct {
    qtImageButton* qtToolsWindow::*button;
    int pixelDownAfter;
    int id;
  } clicks[] = {
      {&qtToolsWindow::hdPreviewButton, 0, 2},
      {&qtToolsWindow::hdPreviewButton, 1, 1},  // a toggle: clicking the down one flips back
      {&qtToolsWindow::pixelPreviewButton, 0, 2},
      {&qtToolsWindow::pixelPreviewButton, 1, 1},
      {&qtToolsWindow::hdPreviewButton, 0, 2},
      {&qtToolsWindow::pixelPreviewButton, 1, 1},
  };
  int n = 0;
  for (const auto& c : clicks) {
    click(panel.get()->*c.button);
    ++n;
    EXPECT_EQ(panel->pixelPreviewButton->down, c.pixelDownAfter) << n;
    EXPECT_EQ(panel->hdPreviewButton->down, 1 - c.pixelDownAfter) << n;
    ASSERT_EQ(spy.count(), n);
    // The ASSERT on the count guarantees entry n-1 exists; it holds the signal from the nth click.
    EXPECT_EQ(spy.at(n - 1).at(0).value<qtToolsWindowControlID>(), c.id) << n;
  }
  // The main window marks the preview state without any signal.
  panel->pixelPreviewButton->down = 0;
  panel->hdPreviewButton->down = 1;
  panel->update();
  QApplication::processEvents();
  EXPECT_EQ(spy.count(), n);
}

// With a 640x480 document, typing 5000 into either field ends as the document size (640 or 480),
// while 320 fits and stays. With a zero-size document the field ends at 0 whatever digit was
// typed.
TEST_F(ToolsPanel, SizeFieldsClampToTheDocumentAndAnnounce) {
  show();
  const struct {
    int pw, ph, dw, dh;
    bool widthField;
    const char* typed;
    const char* textAfter;
    int id;
  } cases[] = {
      {64, 48, 640, 480, true, "5000", "640", 14}, {64, 48, 640, 480, false, "5000", "480", 15},
      {64, 48, 640, 480, true, "320", "320", 14},  {0, 0, 0, 0, true, "5", "0", 14},
      {0, 0, 0, 0, false, "7", "0", 15},
  };
  for (const auto& c : cases) {
    panel->setResolutionFields(c.pw, c.ph, c.dw, c.dh);
    QLineEdit* field = c.widthField ? panel->pixelWidthField : panel->pixelHeightField;
    field->setFocus();
    // Selecting all makes the first keystroke replace the value setResolutionFields wrote, so the
    // final text comes from the typed keys alone.
    field->selectAll();
    // The log and spy are created after the fields are set and focused, so only signals from the
    // typed keys are counted.
    PanelLog log(panel.get());
    QSignalSpy spy(panel.get(), &qtToolsWindow::controlChanged);
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(field->text(), c.textAfter) << c.typed;
    // One announcement per keystroke, always the pair in this order.
    ASSERT_FALSE(log.events.empty());
    // An even count, with each pair checked in the loop below, proves every announcement is
    // pixelScaleAboutToChange immediately followed by controlChanged for that field's id.
    ASSERT_EQ(log.events.size() % 2, 0u);
    for (size_t i = 0; i < log.events.size(); i += 2) {
      EXPECT_EQ(log.events[i], "pixelScaleAboutToChange");
      EXPECT_EQ(log.events[i + 1], "controlChanged " + std::to_string(c.id));
    }
    ASSERT_GT(spy.count(), 0);
    EXPECT_EQ(spy.last().at(0).value<qtToolsWindowControlID>(), c.id);
  }
}

// setResolutionFields writes both texts, stores the document size and sets each validator's top to
// the larger of 100000 and that dimension. For example, a 300000 width gives top 300000, while a
// 2000 height keeps 100000.
TEST_F(ToolsPanel, SetResolutionFieldsWritesAndRangesWithoutSignalsOrNewChildren) {
  PanelLog log(panel.get());
  const int childrenBefore = panel->buttonRow->children().size();
  const int allBefore = panel->findChildren<QObject*>().size();
  const struct {
    int pw, ph, dw, dh;
    int widthTop, heightTop;
  } cases[] = {
      {64, 48, 640, 480, 100000, 100000},
      {1500, 80, 300000, 2000, 300000, 100000},
      {0, 0, 0, 0, 100000, 100000},
  };
  for (const auto& c : cases) {
    panel->setResolutionFields(c.pw, c.ph, c.dw, c.dh);
    EXPECT_EQ(panel->pixelWidthField->text(), QString::number(c.pw));
    EXPECT_EQ(panel->pixelHeightField->text(), QString::number(c.ph));
    EXPECT_EQ(panel->documentWidth, c.dw);
    EXPECT_EQ(panel->documentHeight, c.dh);
    auto* wv = qobject_cast<const QIntValidator*>(panel->pixelWidthField->validator());
    auto* hv = qobject_cast<const QIntValidator*>(panel->pixelHeightField->validator());
    ASSERT_TRUE(wv && hv);
    EXPECT_EQ(wv->bottom(), 1);
    EXPECT_EQ(wv->top(), c.widthTop);
    EXPECT_EQ(hv->top(), c.heightTop);
  }
  // Fifty further calls must reuse the existing validators and widgets; the child counts before
  // and after show nothing is created per call.
  for (int i = 0; i < 50; ++i) panel->setResolutionFields(i, i, 100, 100);
  EXPECT_EQ(panel->buttonRow->children().size(), childrenBefore);
  EXPECT_EQ(panel->findChildren<QObject*>().size(), allBefore);
  EXPECT_TRUE(log.events.empty());
}

// A press and release at the slider's middle logs exactly the announcement and then controlChanged
// 0, with a value strictly inside 0..1. Wheel deltas of 40 notches up (4800) and 80 notches down
// (-9600) then pin the value to exactly 1.0 and 0.0.
TEST_F(ToolsPanel, SliderAnnouncesBeforeItsFirstChangeAndStaysInRange) {
  show();
  PanelLog log(panel.get());
  qtSlider* slider = panel->pixelScaleSlider;
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, 10));
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, 10));
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0], "pixelScaleAboutToChange");
  EXPECT_EQ(log.events[1], "controlChanged 0");
  EXPECT_GT(slider->value, 0.0f);
  EXPECT_LT(slider->value, 1.0f);

  for (int angle : {120 * 40, -120 * 80}) {
    QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const size_t before = log.events.size();
    QApplication::sendEvent(slider, &wheel);
    // Waits until a new event appears instead of reading the log at once after sendEvent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.events.size() > before; }));
    EXPECT_EQ(log.events.back(), "controlChanged 0");
    EXPECT_EQ(slider->value, angle > 0 ? 1.0f : 0.0f);
  }
}

// Holding the shapes button past kLongPressMs shows the pop-up; releasing over it swaps button ids
// and emits TOOLS_CONTROL_SHAPES. Round one: shapes is up, the press itself emits, ids go 0/1 to
// 1/0. Round two: shapes is down, only the release emits, ids go back to 0/1.
TEST_F(ToolsPanel, LongPressOnShapesChoosesTheOtherShape) {
  show();
  qtImageButton* shapes = panel->shapesButton;
  qtImageButton* popup = shapes->popups.data[0];
  QSignalSpy spy(panel.get(), &qtToolsWindow::controlChanged);
  const int expectedIds[] = {1, 0};
  int emitted = 0;
  for (int expectedId : expectedIds) {
    // In the first round shapes is up because select is the down tool after construction; in the
    // second it is already down, so the press emits nothing.
    const bool wasUp = shapes->down == 0;
    QTest::mousePress(shapes, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A press on an up radio button is already a choice of the tool.
    if (wasUp) ++emitted;
    EXPECT_EQ(spy.count(), emitted);
    QTest::qWait(qtImageButton::kLongPressMs + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
    // The pop-up's top-left equals the button's bottom-left in global coordinates, so it opens
    // directly beneath the button.
    EXPECT_EQ(popup->mapToGlobal(QPoint(0, 0)), shapes->mapToGlobal(QPoint(0, shapes->height())));
    // The release is still sent to the shapes button, as it would be during a drag, at the point
    // over the pop-up's centre, which lies below the button's own rectangle.
    const QPoint over = shapes->mapFromGlobal(popup->mapToGlobal(popup->rect().center()));
    QTest::mouseRelease(shapes, Qt::LeftButton, Qt::NoModifier, over);
    ++emitted;
    ASSERT_EQ(spy.count(), emitted);
    EXPECT_EQ(spy.last().at(0).value<qtToolsWindowControlID>(), TOOLS_CONTROL_SHAPES);
    EXPECT_EQ(shapes->buttonId, expectedId);
    EXPECT_EQ(popup->buttonId, 1 - expectedId);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(shapes->down, 1);
  }
  // The images came back to where they started: the rectangle on the button.
  EXPECT_EQ(*shapes->upImage, QImage(":/img/button_rectangle_up.png"));
  EXPECT_EQ(*popup->upImage, QImage(":/img/button_ellipse_up.png"));
}

TEST_F(ToolsPanel, ChosenImagesAreFreedWithThePanel) {
  // The pop-up holds the rectangle's images after a choice; LeakSanitizer
  // reports anything the panel leaves behind.
  show();
  qtImageButton* shapes = panel->shapesButton;
  qtImageButton* popup = shapes->popups.data[0];
  QTest::mousePress(shapes, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
  QTest::mouseRelease(shapes, Qt::LeftButton, Qt::NoModifier,
                      shapes->mapFromGlobal(popup->mapToGlobal(popup->rect().center())));
  ASSERT_EQ(shapes->buttonId, 1);
  // QPointer becomes null once the pop-up is deleted, so this shows panel destruction deletes the
  // parentless pop-up.
  QPointer<qtImageButton> watch(popup);
  panel.reset();
  EXPECT_TRUE(watch.isNull());
}

// A swatch click emits requestColorPicker with the panel and its current background colour.
// colorChosen stores into backgroundColor and emits 13, paintColorChosen stores into paintColor
// and emits 12. Both force alpha to 255, and disconnecting emits nothing.
TEST_F(ToolsPanel, ColourSlotsTakeTheChoosersColourOpaque) {
  show();
  QSignalSpy picker(panel.get(), &qtToolsWindow::requestColorPicker);
  panel->backgroundColor = LxRGBColor(10, 20, 30, 255);
  click(panel->backgroundColorButton);
  ASSERT_EQ(picker.count(), 1);
  EXPECT_EQ(picker.at(0).at(0).value<QWidget*>(), panel.get());
  EXPECT_EQ(picker.at(0).at(1).value<LxRGBColor>(), LxRGBColor(10, 20, 30, 255));

  const struct {
    const char* slot;
    LxRGBColor qtToolsWindow::*stored;
    int id;
  } cases[] = {
      {SLOT(colorChosen()), &qtToolsWindow::backgroundColor, 13},
      {SLOT(paintColorChosen()), &qtToolsWindow::paintColor, 12},
  };
  for (const auto& c : cases) {
    // One chooser per case on the stack, destroyed at the end of the iteration; string-based
    // connections are used because the slots come from the table as SLOT() text.
    qtColorChooser chooser(nullptr);
    ASSERT_TRUE(QObject::connect(&chooser, SIGNAL(colorChanged()), panel.get(), c.slot));
    ASSERT_TRUE(QObject::connect(&chooser, SIGNAL(editingStarted()), panel.get(),
                                 SLOT(colorAboutToStartChanging())));
    ASSERT_TRUE(QObject::connect(&chooser, SIGNAL(disconnecting()), panel.get(),
                                 SLOT(colorChooserDisconnecting())));
    PanelLog log(panel.get());
    // Alpha 100 goes in; the slot must leave both the stored colour and the chooser's own colour
    // at 255.
    chooser.setColor(LxRGBColor(40, 50, 60, 100), false);
    emit chooser.colorChanged();
    EXPECT_EQ(panel.get()->*c.stored, LxRGBColor(40, 50, 60, 255)) << c.id;
    EXPECT_EQ(chooser.color.a, 255.0f) << c.id;
    emit chooser.editingStarted();
    emit chooser.disconnecting();
    // The about-to-change signal carries id 13 even in the paint-colour case.
    EXPECT_EQ(log.events,
              (Events{"controlChanged " + std::to_string(c.id), "aboutToStartChanging 13"}));
  }
}

// Without a display profile the swatch paints the background colour unchanged. With profile id 3
// and a display profile installed it must match the conversion of the same pixel; switching to id
// 2 paints the colour unchanged again.
TEST_F(ToolsPanel, SwatchShowsTheBackgroundColourThroughTheDisplayProfile) {
  show();
  panel->backgroundColor = LxRGBColor(200, 40, 90, 255);
  EXPECT_EQ(swatchColour(), QColor(200, 40, 90));
  // The swatch shape keeps its transparent corners.
  QImage alone(panel->backgroundColorButton->size(), QImage::Format_ARGB32);
  alone.fill(Qt::transparent);
  // Rendering the button alone into a transparent image keeps the panel's background out of the
  // picture, so alpha 0 at two opposite corners shows the swatch shape leaves them unpainted.
  panel->backgroundColorButton->render(&alone, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_EQ(qAlpha(alone.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(alone.pixel(alone.width() - 1, alone.height() - 1)), 0);
  const QColor middle = alone.pixelColor(alone.rect().center());
  EXPECT_EQ(middle, QColor(200, 40, 90));

  // Colour management on: a display in Adobe RGB (1998), a working space of sRGB.
  const std::vector<uint8_t> adobe = getAdobeRGBProfileData();
  // The lambda holds its own copy of the profile bytes, so the provider stays valid after this
  // test's locals go out of scope.
  qb::setDisplayProfileProvider([adobe] { return adobe; });
  panel->colorProfile.setColorProfile(3);
  ASSERT_TRUE(panel->colorProfile.isValid());
  // A 1x1 image passed through the same convertImageToDisplay gives the expected colour without
  // hard-coding converted numbers.
  IntImage expected(1, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  const uint8_t rgba[4] = {200, 40, 90, 255};
  expected.setPixel(0, 0, rgba);
  convertImageToDisplay(expected, panel->colorProfile);
  const QColor converted(expected.data[0], expected.data[1], expected.data[2]);
  // Requires the conversion to change the colour; if it did not, the next check could pass without
  // any colour management.
  ASSERT_NE(converted, QColor(200, 40, 90));
  EXPECT_EQ(swatchColour(), converted);

  // Ids 0 and 2 show the colour as it is.
  panel->colorProfile.setColorProfile(2);
  EXPECT_EQ(swatchColour(), QColor(200, 40, 90));
}

// Channels are clamped to 0..255 and truncated: NaN and negatives give 0, anything above 255 gives
// 255, and 12.9 gives 12.
TEST_F(ToolsPanel, SwatchClampsColoursThatAreNoBytes) {
  show();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    LxRGBColor colour;
    QColor shown;
  } cases[] = {
      {LxRGBColor(nan, nan, nan, 255), QColor(0, 0, 0)},
      {LxRGBColor(300.0f, -5.0f, nan, 255), QColor(255, 0, 0)},
      {LxRGBColor(12.9f, 1e30f, -1e30f, 255), QColor(12, 255, 0)},
  };
  for (const auto& c : cases) {
    panel->backgroundColor = c.colour;
    EXPECT_EQ(swatchColour(), c.shown);
  }
}

// Worked positions: ten tools at 32-pixel steps end at x 320; a 24 gap puts hd at 344 and pixel at
// 376; the slider starts at 408 and the width field at 510. With a separator w wide, the height
// field sits at 564+w, the grid at 634+w and the row width is 696+w, centred in 900.
TEST_F(ToolsPanel, RowIsLaidOutAndCentred) {
  panel->resize(900, 40);
  show();
  const int H = 40;
  int x = 0;
  for (qtImageButton* tool : tools()) {
    EXPECT_EQ(tool->geometry(), QRect(x, (H - 30) / 2, 30, 30));
    x += 32;
  }
  x += 24;
  EXPECT_EQ(panel->hdPreviewButton->pos(), QPoint(x, 5));
  EXPECT_EQ(panel->pixelPreviewButton->pos(), QPoint(x + 32, 5));
  x += 64;
  qtSlider* slider = panel->pixelScaleSlider;
  EXPECT_EQ(slider->geometry(), QRect(x, (H - slider->height()) / 2, 100, slider->height()));
  x += 102;
  EXPECT_EQ(panel->pixelWidthField->geometry(), QRect(x, 7, 46, 26));
  x += 50;
  QLabel* separator = panel->sizeSeparatorLabel;
  EXPECT_EQ(separator->pos(), QPoint(x, (H - separator->height()) / 2));
  EXPECT_EQ(separator->styleSheet(), "color:#505050");
  x += separator->width() + 4;
  EXPECT_EQ(panel->pixelHeightField->geometry(), QRect(x, 7, 46, 26));
  x += 46 + 24;
  EXPECT_EQ(panel->gridButton->pos(), QPoint(x, 5));
  EXPECT_EQ(panel->backgroundColorButton->pos(), QPoint(x + 32, 5));
  const int rowWidth = x + 62;
  EXPECT_EQ(panel->buttonRow->geometry(), QRect((900 - rowWidth) / 2, 0, rowWidth, H));

  // Narrower than the row: the row keeps its width and hangs over both sides.
  panel->resize(300, 50);
  QApplication::processEvents();
  EXPECT_EQ(panel->buttonRow->geometry(), QRect((300 - rowWidth) / 2, 0, rowWidth, 50));
  EXPECT_LT(panel->buttonRow->x(), 0);
  EXPECT_EQ(panel->selectButton->pos(), QPoint(0, 10));
}
