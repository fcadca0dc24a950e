/*
 * Times writing a 120-frame 1920 x 1080 movie through the application's media saver against the
 * same encode done with the FFmpeg libraries directly, and times the conversion of one frame into
 * an encoder picture. Both writers cycle through the same four synthetic frames, which are built
 * once and shared. writeDirectly sets up the mov muxer, the encoder and libswscale itself, while
 * writeWithSaver only calls the saver's begin, add and finish steps. secondsOf times one whole
 * write and folds its success into a flag shared by both writers. Each iteration overwrites files
 * in the system temp directory, and the benchmark removes them at the end.
 */
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#pragma pop_macro("emit")

#include "platform/LxMediaSaver.h"
#include "platform/MovieFrameConverter.h"
#include "std_core/IntImage.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 120;
const LxMediaTime kDuration{1000, 30000};

// Four frames of soft gradients with a moving block, so the encoders see
// motion and detail; alpha varies for ProRes 4444.
const std::vector<IntImage>& sourceFrames() {
  // The static local is initialised once, on the first call, and later calls return the same
  // vector, so the 8 MB frames are never rebuilt.
  static const std::vector<IntImage> frames = [] {
    std::vector<IntImage> list;
    for (int f = 0; f < 4; ++f) {
      IntImage image(kWidth, kHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          uint8_t* p = image.data + image.sampleOffset(x, y);
          // The block is one 64-pixel column per 64-row band, moved 3 columns per frame and
          // wrapped over the 30 columns of the width; for f = 1 and y = 100, (3 + 1) % 30 = 4, so
          // x runs from 256 to 319.
          const bool block = x / 64 == (f * 3 + y / 64) % 30;
          p[0] = uint8_t(x * 255 / kWidth);
          p[1] = uint8_t(block ? 255 - y % 256 : y * 255 / kHeight);
          p[2] = uint8_t((x ^ y) + f * 17);
          // Alpha stays between 128 and 255, so no pixel is fully transparent.
          p[3] = uint8_t(128 + (x + y) % 128);
        }
      list.push_back(std::move(image));
    }
    return list;
  }();
  return frames;
}

std::string benchPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// hardware_concurrency may return 0 when the count is unknown, so this falls back to one thread.
int hardwareThreads() {
  const int n = int(std::thread::hardware_concurrency());
  return n > 0 ? n : 1;
}

