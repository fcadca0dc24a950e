#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "fileio/GifTestSupport.h"
#include "fileio/PaletteColors.h"
#include "fileio/PaletteFile.h"
#include "fileio/ValueElements.h"
#include "std_core/ImageFile.h"
#include "std_core/XmlNode.h"
#include "support/AllocationMeter.h"
#include "support/ImageFileWriters.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

using Colors = std::vector<LxRGBColor>;

GrowArray<LxRGBColor> growArrayOf(const Colors& colors) {
  GrowArray<LxRGBColor> list;
  for (const LxRGBColor& c : colors) list.add(c);
  return list;
}

Colors vectorOf(const GrowArray<LxRGBColor>& list) {
  return Colors(list.data, list.data + list.count);
}

const LxRGBColor kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255), kBlack(0, 0, 0),
    kGrey(128, 128, 128);

class PaletteFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    writeText(folder.path(name), text);
    return folder.path(name);
  }
  TempFolder folder;
};

TEST_F(PaletteFileTest, ExportedTreeHasTheDialectLinesAndReadsBack) {
  // The palette export: document > palette > colour list under an unwritten root.
  std::vector<XmlNode> top(1, XmlNode("document", ""));
  top[0].setAttribute("version", "1");
  top[0].children.emplace_back("palette", "");
  writeColorListElement(top[0].children[0], "colors", growArrayOf({kRed}));
  const std::string path = folder.path("red.qbp");
  ASSERT_TRUE(saveXmlFile(top, path));
  EXPECT_EQ(readText(path),
            "<document version=\"1\">\n"
            "  <palette>\n"
            "    <colorlist name=\"colors\">\n"
            "      <color R=\"255.000000\" G=\"0.000000\" B=\"0.000000\" A=\"255.000000\"></color>\n"
            "    </colorlist>\n"
            "  </palette>\n"
            "</document>\n");
  GrowArray<LxRGBColor> colors = growArrayOf({kBlue, kBlue});
  ASSERT_TRUE(readPaletteFile(path, colors));
  EXPECT_EQ(vectorOf(colors), Colors{kRed});
}

