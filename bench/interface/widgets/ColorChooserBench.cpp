// The colour chooser rebuilds its square and hue strip at every paint. Both
// builders at 512 x 512, as painted: built, then (managed) converted from an
// sRGB working space to an Adobe RGB (1998) display. Arg: worker threads; only
// the conversion is row-parallel. Targets:
//   unmanaged build at most 20 ns per pixel on one thread;
//   managed at most 2x the unmanaged figure of the same run.
#include <tbb/task_arena.h>

#include <benchmark/benchmark.h>

#include "interface/widgets/ColorChooserImages.h"
#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"

namespace {

constexpr int kSide = 512;

enum Builder { kSquare, kStrip };

void chooserImageBench(benchmark::State& state, Builder builder, bool managed) {
  if (managed) qb::setDisplayProfileProvider([] { return getAdobeRGBProfileData(); });
  ColorProfileManager profile(managed ? 3 : 0);
  if (managed && !profile.isValid()) state.SkipWithError("no colour transform");
  const int threads = static_cast<int>(state.range(0));
  tbb::task_arena arena(threads);
  float hue = 0.0f;
  for (auto _ : state) {
    arena.execute([&] {
      IntImage image;
      if (builder == kSquare) {
        image = buildSaturationValueSquare(hue, kSide, kSide);
        convertImageToDisplay(image, profile);
      } else {
        image = buildHueStrip(kSide, kSide, &profile);
      }
      benchmark::DoNotOptimize(image.data);
    });
    hue = hue < 0.99f ? hue + 0.01f : 0.0f;
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (managed) qb::setDisplayProfileProvider({});
}

void BM_ChooserSquare(benchmark::State& s) { chooserImageBench(s, kSquare, false); }
void BM_ChooserSquareManaged(benchmark::State& s) { chooserImageBench(s, kSquare, true); }
void BM_ChooserStrip(benchmark::State& s) { chooserImageBench(s, kStrip, false); }
void BM_ChooserStripManaged(benchmark::State& s) { chooserImageBench(s, kStrip, true); }

}  // namespace

BENCHMARK(BM_ChooserSquare)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooserSquareManaged)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooserStrip)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooserStripManaged)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
