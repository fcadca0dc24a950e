/*
 * Implements LxMediaSaver on FFmpeg. beginSaving picks the muxer from the path, checks that the
 * container accepts the codec, opens the video encoder and, if asked, the audio encoder, opens the
 * file through the file protocol only, and writes the header. Each video frame is converted into
 * the reused picture_ and passed to encode, which drains every ready packet into the interleaved
 * writer. AAC audio goes through a format converter and a sample FIFO so the encoder gets whole
 * frames, while PCM goes straight in. Any failure inside encode clears writing_, and later calls
 * then refuse; release returns every member to its empty state so the object can be started again.
 */
#include "platform/MediaSaverFFmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
}

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/MovieSettings.h"
#include "std_core/ImageLimits.h"

namespace {

// One console line with FFmpeg's text for an error code.
void reportError(const char* what, int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  std::fprintf(stderr, "%s: %s\n", what, text);
}

// How each codec kind is encoded.
struct VideoCodecChoice {
  // pictureFormat is the encoder's input format, and the picture converter is set up to produce it
  // too.
  AVCodecID id;
  const char* encoder;
  AVPixelFormat pictureFormat;
  const char* proresProfile;  // null for the others
  bool deep;
};

// Any value outside the three named kinds, the default 0 or 3 for example, becomes H.264, so every
// later switch sees one of four kinds.
LxMediaSaver::SavingCodec effectiveCodec(LxMediaSaver::SavingCodec codec) {
  switch (codec) {
    case LxMediaSaver::SavingCodecJPEG:
    case LxMediaSaver::SavingCodecProRes422:
    case LxMediaSaver::SavingCodecProRes4444:
      return codec;
    default:
      return LxMediaSaver::SavingCodecH264;
  }
}

VideoCodecChoice videoCodecChoice(LxMediaSaver::SavingCodec codec) {
  switch (codec) {
    case LxMediaSaver::SavingCodecJPEG:
      return {AV_CODEC_ID_MJPEG, "mjpeg", AV_PIX_FMT_YUVJ420P, nullptr, false};
    case LxMediaSaver::SavingCodecProRes422:
      return {AV_CODEC_ID_PRORES, "prores_ks", AV_PIX_FMT_YUV422P10LE, "standard", true};
    case LxMediaSaver::SavingCodecProRes4444:
      return {AV_CODEC_ID_PRORES, "prores_ks", AV_PIX_FMT_YUVA444P10LE, "4444", true};
    default:
      return {AV_CODEC_ID_H264, "libx264", AV_PIX_FMT_YUV420P, nullptr, false};
  }
}

bool containerTakes(const char* muxer, AVCodecID id) {
  // av_guess_format looks the muxer up by its short name and gives null for an unknown one.
  const AVOutputFormat* format = av_guess_format(muxer, nullptr, nullptr);
  // avformat_query_codec gives 1 only when the muxer can store the codec; 0 and a negative "don't
  // know" both count as refused.
  return format && avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) == 1;
}

// x264's informational lines (capabilities, statistics) would fill the
// console with every movie: only warnings and errors are shown.
void quietenLibraries() {
  // The log level is global to the process, so it is set only once, even when writers are built on
  // several threads.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_WARNING); });
}

}  // namespace

LxMediaSaver* createMediaSaver() { return new MediaSaverFFmpeg(); }

MediaSaverFFmpeg::MediaSaverFFmpeg() { quietenLibraries(); }

MediaSaverFFmpeg::~MediaSaverFFmpeg() { release(); }

void MediaSaverFFmpeg::setProgressCallback(ProgressCallback callback) {
  progress_ = std::move(callback);
}

