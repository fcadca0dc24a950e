// Playback: the timeline's "Animation Settings" panel and the preview window.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtStackableWidget.h"

namespace {

// A timeline inside a window, pointed at a fresh four-frame document.
class PlaybackSettingsTest : public ::testing::Test {
 protected:
  QWidget window;
  // The timeline is a child of the window, and the settings panel is expected to be reparented
  // onto the window itself rather than staying inside the timeline.
  qtAnimationTimeline* timeline = new qtAnimationTimeline(&window);
  AppDocument doc{32, 32};

  void SetUp() override {
    window.resize(900, 500);
    timeline->setGeometry(50, 150, 800, 300);
    doc.addLayer(new DocumentLayer(GrowString("L")), GrowString("0"));
    doc.setFrameCount(4, false);
    timeline->setDocument(&doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Grabbing forces a layout and paint, so the settings button has real geometry before it is
    // clicked or mapped to window coordinates.
    timeline->grab();  // lays out the header buttons
  }
  void open() { QTest::mouseClick(timeline->settingsButton, Qt::LeftButton); }
  QLineEdit* field(qtStackableWidgetInput* row, int i) { return row->fields[i]; }
  // QLineEdit::setText does not emit editingFinished. The signal is emitted by hand so the
  // timeline commits the text as if the user had pressed Return.
  void enter(QLineEdit* f, const char* text) {
    f->setText(QString::fromUtf8(text));
    emit f->editingFinished();
  }
};

TEST_F(PlaybackSettingsTest, OpensOverTheWindowAndCloses) {
  EXPECT_FALSE(timeline->settingsPanel->isVisible());
  open();
  QWidget* panel = timeline->settingsPanel;
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->parentWidget(), &window);
  // The panel is expected to be 330 wide whatever the timeline's width. This is also the width the
  // Close button is centred in below.
  EXPECT_EQ(panel->width(), 330);
  EXPECT_EQ(field(timeline->framesPerSecondRow, 0)->text(), "4");
  // With no custom range set on the document, both range fields open empty.
  EXPECT_EQ(field(timeline->customStartEndRow, 0)->text(), "");
  EXPECT_EQ(field(timeline->customStartEndRow, 1)->text(), "");
  const QPoint button = window.mapFromGlobal(timeline->settingsButton->mapToGlobal(QPoint()));
  EXPECT_EQ(panel->x(), button.x());
  // The panel's bottom edge sits 10 px above the top of the settings button, with its left edge
  // aligned to the button.
  EXPECT_EQ(panel->y() + panel->height(), button.y() - 10);
  // "Close" centred at the bottom.
  const QRect close = timeline->closeButton->geometry();
  EXPECT_EQ(close.x(), (330 - close.width()) / 2);
  // QRect::bottom is y + height - 1, so the -1 makes this a 14 px margin between the button and
  // the panel's lower edge.
  EXPECT_EQ(close.bottom(), panel->height() - 14 - 1);

  // A press elsewhere in the window lands on the catcher and closes both.
  QWidget* catcher = window.childAt(5, 5);
  ASSERT_NE(catcher, nullptr);
  EXPECT_NE(catcher, timeline);
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(catcher->isVisible());

