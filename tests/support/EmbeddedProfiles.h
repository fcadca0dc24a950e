#pragma once
// The ICC profile a PNG, JPEG or TIFF file carries, read with libpng, libjpeg
// and libtiff themselves (not through our own decoders), and the
// quantisation tables of a JPEG.

#include <png.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "support/TempFolder.h"

namespace qbtest {

// The iCCP chunk's profile; empty when the file has none or is no PNG.
inline std::vector<uint8_t> pngIccProfile(const std::string& path) {
  std::vector<uint8_t> profile;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return profile;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_charp name;
    int compression;
    png_bytep data;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &data, &length)) {
      profile.assign(data, data + length);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return profile;
}

// The APP2 markers' profile; empty when there is none.
inline std::vector<uint8_t> jpegIccProfile(const std::string& path) {
  const std::vector<uint8_t> bytes = readFileBytes(path);
  std::vector<uint8_t> profile;
  if (bytes.empty()) return profile;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  JOCTET* data = nullptr;
  unsigned length = 0;
  if (jpeg_read_icc_profile(&cinfo, &data, &length)) profile.assign(data, data + length);
  std::free(data);
  jpeg_destroy_decompress(&cinfo);
  return profile;
}

// The file's first two quantisation tables in natural order (64 values
// each, 0 for a table it lacks).
inline std::vector<unsigned> jpegQuantTables(const std::string& path) {
  const std::vector<uint8_t> bytes = readFileBytes(path);
  std::vector<unsigned> tables(128, 0);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  for (int t = 0; t < 2; ++t) {
    if (!cinfo.quant_tbl_ptrs[t]) continue;
    for (int i = 0; i < 64; ++i) tables[size_t(t * 64 + i)] = cinfo.quant_tbl_ptrs[t]->quantval[i];
  }
  jpeg_destroy_decompress(&cinfo);
  return tables;
}

// The tables libjpeg itself makes for a quality, laid out as above.
inline std::vector<unsigned> libjpegQuantTables(int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  cinfo.in_color_space = JCS_RGB;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  std::vector<unsigned> tables(128, 0);
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 64; ++i) tables[size_t(t * 64 + i)] = cinfo.quant_tbl_ptrs[t]->quantval[i];
  }
  jpeg_destroy_compress(&cinfo);
  return tables;
}

// The ICC profile tag (34675); empty when there is none.
inline std::vector<uint8_t> tiffIccProfile(const std::string& path) {
  std::vector<uint8_t> profile;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return profile;
  uint32_t length = 0;
  void* data = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &data)) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    profile.assign(bytes, bytes + length);
  }
  TIFFClose(tiff);
  return profile;
}

}  // namespace qbtest
