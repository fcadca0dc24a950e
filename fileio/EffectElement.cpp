/*
 * Turns one keyframe of an image effect into an XML element and back. Writing starts in
 * writeEffectElement: it writes the header attributes, then writes the keyframe's parameters one
 * per element through writeParameter. An effect with no parameters instead goes to the plain-field
 * writers for the palette, particles and text effects. Reading starts in readEffectElement:
 * makeStoredEffect either builds a plain-field effect and hands each child to that type's reader
 * by key, or asks the registry for the stored type; readEffectValues then fills in the custom
 * image, parameters, version upgrade and flags. kParticlesFields is shared by both sides, so their
 * keys and value kinds cannot drift apart.
 */
#include "fileio/EffectElement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/EffectRegistry.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectText.h"
#include "fileio/ConsoleLine.h"
#include "fileio/LayerImageFile.h"
#include "fileio/ValueElements.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/ImageLimits.h"
#include "std_core/NumberText.h"

namespace {

// ---- writing ---------------------------------------------------------------

GrowString keyOf(const std::string& key) { return GrowString(key.c_str()); }

// The stored fields of the Particles effect after "pDirection", in file order:
// each a float, or an integer (signed or unsigned) written exactly.
struct ParticlesField {
  // Each table entry sets exactly one of the three member pointers. The loops test real, then
  // integer, and otherwise take unsignedInteger, so the kind of the member decides how its value
  // is written and read.
  const char* key;
  float ImageEffectParticles::*real;
  int32_t ImageEffectParticles::*integer;
  uint32_t ImageEffectParticles::*unsignedInteger;
};

// writeParticlesFields walks this table in order, and readParticlesField searches it by key. A
// field added here is therefore both saved and loaded. pDirection is not in the table because it
// is a point, and both sides handle it first by itself.
constexpr ParticlesField kParticlesFields[] = {
    {"pDirectionRange", &ImageEffectParticles::pDirectionRange, nullptr, nullptr},
    {"pSpeed", &ImageEffectParticles::pSpeed, nullptr, nullptr},
    {"pSpeedRange", &ImageEffectParticles::pSpeedRange, nullptr, nullptr},
    {"pScaleStartRange", &ImageEffectParticles::pScaleStartRange, nullptr, nullptr},
    {"pScaleSpeed", &ImageEffectParticles::pScaleSpeed, nullptr, nullptr},
    {"pScaleSpeedRange", &ImageEffectParticles::pScaleSpeedRange, nullptr, nullptr},
    {"pRotationStartRange", &ImageEffectParticles::pRotationStartRange, nullptr, nullptr},
    {"pRotationSpeed", &ImageEffectParticles::pRotationSpeed, nullptr, nullptr},
    {"pRotationSpeedRange", &ImageEffectParticles::pRotationSpeedRange, nullptr, nullptr},
    {"pNumParticles", nullptr, &ImageEffectParticles::pNumParticles, nullptr},
    {"pRandomSeed", nullptr, &ImageEffectParticles::pRandomSeed, nullptr},
    {"pParticleType", nullptr, nullptr, &ImageEffectParticles::pParticleType},
    {"pLifetime", &ImageEffectParticles::pLifetime, nullptr, nullptr},
    {"pStartTime", &ImageEffectParticles::pStartTime, nullptr, nullptr},
    {"pEmitterRandomness", &ImageEffectParticles::pEmitterRandomness, nullptr, nullptr},
    {"pWobbleWidth", &ImageEffectParticles::pWobbleWidth, nullptr, nullptr},
    {"pWobbleSpeed", &ImageEffectParticles::pWobbleSpeed, nullptr, nullptr},
    {"pWobbleRandomness", &ImageEffectParticles::pWobbleRandomness, nullptr, nullptr},
    {"pFlickerOnTime", &ImageEffectParticles::pFlickerOnTime, nullptr, nullptr},
    {"pFlickerOffTime", &ImageEffectParticles::pFlickerOffTime, nullptr, nullptr},
    {"pFlickerRandomness", &ImageEffectParticles::pFlickerRandomness, nullptr, nullptr},
    {"pOpacitySpeed", &ImageEffectParticles::pOpacitySpeed, nullptr, nullptr},
    {"pOpacityStartAmt", &ImageEffectParticles::pOpacityStartAmt, nullptr, nullptr},
    {"pOpacityStartAmtRange", &ImageEffectParticles::pOpacityStartAmtRange, nullptr, nullptr},
    {"pOpacityDelayTime", &ImageEffectParticles::pOpacityDelayTime, nullptr, nullptr},
    {"pOpacityDelayRange", &ImageEffectParticles::pOpacityDelayRange, nullptr, nullptr},
};

// A colour list on 0..1 as file colours on 0..255.
GrowArray<LxRGBColor> fileColors(const std::vector<DoubleColor>& colors) {
  // Converts every component with colorTo255, alpha included. parameterColors turns the result
  // back into colours on 0..1.
  GrowArray<LxRGBColor> list;
  for (const DoubleColor& c : colors)
    list.add(LxRGBColor(qb::colorTo255(c.r), qb::colorTo255(c.g), qb::colorTo255(c.b),
                        qb::colorTo255(c.a)));
  return list;
}

// Writes one value element per parameter, chosen by the parameter's own type and named by its key.
// A choice is stored as its index, and a double is narrowed to float, so digits beyond float
// precision are lost. Types that fall to the default case write nothing, so on reading those
// parameters keep whatever the new effect started with.
void writeParameter(XmlNode& parent, const LxParameter& p) {
  const GrowString key = keyOf(p.name);
  switch (p.myType) {
    case LxParameter::TYPE_BOOL:
      writeBoolElement(parent, key, p.getBoolVal());
      return;
    case LxParameter::TYPE_INT:
      writeIntElement(parent, key, p.getIntVal());
      return;
    case LxParameter::TYPE_DOUBLE:
      writeFloatElement(parent, key, static_cast<float>(p.getDoubleVal()));
      return;
    case LxParameter::TYPE_CHOICE:
      writeIntElement(parent, key, p.getChoiceValIndex());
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
      // The image element carries the key in its "name" attribute, which is where readEffectValues
      // looks up the parameter.
      writeImageElement(parent, p.name, p.getImageVal());
      return;
    default:  // strings, single colours and untyped parameters are not stored
      return;
  }
}

// These colour lists are already file colours and are written without conversion;
// readRestrictPaletteField stores them back the same way.
void writeRestrictPaletteFields(XmlNode& element, const ImageEffectRestrictPaletteLegacy& e) {
  writeColorListElement(element, "maincolors", e.mainColors);
  writeColorListElement(element, "remapcolors", e.remapColors);
  writeBoolElement(element, "doremap", e.doRemap);
}

void writeParticlesFields(XmlNode& element, const ImageEffectParticles& e) {
  const float direction[2] = {e.pDirection.x, e.pDirection.y};
  writePoint2DElement(element, "pDirection", direction);
  for (const ParticlesField& f : kParticlesFields) {
    // pParticleType, the only unsigned entry, is also written through writeIntElement;
    // fileUnsigned clamps it into 0..UINT32_MAX when it is read back.
    if (f.real) writeFloatElement(element, f.key, e.*f.real);
    else if (f.integer) writeIntElement(element, f.key, e.*f.integer);
    else writeIntElement(element, f.key, e.*f.unsignedInteger);
  }
}

void writeTextFields(XmlNode& element, const ImageEffectText& e) {
  // One colour; its alpha is always written opaque.
  GrowArray<LxRGBColor> color;
  // readTextField forces alpha to 1.0 on reading as well, so the stored alpha is never used.
  color.add(LxRGBColor(qb::colorTo255(e.color.r), qb::colorTo255(e.color.g),
                       qb::colorTo255(e.color.b), 255.0f));
  writeColorListElement(element, "color", color);
  writeFloatElement(element, "fontSize", e.fontSize);
  writeFloatElement(element, "lineHeight", e.lineHeight);
  writeFloatElement(element, "opacity", e.opacity);
  writeIntElement(element, "alignment", e.alignment);
  writeStringElement(element, "displayText", e.displayText.c_str());
  // Empty when the index lies outside the font list (no fonts installed).
  writeStringElement(element, "fontName", e.fontNameAt(e.fontIndex).c_str());
  writeBoolElement(element, "antiAliasing", e.antiAliasing);
}

}  // namespace