  open();
  ASSERT_TRUE(panel->isVisible());
  QTest::mouseClick(timeline->closeButton, Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  // After Close nothing remains at (5, 5), so the catcher is gone and not merely covered.
  EXPECT_EQ(window.childAt(5, 5), nullptr);

  // The fields follow the document at each opening.
  doc.framesPerSecond = 12.5f;
  doc.customStartFrame = 2;
  doc.animationStyle = 1;
  open();
  EXPECT_EQ(field(timeline->framesPerSecondRow, 0)->text(), "12.5");
  // The field shows the start frame one-based: customStartFrame 2 reads "3".
  EXPECT_EQ(field(timeline->customStartEndRow, 0)->text(), "3");
  EXPECT_EQ(timeline->playbackModeRow->combo->currentIndex(), 1);
}

TEST_F(PlaybackSettingsTest, EditsWriteTheDocumentDirectly) {
  open();
  // Baseline undo count, used later to check that no edit in the panel records an undo step.
  const int steps = doc.history.undoList.count;
  QSignalSpy changed(timeline, &qtAnimationTimeline::changedFrame);
  // The combo's index is written straight into animationStyle, so index 2 stores style 2.
  timeline->playbackModeRow->combo->setCurrentIndex(2);
  EXPECT_EQ(doc.animationStyle, 2);
  // Rates that are zero, negative, unparsable or not finite leave the previous 4 unchanged. 0.001
  // is raised to 0.01 and 5000 is held at 1000.
  const std::vector<std::pair<const char*, float>> rates = {
      {"0", 4.0f}, {"-3", 4.0f}, {"abc", 4.0f}, {"inf", 4.0f}, {"nan", 4.0f},
      {"0.001", 0.01f}, {"12", 12.0f}, {"1000", 1000.0f},
      // Above what a project file keeps: held there, so a save and reopen keeps it.
      {"5000", 1000.0f}};
  for (const auto& [text, rate] : rates) {
    // Reset before each case, so a rejected entry shows up as the value staying at 4.
    doc.framesPerSecond = 4.0f;
    enter(field(timeline->framesPerSecondRow, 0), text);
    EXPECT_FLOAT_EQ(doc.framesPerSecond, rate) << text;
  }
  // Entries are one-based. "1" stores 0, "2.9" stores 1, "-4" stores -5, and "0" or empty stores
  // -1. "x" and "inf" keep 7, and "1e20" saturates at INT_MAX without the minus one.
  const std::vector<std::pair<const char*, int>> starts = {
      {"1", 0}, {"0", -1}, {"2.9", 1}, {"-4", -5}, {"", -1}, {"x", 7}, {"1e20", 2147483647},
      {"inf", 7}};
  for (const auto& [text, start] : starts) {
    doc.customStartFrame = 7;
    doc.customEndFrame = 9;
    enter(field(timeline->customStartEndRow, 0), text);
    EXPECT_EQ(doc.customStartFrame, start) << text;
    // Editing the start field never touches the end frame.
    EXPECT_EQ(doc.customEndFrame, 9) << text;
  }
  enter(field(timeline->customStartEndRow, 1), "3");
  // The end field is one-based too: "3" stores 2.
  EXPECT_EQ(doc.customEndFrame, 2);
  EXPECT_EQ(doc.history.undoList.count, steps);
  // Edits in the panel emit no changedFrame signal either.
  EXPECT_EQ(changed.count(), 0);

  // The panel is closed first, because while it is open a press elsewhere lands on the catcher
  // rather than the play button.
  QTest::mouseClick(timeline->closeButton, Qt::LeftButton);
  QSignalSpy play(timeline, &qtAnimationTimeline::playPauseClicked);
  QTest::mouseClick(timeline->playButton, Qt::LeftButton);
  EXPECT_EQ(play.count(), 1);
}

// An eight-frame document, each frame one colour, pixelized 4 x 4, in a list.
class PreviewTest : public ::testing::Test {
 protected:
  DocumentList list;
  AppDocument* doc = nullptr;
  // The preview reads documents through the list. TheTimerFollowsTheFrameRate below shows it falls
  // back to a 1000 ms interval when currentIndex is -1.
  qtAnimationPreviewWindow preview{nullptr, &list};

  // Each frame gets a distinct colour; for example frame 6 is (170, 80, 40).
  static QColor colourOf(int f) { return QColor(20 + 25 * f, 200 - 20 * f, 40, 255); }

