#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fileio/LxScreenRecorder.h"
#include "std_core/IntImage.h"
#include "support/TempFolder.h"

namespace {

using std::chrono::microseconds;
using Clock = std::chrono::steady_clock;

// What the fake writer saw; outlives the writer, which the loop deletes.
struct SaverLog {
  bool beginResult = true;
  bool finishResult = true;
  int begins = 0;
  std::string path;
  int width = 0, height = 0, withAudio = -1, sampleRate = 0;
  LxMediaTime duration;
  LxMediaSaver::SavingCodec codec = LxMediaSaver::SavingCodec(0);
  float quality = 0;
  std::vector<int> frames;  // red sample of the first pixel of each frame
  int finishVideoCalls = 0;
  int finishSavingCalls = 0;
  bool deleted = false;
  bool threadRunningWhenDeleted = false;
  const LxScreenRecorder* recorder = nullptr;
  std::function<void()> onFinishSaving;
  std::function<void()> onFrame;
  std::function<void()> onBegin;
};

class FakeSaver : public LxMediaSaver {
 public:
  explicit FakeSaver(SaverLog& log) : log_(log) {}
  ~FakeSaver() override {
    log_.deleted = true;
    if (log_.recorder) log_.threadRunningWhenDeleted = log_.recorder->threadRunning.load();
  }
  bool beginSaving(const std::string& path, int width, int height, const LxMediaTime& duration,
                   int withAudio, int sampleRate, SavingCodec codec, float quality) override {
    ++log_.begins;
    log_.path = path;
    log_.width = width;
    log_.height = height;
    log_.duration = duration;
    log_.withAudio = withAudio;
    log_.sampleRate = sampleRate;
    log_.codec = codec;
    log_.quality = quality;
    if (log_.onBegin) log_.onBegin();
    return log_.beginResult;
  }
  bool addVideoFrame(const IntImage& image) override {
    log_.frames.push_back(image.data ? image.data[0] : -1);
    if (log_.onFrame) log_.onFrame();
    return true;
  }
  LxMediaTime videoTime() override { return {}; }
  void finishVideo() override { ++log_.finishVideoCalls; }
  bool addAudioSamples(const std::vector<int32_t>&) override { return false; }
  LxMediaTime audioTime() override { return {}; }
  void finishAudio() override {}
  bool finishSaving() override {
    ++log_.finishSavingCalls;
    if (log_.onFinishSaving) log_.onFinishSaving();
    return log_.finishResult;
  }
  bool isReadyForAudio() override { return false; }
  bool isReadyForVideo() override { return true; }
  void getSupportedCodecs(std::vector<std::string>&, std::vector<std::string>&,
                          std::vector<SavingCodecEntry>&) override {}

 private:
  SaverLog& log_;
};

// A scripted world: captures answer from a list (a value fills a 2 x 2 RGB
// image with that red, -1 fails); after the list the recording is stopped.
// Time moves only when a capture, an append or a sleep says so.
struct World {
  LxScreenRecorder recorder;
  SaverLog saver;
  std::vector<int> captures;
  size_t next = 0;
  int captureCalls = 0;
  bool saverCreated = false;
  Clock::time_point time{};
  microseconds captureCost{30000};
  microseconds frameCost{10000};
  std::vector<int64_t> sleeps;

  World() {
    saver.recorder = &recorder;
    saver.onFrame = [this] { time += frameCost; };
  }

  ScreenRecordingServices services() {
    ScreenRecordingServices s;
    s.capture = [this](IntImage& image, bool) {
      ++captureCalls;
      time += captureCost;
      if (next >= captures.size()) {
        recorder.recording.store(false);
        return false;
      }
      const int value = captures[next++];
      if (value < 0) return false;
      image.recreate(2, 2, IntImage::INT_IMG_RGB, IntImage::INT_IMG_8);
      for (int i = 0; i < 12; ++i) image.data[i] = uint8_t(value);
      return true;
    };
    s.createSaver = [this]() -> LxMediaSaver* {
      saverCreated = true;
      return new FakeSaver(saver);
    };
    s.now = [this] { return time; };
    s.sleep = [this](microseconds span) {
      sleeps.push_back(span.count());
      time += span;
    };
    return s;
  }

