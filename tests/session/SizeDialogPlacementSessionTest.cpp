// Where the size dialogs open on the private X server: over the main window,
// as the program's other dialogs do, wherever the window stands.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/widgets/qtImageButton.h"
#include "session/SessionTestSupport.h"
#include "support/DialogScript.h"

namespace {

void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::string describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

// Where a plain dialog of the size dialog's size opens over `window`.
QRect plainDialogPlace(QWidget& window) {
  QDialog plain(&window);
  plain.resize(500, 250);
  plain.open();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&plain));
  const QRect place = plain.geometry();
  plain.reject();
  return place;
}

// The dialog's centre is on the window's: Qt places a dialog so, leaving
// room for a window frame of up to 10 pixels at the sides and 40 at the top,
// which the private server (no window manager) does not draw.
void expectCentredOver(const QRect& dialog, const QWidget& window) {
  const QPoint offset = dialog.center() - window.geometry().center();
  EXPECT_LE(std::abs(offset.x()), 10) << offset.x();
  EXPECT_LE(std::abs(offset.y()), 40) << offset.y();
}

TEST(SizeDialogPlacement, OpensCentredOverTheMainWindow) {
  QB_REQUIRE_SESSION();
  qtMainAppWindow window;
  startWindow(qbtest::sessionApplication, window);
  window.resize(1100, 750);
  // Away from the screen's corner (the screen is 1440 x 900).
  window.move(200, 90);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle(300);
  ASSERT_EQ(window.geometry(), QRect(200, 90, 1100, 750));
  // As a window manager makes a newly shown window the active one.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // New Project through the welcome button.
  QRect newProject;
  {
    qbtest::DialogScript dialogs("New");
    dialogs.then([&newProject](QWidget* modal) {
      auto* size = dynamic_cast<qtSizeDialog*>(modal);
      ASSERT_NE(size, nullptr);
      newProject = size->geometry();
      QTest::mouseClick(size->cancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(window.welcomeNewButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.answered(), 1);
  }
  EXPECT_EQ(newProject.size(), QSize(500, 250));
  EXPECT_EQ(describe(newProject), describe(plainDialogPlace(window)));
  expectCentredOver(newProject, window);

  // The export's size dialog, with the window moved elsewhere.
  window.move(320, 130);
  settle(300);
  ASSERT_EQ(window.geometry().topLeft(), QPoint(320, 130));
  qtSizeDialog exportSize(&window, 64, 48, 0, 0, 1.0f);
  exportSize.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&exportSize));
  const QRect exportPlace = exportSize.geometry();
  exportSize.reject();
  EXPECT_EQ(describe(exportPlace), describe(plainDialogPlace(window)));
  expectCentredOver(exportPlace, window);
  qbtest::sessionApplication->window = nullptr;
}

}  // namespace
