#pragma once
// The LZW compressor of the GIF writer for 8-bit indices (minimum code size 8).

#include <cstdint>
#include <vector>

class GifLzwEncoder {
 public:
  GifLzwEncoder();

  // Appends the image data of count indices to out: the codes packed least
  // significant bit first into data sub-blocks of at most 255 bytes, then the
  // block terminator. The minimum code size byte is the caller's. The clear
  // code comes first and again whenever code 4095 has been assigned; the data
  // ends with the last run's code, a clear code and the end code at 9 bits.
  void encode(const uint8_t* indices, int64_t count, std::vector<uint8_t>& out);

 private:
  void clearTree();

  // The code tree: children_[code x 256 + index] is the code for code's string
  // followed by index, 0 for none.
  std::vector<uint16_t> children_;
  // Slots of children_ set since the last clear, so a clear resets only them.
  std::vector<uint32_t> setSlots_;
  std::vector<uint8_t> packed_;
};