// Each free call nulls its pointer, so release can run any number of times, even on a half-opened
// writer. The Track resets also drop the stream pointers, which belong to output_. The public
// counters and createdFile_ are left for the callers to reset.
void MediaSaverFFmpeg::release() {
  avcodec_free_context(&video_.encoder);
  avcodec_free_context(&audio_.encoder);
  video_ = Track();
  audio_ = Track();
  av_frame_free(&picture_);
  av_frame_free(&audioFrame_);
  av_packet_free(&packet_);
  swr_free(&resampler_);
  if (fifo_) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  converter_.release();
  if (output_) {
    // avformat_free_context does not close the I/O context, so it is closed here first.
    if (output_->pb) avio_closep(&output_->pb);
    avformat_free_context(output_);
    output_ = nullptr;
  }
  writing_ = false;
  audioSamplesEncoded_ = 0;
  packetsWritten_ = 0;
  framesAdded_ = 0;
}

// The file is removed only when this call opened it and the header was not written; createdFile_
// is empty at every other time.
bool MediaSaverFFmpeg::failBegin() {
  release();
  if (!createdFile_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(createdFile_, ignored);
    createdFile_.clear();
  }
  videoFramesWritten = 0;
  audioSampleFramesWritten = 0;
  return false;
}

bool MediaSaverFFmpeg::beginSaving(const std::string& path, int newWidth, int newHeight,
                                   const LxMediaTime& newFrameDuration, int withAudio,
                                   int newSampleRate, SavingCodec newCodec, float quality) {
  // A second beginSaving frees whatever an earlier session left open before anything else is set.
  release();
  createdFile_.clear();
  videoFramesWritten = 0;
  audioSampleFramesWritten = 0;
  attachDisplayProfile = true;
  deepPixelBuffers = false;
  codec = newCodec;
  sampleRate = newSampleRate;
  width = newWidth;
  height = newHeight;
  // Only withAudio == 1 gives two channels; 2 or -1 give no audio.
  audioChannels = withAudio == 1 ? 2 : 0;

  // A duration of 0 would divide by zero when the frame rate is formed, and
  // libavformat's rationals hold 32-bit values.
  if (!imageSizeAllowed(width, height) || newFrameDuration.value <= 0 ||
      newFrameDuration.value > INT_MAX || newFrameDuration.timeScale <= 0) {
    std::fprintf(stderr, "Movie size or frame duration out of range\n");
    return failBegin();
  }
  if (audioChannels && sampleRate <= 0) {
    std::fprintf(stderr, "Audio sample rate out of range\n");
    return failBegin();
  }

  const char* muxer = qb::movieMuxerForPath(path);
  const VideoCodecChoice choice = videoCodecChoice(effectiveCodec(codec));
  // Refused pairs (ProRes in MPEG-4 or M4V, JPEG in M4V) fail before an
  // existing file is touched.
  if (!containerTakes(muxer, choice.id)) {
    std::fprintf(stderr, "The %s container cannot hold %s video\n", muxer, choice.encoder);
    return failBegin();
  }

  std::error_code removeError;
  // A failed removal is kept: if the open below then fails, the removal error is reported instead,
  // since it usually explains why.
  std::filesystem::remove(path, removeError);

  int error = avformat_alloc_output_context2(&output_, nullptr, muxer, path.c_str());
  if (error < 0 || !output_) {
    reportError(path.c_str(), error < 0 ? error : AVERROR(ENOMEM));
    return failBegin();
  }

  frameDuration = newFrameDuration;
  packet_ = av_packet_alloc();
  // The one packet_ is shared by both tracks in encode.
  if (!packet_ || !openVideo(quality)) return failBegin();
  if (audioChannels && !openAudio(muxer, quality)) return failBegin();

  // "file:" keeps a path such as "pipe:1" or "http:x.mov" from naming one of
  // FFmpeg's other protocols; the white list allows no other.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  error = avio_open2(&output_->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
  av_dict_free(&options);
  if (error < 0) {
    reportError(path.c_str(), removeError ? AVERROR(removeError.value()) : error);
    return failBegin();
  }
  // From here until the header is written, a failure deletes the file this call created.
  createdFile_ = path;

  error = avformat_write_header(output_, nullptr);
  if (error < 0) {
    reportError(path.c_str(), error);
    return failBegin();
  }
  // Once the header is written the file is kept, even if a later encode fails.
  createdFile_.clear();
  writing_ = true;
  return true;
}

