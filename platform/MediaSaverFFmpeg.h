#pragma once

#include <cstdint>
#include <string>

#include "platform/LxMediaSaver.h"
#include "platform/MovieFrameConverter.h"

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

// LxMediaSaver on FFmpeg: libavformat's "mov", "mp4" and "ipod" muxers, H.264
// through libx264, JPEG through mjpeg, ProRes through prores_ks, AAC or 24-bit
// PCM audio. Encoding is synchronous: every call has done its work when it
// returns.
class MediaSaverFFmpeg : public LxMediaSaver {
 public:
  MediaSaverFFmpeg();
  ~MediaSaverFFmpeg() override;
  MediaSaverFFmpeg(const MediaSaverFFmpeg&) = delete;
  MediaSaverFFmpeg& operator=(const MediaSaverFFmpeg&) = delete;

  bool beginSaving(const std::string& path, int width, int height,
                   const LxMediaTime& frameDuration, int withAudio, int sampleRate,
                   SavingCodec codec, float quality) override;
  bool addVideoFrame(const IntImage& image) override;
  LxMediaTime videoTime() override;
  void finishVideo() override;
  bool addAudioSamples(const std::vector<int32_t>& samples) override;
  LxMediaTime audioTime() override;
  void finishAudio() override;
  bool finishSaving() override;
  bool isReadyForAudio() override;
  bool isReadyForVideo() override;
  void getSupportedCodecs(std::vector<std::string>& extensions, std::vector<std::string>& names,
                          std::vector<SavingCodecEntry>& entries) override;
  void setProgressCallback(ProgressCallback callback) override;

 private:
  // One encoder and the stream it feeds; open until flushed.
  struct Track {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    bool open = false;
  };

  bool openVideo(float quality);
  bool openAudio(const char* muxer, float quality);
  // Sends frame (null: flush) to the track's encoder and writes every packet
  // it gives. A failure stops the writer.
  bool encode(Track& track, AVFrame* frame);
  bool encodeAudioFromFifo(int samples);
  bool flushVideo();
  bool flushAudio();
  // Frees every FFmpeg object; the file stays as it is.
  void release();
  bool failBegin();

  // Colour: movies here carry no per-frame display profile; the switch stays,
  // and the video is tagged BT.709 (primaries, transfer and matrix) instead.
  bool attachDisplayProfile = true;
  // Set for ProRes: frames are laid out as 16-bit RGBA before conversion.
  bool deepPixelBuffers = false;
  int32_t width = 0;
  int32_t height = 0;
  LxMediaTime frameDuration{0, 30000};
  SavingCodec codec = SavingCodec(0);
  int32_t sampleRate = 44100;
  int32_t audioChannels = 2;
  int64_t videoFramesWritten = 0;
  int64_t audioSampleFramesWritten = 0;

  AVFormatContext* output_ = nullptr;
  bool writing_ = false;        // header written, nothing failed since
  std::string createdFile_;     // removed again when beginSaving fails
  Track video_;
  Track audio_;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  MovieFrameConverter converter_;
  bool pcmAudio_ = false;
  SwrContext* resampler_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  int64_t audioSamplesEncoded_ = 0;
  ProgressCallback progress_;
  int64_t packetsWritten_ = 0;
  int64_t framesAdded_ = 0;
};