  void run(float seconds = 0.1f) {
    recorder.outputPath = "/movies/session.mov";
    recorder.recording.store(true);
    recorder.threadRunning.store(true);
    ScreenRecordingSettings settings;
    settings.secondsBetweenCaptures = seconds;
    settings.quality = 0.95f;
    runScreenRecording(recorder, settings, services());
    // As the capture thread does after the loop.
    recorder.threadRunning.store(false);
  }
};

}  // namespace

TEST(ScreenRecorder, FailedFirstCapturesRetryAtTheIntervalUntilStopped) {
  World world;
  world.captures = {-1, -1};
  world.run();
  EXPECT_EQ(world.captureCalls, 3);
  EXPECT_EQ(world.sleeps, (std::vector<int64_t>{100000, 100000}));
  EXPECT_FALSE(world.saverCreated);
  // Stopped before a capture: no movie, so no path.
  EXPECT_TRUE(world.recorder.outputPath.empty());
}

TEST(ScreenRecorder, WriterThatCannotBeginEndsTheRecording) {
  World world;
  world.saver.beginResult = false;
  world.captures = {5, 6, 7};
  world.run();
  EXPECT_EQ(world.captureCalls, 1);
  EXPECT_TRUE(world.saver.frames.empty());
  EXPECT_EQ(world.saver.finishVideoCalls, 1);
  EXPECT_EQ(world.saver.finishSavingCalls, 1);
  EXPECT_TRUE(world.saver.deleted);
  EXPECT_TRUE(world.recorder.outputPath.empty());
}

TEST(ScreenRecorder, FramesFollowTheCapturesAtTheInterval) {
  World world;
  world.captures = {1, 2, -1, 4};
  world.run();
  // A failed capture appends the previous image again.
  EXPECT_EQ(world.saver.frames, (std::vector<int>{1, 2, 2, 4}));
  EXPECT_EQ(world.saver.begins, 1);
  EXPECT_EQ(world.saver.path, "/movies/session.mov");
  EXPECT_EQ(world.saver.width, 2);
  EXPECT_EQ(world.saver.height, 2);
  EXPECT_EQ(world.saver.withAudio, 0);
  EXPECT_EQ(world.saver.sampleRate, 44100);
  EXPECT_EQ(world.saver.duration.value, 1000);
  EXPECT_EQ(world.saver.duration.timeScale, 30000);
  EXPECT_EQ(world.saver.codec, LxMediaSaver::SavingCodecH264);
  EXPECT_FLOAT_EQ(world.saver.quality, 0.95f);
  EXPECT_EQ(world.saver.finishVideoCalls, 1);
  EXPECT_EQ(world.saver.finishSavingCalls, 1);
  EXPECT_TRUE(world.saver.deleted);
  EXPECT_EQ(world.recorder.outputPath, "/movies/session.mov");
  // The mark is taken before each capture: the first wait only loses the
  // append (10 ms), later ones the capture (30 ms) and the append.
  EXPECT_EQ(world.sleeps, (std::vector<int64_t>{90000, 60000, 60000, 60000}));
}

TEST(ScreenRecorder, IntervalZeroNeverSleeps) {
  World world;
  world.captures = {-1, 1, 2, 3};
  world.run(0.0f);
  EXPECT_TRUE(world.sleeps.empty());
  EXPECT_EQ(world.saver.frames, (std::vector<int>{1, 2, 3}));

  // Slow captures and appends take the whole interval: no sleep either.
  World slow;
  slow.captureCost = microseconds(200000);
  slow.captures = {1, 2};
  slow.run(0.1f);
  EXPECT_EQ(slow.sleeps, (std::vector<int64_t>{90000}));
}

TEST(ScreenRecorder, MovieThatCannotBeCompletedLeavesNoPath) {
  World world;
  world.saver.finishResult = false;
  world.captures = {1};
  world.run();
  EXPECT_EQ(world.saver.finishSavingCalls, 1);
  EXPECT_TRUE(world.recorder.outputPath.empty());
}