bool MediaSaverFFmpeg::openVideo(float quality) {
  const SavingCodec kind = effectiveCodec(codec);
  const VideoCodecChoice choice = videoCodecChoice(kind);
  const AVCodec* encoder = avcodec_find_encoder_by_name(choice.encoder);
  if (!encoder) {
    std::fprintf(stderr, "No %s encoder\n", choice.encoder);
    return false;
  }
  video_.encoder = avcodec_alloc_context3(encoder);
  if (!video_.encoder) return false;
  AVCodecContext* c = video_.encoder;

  // x264 refuses odd sizes in 4:2:0: H.264 is encoded at the even size
  // around the movie, the extra column and row repeating the movie's last
  // ones. (The stream cannot say the odd size: 4:2:0 crops in steps of 2.)
  const bool h264 = kind == SavingCodecH264;
  // Rounding up to even: 641 x 481 becomes 642 x 482, while 640 x 480 stays as it is.
  c->width = h264 ? (width + 1) & ~1 : width;
  c->height = h264 ? (height + 1) & ~1 : height;
  c->pix_fmt = choice.pictureFormat;
  // A time base of 1 / timeScale makes a frame's pts a count of duration units.
  c->time_base = AVRational{1, frameDuration.timeScale};
  // A duration of 1001/30000 s gives a frame rate of 30000/1001, and 100/2400 s reduces to 24/1.
  av_reduce(&c->framerate.num, &c->framerate.den, frameDuration.timeScale,
            frameDuration.value, INT_MAX);
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  // JPEG pictures are read with the BT.601 matrix whatever the container
  // says (JFIF defines it so, and FFmpeg's decoder follows it): JPEG uses it.
  c->colorspace = kind == SavingCodecJPEG ? AVCOL_SPC_BT470BG : AVCOL_SPC_BT709;
  c->color_range = kind == SavingCodecJPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // Muxers such as MOV and MP4 want the codec setup in the stream header instead of in the
  // packets.
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  AVDictionary* options = nullptr;
  if (h264) {
    // x264 keeps its own thread count and its default preset ("medium").
    // A quality that is not a number (preferences are editable files) counts
    // as the best.
    if (!std::isfinite(quality) || quality >= 1.0f) {
      av_dict_set(&options, "crf", "18", 0);
    } else {
      const qb::H264RateSettings rate =
          qb::h264RateSettings(width, height, frameDuration.value, frameDuration.timeScale,
                               quality);
      // A rate setting below 1 leaves x264's own default in place.
      if (rate.bitRate >= 1) c->bit_rate = rate.bitRate;
      if (rate.keyFrameInterval >= 1) c->gop_size = rate.keyFrameInterval;
    }
  } else if (kind == SavingCodecJPEG) {
    // Fixed high quality: a constant quantiser of 2.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    // This lambda is copied into every picture's quality as well, because in QSCALE mode the
    // encoder takes the quantiser from the frame.
    c->global_quality = FF_QP2LAMBDA * 2;
    // A thread count of 0 lets FFmpeg pick the number of threads.
    c->thread_count = 0;
  } else {
    deepPixelBuffers = true;
    av_dict_set(&options, "profile", choice.proresProfile, 0);
    // The 4444 profile carries the alpha channel, which the converter keeps for this kind only.
    if (kind == SavingCodecProRes4444) av_dict_set(&options, "alpha_bits", "16", 0);
    c->thread_count = 0;
  }
  // avcodec_open2 takes out the options it used; what is left is freed just after.
  const int error = avcodec_open2(c, encoder, &options);
  av_dict_free(&options);
  if (error < 0) {
    reportError(choice.encoder, error);
    return false;
  }

  video_.stream = avformat_new_stream(output_, nullptr);
  if (!video_.stream) return false;
  // The muxer may change the stream time base when the header is written, which is why encode
  // rescales each packet.
  video_.stream->time_base = c->time_base;
  video_.stream->avg_frame_rate = c->framerate;
  // The parameters carry prores_ks's codec tag (apcn, ap4h) into the file.
  if (avcodec_parameters_from_context(video_.stream->codecpar, c) < 0) return false;
  video_.open = true;

  picture_ = av_frame_alloc();
  if (!picture_) return false;
  picture_->format = c->pix_fmt;
  picture_->width = c->width;
  picture_->height = c->height;
  picture_->color_primaries = c->color_primaries;
  picture_->color_trc = c->color_trc;
  picture_->colorspace = c->colorspace;
  picture_->color_range = c->color_range;
  // This buffer is reused for every frame; addVideoFrame makes it writable again before each
  // conversion.
  if (av_frame_get_buffer(picture_, 0) < 0) return false;

  // hardware_concurrency may return 0 when the count is unknown, so at least one thread is used.
  const int threads = int(std::thread::hardware_concurrency());
  MoviePictureSpec spec;
  spec.width = c->width;
  spec.height = c->height;
  spec.movieWidth = width;
  spec.movieHeight = height;
  spec.format = c->pix_fmt;
  spec.colorSpace = c->colorspace;
  spec.deepBuffers = deepPixelBuffers;
  spec.keepAlpha = kind == SavingCodecProRes4444;
  if (!converter_.setup(spec, threads > 0 ? threads : 1))
    std::fprintf(stderr, "adapter is NIL\n");
  return true;
}

