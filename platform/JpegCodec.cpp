#include "platform/JpegCodec.h"

#include <cstdio>
// libjpeg's header needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/ExifOrientation.h"
#include "platform/IccProfileCheck.h"
#include "platform/ImagePlacement.h"
#include "platform/ImageRows.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"

namespace {

// A progressive file may split its data into any number of scans, and each
// scan is a pass over the whole coefficient buffer; real files have about
// ten. More than this many is taken as an attack on decoding time.
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

[[noreturn]] void onErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are dropped, except the two that mean the data ran out: the
// decoder would then fill the rest of the picture with made-up blocks.
void onMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) onErrorExit(cinfo);
}

void onOutput(j_common_ptr) {}

void onProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    onErrorExit(cinfo);
}

void useQuietErrors(ErrorManager& err) {
  jpeg_std_error(&err.mgr);
  err.mgr.error_exit = onErrorExit;
  err.mgr.emit_message = onMessage;
  err.mgr.output_message = onOutput;
}

// A Huffman-coded scan spends at least one bit on every 8 x 8 block of the
// component with the largest sampling factors, which covers the whole
// picture: ceil(W / 8) x ceil(H / 8) blocks need that many bits of data.
bool huffmanDataCanHold(uint64_t width, uint64_t height, uint64_t fileBytes) {
  const uint64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
  return blocks <= fileBytes * 8;
}

// Arithmetic coding has no such floor: its adaptive coder can spend about
// 1/20000 of a bit on a block of one colour, and the decoder reads zeros past
// the end of the data, so a 130-byte file could describe 200 million
// pixels. Such files are held to 65536 pixels (1024 blocks) per byte, far
// beyond what any picture with content compresses to.
constexpr uint64_t kArithmeticMaxPixelsPerByte = 65536;

bool arithmeticDataCanHold(uint64_t width, uint64_t height, uint64_t fileBytes) {
  return width * height <= fileBytes * kArithmeticMaxPixelsPerByte;
}

int orientationOf(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    if (m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
      return qb::exifOrientation(m->data, m->data_length);
  }
  return 1;
}

// Inverted CMYK (as Adobe's writers store it, and most others follow) to RGB:
// each colour is its inverted ink times the inverted black, over 255.
void cmykToRgb(const uint8_t* cmyk, int width, uint8_t* rgb) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const int k = cmyk[3];
    for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(k * cmyk[c] / 255);
  }
}

// Runs libjpeg over the file into `out`; everything that needs destroying is
// owned by the caller, so the jump back skips no destructor.
bool decodeJpeg(jpeg_decompress_struct& cinfo, ErrorManager& err, jpeg_progress_mgr& progress,
                const uint8_t* bytes, size_t size, IntImage& out, std::vector<uint8_t>& row) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = onProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);

  const uint32_t width = cinfo.image_width, height = cinfo.image_height;
  if (!imageSizeAllowed(width, height)) return false;
  if (cinfo.arith_code ? !arithmeticDataCanHold(width, height, size)
                       : !huffmanDataCanHold(width, height, size))
    return false;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  const int orientation = orientationOf(&cinfo);
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != width || cinfo.output_height != height ||
      cinfo.output_components != (cmyk ? 4 : 3))
    return false;

  const qb::Placement place = qb::placementFor(orientation, int(width), int(height));
  out.recreate(place.width, place.height, IntImage::INT_IMG_RGB, IntImage::INT_IMG_8);
  const bool direct = !cmyk && place.identity();
  // One row as decoded (up to four samples a pixel), then as RGB.
  row.resize(size_t(width) * 7);
  uint8_t* rgb = row.data() + size_t(width) * 4;
  while (cinfo.output_scanline < height) {
    const int y = int(cinfo.output_scanline);
    JSAMPROW target = direct ? out.data + out.sampleOffset(0, y) : row.data();
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) return false;
    if (direct) continue;
    const uint8_t* samples = row.data();
    if (cmyk) {
      cmykToRgb(row.data(), int(width), rgb);
      samples = rgb;
    }
    qb::placeRow<uint8_t, 3>(samples, int(width), y, place, out.data);
  }
  return true;
}

bool encodeJpeg(jpeg_compress_struct& cinfo, ErrorManager& err, FILE* file, const IntImage& image,
                const std::vector<uint8_t>* profile, const std::vector<std::string>& comments,
                int quality, std::vector<uint8_t>& row) {
  if (setjmp(err.jump)) return false;
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = JDIMENSION(image.width);
  cinfo.image_height = JDIMENSION(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Full-resolution chroma: subsampling smears the hard colour edges of
  // pixel art.
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  if (profile) jpeg_write_icc_profile(&cinfo, profile->data(), unsigned(profile->size()));
  for (const std::string& comment : comments)
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                      unsigned(comment.size()));
  const qb::RowLayout layout{3, false, image.channels == 4};
  const bool direct = qb::rowsMatch(image, layout);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    JSAMPROW samples;
    if (direct) {
      samples = const_cast<JSAMPROW>(image.data + image.sampleOffset(0, y));
    } else {
      qb::packRow(image, y, layout, row.data());
      samples = row.data();
    }
    jpeg_write_scanlines(&cinfo, &samples, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

namespace qb {

bool readJpeg(const uint8_t* bytes, size_t size, IntImage* image) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err;
  useQuietErrors(err);
  cinfo.err = &err.mgr;
  jpeg_progress_mgr progress{};
  IntImage decoded;
  std::vector<uint8_t> row;
  const bool ok = decodeJpeg(cinfo, err, progress, bytes, size, decoded, row);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return false;
  *image = std::move(decoded);
  return true;
}

bool writeJpeg(const std::string& path, const IntImage& image, const ImageSaveOptions* options,
               float quality) {
  if (!image.data) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo{};
  ErrorManager err;
  useQuietErrors(err);
  cinfo.err = &err.mgr;
  std::vector<uint8_t> row(size_t(image.width) * 3);
  const int q = std::clamp(int(std::lround(quality)), 0, 100);
  const std::vector<uint8_t>* profile = nullptr;
  std::vector<std::string> comments;
  if (options) {
    if (iccProfileKind(options->iccProfile) == IccProfileKind::Rgb) profile = &options->iccProfile;
    // A comment marker holds at most 65533 bytes.
    for (const auto& [key, value] : options->properties)
      if (key.size() + value.size() + 2 <= 65533) comments.push_back(key + ": " + value);
  }
  const bool written = encodeJpeg(cinfo, err, file, image, profile, comments, q, row);
  jpeg_destroy_compress(&cinfo);
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  return false;
}

}  // namespace qb
