// The GIF writer on frames made from the input: whatever the pixels, sizes and
// colour counts, every write succeeds, the file decodes at the frame's size,
// alpha 0 (and only alpha 0) comes back transparent, and a frame of at most
// 255 opaque colours comes back with exactly its colours.
#include <cstring>
#include <set>
#include <vector>

#include "fileio/GifWriter.h"
#include "fuzz/FuzzTarget.h"
#include "platform/ImageCodecs.h"
#include "std_core/IntImage.h"

namespace {

// Frame k of width x height from the input: the bytes after the 3-byte head,
// cycled and shifted by k; with a small palette every pixel is one of
// `colours` colours taken from the start of those bytes.
std::vector<uint8_t> frameFrom(const uint8_t* data, size_t size, int width, int height, int k,
                               int colours) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
  if (size == 0) return rgba;
  for (size_t i = 0; i < rgba.size() / 4; ++i) {
    uint8_t* p = &rgba[i * 4];
    if (colours > 0) {
      const size_t c = (data[(i + size_t(k)) % size] % size_t(colours)) * 4;
      for (int j = 0; j < 4; ++j) p[j] = data[(c + size_t(j)) % size];
    } else {
      for (int j = 0; j < 4; ++j) p[j] = data[(i * 4 + size_t(j) + size_t(k)) % size];
    }
  }
  return rgba;
}

}  // namespace

QB_FUZZ_HARNESS(gifwriter) {
  if (size < 3) return;
  const int width = data[0] % 64 + 1;
  const int height = data[1] % 64 + 1;
  // 0: every pixel from the input; otherwise at most that many colours.
  const int colours = data[2] % 2 == 0 ? 0 : data[2] / 2 + 1;
  data += 3;
  size -= 3;

  const std::string path = qbfuzz::scratchFile("out.gif", nullptr, 0);
  GifFileWriter writer;
  QB_FUZZ_CHECK(gifWriterOpen(writer, path, width, height, 4));
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < 3; ++k) {
    frames.push_back(frameFrom(data, size, width, height, k, colours));
    QB_FUZZ_CHECK(gifWriterWriteFrame(writer, frames.back().data(), width, height, 4));
  }
  QB_FUZZ_CHECK(gifWriterClose(writer));

  const std::string bytes = qbfuzz::fileBytes(path);
  IntImage decoded;
  QB_FUZZ_CHECK(qb::decodeImage(qb::ImageFileType::Gif,
                                reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                &decoded));
  QB_FUZZ_CHECK(decoded.width == width && decoded.height == height);
  QB_FUZZ_CHECK(decoded.channels == 4 && decoded.bitDepth == IntImage::INT_IMG_8);

  const std::vector<uint8_t>& first = frames[0];
  std::set<uint32_t> opaque;
  for (size_t i = 0; i < first.size(); i += 4) {
    if (first[i + 3] != 0) opaque.insert(uint32_t(first[i]) << 16 | uint32_t(first[i + 1]) << 8 | first[i + 2]);
  }
  const bool exact = opaque.size() <= 255;
  for (size_t i = 0; i < first.size(); i += 4) {
    const uint8_t* in = &first[i];
    const uint8_t* out = decoded.data + i;
    if (in[3] == 0) {
      QB_FUZZ_CHECK(out[3] == 0);
      continue;
    }
    QB_FUZZ_CHECK(out[3] == 255);
    if (exact) QB_FUZZ_CHECK(std::memcmp(in, out, 3) == 0);
  }
}
