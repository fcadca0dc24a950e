#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "session/SessionTestSupport.h"

namespace {

// The X screen's pixel at a point of a widget.
QRgb screenPixel(const QImage& screen, QWidget* widget, QPoint local) {
  const QPoint global = widget->mapToGlobal(local);
  return screen.pixel(global) & 0xffffff;
}

TEST(FirstScreen, ToolsStripCanvasColumnAndWelcomeButtons) {
  QB_REQUIRE_SESSION();
  qtMainAppWindow window;
  startWindow(qbtest::sessionApplication, window);
  window.resize(1100, 750);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Let the window manager-less server settle and every panel paint.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_FALSE(screen.isNull());
  const QString shot = QCoreApplication::applicationDirPath() + "/session-first-screen.png";
  EXPECT_TRUE(window.grab().save(shot)) << shot.toStdString();

  QWidget* container = window.panelContainer;
  // The tools strip: 60 rows right under the menu bar, across the window.
  const QWidget* menu = window.menuWidget();
  const int menuBottom = menu != nullptr && menu->isVisible() ? menu->geometry().bottom() : -1;
  EXPECT_EQ(container->mapTo(&window, QPoint(0, 0)).y(), menuBottom + 1);
  EXPECT_EQ(window.toolsWindow->geometry(), QRect(0, 0, container->width(), 60));
  // The background shows in the 3 columns right of the panel column.
  EXPECT_EQ(screenPixel(screen, container, QPoint(container->width() - 2, 300)), 0x282828u);
  // The canvas shows the workspace colour (70, 70, 70) away from its buttons.
  EXPECT_EQ(screenPixel(screen, window.canvas, QPoint(5, 5)), 0x464646u);
  // The right-hand column starts with the docked chooser under the strip.
  EXPECT_EQ(window.colorChooser->geometry().topLeft(),
            QPoint(container->width() - window.colorChooser->width() - 3, 60));
  // The welcome buttons, drawn, about the canvas centre.
  const QRect canvas = window.canvas->geometry();
  const QRect left = window.welcomeNewButton->geometry();
  const QRect right = window.welcomeOpenButton->geometry();
  EXPECT_EQ(left.right() + 5, (canvas.left() + canvas.right()) / 2);
  EXPECT_EQ(right.left() - 4, (canvas.left() + canvas.right()) / 2);
  EXPECT_NE(screenPixel(screen, window.welcomeNewButton, QPoint(20, left.height() / 2)), 0x464646u);
  EXPECT_NE(screenPixel(screen, window.welcomeOpenButton, QPoint(20, right.height() / 2)),
            0x464646u);
  qbtest::sessionApplication->window = nullptr;
}

}  // namespace
