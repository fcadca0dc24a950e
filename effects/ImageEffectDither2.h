#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"

// The layer effect "Dither" (type id 11, version 2): a repeating pattern of
// weights (five fixed densities, a hash-driven random pattern, or the alpha of
// a picture the user chose) mixes a set and a clear colour per pixel, and that
// colour is blended into the pixel with one of the twelve blend modes. With
// its defaults (white, "Opacity Mask") it thins a layer into kept and cleared
// pixels.
//
// Parameters: "color" (set colour, then clear colour), "style" (the pattern;
// 7 only asks for a file), "blend" (the blend mode), "amount" (strength),
// "isrelative" (the pattern starts at the content's top-left corner) and
// "customimage" (the chosen picture, stored as 8-bit RGBA).
//
// Effects stored at version 1 keep that version and its own algorithm, which
// has no blend mode nor amount and puts the first colour on clear cells.
class ImageEffectDither2 : public ImageEffect {
 public:
  static constexpr int kTypeId = 11;
  // "style" entries.
  static constexpr int kStyleRandom = 5;
  static constexpr int kStyleCustom = 6;
  static constexpr int kStyleChooseFile = 7;

  // Set by choosing "Choose Custom File..." until fileChosen() delivers.
  bool fileRequested = false;
  // Frame of the keyframe whose "style" asked for the file.
  int32_t fileKeyframeFrame = 0;
  std::vector<int32_t> blendModeIds;   // 0..11, the "blend" entries by index
  std::vector<std::string> styleNames;  // the "style" entries

  explicit ImageEffectDither2(bool enabled);

  const char* getName() const override;
  // Version 1 replaces "color" in every keyframe by an empty list of at most
  // two colours, ready to take a stored list whole.
  void setVersion(int newVersion) override;
  // "style" set to "Choose Custom File..." becomes "Custom" and starts a
  // file request for the keyframe holding that parameter.
  void parameterChanged(LxParameter* changed) override;
  int getTypeId() const override;
  // The pending request; the readable picture types go into fileTypes.
  bool wantsFile(std::vector<std::string>* fileTypes) const override;
  // An empty path empties the pattern; a picture that loads replaces it as
  // 8-bit RGBA; one that does not leaves it. Ends the request either way.
  void fileChosen(const std::string& path) override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // The algorithm of version-1 effects.
  virtual void applyLegacyVersion1(IntImage* image, const EffectApplyParameters* params);
};
