#include "fileio/EffectElement.h"

#include <string>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectText.h"
#include "fileio/ConsoleLine.h"
#include "fileio/ValueElements.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/NumberText.h"

namespace {

// ---- writing ---------------------------------------------------------------

GrowString keyOf(const std::string& key) { return GrowString(key.c_str()); }

// A colour list on 0..1 as file colours on 0..255.
GrowArray<LxRGBColor> fileColors(const std::vector<DoubleColor>& colors) {
  GrowArray<LxRGBColor> list;
  for (const DoubleColor& c : colors)
    list.add(LxRGBColor(qb::colorTo255(c.r), qb::colorTo255(c.g), qb::colorTo255(c.b),
                        qb::colorTo255(c.a)));
  return list;
}

void writeImageElement(XmlNode& parent, const std::string& key, const IntImage& image) {
  if (image.width < 1 || image.height < 1 || !image.data) return;
  IntImage rgba(image.width, image.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  rgba.copyFrom(image, false, false);
  const size_t byteCount = size_t(rgba.width) * size_t(rgba.height) * 4;
  const std::string buffer = base64Encode(rgba.data, byteCount);
  parent.children.emplace_back("image", "");
  XmlNode& element = parent.children.back();
  element.setAttribute("name", key);
  element.setAttribute("format", "rgba8");
  element.setAttribute("width", qb::formatInt(rgba.width));
  element.setAttribute("height", qb::formatInt(rgba.height));
  setXmlAttribute(element, "buffer", buffer);
  printConsoleLine("saved image with base64 string %i length\n", static_cast<int>(buffer.size()));
}

void writeParameter(XmlNode& parent, const LxParameter& p) {
  const GrowString key = keyOf(p.name);
  switch (p.myType) {
    case LxParameter::TYPE_BOOL:
      writeBoolElement(parent, key, p.getBoolVal());
      return;
    case LxParameter::TYPE_INT:
      writeFloatElement(parent, key, static_cast<float>(p.getIntVal()));
      return;
    case LxParameter::TYPE_DOUBLE:
      writeFloatElement(parent, key, static_cast<float>(p.getDoubleVal()));
      return;
    case LxParameter::TYPE_CHOICE:
      writeFloatElement(parent, key, static_cast<float>(p.getChoiceValIndex()));
      return;
    case LxParameter::TYPE_POINT_2D: {
      const Point2DValData v = p.getPoint2DVal();
      const float point[2] = {v.x, v.y};
      writePoint2DElement(parent, key, point);
      return;
    }
    case LxParameter::TYPE_COLOR_LIST:
      writeColorListElement(parent, key, fileColors(p.getColorListValColors()));
      return;
    case LxParameter::TYPE_IMAGE:
      writeImageElement(parent, p.name, p.getImageVal());
      return;
    default:  // strings, single colours and untyped parameters are not stored
      return;
  }
}

void writeRestrictPaletteFields(XmlNode& element, const ImageEffectRestrictPaletteLegacy& e) {
  writeColorListElement(element, "maincolors", e.mainColors);
  writeColorListElement(element, "remapcolors", e.remapColors);
  writeBoolElement(element, "doremap", e.doRemap);
}

void writeTextFields(XmlNode& element, const ImageEffectText& e) {
  // One colour; its alpha is always written opaque.
  GrowArray<LxRGBColor> color;
  color.add(LxRGBColor(qb::colorTo255(e.color.r), qb::colorTo255(e.color.g),
                       qb::colorTo255(e.color.b), 255.0f));
  writeColorListElement(element, "color", color);
  writeFloatElement(element, "fontSize", e.fontSize);
  writeFloatElement(element, "lineHeight", e.lineHeight);
  writeFloatElement(element, "opacity", e.opacity);
  writeFloatElement(element, "alignment", static_cast<float>(e.alignment));
  writeStringElement(element, "displayText", e.displayText.c_str());
  // Empty when the index lies outside the font list (no fonts installed).
  writeStringElement(element, "fontName", e.fontNameAt(e.fontIndex).c_str());
  writeBoolElement(element, "antiAliasing", e.antiAliasing);
}

}  // namespace

void writeEffectElement(const ImageEffect* effect, XmlNode& parent, int frame) {
  parent.children.emplace_back(frame < 1 ? "effect" : "effectkeyframe", "");
  XmlNode& element = parent.children.back();
  const EffectKeyframe& inForce = effect->keyframeAtFrame(frame);
  element.setAttribute("enabled", inForce.enabled ? "1" : "0");
  element.setAttribute("type", qb::formatInt(effect->getTypeId()));
  element.setAttribute("name", effect->getName());
  element.setAttribute("version", qb::formatInt(effect->getVersion()));
  element.setAttribute("keyframe", qb::formatInt(frame));
  element.setAttribute("collapsed", effect->collapsed ? "1" : "0");

  const int count = effect->parameterCount();
  if (count == 0) {
    if (const auto* palette = dynamic_cast<const ImageEffectRestrictPaletteLegacy*>(effect)) {
      writeRestrictPaletteFields(element, *palette);
    } else if (const auto* text = dynamic_cast<const ImageEffectText*>(effect)) {
      writeTextFields(element, *text);
    }
    return;
  }
  for (int i = 0; i < count && static_cast<size_t>(i) < inForce.params.size(); ++i)
    writeParameter(element, inForce.params[static_cast<size_t>(i)]);
}
