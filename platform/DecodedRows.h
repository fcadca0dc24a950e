#pragma once

#include <cstdint>
#include <functional>

class IntImage;

namespace qb {

// One row of a picture decoded row by row: the row's samples as the whole
// picture's image would hold them (RGB or RGBA, 8 or 16 bits in native
// words), width pixels of `channels` samples. Rows come from the top.
struct DecodedRow {
  int y = 0;
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 or 4 (alpha fourth)
  bool deep = false;  // 16-bit samples
  const void* samples = nullptr;
};

// Receives each row; false stops the decoding (which then fails).
using DecodedRowSink = std::function<bool(const DecodedRow& row)>;

// Hands each row of a whole decoded image to the sink; false when the sink
// stops.
bool deliverImageRows(const IntImage& image, const DecodedRowSink& sink);

}  // namespace qb
