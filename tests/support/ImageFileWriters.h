#pragma once
// Image files for the decoder tests, written straight through libpng and
// libtiff (not through our own writers), and small hand-made GIF and BMP
// files.

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qbtest {

// A PNG with the given IHDR, `rows` already in PNG's own byte layout (packed
// sub-byte samples, big-endian 16-bit samples), and optional PLTE and tRNS.
struct PngSpec {
  int width = 0, height = 0, colorType = 0, bitDepth = 8;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;         // tRNS for palettes
  bool hasKey = false;                       // tRNS for grey and RGB
  png_color_16 key{};
  std::vector<uint8_t> iccProfile;
};

inline bool writePngWithLibpng(const std::string& path, const PngSpec& s) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.paletteAlpha.empty())
    png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
  if (s.hasKey) png_set_tRNS(png, info, nullptr, 0, &s.key);
  if (!s.iccProfile.empty())
    png_set_iCCP(png, info, "icc", 0, s.iccProfile.data(), png_uint_32(s.iccProfile.size()));
  png_write_info(png, info);
  for (const auto& row : s.rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// A TIFF of `samples` per pixel at `bits`, rows in machine order (sub-byte
// samples packed from the high bit), in strips of two rows or, with
// tileSize set, in square tiles of that size (a multiple of 16).
struct TiffSpec {
  int width = 0, height = 0, samples = 3, bits = 8;
  uint16_t photometric = PHOTOMETRIC_RGB;
  std::vector<uint16_t> extraSamples;  // kinds of the extra samples, if tagged
  uint16_t compression = COMPRESSION_NONE;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint16_t> colormap;  // 3 x 2^bits entries for palettes
  int tileSize = 0;
};

inline bool writeTiffWithLibtiff(const std::string& path, const TiffSpec& s) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(s.bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.samples));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, s.compression);
  if (s.tileSize) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(s.tileSize));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(s.tileSize));
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(2));
  }
  if (!s.extraSamples.empty())
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(s.extraSamples.size()),
                 s.extraSamples.data());
  if (!s.colormap.empty()) {
    const size_t n = s.colormap.size() / 3;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + n,
                 s.colormap.data() + 2 * n);
  }
  bool ok = true;
  if (s.tileSize) {
    // Each tile cut from the rows; the parts past the picture stay zero.
    const size_t pixelBits = size_t(s.samples) * size_t(s.bits);
    const size_t tileRowBytes = (size_t(s.tileSize) * pixelBits + 7) / 8;
    for (int top = 0; top < s.height; top += s.tileSize)
      for (int left = 0; left < s.width; left += s.tileSize) {
        std::vector<uint8_t> tile(tileRowBytes * size_t(s.tileSize), 0);
        const size_t columns = size_t(std::min(s.tileSize, s.width - left));
        for (int r = 0; r < s.tileSize && top + r < s.height; ++r) {
          const auto& row = s.rows[size_t(top + r)];
          std::copy_n(row.begin() + ptrdiff_t(size_t(left) * pixelBits / 8),
                      (columns * pixelBits + 7) / 8, tile.begin() + ptrdiff_t(r * tileRowBytes));
        }
        ok = ok && TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
      }
  } else {
    for (int y = 0; y < s.height; ++y) {
      std::vector<uint8_t> row = s.rows[size_t(y)];
      ok = ok && TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
  }
  TIFFClose(tiff);
  return ok;
}

// A GIF of one picture whose indices are LZW-coded here (the plain
// algorithm: codes grow to 12 bits, then a clear code starts over).
inline std::vector<uint8_t> gifFile(int width, int height, const std::vector<uint8_t>& indices,
                                    const std::vector<uint8_t>& rgbPalette /* 4 entries */) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8),
                              uint8_t(height), uint8_t(height >> 8), 0x81, 0, 0};
  out.insert(out.end(), rgbPalette.begin(), rgbPalette.end());
  const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                                uint8_t(height), uint8_t(height >> 8), 0};
  out.insert(out.end(), descriptor, descriptor + sizeof descriptor);
  const int minCodeSize = 2, clear = 4, end = 5;
  out.push_back(minCodeSize);

  std::vector<uint8_t> data;
  uint32_t bitBuffer = 0;
  int bitCount = 0, codeSize = minCodeSize + 1, next = end + 1;
  const auto emitCode = [&](int code) {
    bitBuffer |= uint32_t(code) << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) {
      data.push_back(uint8_t(bitBuffer));
      bitBuffer >>= 8;
      bitCount -= 8;
    }
  };
  std::map<std::pair<int, int>, int> table;
  emitCode(clear);
  int prefix = indices.empty() ? -1 : indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const auto found = table.find({prefix, indices[i]});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    emitCode(prefix);
    if (next < 4096) {
      table[{prefix, indices[i]}] = next++;
      if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
    } else {
      emitCode(clear);
      table.clear();
      codeSize = minCodeSize + 1;
      next = end + 1;
    }
    prefix = indices[i];
  }
  if (prefix >= 0) emitCode(prefix);
  emitCode(end);
  if (bitCount > 0) data.push_back(uint8_t(bitBuffer));
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// A BMP with a version 3 header (40 bytes), optional bit masks and palette,
// and the given pixel data.
inline std::vector<uint8_t> bmpFile(int width, int height, int bits, uint32_t compression,
                                    const std::vector<uint32_t>& masks,
                                    const std::vector<uint8_t>& paletteBgrx,
                                    const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  const auto put16 = [&](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  const auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const uint32_t offset = uint32_t(14 + 40 + 4 * masks.size() + paletteBgrx.size());
  out.push_back('B');
  out.push_back('M');
  put32(uint32_t(offset + data.size()));
  put32(0);
  put32(offset);
  put32(40);
  put32(uint32_t(width));
  put32(uint32_t(height));
  put16(1);
  put16(uint32_t(bits));
  put32(compression);
  put32(uint32_t(data.size()));
  put32(2835);
  put32(2835);
  put32(uint32_t(paletteBgrx.size() / 4));
  put32(0);
  for (uint32_t m : masks) put32(m);
  out.insert(out.end(), paletteBgrx.begin(), paletteBgrx.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace qbtest
