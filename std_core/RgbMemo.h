#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qb {

// A small direct-mapped memo of per-colour results for 8-bit or 16-bit RGB
// pixels. Pixel art repeats a few colours over a whole frame, so a per-pixel
// colour operation that costs tens of nanoseconds (a colour transform, a trip
// through HSV) answers most pixels from earlier results. An entry holds the
// key (the RGB samples side by side with the bit above them set, so that 0 is
// an empty slot) and the result RGB packed the same way without that bit.
// Results are the operation's own, so using the memo gives exactly what
// converting every pixel by itself gives.
template <typename Sample>
class RgbMemoOf {
 public:
  static_assert(std::is_same<Sample, uint8_t>::value || std::is_same<Sample, uint16_t>::value,
                "8-bit or 16-bit samples");
  static constexpr int kBits = 12;
  static constexpr int kShift = 8 * int(sizeof(Sample));
  // Red, green and blue side by side (red lowest), and the key's marker bit.
  using Packed = std::conditional_t<sizeof(Sample) == 1, uint32_t, uint64_t>;
  static constexpr Packed kMarker = Packed(1) << (3 * kShift);
  static constexpr Packed kRgbMask = kMarker - 1;

  // The key of pixel p's red, green and blue.
  static Packed keyOf(const Sample* p) {
    return Packed(p[0]) | Packed(p[1]) << kShift | Packed(p[2]) << (2 * kShift) | kMarker;
  }
  // Writes red, green and blue of a result (red in the low samples).
  static void storeRgb(Sample* p, Packed rgb) {
    p[0] = Sample(rgb);
    p[1] = Sample(rgb >> kShift);
    p[2] = Sample(rgb >> (2 * kShift));
  }

  // Empties the memo unless it already holds results of `owner` (an id of the
  // operation and its settings that is never reused).
  void claim(uint64_t owner) {
    if (owner_ == owner && !entries_.empty()) return;
    entries_.assign(size_t(1) << kBits, Entry{});
    owner_ = owner;
  }
  // The result for a key, when the memo holds it.
  bool find(Packed key, Packed* rgb) const {
    const Entry& entry = entries_[slot(key)];
    if (entry.key != key) return false;
    *rgb = entry.rgb;
    return true;
  }
  void insert(Packed key, Packed rgb) { entries_[slot(key)] = Entry{key, rgb}; }

 private:
  struct Entry {
    Packed key = 0;
    Packed rgb = 0;
  };
  static uint32_t slot(Packed key) {
    if constexpr (sizeof(Sample) == 1) return (key * 2654435761u) >> (32 - kBits);
    else return uint32_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }

  uint64_t owner_ = 0;
  std::vector<Entry> entries_;
};

// A thread's memo and the buffers of convertRowThroughMemo.
template <typename Sample>
struct RgbMemoScratchOf {
  RgbMemoOf<Sample> memo;
  std::vector<int> missX;      // columns not found in the memo
  std::vector<Sample> packed;  // their colours, packed
};

using RgbMemo = RgbMemoOf<uint8_t>;
using RgbMemoScratch = RgbMemoScratchOf<uint8_t>;

// Converts the red, green and blue of every pixel of a row (`channels`
// samples per pixel, 3 or 4; other samples untouched) through the claimed
// memo: a pixel takes the previous pixel's result when it has the same colour,
// else the memo's; the colours not found are packed, PackedStride samples per
// pixel with red, green and blue first, and handed to convert(packed, count)
// in one call, which replaces each packed colour by its result in place.
// Returns the number of colours not found.
template <int PackedStride, typename Sample, typename Convert>
int convertRowThroughMemo(Sample* row, int width, int channels, RgbMemoScratchOf<Sample>& s,
                          Convert&& convert) {
  using Memo = RgbMemoOf<Sample>;
  using Packed = typename Memo::Packed;
  // A four-channel pixel is one word: the RGB key bits and alpha above them.
  using Word = std::conditional_t<sizeof(Sample) == 1, uint32_t, uint64_t>;
  constexpr Word kAlphaMask = ~Word(Memo::kRgbMask);
  if (s.missX.size() < size_t(width)) {
    s.missX.resize(size_t(width));
    s.packed.resize(size_t(width) * PackedStride);
  }
  int* missX = s.missX.data();
  Sample* packed = s.packed.data();
  int misses = 0;
  Packed lastKey = 0, lastRgb = 0;  // 0 is never a key
  Sample* p = row;
  for (int x = 0; x < width; ++x, p += channels) {
    // Four-channel pixels are read and written as one word, alpha kept.
    Word word = 0;
    Packed key;
    if (channels == 4) {
      std::memcpy(&word, p, sizeof(Word));
      key = Packed(word & Word(Memo::kRgbMask)) | Memo::kMarker;
    } else {
      key = Memo::keyOf(p);
    }
    Packed rgb = lastRgb;
    if (key != lastKey) {
      if (!s.memo.find(key, &rgb)) {
        missX[misses] = x;
        std::memcpy(packed + PackedStride * misses, p, 3 * sizeof(Sample));
        ++misses;
        continue;
      }
      lastKey = key;
      lastRgb = rgb;
    }
    if (channels == 4) {
      word = (word & kAlphaMask) | Word(rgb);
      std::memcpy(p, &word, sizeof(Word));
    } else {
      Memo::storeRgb(p, rgb);
    }
  }
  if (misses == 0) return 0;
  convert(packed, misses);
  for (int i = 0; i < misses; ++i) {
    Sample* q = row + size_t(missX[i]) * size_t(channels);
    const Sample* out = packed + PackedStride * i;
    const Packed rgb = Memo::keyOf(out) & Memo::kRgbMask;
    s.memo.insert(Memo::keyOf(q), rgb);
    Memo::storeRgb(q, rgb);
  }
  return misses;
}

}  // namespace qb
