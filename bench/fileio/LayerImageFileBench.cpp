#include <benchmark/benchmark.h>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/PixelArtFixture.h"
#include "fileio/LayerImageFile.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

// Storing and loading one layer image of a document: a 512 x 512 pixel-art
// frame written as a ".kfiz" file and read back, each beside the bare zstd
// call on the same bytes (one thread). Targets: at most 1.2 times the
// reference.

namespace {

struct Fixture {
  QTemporaryDir folder;
  IntImage layer = qbbench::pixelArtLayer();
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
