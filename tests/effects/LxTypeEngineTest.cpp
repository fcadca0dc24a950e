/*
 * Tests for LxTypeEngine's UTF-8 conversion, measuring, line layout, font-face choice and drawing
 * into 8- and 16-bit images of one, three or four channels. The helpers give the expected values
 * from outside the engine. sansBook and sansEngine open the installed DejaVu Sans Book.
 * quadraticLayout re-measures every wrap candidate, as a reference for layoutLines. renderGlyph
 * asks FreeType directly for a glyph's coverage bytes, so drawn pixels can be predicted one by
 * one. fontCollection splices two font files into one collection file so the face search can be
 * tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

#include "effects/LxTypeEngine.h"
#include "support/FontTestSupport.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

// Every test that uses this fails with the runtime_error's message when the font is not installed,
// instead of going on with a null font.
const qb::InstalledFont& sansBook() {
  const qb::InstalledFont* font = findInstalledFont("DejaVu Sans Book");
  if (!font) throw std::runtime_error("DejaVu Sans Book is not installed");
  return *font;
}

// The engine comes back owned by a unique_ptr; callers bind a reference to it and keep the pointer
// alive for the whole test.
std::unique_ptr<LxTypeEngine> sansEngine(float size) {
  const qb::InstalledFont& font = sansBook();
  auto engine = std::make_unique<LxTypeEngine>(font.path, font.family, font.style);
  engine->size = size;
  return engine;
}

// Word wrap exactly as written: every candidate measured afresh.
std::vector<std::string> quadraticLayout(LxTypeEngine& engine, const std::string& text,
                                         std::vector<float>* widths, float maxWidth) {
  // The scan runs one step past the end (i == n, c = 0) so the last line is always emitted. Break
  // candidates are CR, LF, embedded NUL, space, tab and that end position. Worked example, "alpha
  // beta" with maxWidth = width of "alpha": at the space w fits, so lastBreak = 6. At the end
  // "alpha beta" overflows, so "alpha" is emitted and lineStart = 6. The rescan reaches the end
  // with lastBreak <= lineStart, and "beta" is emitted.
  const std::u32string u = utf8ToUtf32(text);
  const size_t n = u.size();
  std::vector<std::string> lines;
  size_t lineStart = 0, lastBreak = 0;
  float lastWidth = 0.0f;
  for (size_t i = 0; i <= n; ++i) {
    const char32_t c = i < n ? u[i] : 0;
    const bool lineBreak = i < n && (c == 10 || c == 13);
    if (!(lineBreak || i == n || c == 0 || c == 32 || c == 9)) continue;
    // Each candidate measures the whole text from the line start afresh, which is what makes this
    // reference quadratic.
    const float w = engine.measureText(u.substr(lineStart, i - lineStart)).width;
    // A candidate is taken if it fits, or if no break has been recorded since the line began; in
    // that case a word wider than the limit becomes a line of its own.
    if (w <= maxWidth || lastBreak <= lineStart) {
      // A blank, or a NUL inside the text, that still fits only records where the next line would
      // start (one past it) and the width so far; the line goes on.
      if ((c == 32 || c == 9 || (c == 0 && i < n)) && w <= maxWidth) {
        lastBreak = i + 1;
        lastWidth = w;
      } else {
        lines.push_back(utf32ToUtf8(u.substr(lineStart, i - lineStart)));
        widths->push_back(w);
        lastWidth = w;
        // CR followed by LF counts as one break, so the LF is skipped and does not make an extra
        // empty line.
        if (c == 13 && i + 1 < n && u[i + 1] == 10) ++i;
        lineStart = lastBreak = i + 1;
      }
    } else {
      // On overflow the line ends just before the recorded blank, and its width is the one
      // measured when that blank was reached, not a new measurement.
      lines.push_back(utf32ToUtf8(u.substr(lineStart, lastBreak - 1 - lineStart)));
      widths->push_back(lastWidth);
      lineStart = lastBreak;
      // The loop's ++i brings i back to lineStart, so the next line is scanned and measured again
      // from its own start.
      i = lineStart - 1;
    }
  }
  return lines;
}

// One glyph rendered on its own by FreeType at the place the engine draws it:
// bitmap row 0 lands on image row `top`, column 0 on image column `left`.
struct GlyphBytes {
  int left = 0;
  int top = 0;
  int rows = 0;
  int cols = 0;
  std::vector<uint8_t> bytes;
  // Zero outside the bitmap lets tests compare every pixel of the image against this, not only the
  // glyph's box.
  int at(int x, int y) const {  // image coordinates; 0 outside the bitmap
    const int i = y - top, j = x - left;
    if (i < 0 || j < 0 || i >= rows || j >= cols) return 0;
    return bytes[size_t(i) * cols + j];
  }
};

// A fresh FreeType library and face are made and freed on each call. The size goes in 26.6 fixed
// point at 100 dpi; a vertical resolution of 0 takes the horizontal one. The pen's y is flipped
// from image rows (downwards) to FreeType's upward axis, and bitmap_top is flipped back the same
// way. Rows are copied through pitch because a row's storage may be wider than the bitmap.
GlyphBytes renderGlyph(const std::string& path, float size, char32_t c, float x, float y,
                       int imageHeight) {
  GlyphBytes g;
  FT_Library library;
  FT_Face face;
  EXPECT_EQ(0, FT_Init_FreeType(&library));
  EXPECT_EQ(0, FT_New_Face(library, path.c_str(), 0, &face));
  EXPECT_EQ(0, FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64.0f), 100, 0));
  FT_Vector pen{FT_Pos(x * 64.0f), FT_Pos((float(imageHeight) - y) * 64.0f)};
  FT_Set_Transform(face, nullptr, &pen);
  EXPECT_EQ(0, FT_Load_Char(face, c, FT_LOAD_RENDER));
  const FT_Bitmap& b = face->glyph->bitmap;
  EXPECT_EQ(FT_PIXEL_MODE_GRAY, b.pixel_mode);
  g.left = face->glyph->bitmap_left;
  g.top = imageHeight - face->glyph->bitmap_top;
  g.rows = int(b.rows);
  g.cols = int(b.width);
  for (int i = 0; i < g.rows; ++i)
    for (int j = 0; j < g.cols; ++j) g.bytes.push_back(b.buffer[i * b.pitch + j]);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return g;
}

// Big-endian fields of font files.
uint32_t be32(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t(b[o]) << 24 | uint32_t(b[o + 1]) << 16 | uint32_t(b[o + 2]) << 8 | b[o + 3];
}
// Writes v as four big-endian bytes, most significant first, over existing bytes at o.
void putBe32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[o + k] = uint8_t(v >> (24 - 8 * k));
}

// A font collection of whole font files: a 'ttcf' header with one offset per
// font, then each file with its table offsets moved to where it now starts.
std::vector<uint8_t> fontCollection(const std::vector<std::vector<uint8_t>>& files) {
  // The header is 12 bytes: the tag, version 1.0 and the font count, followed by one 32-bit offset
  // per font, all zero until filled in below.
  std::vector<uint8_t> out(12 + 4 * files.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  putBe32(out, 4, 0x00010000);
  putBe32(out, 8, uint32_t(files.size()));
  for (size_t f = 0; f < files.size(); ++f) {
    while (out.size() % 4) out.push_back(0);
    const uint32_t base = uint32_t(out.size());
    putBe32(out, 12 + 4 * f, base);
    std::vector<uint8_t> file = files[f];
    // numTables sits at bytes 4–5 of each font's offset table. Its 16-byte table records start at
    // byte 12, with the offset field 8 bytes in. Offsets that counted from the font file's start
    // must count from the collection's start. For example, a table at 300 in a font placed at 2000
    // becomes 2300.
    const int tables = file[4] << 8 | file[5];
    for (int t = 0; t < tables; ++t) {
      const size_t record = 12 + 16 * size_t(t);
      putBe32(file, record + 8, be32(file, record + 8) + base);
    }
    out.insert(out.end(), file.begin(), file.end());
  }
  return out;
}

}  // namespace

// Well-formed input decodes exactly. Each malformed sequence, including overlong forms, surrogates
// and values above U+10FFFF, becomes U+FFFD, and a truncated sequence gives one replacement per
// byte read.
TEST(Utf8Conversion, DecodesAndReplacesInvalidForms) {
  struct Case {
    std::string utf8;
    std::u32string utf32;
  } cases[] = {
      {"", U""},
      {"Az", U"Az"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"\xEF\xBB\xBFx", U"\uFEFFx"},              // byte-order mark kept
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
      {"\x80x", U"\uFFFDx"},                      // stray continuation byte
      {"\xC3x", U"\uFFFDx"},                      // cut short
      {"\xE2\x82", U"\uFFFD\uFFFD"},              // cut short at the end
      {"\xC0\xAF", U"\uFFFD"},                    // overlong '/'
      {"\xE0\x80\xAF", U"\uFFFD"},                // overlong, three bytes
      {"\xED\xA0\x80", U"\uFFFD"},                // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},            // above U+10FFFF
      {"\xFF\xFEz", U"\uFFFD\uFFFDz"},            // bytes that start no form
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.utf32, utf8ToUtf32(c.utf8)) << c.utf8;
  }
  // The reverse check only takes cases without U+FFFD, since replaced input cannot be recovered.
  for (const Case& c : cases)
    if (c.utf32.find(0xFFFD) == std::u32string::npos) {
      EXPECT_EQ(c.utf8, utf32ToUtf8(c.utf32));
    }
  // Code points above U+10FFFF and lone surrogates are each written as the three-byte replacement
  // character.
  EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD", utf32ToUtf8(std::u32string{0x110000, 0xD800}));
}

// Building the engine with a missing path opens nothing; the checks after the empty operations
// show that empty text never triggers a load.
TEST(LxTypeEngine, DefaultsAndEmptyText) {
  LxTypeEngine engine("/no/such/font.ttf", "Family", "Style");
  EXPECT_FALSE(engine.libraryReady);
  EXPECT_FALSE(engine.faceReady);
  EXPECT_EQ("/no/such/font.ttf", engine.path);
  EXPECT_EQ(0.0, engine.rotation);
  EXPECT_EQ(50.0f, engine.size);
  EXPECT_EQ(DoubleColor(1, 1, 1, 1), engine.color);

  // Nothing is loaded for empty text, so no message either.
  testing::internal::CaptureStdout();
  const LxTypeEngine::Extent e = engine.measureText(U"");
  std::vector<float> widths;
  const std::vector<std::string> lines = engine.layoutLines("", &widths, 100.0f);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(0.0f, e.width);
  EXPECT_EQ(0.0f, e.height);
  // Empty text still lays out as one empty line of width 0.
  EXPECT_EQ(std::vector<std::string>{""}, lines);
  EXPECT_EQ(std::vector<float>{0.0f}, widths);
  EXPECT_FALSE(engine.libraryReady);
}

TEST(LxTypeEngine, MeasureEndsAtTheInkOfTheLastGlyph) {
  const auto owner = sansEngine(24.0f);
  LxTypeEngine& engine = *owner;
  auto width = [&](const char32_t* text) { return engine.measureText(text).width; };
  const LxTypeEngine::Extent ab = engine.measureText(U"ab");
  EXPECT_GT(ab.width, 10.0f);
  EXPECT_GT(ab.height, 10.0f);
  // A space between two letters counts its advance; a trailing one has no ink
  // and adds nothing but the small right-side bearing of the "b" before it.
  const float space = width(U"a a") - width(U"aa");
  EXPECT_GT(space, 4.0f);
  EXPECT_LT(width(U"ab ") - ab.width, space / 2);
  // Once one trailing space is present, a second adds exactly its advance; the comparison is
  // exact, not approximate.
  EXPECT_EQ(space, width(U"ab  ") - width(U"ab "));
  // Only the last glyph's bearing comes off.
  EXPECT_GE(ab.width, width(U"a") + width(U"b"));
  // The height does not depend on letter order, only on which glyphs are present.
  EXPECT_EQ(ab.height, engine.measureText(U"ba").height);
  // "p" reaches below the baseline, so the height grows.
  EXPECT_GT(engine.measureText(U"ap").height, engine.measureText(U"a").height);
}

// LF, CR LF and lone CR must give identical lines and identical widths; a very large limit keeps
// wrapping out of it.
TEST(LxTypeEngine, LineBreaksSplitAlike) {
  const auto owner = sansEngine(20.0f);
  LxTypeEngine& engine = *owner;
  std::vector<float> lfWidths;
  const std::vector<std::string> lf = engine.layoutLines("one two\nthree\n\nfour", &lfWidths, 1e6f);
  EXPECT_EQ((std::vector<std::string>{"one two", "three", "", "four"}), lf);
  for (const char* text : {"one two\r\nthree\r\n\r\nfour", "one two\rthree\r\rfour",
                           "one two\r\nthree\r\rfour"}) {
    std::vector<float> widths;
    EXPECT_EQ(lf, engine.layoutLines(text, &widths, 1e6f)) << text;
    EXPECT_EQ(lfWidths, widths);
  }
  EXPECT_EQ(engine.measureText(U"one two").width, lfWidths[0]);
  EXPECT_EQ(0.0f, lfWidths[2]);

  // A trailing break leaves an empty last line; a lone CR LF is two empty lines.
  EXPECT_EQ((std::vector<std::string>{"end", ""}), engine.layoutLines("end\r\n", nullptr, 1e6f));
  EXPECT_EQ((std::vector<std::string>{"", ""}), engine.layoutLines("\r\n", nullptr, 1e6f));
}

// The limits are set from measured widths so each case sits exactly at, just under or well under a
// fit.
TEST(LxTypeEngine, WordWrap) {
  const auto owner = sansEngine(20.0f);
  LxTypeEngine& engine = *owner;
  const float wordA = engine.measureText(U"alpha").width;
  const float wordB = engine.measureText(U"beta").width;
  const float both = engine.measureText(U"alpha beta").width;
  const float alphaSpace = engine.measureText(U"alpha ").width;
  const float spaceBeta = engine.measureText(U" beta").width;
  ASSERT_LT(wordA, both);

  struct Case {
    const char* text;
    float maxWidth;
    std::vector<std::string> lines;
    std::vector<float> widths;
  } cases[] = {
      // Fits the first word but not both: one word per line, each measured.
      {"alpha beta", wordA, {"alpha", "beta"}, {wordA, wordB}},
      // A line exactly as wide as the limit fits.
      {"alpha beta", both, {"alpha beta"}, {both}},
      // Width 0: one line per word.
      {"alpha beta alpha", 0.0f, {"alpha", "beta", "alpha"}, {wordA, wordB, wordA}},
      // A word wider than the limit is a line of its own.
      {"alpha beta", wordB, {"alpha", "beta"}, {wordA, wordB}},
      // Blanks other than the break where the line ends stay in the line.
      {"alpha  beta", alphaSpace, {"alpha ", "beta"}, {alphaSpace, wordB}},
      {"alpha  beta", wordA, {"alpha", " beta"}, {wordA, spaceBeta}},
      {"alpha\tbeta", wordA, {"alpha", "beta"}, {wordA, wordB}},
  };
  for (const Case& c : cases) {
    std::vector<float> widths;
    EXPECT_EQ(c.lines, engine.layoutLines(c.text, &widths, c.maxWidth)) << c.text;
    EXPECT_EQ(c.widths, widths) << c.text;
  }
}

// Random text, sizes and limits must give the same lines and widths from layoutLines as from the
// re-measuring reference above. The mix includes multi-byte letters, doubled blanks, every break
// form and embedded NULs.
TEST(LxTypeEngine, LinearLayoutEqualsMeasuringEveryCandidate) {
  const auto owner = sansEngine(18.0f);
  LxTypeEngine& engine = *owner;
  std::mt19937 rng(7);
  const std::vector<std::string> pieces = {"a", "W", "i", "m", "\xC3\xA9", "\xE2\x82\xAC", "."};
  const std::vector<std::string> separators = {" ", "  ", "\t", "\n", "\r", "\r\n",
                                               std::string(1, '\0')};
  for (int round = 0; round < 60; ++round) {
    // Sizes run from 8 to 37 in whole steps.
    engine.size = float(8 + rng() % 30);
    std::string text;
    const int words = int(rng() % 25);
    for (int w = 0; w < words; ++w) {
      const int letters = 1 + int(rng() % 9);
      for (int l = 0; l < letters; ++l) text += pieces[rng() % pieces.size()];
      // Five times in eight the separator is a single space; otherwise one of the seven separators
      // is drawn at random, space included.
      text += separators[rng() % 8 < 5 ? 0 : rng() % separators.size()];
    }
    // Limits of 0 to 399 range from one word per line to whole texts on one line.
    const float maxWidth = float(rng() % 400);
    std::vector<float> expectedWidths, widths;
    const std::vector<std::string> expected =
        quadraticLayout(engine, text, &expectedWidths, maxWidth);
    EXPECT_EQ(expected, engine.layoutLines(text, &widths, maxWidth)) << round;
    EXPECT_EQ(expectedWidths, widths) << round;
  }
}

TEST(LxTypeEngine, FaceSearchInACollection) {
  const qb::InstalledFont& sans = sansBook();
  const qb::InstalledFont* serif = findInstalledFont("DejaVu Serif Book");
  ASSERT_NE(nullptr, serif);
  TempFolder folder;
  const std::string path = folder.path("pair.ttc");
  // The collection holds Sans as face 0 and Serif as face 1.
  writeFileBytes(path, fontCollection({readFileBytes(sans.path), readFileBytes(serif->path)}));

  struct Case {
    const char* family;
    const char* style;
    long faceIndex;
    const char* openedFamily;
  } cases[] = {
      {"DejaVu Serif", "Book", 1, "DejaVu Serif"},
      {"DejaVu Sans", "Book", 0, "DejaVu Sans"},
      {"DejaVu Serif", "Bold", 0, "DejaVu Sans"},  // no such style: face 0
      {"", "", 0, "DejaVu Sans"},
  };
  // The face whose family and style both match is opened; when none match, face 0 is used.
  for (const Case& c : cases) {
    LxTypeEngine engine(path, c.family, c.style);
    engine.loadFont();
    ASSERT_TRUE(engine.faceReady) << c.family;
    EXPECT_EQ(c.faceIndex, engine.face->face_index) << c.family << " " << c.style;
    EXPECT_STREQ(c.openedFamily, engine.face->family_name);
  }

  // Changed names close the face; the next operation opens the new one.
  LxTypeEngine engine(path, "DejaVu Sans", "Book");
  engine.loadFont();
  engine.setFont(path, "DejaVu Serif", "Book");
  EXPECT_FALSE(engine.faceReady);
  EXPECT_GT(engine.measureText(U"x").width, 0.0f);
  EXPECT_EQ(1, engine.face->face_index);
}

// A file that is not a font is reported on every attempt: two draws and one measure give three
// identical lines on stdout. The image is left alone, the library stays up and the face is never
// ready.
TEST(LxTypeEngine, UnreadableFontDrawsNothingAndSaysSoEveryTime) {
  TempFolder folder;
  const std::string path = folder.path("broken.ttf");
  writeText(path, "not a font");
  LxTypeEngine engine(path, "DejaVu Sans", "Book");
  IntImage image = filledImage(20, 20, RGBA, D8, {1, 2, 3, 255});
  const IntImage before = image;
  testing::internal::CaptureStdout();
  engine.drawTextRGBA8(image.data, 20, 20, 4, 255, "Hi", true, 2.0f, 15.0f);
  engine.drawTextRGBA8(image.data, 20, 20, 4, 255, "Hi", true, 2.0f, 15.0f);
  const LxTypeEngine::Extent e = engine.measureText(U"Hi");
  const std::string message = "LxTypeEngine couldn't initialize font " + path + "\n";
  EXPECT_EQ(message + message + message, testing::internal::GetCapturedStdout());
  EXPECT_TRUE(sameImage(before, image));
  EXPECT_EQ(0.0f, e.width);
  EXPECT_TRUE(engine.libraryReady);
  EXPECT_FALSE(engine.faceReady);
}

// The reference glyph is rendered once per test at fractional coordinates, so the engine's
// sub-pixel placement must match FreeType's.
class LxTypeEngineDrawing : public testing::Test {
 protected:
  static constexpr int W = 40;
  static constexpr int H = 40;
  static constexpr float kSize = 24.0f;
  static constexpr float kX = 5.5f;
  static constexpr float kY = 30.25f;

  void SetUp() override { glyph = renderGlyph(sansBook().path, kSize, U'@', kX, kY, H); }

  // Draws "@" at the fixed place with the given colour and edge mode.
  void draw(IntImage& image, DoubleColor color, bool antiAliasing) {
    // Each draw uses a new engine, so no state carries over from an earlier draw.
    const auto owner = sansEngine(kSize);
  LxTypeEngine& engine = *owner;
    engine.color = color;
    // The maximum sample value passed matches the image depth: 255 for 8 bits, 65535 for 16.
    if (image.bitDepth == D8)
      engine.drawTextRGBA8(image.data, image.width, image.height, image.channels, 255, "@",
                           antiAliasing, kX, kY);
    else
      engine.drawTextRGBA16(image.data16(), image.width, image.height, image.channels, 65535,
                            "@", antiAliasing, kX, kY);
  }

  // Pixels whose glyph byte exceeds 127 hold `covered`; all others are as before.
  void expectHardEdges(const IntImage& before, const IntImage& image, const Samples& covered) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Samples expected = glyph.at(x, y) > 127 ? covered : samplesAt(before, x, y);
        ASSERT_EQ(expected, samplesAt(image, x, y)) << x << "," << y;
      }
  }

  GlyphBytes glyph;
};

TEST_F(LxTypeEngineDrawing, HardEdgesSetExactlyTheStronglyCoveredPixels) {
  int partial = 0;
  // More than ten partly covered bytes are required, so the 127 threshold is actually exercised
  // and not just full and empty coverage.
  for (uint8_t b : glyph.bytes) partial += b > 0 && b < 255;
  ASSERT_GT(partial, 10);

  // The run with one pixel at alpha 254 makes the image not wholly opaque, and the covered pixels
  // must still come out exactly the same.
  for (bool oneTranslucentPixel : {false, true}) {
    IntImage image = filledImage(W, H, RGBA, D8, {10, 20, 30, 255});
    if (oneTranslucentPixel) setSamples(image, 0, 0, {10, 20, 30, 254});
    const IntImage before = image;
    draw(image, {1, 1, 1, 1}, false);
    expectHardEdges(before, image, {255, 255, 255, 255});
  }
  // Half-opaque hard-edged text mixes the strongly covered pixels half way.
  IntImage image = filledImage(W, H, RGBA, D8, {10, 20, 30, 255});
  const IntImage before = image;
  draw(image, {1, 0.5, 0, 0.5}, false);
  // With colour (1, 0.5, 0) at alpha 0.5 over (10, 20, 30): red is 5 + 127.5 = 132.5, giving 132;
  // green is 10 + 63.75, giving 73; blue is 15; alpha stays 255.
  expectHardEdges(before, image,
                  {int(0.5 * 10 + 0.5 * 255.0 * 1.0), int(0.5 * 20 + 0.5 * 255.0 * 0.5),
                   int(0.5 * 30 + 0.5 * 255.0 * 0.0), 255});
}

// The effective alpha is the colour's alpha times the glyph's coverage byte over 255. Results are
// truncated toward zero.
TEST_F(LxTypeEngineDrawing, SmoothEdgesBlendPartialCoverage) {
  const DoubleColor color(0.2, 0.6, 0.9, 0.8);
  const double colour[3] = {color.r, color.g, color.b};
  // Opaque: the colour samples mix and alpha stays.
  {
    IntImage image = patternImage(W, H, RGBA, D8);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) image.data[image.sampleOffset(x, y) + 3] = 255;
    const IntImage before = image;
    draw(image, color, true);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Samples expected = samplesAt(before, x, y);
        const double a = color.a * (glyph.at(x, y) / 255.0);
        for (int k = 0; k < 3; ++k)
          expected[k] = int((1.0 - a) * expected[k] + a * 255.0 * colour[k]);
        ASSERT_EQ(expected, samplesAt(image, x, y)) << x << "," << y;
      }
  }
  // Not opaque: straight-alpha over.
  {
    const IntImage before = patternImage(W, H, RGBA, D8, 3);
    IntImage image = before;
    draw(image, color, true);
    int blended = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Samples expected = samplesAt(before, x, y);
        const double a = color.a * (glyph.at(x, y) / 255.0);
        if (a > 0.0) {
          // Straight-alpha over: with destination alpha d = 0.5 and a = 0.5, outA = 0.75, and each
          // colour is the weighted sum divided by outA.
          const double d = expected[3] / 255.0;
          const double outA = d + a - d * a;
          for (int k = 0; k < 3; ++k)
            expected[k] = int(((d * (1.0 - a)) * expected[k] / 255.0 + a * colour[k]) * 255.0 / outA);
          expected[3] = int(outA * 255.0);
          ++blended;
        }
        ASSERT_EQ(expected, samplesAt(image, x, y)) << x << "," << y;
      }
    // At least 50 blended pixels confirm the glyph actually overlapped the translucent pattern.
    EXPECT_GT(blended, 50);
  }
}

TEST_F(LxTypeEngineDrawing, SixteenBitAndOneChannelImages) {
  {
    IntImage image = filledImage(W, H, RGBA, D16, {1000, 2000, 3000, 65535});
    const IntImage before = image;
    draw(image, {1, 1, 1, 1}, false);
    expectHardEdges(before, image, {65535, 65535, 65535, 65535});
  }
  {
    // Not opaque at 16 bits: fully covered pixels take the colour at full alpha.
    IntImage image = filledImage(W, H, RGBA, D16, {1000, 2000, 3000, 0});
    draw(image, {0.5, 0.25, 1, 1}, false);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (glyph.at(x, y) > 127) {
          // At 16 bits, 0.5 × 65535 = 32767.5 truncates to 32767 and 0.25 × 65535 to 16383; alpha
          // becomes full even over alpha 0.
          ASSERT_EQ((Samples{32767, 16383, 65535, 65535}), samplesAt(image, x, y));
        }
  }
  for (int depth : {D8, D16}) {
    // One channel receives the red component; three channels never touch a fourth.
    for (int format : {MONO, RGB}) {
      // A one-channel image keeps only the red term of the expected samples; a three-channel one
      // keeps all three and has no fourth to touch.
      IntImage image = filledImage(W, H, format, depth, {7, 7, 7});
      draw(image, {0.5, 0.0, 1.0, 1}, true);
      const double M = fullScale(depth);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const double a = glyph.at(x, y) / 255.0;
          Samples expected = {int((1.0 - a) * 7 + a * M * 0.5), int((1.0 - a) * 7 + a * M * 0.0),
                              int((1.0 - a) * 7 + a * M * 1.0)};
          expected.resize(size_t(image.channels));
          ASSERT_EQ(expected, samplesAt(image, x, y)) << format << " " << depth;
        }
    }
  }
}

// Each place either reaches into the 20 × 30 image or lies wholly outside it. The last place uses
// coordinates of a few billion, which must be clipped without drawing anything.
TEST(LxTypeEngine, GlyphsBeyondTheEdgesAreClipped) {
  const auto owner = sansEngine(40.0f);
  LxTypeEngine& engine = *owner;
  struct Place {
    float x, y;
    bool reaches;
  } places[] = {
      {-20.0f, 20.0f, true},  {-200.0f, 20.0f, false}, {10.0f, 60.0f, true},
      {10.0f, 200.0f, false}, {10.0f, 5.0f, true},     {10.0f, -100.0f, false},
      {12.0f, 20.0f, true},   {400.0f, 20.0f, false},  {-3e9f, 3e9f, false},
  };
  for (const Place& p : places) {
    IntImage image = filledImage(20, 30, RGBA, D8, {0, 0, 0, 255});
    const IntImage before = image;
    engine.drawTextRGBA8(image.data, 20, 30, 4, 255, "gW", true, p.x, p.y);
    EXPECT_EQ(p.reaches, !sameImage(before, image)) << p.x << "," << p.y;
  }
}

TEST(LxTypeEngine, UndrawableSizesDrawAndMeasureNothing) {
  const auto owner = sansEngine(12.0f);
  LxTypeEngine& engine = *owner;
  // Zero, negative, tiny, NaN, infinite and oversized sizes all draw nothing, measure 0 and lay
  // out as one line of width 0.
  for (float size : {0.0f, -5.0f, 0.01f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity(), 1e9f, 11800.0f}) {
    engine.size = size;
    IntImage image = filledImage(16, 16, RGBA, D8, {0, 0, 0, 255});
    const IntImage before = image;
    engine.drawTextRGBA8(image.data, 16, 16, 4, 255, "W", true, 0.0f, 15.0f);
    EXPECT_TRUE(sameImage(before, image)) << size;
    EXPECT_EQ(0.0f, engine.measureText(U"W").width) << size;
    EXPECT_EQ(std::vector<float>(1, 0.0f), [&] {
      std::vector<float> w;
      engine.layoutLines("W", &w, 100.0f);
      return w;
    }()) << size;
  }
  // The largest em still drawn.
  engine.size = 11796.0f;
  EXPECT_GT(engine.measureText(U".").width, 0.0f);
}

TEST(LxTypeEngine, KeptOpacityCountMatchesScanning) {
  const qb::InstalledFont& font = sansBook();
  IntImage scanned = filledImage(60, 40, RGBA, D8, {50, 60, 70, 255});
  // Every third pixel of row 20 gets alpha 100: x = 0, 3, …, 57, which is 20 pixels.
  for (int x = 0; x < 60; ++x) setSamples(scanned, x, 20, {50, 60, 70, x % 3 ? 255 : 100});
  IntImage counted = scanned;
  int64_t count = LxTypeEngine::countNonOpaquePixels(counted.data, 60, 40, 4, 255);
  EXPECT_EQ(20, count);
  LxTypeEngine a(font.path, font.family, font.style), b(font.path, font.family, font.style);
  a.size = b.size = 20.0f;
  a.color = b.color = DoubleColor(0.3, 0.7, 0.1, 0.6);
  const char* lines[] = {"Hello", "World", "again"};
  for (int k = 0; k < 3; ++k) {
    a.drawTextRGBA8(scanned.data, 60, 40, 4, 255, lines[k], true, 2.0f, 14.0f + 12.0f * k);
    // Engine b is handed the running count to update as it draws, while engine a draws the same
    // lines without one. After each line the count must equal a fresh scan, and both images must
    // match.
    b.drawTextRGBA8(counted.data, 60, 40, 4, 255, lines[k], true, 2.0f, 14.0f + 12.0f * k, &count);
    EXPECT_EQ(LxTypeEngine::countNonOpaquePixels(counted.data, 60, 40, 4, 255), count);
  }
  EXPECT_TRUE(sameImage(scanned, counted));
}

TEST(LxTypeEngine, ReusedGlyphsDrawAsFreshlyRendered) {
  // One engine renders every glyph anew; the other reuses a glyph rendered at
  // the same position within a pixel. Same pixels, same measures, through
  // every blend path, sizes, rotations, fonts and places half off the image.
  const qb::InstalledFont& sans = sansBook();
  const qb::InstalledFont* serif = findInstalledFont("DejaVu Serif Book");
  LxTypeEngine reused(sans.path, sans.family, sans.style);
  LxTypeEngine fresh(sans.path, sans.family, sans.style);
  // With reuse off, every glyph is rendered anew, which gives the reference images.
  fresh.reuseGlyphs = false;
  std::mt19937 rng(21);
  const std::u32string alphabet = U"LoremIpsum gW@.,xyz\u00e9\u0416\u2603";
  auto randomText = [&] {
    std::u32string text;
    const int length = 1 + int(rng() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    return utf32ToUtf8(text);
  };
  struct Case {
    const char* name;
    int channels;
    int depth;
    bool partlyTransparent;
    bool antiAliasing;
    double opacity;
    double rotation;
    float size;
    bool serifFont;
  } cases[] = {
      {"hard edges, opaque, full opacity", 4, 8, false, false, 1.0, 0.0, 23.3f, false},
      {"hard edges, opaque, part opacity", 4, 8, false, false, 0.6, 0.0, 17.0f, false},
      {"smooth edges, opaque", 4, 8, false, true, 1.0, 0.0, 31.7f, false},
      {"smooth edges, partly transparent", 4, 8, true, true, 0.8, 0.0, 19.0f, false},
      {"hard edges, partly transparent", 4, 8, true, false, 1.0, 0.0, 12.0f, false},
      {"rotated", 4, 8, false, true, 1.0, 30.0, 22.0f, false},
      {"other font", 4, 8, false, false, 1.0, 0.0, 26.0f, true},
      {"three channels", 3, 8, false, false, 1.0, 0.0, 15.5f, false},
      {"one channel", 1, 8, false, true, 0.7, 0.0, 20.0f, false},
      {"sixteen bits", 4, 16, true, true, 0.9, 0.0, 18.0f, false},
      {"small hard edges", 4, 8, false, false, 1.0, 0.0, 6.0f, false},
      {"large hard edges", 4, 8, false, false, 1.0, 0.0, 60.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The serif case is skipped when that font is not installed; all other cases run on Sans.
    if (c.serifFont && !serif) continue;
    const qb::InstalledFont& font = c.serifFont ? *serif : sans;
    for (LxTypeEngine* engine : {&reused, &fresh}) {
      engine->setFont(font.path, font.family, font.style);
      engine->size = c.size;
      engine->rotation = c.rotation;
      engine->color = DoubleColor(0.9, 0.3, 0.6, c.opacity);
    }
    const int w = 131, h = 61;
    IntImage a = filledImage(w, h, c.channels == 4 ? RGBA : c.channels == 3 ? RGB : MONO,
                             c.depth == 8 ? D8 : D16, {40, 90, 140, 255});
    if (c.partlyTransparent)
      for (int x = 0; x < w; ++x) setSamples(a, x, h / 2, {40, 90, 140, x % 4 ? 255 : 30});
    IntImage b = a;
    for (int line = 0; line < 6; ++line) {
      // The first line wholly inside, with long runs of covered samples.
      const std::string text = line == 0 ? "L_W" : randomText();
      // x runs from −30 to just under 90 and y from −5 to just under 75, so many lines hang off an
      // edge of the 131 × 61 image.
      const float x = line == 0 ? 1.5f : -30.0f + float(rng() % 12000) / 100.0f;
      const float y = line == 0 ? 50.25f : -5.0f + float(rng() % 8000) / 100.0f;
      if (c.depth == 8) {
        reused.drawTextRGBA8(a.data, w, h, c.channels, 255, text, c.antiAliasing, x, y);
        fresh.drawTextRGBA8(b.data, w, h, c.channels, 255, text, c.antiAliasing, x, y);
      } else {
        reused.drawTextRGBA16(a.data16(), w, h, c.channels, 65535, text, c.antiAliasing, x, y);
        fresh.drawTextRGBA16(b.data16(), w, h, c.channels, 65535, text, c.antiAliasing, x, y);
      }
      ASSERT_TRUE(sameImage(a, b)) << "line " << line << " \"" << text << "\" at " << x << "," << y;
      const std::u32string probe = utf8ToUtf32(randomText());
      // Widths from both engines must also match exactly on random text, reuse or not.
      EXPECT_EQ(reused.measureText(probe).width, fresh.measureText(probe).width);
    }
  }
}
