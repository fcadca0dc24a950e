#pragma once

#include <cstdint>

// The sizes of a new project from the size dialog's width, height and pixel
// scale (1 for standard pixel art).
struct NewProjectSize {
  bool valid = false;  // false: no document is made
  int32_t width = 0;   // the document (HD) size
  int32_t height = 0;
  int32_t pixelWidth = 0;  // the pixelized size
  int32_t pixelHeight = 0;
};

// HD side = scale x side, multiplied in single precision and truncated
// toward zero; the project is not made when a side comes out below 1 (or
// is no size an image may have, which the dialog's limits already keep
// out). Pixelized side = HD side x (1 / max(scale, 1)), again in single
// precision and truncated, at least 1. So 32 x 32 at scale 10 is HD
// 320 x 320 pixelized 32 x 32, and 3 x 3 at 0.5 is 1 x 1 for both.
NewProjectSize newProjectSize(int32_t width, int32_t height, float scale);
