#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

// Loading and saving a 1024 x 1024 RGBA picture (8 bits, unassociated alpha,
// uncompressed) as a TIFF through the program's image file layer, each beside
// libtiff alone doing the same file's strips or tiles into one buffer. Files
// in strips and in 256 x 256 tiles are loaded; saving writes strips, the only
// layout the program writes. No target of their own: the ratios to the
// libtiff runs are watched for change.

namespace {

constexpr int kSide = 1024;
constexpr uint32_t kTileSide = 256;

// Smooth colour with every level of alpha, fully transparent patches whose
// colour must survive, and noise so that rows differ.
IntImage tiffPicture() {
  IntImage image(kSide, kSide, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  uint32_t noise = 12345;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      noise = noise * 1664525u + 1013904223u;
      uint8_t* p = image.data + image.sampleOffset(x, y);
      p[0] = uint8_t(x / 4);
      p[1] = uint8_t(y / 4);
      p[2] = uint8_t((x + y) / 8 + (noise >> 29));
      p[3] = ((x / 64 + y / 64) % 5 == 0) ? 0 : uint8_t((x * 7 + y * 3) / 16);
    }
  return image;
}

// The tags the program writes for an RGBA picture, strips or tiles.
void setRgbaTags(TIFF* tiff, bool tiled) {
  const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kSide));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kSide));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  if (tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTileSide);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTileSide);
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  }
}

// Writes the picture with libtiff alone: strips straight from the image's
// rows, or tiles cut out of them.
bool libtiffWrite(const std::string& path, const IntImage& image, bool tiled) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return false;
  setRgbaTags(tiff, tiled);
  bool ok = true;
  const size_t rowBytes = size_t(kSide) * 4;
  if (tiled) {
    std::vector<uint8_t> tile(size_t(kTileSide) * kTileSide * 4);
    for (uint32_t ty = 0; ok && ty < uint32_t(kSide); ty += kTileSide)
      for (uint32_t tx = 0; ok && tx < uint32_t(kSide); tx += kTileSide) {
        for (uint32_t row = 0; row < kTileSide; ++row)
          std::copy_n(image.data + image.sampleOffset(int(tx), int(ty + row)), kTileSide * 4,
                      tile.data() + size_t(row) * kTileSide * 4);
        ok = TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, tx, ty, 0, 0), tile.data(),
                                  tmsize_t(tile.size())) >= 0;
      }
  } else {
    uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    for (uint32_t y = 0; ok && y < uint32_t(kSide); y += rowsPerStrip) {
      const uint32_t rows = std::min(rowsPerStrip, uint32_t(kSide) - y);
      ok = TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y, 0), image.data + y * rowBytes,
                                 tmsize_t(rows * rowBytes)) >= 0;
    }
  }
  TIFFClose(tiff);
  return ok;
}

// Reads every strip or tile of the file, decoded, into one buffer.
bool libtiffRead(const std::string& path, std::vector<uint8_t>& buffer) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return false;
  const bool tiled = TIFFIsTiled(tiff);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  const tmsize_t chunk = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  buffer.resize(size_t(count) * size_t(chunk));
  bool ok = true;
  for (uint32_t i = 0; ok && i < count; ++i) {
    ok = (tiled ? TIFFReadEncodedTile(tiff, i, buffer.data() + size_t(i) * chunk, chunk)
                : TIFFReadEncodedStrip(tiff, i, buffer.data() + size_t(i) * chunk, chunk)) >= 0;
  }
  TIFFClose(tiff);
  return ok;
}

struct Fixture {
  QTemporaryDir folder;
  IntImage picture = tiffPicture();
  std::string strips = folder.path().toStdString() + "/strips.tif";
  std::string tiles = folder.path().toStdString() + "/tiles.tif";
  std::string saved = folder.path().toStdString() + "/saved.tif";
  bool ready = libtiffWrite(strips, picture, false) && libtiffWrite(tiles, picture, true);
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// "exact" says whether the loaded picture is the one written, bit for bit.
void loadThroughImageFile(benchmark::State& state, const std::string& path) {
  const Fixture& f = fixture();
  if (!f.ready) state.SkipWithError("could not write the fixture files");
  IntImage loaded;
  for (auto _ : state) {
    loaded = IntImage();
    if (!loadImageFile(path, &loaded) || loaded.width != kSide || loaded.height != kSide)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded.data);
  }
  const bool exact = loaded.data && loaded.channels == 4 && loaded.bitDepth == IntImage::INT_IMG_8 &&
                     std::memcmp(loaded.data, f.picture.data, size_t(kSide) * kSide * 4) == 0;
  state.counters["exact"] = exact ? 1 : 0;
}

void loadThroughLibtiff(benchmark::State& state, const std::string& path) {
  if (!fixture().ready) state.SkipWithError("could not write the fixture files");
  for (auto _ : state) {
    std::vector<uint8_t> buffer;
    if (!libtiffRead(path, buffer)) state.SkipWithError("libtiff read failed");
    benchmark::DoNotOptimize(buffer.data());
  }
}

void BM_TiffLoadStrips1024(benchmark::State& state) { loadThroughImageFile(state, fixture().strips); }
BENCHMARK(BM_TiffLoadStrips1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffLoadStripsLibtiff1024(benchmark::State& state) { loadThroughLibtiff(state, fixture().strips); }
BENCHMARK(BM_TiffLoadStripsLibtiff1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffLoadTiles1024(benchmark::State& state) { loadThroughImageFile(state, fixture().tiles); }
BENCHMARK(BM_TiffLoadTiles1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffLoadTilesLibtiff1024(benchmark::State& state) { loadThroughLibtiff(state, fixture().tiles); }
BENCHMARK(BM_TiffLoadTilesLibtiff1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each save makes a new file, as saving a picture under a new name does.
void BM_TiffSaveStrips1024(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    if (!saveImageFile(f.saved, &f.picture, nullptr, 100.0f)) state.SkipWithError("save failed");
    state.PauseTiming();
    std::remove(f.saved.c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TiffSaveStrips1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffSaveStripsLibtiff1024(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    if (!libtiffWrite(f.saved, f.picture, false)) state.SkipWithError("libtiff write failed");
    state.PauseTiming();
    std::remove(f.saved.c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TiffSaveStripsLibtiff1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
