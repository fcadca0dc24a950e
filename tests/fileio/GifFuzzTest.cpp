// Damaged and hostile GIF files: seed files cut at every length and mutated at
// random (fixed seed) must decode without a crash or an out-of-bounds access
// (the test programs run under AddressSanitizer), and every delivered canvas
// has the screen's size.
#include <gtest/gtest.h>

#include <random>

#include "fileio/GifTestSupport.h"
#include "fileio/GifWriter.h"
#include "platform/GifReader.h"
#include "std_core/ImageLimits.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

std::vector<Bytes> seedFiles() {
  const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  std::vector<Bytes> seeds;
  seeds.push_back(GifBuilder(2, 2, table, 0, "87a").image(0, 0, 2, 2, {0, 1, 2, 3}).trailer().bytes);
  seeds.push_back(GifBuilder(4, 3, table)
                      .control(2, 5, 3)
                      .image(1, 1, 3, 2, {0, 1, 3, 2, 2, 1})
                      .control(3, 7)
                      .image(0, 0, 4, 3, std::vector<int>(12, 1), {0x101010, 0x202020}, true)
                      .append({0x21, 0xFE, 2, 'h', 'i', 0})
                      .control(1, 9, 0)
                      .image(0, 0, 2, 2, {0, 0, 1, 2}, {}, false, 3)
                      .trailer()
                      .bytes);
  seeds.push_back(GifBuilder(3, 3).image(0, 0, 3, 3, std::vector<int>(9, 1), table).trailer().bytes);

  // Files of our own writer: exact and median-cut palettes, real compression.
  TempFolder folder;
  GifFileWriter writer;
  const std::string path = folder.path("seed.gif");
  if (gifWriterOpen(writer, path, 12, 9, 4)) {
    std::vector<uint8_t> rgba(12 * 9 * 4);
    for (int frame = 0; frame < 3; ++frame) {
      for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * (frame * 40 + 7) + (i / 4) % 5);
      gifWriterWriteFrame(writer, rgba.data(), 12, 9, 4);
    }
    gifWriterClose(writer);
  }
  seeds.push_back(readFileBytes(path));
  return seeds;
}

// Decodes the bytes; every delivered canvas must have the screen's size,
// and a screen is only ever allocated within the image size limit.
void decodeChecked(const Bytes& file) {
  GifReaderState state;
  state.data = file.data();
  state.size = int64_t(file.size());
  const int64_t screenWidth = file.size() >= 10 ? readU16At(file, 6) : 0;
  const int64_t screenHeight = file.size() >= 10 ? readU16At(file, 8) : 0;
  int delivered = 0;
  state.callback = [&](unsigned char* canvas, int w, int h) {
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(w, screenWidth);
    ASSERT_EQ(h, screenHeight);
    ASSERT_TRUE(imageSizeAllowed(w, h));
    // Touch the whole canvas, so a short buffer shows under the sanitizer.
    unsigned sum = 0;
    for (size_t i = 0; i < size_t(w) * size_t(h) * 4; i += 61) sum += canvas[i];
    static_cast<void>(sum);
    ++delivered;
  };
  gifReaderLoad(state);
  EXPECT_EQ(state.framesDelivered, delivered);
}

}  // namespace

TEST(GifReaderFuzz, SeedsCutAtEveryLength) {
  for (const Bytes& seed : seedFiles()) {
    ASSERT_GT(seed.size(), 14u);
    EXPECT_FALSE(decodeGif(seed).canvases.empty());
    for (size_t length = 0; length < seed.size(); ++length)
      decodeChecked(Bytes(seed.begin(), seed.begin() + ptrdiff_t(length)));
  }
}

TEST(GifReaderFuzz, RandomMutations) {
  const std::vector<Bytes> seeds = seedFiles();
  std::mt19937 rng(20261214);
  const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0B, 0x21, 0x2C, 0x3B,
                                 0x7F, 0x80, 0x87, 0xF9, 0xFE, 0xFF};
  for (int variant = 0; variant < 3000; ++variant) {
    Bytes file = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && file.size() > 14; ++e) {
      // The screen size (bytes 6 to 9) is left alone here: a random screen of
      // hundreds of megapixels is valid, and the hostile sizes have their own
      // test. Frame sizes and everything else are fair game.
      size_t at = 10 + rng() % (file.size() - 10);
      switch (rng() % 5) {
        case 0: file[at] = uint8_t(rng()); break;
        case 1: file[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 2: file[at] = interesting[rng() % sizeof interesting]; break;
        case 3: file.erase(file.begin() + ptrdiff_t(at)); break;
        case 4: file.insert(file.begin() + ptrdiff_t(at), uint8_t(rng())); break;
      }
    }
    if (rng() % 4 == 0) file.resize(rng() % (file.size() + 1));
    decodeChecked(file);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "variant " << variant;
      return;
    }
  }
}
