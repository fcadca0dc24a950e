#include "fileio/LxScreenRecorder.h"

#include <cmath>
#include <memory>
#include <thread>
#include <utility>

#include "platform/X11ScreenCapture.h"
#include "std_core/IntImage.h"

int64_t captureIntervalMicroseconds(float seconds) {
  if (std::isnan(seconds)) seconds = 0.1f;
  const double clamped = std::min(std::max(double(seconds), 0.0), 3600.0);
  return int64_t(clamped * 1e6);
}

namespace {

// The real pieces where the caller left a member empty.
ScreenRecordingServices completed(ScreenRecordingServices services) {
  if (!services.createSaver) services.createSaver = [] { return createMediaSaver(); };
  if (!services.now) services.now = [] { return std::chrono::steady_clock::now(); };
  if (!services.sleep)
    services.sleep = [](std::chrono::microseconds span) { std::this_thread::sleep_for(span); };
  return services;
}

}  // namespace

void runScreenRecording(LxScreenRecorder& recorder, const ScreenRecordingSettings& settings,
                        const ScreenRecordingServices& given) {
  const ScreenRecordingServices services = completed(given);
  const std::chrono::microseconds interval(
      captureIntervalMicroseconds(settings.secondsBetweenCaptures));

  // 1. The first capture, retried at the interval while recording.
  IntImage image;
  bool captured = services.capture(image, settings.cropToWindow);
  while (!captured && recorder.recording.load()) {
    if (interval.count() >= 1) services.sleep(interval);
    captured = services.capture(image, settings.cropToWindow);
  }

  // 2. Stopped before a capture could begin the movie: there is none.
  if (!recorder.recording.load()) {
    recorder.outputPath.clear();
    return;
  }

  std::unique_ptr<LxMediaSaver> saver(services.createSaver());
  const bool begun =
      saver && saver->beginSaving(recorder.outputPath, image.width, image.height,
                                  settings.frameDuration, 0, 44100, settings.codec,
                                  settings.quality);
  if (begun) {
    // 4. One frame per interval; a failed capture keeps the previous image,
    // which is appended again. Captures of another size are cut or padded
    // with black by the writer. The first capture always becomes a frame,
    // even when the recording was stopped while the writer started (which
    // can take a while): a movie without frames is no movie.
    auto mark = services.now();
    do {
      saver->addVideoFrame(image);
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::microseconds>(services.now() - mark);
      const std::chrono::microseconds rest = interval - elapsed;
      if (rest.count() >= 1 && recorder.recording.load()) services.sleep(rest);
      if (!recorder.recording.load()) break;
      mark = services.now();
      services.capture(image, settings.cropToWindow);
    } while (recorder.recording.load());
  }

  // 5. A movie that did not begin, or could not be completed, is no movie.
  if (saver) {
    saver->finishVideo();
    if (!saver->finishSaving() || !begun) recorder.outputPath.clear();
  } else {
    recorder.outputPath.clear();
  }
}

bool LxScreenRecorder::startRecordingScreen(const std::string& path, float secondsBetweenCaptures,
                                            bool cropToWindow, float quality,
                                            LxMediaSaver::SavingCodec codec,
                                            const LxMediaTime& frameDuration) {
  ScreenRecordingSettings settings;
  settings.cropToWindow = cropToWindow;
  settings.secondsBetweenCaptures = secondsBetweenCaptures;
  settings.frameDuration = frameDuration;
  settings.quality = quality;
  settings.codec = codec;
  return startRecordingScreen(path, settings, ScreenRecordingServices());
}

bool LxScreenRecorder::startRecordingScreen(const std::string& path,
                                            const ScreenRecordingSettings& settings,
                                            ScreenRecordingServices services) {
  if (threadRunning.load()) return false;
  // Xlib's own error handler would end the program on a window that
  // vanished during a capture; this one fails the capture instead.
  if (!services.capture) qb::installScreenCaptureErrorHandler();

  outputPath = path;
  recording.store(true);
  threadRunning.store(true);
  std::thread([this, settings, services]() mutable {
    {
      // The capture connection lives on this thread and is closed before
      // the owner can see the thread as ended.
      std::unique_ptr<X11ScreenCapture> screen;
      if (!services.capture) {
        screen = std::make_unique<X11ScreenCapture>();
        X11ScreenCapture* source = screen.get();
        services.capture = [source](IntImage& image, bool crop) {
          return source->capture(image, crop);
        };
      }
      runScreenRecording(*this, settings, services);
      services = ScreenRecordingServices();
    }
    threadRunning.store(false);
  }).detach();
  return true;
}

void LxScreenRecorder::stopAndWait() {
  recording.store(false);
  while (threadRunning.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