// Starting a writer can take long; a stop meanwhile still leaves a movie of
// the capture that began it, without waiting out an interval.
TEST(ScreenRecorder, StopWhileTheWriterBeginsKeepsTheFirstCapture) {
  World world;
  world.captures = {7, 8};
  world.saver.onBegin = [&world] { world.recorder.recording.store(false); };
  world.run();
  EXPECT_EQ(world.saver.frames, std::vector<int>{7});
  EXPECT_EQ(world.captureCalls, 1);
  EXPECT_TRUE(world.sleeps.empty());
  EXPECT_EQ(world.saver.finishSavingCalls, 1);
  EXPECT_EQ(world.recorder.outputPath, "/movies/session.mov");
}

TEST(ScreenRecorder, IntervalFromPreferencesIsClamped) {
  EXPECT_EQ(captureIntervalMicroseconds(0.1f), 100000);
  EXPECT_EQ(captureIntervalMicroseconds(2.0f), 2000000);
  EXPECT_EQ(captureIntervalMicroseconds(NAN), 100000);
  EXPECT_EQ(captureIntervalMicroseconds(-1.0f), 0);
  EXPECT_EQ(captureIntervalMicroseconds(1.0e9f), 3600000000LL);
  EXPECT_EQ(captureIntervalMicroseconds(INFINITY), 3600000000LL);
}

// The real thread, with a fake world: idle, recording, stopping, ended; the
// thread clears threadRunning after it deleted the writer.
TEST(ScreenRecorder, FlagsGoIdleRecordingStoppingEnded) {
  World world;
  LxScreenRecorder& recorder = world.recorder;
  EXPECT_FALSE(recorder.recording.load());
  EXPECT_FALSE(recorder.threadRunning.load());

  // The thread signals its first frame and waits inside finishSaving until
  // the test has seen the stopping state.
  std::promise<void> firstFrame, finishing, release;
  std::shared_future<void> released = release.get_future().share();
  bool framed = false;
  world.saver.onFrame = [&] {
    if (!framed) firstFrame.set_value();
    framed = true;
  };
  world.saver.onFinishSaving = [&] {
    finishing.set_value();
    released.wait();
  };
  world.captures = std::vector<int>(1000000, 3);  // never runs out
  ScreenRecordingServices services = world.services();
  services.sleep = [](microseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  ScreenRecordingSettings settings;
  ASSERT_TRUE(recorder.startRecordingScreen("/movies/a.mov", settings, services));
  EXPECT_TRUE(recorder.recording.load());
  EXPECT_TRUE(recorder.threadRunning.load());
  EXPECT_FALSE(recorder.startRecordingScreen("/movies/b.mov", settings, services));

  firstFrame.get_future().wait();
  recorder.recording.store(false);
  finishing.get_future().wait();
  EXPECT_FALSE(recorder.recording.load());
  EXPECT_TRUE(recorder.threadRunning.load());
  release.set_value();
  recorder.stopAndWait();
  EXPECT_FALSE(recorder.threadRunning.load());
  EXPECT_TRUE(world.saver.deleted);
  EXPECT_TRUE(world.saver.threadRunningWhenDeleted);
  EXPECT_EQ(recorder.outputPath, "/movies/a.mov");
  EXPECT_GE(world.saver.frames.size(), 1u);
}

TEST(ScreenRecorder, StartWhoseCaptureNeverSucceedsWritesNothing) {
  qbtest::TempFolder folder;
  LxScreenRecorder recorder;
  ScreenRecordingServices services;
  services.capture = [](IntImage&, bool) { return false; };
  ScreenRecordingSettings settings;
  settings.secondsBetweenCaptures = 0.001f;
  const std::string path = folder.path("never.mov");
  ASSERT_TRUE(recorder.startRecordingScreen(path, settings, services));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  recorder.stopAndWait();
  EXPECT_TRUE(recorder.outputPath.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}
