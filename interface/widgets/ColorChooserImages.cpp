/*
 * Builds the colour chooser's two 8-bit RGBA picking images from HSV colours: a saturation/value
 * square for one hue, and a hue strip. Each image is made at the requested size clamped at zero
 * and is returned as it is when it has no pixel data. After filling, two corner pixels get zero
 * alpha.
 */
#include "interface/widgets/ColorChooserImages.h"

#include <algorithm>

#include "std_core/ColorProfileManager.h"
#include "std_core/HsvToRgb.h"
#include "std_core/StoreSample.h"

namespace {

void storeOpaque(uint8_t* px, float r, float g, float b) {
  px[0] = qb::storeByte(r);
  px[1] = qb::storeByte(g);
  px[2] = qb::storeByte(b);
  px[3] = 255;
}

void makeTransparent(IntImage& image, int x, int y) {
  image.data[image.sampleOffset(x, y) + 3] = 0;
}

}  // namespace

IntImage buildSaturationValueSquare(float hue, int w, int h) {
  IntImage square(std::max(w, 0), std::max(h, 0), IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  if (!square.data) return square;
  const float degrees = hue * 360.0f;
  for (int y = 0; y < h; ++y) {
    // Saturation runs down the rows and never quite reaches 1: with h = 100, row 99 gets 0.99.
    const float saturation = static_cast<float>(y) / static_cast<float>(h);
    uint8_t* px = square.data + square.sampleOffset(0, y);
    for (int x = 0; x < w; ++x, px += 4) {
      float r, g, b;
      // Value falls from 1 at x = 0 towards 0 at the right edge. With w = 200, column 100 gets
      // value 0.5.
      hsvToRgb(r, g, b, degrees, saturation, 1.0f - static_cast<float>(x) / static_cast<float>(w));
      storeOpaque(px, r, g, b);
    }
  }
  makeTransparent(square, 0, 0);
  makeTransparent(square, w - 1, 0);
  return square;
}

IntImage buildHueStrip(int w, int h, const ColorProfileManager* profile) {
  IntImage strip(std::max(w, 0), std::max(h, 0), IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  if (!strip.data) return strip;
  // Every row is the same: build the first, copy it down.
  for (int x = 0; x < w; ++x) {
    float r, g, b;
    // Hue spreads over 360 degrees across the width: with w = 360 each column is one degree, and
    // the last column is 359.
    hsvToRgb(r, g, b, static_cast<float>(x) * 360.0f / static_cast<float>(w), 1.0f, 1.0f);
    storeOpaque(strip.data + strip.sampleOffset(x, 0), r, g, b);
  }
  if (profile) {
    // Only a one-row copy passes through the transform, so w pixels are converted instead of w x
    // h.
    IntImage firstRow(w, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    std::copy(strip.data, strip.data + static_cast<size_t>(w) * 4, firstRow.data);
    convertImageToDisplay(firstRow, *profile);
    std::copy(firstRow.data, firstRow.data + static_cast<size_t>(w) * 4, strip.data);
  }
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int y = 1; y < h; ++y) {
    // Each further row is a byte copy of the first row, which may already be converted.
    std::copy(strip.data, strip.data + rowBytes, strip.data + strip.sampleOffset(0, y));
  }
  makeTransparent(strip, 0, h - 1);
  makeTransparent(strip, w - 1, h - 1);
  return strip;
}

