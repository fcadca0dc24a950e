#include <benchmark/benchmark.h>

#include <zstd.h>

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#pragma pop_macro("emit")

#include "bench/support/PixelArtFixture.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "fileio/DocumentFile.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

// Saving and loading a project of 20 bitmap layers x 10 per-frame images of
// 512 x 512 pixel art, on 1 and 2 threads, beside zstd alone on the same
// bytes (one-shot level-5 compression of the 200 raw layer images, and their
// decompression into 200 fresh buffers kept to the end, one thread). Target: save and load at
// most 1.2 times the reference on 2 threads.

namespace {

constexpr int kLayers = 20;
constexpr int kFrames = 10;

struct Fixture {
  QTemporaryDir folder;
  std::unique_ptr<AppDocument> document;
  std::vector<std::vector<uint8_t>> raws;
  std::vector<std::vector<uint8_t>> frames;
  std::string project;
  int runs = 0;

  Fixture() {
    document = qbbench::pixelArtDocument(
        kLayers, kFrames, [this](const IntImage& image) { raws.push_back(encodeRawImage(image)); });
    for (const std::vector<uint8_t>& raw : raws) {
      std::vector<uint8_t> frame(ZSTD_compressBound(raw.size()));
      frame.resize(ZSTD_compress(frame.data(), frame.size(), raw.data(), raw.size(), 5));
      frames.push_back(std::move(frame));
    }
    project = folder.path().toStdString() + "/bench.qbf";
    writeDocumentFile(document.get(), freshFolder(), project, false);
  }

  std::string freshFolder() {
    const std::string path = folder.path().toStdString() + "/work" + std::to_string(++runs) + "/";
    std::filesystem::create_directories(path);
    return path;
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_SaveProject(benchmark::State& state) {
  Fixture& f = fixture();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                              static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string work = f.freshFolder();
    state.ResumeTiming();
    if (!writeDocumentFile(f.document.get(), work, f.project, false))
      state.SkipWithError("save failed");
    state.PauseTiming();
    std::filesystem::remove_all(work);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveProject)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProject(benchmark::State& state) {
  Fixture& f = fixture();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                              static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string work = f.freshFolder();
    std::unique_ptr<AppDocument> loaded(new AppDocument(1000, 1000));
    state.ResumeTiming();
    if (readDocumentFile(loaded.get(), work, f.project) != kDocumentLoaded)
      state.SkipWithError("load failed");
    state.PauseTiming();
    loaded.reset();
    std::filesystem::remove_all(work);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadProject)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectZstdCompressReference(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> out(ZSTD_compressBound(f.raws[0].size()));
  for (auto _ : state) {
    for (const std::vector<uint8_t>& raw : f.raws)
      benchmark::DoNotOptimize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 5));
  }
}
BENCHMARK(BM_ProjectZstdCompressReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectZstdDecompressReference(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Every frame into a buffer of its own, all kept to the end as a loaded
    // document keeps its images.
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    for (size_t i = 0; i < f.frames.size(); ++i) {
      buffers.emplace_back(new uint8_t[f.raws[i].size()]);
      benchmark::DoNotOptimize(ZSTD_decompress(buffers.back().get(), f.raws[i].size(),
                                               f.frames[i].data(), f.frames[i].size()));
    }
    state.PauseTiming();
    buffers.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ProjectZstdDecompressReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with one buffer freed after each frame, so the allocator hands the
// same memory back every time: zstd's own speed without fresh pages.
void BM_ProjectZstdDecompressRecycled(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    for (size_t i = 0; i < f.frames.size(); ++i) {
      std::unique_ptr<uint8_t[]> out(new uint8_t[f.raws[i].size()]);
      benchmark::DoNotOptimize(ZSTD_decompress(out.get(), f.raws[i].size(), f.frames[i].data(),
                                               f.frames[i].size()));
    }
  }
}
BENCHMARK(BM_ProjectZstdDecompressRecycled)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
