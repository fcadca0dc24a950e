#pragma once

#include <cstdint>
#include <memory>

#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

// Palettes taken from images and palettes put in order. A palette is a list
// of colours on the 0..255 scale; its order is what the colour chooser shows.

// The distinct colours of the image in order of first appearance (rows from
// the top, each from the left), each with alpha 255. A pixel counts when the
// image has no alpha or its alpha is not 0; its colour is its first three
// samples as floats (16-bit samples divided by 257, not rounded; a grey pixel
// g gives (g, g, g)). On success replaces colors and returns true; an image
// without pixels, of another depth than 8 or 16 bits, or without a counted
// pixel gives false and leaves colors unchanged.
bool collectImageColors(const IntImage& image, GrowArray<LxRGBColor>& colors);

// The same colours gathered a row at a time, for pictures read row by row
// without ever being held whole. Rows come from the top; samples are RGB,
// RGBA (alpha fourth) or grey, 8 or 16 bits, as one picture has them.
class ImageRowColors {
 public:
  ImageRowColors();
  ~ImageRowColors();
  ImageRowColors(const ImageRowColors&) = delete;
  ImageRowColors& operator=(const ImageRowColors&) = delete;

  void addRow(const uint8_t* samples, int width, int channels, bool hasAlpha);
  void addRow(const uint16_t* samples, int width, int channels, bool hasAlpha);

  // As collectImageColors: replaces colors and returns true when a colour
  // was found, else returns false and leaves colors alone.
  bool result(GrowArray<LxRGBColor>& colors) const;

 private:
  struct Collectors;
  GrowArray<LxRGBColor> found_;
  std::unique_ptr<Collectors> collectors_;
};

// The same colours in nearness order: the darkest colour first (the smallest
// max(R, G, B) among colours without a channel at 255; the first colour when
// every colour has one), then again and again the remaining colour nearest to
// the last one taken (Euclidean RGB distance, alpha ignored, the earliest
// wins a tie). Duplicates are kept; the argument is not changed.
GrowArray<LxRGBColor> sortPaletteColors(const GrowArray<LxRGBColor>& colors);
