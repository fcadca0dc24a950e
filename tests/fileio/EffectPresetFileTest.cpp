/*
 * Exercises the effect preset functions from end to end. effectPresetDocument turns effects into a
 * document element, writeEffectPresetArchive packs it into a one-record archive, and
 * readEffectPresetFile reads it back; readEffectPresetElements does the same from elements that
 * are already parsed. The local archiveRecords parser checks the packed bytes directly, and a
 * scratch XML file lets the test parse the stored document again. Other tests cover lenient
 * reading, damaged or missing files, a memory budget for held pictures, failed writes that leave
 * the target alone, and listing presets in a folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/ImageEffectMirror.h"
#include "effects/ImageEffectOutline.h"
#include "fileio/EffectPresetFile.h"
#include "fileio/LayerImageFile.h"
#include "std_core/IntImage.h"
#include "std_core/LxParameter.h"
#include "support/TempFolder.h"
#include "support/XmlTestSupport.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// The records of an archive as (name, data), in file order; a record cut
// short or a tag other than "FILE" ends the list with ("<damaged>", "").
std::vector<std::pair<std::string, std::string>> archiveRecords(const std::string& bytes) {
  // Reads four bytes at at as a little-endian count, folding the highest byte in first, so bytes
  // 05 00 00 00 give 5.
  auto le32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
    return size_t(v);
  };
  std::vector<std::pair<std::string, std::string>> records;
  size_t at = 0;
  while (at < bytes.size()) {
    // Fewer than 8 bytes left cannot hold the tag and the name length, so this check runs before
    // le32 could read past the end.
    if (bytes.size() - at < 8 || bytes.compare(at, 4, "FILE") != 0) {
      records.emplace_back("<damaged>", "");
      break;
    }
    const size_t nameLength = le32(at + 4);
    // The name and the 4-byte data length must both fit after the 8-byte header; the sizes are
    // subtracted rather than added to at. For a record ("a", "hello") of 18 bytes: 18 - 0 - 8 =
    // 10, which is at least 1 + 4.
    if (bytes.size() - at - 8 < nameLength + 4) {
      records.emplace_back("<damaged>", "");
      break;
    }
    const std::string name = bytes.substr(at + 8, nameLength);
    const size_t dataLength = le32(at + 8 + nameLength);
    const size_t dataAt = at + 12 + nameLength;
    if (bytes.size() - dataAt < dataLength) {
      records.emplace_back("<damaged>", "");
      break;
    }
    records.emplace_back(name, bytes.substr(dataAt, dataLength));
    // The next record starts right after this one's data, so records lie back to back with nothing
    // between them.
    at = dataAt + dataLength;
  }
  return records;
}

// Owns the effects of a GrowArray, as a layer would.
struct EffectList {
  // Holds raw pointers that the destructor deletes, so each effect a test adds must come from new
  // and must not be deleted anywhere else.
  GrowArray<ImageEffect*> effects;
  ~EffectList() {
    for (int i = 0; i < effects.count; ++i) delete effects[i];
  }
};

// An element of that name for an effect of that type id.
XmlNode effectElement(const std::string& elementName, const std::string& type) {
  // Name and version are the same for every element and only the type changes, so readers are told
  // apart by the type attribute alone.
  return xmlElement(elementName, {{"type", type}, {"name", "x"}, {"version", "1"}});
}

// Gives each effect's getTypeId in list order, so one vector comparison checks both what was read
// and its order.
std::vector<int> typesOf(const std::vector<std::unique_ptr<ImageEffect>>& effects) {
  std::vector<int> types;
  for (const auto& effect : effects) types.push_back(effect->getTypeId());
  return types;
}

TEST(EffectPresetFileTest, WritesOneDocumentRecordWithFrameZeroValuesAndReadsItBack) {
  TempFolder folder;
  EffectList list;
  auto* outline = new ImageEffectOutline(true);
  outline->keyframes[0].params[0].setColorListValColors({DoubleColor(1, 0, 0, 1)});
  // A later keyframe with other values: only frame 0's reach the preset.
  std::vector<LxParameter> later = outline->keyframes[0].params;
  later[0].setColorListValColors({DoubleColor(0, 0, 1, 1), DoubleColor(0, 1, 0, 1)});
  // Frame 5 gets two colours against frame 0's one, so a count of one in the stored XML shows that
  // frame 5 was left out.
  outline->setKeyframe(5, true, later);
  auto* mirror = new ImageEffectMirror(true);
  mirror->getParamPointerAtFrame("opacity", 0)->setDoubleVal(0.25);
  list.effects.add(outline);
  list.effects.add(mirror);

  fs::create_directories(folder.path("work"));
  const std::string path = folder.path("Look.qbfx");
  // A single document element is packed; 7 becomes its version attribute, as checked below.
  ASSERT_TRUE(
      writeEffectPresetArchive({effectPresetDocument(list.effects, 7)}, folder.path("work"), path));

  const auto records = archiveRecords(readText(path));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].first, "Document.xml");
  std::vector<XmlNode> top;
  // The record's data goes to a file first because loadXmlFile parses from a path.
  writeText(folder.path("check.xml"), records[0].second);
  ASSERT_TRUE(loadXmlFile(top, folder.path("check.xml")));
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(attributesOf(top[0]), (Attributes{{"version", "7"}}));
  ASSERT_EQ(top[0].children.size(), 1u);
  const XmlNode& layerEffects = top[0].children[0];
  EXPECT_EQ(layerEffects.name, "layereffects");
  ASSERT_EQ(layerEffects.children.size(), 2u);
  for (const XmlNode& effect : layerEffects.children) {
    EXPECT_EQ(effect.name, "effect");
    // Every effect element carries keyframe "0", even the outline that also has a keyframe at
    // frame 5.
    EXPECT_EQ(effect.getAttribute("keyframe", "?"), "0");
  }
  EXPECT_EQ(layerEffects.children[0].children[0].children.size(), 1u);  // one colour

  fs::create_directories(folder.path("read"));
  const auto read = readEffectPresetFile(path, folder.path("read"));
  // Types come back in list order: the outline first as 3, the mirror second as 5.
  ASSERT_EQ(typesOf(read), (std::vector<int>{3, 5}));
  // Only one keyframe is rebuilt; the frame 5 keyframe does not survive the round trip.
  ASSERT_EQ(read[0]->keyframes.size(), 1u);
  const auto colors = read[0]->getParamAtFrameByName("colors", 0).getColorListValColors();
  ASSERT_EQ(colors.size(), 1u);
  EXPECT_EQ(colors[0].r, 1.0);
  EXPECT_EQ(colors[0].b, 0.0);
  EXPECT_FLOAT_EQ(float(read[1]->getParamAtFrameByName("opacity", 0).getDoubleVal()), 0.25f);
}

TEST(EffectPresetFileTest, ALayerWithoutEffectsGivesAnEmptyLayerEffectsElement) {
  // An empty list still gives a document holding one layereffects element that has no children.
  const XmlNode document = effectPresetDocument(GrowArray<ImageEffect*>(), 7);
  EXPECT_EQ(document.name, "document");
  ASSERT_EQ(document.children.size(), 1u);
  EXPECT_EQ(document.children[0].name, "layereffects");
  EXPECT_TRUE(document.children[0].children.empty());
}

TEST(EffectPresetFileTest, ReadsLenientlyAndDropsUnknownTypes) {
  // Builds a document of the given version whose single layereffects child holds the given
  // elements.
  auto document = [](std::vector<XmlNode> effects, const std::string& version = "7") {
    XmlNode doc = xmlElement("document", {{"version", version}});
    XmlNode layerEffects("layereffects", "");
    layerEffects.children = std::move(effects);
    doc.children.push_back(layerEffects);
    return doc;
  };
  struct Case {
    const char* what;
    std::vector<XmlNode> elements;
    std::vector<int> types;
  };
  // Gives twoLists a second layereffects after the first, holding type 3 while the first holds
  // type 5; the "first layereffects only" case expects only 5.
  XmlNode twoLists = document({effectElement("effect", "5")});
  twoLists.children.push_back(XmlNode("layereffects", ""));
  twoLists.children.back().children.push_back(effectElement("effect", "3"));
  const std::vector<Case> cases = {
      {"version not looked at", {document({effectElement("effect", "5")}, "999")}, {5}},
      {"only elements named effect",
       {document({effectElement("effectkeyframe", "3"), effectElement("Effect", "3"),
                  effectElement("effect", "5")})},
       {5}},
      {"unknown types dropped, order kept",
       {document({effectElement("effect", "3"), effectElement("effect", "15"),
                  effectElement("effect", "nope"), effectElement("effect", "5")})},
       {3, 5}},
      {"first document only",
       {XmlNode("other", ""), document({effectElement("effect", "3")}),
        document({effectElement("effect", "5")})},
       {3}},
      {"first layereffects only", {twoLists}, {5}},
      {"no document", {XmlNode("layereffects", "")}, {}},
      {"no layereffects", {xmlElement("document", {{"version", "7"}})}, {}},
  };
  // Unknown type ids, such as 15 or "nope", are dropped without stopping the read, and the effects
  // around them keep their order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(typesOf(readEffectPresetElements(c.elements, "")), c.types);
  }
}

TEST(EffectPresetFileTest, DamagedOrMissingFilesReadAsNoEffects) {
  TempFolder folder;
  // Plain text with no record tag, read next to a missing file and to a sound archive.
  writeText(folder.path("junk.qbfx"), "not an archive at all");
  // A sound archive whose Document.xml holds no document element.
  fs::create_directories(folder.path("pack"));
  // Packing succeeds, but the top element is "nothing" rather than "document", so reading it gives
  // no effects, just like the junk and the missing file.
  ASSERT_TRUE(writeEffectPresetArchive({XmlNode("nothing", "")}, folder.path("pack"),
                                       folder.path("empty.qbfx")));
  for (const char* name : {"junk.qbfx", "missing.qbfx", "empty.qbfx"}) {
    SCOPED_TRACE(name);
    // Each name gets its own work folder, so one read never sees files left by another.
    const std::string work = folder.path(std::string("work-") + name);
    EXPECT_TRUE(readEffectPresetFile(folder.path(name), work).empty());
  }
}

// Four Dither effects and a Mirror all naming one layer image of the preset:
// each Dither effect keeps a copy of the picture and counts it against the
// budget; the Mirror keeps none and does not read the file at all.
TEST(EffectPresetFileTest, PicturesAreHeldWithinTheBudgetOncePerEffectThatKeepsOne) {
  TempFolder folder;
  const std::string pack = folder.path("pack");
  fs::create_directories(pack);
  IntImage pattern(512, 512, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  pattern.fill(DoubleColor(0.2, 0.4, 0.6, 1.0), false);
  bool written = false;
  // The call returns the stored file name and sets written; the effect elements refer to that name
  // through their customimage attribute.
  ASSERT_EQ(writeLayerImageFile(pack, "pattern", pattern, &written), "pattern.kfiz");
  ASSERT_TRUE(written);
  XmlNode document = xmlElement("document", {{"version", "7"}});
  XmlNode layerEffects("layereffects", "");
  // Type 11 appears four times and type 5 once, at index 2, which matches the indices 0, 1, 3 and
  // 4 checked below.
  for (const char* type : {"11", "11", "5", "11", "11"}) {
    layerEffects.children.push_back(effectElement("effect", type));
    layerEffects.children.back().setAttribute("customimage", "pattern.kfiz");
  }
  document.children.push_back(layerEffects);
  const std::string path = folder.path("Dither.qbfx");
  ASSERT_TRUE(writeEffectPresetArchive({document}, pack, path));

  // One 512 x 512 picture at four bytes a pixel is 1,048,576 bytes.
  const uint64_t picture = 512 * 512 * 4;
  // Room beside the pictures kept for what one read holds while it decodes
  // (the file's bytes and the room of its first blocks, 256 KiB).
  const uint64_t decoding = uint64_t(512) << 10;
  struct Case {
    const char* what;
    uint64_t budget;
    size_t effects;
  };
  // The first budget is 4 x 1,048,576 + 524,288 = 4,718,592 bytes; one picture less leaves no room
  // for the fourth copy, and the whole read then gives no effects rather than a shorter list.
  const Case cases[] = {
      {"four pictures fit", 4 * picture + decoding, 5},
      {"the fourth does not", 3 * picture + decoding, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = readEffectPresetFile(path, folder.path(std::string("work-") + c.what),
                                           c.budget);
    ASSERT_EQ(read.size(), c.effects);
    // A read that goes over budget yields nothing, so there are no pictures to check.
    if (c.effects == 0) continue;
    EXPECT_EQ(typesOf(read), (std::vector<int>{11, 11, 5, 11, 11}));
    for (size_t i : {0, 1, 3, 4}) {
      const IntImage kept = read[i]->getParamAtFrameByName("customimage", 0).getImageVal();
      ASSERT_EQ(kept.width, 512);
      ASSERT_EQ(kept.height, 512);
      uint16_t wide[4];
      kept.getPixelWide(511, 511, wide);
      // Blue 0.6 stored in 8 bits is 0.6 x 255 = 153; getPixelWide returns 16-bit channels, and
      // their high byte brings back 153 at the bottom-right pixel of each kept copy.
      EXPECT_EQ(wide[2] >> 8, 153);
    }
  }
}

TEST(EffectPresetFileTest, AFailedWriteLeavesTheTargetAsItWas) {
  TempFolder folder;
  const std::string existing = folder.path("Kept.qbfx");
  writeText(existing, "old bytes");
  // The content is valid, so both failures below come only from the missing folders.
  const std::vector<XmlNode> elements{effectPresetDocument(GrowArray<ImageEffect*>(), 7)};
  // The XML cannot be saved (its folder is missing): nothing is packed.
  EXPECT_FALSE(writeEffectPresetArchive(elements, folder.path("no-such-work"), existing));
  EXPECT_EQ(readText(existing), "old bytes");
  // The archive cannot be written: its folder is missing.
  fs::create_directories(folder.path("work"));
  EXPECT_FALSE(
      writeEffectPresetArchive(elements, folder.path("work"), folder.path("gone/Look.qbfx")));
  // A failed write does not create the missing parent folder of the target.
  EXPECT_FALSE(fs::exists(folder.path("gone")));
}

TEST(EffectPresetFileTest, ListsPresetsInByteOrderWithLabelsBeforeTheLastDot) {
  TempFolder folder;
  for (const char* name : {"Zebra.qbfx", "apple.qbfx", "Glow.qbfx", "glow.QBFX", ".qbfx",
                           ".hidden.qbfx", "a.b.qbfx", "notes.txt", "plain", "trailing.",
                           "qbfx"})
    writeText(folder.path(name), "x");
  // Entries of any kind are listed, a folder too.
  fs::create_directories(folder.path("Folder.qbfx"));
  std::vector<std::pair<std::string, std::string>> listed;
  for (const EffectPresetEntry& entry : listEffectPresets(folder.root().string()))
    listed.emplace_back(entry.fileName, entry.label);
  // Byte order puts upper case before lower case, so "Folder", "Glow" and "Zebra" come before
  // "a.b" and "apple". "glow.QBFX", names starting with a dot, and "notes.txt", "plain",
  // "trailing." and "qbfx" are not listed. The label keeps everything before the last dot, so
  // "a.b.qbfx" becomes "a.b".
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                        {"Folder.qbfx", "Folder"},
                        {"Glow.qbfx", "Glow"},
                        {"Zebra.qbfx", "Zebra"},
                        {"a.b.qbfx", "a.b"},
                        {"apple.qbfx", "apple"}}));
  // A folder that does not exist gives an empty list rather than failing.
  EXPECT_TRUE(listEffectPresets(folder.path("missing")).empty());
}

}  // namespace
