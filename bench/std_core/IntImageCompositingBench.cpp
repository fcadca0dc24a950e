// Compositing, resampling, discs and the distance field of IntImage. The
// composite of a half-transparent 1920 x 1080 layer is measured on 1 and 2
// worker threads and on all of them, next to pixman's premultiplied OVER of
// the same pixels on one thread, so the ratio is read from one run:
//   mode-0 composite on 1 thread within 2x of pixman, on 2 threads no slower;
//   modes 1, 2, 4, 5 and 7-11 at most 2 ns per pixel on 1 thread (about 3.5x
//   pixman), modes 3 (Hue) and 6 (Soft Light) at most 4 ns (about 7x);
//   16-bit at most twice the 8-bit time of the same mode; 2 threads at most
//   0.6x the 1-thread time;
//   distance field of 1024 x 1024 under 40 ms, on 2 threads at most 0.6x the
//   1-thread time; a radius-32 disc under 100 us.
#include <tbb/task_arena.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "std_core/BlendModes.h"
#include "std_core/CompositeKernels.h"
#include "std_core/IntImage.h"

#ifdef QB_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kLayerW = 1920;
constexpr int kLayerH = 1080;

// Random colours at alpha 128: every pixel takes the full blend arithmetic.
IntImage halfTransparentLayer() {
  IntImage img(kLayerW, kLayerH, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::mt19937 rng(1);
  for (size_t i = 0; i < size_t(kLayerW) * kLayerH * 4; i += 4) {
    img.data[i] = static_cast<uint8_t>(rng());
    img.data[i + 1] = static_cast<uint8_t>(rng());
    img.data[i + 2] = static_cast<uint8_t>(rng());
    img.data[i + 3] = 128;
  }
  return img;
}

// An opaque background of random colours.
IntImage opaqueFrame() {
  IntImage img(kLayerW, kLayerH, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::mt19937 rng(2);
  for (size_t i = 0; i < size_t(kLayerW) * kLayerH * 4; i += 4) {
    img.data[i] = static_cast<uint8_t>(rng());
    img.data[i + 1] = static_cast<uint8_t>(rng());
    img.data[i + 2] = static_cast<uint8_t>(rng());
    img.data[i + 3] = 255;
  }
  return img;
}

// The same image at 16 bits (each sample times 257).
IntImage sixteenBit(const IntImage& img) {
  IntImage wide(img.width, img.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_16);
  for (size_t i = 0; i < size_t(img.width) * img.height * 4; ++i)
    wide.data16()[i] = static_cast<uint16_t>(img.data[i] * 257);
  return wide;
}

// Arg: worker threads (0 = all).
void drawImageBench(benchmark::State& state, int blendMode, bool wide) {
  const IntImage layer = wide ? sixteenBit(halfTransparentLayer()) : halfTransparentLayer();
  IntImage frame = wide ? sixteenBit(opaqueFrame()) : opaqueFrame();
  const int threads = static_cast<int>(state.range(0));
  tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
  for (auto _ : state) {
    arena.execute([&] { frame.drawImage(layer, 0, 0, blendMode); });
    benchmark::DoNotOptimize(frame.data);
  }
  state.SetItemsProcessed(state.iterations() * kLayerW * kLayerH);
}

void BM_DrawImageRGBA8Standard(benchmark::State& state) { drawImageBench(state, 0, false); }
BENCHMARK(BM_DrawImageRGBA8Standard)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every other mode. Args: mode, worker threads. The frame is composited
// again each iteration; modes that change an opaque frame's alpha (Erase,
// Opacity Mask) settle after the first pass but take the same arithmetic.
void BM_DrawImageRGBA8Mode(benchmark::State& state) {
  drawImageBench(state, static_cast<int>(state.range(0)), false);
  state.SetLabel(blendModeNames[state.range(0)]);
}

void BM_DrawImageRGBA16Mode(benchmark::State& state) {
  drawImageBench(state, static_cast<int>(state.range(0)), true);
  state.SetLabel(blendModeNames[state.range(0)]);
}

void blendModeArgs(benchmark::internal::Benchmark* b) {
  for (int mode = 1; mode <= 11; ++mode)
    for (int threads : {1, 2}) b->Args({mode, threads});
}
BENCHMARK(BM_DrawImageRGBA8Mode)->Apply(blendModeArgs)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DrawImageRGBA16Mode)->Apply(blendModeArgs)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The row kernels of one mode at one level, on the caller's thread, over the
// same layer and frame: the levels side by side in one run. Args: mode, level
// (0 portable, 1 AVX2 + FMA, 2 AVX-512); a level this CPU lacks is skipped.
void BM_BlendRowRGBA8Level(benchmark::State& state) {
  const auto level = static_cast<qb::KernelLevel>(state.range(1));
  if (!qb::kernelLevelSupported(level)) {
    state.SkipWithError("level not supported by this CPU");
    return;
  }
  const qb::BlendRowRGBA8 row = qb::blendRowRGBA8(level, static_cast<int>(state.range(0)));
  const IntImage layer = halfTransparentLayer();
  IntImage frame = opaqueFrame();
  const size_t rowSamples = size_t(kLayerW) * 4;
  for (auto _ : state) {
    for (int y = 0; y < kLayerH; ++y)
      row(frame.data + y * rowSamples, layer.data + y * rowSamples, kLayerW);
    benchmark::DoNotOptimize(frame.data);
  }
  state.SetItemsProcessed(state.iterations() * kLayerW * kLayerH);
  state.SetLabel(blendModeNames[state.range(0)]);
}
BENCHMARK(BM_BlendRowRGBA8Level)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef QB_HAVE_PIXMAN
// pixman's OVER of the same layer, premultiplied, onto the same frame (a8r8g8b8).
void BM_PixmanOverPremultiplied(benchmark::State& state) {
  const IntImage layer = halfTransparentLayer();
  const IntImage frame = opaqueFrame();
  std::vector<uint32_t> src(size_t(kLayerW) * kLayerH);
  std::vector<uint32_t> dst(src.size());
  for (size_t i = 0; i < src.size(); ++i) {
    const uint8_t* s = layer.data + 4 * i;
    const uint32_t a = s[3];
    auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
    src[i] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
    const uint8_t* d = frame.data + 4 * i;
    dst[i] = (uint32_t(d[3]) << 24) | (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2];
  }
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kLayerW, kLayerH, src.data(), kLayerW * 4);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kLayerW, kLayerH, dst.data(), kLayerW * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kLayerW, kLayerH);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * kLayerW * kLayerH);
}
BENCHMARK(BM_PixmanOverPremultiplied)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_CopyScaledFrom1024To4096(benchmark::State& state) {
  IntImage src(1024, 1024, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::mt19937 rng(3);
  for (size_t i = 0; i < size_t(1024) * 1024 * 4; ++i) src.data[i] = static_cast<uint8_t>(rng());
  IntImage dst(4096, 4096, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (auto _ : state) {
    dst.copyScaledFrom(src);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}
BENCHMARK(BM_CopyScaledFrom1024To4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sprite-like shape: opaque blobs on a transparent 1024 x 1024 image.
// Arg: worker threads.
void BM_DistanceField1024(benchmark::State& state) {
  IntImage img(1024, 1024, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  img.fillRect(0, 0, 1024, 1024, 1, 0, 0, 0, 0);
  std::mt19937 rng(4);
  for (int i = 0; i < 40; ++i) {
    const float r = static_cast<float>(rng() % 60 + 4);
    img.drawSoftDisc(static_cast<int>(rng() % 1024), static_cast<int>(rng() % 1024), 0, 1, 1, 1,
                     1, r, r);
  }
  std::vector<float> field;
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    arena.execute([&] { img.calculateDistanceField(field, false, 128); });
    benchmark::DoNotOptimize(field.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_DistanceField1024)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawSoftDiscRadius32(benchmark::State& state) {
  IntImage img(256, 256, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  img.fillRect(0, 0, 256, 256, 0, 0.2, 0.3, 0.4, 0.5);
  for (auto _ : state) {
    img.drawSoftDisc(128, 128, 0, 0.9, 0.5, 0.1, 0.7, 24.0f, 32.0f);
    benchmark::DoNotOptimize(img.data);
  }
}
BENCHMARK(BM_DrawSoftDiscRadius32)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
