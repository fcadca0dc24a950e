#include "fileio/GifLzwEncoder.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kLastCode = 4095;
constexpr int kInitialCodeSize = 9;

constexpr uint32_t kSlotBits = 15;
constexpr uint32_t kSlotMask = (uint32_t(1) << kSlotBits) - 1;

// Packs codes least significant bit first into a buffer sized beforehand.
class BitPacker {
 public:
  explicit BitPacker(uint8_t* bytes) : start_(bytes), next_(bytes) {}
  void put(uint32_t code, int size) {
    bits_ |= uint64_t(code) << count_;
    count_ += size;
    if (count_ >= 32) {
      for (int k = 0; k < 4; ++k) next_[k] = uint8_t(bits_ >> (8 * k));
      next_ += 4;
      bits_ >>= 32;
      count_ -= 32;
    }
  }
  // Completes a partial last byte with zero bits; returns the bytes written.
  size_t flush() {
    for (; count_ > 0; count_ -= 8, bits_ >>= 8) *next_++ = uint8_t(bits_);
    bits_ = 0;
    count_ = 0;
    return size_t(next_ - start_);
  }

 private:
  uint8_t* start_;
  uint8_t* next_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// The slot to start probing at for a key (prefix code x 256 + index, below
// 2^20).
uint32_t firstSlot(uint32_t key) { return (key * 2654435761u) >> (32 - kSlotBits); }

}  // namespace

GifLzwEncoder::GifLzwEncoder() : slots_(size_t(1) << kSlotBits, 0) {
  setSlots_.reserve(kLastCode + 1);
}

void GifLzwEncoder::clearTable() {
  for (uint32_t slot : setSlots_) slots_[slot] = 0;
  setSlots_.clear();
}

void GifLzwEncoder::encode(const uint8_t* indices, int64_t count, std::vector<uint8_t>& out) {
  // Every index starts at most one code of at most 12 bits; add the clear
  // codes (one per 3838 codes at most) and the three closing codes.
  const size_t maxCodes = size_t(count) + size_t(count) / 3838 + 8;
  // Grown only: the bytes are all written before they are read.
  const size_t bound = maxCodes * 12 / 8 + 16;
  if (packed_.size() < bound) packed_.resize(bound);
  BitPacker packer(packed_.data());
  int codeSize = kInitialCodeSize;
  int highest = kEndCode;
  packer.put(kClearCode, codeSize);
  uint32_t* slots = slots_.data();

  int current = -1;
  for (int64_t i = 0; i < count; ++i) {
    const int index = indices[i];
    if (current < 0) {
      current = index;
      continue;
    }
    // The string current + index: its code when the table has it, else the
    // empty slot where it goes.
    const uint32_t key = uint32_t(current) * 256 + uint32_t(index);
    uint32_t slot = firstSlot(key);
    uint32_t entry;
    while ((entry = slots[slot]) != 0 && (entry >> 12) != key) slot = (slot + 1) & kSlotMask;
    if (entry != 0) {
      current = int(entry & 0xFFF);
      continue;
    }
    packer.put(uint32_t(current), codeSize);
    ++highest;
    slots[slot] = (key << 12) | uint32_t(highest);
    setSlots_.push_back(slot);
    if (highest >= (1 << codeSize)) ++codeSize;
    if (highest == kLastCode) {
      // Restart the dictionary before a reader's table would run full.
      packer.put(kClearCode, codeSize);
      clearTable();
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
  const size_t packedSize = packer.flush();
  clearTable();

  // Sub-blocks of at most 255 bytes, each behind its size byte.
  out.reserve(out.size() + packedSize + packedSize / 255 + 2);
  for (size_t start = 0; start < packedSize; start += 255) {
    const size_t length = std::min<size_t>(255, packedSize - start);
    out.push_back(uint8_t(length));
    out.insert(out.end(), packed_.begin() + std::ptrdiff_t(start),
               packed_.begin() + std::ptrdiff_t(start + length));
  }
  out.push_back(0);
}
