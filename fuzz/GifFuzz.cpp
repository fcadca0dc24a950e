// The gif road of loadImageFile, from the file's bytes on: besides the image
// readers' checks, a picture is exactly the first frame the program's own
// GIF decoder composes when the file is opened, and a file from which that
// decoder delivers no frame gives no picture.
#include <cstring>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "platform/GifReader.h"
#include "platform/ImageCodecs.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/IntImage.h"

namespace {

// What the open road's decoding may hold for one input.
constexpr uint64_t kImageByteBudget = uint64_t(256) << 20;

}  // namespace

QB_FUZZ_HARNESS(gif) {
  qbfuzz::checkImageLoad([&](IntImage* image) {
    return qb::decodeImage(qb::ImageFileType::Gif, data, size, image);
  });

  IntImage still;
  const bool read = qb::decodeImage(qb::ImageFileType::Gif, data, size, &still);
  ImageByteBudget budget(kImageByteBudget);
  GifReaderState state;
  state.data = data;
  state.size = static_cast<int64_t>(size);
  state.budget = &budget;
  std::vector<unsigned char> firstFrame;
  int width = 0, height = 0;
  state.callback = [&](unsigned char* canvas, int w, int h) {
    width = w, height = h;
    if (read) firstFrame.assign(canvas, canvas + size_t(w) * size_t(h) * 4);
    state.stopRequested = true;
  };
  gifReaderLoad(state);
  if (state.framesDelivered == 0) {
    QB_FUZZ_CHECK(!read);
    return;
  }
  if (!read) return;  // a screen larger than the file could fill, or no memory
  QB_FUZZ_CHECK(still.width == width && still.height == height);
  QB_FUZZ_CHECK(still.pixelFormat == IntImage::INT_IMG_RGBA &&
                still.bitDepth == IntImage::INT_IMG_8);
  for (int y = 0; y < height; ++y)
    QB_FUZZ_CHECK(std::memcmp(still.data + still.sampleOffset(0, y),
                              firstFrame.data() + size_t(y) * size_t(width) * 4,
                              size_t(width) * 4) == 0);
}
