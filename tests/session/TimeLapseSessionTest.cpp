// Time-lapse recordings of the editor's own window on the private X server,
// through the File menu command, read back with libavformat.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fileio/LxScreenRecorder.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/qtMainAppWindow.h"
#include "session/SessionTestSupport.h"
#include "support/MovieProbe.h"

namespace {

namespace fs = std::filesystem;

const char* const kSavedMessage =
    "message: Time-lapse screen recording complete. File saved successfully.";
const char* const kFailedMessage = "message: Time-lapse screen recording failed. No file was saved.";

// Handles events (the window keeps painting) for about `ms` milliseconds.
void runEvents(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Handles events until the recorder's writer has made the movie file (its
// start takes a while on a busy machine), at most ten seconds.
bool waitForMovieFile(const std::string& path) {
  QElapsedTimer timer;
  timer.start();
  while (!fs::exists(path) && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return fs::exists(path);
}

class TimeLapseSession : public qbtest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    QB_REQUIRE_SESSION();
  }
  // The window shown at 640 x 520, "3x" (a capture every 0.1 s) of the
  // window stored, and a recording started into `path` (the name the user
  // typed; the command adds ".mov").
  void startRecording(const std::string& path) {
    writePreferences(
        "<timelapseSecondsBetweenCaptureIndex type=\"int\">2</timelapseSecondsBetweenCaptureIndex>\n"
        "<timelapseSecondsBetweenCapture type=\"float\">0.100000</timelapseSecondsBetweenCapture>\n"
        "<timelapseCropToWindow type=\"bool\">1</timelapseCropToWindow>\n");
    build();
    window->resize(640, 520);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    runEvents(200);
    prompts->pathAnswers = {path};
    toggle();
    ASSERT_NE(window->timeLapseRecorder, nullptr);
    ASSERT_TRUE(window->timeLapseRecorder->recording.load());
  }
  void toggle() { window->shortcutActionMap.at("Start/Stop Time-Lapse Recording")->trigger(); }
};

TEST_F(TimeLapseSession, RecordingTheWindowGivesAThirtyFramesPerSecondMovieOfIt) {
  const std::string path = data.path("work");
  startRecording(path);
  const QSize size = window->size();
  ASSERT_TRUE(waitForMovieFile(path + ".mov"));
  runEvents(2000);
  toggle();
  EXPECT_EQ(window->timeLapseRecorder, nullptr);
  EXPECT_EQ(prompts->asked.back(), kSavedMessage);

  const qbtest::ProbedMovie movie = qbtest::probeMovie(path + ".mov");
  ASSERT_TRUE(movie.opened);
  ASSERT_EQ(movie.streams.size(), 1u);
  const qbtest::ProbedStream& video = movie.streams[0];
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.width, size.width());
  EXPECT_EQ(video.height, size.height());
  EXPECT_EQ(video.frameRate.num, 30 * video.frameRate.den);
  // One capture per 0.1 s over about two seconds: about twenty frames on a
  // quiet machine (a busy one captures less often), never many more.
  EXPECT_GE(video.pts.size(), 5u);
  EXPECT_LE(video.pts.size(), 26u);
  // Each frame lasts 1/30 s.
  EXPECT_NEAR(video.duration, double(video.pts.size()) / 30.0, 1.5 / 30.0);
}

TEST_F(TimeLapseSession, AMovieThatCannotBeWrittenIsReportedAsNotSaved) {
  const std::string path = data.path("missing/work");
  startRecording(path);
  runEvents(400);
  toggle();
  EXPECT_EQ(prompts->asked.back(), kFailedMessage);
  EXPECT_FALSE(fs::exists(path + ".mov"));
  EXPECT_EQ(window->timeLapseRecorder, nullptr);
}

TEST_F(TimeLapseSession, ClosingTheWindowWhileRecordingFinishesTheMovie) {
  const std::string path = data.path("closing");
  startRecording(path);
  ASSERT_TRUE(waitForMovieFile(path + ".mov"));
  runEvents(300);
  window.reset();

  const qbtest::ProbedMovie movie = qbtest::probeMovie(path + ".mov");
  ASSERT_TRUE(movie.opened);
  ASSERT_EQ(movie.streams.size(), 1u);
  EXPECT_EQ(movie.streams[0].codec, "h264");
  EXPECT_GE(movie.streams[0].pts.size(), 1u);
}

}  // namespace
