#pragma once

#include <cstdint>

// The largest image the program makes or accepts from a file, in pixels.
// Image sizes arrive from untrusted files (raw layer images, PNG and GIF
// headers, documents, sprite sheets); anything larger is refused before any
// allocation. 2^28 pixels is 1 GiB of 8-bit RGBA, 2 GiB at 16 bits.
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// True when width x height is a non-empty size within kMaxImagePixels,
// computed without overflow.
constexpr bool imageSizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImagePixels && height <= kMaxImagePixels &&
         width * height <= kMaxImagePixels;
}
