#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/PaletteEdits.h"
#include "fileio/PaletteExport.h"
#include "fileio/PaletteFile.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "support/ColorLists.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

using qbtest::Colors;
using qbtest::listOf;
using qbtest::vectorOf;

// Grey swatches first .. first + count - 1.
Colors greys(int first, int count) {
  Colors out;
  for (int i = 0; i < count; ++i) out.emplace_back(float(first + i), float(first + i), 0.0f);
  return out;
}

Colors concat(Colors a, const Colors& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const LxRGBColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

TEST(PaletteMergeTest, ReplacesOrAppendsAndCuts) {
  const LxRGBColor halfRed(255, 0, 0, 128);
  struct Case {
    const char* name;
    Colors palette, added;
    bool append;
    Colors expected;
  };
  const std::vector<Case> cases = {
      {"replace", {kRed, kGreen}, {kBlue}, false, {kBlue}},
      {"replace with nothing empties", {kRed, kGreen}, {}, false, {}},
      {"append keeps the old order", {kRed, kGreen}, {kBlue}, true, {kRed, kGreen, kBlue}},
      // An old swatch equal to an added colour moves to its new place.
      {"repeated colour moves", {kRed, kGreen, kBlue}, {kGreen, halfRed}, true,
       {kRed, kBlue, kGreen, halfRed}},
      // Exact equality: a different alpha is another colour.
      {"alpha counts", {halfRed}, {kRed}, true, {halfRed, kRed}},
      {"every duplicate goes", {kRed, kGreen, kRed}, {kRed}, true, {kGreen, kRed}},
      {"replace keeps the first 128", {}, greys(0, 130), false, greys(0, 128)},
      // A full palette: nothing new finds room...
      {"full palette keeps its swatches", greys(0, 128), {kRed, kBlue}, true, greys(0, 128)},
      // ...unless k old swatches equal added colours: those leave, and the
      // first k added colours fill the end.
      {"full palette makes room for repeats", greys(0, 128), {kRed, greys(5, 1)[0], kBlue, greys(9, 1)[0]},
       true, concat(concat(concat(greys(0, 5), greys(6, 3)), greys(10, 118)), {kRed, greys(5, 1)[0]})},
      {"100 plus imports takes 28", greys(0, 100), greys(200, 40), true,
       concat(greys(0, 100), greys(200, 28))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GrowArray<LxRGBColor> palette = listOf(c.palette);
    const GrowArray<LxRGBColor> merged = mergePaletteColors(palette, listOf(c.added), c.append, 128);
    EXPECT_EQ(vectorOf(merged), c.expected);
    EXPECT_EQ(vectorOf(palette), c.palette);  // the argument stays
  }
}

TEST(PaletteMergeTest, WholeNumberMatchAndStepping) {
  const GrowArray<LxRGBColor> palette =
      listOf({LxRGBColor(3, 3, 3), LxRGBColor(10.2f, 20.9f, 30.0f, 0), LxRGBColor(10, 20, 30)});
  // Truncation: 10.7 and 10.2 are both 10; alpha is not compared; the first
  // match wins.
  EXPECT_EQ(findPaletteColorByWholeRgb(palette, LxRGBColor(10.7f, 20.1f, 30.99f, 255)), 1);
  EXPECT_EQ(findPaletteColorByWholeRgb(palette, LxRGBColor(3.99f, 3, 3)), 0);
  EXPECT_EQ(findPaletteColorByWholeRgb(palette, LxRGBColor(4, 3, 3)), -1);
  EXPECT_EQ(findPaletteColorByWholeRgb(palette, LxRGBColor(NAN, 3, 3)), -1);
  EXPECT_EQ(findPaletteColorByWholeRgb(GrowArray<LxRGBColor>(), kRed), -1);

  struct Step {
    int found, count;
    bool forward;
    int expected;
  };
  for (const Step& s : std::vector<Step>{{0, 3, true, 1},
                                         {2, 3, true, 0},    // wraps at the end
                                         {0, 3, false, 2},   // and at the start
                                         {1, 3, false, 0},
                                         {-1, 3, true, 0},   // no match: first
                                         {-1, 3, false, 2},  // no match: last
                                         {0, 1, true, 0},
                                         {-1, 0, true, -1},
                                         {-1, 0, false, -1}}) {
    SCOPED_TRACE(std::to_string(s.found) + " of " + std::to_string(s.count));
    EXPECT_EQ(steppedPaletteIndex(s.found, s.count, s.forward), s.expected);
  }
}

class PaletteExportTest : public ::testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(PaletteExportTest, SwatchStripAt8xReadsBackThroughLibpng) {
  // A half-transparent swatch comes out opaque, 200.9 is written as 200.
  const GrowArray<LxRGBColor> colors =
      listOf({LxRGBColor(200.9f, 10, 0), LxRGBColor(0, 128, 255, 127.5f), LxRGBColor(7, 8, 9)});
  const std::string path = folder.path("swatches.png");
  ASSERT_TRUE(writePaletteSwatchImage(path, colors, 8));

  QImageReader reader(QString::fromStdString(path));
  ASSERT_EQ(reader.format(), QByteArray("png"));
  const QImage read = reader.read();
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.size(), QSize(24, 8));
  EXPECT_FALSE(read.hasAlphaChannel());
  const QRgb expected[3] = {qRgb(200, 10, 0), qRgb(0, 128, 255), qRgb(7, 8, 9)};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 24; ++x) ASSERT_EQ(read.pixel(x, y), expected[x / 8]) << x << "," << y;
  }

  IntImage loaded;
  ASSERT_TRUE(loadImageFile(path, &loaded));
  EXPECT_EQ(loaded.width, 24);
  EXPECT_EQ(loaded.height, 8);
  EXPECT_EQ(loaded.getPixelFormat(), IntImage::INT_IMG_RGB);
  EXPECT_EQ(loaded.getBitDepth(), IntImage::INT_IMG_8);
}

