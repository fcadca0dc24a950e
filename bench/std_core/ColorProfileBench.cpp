#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <cstdint>
#include <vector>

#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"

// Converting every displayed frame from the working space to the display:
// a 1920 x 1080 8-bit RGBA frame, sRGB working space on an Adobe RGB (1998)
// display, beside one Little CMS call over the whole frame.

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A frame as the canvas shows it: 320 x 180 art in 48 colours with a
// gradient sky, scaled up 6 times.
IntImage pixelArtFrame() {
  IntImage frame(kWidth, kHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int ax = x / 6, ay = y / 6;
      uint8_t rgba[4];
      if (ay < 60) {  // sky: a vertical gradient
        rgba[0] = uint8_t(40 + ay);
        rgba[1] = uint8_t(90 + ay);
        rgba[2] = uint8_t(200 - ay / 2);
      } else {        // ground and sprites from a small palette
        const int index = ((ax / 7) * 5 + (ay / 5) * 3 + (ax * ay) % 3) % 48;
        rgba[0] = uint8_t(index * 37);
        rgba[1] = uint8_t(index * 91);
        rgba[2] = uint8_t(index * 53);
      }
      rgba[3] = uint8_t((ax + ay) % 9 == 0 ? 128 : 255);
      frame.setPixel(x, y, rgba);
    }
  return frame;
}

// The worst case: nearly every pixel a colour of its own.
IntImage noiseFrame() {
  IntImage frame(kWidth, kHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  uint32_t state = 12345;
  for (size_t i = 0; i < size_t(kWidth) * kHeight * 4; ++i) {
    state = state * 1664525u + 1013904223u;
    frame.data[i] = uint8_t(state >> 24);
  }
  return frame;
}

IntImage frameFor(int64_t kind) { return kind == 0 ? pixelArtFrame() : noiseFrame(); }

void useAdobeDisplay() {
  qb::setDisplayProfileProvider([] { return getAdobeRGBProfileData(); });
}

// Times convert(frame) on a fresh copy of the frame the argument picks, as
// every conversion works in place.
template <typename Convert>
void timeOnFreshFrames(benchmark::State& state, Convert convert) {
  const IntImage original = frameFor(state.range(0));
  IntImage frame = original;
  for (auto _ : state) {
    state.PauseTiming();
    frame = original;
    state.ResumeTiming();
    convert(frame);
    benchmark::DoNotOptimize(frame.data);
  }
  state.SetLabel(state.range(0) == 0 ? "pixel art" : "noise");
}

void BM_ConvertImageToDisplay(benchmark::State& state) {
  useAdobeDisplay();
  ColorProfileManager manager(3);
  timeOnFreshFrames(state, [&manager](IntImage& frame) { convertImageToDisplay(frame, manager); });
  qb::setDisplayProfileProvider({});
}
BENCHMARK(BM_ConvertImageToDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeImageCmsDoTransform(benchmark::State& state) {
  const std::vector<uint8_t> srgb = getSRGBProfileData(), adobe = getAdobeRGBProfileData();
  cmsHPROFILE working = cmsOpenProfileFromMem(srgb.data(), cmsUInt32Number(srgb.size()));
  cmsHPROFILE display = cmsOpenProfileFromMem(adobe.data(), cmsUInt32Number(adobe.size()));
  cmsHTRANSFORM transform = cmsCreateTransform(working, TYPE_RGBA_8, display, TYPE_RGBA_8,
                                               INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
  cmsCloseProfile(working);
  cmsCloseProfile(display);
  timeOnFreshFrames(state, [transform](IntImage& frame) {
    cmsDoTransform(transform, frame.data, frame.data, cmsUInt32Number(kWidth * kHeight));
  });
  cmsDeleteTransform(transform);
}
BENCHMARK(BM_WholeImageCmsDoTransform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
