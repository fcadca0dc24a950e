#include "fileio/GifLzwEncoder.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kLastCode = 4095;
constexpr int kInitialCodeSize = 9;

// Packs codes least significant bit first.
class BitPacker {
 public:
  explicit BitPacker(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void put(uint32_t code, int size) {
    bits_ |= uint64_t(code) << count_;
    count_ += size;
    while (count_ >= 8) {
      bytes_.push_back(uint8_t(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Completes a partial last byte with zero bits.
  void flush() {
    if (count_ > 0) bytes_.push_back(uint8_t(bits_));
    bits_ = 0;
    count_ = 0;
  }

 private:
  std::vector<uint8_t>& bytes_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

}  // namespace

GifLzwEncoder::GifLzwEncoder() : children_(size_t(kLastCode + 1) * 256, 0) {
  setSlots_.reserve(kLastCode + 1);
}

void GifLzwEncoder::clearTree() {
  for (uint32_t slot : setSlots_) children_[slot] = 0;
  setSlots_.clear();
}

void GifLzwEncoder::encode(const uint8_t* indices, int64_t count, std::vector<uint8_t>& out) {
  packed_.clear();
  BitPacker packer(packed_);
  int codeSize = kInitialCodeSize;
  int highest = kEndCode;
  packer.put(kClearCode, codeSize);

  int current = -1;
  for (int64_t i = 0; i < count; ++i) {
    const int index = indices[i];
    if (current < 0) {
      current = index;
      continue;
    }
    const uint32_t slot = uint32_t(current) * 256 + uint32_t(index);
    const uint16_t child = children_[slot];
    if (child != 0) {
      current = child;
      continue;
    }
    packer.put(uint32_t(current), codeSize);
    ++highest;
    children_[slot] = uint16_t(highest);
    setSlots_.push_back(slot);
    if (highest >= (1 << codeSize)) ++codeSize;
    if (highest == kLastCode) {
      // Restart the dictionary before a reader's table would run full.
      packer.put(kClearCode, codeSize);
      clearTree();
      codeSize = kInitialCodeSize;
      highest = kEndCode;
    }
    current = index;
  }
  if (current >= 0) {
    packer.put(uint32_t(current), codeSize);
    // A reader adds a table entry for this last code too (one numbered
    // highest + 1, counting the entry a reader makes for the first code after
    // a clear), and grows its code size once that entry is 2^size - 1: the
    // clear code that follows is read at the grown size, so it is written at
    // it.
    if (highest == (1 << codeSize) - 1 && highest != kLastCode) ++codeSize;
  }
  packer.put(kClearCode, codeSize);
  packer.put(kEndCode, kInitialCodeSize);
  packer.flush();
  clearTree();

  // Sub-blocks of at most 255 bytes, each behind its size byte.
  out.reserve(out.size() + packed_.size() + packed_.size() / 255 + 2);
  for (size_t start = 0; start < packed_.size(); start += 255) {
    const size_t length = std::min<size_t>(255, packed_.size() - start);
    out.push_back(uint8_t(length));
    out.insert(out.end(), packed_.begin() + std::ptrdiff_t(start),
               packed_.begin() + std::ptrdiff_t(start + length));
  }
  out.push_back(0);
}
