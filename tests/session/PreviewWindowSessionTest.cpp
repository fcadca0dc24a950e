// The preview window on a 1440 x 900 X screen: where it opens, how stored
// places are pulled back onto the screen, and the animation playing in it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "session/SessionTestSupport.h"

namespace {

// Keeps the event loop running for the given time, in slices of at most 20 ms, so timers, repaints
// and window manager replies are handled while the test waits; sleeping instead would also stop
// the preview's animation.
void settle(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Four frames of one colour each, red to blue, at 8 frames per second.
AppDocument* addAnimation(qtMainAppWindow& window) {
  AppDocument* document = window.documents->addNewDocument(32, 24);
  // At 8 frames per second each frame lasts 1000 / 8 = 125 ms, the timer interval the test later
  // expects.
  document->framesPerSecond = 8.0f;
  auto* layer = new DocumentLayer(GrowString("colours"));
  document->addLayer(layer, GrowString("0"));
  document->setFrameCount(4, false);
  IntImage image(32, 24, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  const double colours[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int f = 0; f < 4; ++f) {
    image.fill(DoubleColor(colours[f][0], colours[f][1], colours[f][2], 1.0), false);
    // The frame's previous image is deleted before the new bitmap takes its place; the same
    // IntImage is refilled with the next colour on each pass.
    delete layer->frames[f].image;
    layer->frames[f].image = new FrameImageDataBitmap(&image);
    layer->frames[f].keyImage = true;
  }
  window.refreshAllPanels();
  return document;
}

QAction* entry(qtMainAppWindow& window, const char* text) {
  return window.shortcutActionMap.at(text);
}

TEST(PreviewWindowSession, OpensOnTheScreenAndPlays) {
  QB_REQUIRE_SESSION();
  // Every size and position checked below is an exact pixel value that holds only for this screen
  // size.
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1440, 900));
  qtMainAppWindow window;
  startWindow(qbtest::sessionApplication, window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  addAnimation(window);

  // First use: 400 x 300, centred.
  entry(window, "Show Preview Window")->trigger();
  qtAnimationPreviewWindow* preview = window.previewWindow;
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
  EXPECT_EQ(preview->size(), QSize(400, 300));
  // Centred on the screen: x = (1440 - 400) / 2 = 520 and y = (900 - 300) / 2 = 300, compared at
  // the frame's top-left, which includes the window decoration.
  EXPECT_EQ(preview->frameGeometry().topLeft(), QPoint(520, 300));
  EXPECT_TRUE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(preview->timerInterval, 125);

  // Playing: the window shows every frame's colour in turn.
  std::set<QRgb> seen;
  QElapsedTimer clock;
  clock.start();
  while (seen.size() < 4 && clock.elapsed() < 20000) {
    settle(30);
    const QImage shot = preview->grab().toImage();
    // Samples a pixel 10 above the centre, with alpha masked off so only the colour counts; at
    // about 30 ms per sample, each 125 ms frame is seen several times, and the 20 s limit only
    // bounds a failing run.
    seen.insert(shot.pixel(shot.width() / 2, shot.height() / 2 - 10) & 0xffffff);
  }
  EXPECT_GE(seen.size(), 4u);
  const QString shot = QCoreApplication::applicationDirPath() + "/session-preview-playing.png";
  // A picture of the whole screen is saved next to the test program.
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shot)) << shot.toStdString();

  // Closed at a place of the user's, it comes back there.
  preview->resize(500, 320);
  preview->move(100, 80);
  // Lets the move and resize reach the window system before the close stores the window's place.
  settle(100);
  preview->close();
  // Closing leaves the window to deferred deletion; delivering those events now deletes it, so the
  // main window's pointer is null and the next trigger builds a fresh window from the stored
  // place.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(window.previewWindow, nullptr);
  entry(window, "Show Preview Window")->trigger();
  ASSERT_NE(window.previewWindow, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.previewWindow));
  EXPECT_EQ(window.previewWindow->size(), QSize(500, 320));
  EXPECT_EQ(window.previewWindow->frameGeometry().topLeft(), QPoint(100, 80));

  // Stored beyond the screen: 1440 wide at x 0; x 2000 pulled back to 1390.
  struct Case {
    int width, x;
    QSize size;
    QPoint position;
  };
  // An x of -1 means no stored place; a stored width of 3000 is cut to the screen's 1440, and
  // centring then gives x 0 and y (900 - 300) / 2 = 300.
  const Case cases[] = {{3000, -1, {1440, 300}, {0, 300}}, {400, 2000, {400, 300}, {1390, 300}}};
  for (const Case& c : cases) {
    window.previewWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window.previewWindow, nullptr);
    window.preferences.setInt("PreviewWindowWidth", c.width, false);
    window.preferences.setInt("PreviewWindowHeight", 300, false);
    if (c.x >= 0) {
      window.preferences.setInt("PreviewWindowX", c.x, false);
      window.preferences.setInt("PreviewWindowY", 300, false);
    } else {
      // No stored place: the default centres it.
      std::vector<XmlNode>& entries = window.preferences.root.children;
      // Removes every node with either name, duplicates included, so no earlier stored place
      // remains.
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [](const XmlNode& node) {
                                     return node.name == "PreviewWindowX" || node.name == "PreviewWindowY";
                                   }),
                    entries.end());
    }
    entry(window, "Show Preview Window")->trigger();
    ASSERT_NE(window.previewWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.previewWindow));
    EXPECT_EQ(window.previewWindow->size(), c.size);
    EXPECT_EQ(window.previewWindow->frameGeometry().topLeft(), c.position);
  }
  window.previewWindow->close();
  // The shared session application outlives this test, so its pointer to this stack-local window
  // is cleared before the window is destroyed.
  qbtest::sessionApplication->window = nullptr;
}

}  // namespace