bool MediaSaverFFmpeg::openAudio(const char* muxer, float quality) {
  // 24-bit PCM only at the best quality in QuickTime movies (MPEG-4 and M4V
  // cannot carry it); AAC otherwise.
  pcmAudio_ = quality == 1.0f && std::strcmp(muxer, "mov") == 0;
  const AVCodecID id = pcmAudio_ ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_AAC;
  const char* name = pcmAudio_ ? "pcm_s24le" : "aac";
  const AVCodec* encoder = avcodec_find_encoder_by_name(name);
  if (!encoder || !containerTakes(muxer, id)) {
    std::fprintf(stderr, "No %s audio for the %s container\n", name, muxer);
    return false;
  }
  audio_.encoder = avcodec_alloc_context3(encoder);
  if (!audio_.encoder) return false;
  AVCodecContext* c = audio_.encoder;
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (av_channel_layout_copy(&c->ch_layout, &stereo) < 0) return false;
  c->sample_rate = sampleRate;
  // With this time base, audio pts count sample frames.
  c->time_base = AVRational{1, sampleRate};
  if (pcmAudio_) {
    // The top 24 bits of each 32-bit sample.
    c->sample_fmt = AV_SAMPLE_FMT_S32;
    // The encoder takes the top 24 bits of each 32-bit sample, so no shift is needed.
    c->bits_per_raw_sample = 24;
  } else {
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = quality == 1.0f ? 256000 : 128000;
  }
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int error = avcodec_open2(c, encoder, nullptr);
  if (error < 0) {
    reportError(name, error);
    return false;
  }
  audio_.stream = avformat_new_stream(output_, nullptr);
  if (!audio_.stream) return false;
  audio_.stream->time_base = c->time_base;
  if (avcodec_parameters_from_context(audio_.stream->codecpar, c) < 0) return false;

  audioFrame_ = av_frame_alloc();
  if (!audioFrame_) return false;
  if (!pcmAudio_) {
    // AAC takes planar floats in frames of frame_size samples.
    error = swr_alloc_set_opts2(&resampler_, &c->ch_layout, c->sample_fmt, sampleRate,
                                &c->ch_layout, AV_SAMPLE_FMT_S32, sampleRate, 0, nullptr);
    if (error < 0 || swr_init(resampler_) < 0) return false;
    // The FIFO starts with room for one encoder frame and grows as it is written to.
    fifo_ = av_audio_fifo_alloc(c->sample_fmt, 2, c->frame_size);
    if (!fifo_) return false;
  }
  audio_.open = true;
  return true;
}

