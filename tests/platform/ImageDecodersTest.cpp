/*
 * Tests of the image loaders. Each test builds PNG, TIFF, BMP, GIF or JPEG files, either with the
 * format's own library through the support writers or from hand-made bytes, works out the image
 * each file must load as, and compares the two with sameImage. The `loaded` and `refused` helpers
 * wrap loadImageFile. `pngCase` turns one table row into a PngSpec and the expected image in a
 * single pass. `tiffRowsImage` rebuilds a picture from qb::readTiffRows so the row reader can be
 * checked against whole-file loads. The last section writes hostile and cut-short files and
 * requires that they are refused quickly and leave the target image untouched.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ImageCodecs.h"
#include "platform/StraightAlpha.h"
#include "platform/TiffCodec.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "support/EmbeddedProfiles.h"
#include "support/ImageFileWriters.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

// Loads the file, expecting success.
IntImage loaded(const std::string& path) {
  IntImage image;
  // EXPECT rather than ASSERT, so a failed load records the path and still returns the default
  // image; the caller's comparison then fails as well.
  EXPECT_TRUE(loadImageFile(path, &image)) << path;
  return image;
}

// The file fails to load and leaves the image alone.
::testing::AssertionResult refused(const std::string& path) {
  // A non-empty starting image, so any write into it by a failing loader shows up as a change.
  const IntImage before = patternImage(3, 2, RGBA, D8);
  IntImage image = before;
  if (loadImageFile(path, &image)) return ::testing::AssertionFailure() << "loaded";
  if (!sameImage(image, before)) return ::testing::AssertionFailure() << "image changed";
  return ::testing::AssertionSuccess();
}

// Most significant byte first, as PNG stores 16-bit samples: 0x1234 gives 0x12 then 0x34.
void put16BE(std::vector<uint8_t>& row, int v) {
  row.push_back(uint8_t(v >> 8));
  row.push_back(uint8_t(v));
}

// Stored sample k of pixel i at `bits`: differs between neighbours.
int storedSample(int i, int k, int bits) {
  // Masking keeps the value inside the depth. For pixel 1, sample 0: v = 50, which gives 50 at 8
  // bits, 50 & 15 = 2 at 4 bits, and 50 x 1031 & 0xFFFF = 51550 at 16 bits. At 1 bit it alternates
  // from pixel to pixel.
  const int v = i * 37 + k * 71 + 13;
  return bits == 16 ? (v * 1031) & 0xFFFF : v & ((1 << bits) - 1);
}

// One row of a PNG table case: the file's layout and what it must load as.
struct PngRow {
  const char* name;
  int colorType, bitDepth;
  // A tRNS colour key. Pixels 0 and 7 are given pixel 0's stored samples, so they equal the key
  // and must load fully transparent.
  bool key;
};

// Builds the file and the image it must load as.
PngSpec pngCase(const PngRow& c, IntImage* expected) {
  // A width of 5 leaves rows below 8 bits short of a whole byte: 5 bits at depth 1, 20 bits at
  // depth 4. This exercises the padding step at the end of each row.
  const int w = 5, h = 3;
  PngSpec spec;
  spec.width = w, spec.height = h, spec.colorType = c.colorType, spec.bitDepth = c.bitDepth;
  const bool deep = c.bitDepth == 16;
  const int full = deep ? 65535 : 255;
  const bool color = c.colorType & PNG_COLOR_MASK_COLOR;
  const bool palette = c.colorType == PNG_COLOR_TYPE_PALETTE;
  // Palette files always carry a non-empty paletteAlpha, so they are expected as RGBA, like key
  // and alpha colour types.
  const bool alpha = (c.colorType & PNG_COLOR_MASK_ALPHA) || c.key || palette;
  // Samples stored per pixel: 1 index for palette, 1 for grey, 2 for grey+alpha, 3 for RGB, 4 for
  // RGBA.
  const int stored = palette ? 1 : (color ? 3 : 1) + ((c.colorType & PNG_COLOR_MASK_ALPHA) ? 1 : 0);
  if (palette) {
    // 2^depth entries. The uint8_t casts wrap for larger indices (i = 255 gives 255 x 50 mod 256).
    for (int i = 0; i < (1 << c.bitDepth); ++i)
      spec.palette.push_back({uint8_t(i * 50), uint8_t(255 - i * 30), uint8_t(i * 7)});
    spec.paletteAlpha = {0, 128, 255 - 3};  // the rest opaque
    spec.paletteAlpha.resize(std::min<size_t>(3, spec.palette.size()));
  }
  *expected = IntImage(w, h, alpha ? RGBA : RGB, deep ? D16 : D8);
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row;
    // Sub-byte samples collect here from the high bit down until a full byte is ready.
    uint32_t packed = 0;
    int packedBits = 0;
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      int s[4];
      for (int k = 0; k < stored; ++k) s[k] = storedSample(i, k, c.bitDepth);
      // Pixel 7 is x = 2 on the second row, so the key is hit on two rows.
      if (c.key && (i == 0 || i == 7)) {
        for (int k = 0; k < stored; ++k) s[k] = storedSample(0, k, c.bitDepth);
      }
      for (int k = 0; k < stored; ++k) {
        if (c.bitDepth == 16) {
          put16BE(row, s[k]);
        } else if (c.bitDepth == 8) {
          row.push_back(uint8_t(s[k]));
        } else {
          // At depth 2 the samples 1, 3, 0, 2 build 01 11 00 10, which is one byte, 0x72.
          packed = packed << c.bitDepth | uint32_t(s[k]);
          packedBits += c.bitDepth;
          // 8 is a multiple of 1, 2 and 4, so packedBits reaches exactly 8 and never passes it.
          if (packedBits == 8) row.push_back(uint8_t(packed)), packed = 0, packedBits = 0;
        }
      }
      Samples out;
      if (palette) {
        // The stored sample is the palette index; the expected colour is that entry, with its tRNS
        // alpha or 255.
        const png_color& e = spec.palette[size_t(s[0])];
        out = {e.red, e.green, e.blue,
               s[0] < int(spec.paletteAlpha.size()) ? spec.paletteAlpha[size_t(s[0])] : 255};
      } else {
        // Grey of fewer than 8 bits widens by bit replication: v x 255 / (2^d - 1).
        const auto widen = [&](int v) {
          // The division is exact because 255 / (2^d - 1) is 255, 85 or 17 for d = 1, 2 or 4. At 2
          // bits, 2 widens to 170; at 4 bits, 13 widens to 221.
          return c.bitDepth < 8 ? v * 255 / ((1 << c.bitDepth) - 1) : v;
        };
        const int r = widen(s[0]), g = color ? s[1] : r, b = color ? s[2] : r;
        // Alpha colour types take their last stored sample; the key pixels take 0; every other
        // pixel is fully opaque at the file's depth.
        const int a = (c.colorType & PNG_COLOR_MASK_ALPHA) ? s[stored - 1]
                      : c.key && (i == 0 || i == 7)      ? 0
                                                          : full;
        out = {r, g, b, a};
      }
      // Opaque layouts load as RGB, so the alpha sample added above is dropped.
      if (!alpha) out.pop_back();
      setSamples(*expected, x, y, out);
    }
    // The leftover bits move to the top of the last byte. Five 1-bit samples are shifted left by
    // 3.
    if (packedBits) row.push_back(uint8_t(packed << (8 - packedBits)));
    spec.rows.push_back(row);
  }
  if (c.key) {
    spec.hasKey = true;
    // Grey and red both take sample 0, so the key equals pixel 0 as stored for either colour type.
    // For grey below 8 bits that is the raw value, not the widened one.
    const int s0 = storedSample(0, 0, c.bitDepth);
    spec.key.gray = png_uint_16(s0);
    spec.key.red = png_uint_16(s0);
    spec.key.green = png_uint_16(storedSample(0, 1, c.bitDepth));
    spec.key.blue = png_uint_16(storedSample(0, 2, c.bitDepth));
  }
  return spec;
}

}  // namespace

TEST(ImageDecoders, PngEveryColourTypeDepthAndTransparencyLoadsExactly) {
  TempFolder folder;
  const PngRow rows[] = {
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false},       {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false},       {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false},     {"grey 8 key", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey 4 key", PNG_COLOR_TYPE_GRAY, 4, true},    {"grey 16 key", PNG_COLOR_TYPE_GRAY, 16, true},
      {"grey+alpha 8", PNG_COLOR_TYPE_GA, 8, false},   {"grey+alpha 16", PNG_COLOR_TYPE_GA, 16, false},
      {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false},         {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false},
      {"rgb 8 key", PNG_COLOR_TYPE_RGB, 8, true},      {"rgb 16 key", PNG_COLOR_TYPE_RGB, 16, true},
      {"rgba 8", PNG_COLOR_TYPE_RGBA, 8, false},       {"rgba 16", PNG_COLOR_TYPE_RGBA, 16, false},
      {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false}, {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false}, {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false},
  };
  // Every case rewrites the same case.png. The ASSERT on the writer ends the whole test at the
  // first case the writer cannot produce.
  for (const PngRow& row : rows) {
    SCOPED_TRACE(row.name);
    IntImage expected;
    const PngSpec spec = pngCase(row, &expected);
    const std::string path = folder.path("case.png");
    ASSERT_TRUE(writePngWithLibpng(path, spec));
    EXPECT_TRUE(sameImage(loaded(path), expected));
  }
}

TEST(ImageDecoders, SixteenBitRgbWithTransparencyKeyIsNotGarbage) {
  // Four pixels of (10, 20, 30) at 16 bits, the key another colour: every
  // pixel opaque, colour as stored.
  TempFolder folder;
  PngSpec spec;
  spec.width = 4, spec.height = 1, spec.colorType = PNG_COLOR_TYPE_RGB, spec.bitDepth = 16;
  std::vector<uint8_t> row;
  for (int i = 0; i < 4; ++i)
    for (int v : {10, 20, 30}) put16BE(row, v);
  spec.rows = {row};
  spec.hasKey = true;
  // The key (1, 2, 3) matches no pixel, yet the file has a key, so the expected image is RGBA with
  // alpha 65535 everywhere.
  spec.key.red = 1, spec.key.green = 2, spec.key.blue = 3;
  const std::string path = folder.path("key16.png");
  ASSERT_TRUE(writePngWithLibpng(path, spec));
  EXPECT_TRUE(sameImage(loaded(path), filledImage(4, 1, RGBA, D16, {10, 20, 30, 65535})));
}

namespace {

// One TIFF layout of a table test.
struct TiffCase {
  const char* name;
  int samples, bits;
  uint16_t photometric;
  // ExtraSamples tag values. Empty means no alpha, and the first entry tells associated from
  // unassociated alpha.
  std::vector<uint16_t> extra;
  uint16_t compression;
};

}  // namespace

TEST(ImageDecoders, TiffAlphaKindsGreyAndDepthsLoadAsStored) {
  TempFolder folder;
  const int w = 4, h = 3;
  const TiffCase rows[] = {
      {"rgb 8", 3, 8, PHOTOMETRIC_RGB, {}, COMPRESSION_NONE},
      {"rgba 8 unassociated", 4, 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA}, COMPRESSION_NONE},
      {"rgba 8 unassociated lzw", 4, 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA}, COMPRESSION_LZW},
      {"rgba 8 associated", 4, 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_ASSOCALPHA}, COMPRESSION_NONE},
      {"rgba 16 unassociated", 4, 16, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA},
       COMPRESSION_ADOBE_DEFLATE},
      {"rgba 16 associated", 4, 16, PHOTOMETRIC_RGB, {EXTRASAMPLE_ASSOCALPHA}, COMPRESSION_NONE},
      {"grey+alpha 8", 2, 8, PHOTOMETRIC_MINISBLACK, {EXTRASAMPLE_UNASSALPHA}, COMPRESSION_NONE},
      {"grey 16", 1, 16, PHOTOMETRIC_MINISBLACK, {}, COMPRESSION_PACKBITS},
      {"min-is-white 8", 1, 8, PHOTOMETRIC_MINISWHITE, {}, COMPRESSION_NONE},
  };
  for (const TiffCase& c : rows) {
    SCOPED_TRACE(c.name);
    const bool deep = c.bits == 16;
    const int full = deep ? 65535 : 255;
    const bool alpha = !c.extra.empty();
    // Associated alpha is stored premultiplied, so the expected colour is found by dividing back.
    const bool associated = alpha && c.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    // Colour samples without the alpha: 3 for RGB, 1 for grey.
    const int colors = c.samples - (alpha ? 1 : 0);
    TiffSpec spec;
    spec.width = w, spec.height = h, spec.samples = c.samples, spec.bits = c.bits;
    spec.photometric = c.photometric, spec.extraSamples = c.extra, spec.compression = c.compression;
    IntImage expected(w, h, alpha ? RGBA : RGB, deep ? D16 : D8);
    for (int y = 0; y < h; ++y) {
      std::vector<uint8_t> row;
      for (int x = 0; x < w; ++x) {
        const int i = y * w + x;
        Samples s;
        for (int k = 0; k < c.samples; ++k) s.push_back(storedSample(i, k, c.bits));
        // At 16 bits, x 257 turns the pixel into (51400, 25700, 12850) at alpha 257.
        if (i == 0 && alpha) {  // the reported case: (200, 100, 50) at alpha 1
          s = colors == 3 ? Samples{200, 100, 50, 1} : Samples{200, 1};
          if (deep) for (int& v : s) v *= 257;
        }
        // Truncating premultiply. At 8 bits pixel 0 becomes 200 x 1 / 255 = 0, and likewise 0 and
        // 0, so it loads as black at alpha 1.
        if (associated)  // stored premultiplied: colour <= alpha
          for (int k = 0; k < colors; ++k) s[size_t(k)] = int(int64_t(s[size_t(k)]) * s.back() / full);
        for (int v : s) {
          if (deep) {
            // The word's bytes are copied as they sit in memory, that is in the host's byte order.
            const uint16_t word = uint16_t(v);
            row.insert(row.end(), reinterpret_cast<const uint8_t*>(&word),
                       reinterpret_cast<const uint8_t*>(&word) + 2);
          } else {
            row.push_back(uint8_t(v));
          }
        }
        Samples out;
        for (int k = 0; k < 3; ++k) {
          // Grey fills all three channels from its single colour sample.
          int v = s[size_t(colors == 3 ? k : 0)];
          // Min-is-white is inverted: a stored 0 loads as full.
          if (c.photometric == PHOTOMETRIC_MINISWHITE) v = full - v;
          // Un-premultiply with rounding, clamped to full. Alpha 0 leaves the stored colour as it
          // is, since dividing is impossible.
          if (associated) v = s.back() ? std::min(full, int((int64_t(v) * full + s.back() / 2) / s.back())) : v;
          out.push_back(v);
        }
        if (alpha) out.push_back(s.back());
        setSamples(expected, x, y, out);
      }
      spec.rows.push_back(row);
    }
    const std::string path = folder.path("case.tif");
    ASSERT_TRUE(writeTiffWithLibtiff(path, spec));
    EXPECT_TRUE(sameImage(loaded(path), expected));
  }
}

TEST(ImageDecoders, TiffPaletteLoadsItsColours) {
  TempFolder folder;
  TiffSpec spec;
  spec.width = 4, spec.height = 2, spec.samples = 1, spec.bits = 8;
  spec.photometric = PHOTOMETRIC_PALETTE;
  spec.colormap.assign(3 * 256, 0);
  // The colormap is three 256-entry blocks of 16-bit values: red, green, blue. i x 257 scales so
  // the 8-bit result is exactly i.
  for (int i = 0; i < 256; ++i) {
    spec.colormap[size_t(i)] = uint16_t(i * 257);
    spec.colormap[size_t(256 + i)] = uint16_t((255 - i) * 257);
    spec.colormap[size_t(512 + i)] = uint16_t((i * 3 & 255) * 257);
  }
  spec.rows = {{0, 1, 2, 3}, {250, 251, 252, 255}};
  const std::string path = folder.path("palette.tif");
  ASSERT_TRUE(writeTiffWithLibtiff(path, spec));
  IntImage expected(4, 2, RGB, D8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const int i = spec.rows[size_t(y)][size_t(x)];
      setSamples(expected, x, y, {i, 255 - i, i * 3 & 255});
    }
  EXPECT_TRUE(sameImage(loaded(path), expected));
}

// The TIFF read row by row (whole pictures allowed), put together.
IntImage tiffRowsImage(const std::string& path) {
  const std::vector<uint8_t> bytes = readFileBytes(path);
  IntImage image;
  const bool ok = qb::readTiffRows(
      bytes.data(), bytes.size(),
      [&](const qb::DecodedRow& row) {
        // The image is sized from the first row, so rows must arrive starting at y = 0.
        if (row.y == 0)
          image.recreate(row.width, row.height, row.channels == 4 ? RGBA : RGB,
                         row.deep ? D16 : D8);
        // The destination offset is y times the packed row size. A 37-pixel RGBA 16-bit row is 37
        // x 4 x 2 = 296 bytes.
        const size_t bytesPerRow =
            size_t(row.width) * size_t(row.channels) * (row.deep ? 2u : 1u);
        std::memcpy(image.data + size_t(row.y) * bytesPerRow, row.samples, bytesPerRow);
        return true;
      },
      INT64_MAX);
  EXPECT_TRUE(ok) << path;
  return image;
}

TEST(ImageDecoders, TiffTilesLoadAsTheirStripCopiesDo) {
  // 37 x 23 in 16 x 16 tiles: partial tiles on the right and at the bottom.
  // Every case is also copied to strips by libtiff's own tiffcp; both files
  // must load alike, and unassociated alpha exactly as stored (colour under
  // alpha 0 included).
  TempFolder folder;
  // 37 x 23 gives 3 tile columns, the last 5 pixels wide, and 2 tile rows, the last 7 high.
  const int w = 37, h = 23;
  const TiffCase cases[] = {
      {"rgba 8 unassociated", 4, 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA}, COMPRESSION_NONE},
      {"rgba 8 unassociated lzw", 4, 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA},
       COMPRESSION_LZW},
      {"rgba 16 unassociated", 4, 16, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA},
       COMPRESSION_ADOBE_DEFLATE},
      {"rgba 8 associated", 4, 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_ASSOCALPHA}, COMPRESSION_NONE},
      {"grey+alpha 8 unassociated", 2, 8, PHOTOMETRIC_MINISBLACK, {EXTRASAMPLE_UNASSALPHA},
       COMPRESSION_NONE},
      {"rgb 16", 3, 16, PHOTOMETRIC_RGB, {}, COMPRESSION_PACKBITS},
      {"palette 8", 1, 8, PHOTOMETRIC_PALETTE, {}, COMPRESSION_NONE},
      {"palette 4", 1, 4, PHOTOMETRIC_PALETTE, {}, COMPRESSION_LZW},
  };
  // Without tiffcp the test fails here instead of being skipped.
  ASSERT_EQ(std::system("command -v tiffcp >/dev/null"), 0) << "tiffcp (libtiff-tools) is missing";
  for (const TiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool palette = c.photometric == PHOTOMETRIC_PALETTE;
    const bool unassociated = !c.extra.empty() && c.extra[0] == EXTRASAMPLE_UNASSALPHA;
    const bool deep = c.bits == 16;
    TiffSpec spec;
    spec.width = w, spec.height = h, spec.samples = c.samples, spec.bits = c.bits;
    spec.photometric = c.photometric, spec.extraSamples = c.extra, spec.compression = c.compression;
    spec.tileSize = 16;
    if (palette) {
      const int n = 1 << c.bits;
      // One block of 2^bits entries per channel: 16 for 4 bits, 256 for 8. The uint16_t cast wraps
      // the products.
      spec.colormap.assign(size_t(3 * n), 0);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
          spec.colormap[size_t(k * n + i)] = uint16_t((i * 977 + k * 20011) * 7);
    }
    // Four samples (RGBA) or two (grey+alpha) load with alpha; the rest load as RGB.
    IntImage expected(w, h, c.samples == 4 || c.samples == 2 ? RGBA : RGB, deep ? D16 : D8);
    for (int y = 0; y < h; ++y) {
      // Sub-byte indices are packed from the high bit; wider samples appended.
      std::vector<uint8_t> row(c.bits < 8 ? (size_t(w) * size_t(c.bits) + 7) / 8 : 0, 0);
      for (int x = 0; x < w; ++x) {
        const int i = y * w + x;
        Samples stored;
        for (int k = 0; k < c.samples; ++k) stored.push_back(storedSample(i, k, c.bits));
        if (!c.extra.empty() && c.extra[0] == EXTRASAMPLE_ASSOCALPHA)  // colour <= alpha
          for (int k = 0; k + 1 < c.samples; ++k)
            stored[size_t(k)] = stored[size_t(k)] * stored.back() / 255;
        // Every fifth pixel gets alpha 0 while keeping its colour, which unassociated loading must
        // keep.
        if (unassociated && i % 5 == 0) stored.back() = 0;  // colour kept under alpha 0
        for (int v : stored) {
          if (deep) {
            const uint16_t word = uint16_t(v);
            row.insert(row.end(), reinterpret_cast<const uint8_t*>(&word),
                       reinterpret_cast<const uint8_t*>(&word) + 2);
          } else if (c.bits == 8) {
            row.push_back(uint8_t(v));
          } else {
            // At 4 bits, pixel 3 goes to byte 1 with shift 8 - 4 - 4 = 0, the low nibble; even
            // pixels take the high nibble.
            row[size_t(x * c.bits / 8)] |= uint8_t(v << (8 - c.bits - x * c.bits % 8));
          }
        }
        // Only unassociated cases get an exact expected image. The others are checked only as
        // tiles against strips and against the row reader.
        if (unassociated)
          setSamples(expected, x, y,
                     c.samples == 4 ? stored : Samples{stored[0], stored[0], stored[0], stored[1]});
      }
      spec.rows.push_back(row);
    }
    const std::string tiled = folder.path("tiled.tif"), strips = folder.path("strips.tif");
    ASSERT_TRUE(writeTiffWithLibtiff(tiled, spec));
    // The old strips file is removed first, so a tiffcp that writes nothing cannot leave the
    // previous case's output behind.
    std::remove(strips.c_str());
    // -s asks tiffcp for strips and -r 3 for three rows per strip, so strip ends fall inside the
    // 16-row tiles.
    ASSERT_EQ(std::system(("tiffcp -s -r 3 " + tiled + " " + strips).c_str()), 0);
    const IntImage fromTiles = loaded(tiled), fromStrips = loaded(strips);
    EXPECT_TRUE(sameImage(fromTiles, fromStrips));
    if (unassociated) {
      EXPECT_TRUE(sameImage(fromTiles, expected));
    }
    // The row-by-row reader must agree with the whole-file loader for both layouts.
    EXPECT_TRUE(sameImage(tiffRowsImage(tiled), fromTiles));
    EXPECT_TRUE(sameImage(tiffRowsImage(strips), fromStrips));
  }
}

TEST(ImageDecoders, TiffSixteenBitColourMapsRoundToTheNearestLevel) {
  // 256 entries spread over 0..65535 with the low byte varied, so that the
  // high byte and the nearest level differ for many; red, green and blue
  // differ too. One file in strips, one in tiles.
  TempFolder folder;
  TiffSpec spec;
  spec.width = 16, spec.height = 16, spec.samples = 1, spec.bits = 8;
  spec.photometric = PHOTOMETRIC_PALETTE;
  spec.colormap.assign(3 * 256, 0);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k)
      spec.colormap[size_t(k * 256 + i)] =
          uint16_t(std::clamp(i * 257 + (i * 37 + k * 91) % 255 - 127, 0, 65535));
  // These are red entries 0 to 3. 128 rounds to 0, 32767 gives 127.498 and rounds to 127, and
  // 32768 gives 127.502 and rounds to 128, so they sit on both sides of the half-way point.
  spec.colormap[0] = 128, spec.colormap[1] = 26367, spec.colormap[2] = 32767, spec.colormap[3] = 32768;
  for (int y = 0; y < 16; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 16; ++x) row.push_back(uint8_t(y * 16 + x));
    spec.rows.push_back(row);
  }
  IntImage expected(16, 16, RGB, D8);
  for (int i = 0; i < 256; ++i) {
    Samples colour;
    for (int k = 0; k < 3; ++k)
      colour.push_back(int(std::lround(spec.colormap[size_t(k * 256 + i)] * 255.0 / 65535.0)));
    setSamples(expected, i % 16, i / 16, colour);
  }
  EXPECT_EQ(samplesAt(expected, 1, 0)[0], 103);  // 26367: high byte 102
  // A tile size of 0 writes strips, so the same map is checked in both layouts, each through both
  // readers.
  for (int tileSize : {0, 16}) {
    SCOPED_TRACE(tileSize);
    spec.tileSize = tileSize;
    const std::string path = folder.path("map16.tif");
    ASSERT_TRUE(writeTiffWithLibtiff(path, spec));
    EXPECT_TRUE(sameImage(loaded(path), expected));
    EXPECT_TRUE(sameImage(tiffRowsImage(path), expected));
  }
}

TEST(ImageDecoders, StraighteningRoundsAtEveryAlphaAndBothDepths) {
  // Every p <= a at 8 bits must equal round(p x 255 / a). For example p = 1, a = 2 gives 127.5,
  // which rounds to 128.
  for (int a = 1; a <= 255; ++a) {
    ASSERT_EQ(qb::straightSample(uint8_t(a), uint8_t(a)), 255) << a;
    for (int p = 0; p <= a; ++p) {
      const int rounded = int(double(p) * 255.0 / a + 0.5);
      ASSERT_EQ(qb::straightSample(uint8_t(p), uint8_t(a)), rounded) << p << "/" << a;
    }
  }
  // At 16 bits every alpha is tried, but only with p = a / 3, which keeps the loop to 65535 steps.
  for (int a = 1; a <= 65535; ++a) {
    ASSERT_EQ(qb::straightSample(uint16_t(a), uint16_t(a)), 65535) << a;
    const int p = a / 3;
    ASSERT_EQ(qb::straightSample(uint16_t(p), uint16_t(a)), int(double(p) * 65535.0 / a + 0.5));
  }
  // Colour above alpha gives full, not an overflowed value.
  EXPECT_EQ(qb::straightSample(uint8_t(200), uint8_t(100)), 255);  // invalid data clamps
  // Alpha 0 returns the sample unchanged.
  EXPECT_EQ(qb::straightSample(uint8_t(7), uint8_t(0)), 7);
}

TEST(ImageDecoders, BmpSixteenBitMasksWidenByBitReplication) {
  TempFolder folder;
  // RGB565: white, pure red, and a mid value 16 / 32 / 16.
  const uint16_t pixels[] = {0xFFFF, 0xF800, uint16_t(16 << 11 | 32 << 5 | 16), 0x0000};
  std::vector<uint8_t> data;
  // Each 16-bit pixel is written low byte first.
  for (uint16_t p : pixels) data.push_back(uint8_t(p)), data.push_back(uint8_t(p >> 8));
  const std::string path = folder.path("565.bmp");
  // Compression 3 is BMP bitfields, with red, green and blue masks of 5, 6 and 5 bits.
  writeFileBytes(path, bmpFile(4, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, data));
  IntImage expected(4, 1, RGB, D8);
  setSamples(expected, 0, 0, {255, 255, 255});
  setSamples(expected, 1, 0, {255, 0, 0});
  // Bit replication: 16 in 5 bits gives 16 << 3 | 16 >> 2 = 132, and 32 in 6 bits gives 32 << 2 |
  // 32 >> 4 = 130.
  setSamples(expected, 2, 0, {132, 130, 132});
  setSamples(expected, 3, 0, {0, 0, 0});
  EXPECT_TRUE(sameImage(loaded(path), expected));

  // The default 16-bit layout is 5-5-5.
  writeFileBytes(path, bmpFile(2, 1, 16, 0, {}, {}, {0xFF, 0x7F, 0x1F, 0x00}));
  IntImage expected555(2, 1, RGB, D8);
  setSamples(expected555, 0, 0, {255, 255, 255});
  setSamples(expected555, 1, 0, {0, 0, 255});
  EXPECT_TRUE(sameImage(loaded(path), expected555));
}

TEST(ImageDecoders, BmpPaletteBottomUpAndRleLoad) {
  TempFolder folder;
  // Four BGR0 entries: 0 black, 1 blue, 2 green, 3 red.
  const std::vector<uint8_t> palette = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
  // 3 x 2, 8 bits, rows from the bottom, each padded to 4 bytes.
  const std::string path = folder.path("palette.bmp");
  // The first stored row, indices 1 2 3 plus one pad byte, is the bottom row y = 1.
  writeFileBytes(path, bmpFile(3, 2, 8, 0, {}, palette, {1, 2, 3, 0, 3, 2, 1, 0}));
  IntImage expected(3, 2, RGB, D8);
  setSamples(expected, 0, 1, {0, 0, 255}), setSamples(expected, 1, 1, {0, 255, 0});
  setSamples(expected, 2, 1, {255, 0, 0}), setSamples(expected, 0, 0, {255, 0, 0});
  setSamples(expected, 1, 0, {0, 255, 0}), setSamples(expected, 2, 0, {0, 0, 255});
  EXPECT_TRUE(sameImage(loaded(path), expected));

  // RLE8, 4 x 3: a run of 4 (bottom row), a literal of 3 then the end of the
  // row, a move one pixel right and the end of the picture. What the data
  // skips is transparent.
  const std::string rle = folder.path("rle.bmp");
  // Trace: a run of 4 of index 1 fills y = 2 with blue. End of line. A literal of 2, 3, 1 with a
  // pad byte fills x 0..2 of y = 1. End of line. A delta of (1, 0), then a run of 1 of index 3,
  // puts red at x = 1 of y = 0. Then the end of the picture.
  writeFileBytes(rle, bmpFile(4, 3, 8, 1, {}, palette,
                              {4, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1}));
  // RGBA, because pixels the RLE data never writes load with alpha 0.
  IntImage expectedRle(4, 3, RGBA, D8);
  for (int x = 0; x < 4; ++x) setSamples(expectedRle, x, 2, {0, 0, 255, 255});
  setSamples(expectedRle, 0, 1, {0, 255, 0, 255}), setSamples(expectedRle, 1, 1, {255, 0, 0, 255});
  setSamples(expectedRle, 2, 1, {0, 0, 255, 255}), setSamples(expectedRle, 3, 1, {0, 0, 0, 0});
  setSamples(expectedRle, 0, 0, {0, 0, 0, 0}), setSamples(expectedRle, 1, 0, {255, 0, 0, 255});
  setSamples(expectedRle, 2, 0, {0, 0, 0, 0}), setSamples(expectedRle, 3, 0, {0, 0, 0, 0});
  EXPECT_TRUE(sameImage(loaded(rle), expectedRle));
}

TEST(ImageDecoders, GifFirstFrameAndALargeUniformGifLoad) {
  TempFolder folder;
  const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  const std::string path = folder.path("small.gif");
  // Four RGB palette entries; index 3 is (9, 9, 9).
  writeFileBytes(path, gifFile(3, 2, {0, 1, 2, 3, 2, 1}, palette));
  // The first frame as the file opens: 8-bit RGBA, opaque where painted.
  IntImage expected(3, 2, RGBA, D8);
  const int indices[] = {0, 1, 2, 3, 2, 1};
  for (int i = 0; i < 6; ++i)
    setSamples(expected, i % 3, i / 3,
               {palette[size_t(3 * indices[i])], palette[size_t(3 * indices[i] + 1)],
                palette[size_t(3 * indices[i] + 2)], 255});
  EXPECT_TRUE(sameImage(loaded(path), expected));

  // 1500 x 1500 of one colour: over 800 pixels per byte of LZW data.
  const std::string uniform = folder.path("uniform.gif");
  const std::vector<uint8_t> bytes =
      gifFile(1500, 1500, std::vector<uint8_t>(1500 * 1500, 2), palette);
  // 1500 x 1500 = 2,250,000 pixels, so the file must be under about 2812 bytes.
  EXPECT_GT(1500 * 1500 / bytes.size(), 800u);
  writeFileBytes(uniform, bytes);
  const IntImage big = loaded(uniform);
  ASSERT_EQ(big.width, 1500);
  ASSERT_EQ(big.height, 1500);
  // Index 2 is (0, 0, 255) in the palette.
  EXPECT_EQ(samplesAt(big, 1499, 1499), (Samples{0, 0, 255, 255}));
}

TEST(ImageDecoders, JpegReadsAsQtReadsItAndTurnsByItsOrientation) {
  TempFolder folder;
  QImage picture(37, 21, QImage::Format_RGB32);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) picture.setPixel(x, y, qRgb(x * 7, y * 12, (x ^ y) * 9));
  for (int orientation : {1, 3, 6, 8}) {
    SCOPED_TRACE(orientation);
    // Indexed by orientation number. Only 3, 6 and 8, with 1 for none, are used; the other entries
    // are fillers.
    const QImageIOHandler::Transformations transformations[] = {
        QImageIOHandler::TransformationNone, QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationNone, QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationNone, QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationRotate90, QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationRotate270};
    const std::string path = folder.path("photo.jpg");
    QImageWriter writer(QString::fromStdString(path), "jpg");
    writer.setQuality(90);  // 4:2:0, as Qt writes
    writer.setTransformation(transformations[orientation]);
    ASSERT_TRUE(writer.write(picture));
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QImage byQt = reader.read().convertToFormat(QImage::Format_RGB888);
    const IntImage ours = loaded(path);
    // Orientations 6 and 8 turn the picture a quarter turn, so its width becomes the source's
    // height, 21.
    EXPECT_EQ(ours.width, orientation >= 5 ? 21 : 37);
    ASSERT_EQ(ours.width, byQt.width());
    ASSERT_EQ(ours.height, byQt.height());
    // Each row must match Qt's RGB888 output byte for byte, 3 bytes per pixel, starting at the
    // loader's offset for that row.
    for (int y = 0; y < byQt.height(); ++y)
      ASSERT_EQ(std::memcmp(byQt.constScanLine(y), ours.data + ours.sampleOffset(0, y),
                            size_t(ours.width) * 3),
                0)
          << y;
  }
}

TEST(ImageDecoders, RoundTripsAreExactForLosslessTypesWithStraightAlpha) {
  TempFolder folder;
  // Passed only for 16-bit images; 8-bit saves get no options.
  const ImageSaveOptions sixteen{{}, "", {}, 16};
  for (const char* name : {"a.png", "a.tif"}) {
    for (int depth : {D8, D16}) {
      SCOPED_TRACE(testing::Message() << name << " depth " << depth);
      const IntImage image = patternImage(33, 9, RGBA, depth);  // every kind of alpha
      const std::string path = folder.path(name);
      ASSERT_TRUE(saveImageFile(path, &image, depth == D16 ? &sixteen : nullptr, 93));
      EXPECT_TRUE(sameImage(loaded(path), image));
    }
  }
}

TEST(ImageDecoders, JpegAtFullQualityKeepsOnePixelCheckerboardColours) {
  TempFolder folder;
  IntImage image(32, 32, RGB, D8);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      setSamples(image, x, y, (x + y) % 2 ? Samples{230, 20, 40} : Samples{20, 60, 240});
  const std::string path = folder.path("checker.jpg");
  ASSERT_TRUE(saveImageFile(path, &image, nullptr, 100));
  const IntImage back = loaded(path);
  ASSERT_TRUE(back.data);
  int worst = 0;
  // The largest difference in any sample over all 32 x 32 x 3 bytes must stay at 3 or below.
  for (size_t i = 0; i < 32 * 32 * 3; ++i) worst = std::max(worst, std::abs(back.data[i] - image.data[i]));
  EXPECT_LE(worst, 3);
}

TEST(ImageDecoders, EmbeddedProfileReadsBackByteForByte) {
  TempFolder folder;
  const IntImage image = patternImage(8, 8, RGBA, D8);
  ImageSaveOptions adobe;
  adobe.iccProfile = getAdobeRGBProfileData();
  // Each read back by its own library: libpng, libjpeg and libtiff.
  const std::pair<const char*, std::vector<uint8_t> (*)(const std::string&)> files[] = {
      {"p.png", pngIccProfile}, {"p.jpg", jpegIccProfile}, {"p.tif", tiffIccProfile}};
  // Each file is read back by a reader separate from the loader, so the profile is checked as
  // stored.
  for (const auto& [name, read] : files) {
    SCOPED_TRACE(name);
    const std::string path = folder.path(name);
    ASSERT_TRUE(saveImageFile(path, &image, &adobe, 93));
    EXPECT_EQ(read(path), adobe.iccProfile);
  }
}

// ---------------------------------------------------------------------------
// Hostile files

namespace {

// PNG's CRC-32, bit by bit.
uint32_t crc32Of(const uint8_t* bytes, size_t size) {
  // Starts at all ones, works with the reflected polynomial, and inverts at the end, as PNG's CRC
  // does.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data,
                              uint32_t declaredLength) {
  // The length field takes declaredLength rather than data.size(), so a chunk can claim more data
  // than it carries.
  std::vector<uint8_t> out = {uint8_t(declaredLength >> 24), uint8_t(declaredLength >> 16),
                              uint8_t(declaredLength >> 8), uint8_t(declaredLength)};
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data, skipping the 4 length bytes.
  const uint32_t crc = crc32Of(out.data() + 4, out.size() - 4);
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(crc >> (8 * i)));
  return out;
}

// Compression, filter and interlace are all 0.
std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h, int depth, int colorType) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::vector<uint8_t> ihdr = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                                     uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h),
                                     uint8_t(depth), uint8_t(colorType), 0, 0, 0};
  const std::vector<uint8_t> chunk = pngChunk("IHDR", ihdr, 13);
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

TEST(ImageDecoders, HostileHeadersAreRefusedBeforeAnyLargeAllocation) {
  TempFolder folder;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;

  // A text chunk that declares 1.4 GB in a 41-byte file.
  std::vector<uint8_t> text = pngHeader(1, 1, 8, 0);
  // The length 0x53000000 is 1,392,508,928 bytes, with no data or CRC after it. 8 signature bytes,
  // 25 bytes of IHDR and these 8 make the 41-byte file.
  append(text, {0x53, 0x00, 0x00, 0x00, 't', 'E', 'X', 't'});
  files.push_back({"text_bomb.png", text});
  // A 16-bit RGBA header announcing 16000 x 16000 with almost no data.
  std::vector<uint8_t> deep = pngHeader(16000, 16000, 16, 6);
  append(deep, pngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00}, 4));
  append(deep, pngChunk("IEND", {}, 0));
  files.push_back({"deep_header.png", deep});
  // GIFs: a 65535 x 65535 screen, and an 11414 x 23462 picture, from a few bytes.
  files.push_back({"screen.gif", {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                  0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B}});
  files.push_back({"picture.gif", {'G', 'I', 'F', '8', '9', 'a', 0x96, 0x2C, 0xA6, 0x5B, 0, 0, 0,
                                   0x2C, 0, 0, 0, 0, 0x96, 0x2C, 0xA6, 0x5B, 0, 2, 2, 0x4C, 0x01,
                                   0, 0x3B}});
  // BMPs: 64 x 64 uncompressed with 16 bytes of pixels; 16384 x 16384 RLE.
  files.push_back({"short.bmp", bmpFile(64, 64, 24, 0, {}, {}, std::vector<uint8_t>(16, 7))});
  // The data ends the picture at once, yet the header asks for 16384 x 16384 = 268,435,456 pixels;
  // as RGBA at 8 bits that is 1 GiB.
  files.push_back({"rle_huge.bmp", bmpFile(16384, 16384, 8, 1, {}, std::vector<uint8_t>(8, 0),
                                           {0, 1})});
  // An ICNS file, under its own name and under a PNG name.
  const std::vector<uint8_t> icns = {'i', 'c', 'n', 's', 0x7F, 0xFF, 0xFF, 0xFF,
                                     'i', 'c', '0', '8', 0x7F, 0xFF, 0xFF, 0xF0};
  files.push_back({"icon.icns", icns});
  files.push_back({"icon.png", icns});
  // A JPEG whose frame header says 64520 x 2278: a real small file, patched.
  {
    const std::string small = folder.path("small.jpg");
    const IntImage image = patternImage(16, 16, RGB, D8);
    ASSERT_TRUE(saveImageFile(small, &image, nullptr, 50));
    std::vector<uint8_t> bytes = readFileBytes(small);
    // Looks for the SOF0 marker. After it come 2 length bytes and 1 precision byte, so height and
    // width are big-endian at i + 5 and i + 7, giving 147 million pixels in total.
    for (size_t i = 2; i + 8 < bytes.size(); ++i)
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
        bytes[i + 5] = 0x08, bytes[i + 6] = 0xE6;  // height 2278
        bytes[i + 7] = 0xFC, bytes[i + 8] = 0x08;  // width 64520
        break;
      }
    files.push_back({"huge.jpg", bytes});
  }
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::string path = folder.path(name);
    writeFileBytes(path, bytes);
    const auto start = std::chrono::steady_clock::now();
    // Each file must fail and leave the image untouched, within the time limit below.
    EXPECT_TRUE(refused(path));
    // Refused from the header: no decoding, no gigabytes (sanitizers and
    // all, this is milliseconds).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

TEST(ImageDecoders, TruncatedFilesAreRefusedNotPadded) {
  TempFolder folder;
  const IntImage image = patternImage(40, 30, RGBA, D8);
  for (const char* name : {"t.png", "t.jpg", "t.tif", "t.bmp"}) {
    SCOPED_TRACE(name);
    const std::string whole = folder.path(name);
    ASSERT_TRUE(saveImageFile(whole, &image, nullptr, 93));
    const std::vector<uint8_t> bytes = readFileBytes(whole);
    ASSERT_TRUE(loaded(whole).data);
    // The file is cut after 30, 60 and 90 percent of its bytes. The image must be refused, not
    // filled out with padding.
    for (double keep : {0.3, 0.6, 0.9}) {
      const std::string cut = folder.path(std::string("cut_") + name);
      writeFileBytes(cut, std::vector<uint8_t>(bytes.begin(),
                                               bytes.begin() + long(double(bytes.size()) * keep)));
      EXPECT_TRUE(refused(cut)) << keep;
    }
  }
  // A GIF whose picture data stops inside its sub-blocks.
  const std::vector<uint8_t> gif =
      gifFile(50, 50, std::vector<uint8_t>(2500, 1), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const std::string cut = folder.path("cut.gif");
  // The last 6 bytes are dropped, so the picture data ends inside its sub-blocks.
  writeFileBytes(cut, std::vector<uint8_t>(gif.begin(), gif.end() - 6));
  EXPECT_TRUE(refused(cut));
}

TEST(ImageDecoders, ValidEdgeSizesStillLoad) {
  TempFolder folder;
  // 1 x 65535 grey PNG.
  PngSpec tall;
  tall.width = 1, tall.height = 65535, tall.colorType = PNG_COLOR_TYPE_GRAY, tall.bitDepth = 8;
  // 65535 rows of one byte each, 77, which must load as RGB grey.
  tall.rows.assign(65535, std::vector<uint8_t>{77});
  const std::string path = folder.path("tall.png");
  ASSERT_TRUE(writePngWithLibpng(path, tall));
  EXPECT_TRUE(sameImage(loaded(path), filledImage(1, 65535, RGB, D8, {77, 77, 77})));
}

TEST(ImageDecoders, ContentMustAgreeWithTheExtension) {
  TempFolder folder;
  const IntImage image = patternImage(6, 5, RGB, D8);
  ASSERT_TRUE(saveImageFile(folder.path("real.png"), &image, nullptr, 93));
  const std::vector<uint8_t> png = readFileBytes(folder.path("real.png"));
  // The same PNG bytes under every other extension must be refused, because content and extension
  // disagree.
  for (const char* name : {"named.jpg", "named.gif", "named.tif", "named.bmp", "named.webp",
                           "named.tga", "named.ico"}) {
    SCOPED_TRACE(name);
    writeFileBytes(folder.path(name), png);
    EXPECT_TRUE(refused(folder.path(name)));
  }
  // An upper-case extension is matched regardless of case and loads normally.
  writeFileBytes(folder.path("UPPER.PNG"), png);
  EXPECT_TRUE(sameImage(loaded(folder.path("UPPER.PNG")), image));
}
