#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"
#include "effects/LxTypeEngine.h"
#include "std_core/DoubleColor.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

// The layer effect "Text" (type id 18, version 1): a caption, word-wrapped
// and aligned inside the document rectangle as the layer matrix maps it into
// the layer image, drawn in one colour with an installed font.
//
// Its settings are plain fields, not keyframed parameters: the keyframes only
// switch the caption on and off. The effects panel and the document files
// read and write the fields directly.
class ImageEffectText : public ImageEffect {
 public:
  static constexpr int kTypeId = 18;

  // One installed font: the family and style names its face reports and the
  // font file.
  struct FontEntry {
    std::string family;
    std::string style;
    std::string path;
  };

  // Character size in thousandths of the mean of the image's width and height.
  float fontSize = 64.0f;
  std::string displayText = "Lorem ipsum";  // UTF-8; LF, CR or CR LF start a line
  // Horizontal (0 left, 1 centre, 2 right) x 3 + vertical (0 top, 1 middle,
  // 2 bottom); values outside 0..8 place as 0.
  int32_t alignment = 4;
  DoubleColor color{1.0, 1.0, 1.0, 1.0};  // red, green and blue are used
  float opacity = 1.0f;
  int32_t fontIndex = 0;  // into fonts and fontNames; stored as its display name
  float lineHeight = 1.0f;  // baseline distance as a multiple of the font's line spacing
  std::unique_ptr<LxTypeEngine> engine;  // made by the first application
  bool antiAliasing = false;
  std::vector<FontEntry> fonts;         // the installed fonts
  GrowArray<GrowString> fontNames;      // family + " " + style of each font
  GrowArray<GrowString> alignmentNames;  // "Left Top" .. "Right Bottom", by index

  explicit ImageEffectText(bool enabled);
  ~ImageEffectText() override;

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
  void copySettings(const ImageEffect& from) override;

  // The index of the first font whose display name equals `name`; -1 when
  // none does (a reader then keeps fontIndex).
  int fontIndexOfName(const std::string& name) const;
  // The display name of font `index`; empty outside the list.
  std::string fontNameAt(int index) const;
};
