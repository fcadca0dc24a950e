/*
 * Checks the built-in effect presets against the files committed under resources/presets. The
 * table is regenerated into a TempFolder and compared byte for byte, its file names are pinned in
 * order, and one preset's XML is checked node by node after unpacking with committedDocument.
 * Every preset is then read back as effects, each is rewritten, and each value the file holds must
 * come back unchanged, with integers allowed the float text. The brick presets' images are decoded
 * pixel by pixel into text patterns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"
#include "fileio/BuiltInEffectPresets.h"
#include "fileio/EffectElement.h"
#include "fileio/EffectPresetFile.h"
#include "fileio/FolderArchive.h"
#include "fileio/ValueElements.h"
#include "std_core/NumberText.h"
#include "std_core/LxParameter.h"
#include "support/SourceFolder.h"
#include "support/TempFolder.h"
#include "support/XmlTestSupport.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// The preset files committed with the program's resources.
const std::string kCommittedFolder = sourceFolder() + "/resources/presets/";

// The "Document.xml" of a committed preset, unpacked into work.
std::vector<XmlNode> committedDocument(const std::string& fileName, const TempFolder& work) {
  // Each preset unpacks into its own folder under work, so several calls sharing one TempFolder do
  // not clash.
  const std::string folder = work.path(fileName + ".unpacked");
  unpackFolderArchive(kCommittedFolder + fileName, folder);
  std::vector<XmlNode> elements;
  // A load failure is only reported here; callers then stop on their own size checks or on at().
  EXPECT_TRUE(loadXmlFile(elements, folder + "/Document.xml")) << fileName;
  return elements;
}

TEST(BuiltInEffectPresetsTest, RegeneratingTheTableGivesTheCommittedFilesByteForByte) {
  TempFolder folder;
  // writeBuiltInEffectPresets fills a fresh folder, so the comparison sees only files made by this
  // run.
  ASSERT_TRUE(writeBuiltInEffectPresets(folder.root().string()));
  std::set<std::string> committed;
  for (const auto& entry : fs::directory_iterator(kCommittedFolder))
    committed.insert(entry.path().filename().string());
  const std::vector<std::string> names = builtInEffectPresetNames();
  // The committed folder must hold exactly the tabled names, with no extra or missing files.
  EXPECT_EQ(committed, std::set<std::string>(names.begin(), names.end()));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string made = readText(folder.path(name));
    EXPECT_FALSE(made.empty());
    // Files compare as whole texts, so any change to the table or to the writer shows up until the
    // committed files are regenerated.
    EXPECT_TRUE(made == readText(kCommittedFolder + name))
        << "resources/presets is out of date: run quillbeam_make_presets resources/presets";
  }
}

TEST(BuiltInEffectPresetsTest, TheFileNamesAreExactlyTheTen) {
  // Vector equality also fixes the order, so "Photo Converter 8" must come before "Photo Converter
  // 16".
  EXPECT_EQ(builtInEffectPresetNames(),
            (std::vector<std::string>{"Black and White.qbfx", "Blue-Orange Palette.qbfx",
                                      "Bricks Large.qbfx", "Bricks Small.qbfx",
                                      "Electric Glow.qbfx", "Flame.qbfx", "Lake Mirror.qbfx",
                                      "Photo Converter 8.qbfx", "Photo Converter 16.qbfx",
                                      "Sunset Gradient.qbfx"}));
}

TEST(BuiltInEffectPresetsTest, LakeMirrorHoldsOneMirrorWithItsThreeFloats) {
  TempFolder work;
  const std::vector<XmlNode> top = committedDocument("Lake Mirror.qbfx", work);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].name, "document");
  EXPECT_EQ(attributesOf(top[0]), (Attributes{{"version", "7"}}));
  ASSERT_EQ(top[0].children.size(), 1u);
  const XmlNode& layerEffects = top[0].children[0];
  EXPECT_EQ(layerEffects.name, "layereffects");
  ASSERT_EQ(layerEffects.children.size(), 1u);
  const XmlNode& effect = layerEffects.children[0];
  EXPECT_EQ(effect.name, "effect");
  EXPECT_EQ(attributesOf(effect), (Attributes{{"enabled", "1"},
                                              {"type", "5"},
                                              {"name", "Mirror"},
                                              {"version", "2"},
                                              {"keyframe", "0"}}));
  std::vector<Attributes> children;
  for (const XmlNode& child : effect.children) {
    EXPECT_EQ(child.name, "float");
    children.push_back(attributesOf(child));
  }
  // Float values are written with six decimals, so the opacity is stored as 0.280952.
  EXPECT_EQ(children, (std::vector<Attributes>{{{"name", "axis"}, {"value", "7.000000"}},
                                               {{"name", "offset"}, {"value", "0.000000"}},
                                               {{"name", "opacity"}, {"value", "0.280952"}}}));
}

// Every preset reads back as its tabled effects, none dropped, and each value
// it holds is one its effect class takes as written: writing the effect read
// gives the file's own element for every key the file holds.
TEST(BuiltInEffectPresetsTest, EveryPresetReadsBackWithEachValueAsWritten) {
  // Effect type ids per preset, in file order; two presets each hold two effects.
  const std::map<std::string, std::vector<int>> types = {
      {"Black and White.qbfx", {22}},   {"Blue-Orange Palette.qbfx", {26}},
      {"Bricks Large.qbfx", {11}},      {"Bricks Small.qbfx", {11}},
      {"Electric Glow.qbfx", {3, 19}},  {"Flame.qbfx", {13, 19}},
      {"Lake Mirror.qbfx", {5}},        {"Photo Converter 8.qbfx", {26}},
      {"Photo Converter 16.qbfx", {26}}, {"Sunset Gradient.qbfx", {16}}};
  TempFolder work;
  for (const auto& [name, expected] : types) {
    SCOPED_TRACE(name);
    // Each preset gets its own scratch path inside work.
    const auto effects = readEffectPresetFile(kCommittedFolder + name, work.path(name));
    std::vector<int> read;
    for (const auto& effect : effects) read.push_back(effect->getTypeId());
    ASSERT_EQ(read, expected);

    const std::vector<XmlNode> top = committedDocument(name, work);
    const std::vector<XmlNode>& fileEffects = top.at(0).children.at(0).children;
    // The file holds as many effect elements as were read, so no effect was dropped while reading.
    ASSERT_EQ(fileEffects.size(), effects.size());
    for (size_t i = 0; i < effects.size(); ++i) {
      EXPECT_TRUE(effects[i]->isEnabledAtFrame(0));
      XmlNode rewritten;
      // The rewritten element's first child holds the parameter elements, keyed below by their
      // name attribute.
      writeEffectElement(effects[i].get(), rewritten, 0);
      std::map<std::string, const XmlNode*> byKey;
      for (const XmlNode& child : rewritten.children[0].children)
        byKey[child.getAttribute("name", "")] = &child;
      for (const XmlNode& child : fileEffects[i].children) {
        const std::string key = child.getAttribute("name", "");
        SCOPED_TRACE(key);
        // Every key in the file must be a parameter the effect class writes; keys the class writes
        // but the file lacks are not checked.
        ASSERT_TRUE(byKey.count(key)) << "the effect class has no parameter of this key";
        const XmlNode& again = *byKey[key];
        EXPECT_EQ(again.name, child.name);
        const std::string value = again.getAttribute("value", "");
        // A rewritten float whose text is only digits and minus signs is an integer: both texts
        // must read as the same integer, and the file must hold exactly qb::formatDouble of it.
        if (again.name == "float" && !value.empty() &&
            value.find_first_not_of("-0123456789") == std::string::npos) {
          // Integers are written exactly; the presets hold them in the float
          // text of older files, which reads as the same integer.
          const long long integer = readIntElement(again, INT32_MIN, INT32_MAX);
          EXPECT_EQ(readIntElement(child, INT32_MIN, INT32_MAX), integer);
          EXPECT_EQ(child.getAttribute("value", ""), qb::formatDouble(double(integer)));
        } else {
          EXPECT_EQ(attributesOf(again), attributesOf(child));
        }
        // Nested elements, such as list entries, must match in count and attributes.
        ASSERT_EQ(again.children.size(), child.children.size());
        for (size_t c = 0; c < child.children.size(); ++c)
          EXPECT_EQ(attributesOf(again.children[c]), attributesOf(child.children[c]));
      }
    }
  }
}

TEST(BuiltInEffectPresetsTest, TheBrickPresetsHoldTheirPatterns) {
  const std::vector<std::string> large = {
      "################", "...........#....", "...........#....", "...........#....",
      "...........#....", "...........#....", "...........#....", "...........#....",
      "################", "....#...........", "....#...........", "....#...........",
      "....#...........", "....#...........", "....#...........", "....#..........."};
  const std::vector<std::string> small = {
      "################", "....#.......#...", "....#.......#...", "....#.......#...",
      "################", "#.......#.......", "#.......#.......", "#.......#.......",
      "################", "....#.......#...", "....#.......#...", "....#.......#...",
      "################", "#.......#.......", "#.......#.......", "#.......#......."};
  TempFolder work;
  for (const auto& [name, pattern] : {std::pair{std::string("Bricks Large.qbfx"), large},
                                      std::pair{std::string("Bricks Small.qbfx"), small}}) {
    SCOPED_TRACE(name);
    const auto effects = readEffectPresetFile(kCommittedFolder + name, work.path(name));
    ASSERT_EQ(effects.size(), 1u);
    // The pattern image comes from the "customimage" parameter at frame 0.
    const IntImage image = effects[0]->getParamAtFrameByName("customimage", 0).getImageVal();
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    ASSERT_EQ(image.getPixelFormat(), IntImage::INT_IMG_RGBA);
    ASSERT_EQ(image.getBitDepth(), IntImage::INT_IMG_8);
    std::vector<std::string> found;
    for (int y = 0; y < 16; ++y) {
      std::string row;
      for (int x = 0; x < 16; ++x) {
        // Rows are read as tightly packed 16 × 4 bytes: pixel (3, 2) starts at byte (2·16 + 3)·4 =
        // 140.
        const uint8_t* p = image.data + (size_t(y) * 16 + size_t(x)) * 4;
        // Only opaque black maps to '#' and fully transparent black to '.'; any other pixel gives
        // '?', which never matches a pattern.
        if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255) row += '#';
        else if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) row += '.';
        else row += '?';
      }
      found.push_back(row);
    }
    EXPECT_EQ(found, pattern);
  }
}

}  // namespace
