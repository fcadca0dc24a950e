// The tiff road of loadImageFile, from the file's bytes on.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "platform/ImageCodecs.h"

QB_FUZZ_HARNESS(tiff) {
  qbfuzz::checkImageLoad([&](IntImage* image) {
    return qb::decodeImage(qb::ImageFileType::Tiff, data, size, image);
  });
}