// Sends a frame, or null to flush, then writes packets until the encoder wants more input (EAGAIN)
// or is drained (EOF), both counted as success. Any other error, from sending or from writing, is
// reported and clears writing_, which stops later frames and samples.
bool MediaSaverFFmpeg::encode(Track& track, AVFrame* frame) {
  int error = avcodec_send_frame(track.encoder, frame);
  const bool isVideo = &track == &video_;
  while (error >= 0) {
    error = avcodec_receive_packet(track.encoder, packet_);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
    if (error < 0) break;
    packet_->stream_index = track.stream->index;
    // Every frame lasts one frame duration, the last one included.
    if (isVideo) packet_->duration = frameDuration.value;
    av_packet_rescale_ts(packet_, track.encoder->time_base, track.stream->time_base);
    error = av_interleaved_write_frame(output_, packet_);
    if (error < 0) break;
    if (isVideo) {
      ++packetsWritten_;
      // The callback runs inside encode, so it also fires while the flush in finishSaving drains
      // the encoder.
      if (progress_) progress_(packetsWritten_, framesAdded_);
    }
  }
  reportError("Movie encoding", error);
  writing_ = false;
  return false;
}

bool MediaSaverFFmpeg::addVideoFrame(const IntImage& image) {
  if (!writing_ || !video_.open) return false;
  // The encoder may still hold a reference to the last picture's buffers; making the frame
  // writable gives it fresh ones before they are overwritten.
  const int error = av_frame_make_writable(picture_);
  if (error < 0) {
    std::fprintf(stderr, "NULL pixelsBuffer, status %i\n", error);
    return false;
  }
  if (!converter_.convert(image, picture_)) return false;
  // With a duration of 1001, the fourth frame (three already written) gets pts 3003.
  picture_->pts = videoFramesWritten * frameDuration.value;
  if (effectiveCodec(codec) == SavingCodecJPEG) picture_->quality = video_.encoder->global_quality;
  // The frame is counted before encoding so that progress reported during this call includes it;
  // the count is undone on failure.
  ++framesAdded_;
  if (!encode(video_, picture_)) {
    --framesAdded_;
    return false;
  }
  ++videoFramesWritten;
  return true;
}

LxMediaTime MediaSaverFFmpeg::videoTime() {
  return {frameDuration.value * videoFramesWritten, frameDuration.timeScale};
}

bool MediaSaverFFmpeg::flushVideo() {
  if (!video_.open) return true;
  // The track is closed before the drain, so a later frame or a second flush is refused even if
  // the drain fails.
  video_.open = false;
  return encode(video_, nullptr);
}

void MediaSaverFFmpeg::finishVideo() {
  if (writing_) flushVideo();
}

bool MediaSaverFFmpeg::encodeAudioFromFifo(int samples) {
  // Each frame gets new buffers, since the encoder may still hold the previous ones.
  av_frame_unref(audioFrame_);
  audioFrame_->nb_samples = samples;
  audioFrame_->format = audio_.encoder->sample_fmt;
  audioFrame_->sample_rate = sampleRate;
  if (av_channel_layout_copy(&audioFrame_->ch_layout, &audio_.encoder->ch_layout) < 0 ||
      av_frame_get_buffer(audioFrame_, 0) < 0 ||
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(audioFrame_->data), samples) !=
          samples) {
    writing_ = false;
    return false;
  }
  // The pts counts sample frames already handed to the encoder.
  audioFrame_->pts = audioSamplesEncoded_;
  audioSamplesEncoded_ += samples;
  return encode(audio_, audioFrame_);
}

