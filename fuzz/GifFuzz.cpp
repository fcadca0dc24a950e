// The gif road of loadImageFile, from the file's bytes on.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "platform/ImageCodecs.h"

QB_FUZZ_HARNESS(gif) {
  qbfuzz::checkImageLoad([&](IntImage* image) {
    return qb::decodeImage(qb::ImageFileType::Gif, data, size, image);
  });
}
