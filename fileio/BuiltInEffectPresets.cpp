/*
 * Builds the built-in effect presets as XML documents and writes each one to its own .qbfx
 * archive. Each preset is a function that appends "effect" elements to a "layereffects" node, and
 * kPresets pairs each file name with its function. builtInEffectPresetDocument wraps one preset's
 * effects in a "document" element stamped with kPresetFormatVersion. writeBuiltInEffectPresets
 * builds every document and hands it to writeEffectPresetArchive, using a separate temporary
 * folder for each preset. brickPattern draws the 16x16 image that the two Bricks presets embed as
 * their Dither custom image.
 */
#include "fileio/BuiltInEffectPresets.h"

#include <QTemporaryDir>

#include <initializer_list>

#include "fileio/EffectElement.h"
#include "fileio/EffectPresetFile.h"
#include "fileio/ValueElements.h"
#include "std_core/FileFunctions.h"
#include "std_core/LxRGBColor.h"
#include "std_core/NumberText.h"

namespace {

// The format version the presets are written for.
constexpr int kPresetFormatVersion = 7;

// An "effect" element of layereffects, enabled, for keyframe 0. No
// "collapsed": a reader takes the missing flag as not collapsed.
XmlNode& addEffect(XmlNode& layerEffects, int typeId, const char* name, int version) {
  // The returned reference points into layerEffects.children, so it is only valid until another
  // child is appended there. Each preset therefore writes all of an effect's parameters before it
  // adds the next effect, as electricGlow and flame do before calling glow.
  layerEffects.children.emplace_back("effect", "");
  XmlNode& effect = layerEffects.children.back();
  effect.setAttribute("enabled", "1");
  effect.setAttribute("type", qb::formatInt(typeId));
  effect.setAttribute("name", name);
  effect.setAttribute("version", qb::formatInt(version));
  effect.setAttribute("keyframe", "0");
  return effect;
}

// Copies the listed colours into a GrowArray in order, since writeColorListElement takes one.
// photoConverter passes {} and so hands it an empty array.
void colors(XmlNode& effect, const char* key, std::initializer_list<LxRGBColor> list) {
  GrowArray<LxRGBColor> colorList;
  for (const LxRGBColor& color : list) colorList.add(color);
  writeColorListElement(effect, key, colorList);
}

void number(XmlNode& effect, const char* key, float value) {
  writeFloatElement(effect, key, value);
}

void point(XmlNode& effect, const char* key, float x, float y) {
  const float xy[2] = {x, y};
  writePoint2DElement(effect, key, xy);
}

// ---- the presets, one function each, parameters in the order written ------

void blackAndWhite(XmlNode& fx) {
  XmlNode& remap = addEffect(fx, 22, "Remap Palette", 1);
  colors(remap, "colors", {{0, 0, 0, 255}, {255, 255, 255, 255}});
  number(remap, "match", 1);
  number(remap, "tolerance", 1);
  writeBoolElement(remap, "mask", false);
}

void blueOrangePalette(XmlNode& fx) {
  XmlNode& palette = addEffect(fx, 26, "Auto Palette", 1);
  number(palette, "levels", 0);
  colors(palette, "colors",
         {{15.852162f, 41.602791f, 63.920002f},
          {36.556801f, 57.091789f, 76.159996f},
          {84, 78, 104},
          {140.080002f, 109.822716f, 124.110870f},
          {212.160004f, 132.159637f, 91.653122f},
          {255, 168.903732f, 93.999992f},
          {255, 212, 163},
          {255, 238.928772f, 220.319992f}});
  number(palette, "smoothing", 0.228782f);
}

void bricks(XmlNode& fx, bool large) {
  XmlNode& dither = addEffect(fx, 11, "Dither", 2);
  colors(dither, "color", {{127.138809f, 127.138809f, 127.138809f, 255}, {255, 255, 255, 255}});
  number(dither, "style", 6);
  number(dither, "blend", 5);
  number(dither, "amount", 1);
  writeBoolElement(dither, "isrelative", false);
  writeImageElement(dither, "customimage", brickPattern(large));
}

void bricksLarge(XmlNode& fx) { bricks(fx, true); }
void bricksSmall(XmlNode& fx) { bricks(fx, false); }

// The Glow both glowing presets end with: radius 5, style 0.
void glow(XmlNode& fx, const LxRGBColor& color, float divisions, float opacity, float falloff) {
  XmlNode& glow = addEffect(fx, 19, "Glow", 1);
  colors(glow, "color", {color});
  number(glow, "radius", 5);
  number(glow, "divisions", divisions);
  number(glow, "opacity", opacity);
  number(glow, "falloff", falloff);
  number(glow, "style", 0);
}

void electricGlow(XmlNode& fx) {
  XmlNode& outline = addEffect(fx, 3, "Outline", 1);
  colors(outline, "colors", {{255, 255, 255, 255}});
  number(outline, "style", 1);
  writeBoolElement(outline, "outlineonly", false);
  glow(fx, {0, 177.466156f, 255, 255}, 0.241803f, 0.697436f, 1.411765f);
}

void flame(XmlNode& fx) {
  XmlNode& shade = addEffect(fx, 13, "Auto Shade", 1);
  number(shade, "style", 0);
  colors(shade, "colors",
         {{255, 162.829086f, 26.519993f, 255},
          {254.277618f, 108.356941f, 0, 255},
          {244.164307f, 49.942707f, 0, 255},
          {89.598190f, 154.930191f, 233.328613f, 255}});
  point(shade, "angle", 0.086957f, -0.652174f);
  glow(fx, {255, 162, 26, 255}, 0.25f, 0.5f, 1);
}

void lakeMirror(XmlNode& fx) {
  XmlNode& mirror = addEffect(fx, 5, "Mirror", 2);
  number(mirror, "axis", 7);
  number(mirror, "offset", 0);
  number(mirror, "opacity", 0.280952f);
}

void photoConverter(XmlNode& fx, float levels) {
  XmlNode& palette = addEffect(fx, 26, "Auto Palette", 1);
  number(palette, "levels", levels);
  colors(palette, "colors", {});
  number(palette, "smoothing", 0.369004f);
}

void photoConverter8(XmlNode& fx) { photoConverter(fx, 8); }
void photoConverter16(XmlNode& fx) { photoConverter(fx, 16); }

void sunsetGradient(XmlNode& fx) {
  XmlNode& gradient = addEffect(fx, 16, "Gradient", 2);
  colors(gradient, "colors",
         {{8.160003f, 19.530132f, 113.333328f, 255},
          {110.757584f, 18.391754f, 7.974548f, 255},
          {236.111115f, 129.222961f, 0, 255}});
  point(gradient, "angle", 0.014704f, 0.999892f);
  number(gradient, "steps", 0.262443f);
  number(gradient, "bias", 0.513043f);
  number(gradient, "blend", 1);
  number(gradient, "blendmode", 0);
}

// Ties a preset's archive file name to the function that fills that preset's "layereffects"
// element.
struct BuiltInPreset {
  const char* fileName;
  void (*addEffects)(XmlNode& layerEffects);
};

// The order here is the order builtInEffectPresetNames returns. The file names are also the lookup
// keys of builtInEffectPresetDocument, which takes the first exact match, so a repeated name would
// never reach its later entry.
constexpr BuiltInPreset kPresets[] = {
    {"Black and White.qbfx", blackAndWhite},
    {"Blue-Orange Palette.qbfx", blueOrangePalette},
    {"Bricks Large.qbfx", bricksLarge},
    {"Bricks Small.qbfx", bricksSmall},
    {"Electric Glow.qbfx", electricGlow},
    {"Flame.qbfx", flame},
    {"Lake Mirror.qbfx", lakeMirror},
    {"Photo Converter 8.qbfx", photoConverter8},
    {"Photo Converter 16.qbfx", photoConverter16},
    {"Sunset Gradient.qbfx", sunsetGradient},
};

}  // namespace

