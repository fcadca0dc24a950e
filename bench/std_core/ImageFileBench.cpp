#include <benchmark/benchmark.h>

#include <png.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "tests/support/ImageFileWriters.h"

// Loading and saving a 2048 x 2048 8-bit RGBA picture, beside libpng alone
// decoding and encoding the same file in the same run (same compression
// level, zlib's default, and libpng's default filters). Targets: load and
// save at most 1.2 x libpng alone. JPEG load and save are reported.

namespace {

constexpr int kSize = 2048;

// Pixel art scaled up 8 times over a soft gradient, with partial alpha.
IntImage benchImage() {
  IntImage image(kSize, kSize, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint8_t rgba[4] = {uint8_t(x / 8), uint8_t(y / 8), uint8_t((x ^ y) / 64 * 16),
                               uint8_t(255 - (x / 512) * 40)};
      image.setPixel(x, y, rgba);
    }
  return image;
}

struct BenchFiles {
  QTemporaryDir dir;
  std::string png = QDir(dir.path()).filePath("bench.png").toStdString();
  std::string jpg = QDir(dir.path()).filePath("bench.jpg").toStdString();
  std::string plain = QDir(dir.path()).filePath("plain.png").toStdString();
  IntImage image = benchImage();
  qbtest::PngSpec spec;  // the same picture for libpng alone to encode
  BenchFiles() {
    saveImageFile(png, &image, nullptr, 93);
    saveImageFile(jpg, &image, nullptr, 93);
    spec.width = spec.height = kSize;
    spec.colorType = PNG_COLOR_TYPE_RGBA;
    for (int y = 0; y < kSize; ++y)
      spec.rows.emplace_back(image.data + image.sampleOffset(0, y),
                             image.data + image.sampleOffset(0, y + 1));
  }
};

BenchFiles& files() {
  static BenchFiles f;
  return f;
}

// libpng alone: the whole file decoded as 8-bit RGBA into one buffer.
bool libpngDecode(const std::string& path, std::vector<uint8_t>& pixels) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  pixels.resize(rowBytes * h);
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return w == kSize;
}

void BM_LoadPng2048(benchmark::State& state) {
  IntImage loaded;
  for (auto _ : state) benchmark::DoNotOptimize(loadImageFile(files().png, &loaded));
}
BENCHMARK(BM_LoadPng2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngAloneDecode2048(benchmark::State& state) {
  std::vector<uint8_t> pixels;
  for (auto _ : state) benchmark::DoNotOptimize(libpngDecode(files().png, pixels));
}
BENCHMARK(BM_LibpngAloneDecode2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePng2048(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(saveImageFile(files().png, &files().image, nullptr, 93));
}
BENCHMARK(BM_SavePng2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngAloneEncode2048(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qbtest::writePngWithLibpng(files().plain, files().spec));
}
BENCHMARK(BM_LibpngAloneEncode2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadJpeg2048(benchmark::State& state) {
  IntImage loaded;
  for (auto _ : state) benchmark::DoNotOptimize(loadImageFile(files().jpg, &loaded));
}
BENCHMARK(BM_LoadJpeg2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveJpeg2048(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(saveImageFile(files().jpg, &files().image, nullptr, 93));
}
BENCHMARK(BM_SaveJpeg2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
