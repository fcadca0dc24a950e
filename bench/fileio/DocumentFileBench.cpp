#include <benchmark/benchmark.h>

#include <zstd.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

#include "bench/support/PixelArtFixture.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/undo/ImageBufferPool.h"
#include "fileio/DocumentFile.h"
#include "fileio/LayerImageFile.h"
#include "platform/ParallelFor.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

// Saving and loading a project of 20 bitmap layers x 10 per-frame images of
// 512 x 512 pixel art, on 1 and 2 threads, beside zstd alone on the same
// bytes (one-shot level-5 compression of the 200 raw layer images, and their
// decompression into 200 fresh buffers kept to the end, one thread). Target: save and load at
// most 1.2 times the reference on 2 threads.
//
// A large project, 10 bitmap layers x 8 per-frame images of 4096 x 4096
// (5 GiB of pixels; also at 2048 x 2048 to try things quickly), saved and
// opened on 2 threads beside zstd alone on the same raw layer images on 2
// threads: one-shot level-5 compression, and decompression into a buffer
// each thread reuses. Targets at 4096: BM_SaveLargeProject and
// BM_OpenLargeProject at most 3 times BM_LargeProjectZstdCompress and
// BM_LargeProjectZstdDecompress; the process after the saves no larger than
// before them plus the pool (the counters in MiB: rss_before, rss_after,
// their difference rss_growth, peak_growth while saving, and pool, what the
// document's pool holds). Run alone, with 14 GB free:
//   --benchmark_filter='LargeProject.*/4096'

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

// Saves of the fixture's document through fresh work folders on the given
// number of threads; only the writer is timed.
template <typename AnyFixture>
void timeSaves(benchmark::State& state, AnyFixture& f, size_t threadCount) {
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, threadCount);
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

// Reads of the fixture's project into a fresh document each, likewise.
template <typename AnyFixture>
void timeReads(benchmark::State& state, AnyFixture& f, size_t threadCount) {
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, threadCount);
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

void BM_SaveProject(benchmark::State& state) {
  timeSaves(state, fixture(), static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_SaveProject)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProject(benchmark::State& state) {
  timeReads(state, fixture(), static_cast<size_t>(state.range(0)));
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

// ---------------------------------------------------------------------------
// The large project

constexpr int kLargeLayers = 10;
constexpr int kLargeFrames = 8;
constexpr size_t kLargeThreads = 2;

// A frame of the large project: pixel art of 160 x 160 in a 24-colour
// palette with a transparent border, each art pixel a block of side / 256
// pixels (a sprite 62 % of the side across, 39 % of the area), placed by
// variant: the long runs and repeated rows pixel art at high resolution
// holds. Drawn into full, which is cleared first.
void drawLargeFrame(IntImage& full, int variant) {
  const int side = full.width;
  const int block = side / 256;
  const int art = 160;
  std::memset(full.data, 0, size_t(side) * size_t(side) * 4);
  const int x0 = (side - art * block) / 2 + ((variant * 37) % 16 - 8) * block;
  const int y0 = (side - art * block) / 2 + ((variant * 23) % 16 - 8) * block;
  std::vector<uint8_t> row(size_t(art) * size_t(block) * 4);
  for (int ay = 0; ay < art; ++ay) {
    for (int ax = 0; ax < art; ++ax) {
      uint8_t rgba[4] = {0, 0, 0, 0};
      if (ax > 6 && ax < art - 6 && ay > 6 && ay < art - 6 && (ax * 7 + ay * 3 + variant) % 29 != 0) {
        const int index = ((ax / 6) * 7 + (ay / 5) * 3 + (ax * ay + variant) % 4 + variant) % 24;
        rgba[0] = uint8_t(index * 37);
        rgba[1] = uint8_t(index * 91);
        rgba[2] = uint8_t(index * 53);
        rgba[3] = 255;
      }
      for (int i = 0; i < block; ++i) std::memcpy(row.data() + (size_t(ax) * block + i) * 4, rgba, 4);
    }
    for (int i = 0; i < block; ++i)
      std::memcpy(full.data + full.sampleOffset(x0, y0 + ay * block + i), row.data(), row.size());
  }
}

// The process's resident and peak resident memory, in bytes.
uint64_t statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stoull(line.substr(prefix.size())) << 10;
  }
  return 0;
}

// The peak resident memory starts again from the present.
void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

constexpr double kMiB = 1024.0 * 1024.0;

// The document (every frame compacted, as after drawing), its project file
// and the zstd frames of its raw layer images. One size at a time is held.
struct LargeFixture {
  int side = 0;
  QTemporaryDir folder;
  std::unique_ptr<AppDocument> document;
  std::vector<std::vector<uint8_t>> frames;  // zstd frames, in writing order
  std::string project;
  int runs = 0;

