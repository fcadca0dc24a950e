#include <benchmark/benchmark.h>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fileio/LayerImageFile.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

// Storing and loading one layer image of a document: a 512 x 512 pixel-art
// frame written as a ".kfiz" file and read back, each beside the bare zstd
// call on the same bytes (one thread). Targets: at most 1.2 times the
// reference.

namespace {

constexpr int kSize = 512;

// 128 x 128 art in a 24-colour palette with a transparent border, scaled up
// 4 times: long runs and repeated rows, as layers hold.
IntImage pixelArtLayer() {
  IntImage layer(kSize, kSize, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int ax = x / 4, ay = y / 4;
      uint8_t rgba[4] = {0, 0, 0, 0};
      if (ax > 8 && ax < 120 && ay > 8 && ay < 120) {
        const int index = ((ax / 6) * 7 + (ay / 5) * 3 + (ax * ay) % 4) % 24;
        rgba[0] = uint8_t(index * 37);
        rgba[1] = uint8_t(index * 91);
        rgba[2] = uint8_t(index * 53);
        rgba[3] = 255;
      }
      layer.setPixel(x, y, rgba);
    }
  return layer;
}

struct Fixture {
  QTemporaryDir folder;
  IntImage layer = pixelArtLayer();
  std::vector<uint8_t> raw = encodeRawImage(layer);
  std::string path() const { return folder.path().toStdString() + "/"; }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_WriteLayerImageFile(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    bool written = false;
    benchmark::DoNotOptimize(writeLayerImageFile(f.path(), "image_0", f.layer, &written));
    if (!written) state.SkipWithError("write failed");
    // A save writes into a fresh work folder: never over an older file.
    state.PauseTiming();
    std::remove((f.path() + "image_0.kfiz").c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteLayerImageFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ZstdCompressReference(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> frame(ZSTD_compressBound(f.raw.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ZSTD_compress(frame.data(), frame.size(), f.raw.data(), f.raw.size(), 5));
  }
}
BENCHMARK(BM_ZstdCompressReference)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadLayerImageFile(benchmark::State& state) {
  Fixture& f = fixture();
  writeLayerImageFile(f.path(), "image_1", f.layer);
  for (auto _ : state) {
    IntImage loaded;
    if (!readLayerImageFile(f.path(), "image_1.kfiz", &loaded)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(loaded.data);
  }
}
BENCHMARK(BM_ReadLayerImageFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ZstdDecompressReference(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> frame(ZSTD_compressBound(f.raw.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), f.raw.data(), f.raw.size(), 5));
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> content(new uint8_t[f.raw.size()]);
    benchmark::DoNotOptimize(
        ZSTD_decompress(content.get(), f.raw.size(), frame.data(), frame.size()));
    benchmark::DoNotOptimize(content.get());
  }
}
BENCHMARK(BM_ZstdDecompressReference)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
