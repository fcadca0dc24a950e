#pragma once

#include <cstdint>

#include "effects/ImageEffect.h"
#include "effects/PaletteKMeans.h"
#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

// The layer effect "Auto Palette" (type id 26, version 1): reduces the image
// to a palette computed from it. The palette starts with the forced colours
// and is filled with the centres of the most populated cells of a 512-cell
// colour histogram, refined by three k-means steps (the forced colours kept
// exactly), then every pixel takes its nearest palette colour; a majority
// filter can smooth the result.
//
// Parameters: "levels" ("Color Count", 0..64), "colors" ("Forced Colors", an
// editable list), "smoothing" ("Smoothing", 0..2).
class ImageEffectAutoColor2 : public ImageEffect {
 public:
  static constexpr int kTypeId = 26;

  explicit ImageEffectAutoColor2(bool enabled);
  ~ImageEffectAutoColor2() override;

  const char* getName() const override;
  int getTypeId() const override;
  // 8-bit RGBA images only; others are left unchanged.
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // The histogram cell of an 8-bit colour: (R >> 5) * 64 + (G >> 5) * 8 + (B >> 5).
  static int colorCell(uint8_t r, uint8_t g, uint8_t b) {
    return (r >> 5) * 64 + (g >> 5) * 8 + (b >> 5);
  }
  // The centre of cell i, alpha 255.
  static LxRGBColor cellCentre(int i) {
    return LxRGBColor(float((i / 64) * 32 + 16), float(((i / 8) % 8) * 32 + 16),
                      float((i % 8) * 32 + 16), 255.0f);
  }
  // The visible pixels (alpha not 0) of an 8-bit RGBA image counted by cell;
  // all zero for other images.
  static void countColorCells(const IntImage& image, int32_t counts[512]);
  // The starting palette: the forced colours (0..255 scale) in order, then
  // the centres of the cells holding the most pixels (the lower cell first
  // among equal counts; cells of forced colours excluded) until the palette
  // holds `size` colours. `counts` is used up.
  static GrowArray<LxRGBColor> seedPalette(int32_t counts[512], const GrowArray<LxRGBColor>& forced,
                                           int size);
 private:
  // The k-means working buffers (a label and a copy of each visible pixel),
  // kept from one application to the next: fresh pages for them cost more
  // than the steps themselves. Not copied with the effect.
  qb::PaletteKMeans kmeans_;
};