// Any pixel format is first copied into a new 8-bit RGBA image, so the buffer always holds 4 bytes
// per pixel. For example, a 2x3 image gives 24 bytes, which is 32 base64 characters.
void writeImageElement(XmlNode& parent, const std::string& key, const IntImage& image) {
  // No element is written at all, so on reading no child has this key and the parameter is left
  // untouched.
  if (image.width < 1 || image.height < 1 || !image.data) return;
  IntImage rgba(image.width, image.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  rgba.copyFrom(image, false, false);
  // The product is taken in size_t so a large width times height is not computed in int.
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

namespace {

// ---- reading ---------------------------------------------------------------

// An integer of the file, saturating (a float of older files truncated
// toward zero).
int32_t fileInt(const XmlNode& child) {
  // readIntElement already clamps into the int32 range, so the cast changes no value; for example,
  // 3e10 comes back as INT32_MAX.
  return static_cast<int32_t>(readIntElement(child, INT32_MIN, INT32_MAX));
}

// File colours on 0..255 back on 0..1 (each component times the double
// nearest 1/255).
std::vector<DoubleColor> parameterColors(const GrowArray<LxRGBColor>& list) {
  // For example, 128 reads back as 128 × (1/255) ≈ 0.50196, and colorTo255 maps that back to 128
  // when the colour is saved again.
  constexpr double kScale = 1.0 / 255.0;
  std::vector<DoubleColor> colors;
  colors.reserve(static_cast<size_t>(list.count));
  for (int i = 0; i < list.count; ++i)
    colors.emplace_back(double(list[i].r) * kScale, double(list[i].g) * kScale,
                        double(list[i].b) * kScale, double(list[i].a) * kScale);
  return colors;
}

// The image of an "image" element; the empty image unless every attribute
// checks out and the buffer decodes to exactly width x height x 4 bytes.
IntImage readImageElement(const XmlNode& child) {
  IntImage empty(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // Both the element name and the format must match; anything else gives the empty 0x0 image.
  if (child.name != "image" || child.getAttribute("format", "") != "rgba8") return empty;
  const int width = qb::readIntText(child.getAttribute("width", ""), 0);
  const int height = qb::readIntText(child.getAttribute("height", ""), 0);
  // Also refuses sizes whose byte count overflows before anything is allocated.
  if (!imageSizeAllowed(width, height)) return empty;
  const std::string buffer = child.getAttribute("buffer", "");
  // Computed in 64 bits so that width × height × 4 cannot wrap.
  const uint64_t expected = uint64_t(width) * uint64_t(height) * 4;
  // Four characters carry three bytes: a shorter text cannot hold the pixels.
  if (buffer.empty() || uint64_t(buffer.size()) / 4 * 3 + 2 < expected) return empty;
  std::vector<uint8_t> bytes;
  base64Decode(buffer, bytes);
  // The decoded length must equal width × height × 4 exactly; a short or long buffer gives the
  // empty image.
  if (bytes.size() != expected) return empty;
  IntImage image(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::memcpy(image.data, bytes.data(), bytes.size());
  return image;
}

// Stores the value of one child into the parameter of its key.
void readParameter(LxParameter& p, const XmlNode& child) {
  // The switch follows the parameter's type, not the child's element kind. A child of another kind
  // therefore goes through this type's reader and gets that reader's default.
  switch (p.myType) {
    case LxParameter::TYPE_BOOL:
      p.setBoolVal(readBoolElement(child));
      return;
    case LxParameter::TYPE_INT: {
      const IntValData& limits = p.getIntValData();
      // Example: with limits 0..10, a stored 15 becomes 10 and -3 becomes 0.
      int32_t v = fileInt(child);
      if (limits.hasMin) v = std::max(v, limits.min);
      if (limits.hasMax) v = std::min(v, limits.max);
      p.setIntVal(v);
      return;
    }
    case LxParameter::TYPE_DOUBLE:
      p.setDoubleVal(static_cast<double>(readFloatElement(child)));
      return;
    case LxParameter::TYPE_CHOICE: {
      // An index outside the list would be a lookup out of bounds later.
      const int32_t last = static_cast<int32_t>(p.getChoiceValData().choices.size()) - 1;
      p.setChoiceValIndex(std::max(0, std::min(fileInt(child), last)));
      return;
    }
    case LxParameter::TYPE_POINT_2D: {
      float point[2];
      readPoint2DElement(child, point);
      p.setPoint2DVal(point[0], point[1]);
      return;
    }
    case LxParameter::TYPE_COLOR_LIST:
      p.setColorListValColors(parameterColors(readColorListElement(child)));
      return;
    case LxParameter::TYPE_IMAGE:
      p.setImageVal(readImageElement(child));
      return;
    default:
      return;
  }
}

// Keys other than these three are passed over.
void readRestrictPaletteField(ImageEffectRestrictPaletteLegacy& e, const std::string& key,
                              const XmlNode& child) {
  if (key == "maincolors") e.mainColors = readColorListElement(child);
  else if (key == "remapcolors") e.remapColors = readColorListElement(child);
  else if (key == "doremap") e.doRemap = readBoolElement(child);
}

// An unsigned integer of the file, saturating (negatives give 0).
uint32_t fileUnsigned(const XmlNode& child) {
  // Example: -5 in the file gives 0.
  return static_cast<uint32_t>(readIntElement(child, 0, UINT32_MAX));
}

// pDirection is checked first because it is the one point field. Every other key is matched
// against the table, and a key the table does not hold changes nothing.
void readParticlesField(ImageEffectParticles& e, const std::string& key, const XmlNode& child) {
  if (key == "pDirection") {
    float point[2];
    readPoint2DElement(child, point);
    e.pDirection = Point2DValData{point[0], point[1]};
    return;
  }
  for (const ParticlesField& f : kParticlesFields) {
    if (key != f.key) continue;
    if (f.real) e.*f.real = readFloatElement(child);
    else if (f.integer) e.*f.integer = fileInt(child);
    else e.*f.unsignedInteger = fileUnsigned(child);
    return;
  }
}

void readTextField(ImageEffectText& e, const std::string& key, const XmlNode& child) {
  if (key == "color") {
    const GrowArray<LxRGBColor> list = readColorListElement(child);
    if (list.count > 0) {
      // Divided in double precision: written again, each component gives
      // back the stored float, so saving does not drift the colour.
      e.color = DoubleColor(double(list[0].r) / 255.0, double(list[0].g) / 255.0,
                            double(list[0].b) / 255.0, 1.0);
    }
  } else if (key == "fontSize") {
    e.fontSize = readFloatElement(child);
  } else if (key == "lineHeight") {
    e.lineHeight = readFloatElement(child);
  } else if (key == "opacity") {
    e.opacity = readFloatElement(child);
  } else if (key == "alignment") {
    e.alignment = fileInt(child);
  } else if (key == "displayText") {
    e.displayText = readStringElement(child).getCString();
  } else if (key == "fontName") {
    // A name that is not found keeps the effect's current fontIndex instead of storing a negative
    // index.
    const int index = e.fontIndexOfName(readStringElement(child).getCString());
    if (index >= 0) e.fontIndex = index;
  } else if (key == "antiAliasing") {
    e.antiAliasing = readBoolElement(child);
  }
}

// A plain-field effect (keyframe 0 enabled) with its fields read by key.
template <typename Effect>
ImageEffect* readPlainFieldEffect(const XmlNode& element, int version,
                                  void (*readField)(Effect&, const std::string&, const XmlNode&)) {
  // Allocated with new; ownership passes through makeStoredEffect and readEffectElement to their
  // caller. The fields are read before setVersion is called.
  auto* effect = new Effect(true);
  // The child's "name" attribute is its key. A child without one passes an empty key, which
  // matches no field.
  for (const XmlNode& child : element.children)
    readField(*effect, child.getAttribute("name", ""), child);
  effect->setVersion(version);
  return effect;
}

// The effect of the stored type with its plain fields read, or a copy of the
// registry's prototype given the stored version; null for an unknown type.
ImageEffect* makeStoredEffect(const XmlNode& element, int typeId, int version) {
  // Only the three plain-field types are read here. Every other id goes to the registry, which
  // returns null for an id it does not know.
  switch (typeId) {
    case ImageEffectRestrictPaletteLegacy::kTypeId:
      return readPlainFieldEffect(element, version, readRestrictPaletteField);
    case ImageEffectParticles::kTypeId:
      return readPlainFieldEffect(element, version, readParticlesField);
    case ImageEffectText::kTypeId:
      return readPlainFieldEffect(element, version, readTextField);
    default:
      return makeEffectForStoredType(typeId, version);
  }
}

}  // namespace

ImageEffect* readEffectElement(const XmlNode& element, const std::string& folder,
                               ImageByteBudget* budget) {
  // When "version" is absent, the default of 1 is used.
  const int version = qb::readIntText(element.getAttribute("version", ""), 1);
  int typeId = 0;
  // An absent or non-numeric "type" returns before any effect is made.
  if (!qb::parseInt(element.getAttribute("type", ""), typeId)) return nullptr;
  ImageEffect* effect = makeStoredEffect(element, typeId, version);
  // Plain-field effects also go through readEffectValues, so they too get upgradeVersion and the
  // enabled and collapsed flags.
  if (effect) readEffectValues(element, folder, *effect, budget);
  return effect;
}

void readEffectValues(const XmlNode& element, const std::string& folder, ImageEffect& effect,
                      ImageByteBudget* budget) {
  const std::string customImage = element.getAttribute("customimage", "");
  // Only an effect with an image parameter keeps the picture: no other one
  // decodes it (nor holds budget for it).
  bool keepsPicture = false;
  for (const LxParameter& p : effect.keyframes[0].params)
    keepsPicture = keepsPicture || p.myType == LxParameter::TYPE_IMAGE;
  IntImage image;
  // readLayerImageFile reads only a bare file name inside the folder.
  if (keepsPicture && !customImage.empty() &&
      readLayerImageFile(folder, customImage, &image, budget)) {
    // The same decoded image goes into every image parameter of keyframe 0.
    for (LxParameter& p : effect.keyframes[0].params)
      if (p.myType == LxParameter::TYPE_IMAGE) p.setImageVal(image);
  }

  // This loop runs after the custom image is stored. An "image" child keyed to an image parameter
  // therefore replaces that picture, and a malformed one clears it. When two children share a key,
  // the later one wins.
  if (effect.parameterCount() > 0) {
    for (const XmlNode& child : element.children) {
      LxParameter* p = effect.getParamPointerAtFrame(child.getAttribute("name", ""), 0);
      if (p) readParameter(*p, child);
    }
  }
  // Runs after every stored value is in place, so the upgrade works from the file's values and the
  // version set at creation.
  effect.upgradeVersion();
  // Set after upgradeVersion, so the file's flag is the one that stays.
  effect.keyframes[0].enabled = qb::readIntText(element.getAttribute("enabled", ""), 1) != 0;
  effect.collapsed = qb::readIntText(element.getAttribute("collapsed", ""), 0) != 0;
}

void writeEffectElement(const ImageEffect* effect, XmlNode& parent, int frame) {
  // Frame 0 and any negative frame give "effect"; later frames give "effectkeyframe".
  parent.children.emplace_back(frame < 1 ? "effect" : "effectkeyframe", "");
  XmlNode& element = parent.children.back();
  // "enabled" comes from the keyframe in force at frame. Type, name, version and collapsed belong
  // to the effect as a whole.
  const EffectKeyframe& inForce = effect->keyframeAtFrame(frame);
  element.setAttribute("enabled", inForce.enabled ? "1" : "0");
  element.setAttribute("type", qb::formatInt(effect->getTypeId()));
  element.setAttribute("name", effect->getName());
  element.setAttribute("version", qb::formatInt(effect->getVersion()));
  element.setAttribute("keyframe", qb::formatInt(frame));
  element.setAttribute("collapsed", effect->collapsed ? "1" : "0");

  const int count = effect->parameterCount();
  // An effect with no parameters that is none of the three plain-field classes gets only the
  // attributes.
  if (count == 0) {
    if (const auto* palette = dynamic_cast<const ImageEffectRestrictPaletteLegacy*>(effect)) {
      writeRestrictPaletteFields(element, *palette);
    } else if (const auto* particles = dynamic_cast<const ImageEffectParticles*>(effect)) {
      writeParticlesFields(element, *particles);
    } else if (const auto* text = dynamic_cast<const ImageEffectText*>(effect)) {
      writeTextFields(element, *text);
    }
    return;
  }
  // Stops at whichever is smaller: the effect's parameter count or the parameters this keyframe
  // holds.
  for (int i = 0; i < count && static_cast<size_t>(i) < inForce.params.size(); ++i)
    writeParameter(element, inForce.params[static_cast<size_t>(i)]);
}
