// The text engine and the installed-font list. Targets:
//   layoutLines of a 20,000-character caption under 2 us per character;
//   one 40-character line drawn into an opaque 2048 x 2048 8-bit RGBA image
//   under 1 ns per image pixel;
//   building the installed-font list under 1 ms per listed face;
//   the default Text effect on an opaque 2048 x 2048 8-bit RGBA image under
//   1 ns per image pixel (the effect runs on the caller's thread only);
//   a 200-line caption with line height 0 on that image under 3x the time of
//   one line of the same characters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "bench/support/EffectBenchFixtures.h"
#include "effects/ImageEffectText.h"
#include "effects/LxTypeEngine.h"
#include "platform/InstalledFonts.h"
#include "std_core/IntImage.h"

namespace {

const qb::InstalledFont* sansBook() {
  unsetenv("FREETYPE_PROPERTIES");
  for (const qb::InstalledFont& font : qb::installedFonts())
    if (font.displayName() == "DejaVu Sans Book") return &font;
  return nullptr;
}

// Words of 3 to 9 random lower-case letters separated by single spaces.
std::string caption(size_t length) {
  std::mt19937 rng(5);
  std::string text;
  while (text.size() < length) {
    const int letters = 3 + int(rng() % 7);
    for (int k = 0; k < letters; ++k) text += char('a' + rng() % 26);
    text += ' ';
  }
  text.resize(length);
  return text;
}

void layoutCaption(benchmark::State& state) {
  const qb::InstalledFont* font = sansBook();
  if (!font) return state.SkipWithError("DejaVu Sans Book is not installed");
  LxTypeEngine engine(font->path, font->family, font->style);
  engine.size = 24.0f;
  const std::string text = caption(20000);
  size_t lines = 0;
  for (auto _ : state) {
    std::vector<float> widths;
    lines = engine.layoutLines(text, &widths, 2000.0f).size();
    benchmark::DoNotOptimize(widths.data());
  }
  state.counters["lines"] = double(lines);
  state.counters["per_char"] = benchmark::Counter(double(text.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(layoutCaption)->Unit(benchmark::kMillisecond);

void drawLineOnOpaqueImage(benchmark::State& state) {
  const qb::InstalledFont* font = sansBook();
  if (!font) return state.SkipWithError("DejaVu Sans Book is not installed");
  LxTypeEngine engine(font->path, font->family, font->style);
  engine.size = 24.0f;
  engine.color = DoubleColor(0.9, 0.2, 0.4, 1.0);
  constexpr int kSide = 2048;
  IntImage image(kSide, kSide, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.1, 0.3, 0.5, 1.0), false);
  const std::string text = caption(40);
  for (auto _ : state) {
    engine.drawTextRGBA8(image.data, kSide, kSide, 4, 255, text, true, 100.0f, 1000.0f);
    benchmark::DoNotOptimize(image.data);
  }
  state.counters["per_pixel"] = benchmark::Counter(
      double(kSide) * kSide,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(drawLineOnOpaqueImage)->Unit(benchmark::kMillisecond);

void buildInstalledFontList(benchmark::State& state) {
  unsetenv("FREETYPE_PROPERTIES");
  size_t faces = 0;
  for (auto _ : state) faces = qb::scanInstalledFonts().size();
  state.counters["faces"] = double(faces);
  state.counters["per_face"] = benchmark::Counter(
      double(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(buildInstalledFontList)->Unit(benchmark::kMillisecond);

// The Text effect with its default settings but the given caption and line
// height, in DejaVu Sans, applied again and again to a photo-like image.
void applyTextEffect(benchmark::State& state, const std::string& caption, float lineHeight) {
  const qb::InstalledFont* font = sansBook();
  if (!font) return state.SkipWithError("DejaVu Sans Book is not installed");
  ImageEffectText effect(true);
  const int index = effect.fontIndexOfName(font->displayName());
  if (index < 0) return state.SkipWithError("DejaVu Sans Book is not in the effect's list");
  effect.fontIndex = index;
  effect.displayText = caption;
  effect.lineHeight = lineHeight;
  IntImage image = qbbench::photoLike();
  EffectApplyParameters params;
  params.width = image.width;
  params.height = image.height;
  for (auto _ : state) {
    effect.applyEffectInternal(&image, &params);
    benchmark::DoNotOptimize(image.data);
  }
  state.counters["per_pixel"] = benchmark::Counter(
      double(image.width) * image.height,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void textEffectDefault(benchmark::State& state) { applyTextEffect(state, "Lorem ipsum", 1.0f); }
BENCHMARK(textEffectDefault)->Unit(benchmark::kMillisecond);

// 200 lines of "Lorem" on one baseline, against the same 1,000 letters as one
// line (a single word wider than the box stays one line).
std::string repeatedWord(const char* separator) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += std::string(i ? separator : "") + "Lorem";
  return text;
}
void textEffect200LinesOnOneBaseline(benchmark::State& state) {
  applyTextEffect(state, repeatedWord("\n"), 0.0f);
}
void textEffectOneLineOfTheSameLetters(benchmark::State& state) {
  applyTextEffect(state, repeatedWord(""), 0.0f);
}
// The same 200 words separated by spaces: the box wraps them into fewer,
// longer lines, also stacked on one baseline, so the same glyphs land on the
// image and only the number of lines differs.
void textEffectSameWordsWrapped(benchmark::State& state) {
  applyTextEffect(state, repeatedWord(" "), 0.0f);
}
BENCHMARK(textEffect200LinesOnOneBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(textEffectSameWordsWrapped)->Unit(benchmark::kMillisecond);
BENCHMARK(textEffectOneLineOfTheSameLetters)->Unit(benchmark::kMillisecond);

}  // namespace
