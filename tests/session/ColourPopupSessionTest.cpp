#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "session/SessionTestSupport.h"

namespace {

void settle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The X screen's colour at a point of a widget.
QRgb screenPixel(QWidget* widget, QPoint local) {
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  return screen.pixel(widget->mapToGlobal(local)) & 0xffffff;
}

// The editor on the X server with a document of one solid colour: the
// pop-up opened from the tools panel's background colour, then the dropper
// started from the pop-up and the pointer moved over the canvas. The window
// as the X server shows it is kept beside the test program for review.
TEST(ColourSession, PopupAndMagnifierOnTheScreenPickTheCanvasColour) {
  QB_REQUIRE_SESSION();
  qtMainAppWindow window;
  startWindow(qbtest::sessionApplication, window);
  window.resize(1100, 750);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  AppDocument* document = window.documents->addNewDocument(64, 48);
  document->pixelWidth = 64;
  document->pixelHeight = 48;
  IntImage solid(64, 48, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  solid.fill(DoubleColor(40 / 255.0, 150 / 255.0, 220 / 255.0, 1.0), false);
  document->addLayerWithUndo(new DocumentLayer(new FrameImageDataBitmap(&solid), GrowString("S")),
                             GrowString(""));
  window.refreshAllPanels();
  window.canvas->updateDisplay(true, nullptr);
  settle(300);

  window.showColorPickerPopup(window.toolsWindow, window.toolsWindow->backgroundColor);
  qtColorChooser* popup = window.colorPopup;
  ASSERT_NE(popup, nullptr);
  settle(300);
  // The pop-up is drawn on the screen above the canvas, in its darker look.
  const QRgb popupPixel = screenPixel(popup, QPoint(popup->width() / 2, popup->height() - 3));
  EXPECT_EQ(popupPixel, 0x282828u);

  emit popup->requestDropperInput();
  const QPoint target = window.canvas->geometry().center();
  QCursor::setPos(window.panelContainer->mapToGlobal(target));
  settle(300);
  ASSERT_TRUE(window.colorDropper->isVisible());
  // The magnifier follows the pointer on the real display.
  EXPECT_EQ(window.colorDropper->magnifier->pos() + QPoint(15, 15), target);
  EXPECT_EQ(window.colorDropper->readout->text(), "RGB: 40 150 220");

  const QString shot = QCoreApplication::applicationDirPath() + "/session-colour-popup.png";
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
  EXPECT_TRUE(screen.copy(frame).save(shot)) << shot.toStdString();

  QTest::mouseClick(window.colorDropper, Qt::LeftButton, Qt::NoModifier, target);
  settle(100);
  EXPECT_FALSE(window.colorDropper->isVisible());
  EXPECT_EQ(popup->color, LxRGBColor(40, 150, 220, 255));
  EXPECT_EQ(window.toolsWindow->backgroundColor, LxRGBColor(40, 150, 220, 255));
  qbtest::sessionApplication->window = nullptr;
}

}  // namespace