  explicit LargeFixture(int s) : side(s) {
    document = std::make_unique<AppDocument>(side, side);
    for (int i = 1; i < kLargeFrames; ++i) document->master.insertFrame(-1);
    document->frameCount = kLargeFrames;
    ImageBufferPool pool;
    for (int l = 0; l < kLargeLayers; ++l) {
      DocumentLayer* layer =
          new DocumentLayer(new FrameImageDataBitmap(), GrowString(("Layer " + std::to_string(l)).c_str()));
      for (int f = 1; f < kLargeFrames; ++f) layer->insertFrame(-1);
      layer->setPerFrameImages(true, false);
      for (int f = 0; f < kLargeFrames; ++f) {
        IntImage* full = pool.take(side, side, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
        drawLargeFrame(*full, l * kLargeFrames + f);
        auto* bitmap = new FrameImageDataBitmap();
        bitmap->fullImage = full;
        bitmap->compact(&pool);
        delete layer->frames[f].image;
        layer->frames[f].image = bitmap;
      }
      document->addLayer(layer, GrowString(""));
    }
    document->setCurrentLayer(&document->master);
    project = folder.path().toStdString() + "/large.qbf";
    const std::string work = freshFolder();
    writeDocumentFile(document.get(), work, project, false);
    for (int i = 0; i < kLargeLayers * kLargeFrames; ++i) {
      std::ifstream in(work + "image_" + std::to_string(i) + ".kfiz", std::ios::binary);
      frames.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(work);
  }

  std::string freshFolder() {
    const std::string path = folder.path().toStdString() + "/work" + std::to_string(++runs) + "/";
    std::filesystem::create_directories(path);
    return path;
  }

  // The frame images in writing order (layer by layer, frame by frame).
  const FrameImageDataBitmap* frameImage(int i) const {
    const DocumentLayer* layer = document->master.children[i / kLargeFrames];
    return static_cast<const FrameImageDataBitmap*>(layer->frames[i % kLargeFrames].image);
  }

  size_t rawSize() const { return 20 + size_t(side) * size_t(side) * 4; }
};

LargeFixture& largeFixture(int side) {
  static std::unique_ptr<LargeFixture> instance;
  if (!instance || instance->side != side) {
    instance.reset();
    instance = std::make_unique<LargeFixture>(side);
  }
  return *instance;
}

void BM_SaveLargeProject(benchmark::State& state) {
  LargeFixture& f = largeFixture(int(state.range(0)));
  const uint64_t before = statusBytes("VmRSS");
  resetPeakResident();
  timeSaves(state, f, kLargeThreads);
  const uint64_t after = statusBytes("VmRSS");
  const uint64_t peak = statusBytes("VmHWM");
  state.counters["rss_before"] = double(before) / kMiB;
  state.counters["rss_after"] = double(after) / kMiB;
  state.counters["rss_growth"] = (double(after) - double(before)) / kMiB;
  state.counters["peak_growth"] = (double(peak) - double(before)) / kMiB;
  state.counters["pool"] =
      double(f.document->imageBuffers.heldCount()) * double(f.side) * f.side * 4 / kMiB;
}
BENCHMARK(BM_SaveLargeProject)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_OpenLargeProject(benchmark::State& state) {
  timeReads(state, largeFixture(int(state.range(0))), kLargeThreads);
}
BENCHMARK(BM_OpenLargeProject)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// zstd alone: the raw layer images compressed at level 5, two at a time on
// the two threads; only the compression is timed (each raw image is built
// in a buffer beforehand).
void BM_LargeProjectZstdCompress(benchmark::State& state) {
  LargeFixture& f = largeFixture(int(state.range(0)));
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kLargeThreads);
  const int count = int(f.frames.size());
  ImageBufferPool pool;
  std::vector<std::vector<uint8_t>> outs(kLargeThreads,
                                         std::vector<uint8_t>(ZSTD_compressBound(f.rawSize())));
  for (auto _ : state) {
    double seconds = 0.0;
    for (int first = 0; first < count; first += int(kLargeThreads)) {
      const int n = std::min(int(kLargeThreads), count - first);
      std::vector<std::unique_ptr<RawLayerImageBuffer>> raws;
      for (int k = 0; k < n; ++k) {
        raws.push_back(std::make_unique<RawLayerImageBuffer>(pool, f.side, f.side));
        f.frameImage(first + k)->writeFullImageInto(raws.back()->rows(), 1);
        raws.back()->bytes();
      }
      const auto start = std::chrono::steady_clock::now();
      qb::parallelForRows(n, [&](int k) {
        std::vector<uint8_t>& out = outs[size_t(k)];
        RawLayerImageBuffer& raw = *raws[size_t(k)];
        benchmark::DoNotOptimize(ZSTD_compress(out.data(), out.size(), raw.bytes(), raw.size(), 5));
      });
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_LargeProjectZstdCompress)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// zstd alone: every frame decompressed on the two threads, each into a
// buffer of its thread's that stays warm.
void BM_LargeProjectZstdDecompress(benchmark::State& state) {
  LargeFixture& f = largeFixture(int(state.range(0)));
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kLargeThreads);
  // One buffer per worker slot, made by the first task to run there.
  std::vector<std::unique_ptr<uint8_t[]>> outs(size_t(tbb::this_task_arena::max_concurrency()));
  for (auto _ : state) {
    qb::parallelForRows(int(f.frames.size()), [&](int i) {
      std::unique_ptr<uint8_t[]>& out = outs[size_t(tbb::this_task_arena::current_thread_index())];
      if (!out) out.reset(new uint8_t[f.rawSize()]);
      const std::vector<uint8_t>& frame = f.frames[size_t(i)];
      benchmark::DoNotOptimize(ZSTD_decompress(out.get(), f.rawSize(), frame.data(), frame.size()));
    });
  }
}
BENCHMARK(BM_LargeProjectZstdDecompress)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
