#include "fileio/GifWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fileio/GifPixelMapping.h"
#include "platform/ParallelFor.h"
#include "std_core/ImageLimits.h"

namespace {

constexpr int kMaxSide = 65535;

// Frames encoded side by side hold a copy, a reordered copy and the indices
// each: about 9 bytes a pixel. Batches stay within this many pixels.
constexpr int64_t kBatchPixels = int64_t(1) << 24;

void putU16(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(uint8_t(value & 0xFF));
  bytes.push_back(uint8_t((value >> 8) & 0xFF));
}

int clampedDelay(int delay) { return std::clamp(delay, 0, 65535); }

bool writeBytes(GifFileWriter& writer, const std::vector<uint8_t>& bytes) {
  if (!writer.isOpen()) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), writer.output.file()) != bytes.size())
    writer.failed = true;
  return !writer.failed;
}

}  // namespace

int gifDelayForFramesPerSecond(double framesPerSecond) {
  if (!std::isfinite(framesPerSecond) || !(framesPerSecond > 0)) return 0;
  // Single precision, as the delay has always been computed: 100 / 24 = 4.17
  // gives 4. A rate too small for a float gives an infinite delay, clamped.
  const float delay = 100.0f / float(framesPerSecond);
  if (!(delay < 65536.0f)) return 65535;
  return int(delay);
}

bool gifWriterOpen(GifFileWriter& writer, const std::string& path, int width, int height,
                   int delay) {
  writer.output.abandon();
  writer.failed = false;
  writer.queued = 0;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      !imageSizeAllowed(width, height))
    return false;
  if (!writer.output.begin(path)) return false;
  writer.width = width;
  writer.height = height;

  std::vector<uint8_t>& bytes = writer.bytes;
  bytes.assign({'G', 'I', 'F', '8', '9', 'a'});
  putU16(bytes, width);
  putU16(bytes, height);
  // Global table present, 8-bit colour resolution, 2 entries; background 0,
  // aspect 0; the two entries black.
  bytes.insert(bytes.end(), {0xF0, 0x00, 0x00});
  bytes.insert(bytes.end(), 6, 0x00);
  if (clampedDelay(delay) != 0) {
    const char application[] = "NETSCAPE2.0";
    bytes.insert(bytes.end(), {0x21, 0xFF, 0x0B});
    bytes.insert(bytes.end(), application, application + 11);
    // Sub-block 1: loop count 0, forever.
    bytes.insert(bytes.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
  }
  return writeBytes(writer, bytes);
}

namespace {

// The frame's bytes from the graphic control block to the image data's
// terminator, in work.bytes.
void encodeFrame(GifFrameWork& work, const uint8_t* image, int width, int height) {
  const int64_t pixelCount = int64_t(width) * height;
  gifBuildColorTable(image, pixelCount, work.table, work.scratch);
  work.indices.resize(size_t(pixelCount));
  gifMapPixels(image, width, height, work.table, work.indices.data(), work.mapping);

  std::vector<uint8_t>& bytes = work.bytes;
  bytes.clear();
  // Graphic control: disposal 2, transparent index 0.
  bytes.insert(bytes.end(), {0x21, 0xF9, 0x04, 0x09});
  putU16(bytes, clampedDelay(work.delay));
  bytes.insert(bytes.end(), {0x00, 0x00});
  // Image descriptor at 0, 0 with a local table of 256 entries.
  bytes.push_back(0x2C);
  putU16(bytes, 0);
  putU16(bytes, 0);
  putU16(bytes, width);
  putU16(bytes, height);
  bytes.push_back(0x80 + (work.table.bitDepth - 1));
  // Entry 0, the transparent one, is always written black.
  bytes.insert(bytes.end(), 3, 0x00);
  for (int i = 1; i < 256; ++i) {
    bytes.push_back(work.table.red[i]);
    bytes.push_back(work.table.green[i]);
    bytes.push_back(work.table.blue[i]);
  }
  bytes.push_back(uint8_t(work.table.bitDepth));
  work.encoder.encode(work.indices.data(), pixelCount, bytes);
}

GifFrameWork& workAt(GifFileWriter& writer, int k) {
  while (int(writer.work.size()) <= k) writer.work.push_back(std::make_unique<GifFrameWork>());
  return *writer.work[size_t(k)];
}

// Encodes the queued frames side by side and writes them in order.
void writeQueued(GifFileWriter& writer) {
  const int count = writer.queued;
  writer.queued = 0;
  qb::parallelForRows(count, [&](int k) {
    GifFrameWork& work = *writer.work[size_t(k)];
    encodeFrame(work, work.pixels.data(), writer.width, writer.height);
  });
  for (int k = 0; k < count; ++k) writeBytes(writer, writer.work[size_t(k)]->bytes);
}

}  // namespace

bool gifWriterWriteFrame(GifFileWriter& writer, const uint8_t* image, int width, int height,
                         int delay) {
  if (!writer.isOpen()) return false;
  if (!image || width != writer.width || height != writer.height) {
    writer.failed = true;
    return false;
  }
  const int64_t pixelCount = int64_t(width) * height;
  const int batch = int(std::min<int64_t>(qb::parallelThreadCount(),
                                          std::max<int64_t>(1, kBatchPixels / pixelCount)));
  if (batch <= 1 && writer.queued == 0) {
    GifFrameWork& work = workAt(writer, 0);
    work.delay = delay;
    encodeFrame(work, image, width, height);
    return writeBytes(writer, work.bytes);
  }
  GifFrameWork& work = workAt(writer, writer.queued++);
  work.pixels.assign(image, image + pixelCount * 4);
  work.delay = delay;
  if (writer.queued >= batch) writeQueued(writer);
  return !writer.failed;
}

bool gifWriterClose(GifFileWriter& writer) {
  if (!writer.isOpen()) return false;
  writeQueued(writer);
  writeBytes(writer, {0x3B});
  const bool ok = !writer.failed;
  writer.work.clear();
  if (!ok) {
    writer.output.abandon();
    return false;
  }
  return writer.output.commit();
}
