/*
 * Pins the effect registry's stored-format contract and the path that rebuilds effects from stored
 * data. catalogue() lists, for each registry slot, the class, type id, name, new-instance version
 * and every keyframe-0 parameter rendered as one line by describe(); the first test compares every
 * prototype with it and checks createNew. Later tests check lookup by type id, how
 * makeEffectForStoredType hands a stored version to the class before values are filled and
 * upgradeVersion converts them, and that an effect rebuilt key by key renders the same as the
 * original without altering the shared prototypes.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <climits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "effects/EffectRegistry.h"
#include "effects/ImageEffect9Slice.h"
#include "effects/ImageEffectAlphaFullOrNone.h"
#include "effects/ImageEffectAnimateTransform.h"
#include "effects/ImageEffectAutoColor2.h"
#include "effects/ImageEffectAutoColorLegacy.h"
#include "effects/ImageEffectAutoGradation.h"
#include "effects/ImageEffectAutoshade.h"
#include "effects/ImageEffectColorAdjustments.h"
#include "effects/ImageEffectColorKey.h"
#include "effects/ImageEffectColorize.h"
#include "effects/ImageEffectDither2.h"
#include "effects/ImageEffectGlow.h"
#include "effects/ImageEffectGradient.h"
#include "effects/ImageEffectGroundShadow.h"
#include "effects/ImageEffectMirror.h"
#include "effects/ImageEffectNoise.h"
#include "effects/ImageEffectOutline.h"
#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectRemapColorMulti.h"
#include "effects/ImageEffectRemapColorSingleLegacy.h"
#include "effects/ImageEffectRemapPalette.h"
#include "effects/ImageEffectRepeat.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectRestrictPaletteToleranceLegacy.h"
#include "effects/ImageEffectShadow.h"
#include "effects/ImageEffectText.h"
#include "support/ImageTestSupport.h"

namespace {

// The shortest text that reads back as the same number.
std::string num(double v) {
  // std::to_chars with no precision writes the shortest text that parses back to the same double;
  // 64 characters is more than any double needs.
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}
// The float overload gives the shortest text for the float itself, so 0.70710677f prints as
// 0.70710677 rather than the longer digits of its widened double, which the catalogue lines rely
// on.
std::string num(float v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

// Four components inside parentheses, separated by spaces, for example "(0 1 0 1)".
std::string colorText(const DoubleColor& c) {
  return "(" + num(c.r) + " " + num(c.g) + " " + num(c.b) + " " + num(c.a) + ")";
}

// A missing limit prints as "-", so "[0,-]" means a minimum of 0 and no maximum, and "[-,-]" means
// unbounded.
std::string limits(bool hasMin, const std::string& min, bool hasMax, const std::string& max) {
  return " [" + (hasMin ? min : std::string("-")) + "," + (hasMax ? max : std::string("-")) + "]";
}

// Everything about a parameter that the files, the panel and the effect rely
// on, on one line: key, label, type and default value with its limits or
// choices, then the display hint, hidden flag and tags when set.
std::string describe(const LxParameter& p) {
  // Every line starts with the key, which is what files match on, followed by the quoted label.
  std::string s = p.name + " \"" + p.label + "\" ";
  switch (p.myType) {
    case LxParameter::TYPE_BOOL:
      s += std::string("bool ") + (p.getBoolVal() ? "true" : "false");
      break;
    // An int prints its value and limits, for example "int 4 [0,64]".
    case LxParameter::TYPE_INT: {
      const IntValData& v = p.getIntValData();
      s += "int " + std::to_string(v.value) +
           limits(v.hasMin, std::to_string(v.min), v.hasMax, std::to_string(v.max));
      break;
    }
    case LxParameter::TYPE_DOUBLE: {
      const DoubleValData& v = p.getDoubleValData();
      s += "double " + num(v.value) + limits(v.hasMin, num(v.min), v.hasMax, num(v.max));
      break;
    }
    case LxParameter::TYPE_STRING:
      s += "string \"" + p.getStringVal() + "\"";
      break;
    case LxParameter::TYPE_COLOR:
      s += "color " + colorText(p.getColorVal());
      break;
    // A colour list prints each colour, whether it is editable, and the minimum and maximum counts
    // exactly as stored, so values such as "2..0" or "2..-1" appear as they are.
    case LxParameter::TYPE_COLOR_LIST: {
      const ColorListValData& v = p.getColorListValData();
      s += "colors";
      for (const DoubleColor& c : v.colors) s += " " + colorText(c);
      s += std::string(v.editable ? " editable" : " fixed") + " count " +
           std::to_string(v.minCount) + ".." + std::to_string(v.maxCount);
      break;
    }
    // A choice prints the selected index and then every option joined by "|", so renaming or
    // reordering an option changes the line.
    case LxParameter::TYPE_CHOICE: {
      const ChoiceValData& v = p.getChoiceValData();
      s += "choice " + std::to_string(v.index) + " {";
      for (size_t i = 0; i < v.choices.size(); ++i) s += (i ? "|" : "") + v.choices[i];
      s += "}";
      break;
    }
    case LxParameter::TYPE_POINT_2D: {
      // The point is taken by value and printed with the float overload of num.
      const Point2DValData v = p.getPoint2DVal();
      s += "point (" + num(v.x) + " " + num(v.y) + ")";
      break;
    }
    // Only the size of an image parameter is recorded, not its pixels.
    case LxParameter::TYPE_IMAGE: {
      const IntImage& v = p.getImageVal();
      s += "image " + std::to_string(v.width) + "x" + std::to_string(v.height);
      break;
    }
    default:
      // A type without a case still prints its numeric type, so a parameter of a new type shows up
      // in the comparison.
      s += "type " + std::to_string(p.myType);
  }
  // The hint, hidden flag and tags are appended only when set, so most lines end at their value or
  // limits.
  if (p.displayHint) s += " hint " + std::to_string(p.displayHint);
  if (p.hidden) s += " hidden";
  for (const std::string& tag : p.tags) s += " tag " + tag;
  return s;
}

std::vector<std::string> describeAll(const ImageEffect& effect) {
  std::vector<std::string> lines;
  // Only keyframe 0 is described; later keyframes are compared through getParamsAtFrame in the
  // rebuild test.
  for (const LxParameter& p : effect.keyframes[0].params) lines.push_back(describe(p));
  return lines;
}

// The lines as C++ string literals, to show what a class now has.
std::string asLiterals(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += "    \"";
    for (char c : line) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    out += "\",\n";
  }
  return out;
}

// The stored-format contract of every class: its place in the registry, type
// id, class, display name, version of a new instance and, for the keyed
// classes, every parameter in order. Documents and presets depend on it; it
// changes only deliberately.
struct CatalogueEntry {
  // The slot in effectRegistry(), which is unrelated to the type id: slot 0 holds type id 26.
  int index;
  int typeId;
  // Compared with the prototype's dynamic type, so a registry slot holding a subclass or a sibling
  // class fails.
  const std::type_info* type;
  const char* name;
  int version;
  std::vector<std::string> parameters;
};

const std::vector<CatalogueEntry>& catalogue() {
  // Built once, on the first call, and kept for the rest of the run.
  static const std::vector<CatalogueEntry> entries = {
    {0, 26, &typeid(ImageEffectAutoColor2), "Auto Palette", 1, {
        "levels \"Color Count\" int 4 [0,64]",
        "colors \"Forced Colors\" colors editable count 0..0 tag TagShowColorListLabel",
        "smoothing \"Smoothing\" double 0 [0,2] hint 2",
    }},
    {1, 6, &typeid(ImageEffectAutoGradation), "Auto Gradation", 2, {
        "colors \"Colors\" colors (0.3 0.3 0.3 1) (0.7 0.7 0.7 1) fixed count 2..0",
        "levels \"Gradations\" int 4 [2,64]",
        "smoothing \"Smoothing\" double 0 [0,2] hint 2",
    }},
    {2, 1, &typeid(ImageEffectAlphaFullOrNone), "Disable Partial Alpha", 1, {
    }},
    {3, 24, &typeid(ImageEffectAnimateTransform), "Animate Transform", 1, {
        "duration \"Duration (0 = Auto)\" double 0 [0,-]",
        "repeat \"Repeat Type\" choice 0 {Loop|One Shot|Boomerang}",
        "direction \"Movement Direction\" point (1 0)",
        "speed \"Movement\" double 0 [0,-]",
        "rotationSpeed \"Rotation\" double 0 [0,-]",
        "scaleSpeed \"Scale\" double 1 [0,-]",
    }},
    {4, 13, &typeid(ImageEffectAutoshade), "Auto Shade", 1, {
        "style \"Style\" choice 0 {Rounded|Directional}",
        "colors \"Colors\" colors (0.39215686274509803 0.39215686274509803 0.39215686274509803 1) (0.4980392156862745 0.4980392156862745 0.4980392156862745 1) (0.7843137254901961 0.7843137254901961 0.7843137254901961 1) editable count 2..0",
        "angle \"Angle\" point (-0.3 0.3)",
    }},
    {5, 21, &typeid(ImageEffectColorAdjustments), "Color Adjustments", 1, {
        "exposure \"Exposure\" double 50 [0,100] hint 2",
        "contrast \"Contrast\" double 50 [0,100] hint 2",
        "saturation \"Saturation\" double 50 [0,100] hint 2",
        "hueshift \"Hue Shift\" double 50 [0,100] hint 2",
    }},
    {6, 7, &typeid(ImageEffectColorKey), "Color Key", 1, {
        "colors \"Colors\" colors (0 1 0 1) editable count 1..0",
        "tolerance \"Tolerance\" double 0.1 [0,1] hint 2",
    }},
    {7, 4, &typeid(ImageEffectColorize), "Colorize", 2, {
        "color \"Color\" colors (1 0 0 1) fixed count 1..0",
        "style \"Coloring Style\" choice 1 {Hue|Solid} hidden",
        "blend \"Blend Mode\" choice 0 {Standard|Screen|Overlay|Hue|Add|Multiply|Soft Light|Hard Light|Darken|Lighten}",
        "amount \"Amount\" double 1 [0,1] hint 2",
    }},
    {8, 11, &typeid(ImageEffectDither2), "Dither", 2, {
        "color \"Colors\" colors (1 1 1 1) editable count 1..2",
        "style \"Dither Style\" choice 0 {25%|37%|50%|63%|75%|Random|Custom|Choose Custom File...}",
        "blend \"Color Blend Mode\" choice 11 {Standard|Screen|Overlay|Hue|Add|Multiply|Soft Light|Hard Light|Darken|Lighten|Erase|Opacity Mask}",
        "amount \"Amount\" double 1 [0,1] hint 2",
        "isrelative \"Position Relative\" bool false",
        "customimage \"customimage\" image 0x0 hidden",
    }},
    {9, 20, &typeid(ImageEffectShadow), "Drop Shadow", 2, {
        "color \"Color\" colors (0 0 0 1) fixed count 1..1",
        "direction \"Direction\" point (0.70710677 -0.70710677) hint 5",
        "distance \"Distance\" double 2 [0,-]",
        "radius \"Soft Radius\" int 1 [0,-]",
        "divisions \"Divisions\" double 1 [0,1] hint 2",
        "opacity \"Opacity\" double 0.5 [0,1] hint 2",
        "shadowonly \"Shadow Only\" bool false",
    }},
    {10, 19, &typeid(ImageEffectGlow), "Glow", 1, {
        "color \"Color\" colors (1 0.5 0 1) fixed count 1..1",
        "radius \"Pixel Radius\" int 5 [1,-]",
        "divisions \"Divisions\" double 0.5 [0,1] hint 2",
        "opacity \"Opacity\" double 0.5 [0,1] hint 2",
        "falloff \"Falloff\" double 1 [0,2] hint 2",
        "style \"Style\" choice 0 {Outer|Inner}",
    }},
    {11, 16, &typeid(ImageEffectGradient), "Gradient", 2, {
        "colors \"Colors\" colors (1 0 0 1) (0 0 0 1) editable count 2..-1",
        "angle \"Angle\" point (0.70710677 -0.70710677) hint 5",
        "steps \"Steps\" double 0.26591479484724945 [0,1] hint 2",
        "bias \"Bias\" double 1 [0,2] hint 2",
        "blend \"Blend Amount\" double 1 [0,1] hint 2",
        "blendmode \"Blend Mode\" choice 0 {Standard|Screen|Overlay|Hue|Add|Multiply|Soft Light|Hard Light|Darken|Lighten|Erase|Opacity Mask}",
    }},
    {12, 25, &typeid(ImageEffectGroundShadow), "Ground Shadow", 1, {
        "opacity \"Opacity\" double 0.2 [0,1] hint 2",
        "widthscale \"Width Scale\" double 0.5 [0,1] hint 2",
        "height \"Height\" double 0.1 [0,1] hint 2",
        "offsetx \"Offset X\" double 0.5 [0,1] hint 2",
        "offsety \"Offset Y\" double 0 [0,1] hint 2",
        "softradius \"Soft Radius\" int 0 [0,-]",
    }},
    {13, 5, &typeid(ImageEffectMirror), "Mirror", 2, {
        "axis \"Mirror From\" choice 0 {Document Left|Document Right|Document Top|Document Bottom|Document Top Left|Content Left|Content Right|Content Top|Content Bottom|Content Top Left}",
        "offset \"Offset\" int 0 [-,-]",
        "opacity \"Opacity\" double 1 [0,1] hint 2",
    }},
    {14, 27, &typeid(ImageEffect9Slice), "9-Slice", 1, {
        "expandmode \"Expand Mode\" choice 0 {Extend|Stretch|Repeat}",
        "width \"Width Expand\" int 0 [-,-]",
        "height \"Height Expand\" int 0 [-,-]",
        "leftslice \"Left Slice\" int 1 [0,-]",
        "rightslice \"Right Slice\" int 1 [0,-]",
        "topslice \"Top Slice\" int 1 [0,-]",
        "bottomslice \"Bottom Slice\" int 1 [0,-]",
    }},
    {15, 12, &typeid(ImageEffectNoise), "Noise", 1, {
        "colors \"Colors\" colors (0 0 0 1) editable count 1..0",
        "density \"Density\" double 0.2 [0,1] hint 2",
        "mix \"Mix\" double 1 [0,1] hint 2",
    }},
    {16, 3, &typeid(ImageEffectOutline), "Outline", 1, {
        "colors \"Colors\" colors (0 0 0 1) editable count 1..0",
        "style \"Outline Style\" choice 1 {Full|Smooth|Interior Tint|Interior Color}",
        "outlineonly \"Outline Only\" bool false",
    }},
    {17, 17, &typeid(ImageEffectParticles), "Particles", 1, {
    }},
    {18, 23, &typeid(ImageEffectRemapColorMulti), "Remap Colors", 1, {
        "colors \"Colors\" colors (0 0 0 1) (1 1 1 1) editable count 2..0 hint 6",
        "tolerance \"Tolerance\" double 0.1 [0,1] hint 2",
    }},
    {19, 22, &typeid(ImageEffectRemapPalette), "Remap Palette", 1, {
        "colors \"Colors\" colors (0 0 0 1) editable count 1..0",
        "match \"Match By\" choice 0 {Luminance Order|Luminance Order Full|Document Palette Order|Document Palette Order Full|Color Distance|Luminance Distance}",
        "tolerance \"Tolerance\" double 1 [0,1] hint 2 hidden",
        "mask \"Mask Unmatched Colors\" bool false",
    }},
    {20, 14, &typeid(ImageEffectRepeat), "Repeat", 1, {
        "countx \"Count X\" int 0 [0,-]",
        "county \"Count Y\" int 0 [0,-]",
        "spacingx \"Spacing X\" int 0 [-,-]",
        "spacingy \"Spacing Y\" int 0 [-,-]",
    }},
    {21, 18, &typeid(ImageEffectText), "Text", 1, {
    }},
    {22, 8, &typeid(ImageEffectAutoColorLegacy), "Auto Limit Colors", 1, {
        "levels \"Color Count\" int 4 [1,64]",
    }},
    {23, 9, &typeid(ImageEffectRemapColorSingleLegacy), "Remap Color", 1, {
        "colors \"Colors\" colors (0 0 0 1) (1 1 1 1) fixed count 2..0",
        "tolerance \"Tolerance\" double 0.1 [0,1] hint 2",
    }},
    {24, 2, &typeid(ImageEffectRestrictPaletteLegacy), "Restrict Color Palette Legacy", 1, {
    }},
    {25, 10, &typeid(ImageEffectRestrictPaletteToleranceLegacy), "Restrict Color Palette", 1, {
        "colors \"Colors\" colors (0 0 0 1) editable count 1..0",
        "tolerance \"Tolerance\" double 0.1 [0,1] hint 2",
        "mask \"Mask Unmatched Colors\" bool false",
    }},
  };
  return entries;
}

TEST(EffectRegistryTest, CatalogueOfTheTwentySixClasses) {
  const GrowArray<ImageEffect*>& list = effectRegistry();
  // Both lists must hold exactly 26 entries before the loop indexes the registry with each entry's
  // slot.
  ASSERT_EQ(list.count, 26);
  ASSERT_EQ(catalogue().size(), 26u);
  for (const CatalogueEntry& entry : catalogue()) {
    SCOPED_TRACE(entry.name);
    ASSERT_GE(entry.index, 0);
    ASSERT_LT(entry.index, list.count);
    const ImageEffect& prototype = *list[entry.index];
    // typeid on a reference to a polymorphic class gives the object's dynamic type, not
    // ImageEffect.
    EXPECT_EQ(typeid(prototype), *entry.type);
    EXPECT_EQ(prototype.getTypeId(), entry.typeId);
    EXPECT_STREQ(prototype.getName(), entry.name);
    EXPECT_EQ(prototype.getVersion(), entry.version);
    // A prototype holds exactly one keyframe and starts expanded.
    EXPECT_EQ(prototype.keyframes.size(), 1u);
    EXPECT_EQ(prototype.collapsed, false);
    // Every prototype is made disabled except Mirror, whose version rebuild
    // makes its keyframe 0 afresh.
    EXPECT_EQ(prototype.isEnabledAtFrame(0), entry.typeId == 5);
    const std::vector<std::string> parameters = describeAll(prototype);
    // On a mismatch the current lines are printed as literals ready to replace the entry.
    EXPECT_EQ(parameters, entry.parameters) << "now:\n" << asLiterals(parameters);

    // createNew gives the same class with the enabled flag in force at 0
    // (Mirror's constructor rebuilds its keyframe 0, always enabled).
    for (bool enabled : {false, true}) {
      std::unique_ptr<ImageEffect> source(copyEffect(prototype));
      source->keyframes[0].enabled = enabled;
      // A second keyframe at frame 4 gets the opposite enabled flag, so the check below tells
      // frame 0's flag apart from the last keyframe's.
      source->setKeyframe(4, true, {});
      source->keyframes[1].enabled = !enabled;
      std::unique_ptr<ImageEffect> created(source->createNew());
      EXPECT_EQ(typeid(*created), *entry.type);
      EXPECT_EQ(created->isEnabledAtFrame(0), enabled || entry.typeId == 5);
      // The new effect has a single keyframe, so the extra keyframe at frame 4 is not carried
      // over.
      EXPECT_EQ(created->keyframes.size(), 1u);
      EXPECT_EQ(describeAll(*created), describeAll(prototype));
    }
  }
}

// Particles, Text and the legacy palette restriction keep their settings in plain fields rather
// than keyed parameters, so their defaults are checked field by field after lookup by type ids 17,
// 18 and 2.
TEST(EffectRegistryTest, PlainFieldClassesStartWithTheirDefaults) {
  const ImageEffectParticles& particles =
      dynamic_cast<const ImageEffectParticles&>(*findEffectPrototype(17));
  EXPECT_EQ(particles.pNumParticles, 20);
  EXPECT_EQ(particles.pRandomSeed, 0);
  EXPECT_EQ(particles.pParticleType, 0u);
  EXPECT_EQ(particles.pDirection.x, 0.0f);
  EXPECT_EQ(particles.pDirection.y, 1.0f);
  EXPECT_EQ(particles.pOpacityStartAmt, 1.0f);
  for (float v : {particles.pLifetime, particles.pStartTime, particles.pEmitterRandomness,
                  particles.pDirectionRange, particles.pSpeed, particles.pSpeedRange,
                  particles.pScaleStartRange, particles.pScaleSpeed, particles.pScaleSpeedRange,
                  particles.pRotationStartRange, particles.pRotationSpeed,
                  particles.pRotationSpeedRange, particles.pWobbleWidth, particles.pWobbleSpeed,
                  particles.pWobbleRandomness, particles.pFlickerOnTime, particles.pFlickerOffTime,
                  particles.pFlickerRandomness, particles.pOpacitySpeed,
                  particles.pOpacityStartAmtRange, particles.pOpacityDelayTime,
                  particles.pOpacityDelayRange})
    EXPECT_EQ(v, 0.0f);

  const ImageEffectText& text = dynamic_cast<const ImageEffectText&>(*findEffectPrototype(18));
  EXPECT_EQ(text.fontSize, 64.0f);
  EXPECT_EQ(text.displayText, "Lorem ipsum");
  EXPECT_EQ(text.alignment, 4);
  EXPECT_EQ(text.color, DoubleColor(1, 1, 1, 1));
  EXPECT_EQ(text.opacity, 1.0f);
  EXPECT_EQ(text.lineHeight, 1.0f);
  EXPECT_FALSE(text.antiAliasing);
  // The font index is compared with a fresh instance's rather than a fixed number, so only
  // agreement between prototype and constructor is pinned.
  EXPECT_EQ(text.fontIndex, ImageEffectText(true).fontIndex);

  const auto& palette =
      dynamic_cast<const ImageEffectRestrictPaletteLegacy&>(*findEffectPrototype(2));
  ASSERT_EQ(palette.mainColors.count, 1);
  ASSERT_EQ(palette.remapColors.count, 1);
  EXPECT_EQ(palette.mainColors[0], LxRGBColor(255, 255, 255, 255));
  EXPECT_EQ(palette.remapColors[0], LxRGBColor(255, 255, 255, 255));
  EXPECT_FALSE(palette.doRemap);
}

TEST(EffectRegistryTest, LookupByTypeId) {
  // 15 is the one gap in the ids 1 to 27; 0, 28, negatives and the int extremes must give null
  // from lookup and from construction alike.
  for (int id : {15, 0, 28, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(findEffectPrototype(id), nullptr);
    EXPECT_EQ(makeEffectForStoredType(id, 1), nullptr);
  }
  // Every other id from 1 to 27 finds a prototype that reports that same id.
  for (int id = 1; id <= 27; ++id) {
    if (id == 15) continue;
    SCOPED_TRACE(id);
    const ImageEffect* prototype = findEffectPrototype(id);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->getTypeId(), id);
  }
}

TEST(EffectRegistryTest, StoredVersionsReachTheClassBeforeTheValues) {
  // Any version is handed on unchanged.
  for (int version : {1, 2, 99, -5, INT_MIN}) {
    SCOPED_TRACE(version);
    std::unique_ptr<ImageEffect> outline(makeEffectForStoredType(3, version));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->getVersion(), version);
    EXPECT_EQ(typeid(*outline), typeid(ImageEffectOutline));
    // An effect built from storage starts disabled whatever its version.
    EXPECT_FALSE(outline->isEnabledAtFrame(0));
  }

  // Colorize of version 1 shows its style and hides the blend mode.
  std::unique_ptr<ImageEffect> colorize(makeEffectForStoredType(4, 1));
  // The version alone decides which of Colorize's two parameters is visible, before any stored
  // values arrive.
  EXPECT_FALSE(colorize->getParamPointerAtFrame("style", 0)->hidden);
  EXPECT_TRUE(colorize->getParamPointerAtFrame("blend", 0)->hidden);
  std::unique_ptr<ImageEffect> colorize2(makeEffectForStoredType(4, 2));
  EXPECT_TRUE(colorize2->getParamPointerAtFrame("style", 0)->hidden);
  EXPECT_FALSE(colorize2->getParamPointerAtFrame("blend", 0)->hidden);

  // Mirror of version 1 has the legacy parameter set and name.
  std::unique_ptr<ImageEffect> legacyMirror(makeEffectForStoredType(5, 1));
  EXPECT_STREQ(legacyMirror->getName(), "Mirror Legacy");
  EXPECT_EQ(describeAll(*legacyMirror),
            std::vector<std::string>{
                "axis \"Mirror From\" choice 0 {Document Left|Document Right|Document Top|"
                "Document Bottom|Document Top Left|Layer Left|Layer Right|Layer Top|Layer Bottom|"
                "Layer Top Left}"});
  EXPECT_EQ(legacyMirror->getVersion(), 1);
  std::unique_ptr<ImageEffect> mirror(makeEffectForStoredType(5, 2));
  EXPECT_STREQ(mirror->getName(), "Mirror");
  // Version 2 gives the same parameters as the registry's prototype.
  EXPECT_EQ(describeAll(*mirror), describeAll(*findEffectPrototype(5)));

  // Dither of version 1 starts from an empty, editable list of at most two
  // colours, which the stored values then fill.
  std::unique_ptr<ImageEffect> dither(makeEffectForStoredType(11, 1));
  const ColorListValData& ditherColors = dither->getParamPointerAtFrame("color", 0)->getColorListValData();
  EXPECT_TRUE(ditherColors.colors.empty());
  EXPECT_TRUE(ditherColors.editable);
  EXPECT_EQ(ditherColors.maxCount, 2);
  // The stored version is kept, because the values are still to be read.
  EXPECT_EQ(dither->getVersion(), 1);

  // Gradient and Drop Shadow of version 1 convert their stored values in
  // upgradeVersion, after the reader has filled them in.
  std::unique_ptr<ImageEffect> gradient(makeEffectForStoredType(16, 1));
  // Stands in for a stored version-1 value, which upgradeVersion then converts.
  gradient->getParamPointerAtFrame("steps", 0)->setDoubleVal(5.0);
  gradient->upgradeVersion();
  EXPECT_EQ(gradient->getVersion(), 2);
  // steps = (5 / 1000)^(1/4)
  EXPECT_DOUBLE_EQ(gradient->getParamPointerAtFrame("steps", 0)->getDoubleVal(),
                   std::pow(5.0 / 1000.0, 0.25));
  std::unique_ptr<ImageEffect> shadow(makeEffectForStoredType(20, 1));
  shadow->getParamPointerAtFrame("direction", 0)->setPoint2DVal(0.5f, 0.25f);
  shadow->upgradeVersion();
  EXPECT_EQ(shadow->getVersion(), 2);
  // Upgrading flips the sign of y, so 0.25 is read back as -0.25; x is not checked.
  EXPECT_EQ(shadow->getParamPointerAtFrame("direction", 0)->getPoint2DVal().y, -0.25f);
}

// A value different from the parameter's own, inside its limits.
void changeValue(LxParameter& p, int step) {
  switch (p.myType) {
    case LxParameter::TYPE_BOOL:
      p.setBoolVal(!p.getBoolVal());
      break;
    case LxParameter::TYPE_INT: {
      const IntValData& v = p.getIntValData();
      // An int moves up by step, or down by step if that passes the maximum, and is then raised to
      // the minimum; with value 4 in [0,64] and step 1 the result is 5, while with value 1 in
      // [1,1] it stays 1.
      int32_t next = v.value + step;
      if (v.hasMax && next > v.max) next = v.value - step;
      if (v.hasMin && next < v.min) next = v.min;
      p.setIntVal(next);
      break;
    }
    case LxParameter::TYPE_DOUBLE: {
      const DoubleValData& v = p.getDoubleValData();
      // A double is set to 0.3 (step 1) or 0.8 (other steps) of the way across its range; with no
      // maximum the range is taken as four wide, so "[0,-]" gives 1.2 or 3.2.
      const double lo = v.hasMin ? v.min : 0.0;
      const double hi = v.hasMax ? v.max : lo + 4.0;
      p.setDoubleVal(lo + (hi - lo) * (step == 1 ? 0.3 : 0.8));
      break;
    }
    case LxParameter::TYPE_CHOICE: {
      const ChoiceValData& v = p.getChoiceValData();
      // The index wraps round the option count, so Glow's two styles flip between 0 and 1; an
      // empty option list is left untouched.
      if (!v.choices.empty())
        p.setChoiceValIndex((v.index + step) % static_cast<int32_t>(v.choices.size()));
      break;
    }
    case LxParameter::TYPE_POINT_2D: {
      const Point2DValData v = p.getPoint2DVal();
      // The point is turned and scaled, and step shifts x: (1, 0) with step 1 becomes (0.1, -0.8).
      p.setPoint2DVal(v.y * 0.6f + 0.1f * float(step), -v.x * 0.8f);
      break;
    }
    case LxParameter::TYPE_COLOR_LIST: {
      std::vector<DoubleColor> colors = p.getColorListValColors();
      // An empty list first gets one colour, so the list always ends up changed; each colour's
      // channels are shuffled while alpha is kept.
      if (colors.empty()) colors.emplace_back(0.25, 0.5, 0.75, 1.0);
      for (DoubleColor& c : colors) c = DoubleColor(c.b * 0.5 + 0.1 * step, c.r, 1.0 - c.g, c.a);
      p.setColorListValColors(colors);
      break;
    }
    default:
      break;
  }
}

// The value of `from` put into `to` by key, as a file reader does.
void fillByKey(ImageEffect& effect, const LxParameter& from) {
  // The key must exist in the rebuilt effect and have the same type, or the test stops at that
  // parameter.
  LxParameter* to = effect.getParamPointerAtFrame(from.name, 0);
  ASSERT_NE(to, nullptr) << from.name;
  ASSERT_EQ(to->myType, from.myType) << from.name;
  // Only the stored value is copied and the change callback then runs, leaving the label, limits
  // and flags of the rebuilt parameter as they were.
  to->value = from.value;
  if (to->onChange) to->onChange();
}

TEST(EffectRegistryTest, KeyedEffectsRebuiltByKeyRenderAlike) {
  const GrowArray<ImageEffect*>& list = effectRegistry();
  std::vector<std::vector<std::string>> before;
  // A snapshot of every prototype's parameters, checked again at the end.
  for (int i = 0; i < list.count; ++i) before.push_back(describeAll(*list[i]));

  // The same 12 by 9 pattern is copied as input for both effects at every frame.
  const IntImage fixture = qbtest::patternImage(12, 9, qbtest::RGBA, qbtest::D8, 3);
  for (int i = 0; i < list.count; ++i) {
    const ImageEffect& prototype = *list[i];
    // Effects without keyed parameters have nothing to rebuild by key and are skipped.
    if (prototype.parameterCount() == 0) continue;
    SCOPED_TRACE(prototype.getName());
    // Two keyframes of non-default values.
    std::unique_ptr<ImageEffect> original(copyEffect(prototype));
    original->keyframes[0].enabled = true;
    for (LxParameter& p : original->keyframes[0].params) changeValue(p, 1);
    // A second keyframe at frame 6 whose values are then changed with step 2, so the two keyframes
    // hold different values.
    original->setKeyframe(6, true, {});
    for (LxParameter& p : original->keyframes[1].params) changeValue(p, 2);
    original->collapsed = true;

    // Captured key by key, rebuilt through the registry, filled back.
    std::unique_ptr<ImageEffect> rebuilt(
        makeEffectForStoredType(original->getTypeId(), original->getVersion()));
    ASSERT_NE(rebuilt, nullptr);
    // Frame 0 is filled key by key, while frame 6's whole parameter list goes to setKeyframe,
    // covering both ways a reader can supply values.
    for (const LxParameter& p : original->getParamsAtFrame(0)) fillByKey(*rebuilt, p);
    rebuilt->setKeyframe(6, true, original->getParamsAtFrame(6));
    // Runs after every value is in place, the same order a reader follows.
    rebuilt->upgradeVersion();
    ASSERT_EQ(rebuilt->keyframes.size(), 2u);
    // The enabled flags and the collapsed state are not parameters, so they are copied by hand.
    rebuilt->keyframes[0].enabled = true;
    rebuilt->keyframes[1].enabled = original->keyframes[1].enabled;
    rebuilt->collapsed = true;

    // Frames 0 and 6 fall on keyframes, 3 lies between them and 9 lies past the last one.
    for (int frame : {0, 3, 6, 9}) {
      SCOPED_TRACE(frame);
      std::vector<std::string> a, b;
      for (const LxParameter& p : original->getParamsAtFrame(frame)) a.push_back(describe(p));
      for (const LxParameter& p : rebuilt->getParamsAtFrame(frame)) b.push_back(describe(p));
      EXPECT_EQ(a, b);
      // Only the image size and frame are set in the record; the layer stays unset, so these
      // effects must render without one.
      EffectApplyParameters params;
      params.width = params.pixelWidth = fixture.width;
      params.height = params.pixelHeight = fixture.height;
      params.frame.frame = frame;
      // Time runs at twelve frames per second, so frame 6 is 0.5 seconds.
      params.frame.time = float(frame) / 12.0f;
      IntImage fromOriginal = fixture, fromRebuilt = fixture;
      original->applyEffectInternal(&fromOriginal, &params);
      rebuilt->applyEffectInternal(&fromRebuilt, &params);
      EXPECT_TRUE(qbtest::sameImage(fromOriginal, fromRebuilt));
    }
  }
  // Nothing reached back into the prototypes (a change callback that held
  // its own effect would have).
  for (int i = 0; i < list.count; ++i) {
    // Each prototype must keep its original parameters and its single keyframe.
    EXPECT_EQ(describeAll(*list[i]), before[size_t(i)]) << list[i]->getName();
    EXPECT_EQ(list[i]->keyframes.size(), 1u);
  }
}

}  // namespace
