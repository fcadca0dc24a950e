/*
 * Writes a palette out in two forms. The first is an XML document whose single palette element
 * holds the colour list. The second is a strip of square swatches, built in memory by
 * paletteSwatchImage and then saved through a temporary path, so that any existing file is
 * replaced only when the save succeeds.
 */
#include "fileio/PaletteExport.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "fileio/ValueElements.h"
#include "std_core/FileReplace.h"
#include "std_core/ImageFile.h"
#include "std_core/XmlNode.h"

namespace {

// Truncation toward zero, within the byte range; a component that is not a
// number gives 0.
uint8_t truncatedByte(float component) {
  // The negated test also catches NaN, which compares false with everything, so NaN gives 0
  // instead of reaching the cast.
  if (!(component > 0.0f)) return 0;
  if (component >= 255.0f) return 255;
  return static_cast<uint8_t>(component);
}

// Strips wider than this are refused rather than allocated: 128 swatches of
// the largest size take 4096 columns.
constexpr int64_t kMaxStripWidth = 1 << 16;

}  // namespace

bool writePaletteFile(const std::string& path, const GrowArray<LxRGBColor>& colors) {
  std::vector<XmlNode> top(1, XmlNode("document", ""));
  top[0].setAttribute("version", "1");
  top[0].children.emplace_back("palette", "");
  writeColorListElement(top[0].children[0], "colors", colors);
  return saveXmlFile(top, path);
}

IntImage paletteSwatchImage(const GrowArray<LxRGBColor>& colors, int swatchSize) {
  IntImage strip(0, 0, IntImage::INT_IMG_RGB, IntImage::INT_IMG_8);
  // Width and side are checked in 64 bits before recreate, so colors.count * swatchSize below
  // cannot overflow int; e.g. 300 colours of size 256 need 76800 columns and are refused.
  if (colors.count < 1 || swatchSize < 1 ||
      int64_t(colors.count) * swatchSize > kMaxStripWidth || swatchSize > kMaxStripWidth)
    return strip;
  strip.recreate(colors.count * swatchSize, swatchSize, IntImage::INT_IMG_RGB,
                 IntImage::INT_IMG_8);
  for (int k = 0; k < colors.count; ++k) {
    const uint8_t rgba[4] = {truncatedByte(colors[k].r), truncatedByte(colors[k].g),
                             truncatedByte(colors[k].b), 255};
    for (int y = 0; y < swatchSize; ++y) {
      // Swatch k covers columns k*swatchSize up to, not including, (k+1)*swatchSize; with size 16,
      // swatch 2 fills columns 32 to 47.
      for (int x = k * swatchSize; x < (k + 1) * swatchSize; ++x) strip.setPixel(x, y, rgba);
    }
  }
  return strip;
}

bool writePaletteSwatchImage(const std::string& path, const GrowArray<LxRGBColor>& colors,
                             int swatchSize) {
  const IntImage strip = paletteSwatchImage(colors, swatchSize);
  // A refused strip is recognised by its missing pixel data, and then no file is touched.
  if (strip.data == nullptr) return false;
  // The strip is saved to the temporary path that replaceFileAtPath supplies, and the save's
  // result decides whether that file takes the place of path.
  return qb::replaceFileAtPath(path, [&strip](const std::string& temporaryPath) {
    return saveImageFile(temporaryPath, &strip, nullptr, 100.0f);
  });
}