TEST_F(PaletteExportTest, StripSizesAndComponentsOutsideTheByteRange) {
  const GrowArray<LxRGBColor> colors = listOf({LxRGBColor(-3, 300, 254.99f), kBlue});
  struct Size {
    int swatch, width, height;
  };
  for (const Size& s : std::vector<Size>{{1, 2, 1}, {8, 16, 8}, {32, 64, 32}}) {
    const IntImage strip = paletteSwatchImage(colors, s.swatch);
    ASSERT_NE(strip.data, nullptr);
    EXPECT_EQ(strip.width, s.width);
    EXPECT_EQ(strip.height, s.height);
    EXPECT_EQ(strip.channels, 3);
    const uint8_t* last = strip.data + strip.sampleOffset(s.swatch - 1, s.swatch - 1);
    EXPECT_EQ(int(last[0]), 0);
    EXPECT_EQ(int(last[1]), 255);
    EXPECT_EQ(int(last[2]), 254);
    const uint8_t* second = strip.data + strip.sampleOffset(s.swatch, 0);
    EXPECT_EQ(int(second[2]), 255);
  }
  EXPECT_EQ(paletteSwatchImage(GrowArray<LxRGBColor>(), 8).data, nullptr);
  EXPECT_EQ(paletteSwatchImage(colors, 0).data, nullptr);
}

TEST_F(PaletteExportTest, PaletteFileRoundTripsAndFailedWritesKeepTheOldFile) {
  const GrowArray<LxRGBColor> colors =
      listOf({LxRGBColor(1.5f, 2.25f, 3.125f, 4.0f), kRed, LxRGBColor(0, 0, 0, 0)});
  const std::string path = folder.path("p.qbp");
  ASSERT_TRUE(writePaletteFile(path, colors));
  GrowArray<LxRGBColor> read;
  ASSERT_TRUE(readPaletteFile(path, read));
  EXPECT_EQ(vectorOf(read), vectorOf(colors));

  // A folder that does not exist takes neither file.
  const std::string missing = folder.path("missing/p");
  EXPECT_FALSE(writePaletteFile(missing + ".qbp", colors));
  EXPECT_FALSE(writePaletteSwatchImage(missing + ".png", colors, 1));
  EXPECT_FALSE(std::filesystem::exists(folder.path("missing")));

  // A PNG that cannot be encoded (an unknown type) leaves the file it was
  // meant to replace as it was, and no temporary file beside it.
  const std::string other = folder.path("keep.zzz");
  writeText(other, "old");
  EXPECT_FALSE(writePaletteSwatchImage(other, colors, 1));
  EXPECT_EQ(readText(other), "old");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // p.qbp and keep.zzz
}

}  // namespace
