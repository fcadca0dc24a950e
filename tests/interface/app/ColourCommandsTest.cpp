#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "fileio/PaletteColors.h"
#include "interface/app/ColorPopupPlacement.h"
#include "interface/app/DropperPixel.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/PanelLayout.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "interface/widgets/qtWidgetDivider.h"
#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/ImageFile.h"
#include "std_core/MultiData.h"
#include "support/ModalDialogs.h"
#include "support/ColorLists.h"
#include "support/TempFolder.h"

namespace {

using qbtest::Colors;
using qbtest::listOf;
using qbtest::vectorOf;

// Distinct colours (i, 2i mod 256, 50).
Colors ramp(int first, int count) {
  Colors out;
  for (int i = first; i < first + count; ++i) out.emplace_back(float(i), float((2 * i) % 256), 50.0f);
  return out;
}

const LxRGBColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

TEST(ColorPopupPlacementTest, StoredPlaceOrBesideTheRequester) {
  const QSize popup(100, 200);
  const QSize container(800, 600);
  // Divider at x 500, tools strip's bottom row 59: x = 500 - 100 - 10.
  struct Case {
    const char* name;
    QPoint stored;
    QRect requester;
    QPoint expected;
  };
  const std::vector<Case> cases = {
      {"first time: centred on the requester", {-1, -1}, {600, 300, 20, 21}, {390, 300 - 89}},
      // (200 - 21) / 2 truncated is 89; an odd difference rounds toward zero.
      {"not above the tools strip + 10", {-1, -1}, {600, 10, 20, 20}, {390, 69}},
      {"bottom row at H - 11", {-1, -1}, {600, 580, 20, 20}, {390, 390}},
      {"stored place wholly inside", {700, 400}, {600, 300, 20, 20}, {700, 400}},
      {"stored at the very corner", {0, 0}, {600, 300, 20, 20}, {0, 0}},
      {"rightmost column past the width", {701, 10}, {600, 300, 20, 20}, {390, 300 - 90}},
      {"bottom row past the height", {10, 401}, {600, 300, 20, 20}, {390, 300 - 90}},
      {"left of the container", {-1, 100}, {600, 300, 20, 20}, {390, 300 - 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colorPopupPosition(c.stored, popup, container, c.requester, 500, 59), c.expected);
  }
  // Too short for both rules: the bottom one wins.
  EXPECT_EQ(colorPopupPosition({-1, -1}, popup, QSize(800, 250), QRect(600, 0, 10, 10), 500, 59),
            QPoint(390, 40));
}

TEST(DropperPixelTest, RoundsHalvesUpAndStaysInsideTheImage) {
  QImage image(4, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.setPixel(x, y, qRgb(10 * x, 20 * y, 7));
  struct Case {
    QPointF at;
    bool inside;
    QPoint pixel;
  };
  const std::vector<Case> cases = {
      {{0.0, 0.0}, true, {0, 0}},   {{0.5, 1.49}, true, {1, 1}}, {{2.5, 1.5}, true, {3, 2}},
      {{-0.5, 0.0}, true, {0, 0}},  {{-0.51, 0.0}, false, {}},   {{3.49, 2.49}, true, {3, 2}},
      {{3.5, 0.0}, false, {}},      {{0.0, 2.5}, false, {}},     {{1e30, 0.0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
    LxRGBColor color(1, 2, 3, 4);
    ASSERT_EQ(dropperColorAt(image, c.at, color), c.inside);
    if (c.inside) {
      EXPECT_EQ(color, LxRGBColor(10 * c.pixel.x(), 20 * c.pixel.y(), 7, 255));
    } else {
      EXPECT_EQ(color, LxRGBColor(1, 2, 3, 4));
    }
  }
  LxRGBColor untouched(1, 2, 3, 4);
  EXPECT_FALSE(dropperColorAt(QImage(), QPointF(0, 0), untouched));
}

class ColourCommandsTest : public qbtest::MainWindowTest {
 protected:
  void TearDown() override {
    qb::setDisplayProfileProvider({});
    MainWindowTest::TearDown();
  }

  // The window with a document whose one layer is a solid colour, shown
  // 1:1 by the pixel preview.
  void buildWithDocument(uint8_t r, uint8_t g, uint8_t b) {
    build();
    document = window->documents->addNewDocument(40, 20);
    document->pixelWidth = 40;
    document->pixelHeight = 20;
    IntImage image(40, 20, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    image.fill(DoubleColor(r / 255.0, g / 255.0, b / 255.0, 1.0), false);
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString("Solid"));
    document->addLayerWithUndo(layer, GrowString(""));
    window->refreshAllPanels();
    window->canvas->updateDisplay(true, nullptr);
    QCoreApplication::processEvents();
  }

  qtColorChooser* docked() { return window->colorChooser; }

  // The canvas centre in the container's coordinates: the fitted document
  // lies under it.
  QPoint canvasCentre() { return window->canvas->geometry().center(); }

  // A mouse event sent straight to a widget at a local position.
  static void send(QWidget* widget, QEvent::Type type, QPointF local) {
    QMouseEvent event(type, local, widget->mapToGlobal(local.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }

  void pressOnDropper(QPoint containerPoint) {
    send(window->colorDropper, QEvent::MouseButtonPress,
         QPointF(containerPoint - window->colorDropper->pos()));
  }

  void expectDropperIdle() {
    EXPECT_FALSE(window->colorDropper->isVisible());
    EXPECT_TRUE(window->colorDropper->screenImage.isNull());
    EXPECT_FALSE(window->hasMouseTracking());
  }

  // A second tools panel placed in the container: a requester with the
  // three slots the pop-up connects to.
  qtToolsWindow* requesterAt(QRect geometry) {
    auto* requester = new qtToolsWindow(window->panelContainer);
    requester->setGeometry(geometry);
    return requester;
  }

  void closePopup() {
    QTest::mouseClick(window->colorPopupCloseButton, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  }

  AppDocument* document = nullptr;
};

TEST_F(ColourCommandsTest, FirstPopupOpensBesideItsRequesterWithACopyOfThePalette) {
  build();
  resizeContainer(1000, 700);
  docked()->addColorToPalette(kRed);
  docked()->addColorToPalette(kBlue);
  docked()->selection.add(1);
  const QSize container = window->panelContainer->size();
  const int dividerX = window->panelDivider->x();
  const int toolsBottom = window->toolsWindow->geometry().bottom();

  struct Case {
    const char* name;
    int requesterY, requesterHeight;
  };
  for (const Case& c : std::vector<Case>{{"centred", 300, 31}, {"below the tools strip", 0, 20},
                                         {"above the bottom", container.height() - 25, 20}}) {
    SCOPED_TRACE(c.name);
    qtToolsWindow* requester = requesterAt(QRect(dividerX + 20, c.requesterY, 40, c.requesterHeight));
    const QRect asked = requester->geometry();
    QSignalSpy backgroundChanges(requester, &qtToolsWindow::controlChanged);
    window->colorPopupPos = QPoint(-1, -1);
    window->showColorPickerPopup(requester, LxRGBColor(1, 2, 3, 255));
    qtColorChooser* popup = window->colorPopup;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->parentWidget(), window->panelContainer);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->movable);
    EXPECT_EQ(popup->size(), docked()->size());
    EXPECT_EQ(popup->geometry().right(), dividerX - 11);
    const int ph = popup->height();
    int top = asked.y() - (ph - asked.height()) / 2;
    top = std::max(top, toolsBottom + 10);
    if (top + ph > container.height() - 10) top = container.height() - ph - 10;
    EXPECT_EQ(popup->y(), top);
    EXPECT_GE(popup->y(), toolsBottom + 10);
    EXPECT_LE(popup->geometry().bottom(), container.height() - 11);
    EXPECT_EQ(vectorOf(popup->palette), Colors({kRed, kBlue}));
    EXPECT_EQ(popup->selection.count, 0);
    EXPECT_EQ(popup->color, LxRGBColor(1, 2, 3, 255));
    EXPECT_EQ(popup->styleSheet(), qtMainAppWindow::popupStyleSheet(true));
    EXPECT_EQ(backgroundChanges.count(), 0);  // the colour was set silently
    EXPECT_TRUE(window->colorPopupCloseButton->isVisible());
    EXPECT_EQ(window->colorPopupCloseButton->geometry(), QRect(QPoint(0, 0), container));

    // The pop-up drives its requester: an edit announces itself, then the
    // requester takes the colour (its background colour here).
    QSignalSpy aboutToChange(requester, &qtToolsWindow::controlAboutToStartChanging);
    popup->setColor(LxRGBColor(9, 8, 7, 100), true);
    EXPECT_EQ(aboutToChange.count(), 1);
    EXPECT_EQ(requester->backgroundColor, LxRGBColor(9, 8, 7, 255));
    closePopup();
    EXPECT_EQ(window->colorPopup, nullptr);
    EXPECT_FALSE(window->colorPopupCloseButton->isVisible());
    delete requester;
  }
}

TEST_F(ColourCommandsTest, ThePopupReopensWhereItWasWhileThatPlaceIsInside) {
  build();
  resizeContainer(1000, 700);
  window->showColorPickerPopup(window->toolsWindow, kRed);
  const int popupHeight = window->colorPopup->height();
  const QPoint moved(150, 700 - popupHeight - 5);
  window->colorPopup->move(moved);
  closePopup();
  EXPECT_EQ(window->colorPopupPos, moved);

  window->showColorPickerPopup(window->toolsWindow, kRed);
  EXPECT_EQ(window->colorPopup->pos(), moved);
  closePopup();

  // The window shrank: the stored place is no longer wholly inside.
  resizeContainer(1000, 690);
  window->showColorPickerPopup(window->toolsWindow, kRed);
  EXPECT_EQ(window->colorPopup->x(), window->panelDivider->x() - window->colorPopup->width() - 10);
  EXPECT_EQ(window->colorPopup->y(), window->toolsWindow->geometry().bottom() + 10);
  const QPoint beside = window->colorPopup->pos();
  closePopup();
  EXPECT_EQ(window->colorPopupPos, beside);
}

TEST_F(ColourCommandsTest, PopupPaletteReachesTheDocumentOnCloseOnly) {
  buildWithDocument(10, 20, 30);
  qtColorChooser* chooser = docked();
  // Fill the strip's rows exactly (the add button takes a place), so the
  // next colour needs a new row.
  const int perRow = qtColorChooser::swatchesPerRow(chooser->width(), chooser->swatchSize,
                                                   chooser->gap, chooser->margin);
  window->setDocumentPalette(listOf(ramp(0, perRow - 1)), false);
  const int heightBefore = chooser->height();
  EXPECT_EQ(document->palette.count, perRow - 1);

  window->showColorPickerPopup(window->toolsWindow, kRed);
  window->colorPopup->addColorToPalette(kGreen);
  window->colorPopup->addColorToPalette(kBlue);
  EXPECT_EQ(chooser->palette.count, perRow - 1);
  EXPECT_EQ(document->palette.count, perRow - 1);
  EXPECT_GT(window->colorPopup->height(), heightBefore);  // the pop-up makes room too

  QSignalSpy announced(chooser, &qtColorChooser::paletteChanged);
  closePopup();
  EXPECT_EQ(announced.count(), 1);
  const Colors expected = [&] {
    Colors c = ramp(0, perRow - 1);
    c.push_back(kGreen);
    c.push_back(kBlue);
    return c;
  }();
  EXPECT_EQ(vectorOf(chooser->palette), expected);
  EXPECT_EQ(vectorOf(document->palette), expected);
  EXPECT_EQ(chooser->height(),
            chooserHeightForPalette(chooser->width(), chooser->margin, chooser->gap,
                                    chooser->swatchSize, perRow + 1));
  EXPECT_GT(chooser->height(), heightBefore);
}

TEST_F(ColourCommandsTest, ASecondRequestReplacesThePopupWithoutCopyingItBack) {
  build();
  docked()->addColorToPalette(kRed);
  window->showColorPickerPopup(window->toolsWindow, kRed);
  QPointer<qtColorChooser> first = window->colorPopup;
  first->addColorToPalette(kBlue);
  QSignalSpy announced(docked(), &qtColorChooser::paletteChanged);
  window->showColorPickerPopup(window->toolsWindow, kGreen);
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(window->colorPopup, nullptr);
  EXPECT_EQ(vectorOf(window->colorPopup->palette), Colors({kRed}));
  EXPECT_EQ(vectorOf(docked()->palette), Colors({kRed}));
  EXPECT_EQ(announced.count(), 0);
  EXPECT_TRUE(window->colorPopupCloseButton->isVisible());
}

TEST_F(ColourCommandsTest, DropperPicksTheCanvasColourForTheDockedChooserOrThePopup) {
  buildWithDocument(10, 200, 30);
  const LxRGBColor paintBefore = window->toolsWindow->paintColor;
  window->startColorDropper();
  ASSERT_TRUE(window->colorDropper->isVisible());
  EXPECT_EQ(window->colorDropper->screenImage.size(), window->panelContainer->size());
  EXPECT_TRUE(window->hasMouseTracking());
  EXPECT_FALSE(window->canvas->dropperCapture);
  EXPECT_FALSE(window->canvas->toolManager->isHidden());

  // Moves only drive the magnifier, centred on the pointer.
  const QPoint target = canvasCentre();
  send(window->colorDropper, QEvent::MouseMove, QPointF(target - QPoint(3, 3)));
  EXPECT_EQ(window->colorDropper->magnifier->pos() + QPoint(15, 15), target - QPoint(3, 3));
  EXPECT_EQ(window->toolsWindow->paintColor, paintBefore);

  QSignalSpy started(docked(), &qtColorChooser::editingStarted);
  QSignalSpy changed(docked(), &qtColorChooser::colorChanged);
  pressOnDropper(target);
  EXPECT_EQ(docked()->color, LxRGBColor(10, 200, 30, 255));
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(window->toolsWindow->paintColor, LxRGBColor(10, 200, 30, 255));
  expectDropperIdle();

  // With a pop-up open the pop-up takes the colour.
  window->showColorPickerPopup(window->toolsWindow, kRed);
  docked()->setColor(kBlue, false);
  window->startColorDropper();
  pressOnDropper(target);
  EXPECT_EQ(window->colorPopup->color, LxRGBColor(10, 200, 30, 255));
  EXPECT_EQ(window->toolsWindow->backgroundColor, LxRGBColor(10, 200, 30, 255));
  EXPECT_EQ(docked()->color, kBlue);
  expectDropperIdle();
}

TEST_F(ColourCommandsTest, PressesOnTheWindowUseTheContainersCoordinates) {
  buildWithDocument(10, 200, 30);
  // The menu bar lies inside the window: the container starts below it.
  ASSERT_GT(window->panelContainer->y(), 0);
  window->startColorDropper();
  // A pixel of the tools strip, just above the canvas: on screen one row
  // apart from the canvas, so a window position taken for a container one
  // would pick the wrong colour.
  const QPoint strip(window->canvas->x() + 5, window->toolsWindow->geometry().bottom() - 2);
  const QRgb expected = window->colorDropper->screenImage.pixel(strip);
  ASSERT_NE(expected, window->colorDropper->screenImage.pixel(strip + window->panelContainer->pos()));
  send(window.get(), QEvent::MouseButtonPress, QPointF(strip + window->panelContainer->pos()));
  EXPECT_EQ(docked()->color, LxRGBColor(qRed(expected), qGreen(expected), qBlue(expected), 255));
  expectDropperIdle();
}

TEST_F(ColourCommandsTest, ThePickIgnoresColourManagementAndRestoresTheScheme) {
  const std::vector<uint8_t> adobe = getAdobeRGBProfileData();
  qb::setDisplayProfileProvider([adobe] { return adobe; });
  buildWithDocument(10, 200, 30);
  window->setColorManagementScheme(1);
  window->canvas->updateDisplay(true, nullptr);
  // Shown on this display the document's colour is converted...
  QImage shown(window->panelContainer->size(), QImage::Format_RGB32);
  window->panelContainer->render(&shown);
  const QPoint target = canvasCentre();
  ASSERT_NE(shown.pixel(target), qRgb(10, 200, 30));

  // ...but the pick gives the rendered value, and the scheme comes back.
  window->startColorDropper();
  EXPECT_EQ(window->colorManagementScheme, 1);
  EXPECT_EQ(window->canvas->colorProfile.getProfileId(), 3);
  pressOnDropper(target);
  EXPECT_EQ(docked()->color, LxRGBColor(10, 200, 30, 255));
}

TEST_F(ColourCommandsTest, PicksThatEndWithoutAColour) {
  buildWithDocument(10, 200, 30);
  docked()->setColor(kBlue, false);
  const QPoint target = canvasCentre();

  // A press while no pick is under way does nothing.
  pressOnDropper(target);
  send(window.get(), QEvent::MouseButtonPress, QPointF(target + window->panelContainer->pos()));
  EXPECT_EQ(docked()->color, kBlue);

  // Escape, and "Select Tool".
  window->startColorDropper();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &escape);
  expectDropperIdle();
  window->startColorDropper();
  window->selectToolAction->trigger();
  expectDropperIdle();

  // The window grew during the pick: a press beyond the grabbed image.
  window->startColorDropper();
  const QSize grabbed = window->colorDropper->screenImage.size();
  resizeContainer(grabbed.width() + 60, grabbed.height());
  ASSERT_TRUE(window->colorDropper->isVisible());
  pressOnDropper(QPoint(grabbed.width() + 20, 100));
  expectDropperIdle();
  EXPECT_EQ(docked()->color, kBlue);
}

TEST_F(ColourCommandsTest, AddCurrentColourUsesTheActiveChooserOrThePixelUnderThePointer) {
  buildWithDocument(10, 200, 30);
  qtColorChooser* chooser = docked();
  window->setDocumentPalette(listOf({kRed, kGreen}), false);

  // An existing colour: same swatches, still announced, made current.
  chooser->setColor(kGreen, false);
  QSignalSpy announced(chooser, &qtColorChooser::paletteChanged);
  window->addCurrentColorToPalette();
  EXPECT_EQ(vectorOf(chooser->palette), Colors({kRed, kGreen}));
  EXPECT_EQ(announced.count(), 1);
  EXPECT_EQ(chooser->color, kGreen);

  // A full palette keeps no new colour.
  window->setDocumentPalette(listOf(ramp(0, 128)), false);
  chooser->setColor(kBlue, false);
  window->addCurrentColorToPalette();
  EXPECT_EQ(vectorOf(chooser->palette), ramp(0, 128));

  // With a pop-up open its palette takes the colour, the docked one not.
  window->setDocumentPalette(listOf({kRed}), false);
  window->showColorPickerPopup(window->toolsWindow, kBlue);
  window->addCurrentColorToPalette();
  EXPECT_EQ(vectorOf(window->colorPopup->palette), Colors({kRed, kBlue}));
  EXPECT_EQ(vectorOf(chooser->palette), Colors({kRed}));
  closePopup();

  // While the dropper shows: the pixel under the pointer, opaque; the
  // paint colour stays and the pick goes on.
  const LxRGBColor paint = window->toolsWindow->paintColor;
  window->startColorDropper();
  QCursor::setPos(window->panelContainer->mapToGlobal(canvasCentre()));
  window->addCurrentColorToPalette();
  EXPECT_EQ(vectorOf(chooser->palette), Colors({kRed, kBlue, LxRGBColor(10, 200, 30, 255)}));
  EXPECT_EQ(window->toolsWindow->paintColor, paint);
  EXPECT_TRUE(window->colorDropper->isVisible());
  // The pointer outside the window: nothing is added.
  QCursor::setPos(window->panelContainer->mapToGlobal(QPoint(-40, -40)));
  window->addCurrentColorToPalette();
  EXPECT_EQ(chooser->palette.count, 3);
  window->endColorDropper();
}

TEST_F(ColourCommandsTest, NextAndPreviousMatchWholeNumbersAndWrap) {
  build();
  qtColorChooser* chooser = docked();
  const LxRGBColor a(10.2f, 20, 30), b(40, 50, 60), c(70, 80, 90);
  window->setDocumentPalette(listOf({a, b, c}), false);
  struct Step {
    const char* name;
    LxRGBColor current;
    bool forward;
    LxRGBColor expected;
  };
  const std::vector<Step> steps = {
      {"10.7 matches 10.2", LxRGBColor(10.7f, 20.5f, 30.9f, 3), true, b},
      {"last wraps to first", c, true, a},
      {"first wraps to last", a, false, c},
      {"previous", b, false, a},
      {"no match: first", LxRGBColor(1, 1, 1), true, a},
      {"no match: last", LxRGBColor(1, 1, 1), false, c},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    chooser->setColor(s.current, false);
    chooser->selection.add(0);
    QSignalSpy started(chooser, &qtColorChooser::editingStarted);
    QSignalSpy changed(chooser, &qtColorChooser::colorChanged);
    if (s.forward) {
      window->nextPaletteColor();
    } else {
      window->previousPaletteColor();
    }
    EXPECT_EQ(chooser->color, s.expected);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(chooser->selection.count, 0);
    EXPECT_EQ(window->toolsWindow->paintColor,
              LxRGBColor(s.expected.r, s.expected.g, s.expected.b, 255));
  }

  // The pop-up's palette while it is open.
  window->showColorPickerPopup(window->toolsWindow, b);
  window->colorPopup->palette = listOf({kRed, kGreen});
  window->colorPopup->setColor(kRed, false);
  chooser->setColor(a, false);
  window->nextPaletteColor();
  EXPECT_EQ(window->colorPopup->color, kGreen);
  EXPECT_EQ(chooser->color, a);
  closePopup();

  // An empty palette changes nothing.
  window->setDocumentPalette(GrowArray<LxRGBColor>(), false);
  chooser->setColor(b, false);
  QSignalSpy changed(chooser, &qtColorChooser::colorChanged);
  window->nextPaletteColor();
  window->previousPaletteColor();
  EXPECT_EQ(chooser->color, b);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColourCommandsTest, RemoveTakesEveryExactDuplicateFromTheDockedChooser) {
  buildWithDocument(1, 2, 3);
  const LxRGBColor halfRed(255, 0, 0, 128);
  window->setDocumentPalette(listOf({kRed, kGreen, kRed, halfRed, kRed}), false);
  docked()->setColor(kRed, false);
  window->showColorPickerPopup(window->toolsWindow, kGreen);
  QSignalSpy announced(docked(), &qtColorChooser::paletteChanged);
  window->removeCurrentColorFromPalette();
  EXPECT_EQ(vectorOf(docked()->palette), Colors({kGreen, halfRed}));
  EXPECT_EQ(vectorOf(document->palette), Colors({kGreen, halfRed}));
  EXPECT_EQ(announced.count(), 1);
  EXPECT_EQ(window->colorPopup->palette.count, 5);
  EXPECT_EQ(document->history.undoList.count, 1);  // the layer's; no palette step
}

TEST_F(ColourCommandsTest, GradientNeedsTwoSelectedSwatchesOrATwoSwatchPalette) {
  build();
  qtColorChooser* chooser = docked();
  const LxRGBColor black(0, 0, 0), white(254, 254, 254);
  window->setDocumentPalette(listOf({black, white}), false);
  // Nothing selected, two swatches: the gradient between them, 3 steps
  // (the dialog's initial value, accepted).
  qbtest::whenModal([](QWidget* modal) {
    for (QPushButton* button : modal->findChildren<QPushButton*>())
      if (button->text() == "OK") button->click();
  });
  window->makePaletteGradient();
  EXPECT_EQ(vectorOf(chooser->palette), Colors({black, LxRGBColor(127, 127, 127), white}));
  EXPECT_TRUE(prompts->asked.empty());

  // Three swatches, one selected: refused.
  chooser->selection.clear();
  chooser->selection.add(1);
  window->makePaletteGradient();
  ASSERT_EQ(prompts->asked.size(), 1u);
  EXPECT_EQ(prompts->asked[0],
            "message: You must select two colors in your color palette to make a palette "
            "gradient between those colors.");
  EXPECT_EQ(chooser->palette.count, 3);
}

TEST_F(ColourCommandsTest, DocumentColoursReplaceOrAppend) {
  buildWithDocument(10, 200, 30);
  // Three colours in three bands; the transparent rest does not count.
  IntImage bands(40, 20, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  bands.fill(DoubleColor(0, 0, 0, 0), false);
  const uint8_t colours[3][4] = {{200, 200, 200, 255}, {5, 5, 5, 255}, {100, 0, 0, 255}};
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 20; ++y) bands.setPixel(x, y, colours[x / 10]);
  document->addLayerWithUndo(new DocumentLayer(new FrameImageDataBitmap(&bands), GrowString("B")),
                             GrowString(""));
  // The solid layer below shows through the transparent band.
  const Colors found = {LxRGBColor(5, 5, 5), LxRGBColor(10, 200, 30), LxRGBColor(100, 0, 0),
                        LxRGBColor(200, 200, 200)};
  const int undoSteps = document->history.undoList.count;

  // An empty palette: nothing asked.
  window->addAllDocumentColorsToPalette();
  EXPECT_TRUE(prompts->asked.empty());
  ASSERT_EQ(docked()->palette.count, 4);
  GrowArray<LxRGBColor> sorted = sortPaletteColors(listOf(found));
  EXPECT_EQ(vectorOf(docked()->palette), vectorOf(sorted));
  EXPECT_EQ(docked()->palette[0], LxRGBColor(5, 5, 5));  // the darkest first
  EXPECT_EQ(vectorOf(document->palette), vectorOf(sorted));

  // Append: an old swatch equal to a found colour moves among the new ones.
  window->setDocumentPalette(listOf({kBlue, LxRGBColor(100, 0, 0)}), false);
  prompts->buttonAnswers = {1};
  window->addAllDocumentColorsToPalette();
  ASSERT_EQ(prompts->asked.size(), 1u);
  EXPECT_EQ(prompts->asked[0],
            "question: Do you want to replace the existing color palette or append the added "
            "colors to the existing palette?");
  Colors appended = {kBlue};
  for (const LxRGBColor& c : vectorOf(sorted)) appended.push_back(c);
  EXPECT_EQ(vectorOf(docked()->palette), appended);

  // Cancel changes nothing; no document stops after the question.
  prompts->buttonAnswers = {2};
  window->addAllDocumentColorsToPalette();
  EXPECT_EQ(vectorOf(docked()->palette), appended);
  EXPECT_EQ(document->history.undoList.count, undoSteps);
}

TEST_F(ColourCommandsTest, DocumentColoursOfATransparentFrameAndOfManyColours) {
  build();
  AppDocument* empty = window->documents->addNewDocument(16, 16);
  window->refreshAllPanels();
  window->setDocumentPalette(listOf({kRed}), false);
  // "Append" keeps the palette and still announces it.
  QSignalSpy announced(docked(), &qtColorChooser::paletteChanged);
  prompts->buttonAnswers = {1, 0};
  window->addAllDocumentColorsToPalette();
  EXPECT_EQ(vectorOf(docked()->palette), Colors({kRed}));
  EXPECT_EQ(announced.count(), 1);
  // "Replace" on a transparent frame empties it.
  window->addAllDocumentColorsToPalette();
  EXPECT_EQ(docked()->palette.count, 0);
  EXPECT_EQ(empty->palette.count, 0);

  // 256 distinct colours: the first 128 of the sorted order.
  empty->pixelPreview = false;
  empty->pixelWidth = 16;
  empty->pixelHeight = 16;
  IntImage many(16, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int i = 0; i < 256; ++i) {
    const uint8_t rgba[4] = {uint8_t(i), uint8_t((i * 7) % 256), uint8_t(255 - i), 255};
    many.setPixel(i % 16, i / 16, rgba);
  }
  empty->addLayerWithUndo(new DocumentLayer(new FrameImageDataBitmap(&many), GrowString("M")),
                          GrowString(""));
  window->addAllDocumentColorsToPalette();
  GrowArray<LxRGBColor> all;
  ASSERT_TRUE(collectImageColors(many, all));
  ASSERT_EQ(all.count, 256);
  const Colors sorted = vectorOf(sortPaletteColors(all));
  EXPECT_EQ(vectorOf(docked()->palette), Colors(sorted.begin(), sorted.begin() + 128));

  // Without a document: the question, then nothing.
  window->releaseDocumentHolders();
  window->documents->deleteAll();
  window->refreshAllPanels();
  prompts->asked.clear();
  prompts->buttonAnswers = {0};
  window->addAllDocumentColorsToPalette();
  EXPECT_EQ(prompts->asked.size(), 1u);
  EXPECT_EQ(docked()->palette.count, 128);
}

TEST_F(ColourCommandsTest, AutoSortAndClear) {
  build();
  const Colors colours = {LxRGBColor(200, 200, 200), LxRGBColor(3, 3, 3), LxRGBColor(190, 10, 10),
                          LxRGBColor(10, 10, 10, 128)};
  window->setDocumentPalette(listOf(colours), false);
  docked()->selection.add(2);
  window->autoSortPalette();
  EXPECT_EQ(vectorOf(docked()->palette), vectorOf(sortPaletteColors(listOf(colours))));
  EXPECT_EQ(docked()->palette[0], LxRGBColor(3, 3, 3));
  EXPECT_EQ(docked()->selection.count, 0);

  prompts->buttonAnswers = {1, 0};
  window->clearPalette();
  EXPECT_EQ(docked()->palette.count, 4);
  QSignalSpy announced(docked(), &qtColorChooser::paletteChanged);
  window->clearPalette();
  EXPECT_EQ(docked()->palette.count, 0);
  EXPECT_EQ(announced.count(), 1);
  ASSERT_EQ(prompts->asked.size(), 2u);
  EXPECT_EQ(prompts->asked[1],
            "question: Are you sure you want to clear all colors from your palette? This action "
            "cannot be undone.");
}

class PaletteFilesTest : public ColourCommandsTest {
 protected:
  // Answers the export form with the format at index.
  void chooseFormat(int index) {
    prompts->fillMultiData = [index](MultiData* item) {
      ASSERT_EQ(item->name, "Palette File Format");
      auto& list = std::get<MultiDataStringArray>(item->value);
      ASSERT_EQ(list.choices, std::vector<std::string>({"Native (.qbp)", "PNG Image",
                                                        "PNG Image (8X)", "PNG Image (32X)"}));
      ASSERT_EQ(list.index, 0);
      list.index = index;
    };
  }
  std::string lastSaveFolder() {
    return window->preferences.getString("LastSaveDirectory", "unset", false).getCString();
  }
  std::string lastLoadFolder() {
    return window->preferences.getString("LastLoadDirectory", "unset", false).getCString();
  }
  qbtest::TempFolder files;
};

TEST_F(PaletteFilesTest, SwatchStripExportReadsBackAsOpaqueSquares) {
  build();
  window->setDocumentPalette(
      listOf({LxRGBColor(200.9f, 1, 2), LxRGBColor(0, 128, 255, 127.5f), LxRGBColor(7, 8, 9)}),
      false);
  chooseFormat(2);
  const std::string path = files.path("strip.png");
  prompts->buttonAnswers = {1};
  prompts->pathAnswers = {path};
  window->exportColorPalette();
  EXPECT_EQ(prompts->asked, std::vector<std::string>({"singleMultiData", "saveFile: Export Palette"}));
  EXPECT_EQ(lastSaveFolder(), files.root().string() + "/");

  QImageReader reader(QString::fromStdString(path));
  const QImage read = reader.read();
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.size(), QSize(24, 8));
  EXPECT_FALSE(read.hasAlphaChannel());
  const QRgb squares[3] = {qRgb(200, 1, 2), qRgb(0, 128, 255), qRgb(7, 8, 9)};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(read.pixel(x, y), squares[x / 8]) << x << "," << y;
  IntImage loaded;
  ASSERT_TRUE(loadImageFile(path, &loaded));
  EXPECT_EQ(loaded.getPixelFormat(), IntImage::INT_IMG_RGB);
  EXPECT_EQ(loaded.width, 24);
  EXPECT_EQ(loaded.height, 8);
}

TEST_F(PaletteFilesTest, NativeExportThenReplacingImportRestoresThePalette) {
  buildWithDocument(1, 2, 3);
  const Colors colours = {LxRGBColor(1.5f, 2.25f, 3.125f, 4), kRed, LxRGBColor(9, 9, 9, 0)};
  window->setDocumentPalette(listOf(colours), false);
  chooseFormat(0);
  const std::string path = files.path("p.qbp");
  prompts->buttonAnswers = {1};
  prompts->pathAnswers = {path};
  window->exportColorPalette();
  ASSERT_TRUE(std::filesystem::exists(path));

  window->setDocumentPalette(listOf({kGreen}), false);
  prompts->asked.clear();
  prompts->buttonAnswers = {0};
  prompts->pathAnswers = {path};
  window->importColorPalette();
  EXPECT_EQ(prompts->asked,
            std::vector<std::string>(
                {"question: Do you want to replace the existing color palette or append the "
                 "imported color palette to the existing palette?",
                 "openFile: Import Palette"}));
  EXPECT_EQ(prompts->openFileExtensions,
            std::vector<std::string>({"qbp", "png", "gif", "tif", "tiff"}));
  EXPECT_EQ(vectorOf(docked()->palette), colours);
  EXPECT_EQ(vectorOf(document->palette), colours);
  EXPECT_EQ(lastLoadFolder(), files.root().string() + "/");
}

TEST_F(PaletteFilesTest, PictureImportsTakeFirstSeenColours) {
  build();
  // 16 x 16 distinct colours, row by row.
  QImage picture(16, 16, QImage::Format_RGB32);
  Colors inOrder;
  for (int i = 0; i < 256; ++i) {
    const QRgb c = qRgb(i, 255 - i, (i * 3) % 256);
    picture.setPixel(i % 16, i / 16, c);
    inOrder.emplace_back(float(qRed(c)), float(qGreen(c)), float(qBlue(c)));
  }
  const std::string path = files.path("many.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(path)));

  // Empty palette: no question, the first 128, unsorted.
  prompts->pathAnswers = {path};
  window->importColorPalette();
  EXPECT_EQ(vectorOf(docked()->palette), Colors(inOrder.begin(), inOrder.begin() + 128));

  // "Append" onto 100 unrelated swatches: the first 28 find room.
  const Colors old = ramp(0, 100);
  for (const LxRGBColor& c : old) ASSERT_EQ(std::count(inOrder.begin(), inOrder.end(), c), 0);
  window->setDocumentPalette(listOf(old), false);
  prompts->buttonAnswers = {1};
  prompts->pathAnswers = {path};
  window->importColorPalette();
  Colors expected = old;
  expected.insert(expected.end(), inOrder.begin(), inOrder.begin() + 28);
  EXPECT_EQ(vectorOf(docked()->palette), expected);
}

TEST_F(PaletteFilesTest, ExtensionsAndDamagedFiles) {
  build();
  const std::string text =
      "<document version=\"1\">\n  <palette>\n    <colorlist name=\"colors\">\n"
      "      <color R=\"abc\" G=\"1\" B=\"2\" A=\"abc\"></color>\n"
      "      <color R=\"3\" G=\"4\" B=\"5\" A=\"6\"></color>\n"
      "    </colorlist>\n  </palette>\n</document>\n";
  struct Case {
    const char* name;
    const char* file;
    Colors expected;
    std::string folder;  // as GrowString::getDirectory gives it
  };
  const std::string root = files.root().string() + "/";
  const std::vector<Case> cases = {
      {"capitals read as a palette file", "CAPS.QBP",
       {LxRGBColor(0, 1, 2, 255), LxRGBColor(3, 4, 5, 6)}, root},
      {"another extension goes to the image reader", "pal.png", {kRed}, root},
      // Without a "." after the last "/" the whole path is the folder.
      {"no extension", "pal", {kRed}, root + "pal/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = files.path(c.file);
    qbtest::writeText(path, text);
    window->setDocumentPalette(listOf({kRed}), false);
    prompts->buttonAnswers = {0};
    prompts->pathAnswers = {path};
    window->importColorPalette();
    EXPECT_EQ(vectorOf(docked()->palette), c.expected);
    EXPECT_EQ(lastLoadFolder(), c.folder);
  }
}

TEST_F(PaletteFilesTest, CancelsAndFailures) {
  build();
  window->preferences.setString("LastLoadDirectory", "/load/", false);
  window->preferences.setString("LastSaveDirectory", "/save/", false);

  // An empty palette refuses the export.
  window->exportColorPalette();
  EXPECT_EQ(prompts->asked,
            std::vector<std::string>({"message: You do not have any colors in your palette to export."}));

  window->setDocumentPalette(listOf({kRed}), false);
  struct Case {
    const char* name;
    bool exporting;
    std::deque<int> buttons;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"cancelled form", true, {0}, {"singleMultiData"}},
      {"cancelled save dialog", true, {1}, {"singleMultiData", "saveFile: Export Palette"}},
      {"cancelled question", false, {2}, {"question: Do you want to replace the existing color palette or append the imported color palette to the existing palette?"}},
      {"cancelled open dialog", false, {0}, {"question: Do you want to replace the existing color palette or append the imported color palette to the existing palette?", "openFile: Import Palette"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts->asked.clear();
    prompts->buttonAnswers = c.buttons;
    prompts->pathAnswers.clear();
    if (c.exporting) {
      window->exportColorPalette();
    } else {
      window->importColorPalette();
    }
    EXPECT_EQ(prompts->asked, c.asked);
    EXPECT_EQ(lastLoadFolder(), "/load/");
    EXPECT_EQ(lastSaveFolder(), "/save/");
    EXPECT_EQ(vectorOf(docked()->palette), Colors({kRed}));
  }
  EXPECT_EQ(prompts->saveStartPaths.back(), "/save/");
  EXPECT_EQ(prompts->openFolders.back(), "/load/");

  // A write that fails says so, remembers the folder and leaves an existing
  // file alone: a missing folder, and a picture type that cannot be written.
  const std::string kept = files.path("kept.zzz");
  qbtest::writeText(kept, "old");
  for (const std::string& path : {files.path("missing/p.png"), kept}) {
    SCOPED_TRACE(path);
    chooseFormat(1);
    prompts->asked.clear();
    prompts->buttonAnswers = {1};
    prompts->pathAnswers = {path};
    window->exportColorPalette();
    EXPECT_EQ(prompts->asked.back(), "message: Cannot save the palette file.");
    EXPECT_EQ(lastSaveFolder(), std::filesystem::path(path).parent_path().string() + "/");
  }
  EXPECT_EQ(qbtest::readText(kept), "old");
  EXPECT_FALSE(std::filesystem::exists(files.path("missing")));
  chooseFormat(0);
  prompts->asked.clear();
  prompts->buttonAnswers = {1};
  prompts->pathAnswers = {files.path("missing/p.qbp")};
  window->exportColorPalette();
  EXPECT_EQ(prompts->asked.back(), "message: Cannot save the palette file.");
}

}  // namespace