bool MediaSaverFFmpeg::addAudioSamples(const std::vector<int32_t>& samples) {
  if (!writing_ || !audio_.open) return false;
  // An odd count leaves the last lone sample unused.
  const size_t frames = samples.size() / 2;
  if (frames == 0) return true;
  // This keeps both the frame count and the sample count (twice as many) within an int.
  if (frames > size_t(INT_MAX) / 2) return false;
  const int count = int(frames);
  const uint8_t* input = reinterpret_cast<const uint8_t*>(samples.data());

  if (pcmAudio_) {
    av_frame_unref(audioFrame_);
    audioFrame_->nb_samples = count;
    audioFrame_->format = AV_SAMPLE_FMT_S32;
    audioFrame_->sample_rate = sampleRate;
    if (av_channel_layout_copy(&audioFrame_->ch_layout, &audio_.encoder->ch_layout) < 0 ||
        av_frame_get_buffer(audioFrame_, 0) < 0)
      return false;
    // S32 is interleaved, so all the samples go into the first plane: frames x 2 x 4 bytes.
    std::memcpy(audioFrame_->data[0], input, frames * 2 * sizeof(int32_t));
    audioFrame_->pts = audioSamplesEncoded_;
    if (!encode(audio_, audioFrame_)) return false;
    audioSamplesEncoded_ += count;
  } else {
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, 2, count, AV_SAMPLE_FMT_FLTP, 0) <
        0)
      return false;
    const int converted = swr_convert(resampler_, planes, count, &input, count);
    const bool stored =
        converted >= 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes),
                                              converted) == converted;
    av_freep(&planes[0]);
    av_freep(&planes);
    if (!stored) return false;
    const int frameSize = audio_.encoder->frame_size;
    // With a frame_size of 1024 and 1500 samples in the FIFO, one frame is encoded and 476 samples
    // wait for later input.
    while (av_audio_fifo_size(fifo_) >= frameSize)
      if (!encodeAudioFromFifo(frameSize)) return false;
  }
  // This counts every sample frame accepted, including those still waiting in the FIFO;
  // audioSamplesEncoded_ counts only those handed to the encoder.
  audioSampleFramesWritten += count;
  return true;
}

LxMediaTime MediaSaverFFmpeg::audioTime() {
  return {audioSampleFramesWritten, sampleRate};
}

bool MediaSaverFFmpeg::flushAudio() {
  if (!audio_.open) return true;
  audio_.open = false;
  // AAC takes a shorter last frame.
  if (fifo_ && av_audio_fifo_size(fifo_) > 0 && !encodeAudioFromFifo(av_audio_fifo_size(fifo_)))
    return false;
  return encode(audio_, nullptr);
}

void MediaSaverFFmpeg::finishAudio() {
  if (writing_) flushAudio();
}

bool MediaSaverFFmpeg::finishSaving() {
  bool ok = writing_;
  if (ok) {
    // If the video flush fails, audio is not flushed, and the trailer is still written below.
    ok = flushVideo() && flushAudio();
    // The index is written even after a failed flush, so the frames that did
    // reach the file stay playable.
    if (av_write_trailer(output_) < 0) ok = false;
    if (avio_closep(&output_->pb) < 0) ok = false;
  }
  // release does not touch the public counters, so they are zeroed here.
  release();
  videoFramesWritten = 0;
  audioSampleFramesWritten = 0;
  return ok;
}

bool MediaSaverFFmpeg::isReadyForAudio() { return writing_ && audio_.open; }

bool MediaSaverFFmpeg::isReadyForVideo() { return writing_ && video_.open; }

void MediaSaverFFmpeg::getSupportedCodecs(std::vector<std::string>& extensions,
                                          std::vector<std::string>& names,
                                          std::vector<SavingCodecEntry>& entries) {
  struct Row {
    const char* extension;
    const char* name;
    SavingCodecEntry entry;
  };
  // JPEG has no row here, though beginSaving still accepts it; flag is 1 for the H.264 rows.
  static const Row rows[] = {
      {"mov", "h.264 (mov)", {1, 8, SavingCodecH264}},
      {"m4v", "h.264 (m4v)", {1, 8, SavingCodecH264}},
      {"mp4", "h.264 (mp4)", {1, 8, SavingCodecH264}},
      {"mov", "ProRes 422 (mov)", {0, 8, SavingCodecProRes422}},
      {"mov", "ProRes 4444 (mov)", {0, 8, SavingCodecProRes4444}},
  };
  for (const Row& row : rows) {
    extensions.push_back(row.extension);
    names.push_back(row.name);
    entries.push_back(row.entry);
  }
}