TEST_F(PaletteFileTest, ReadsWhatItFindsAndRefusesWhatIsMissing) {
  const std::string colorRed = "<color R=\"255\" G=\"0\" B=\"0\" A=\"255\"></color>";
  const struct {
    const char* what;
    std::string text;
    bool ok;
    Colors colors;  // when ok
  } cases[] = {
      {"version 2", "<document version=\"2\"><palette><colorlist name=\"colors\">" + colorRed +
                        "</colorlist></palette></document>",
       true, {kRed}},
      {"no version, other elements first",
       "<other/><document><x name=\"c\"/><palette><colorlist name=\"other\">" + colorRed +
           "</colorlist><colorlist name=\"colors\">" + colorRed + colorRed +
           "</colorlist></palette></document>",
       true, {kRed, kRed}},
      {"later documents and palettes are not looked at",
       "<document><palette><boolean name=\"colors\" value=\"1\"/></palette>"
       "<palette><colorlist name=\"colors\">" + colorRed + "</colorlist></palette></document>",
       true, {}},
      {"the colors child need not be a colour list",
       "<document><palette><float name=\"colors\" value=\"1\"/></palette></document>", true, {}},
      {"an empty colour list",
       "<document><palette><colorlist name=\"colors\"></colorlist></palette></document>", true, {}},
      {"no palette", "<document><colorlist name=\"colors\">" + colorRed + "</colorlist></document>",
       false, {}},
      {"no child named colors",
       "<document><palette><colorlist name=\"Colors\">" + colorRed +
           "</colorlist><colors/></palette></document>",
       false, {}},
      {"no document", "<Document><palette/></Document>", false, {}},
      {"not XML at all", "\x89PNG garbage", false, {}},
      {"empty file", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GrowArray<LxRGBColor> colors = growArrayOf({kBlue, kWhite});
    EXPECT_EQ(readPaletteFile(write("p.qbp", c.text), colors), c.ok);
    EXPECT_EQ(vectorOf(colors), c.ok ? c.colors : (Colors{kBlue, kWhite}));
  }
  GrowArray<LxRGBColor> colors = growArrayOf({kBlue});
  EXPECT_FALSE(readPaletteFile(folder.path("missing.qbp"), colors));
  EXPECT_EQ(vectorOf(colors), Colors{kBlue});
}

TEST(PaletteColorsTest, CollectsDistinctColoursInOrderOfFirstAppearance) {
  // 1000 red pixels and one blue one, red first in row order.
  IntImage redAndBlue = filledImage(40, 25, RGBA, D8, {255, 0, 0, 255});
  setSamples(redAndBlue, 7, 3, {0, 0, 255, 1});
  // Transparent pixels do not count, whatever their colour.
  IntImage clearPixels = filledImage(3, 2, RGBA, D8, {9, 9, 9, 0});
  setSamples(clearPixels, 2, 1, {0, 0, 255, 255});
  setSamples(clearPixels, 0, 1, {255, 0, 0, 1});
  // An RGB image counts every pixel.
  IntImage rgb(2, 2, RGB, D8);
  setSamples(rgb, 0, 0, {1, 2, 3});
  setSamples(rgb, 1, 0, {0, 0, 0});
  setSamples(rgb, 0, 1, {1, 2, 3});
  setSamples(rgb, 1, 1, {1, 2, 4});
  // 16-bit samples are divided by 257 without rounding.
  IntImage deep(3, 1, RGBA, D16);
  setSamples(deep, 0, 0, {1000, 257 * 255, 0, 65535});
  setSamples(deep, 1, 0, {1000, 65535, 0, 1});
  setSamples(deep, 2, 0, {1001, 65535, 0, 7});
  // A grey image gives grey colours; every pixel counts.
  IntImage grey(2, 1, MONO, D8);
  setSamples(grey, 0, 0, {7});
  setSamples(grey, 1, 0, {200});

  const struct {
    const char* what;
    const IntImage* image;
    Colors colors;
  } cases[] = {
      {"red and blue", &redAndBlue, {kRed, kBlue}},
      {"transparent pixels skipped", &clearPixels, {kRed, kBlue}},
      {"RGB", &rgb, {LxRGBColor(1, 2, 3), kBlack, LxRGBColor(1, 2, 4)}},
      {"16 bits", &deep,
       {LxRGBColor(1000.0f / 257.0f, 255, 0), LxRGBColor(1001.0f / 257.0f, 255, 0)}},
      {"grey", &grey, {LxRGBColor(7, 7, 7), LxRGBColor(200, 200, 200)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GrowArray<LxRGBColor> colors = growArrayOf({kWhite, kWhite, kWhite});
    EXPECT_TRUE(collectImageColors(*c.image, colors));
    EXPECT_EQ(vectorOf(colors), c.colors);
  }
  EXPECT_FLOAT_EQ(1000.0f / 257.0f, 3.8910506f);

  // A 16-bit image of multiples of 257 gives the colours of its 8-bit twin.
  const IntImage twin8 = randomImage(5, 3, RGBA, D8, 11);
  const IntImage twin16 = converted(twin8, RGBA, D16);
  GrowArray<LxRGBColor> from8, from16;
  ASSERT_TRUE(collectImageColors(twin8, from8));
  ASSERT_TRUE(collectImageColors(twin16, from16));
  EXPECT_EQ(vectorOf(from8), vectorOf(from16));
}

TEST(PaletteColorsTest, NoColourLeavesTheListAlone) {
  const IntImage transparent = filledImage(4, 4, RGBA, D8, {255, 255, 255, 0});
  const IntImage empty(0, 0, RGBA, D8);
  IntImage oddDepth = filledImage(2, 2, RGBA, D8, {1, 1, 1, 255});
  oddDepth.bitDepth = 2;  // neither 8 nor 16 bits
  for (const IntImage* image : {&transparent, &empty, static_cast<const IntImage*>(&oddDepth)}) {
    GrowArray<LxRGBColor> colors = growArrayOf({kGrey});
    EXPECT_FALSE(collectImageColors(*image, colors));
    EXPECT_EQ(vectorOf(colors), Colors{kGrey});
  }
  oddDepth.bitDepth = D8;
}

TEST(PaletteColorsTest, PaletteFromAnImageFile) {
  TempFolder folder;
  IntImage image(2, 1, RGBA, D8);
  setSamples(image, 0, 0, {0, 0, 255, 255});
  setSamples(image, 1, 0, {255, 0, 0, 255});
  const std::string path = folder.path("swatch.png");
  ASSERT_TRUE(saveImageFile(path, &image, nullptr, 100.0f));
  GrowArray<LxRGBColor> colors;
  ASSERT_TRUE(paletteFromImageFile(path, colors));
  EXPECT_EQ(vectorOf(colors), (Colors{kBlue, kRed}));
  colors = growArrayOf({kGrey});
  EXPECT_FALSE(paletteFromImageFile(folder.path("none.png"), colors));
  EXPECT_EQ(vectorOf(colors), Colors{kGrey});
}

// Colours of PNG and TIFF pictures are taken row by row as they decode, and
// give what the whole loaded picture gives.
TEST(PaletteColorsTest, RowByRowEqualsTheWholePicture) {
  TempFolder folder;
  const IntImage pattern8 = patternImage(37, 23, RGBA, D8, 11);
  const IntImage pattern16 = patternImage(19, 7, RGB, IntImage::INT_IMG_16, 5);
  const IntImage small = patternImage(9, 5, RGB, D8, 2);
  const struct Case {
    const char* name;
    const IntImage* image;
  } cases[] = {
      {"rgba8.png", &pattern8}, {"rgb16.png", &pattern16}, {"rgba8.tif", &pattern8},
      {"rgb16.tiff", &pattern16}, {"rgb8.tif", &small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSaveOptions deep;
    deep.bitsPerChannel = c.image->bitDepth == IntImage::INT_IMG_16 ? 16 : 8;
    const std::string path = folder.path(c.name);
    ASSERT_TRUE(saveImageFile(path, c.image, &deep, 100.0f));
    IntImage loaded;
    ASSERT_TRUE(loadImageFile(path, &loaded));
    GrowArray<LxRGBColor> expected, got;
    ASSERT_TRUE(collectImageColors(loaded, expected));
    ASSERT_TRUE(paletteFromImageFile(path, got));
    EXPECT_EQ(vectorOf(got), vectorOf(expected));
  }
}

// A 16384 x 16384 1-bit PNG of a few dozen kilobytes holds two colours; they
// are found without the picture ever being held whole.
TEST(PaletteColorsTest, AHugeOneBitPictureIsReadHoldingOneRow) {
  TempFolder folder;
  PngSpec spec;
  spec.width = spec.height = 16384;
  spec.colorType = PNG_COLOR_TYPE_GRAY;
  spec.bitDepth = 1;
  spec.rows.assign(16384, std::vector<uint8_t>(2048, 0));
  spec.rows[9000][100] = 0x10;  // one white pixel
  const std::string path = folder.path("huge.png");
  ASSERT_TRUE(writePngWithLibpng(path, spec));
  spec.rows.clear();
  spec.rows.shrink_to_fit();
  EXPECT_LT(std::filesystem::file_size(path), 100000u);
  GrowArray<LxRGBColor> colors;
  AllocationMeter meter;
  bool tooLarge = true;
  ASSERT_TRUE(paletteFromImageFile(path, colors, &tooLarge));
  EXPECT_LT(meter.peak(), uint64_t(2) << 20);
  EXPECT_FALSE(tooLarge);
  EXPECT_EQ(vectorOf(colors), (Colors{kBlack, kWhite}));
}

// Pictures read whole are refused above the palette's own pixel limit,
// before they are decoded.
TEST(PaletteColorsTest, PicturesReadWholeHaveALowerLimit) {
  TempFolder folder;
  const Bytes big = GifBuilder(8192, 4096, {0xFF0000, 0x0000FF}).image(0, 0, 1, 1, {1}).trailer().bytes;
  const std::string path = folder.path("big.gif");
  writeFileBytes(path, big);
  GrowArray<LxRGBColor> colors = growArrayOf({kGrey});
  bool tooLarge = false;
  AllocationMeter meter;
  EXPECT_FALSE(paletteFromImageFile(path, colors, &tooLarge));
  EXPECT_LT(meter.peak(), uint64_t(1) << 20);
  EXPECT_TRUE(tooLarge);
  EXPECT_EQ(vectorOf(colors), Colors{kGrey});
}

TEST(PaletteColorsTest, NearnessOrder) {
  const LxRGBColor dark(10, 20, 30), darker(5, 5, 5), a(100, 0, 0, 7), b(0, 100, 0),
      c(100, 100, 0);
  const struct {
    const char* what;
    Colors in;
    Colors out;
  } cases[] = {
      {"empty", {}, {}},
      {"one", {kWhite}, {kWhite}},
      {"white, black, grey", {kWhite, kBlack, kGrey}, {kBlack, kGrey, kWhite}},
      {"every colour has a channel at 255: the first starts", {kRed, kWhite}, {kRed, kWhite}},
      {"the same, the other way", {kWhite, kRed}, {kWhite, kRed}},
      {"duplicates end up side by side", {kGrey, kWhite, kBlack, kGrey}, {kBlack, kGrey, kGrey, kWhite}},
      {"darkest by its largest channel", {dark, kWhite, darker}, {darker, dark, kWhite}},
      // From black, (100,0,0) and (0,100,0) are equally near: the earlier wins;
      // alpha is ignored and kept.
      {"ties go to the earliest", {c, a, b, kBlack}, {kBlack, a, c, b}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    const GrowArray<LxRGBColor> in = growArrayOf(t.in);
    EXPECT_EQ(vectorOf(sortPaletteColors(in)), t.out);
    EXPECT_EQ(vectorOf(in), t.in);
  }
}

}  // namespace
