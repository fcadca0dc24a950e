#include "fuzz/ImageChecks.h"

#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"

namespace qbfuzz {

namespace {

IntImage smallPicture() {
  IntImage image(3, 2, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int i = 0; i < 24; ++i) image.data[i] = uint8_t(i * 11);
  return image;
}

bool sameSamples(const IntImage& a, const IntImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixelFormat != b.pixelFormat ||
      a.bitDepth != b.bitDepth)
    return false;
  if (!a.data || !b.data) return a.data == b.data;
  const size_t bytes = size_t(a.width) * size_t(a.height) * size_t(a.channels) *
                       (a.bitDepth == IntImage::INT_IMG_16 ? 2 : 1);
  return std::memcmp(a.data, b.data, bytes) == 0;
}

}  // namespace

void checkImageLoad(const std::function<bool(IntImage*)>& load) {
  const IntImage before = smallPicture();
  IntImage image = before;
  if (!load(&image)) {
    QB_FUZZ_CHECK(sameSamples(image, before));
    return;
  }
  QB_FUZZ_CHECK(image.data != nullptr);
  QB_FUZZ_CHECK(imageSizeAllowed(image.width, image.height));
  QB_FUZZ_CHECK(image.pixelFormat == IntImage::INT_IMG_RGBA ||
                image.pixelFormat == IntImage::INT_IMG_RGB);
  QB_FUZZ_CHECK(image.bitDepth == IntImage::INT_IMG_8 || image.bitDepth == IntImage::INT_IMG_16);
  QB_FUZZ_CHECK(image.channels == (image.pixelFormat == IntImage::INT_IMG_RGBA ? 4 : 3));

  // The blocks a decoder may leave partly unwritten: the picture itself, and
  // a 32- or 64-bit-per-pixel buffer of the same size (Qt's).
  const size_t pixels = size_t(image.width) * size_t(image.height);
  const size_t bytes = pixels * size_t(image.channels) * (image.bitDepth ? 2 : 1);
  const std::vector<size_t> sizes = {bytes, pixels * 4, pixels * 8};
  // Pictures of hundreds of megabytes (a raw layer image may announce one in
  // 20 bytes) are read once only, to keep the fuzzer moving.
  if (bytes > (size_t(64) << 20)) return;
  IntImage zeros, ones;
  if (!fillNewBlocks(0x00, sizes)) return;
  const bool first = load(&zeros);
  fillNewBlocks(0xFF, sizes);
  const bool second = load(&ones);
  fillNewBlocks(-1, {});
  QB_FUZZ_CHECK(first && second);
  QB_FUZZ_CHECK(sameSamples(zeros, image));
  QB_FUZZ_CHECK(sameSamples(ones, image));
}

void checkRowsMatchImage(const std::function<bool(IntImage*)>& load,
                         const std::function<bool(const qb::DecodedRowSink&, int64_t)>& rows) {
  IntImage image;
  const bool loaded = load(&image);
  int next = 0;
  bool same = true;
  const bool delivered = rows(
      [&](const qb::DecodedRow& row) {
        if (!loaded) return true;
        const bool deep = image.bitDepth == IntImage::INT_IMG_16;
        same = same && row.y == next && row.width == image.width && row.height == image.height &&
               row.channels == image.channels && row.deep == deep;
        if (same) {
          const size_t bytes = size_t(row.width) * size_t(row.channels) * (deep ? 2 : 1);
          const uint8_t* own = image.data + image.sampleOffset(0, row.y) * (deep ? 2 : 1);
          same = std::memcmp(own, row.samples, bytes) == 0;
        }
        ++next;
        return true;
      },
      int64_t(1) << 24);
  if (!loaded) {
    // A picture the whole decoder refuses cannot come out row by row; the
    // rows may refuse more (a large picture they would need whole).
    QB_FUZZ_CHECK(!delivered);
    return;
  }
  if (!delivered) return;
  QB_FUZZ_CHECK(same);
  QB_FUZZ_CHECK(next == image.height);
}

}  // namespace qbfuzz