std::vector<std::string> builtInEffectPresetNames() {
  std::vector<std::string> names;
  for (const BuiltInPreset& preset : kPresets) names.emplace_back(preset.fileName);
  return names;
}

// Looks the name up by exact, case-sensitive comparison. For example, "Flame.qbfx" gives a
// document with version "7" whose "layereffects" holds Auto Shade followed by Glow.
XmlNode builtInEffectPresetDocument(const std::string& fileName) {
  for (const BuiltInPreset& preset : kPresets) {
    if (fileName != preset.fileName) continue;
    XmlNode document("document", "");
    document.setAttribute("version", qb::formatInt(kPresetFormatVersion));
    document.children.emplace_back("layereffects", "");
    preset.addEffects(document.children.back());
    return document;
  }
  // A name that is not in kPresets gives a default-constructed XmlNode.
  return XmlNode();
}

// Starts from a fully transparent 8-bit RGBA image and marks the mortar in opaque black. Large:
// rows 0 and 8 are solid, rows 1-7 have a joint at x 11, and rows 9-15 have one at x 4. Small:
// rows 0, 4, 8 and 12 are solid; rows 1-3 and 9-11 have joints at x 4 and 12, and rows 5-7 and
// 13-15 at x 0 and 8.
IntImage brickPattern(bool large) {
  IntImage image(16, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0, 0, 0, 0), false);
  const uint8_t black[4] = {0, 0, 0, 255};
  // Mortar rows start each course of bricks (every 8 or 4 rows); between
  // them the vertical joints, which alternate from course to course.
  const int course = large ? 8 : 4;
  const std::vector<int> evenJoints = large ? std::vector<int>{11} : std::vector<int>{4, 12};
  const std::vector<int> oddJoints = large ? std::vector<int>{4} : std::vector<int>{0, 8};
  for (int y = 0; y < 16; ++y) {
    if (y % course == 0) {
      for (int x = 0; x < 16; ++x) image.setPixel(x, y, black);
    } else {
      // (y / course) % 2 numbers the courses from the top, so the even and odd joint sets take
      // turns from one course to the next.
      for (int x : (y / course) % 2 == 0 ? evenJoints : oddJoints) image.setPixel(x, y, black);
    }
  }
  return image;
}

bool writeBuiltInEffectPresets(const std::string& folder) {
  // Adds a trailing slash so that target + fileName forms a path inside the folder. An empty
  // folder stays empty, which leaves the file names relative to the current directory.
  const std::string target = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  ensureDirectoryExists(target);
  // A failing preset does not stop the loop: every preset is still attempted, and the result is
  // false if any of them failed.
  bool allWritten = true;
  for (const BuiltInPreset& preset : kPresets) {
    // A fresh folder per preset: the archive takes every file in it.
    QTemporaryDir work;
    // writeEffectPresetArchive takes a list of documents; each preset is one document of its own.
    const std::vector<XmlNode> elements{builtInEffectPresetDocument(preset.fileName)};
    if (!work.isValid() ||
        !writeEffectPresetArchive(elements, work.path().toStdString(), target + preset.fileName))
      allWritten = false;
  }
  return allWritten;
}
