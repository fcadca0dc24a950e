// The bmp road of loadImageFile, from the file's bytes on.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "platform/ImageCodecs.h"

QB_FUZZ_HARNESS(bmp) {
  qbfuzz::checkImageLoad([&](IntImage* image) {
    return qb::decodeImage(qb::ImageFileType::Bmp, data, size, image);
  });
}
