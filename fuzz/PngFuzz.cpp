// The png road of loadImageFile, from the file's bytes on; read a row at a
// time (palettes from pictures) it gives the same rows.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "platform/ImageCodecs.h"
#include "platform/PngCodec.h"

QB_FUZZ_HARNESS(png) {
  const auto load = [&](IntImage* image) {
    return qb::decodeImage(qb::ImageFileType::Png, data, size, image);
  };
  qbfuzz::checkImageLoad(load);
  qbfuzz::checkRowsMatchImage(load, [&](const qb::DecodedRowSink& sink, int64_t whole) {
    return qb::readPngRows(data, size, sink, whole);
  });
}
