#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IntImage;

// A point or span of movie time: value / timeScale seconds.
struct LxMediaTime {
  int64_t value = 0;
  int32_t timeScale = 0;
};

// One row of LxMediaSaver::getSupportedCodecs.
struct SavingCodecEntry {
  uint32_t flag = 0;  // 1 for the H.264 rows, 0 for the ProRes rows
  uint32_t eight = 8;
  uint32_t codec = 0;  // an LxMediaSaver::SavingCodec
};

// The program's movie writer: QuickTime, MPEG-4 or M4V files chosen by the
// path's extension ("mp4" MPEG-4, "m4v" M4V, anything else QuickTime), with
// IntImage frames of one fixed duration and, if asked, interleaved stereo
// audio.
//
// Call order: createMediaSaver, beginSaving, addVideoFrame per frame (and
// addAudioSamples with audio), optionally finishVideo / finishAudio,
// finishSaving, delete. beginSaving may be called again on the same object; it
// starts from a clean state.
//
// Deleting a writer without finishSaving releases everything but leaves the
// file without its index, which players cannot open: callers that stop early
// get what they wrote so far only by finishing.
//
// One object is used by one thread at a time; objects share no state.
class LxMediaSaver {
 public:
  // Codec kinds; any other value is written as H.264.
  enum SavingCodec : int32_t {
    SavingCodecH264 = 1,
    SavingCodecJPEG = 2,
    SavingCodecProRes422 = 4,
    SavingCodecProRes4444 = 5,
  };

  // Packets of video that reached the file, and video frames added so far.
  using ProgressCallback = std::function<void(int64_t written, int64_t added)>;

  virtual ~LxMediaSaver() = default;

  // Opens the file and its encoders. frameDuration must have a positive value
  // and time scale, width and height must be an allowed image size. Audio is
  // written only when withAudio is exactly 1. quality runs from 0 to 1 (1 the
  // best). True when the writer is ready for frames; on false nothing stays
  // open and no file is left behind.
  virtual bool beginSaving(const std::string& path, int width, int height,
                           const LxMediaTime& frameDuration, int withAudio, int sampleRate,
                           SavingCodec codec, float quality) = 0;
  // Appends image as the next frame, at the top left of the movie: parts
  // beyond the movie's size are cut, parts of the movie the image does not
  // cover are opaque black. False, with nothing counted, when the writer is
  // not started or the frame could not be converted, encoded or written.
  virtual bool addVideoFrame(const IntImage& image) = 0;
  // {frame duration value x frames written, frame duration time scale}.
  virtual LxMediaTime videoTime() = 0;
  // No more video: the encoder is flushed and later frames are refused.
  virtual void finishVideo() = 0;
  // Signed 32-bit samples, stereo interleaved (left, right, left, ...).
  virtual bool addAudioSamples(const std::vector<int32_t>& samples) = 0;
  // {sample frames written, sample rate}.
  virtual LxMediaTime audioTime() = 0;
  // No more audio: the encoder is flushed and later samples are refused.
  virtual void finishAudio() = 0;
  // Flushes what is still open, completes the file and releases everything;
  // the counts return to 0. False when the writer was never started, failed,
  // was already finished, or the file could not be completed.
  virtual bool finishSaving() = 0;
  virtual bool isReadyForAudio() = 0;
  virtual bool isReadyForVideo() = 0;
  // Appends the five rows of extension, name and entry this writer offers.
  virtual void getSupportedCodecs(std::vector<std::string>& extensions,
                                  std::vector<std::string>& names,
                                  std::vector<SavingCodecEntry>& entries) = 0;

  // Called on the writer's thread whenever video packets reach the file,
  // also while finishSaving drains the encoder, so long exports can show
  // progress. The default writer keeps no callback.
  virtual void setProgressCallback(ProgressCallback callback) { (void)callback; }
};

// A new writer with its defaults; the caller owns it.
LxMediaSaver* createMediaSaver();
