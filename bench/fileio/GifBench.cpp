#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <string>
#include <vector>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#pragma pop_macro("emit")

#include "fileio/GifWriter.h"
#include "platform/GifReader.h"

namespace {

constexpr int kSide = 512;
constexpr int kFrames = 60;

// A moving many-colour scene: a plasma of three drifting waves with a
// transparent hole that travels, so every frame has thousands of colours and
// takes the median cut.
const std::vector<std::vector<uint8_t>>& sceneFrames() {
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> all(kFrames, std::vector<uint8_t>(size_t(kSide) * kSide * 4));
    for (int f = 0; f < kFrames; ++f) {
      const double t = f * 0.21;
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          uint8_t* p = all[size_t(f)].data() + (size_t(y) * kSide + size_t(x)) * 4;
          p[0] = uint8_t(127.5 + 127.5 * std::sin(x * 0.031 + t));
          p[1] = uint8_t(127.5 + 127.5 * std::sin(y * 0.023 - t * 1.3));
          p[2] = uint8_t(127.5 + 127.5 * std::sin((x + y) * 0.017 + t * 0.7));
          const int dx = x - (64 + f * 6), dy = y - 256;
          p[3] = dx * dx + dy * dy < 40 * 40 ? 0 : 255;
        }
    }
    return all;
  }();
  return frames;
}

std::string benchPath() { return "/tmp/quillbeam-gif-bench-" + std::to_string(getpid()) + ".gif"; }

bool writeScene(const std::string& path) {
  GifFileWriter writer;
  if (!gifWriterOpen(writer, path, kSide, kSide, 4)) return false;
  for (const auto& frame : sceneFrames()) gifWriterWriteFrame(writer, frame.data(), kSide, kSide, 4);
  return gifWriterClose(writer);
}

const std::vector<uint8_t>& sceneFile() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string path = benchPath();
    writeScene(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    return data;
  }();
  return bytes;
}

}  // namespace

// Writing 60 frames of 512 x 512, each with its own median-cut palette, on
// the given number of threads. Target: 1.0 s in all on 2 threads.
static void BM_GifWrite60Frames512(benchmark::State& state) {
  sceneFrames();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
  const std::string path = benchPath();
  for (auto _ : state) {
    if (!writeScene(path)) state.SkipWithError("could not write the GIF");
  }
  std::remove(path.c_str());
  // Seconds per pixel written (target about 64 ns on 2 threads).
  state.counters["per_pixel"] = benchmark::Counter(
      double(kFrames) * kSide * kSide,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GifWrite60Frames512)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding that file with our decoder, copying every canvas as the open flow
// does. Target: no slower than Qt's reader below.
static void BM_GifDecodeOurs60Frames512(benchmark::State& state) {
  const std::vector<uint8_t>& file = sceneFile();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 1);
  std::vector<uint8_t> copy;
  for (auto _ : state) {
    GifReaderState reader;
    reader.data = file.data();
    reader.size = int64_t(file.size());
    reader.callback = [&](unsigned char* canvas, int w, int h) {
      copy.assign(canvas, canvas + size_t(w) * size_t(h) * 4);
      benchmark::DoNotOptimize(copy.data());
    };
    gifReaderLoad(reader);
    if (reader.framesDelivered != kFrames) state.SkipWithError("frames missing");
  }
}
BENCHMARK(BM_GifDecodeOurs60Frames512)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt's GIF reader reading all frames of the same file.
static void BM_GifDecodeQt60Frames512(benchmark::State& state) {
  const std::vector<uint8_t>& file = sceneFile();
  QByteArray data(reinterpret_cast<const char*>(file.data()), int(file.size()));
  for (auto _ : state) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    int frames = 0;
    for (;;) {
      QImage image = reader.read();
      if (image.isNull()) break;
      benchmark::DoNotOptimize(image.constBits());
      ++frames;
    }
    if (frames != kFrames) state.SkipWithError("frames missing");
  }
}
BENCHMARK(BM_GifDecodeQt60Frames512)->Unit(benchmark::kMillisecond)->UseRealTime();
