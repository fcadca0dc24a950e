#pragma once

#include <cstdint>

class AppDocument;

// Width and height of an image.
struct CanvasImageSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const CanvasImageSize& o) const {
    return width == o.width && height == o.height;
  }
};

// The size the canvas renders a document at: its pixelized size while the
// pixel preview is on, else its full size.
CanvasImageSize displaySizeOf(const AppDocument& document);

// The reference image: `longer` pixels on the document's longer side and the
// other side in proportion, trunc(side x longer / longer side), worked out in
// 64-bit integers so that no product overflows. A square document gives
// longer x longer. Zero sizes give zero.
CanvasImageSize referenceSizeOf(int32_t width, int32_t height, int32_t longer);
