#include <benchmark/benchmark.h>

#include <cstdlib>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#pragma pop_macro("emit")

#include "platform/X11ScreenCapture.h"
#include "std_core/IntImage.h"
#include "tests/support/SyntheticXImage.h"

// A 1920 x 1080 24-bit screen grab converted into the reused frame image and
// a 32 x 32 cursor drawn in, per screen pixel (target: at most 2 ns on one
// thread, so that with the writer's cost the default 0.1 s interval holds).
// Argument: threads.
static void BM_ScreenGrabToFrameWithCursor(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                            size_t(state.range(0)));
  qbtest::SyntheticXImage grab(1920, 1080, 0xFF0000, 0x00FF00, 0x0000FF);
  for (size_t i = 0; i < grab.bytes.size(); ++i) grab.bytes[i] = uint8_t(i * 31 + (i >> 11));
  unsigned long pixels[32 * 32];
  for (int i = 0; i < 32 * 32; ++i)
    pixels[i] = (i % 3 == 0) ? 0xFF000000ul : (i % 3 == 1) ? 0xFFFFFFFFul : 0x80404040ul;
  IntImage cursor;
  IntImage frame;
  for (auto _ : state) {
    qb::convertXImageToRGB(grab.image, frame);
    qb::convertCursorImage(32, 32, pixels, cursor);
    frame.drawImage(cursor, 900, 500, 0);
    benchmark::DoNotOptimize(frame.data);
  }
  state.counters["ns_per_pixel"] =
      benchmark::Counter(double(state.iterations()) * 1920 * 1080 * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScreenGrabToFrameWithCursor)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole capture of the screen on DISPLAY, grab included (no target).
static void BM_X11CaptureWholeScreen(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  qb::installScreenCaptureErrorHandler();
  // One connection for every run of the benchmark, as a recording has.
  static X11ScreenCapture capture;
  IntImage frame;
  for (auto _ : state)
    if (!capture.capture(frame, false)) state.SkipWithError("no capture");
  if (frame.data)
    state.counters["ns_per_pixel"] = benchmark::Counter(
        double(state.iterations()) * frame.width * frame.height * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_X11CaptureWholeScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
