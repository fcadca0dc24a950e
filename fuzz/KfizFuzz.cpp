// The ".kfiz" layer-image road from the file's bytes on; a picture it loads
// compresses again and reads back to the same pixels.
#include <cstdint>
#include <vector>

#include "fileio/LayerImageFile.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

namespace {
constexpr uint64_t kInputBudget = uint64_t(256) << 20;
}  // namespace

QB_FUZZ_HARNESS(kfiz) {
  // Every decoding runs under a budget of what an input may cost (256 MB):
  // what decoding holds is taken before it is allocated.
  qbfuzz::checkImageLoad([&](IntImage* image) {
    ImageByteBudget budget(kInputBudget);
    return decodeCompressedLayerImage(data, size, image, &budget);
  });

  // A loaded picture keeps exactly its pixels taken.
  {
    ImageByteBudget budget(kInputBudget);
    IntImage image;
    const bool loaded = decodeCompressedLayerImage(data, size, &image, &budget);
    QB_FUZZ_CHECK(budget.held() == (loaded ? imagePixelBytes(image) : 0));
    QB_FUZZ_CHECK(!loaded || compressedLayerImageCost(data, size) <= budget.limit());
  }

  // The round trip only for modest pictures: a few bytes may announce
  // hundreds of megabytes of white, and compressing that proves nothing new.
  IntImage first;
  ImageByteBudget budget(kInputBudget);
  if (!decodeCompressedLayerImage(data, size, &first, &budget)) return;
  if (int64_t(first.width) * first.height > (1 << 20)) return;
  const std::vector<uint8_t> raw = encodeRawImage(first);
  std::vector<uint8_t> frame;
  QB_FUZZ_CHECK(compressLayerImage(raw, frame));
  IntImage second;
  QB_FUZZ_CHECK(decodeCompressedLayerImage(frame.data(), frame.size(), &second));
  QB_FUZZ_CHECK(encodeRawImage(second) == raw);
}
