#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace qb {

// A small direct-mapped memo of per-colour results for 8-bit RGB pixels.
// Pixel art repeats a few colours over a whole frame, so a per-pixel colour
// operation that costs tens of nanoseconds (a colour transform, a trip through
// HSV) answers most pixels from earlier results. An entry holds the key (the
// RGB with bit 24 set, so that 0 is an empty slot) in its high half and the
// result RGB in its low half. Results are the operation's own, so using the
// memo gives exactly what converting every pixel by itself gives.
class RgbMemo {
 public:
  static constexpr int kBits = 12;

  // The key of pixel p's red, green and blue.
  static uint32_t keyOf(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(1) << 24;
  }
  // Writes red, green and blue of a result (red in the low byte).
  static void storeRgb(uint8_t* p, uint32_t rgb) {
    p[0] = uint8_t(rgb);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb >> 16);
  }

  // Empties the memo unless it already holds results of `owner` (an id of the
  // operation and its settings that is never reused).
  void claim(uint64_t owner) {
    if (owner_ == owner && !entries_.empty()) return;
    entries_.assign(size_t(1) << kBits, 0);
    owner_ = owner;
  }
  // The result for a key, when the memo holds it.
  bool find(uint32_t key, uint32_t* rgb) const {
    const uint64_t entry = entries_[slot(key)];
    if (uint32_t(entry >> 32) != key) return false;
    *rgb = uint32_t(entry);
    return true;
  }
  void insert(uint32_t key, uint32_t rgb) { entries_[slot(key)] = uint64_t(key) << 32 | rgb; }

 private:
  static uint32_t slot(uint32_t key) { return (key * 2654435761u) >> (32 - kBits); }

  uint64_t owner_ = 0;
  std::vector<uint64_t> entries_;
};

// A thread's memo and the buffers of convertRowThroughMemo.
struct RgbMemoScratch {
  RgbMemo memo;
  std::vector<int> missX;       // columns not found in the memo
  std::vector<uint8_t> packed;  // their colours, packed
};

// Converts the red, green and blue of every pixel of an 8-bit row (`channels`
// samples per pixel, 3 or 4; other samples untouched) through the claimed
// memo: a pixel takes the previous pixel's result when it has the same colour,
// else the memo's; the colours not found are packed, PackedStride bytes per
// pixel with red, green and blue first, and handed to convert(packed, count)
// in one call, which replaces each packed colour by its result in place.
// Returns the number of colours not found.
template <int PackedStride, typename Convert>
int convertRowThroughMemo(uint8_t* row, int width, int channels, RgbMemoScratch& s,
                           Convert&& convert) {
  if (s.missX.size() < size_t(width)) {
    s.missX.resize(size_t(width));
    s.packed.resize(size_t(width) * PackedStride);
  }
  int* missX = s.missX.data();
  uint8_t* packed = s.packed.data();
  int misses = 0;
  uint32_t lastKey = 0, lastRgb = 0;  // 0 is never a key
  uint8_t* p = row;
  for (int x = 0; x < width; ++x, p += channels) {
    // Four-channel pixels are read and written as one word, alpha kept.
    uint32_t word = 0, key;
    if (channels == 4) {
      std::memcpy(&word, p, 4);
      key = (word & 0x00FFFFFFu) | uint32_t(1) << 24;
    } else {
      key = RgbMemo::keyOf(p);
    }
    uint32_t rgb = lastRgb;
    if (key != lastKey) {
      if (!s.memo.find(key, &rgb)) {
        missX[misses] = x;
        std::memcpy(packed + PackedStride * misses, p, 3);
        ++misses;
        continue;
      }
      lastKey = key;
      lastRgb = rgb;
    }
    if (channels == 4) {
      word = (word & 0xFF000000u) | rgb;
      std::memcpy(p, &word, 4);
    } else {
      RgbMemo::storeRgb(p, rgb);
    }
  }
  if (misses == 0) return 0;
  convert(packed, misses);
  for (int i = 0; i < misses; ++i) {
    uint8_t* q = row + size_t(missX[i]) * size_t(channels);
    const uint8_t* out = packed + PackedStride * i;
    const uint32_t rgb = uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16;
    s.memo.insert(RgbMemo::keyOf(q), rgb);
    RgbMemo::storeRgb(q, rgb);
  }
  return misses;
}

}  // namespace qb
