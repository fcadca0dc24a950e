#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/LxMediaSaver.h"

class IntImage;

// What a time-lapse recording is made with.
struct ScreenRecordingSettings {
  bool cropToWindow = true;
  float secondsBetweenCaptures = 0.1f;
  LxMediaTime frameDuration{1000, 30000};
  float quality = 0.95f;
  LxMediaSaver::SavingCodec codec = LxMediaSaver::SavingCodecH264;
};

// What the capture loop needs from the world; tests replace each piece, and
// an empty member stands for the real one (the X11 capture on the capture
// thread's own connection, createMediaSaver, the steady clock, a sleep).
struct ScreenRecordingServices {
  // Fills the image with one capture; false, the image unchanged, when none
  // could be had.
  std::function<bool(IntImage& image, bool cropToWindow)> capture;
  std::function<LxMediaSaver*()> createSaver;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::microseconds)> sleep;
};

// A time-lapse recording: a detached capture thread films the program's
// largest window (or the whole screen) at a fixed interval, draws the cursor
// in, and appends each capture as one frame of fixed duration to a movie, so
// a long session plays back sped up.
//
// The user-interface thread and the capture thread share only this object:
// the two flags (sequentially consistent) and outputPath, which is written
// before the thread starts, afterwards touched only by the thread, and read
// by the owner only once threadRunning has fallen. An empty outputPath then
// says that no movie was written. The recorder must outlive its thread: stop
// with stopAndWait (the destructor does it too), also at program exit, which
// finishes the movie.
//
// States: idle (both flags clear), recording (both set), stopping (recording
// clear, threadRunning set: the movie is being finished), ended (both clear).
class LxScreenRecorder {
 public:
  std::atomic<bool> recording{false};
  std::atomic<bool> threadRunning{false};
  std::string outputPath;

  LxScreenRecorder() = default;
  // A recorder destroyed while its thread runs stops it first (stopAndWait),
  // so the thread never touches a destroyed recorder.
  ~LxScreenRecorder() { stopAndWait(); }
  LxScreenRecorder(const LxScreenRecorder&) = delete;
  LxScreenRecorder& operator=(const LxScreenRecorder&) = delete;

  // Stores the path, sets recording, then threadRunning, and starts a
  // detached capture thread with copies of the arguments. Does nothing and
  // returns false while a capture thread of this recorder still runs.
  bool startRecordingScreen(const std::string& path, float secondsBetweenCaptures,
                            bool cropToWindow, float quality, LxMediaSaver::SavingCodec codec,
                            const LxMediaTime& frameDuration);
  bool startRecordingScreen(const std::string& path, const ScreenRecordingSettings& settings,
                            ScreenRecordingServices services);

  // Clears recording and waits, checking every 10 ms, until the thread has
  // finished the movie and ended. Returns at once when no thread runs.
  void stopAndWait();
};

// The capture loop of a recording, on the calling thread, until recording
// is cleared: captures (retrying at the interval until the first succeeds),
// begins the movie at the first capture's size, appends a frame per
// interval (a failed capture repeats the previous frame), and finishes the
// movie. Empties outputPath when no movie was written. Leaves threadRunning
// alone: the thread clears it after everything else.
void runScreenRecording(LxScreenRecorder& recorder, const ScreenRecordingSettings& settings,
                        const ScreenRecordingServices& services);

// The interval between captures in whole microseconds: seconds x 10^6
// truncated, the seconds clamped to 0..3600 (they come from an editable
// preferences file); not a number gives the default 0.1 s.
int64_t captureIntervalMicroseconds(float seconds);