  void SetUp() override {
    doc = list.addNewDocument(8, 8);
    doc->pixelWidth = 4;
    doc->pixelHeight = 4;
    IntImage image(8, 8, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    auto* layer = new DocumentLayer(GrowString("colours"));
    doc->addLayer(layer, GrowString("0"));
    doc->setFrameCount(8, false);
    for (int f = 0; f < 8; ++f) {
      const QColor c = colourOf(f);
      image.fill(DoubleColor(c.redF(), c.greenF(), c.blueF(), 1.0), false);
      // The frame's existing image is deleted before a bitmap built from this frame's fill is put
      // in its place.
      delete layer->frames[f].image;
      layer->frames[f].image = new FrameImageDataBitmap(&image);
      layer->frames[f].keyImage = true;
    }
  }
  // Drives timerTick directly instead of waiting for the timer, recording previewFrame after each
  // tick.
  std::vector<int> ticks(int n) {
    std::vector<int> frames;
    for (int i = 0; i < n; ++i) {
      preview.timerTick();
      frames.push_back(preview.previewFrame);
    }
    return frames;
  }
};

TEST_F(PreviewTest, PlaysTheCustomRangeByTheMode) {
  struct Case {
    const char* mode;
    int style, start, end;
    std::vector<int> frames;
  };
  // Forward runs 2..5 and wraps to 2. Reverse (style 2) starts at the end. Boomerang (style 1)
  // bounces without repeating the end frames. An end before the start holds at the start. With no
  // range, playback runs through all eight frames and wraps to 0.
  const std::vector<Case> cases = {
      {"forward", 0, 2, 5, {2, 3, 4, 5, 2}},
      {"reverse", 2, 2, 5, {5, 4, 3, 2, 5}},
      {"boomerang", 1, 2, 5, {2, 3, 4, 5, 4, 3, 2, 3}},
      {"end before start", 0, 4, 2, {4, 4, 4}},
      {"end of 0", 0, 3, 0, {0, 0}},
      {"no range", 0, -1, -1, {1, 2, 3, 4, 5, 6, 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    doc->setCurrentFrame(0);
    doc->animationStyle = c.style;
    doc->playbackDirection = 1;
    doc->customStartFrame = c.start;
    doc->customEndFrame = c.end;
    // Reset to -1 so the first tick picks the range's starting frame: 2 forward, 5 reverse.
    preview.previewFrame = -1;
    EXPECT_EQ(ticks(static_cast<int>(c.frames.size())), c.frames);
  }
  // The rendered picture is the frame's colour, at the pixelized size.
  EXPECT_EQ(preview.frameImage.width, 4);
  EXPECT_EQ(preview.displayImage.size(), QSize(4, 4));
  // The last case ended on frame 0, so the 4 x 4 rendered picture holds frame 0's colour.
  EXPECT_EQ(preview.displayImage.pixelColor(1, 1), colourOf(0));

  // Paused: the document's current frame.
  preview.playing = false;
  doc->setCurrentFrame(6);
  // Paused, each tick shows the document's current frame instead of advancing.
  EXPECT_EQ(ticks(2), (std::vector<int>{6, 6}));
  EXPECT_EQ(preview.displayImage.pixelColor(2, 3), colourOf(6));
  // A boomerang reversed by a negative flip flag turns first.
  preview.playing = true;
  doc->animationStyle = 1;
  doc->playbackDirection = 1;
  doc->directionFlip = -1;
  preview.previewFrame = 3;
  // A flip of -1 makes the boomerang step from 3 down to 2. The tick then folds the flip into
  // playbackDirection (-1) and resets the flip to 1.
  EXPECT_EQ(ticks(1), std::vector<int>{2});
  EXPECT_EQ(doc->directionFlip, 1);
  EXPECT_EQ(doc->playbackDirection, -1);
  // timerTick starts the frame timer (see the next test), so it is stopped before the fixture is
  // destroyed.
  preview.frameTimer->stop();
}

TEST_F(PreviewTest, TheTimerFollowsTheFrameRate) {
  doc->framesPerSecond = 4.0f;
  preview.timerTick();
  // The interval is 1000 / frames per second: 4 fps gives 250 ms.
  EXPECT_EQ(preview.timerInterval, 250);
  EXPECT_EQ(preview.frameTimer->interval(), 250);
  EXPECT_TRUE(preview.frameTimer->isActive());
  doc->framesPerSecond = 2000.0f;
  preview.timerTick();
  // At 2000 fps the interval keeps its previous 250 ms.
  EXPECT_EQ(preview.timerInterval, 250);
  EXPECT_EQ(preview.frameTimer->interval(), 250);
  list.currentIndex = -1;
  preview.timerTick();
  // With no current document the timer falls back to 1000 ms.
  EXPECT_EQ(preview.timerInterval, 1000);
  EXPECT_EQ(preview.frameTimer->interval(), 1000);
  preview.frameTimer->stop();
}

TEST_F(PreviewTest, PictureButtonsZoomAndPan) {
  preview.resize(400, 300);
  preview.displayImage = QImage(40, 30, QImage::Format_ARGB32);
  // In fit mode a 40 x 30 picture in a 400 x 300 window gets a 250-tall area from y 10. Its width
  // is 40 * 250 / 30 ≈ 333, centred at x ≈ 33.
  EXPECT_EQ(preview.imageRect(), QRectF(33, 10, 333, 250));
  preview.displayMode = 1;
  // At mode 1 the picture is actual size, centred in the same area: x = (400 - 40) / 2 = 180 and y
  // = 10 + (250 - 30) / 2 = 120.
  EXPECT_EQ(preview.imageRect(), QRectF(180, 120, 40, 30));
  preview.displayMode = 2;
  EXPECT_EQ(preview.imageRect(), QRectF(160, 105, 80, 60));
  preview.panOffset = QPointF(3, -4);
  // The pan offset is added to the centred 2X position, moving (160, 105) to (163, 101).
  EXPECT_EQ(preview.imageRect(), QRectF(163, 101, 80, 60));
  preview.panOffset = QPointF();
  preview.displayMode = 3;

  // Before the first paint no button is hit.
  QMouseEvent early(QEvent::MouseButtonPress, QPointF(20, 280), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&preview, &early);
  EXPECT_TRUE(preview.playing);
  // Button rectangles are only filled in by painting, so a press before the first paint hits
  // nothing and playing stays on.
  EXPECT_EQ(preview.buttonRects.count, 0);

  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  preview.frameTimer->stop();
  // Grabbing paints the window, which fills buttonRects.
  preview.grab();
  ASSERT_EQ(preview.buttonRects.count, 4);
  EXPECT_EQ(preview.buttonRects[0].x(), 10);
  EXPECT_EQ(preview.buttonRects[0].bottom(), 300 - 10 - 1);
  // The buttons sit 10 px from the left and bottom edges with 5 px gaps between them. QRect::right
  // and bottom are inclusive, hence the +1 and -1.
  EXPECT_EQ(preview.buttonRects[1].x(), preview.buttonRects[0].right() + 1 + 5);
  QTest::mouseClick(&preview, Qt::LeftButton, {}, preview.buttonRects[2].center());
  EXPECT_EQ(preview.displayMode, 2);
  QTest::mouseClick(&preview, Qt::LeftButton, {}, preview.buttonRects[3].center());
  EXPECT_EQ(preview.displayMode, 3);
  QTest::mouseClick(&preview, Qt::LeftButton, {}, preview.buttonRects[0].center());
  EXPECT_FALSE(preview.playing);

  // A wheel step in 2X keeps the picture's point under the pointer.
  QTest::mouseClick(&preview, Qt::LeftButton, {}, preview.buttonRects[2].center());
  const QPointF pointer(150, 100);
  const QRectF before = preview.imageRect();
  // The pointer's place as a fraction of the picture, compared after the zoom.
  const QPointF place((pointer.x() - before.x()) / before.width(),
                      (pointer.y() - before.y()) / before.height());
  QWheelEvent wheel(pointer, preview.mapToGlobal(pointer.toPoint()), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&preview, &wheel);
  // One 120-unit wheel step multiplies the 2X zoom by 1 + 120 * 0.0007 = 1.084, giving 2.168.
  EXPECT_FLOAT_EQ(preview.zoomFactor, 2.0f * (1.0f + 120 * 0.0007f));
  const QRectF after = preview.imageRect();
  EXPECT_NEAR(after.x() + place.x() * after.width(), pointer.x(), 1.0);
  EXPECT_NEAR(after.y() + place.y() * after.height(), pointer.y(), 1.0);
  // However fast the wheel, the zoom stays within 0.01 .. 100.
  QWheelEvent fast(pointer, preview.mapToGlobal(pointer.toPoint()), QPoint(0, -5000), QPoint(),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&preview, &fast);
  EXPECT_FLOAT_EQ(preview.zoomFactor, 0.01f);
  for (int i = 0; i < 40; ++i) {
    QWheelEvent up(pointer, preview.mapToGlobal(pointer.toPoint()), QPoint(0, 5000), QPoint(),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&preview, &up);
  }
  EXPECT_FLOAT_EQ(preview.zoomFactor, 100.0f);

  // A left drag pans.
  QTest::mouseClick(&preview, Qt::LeftButton, {}, preview.buttonRects[1].center());
  QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(200, 100));
  QTest::mouseMove(&preview, QPoint(230, 90));
  QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(230, 90));
  // The pan offset equals the drag's movement: (230 - 200, 90 - 100).
  EXPECT_EQ(preview.panOffset, QPointF(30, -10));

  // Space toggles playing; Escape leaves the window open.
  preview.playing = true;
  QTest::keyClick(&preview, Qt::Key_Space);
  EXPECT_FALSE(preview.playing);
  QTest::keyClick(&preview, Qt::Key_Escape);
  EXPECT_TRUE(preview.isVisible());
}

TEST_F(PreviewTest, PaintsTheWorkspaceAndHardPixelEdges) {
  // The workspace colour's components are truncated and clamped to 0..255: 10.7 becomes 10 and 300
  // becomes 255.
  list.backgroundColor = LxRGBColor(10.7f, 200.2f, 300.0f);
  preview.resize(400, 300);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  preview.frameTimer->stop();
  QImage checker(4, 4, QImage::Format_ARGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker.setPixel(x, y, (x + y) % 2 ? 0xffff0000u : 0xff0000ffu);
  preview.displayImage = checker;
  preview.displayMode = 2;
  const QImage shot = preview.grab().toImage();
  EXPECT_EQ(shot.pixelColor(1, 1), QColor(10, 200, 255));
  const QRect r = preview.imageRect().toRect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      // Every pixel inside the 2X picture is exactly red or blue, so scaling blends nothing
      // between neighbouring pixels.
      ASSERT_TRUE(p == 0xffff0000u || p == 0xff0000ffu) << x << "," << y;
    }
  EXPECT_EQ(shot.pixel(r.left(), r.top()), 0xff0000ffu);
  // At 2X each source pixel covers two screen pixels, so screen x + 2 is source x 1, which is red
  // in the checker.
  EXPECT_EQ(shot.pixel(r.left() + 2, r.top()), 0xffff0000u);
}

}  // namespace