// The same movie written with the FFmpeg libraries alone: the muxer, encoder
// options and libswscale conversion from 8-bit RGBA the writer uses.
bool writeDirectly(const std::string& path, int codec) {
  const bool prores = codec == LxMediaSaver::SavingCodecProRes4444;
  AVFormatContext* output = nullptr;
  if (avformat_alloc_output_context2(&output, nullptr, "mov", path.c_str()) < 0) return false;
  const AVCodec* encoder = avcodec_find_encoder_by_name(prores ? "prores_ks" : "libx264");
  AVCodecContext* c = avcodec_alloc_context3(encoder);
  c->width = kWidth;
  c->height = kHeight;
  c->pix_fmt = prores ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV420P;
  // Each frame's pts and packet duration advance by kDuration.value ticks of 1 /
  // kDuration.timeScale seconds.
  c->time_base = AVRational{1, int(kDuration.timeScale)};
  c->framerate = AVRational{30, 1};
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  // This limited range matches the destination range of 0 that the scaler is given below.
  c->color_range = AVCOL_RANGE_MPEG;
  AVDictionary* options = nullptr;
  if (prores) {
    av_dict_set(&options, "profile", "4444", 0);
    av_dict_set(&options, "alpha_bits", "16", 0);
    // A thread count of 0 lets the codec choose its own number of threads.
    c->thread_count = 0;
  } else {
    av_dict_set(&options, "crf", "18", 0);
  }
  // avcodec_open2 removes the options it consumed from the dictionary, so freeing it afterwards
  // frees only what is left.
  bool ok = avcodec_open2(c, encoder, &options) >= 0;
  av_dict_free(&options);
  // The stream is created only after the encoder has opened, so that its parameters can be copied
  // from a complete context.
  AVStream* stream = ok ? avformat_new_stream(output, nullptr) : nullptr;
  ok = stream != nullptr;
  if (ok) {
    stream->time_base = c->time_base;
    stream->avg_frame_rate = c->framerate;
    // The && chain stops at the first failure, so the header is written only once the parameters
    // are copied and the file is open.
    ok = avcodec_parameters_from_context(stream->codecpar, c) >= 0 &&
         avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
  }

  SwsContext* sws = sws_alloc_context();
  av_opt_set_int(sws, "srcw", kWidth, 0);
  av_opt_set_int(sws, "srch", kHeight, 0);
  av_opt_set_int(sws, "src_format", AV_PIX_FMT_RGBA, 0);
  av_opt_set_int(sws, "dstw", kWidth, 0);
  av_opt_set_int(sws, "dsth", kHeight, 0);
  av_opt_set_int(sws, "dst_format", c->pix_fmt, 0);
  av_opt_set_int(sws, "sws_flags", SWS_BICUBIC, 0);
  av_opt_set_int(sws, "threads", hardwareThreads(), 0);
  ok = ok && sws_init_context(sws, nullptr, nullptr) >= 0;
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // BT.709 coefficients on both sides, with a full-range source (1) and a limited-range
  // destination (0). Brightness is 0, and contrast and saturation of 1 << 16 mean 1.0 in 16.16
  // fixed point.
  sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

  AVFrame* picture = av_frame_alloc();
  picture->format = c->pix_fmt;
  picture->width = kWidth;
  picture->height = kHeight;
  ok = ok && av_frame_get_buffer(picture, 0) >= 0;
  AVFrame* source = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Packets are read until the encoder returns a negative code (it needs more input or is
  // finished). Timestamps are rescaled because writing the header may change the stream's time
  // base.
  auto drain = [&] {
    while (avcodec_receive_packet(c, packet) >= 0) {
      packet->stream_index = stream->index;
      packet->duration = kDuration.value;
      av_packet_rescale_ts(packet, c->time_base, stream->time_base);
      if (av_interleaved_write_frame(output, packet) < 0) ok = false;
    }
  };
  for (int i = 0; ok && i < kFrames; ++i) {
    const IntImage& image = sourceFrames()[size_t(i) % 4];
    av_frame_unref(source);
    source->format = AV_PIX_FMT_RGBA;
    source->width = kWidth;
    source->height = kHeight;
    // The no-op free callback wraps the IntImage pixels without copying them, so unreferencing the
    // frame never frees memory the frame vector owns.
    source->buf[0] = av_buffer_create(image.data, size_t(kWidth) * kHeight * 4,
                                      [](void*, uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    source->data[0] = image.data;
    source->linesize[0] = kWidth * 4;
    // The encoder may still hold a reference to the previous picture; av_frame_make_writable gives
    // the frame a fresh buffer in that case instead of overwriting queued data.
    ok = av_frame_make_writable(picture) >= 0 && sws_scale_frame(sws, picture, source) >= 0;
    picture->pts = int64_t(i) * kDuration.value;
    ok = ok && avcodec_send_frame(c, picture) >= 0;
    drain();
  }
  // A null frame starts draining, which flushes the frames the encoder still holds (for example,
  // x264's lookahead).
  avcodec_send_frame(c, nullptr);
  drain();
  ok = ok && av_write_trailer(output) >= 0;
  av_frame_free(&source);
  av_frame_free(&picture);
  av_packet_free(&packet);
  sws_freeContext(sws);
  avcodec_free_context(&c);
  // pb is set only if avio_open succeeded.
  if (output->pb) avio_closep(&output->pb);
  avformat_free_context(output);
  return ok;
}

bool writeWithSaver(const std::string& path, int codec) {
  std::unique_ptr<LxMediaSaver> saver(createMediaSaver());
  if (!saver->beginSaving(path, kWidth, kHeight, kDuration, 0, 44100,
                          LxMediaSaver::SavingCodec(codec), 1.0f))
    return false;
  for (int i = 0; i < kFrames; ++i)
    if (!saver->addVideoFrame(sourceFrames()[size_t(i) % 4])) return false;
  return saver->finishSaving();
}

// The write is called before ok is tested, so every write runs even after an earlier failure, and
// ok records any failure across the run.
double secondsOf(bool (*write)(const std::string&, int), const std::string& path, int codec,
                 bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = write(path, codec) && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// 120 frames of 1920 x 1080 8-bit RGBA through the writer and through the
// FFmpeg libraries directly, alternately in the same run; ratio = writer /
// direct (target: at most 1.1). Argument: the codec (1 H.264 at quality 1,
// 5 ProRes 4444).
static void BM_MovieWriterAgainstDirectFFmpeg(benchmark::State& state) {
  const int codec = int(state.range(0));
  const std::string writerPath = benchPath("quillbeam-bench-writer.mov");
  const std::string directPath = benchPath("quillbeam-bench-direct.mov");
  // This builds the frames before the loop, so their construction is not timed.
  sourceFrames();
  double writer = 0, direct = 0;
  bool ok = true;
  for (auto _ : state) {
    // In each iteration the direct write runs first and then the saver, so both meet similar cache
    // and disk conditions. With direct at 4.0 s and writer at 4.2 s, the ratio is 1.05.
    direct += secondsOf(writeDirectly, directPath, codec, ok);
    writer += secondsOf(writeWithSaver, writerPath, codec, ok);
  }
  if (!ok) state.SkipWithError("a movie could not be written");
  const double n = double(state.iterations());
  state.counters["direct_s"] = direct / n;
  state.counters["writer_s"] = writer / n;
  state.counters["ratio"] = direct > 0 ? writer / direct : 0;
  std::filesystem::remove(writerPath);
  std::filesystem::remove(directPath);
}
BENCHMARK(BM_MovieWriterAgainstDirectFFmpeg)
    ->ArgName("codec")
    ->Arg(LxMediaSaver::SavingCodecH264)
    ->Arg(LxMediaSaver::SavingCodecProRes4444)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Fill plus conversion of one 1920 x 1080 frame into the encoder's picture,
// per pixel. Arguments: threads (the parallel-for and libswscale), codec, and
// the source: 0 8-bit RGBA of the movie's size (handed over as it stands),
// 1 16-bit RGBA (laid into the frame buffer first).
static void BM_MovieFrameConversion(benchmark::State& state) {
  const int threads = int(state.range(0));
  const bool prores = state.range(1) == LxMediaSaver::SavingCodecProRes4444;
  // The limit on TBB parallelism lasts until the function returns and limit is destroyed.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
  IntImage image = sourceFrames()[0];
  if (state.range(2) == 1) {
    IntImage wide(kWidth, kHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_16);
    wide.copyFrom(image, false, false);
    image = std::move(wide);
  }
  const AVPixelFormat format = prores ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV420P;
  MovieFrameConverter converter;
  MoviePictureSpec spec;
  spec.width = spec.movieWidth = kWidth;
  spec.height = spec.movieHeight = kHeight;
  spec.format = format;
  // Only the ProRes case asks for deep buffers and keeps alpha; H.264 drops both.
  spec.deepBuffers = prores;
  spec.keepAlpha = prores;
  if (!converter.setup(spec, threads)) {
    state.SkipWithError("no conversion");
    return;
  }
  AVFrame* picture = av_frame_alloc();
  picture->format = format;
  picture->width = kWidth;
  picture->height = kHeight;
  // The picture buffer is allocated once, and every iteration converts into the same buffer.
  av_frame_get_buffer(picture, 0);
  for (auto _ : state) {
    if (!converter.convert(image, picture)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(picture->data[0]);
  }
  av_frame_free(&picture);
  // kIsRate divides the value by the elapsed seconds and kInvert inverts the result, which gives
  // nanoseconds per pixel: 100 iterations in 1 s give 0.20736 per second, inverted to about 4.82
  // ns.
  state.counters["ns_per_pixel"] = benchmark::Counter(
      double(state.iterations()) * kWidth * kHeight * 1e-9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The product of the three argument lists gives 2 x 2 x 2 = 8 runs.
BENCHMARK(BM_MovieFrameConversion)
    ->ArgNames({"threads", "codec", "wide"})
    ->ArgsProduct({{1, 2}, {LxMediaSaver::SavingCodecH264, LxMediaSaver::SavingCodecProRes4444},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
