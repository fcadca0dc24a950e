// The ".kfiz" layer-image road from the file's bytes on; a picture it loads
// compresses again and reads back to the same pixels.
#include <cstdint>
#include <vector>

#include "fileio/LayerImageFile.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

QB_FUZZ_HARNESS(kfiz) {
  qbfuzz::checkImageLoad([&](IntImage* image) { return decodeCompressedLayerImage(data, size, image); });

  // The round trip only for modest pictures: a few bytes may announce
  // hundreds of megabytes of white, and compressing that proves nothing new.
  IntImage first;
  if (!decodeCompressedLayerImage(data, size, &first)) return;
  if (int64_t(first.width) * first.height > (1 << 20)) return;
  const std::vector<uint8_t> raw = encodeRawImage(first);
  std::vector<uint8_t> frame;
  QB_FUZZ_CHECK(compressLayerImage(raw, frame));
  IntImage second;
  QB_FUZZ_CHECK(decodeCompressedLayerImage(frame.data(), frame.size(), &second));
  QB_FUZZ_CHECK(encodeRawImage(second) == raw);
}
