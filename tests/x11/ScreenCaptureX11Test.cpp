/*
 * Tests X11 screen capture on the private Xvfb display against windows of one solid colour. The
 * first test checks the cropped and full-screen captures and that the cursor image is drawn at
 * pointer minus hot spot. The second records an odd-sized window to H.264 through LxScreenRecorder
 * and probes the movie it wrote. Each test opens its own Xlib connection only to move the pointer,
 * and pumps Qt events so the window is mapped and painted before its pixels are read.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "fileio/LxScreenRecorder.h"
#include "platform/X11ScreenCapture.h"
#include "support/ImageTestSupport.h"
#include "support/MovieProbe.h"
#include "support/TempFolder.h"
#include "x11/X11TestSupport.h"

// Xlib's macros (Bool, Status, None) clash with Qt's headers: after them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace qbtest;

namespace {

// Moves the pointer to absolute root coordinates; XSync waits until the server has done it, so the
// next capture already sees the new position.
void warpPointer(Display* x, int rootX, int rootY) {
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, rootX, rootY);
  XSync(x, False);
}

}  // namespace

TEST(ScreenCaptureX11, WindowOrScreenWithTheCursorAtItsHotSpot) {
  QB_REQUIRE_X_SERVER();
  qb::installScreenCaptureErrorHandler();
  const Samples fill{30, 160, 90};
  ColourWindow window(QColor(fill[0], fill[1], fill[2]), 50, 40, 120, 80);
  Display* x = XOpenDisplay(privateDisplay.c_str());
  ASSERT_NE(x, nullptr);
  // Parked far outside the window (50..170 by 40..120), so the first cropped capture holds no
  // cursor pixels.
  warpPointer(x, 600, 450);

  X11ScreenCapture capture;
  ASSERT_TRUE(capture.isOpen());
  IntImage image;
  // Polls because the window may not be mapped or painted yet; a cropped capture is exactly the
  // 120 x 80 window.
  ASSERT_TRUE(processEventsUntil([&] {
    return capture.capture(image, true) && image.width == 120 && image.height == 80 &&
           samplesAt(image, 60, 40) == fill;
  }));
  int others = 0;
  for (int py = 0; py < image.height; ++py)
    for (int px = 0; px < image.width; ++px) others += samplesAt(image, px, py) != fill;
  EXPECT_EQ(others, 0);

  // The uncropped capture is the whole 640 x 480 screen, where window pixel (60, 40) sits at (110,
  // 80).
  ASSERT_TRUE(capture.capture(image, false));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(samplesAt(image, 50 + 60, 40 + 40), fill);

  // The cursor over the window: its opaque pixels land at pointer - hot spot.
  warpPointer(x, 110, 80);
  XFixesCursorImage* cursor = XFixesGetCursorImage(x);
  ASSERT_NE(cursor, nullptr);
  ASSERT_TRUE(capture.capture(image, true));
  int opaque = 0;
  for (int j = 0; j < cursor->height; ++j)
    for (int i = 0; i < cursor->width; ++i) {
      const uint32_t p = uint32_t(cursor->pixels[size_t(j) * cursor->width + size_t(i)]);
      // Only fully opaque pixels are compared, since partly transparent ones blend with the fill;
      // each pixel is ARGB in the low 32 bits.
      if (p >> 24 != 255) continue;
      // Screen position minus the window origin gives image coordinates: pointer 110, hot spot 0,
      // column 0 gives 110 - 0 + 0 - 50 = 60.
      const int px = cursor->x - cursor->xhot + i - 50;
      const int py = cursor->y - cursor->yhot + j - 40;
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      ++opaque;
      EXPECT_EQ(samplesAt(image, px, py), (Samples{int(p >> 16 & 255), int(p >> 8 & 255),
                                                    int(p & 255)}))
          << i << ", " << j;
    }
  EXPECT_GT(opaque, 0);
  // A corner pixel far from the cursor keeps the fill colour.
  EXPECT_EQ(samplesAt(image, 3, 76), fill);
  XFree(cursor);
  XCloseDisplay(x);
}

TEST(ScreenCaptureX11, RecordingOfAnOddWindowPlays) {
  QB_REQUIRE_X_SERVER();
  // Odd size on purpose: the test expects the encoded frames at 202 x 152.
  ColourWindow window(QColor(200, 60, 20), 10, 20, 201, 151);
  Display* x = XOpenDisplay(privateDisplay.c_str());
  ASSERT_NE(x, nullptr);
  warpPointer(x, 100, 90);
  // This connection is only for the pointer; the capture opens its own.
  XCloseDisplay(x);
  ASSERT_TRUE(processEventsUntil([&] { return window.isVisible(); }));
  QApplication::processEvents();

  TempFolder folder;
  const std::string path = folder.path("session.mov");
  // The real capture, counted: on a busy machine the first second can go to
  // starting the encoder, so the recording runs until the third capture
  // (two frames appended) and at least about a second.
  auto captures = std::make_shared<std::atomic<int>>(0);
  ScreenRecordingServices services;
  services.capture = [captures, screen = std::shared_ptr<X11ScreenCapture>()](
                         IntImage& image, bool crop) mutable {
    // Made lazily on the first call, so the capture object is created on the thread that runs the
    // captures.
    if (!screen) screen = std::make_shared<X11ScreenCapture>();  // on the capture thread
    ++*captures;
    return screen->capture(image, crop);
  };
  ScreenRecordingSettings settings;
  settings.secondsBetweenCaptures = 0.1f;
  settings.cropToWindow = true;
  settings.quality = 0.95f;
  settings.codec = LxMediaSaver::SavingCodecH264;
  // 1000 / 30000 s per frame, so the stream's time base is 1/30000 and its timestamps step by
  // 1000.
  settings.frameDuration = {1000, 30000};
  qb::installScreenCaptureErrorHandler();
  LxScreenRecorder recorder;
  ASSERT_TRUE(recorder.startRecordingScreen(path, settings, services));
  QElapsedTimer timer;
  timer.start();
  // Runs until both a second has passed and three captures happened, giving up after a minute.
  while ((timer.elapsed() < 1000 || captures->load() < 3) && timer.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  recorder.stopAndWait();
  ASSERT_EQ(recorder.outputPath, path);

  const ProbedMovie movie = probeMovie(path);
  ASSERT_TRUE(movie.opened);
  ASSERT_EQ(movie.streams.size(), 1u);
  const ProbedStream& video = movie.streams[0];
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.width, 202);
  EXPECT_EQ(video.height, 152);
  ASSERT_GE(video.pts.size(), 2u);
  EXPECT_EQ(av_cmp_q(video.timeBase, AVRational{1, 30000}), 0);
  EXPECT_EQ(video.pts[1] - video.pts[0], 1000);
  // Every frame the probe found must also decode.
  EXPECT_EQ(decodeMovieFrames(path).size(), video.pts.size());
}
