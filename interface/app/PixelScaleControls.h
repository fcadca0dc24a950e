#pragma once

#include <cstdint>
#include <string>

// The arithmetic between the tools panel's pixel-scale controls (slider,
// width and height fields) and a document's pixelized size.

struct PixelizedSize {
  int32_t width = 1;
  int32_t height = 1;
};

// Slider value s in 0..1: factor = s ^ exponent, each side = side x factor
// truncated toward zero, at least 1. (0.5 ^ 2.5 = 0.1767767 makes a
// 1000 x 500 document 176 x 88.)
PixelizedSize pixelizedSizeForSlider(float value, float exponent, int32_t width, int32_t height);

// A pixelized side typed into the width field (widthSide) or the height
// field: the text read as a decimal integer as strtol reads it (0 when it
// holds none or one out of range), clamped to 1..that document side, and the
// other side derived in single precision, truncated, at least 1:
// h = trunc(height x w / width), or w = trunc(width x h / height).
// The clamp keeps the float product within the int range whatever the text.
PixelizedSize pixelizedSizeForSide(const std::string& text, bool widthSide, int32_t width,
                                   int32_t height);

// The slider position that shows a pixelized width P of a document W wide:
// v ^ (1 / exponent) with, in single precision, r = P / W, u = 1 / W,
// d = r - u, and v = d - u x d in double precision rounded to single, so
// v = ((P - 1) / W) x (1 - 1 / W): 0 for P = 1, ((W - 1) / W)^2 for P = W.
float sliderValueForPixelizedWidth(int32_t pixelWidth, int32_t width, float exponent);
