#pragma once
// ".kfiz" bytes built by hand for the readers' hostile cases: zstd frames
// whose header declares a content size and whose blocks are written
// directly, so a few kilobytes can decode to a gigabyte of one byte value
// without the test ever making that gigabyte.

#include <cstdint>
#include <vector>

namespace qbtest {

using KfizBytes = std::vector<uint8_t>;

// The 20-byte raw layer image header for width x height.
inline KfizBytes rawImageHeader(uint32_t width, uint32_t height) {
  const char tag[] = "RGBA8XXXXXXX";
  KfizBytes bytes(tag, tag + 12);
  for (uint32_t v : {width, height})
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  return bytes;
}

// One frame: the header declares `declared` bytes of content (single
// segment, so the window is that size too) and, with `checksum`, a content
// checksum of 0 (wrong for any real content); then `prefix` as a raw block
// and `fillCount` bytes of `fill` in blocks of 128 KiB that repeat one byte
// (4 bytes each). `complete` false leaves out the last block and checksum.
inline KfizBytes handMadeFrame(uint64_t declared, const KfizBytes& prefix, uint64_t fillCount,
                               uint8_t fill = 255, bool checksum = false, bool complete = true) {
  KfizBytes frame = {0x28, 0xB5, 0x2F, 0xFD, uint8_t(0xE0 | (checksum ? 0x04 : 0x00))};
  for (int i = 0; i < 8; ++i) frame.push_back(uint8_t(declared >> (8 * i)));
  const auto blockHeader = [&frame](uint32_t size, uint32_t type, bool last) {
    const uint32_t header = size << 3 | type << 1 | (last ? 1u : 0u);
    for (int i = 0; i < 3; ++i) frame.push_back(uint8_t(header >> (8 * i)));
  };
  constexpr uint64_t kBlock = 128 * 1024;
  blockHeader(uint32_t(prefix.size()), 0, complete && fillCount == 0);
  frame.insert(frame.end(), prefix.begin(), prefix.end());
  for (uint64_t left = fillCount; left > 0;) {
    const uint64_t run = left < kBlock ? left : kBlock;
    left -= run;
    if (left == 0 && !complete) break;
    blockHeader(uint32_t(run), 1, left == 0);
    frame.push_back(fill);
  }
  if (checksum && complete) frame.insert(frame.end(), 4, 0);
  return frame;
}

// A frame holding a white width x height layer image (every sample 255).
inline KfizBytes whiteImageFrame(uint32_t width, uint32_t height) {
  const uint64_t pixels = uint64_t(width) * height * 4;
  return handMadeFrame(20 + pixels, rawImageHeader(width, height), pixels);
}

}  // namespace qbtest
