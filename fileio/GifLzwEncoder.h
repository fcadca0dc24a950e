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
  void clearTable();

  // The code table as an open-addressed hash set of 32768 slots (128 KB; at
  // most 3838 strings are added between clears, so probes stay short). A slot
  // holds key x 4096 + code, where key is prefix code x 256 + index; codes
  // start at 258, so 0 marks an empty slot.
  std::vector<uint32_t> slots_;
  // Slots set since the last clear, so a clear resets only them.
  std::vector<uint32_t> setSlots_;
  std::vector<uint8_t> packed_;
};
