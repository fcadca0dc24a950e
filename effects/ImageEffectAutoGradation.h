#pragma once

#include <cstdint>
#include <vector>

#include "effects/ImageEffect.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

// The layer effect "Auto Gradation" (type id 6, version 2; a stored version 1
// stays 1 and applies the same way): posterizes the image by luminance into
// steps that each cover about the same share of the visible pixels, coloured
// from a linear gradation between two colours, then optionally smooths the
// result with the majority filter.
//
// Parameters: "colors" ("Colors", dark end then light end), "levels"
// ("Gradations", 2..64), "smoothing" ("Smoothing", 0..2).
class ImageEffectAutoGradation : public ImageEffect {
 public:
  static constexpr int kTypeId = 6;

  explicit ImageEffectAutoGradation(bool enabled);
  ~ImageEffectAutoGradation() override;

  const char* getName() const override;
  int getTypeId() const override;
  // 8-bit RGBA images only; others are left unchanged. A stored colour list
  // without colours leaves the image unchanged; with one, both ends are it.
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // Luminance of a pixel: trunc(0.299 R + 0.587 G + 0.114 B) in double, the
  // green and blue products fused onto the rounded red one. 0..255.
  static int luminance(uint8_t r, uint8_t g, uint8_t b);
  // The step thresholds for `levels` steps from counters of the luminances
  // 0..254 (255 entries): starts as {0}; for b = 0..254 the running sum grows by
  // counts[b], and b is appended when running / total > k / levels (float
  // divisions, k the next step, at most one append per b); stops once the list
  // holds `levels` entries. A total of 0 appends nothing.
  static std::vector<int32_t> thresholds(const int32_t counts[255], int levels);
  // n colours from a to b: red and green fmaf(b - a, u, a) with u = i / (n - 1),
  // blue (b - a) x i / (n - 1) + a, in float; alpha 255. n = 1 gives a alone.
  static GrowArray<LxRGBColor> gradation(const LxRGBColor& a, const LxRGBColor& b, int n);
};
