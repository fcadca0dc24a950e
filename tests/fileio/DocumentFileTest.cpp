#include <gtest/gtest.h>

#include <zstd.h>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#pragma pop_macro("emit")

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/AppDocument.h"
#include "document/LayerTree.h"
#include "effects/ImageEffectNoise.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/undo/ImageBufferPool.h"
#include "fileio/BezierImageElement.h"
#include "fileio/DocumentFile.h"
#include "fileio/FolderArchive.h"
#include "fileio/LayerImageFile.h"
#include "std_core/ImageFile.h"
#include "support/ArchiveRecords.h"
#include "support/ImageTestSupport.h"
#include "support/RichDocument.h"
#include "support/StubEffect.h"
#include "support/TempFolder.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// A project file made by hand: "Document.xml" holding xml, plus the files
// given, packed as the writer packs them.
class DocumentFileFixture : public ::testing::Test {
 protected:
  std::string packProject(const std::string& xml,
                          const std::vector<std::pair<std::string, std::string>>& files = {}) {
    const std::string source = folder_.path("source-" + std::to_string(++packed_)) + "/";
    fs::create_directories(source);
    writeText(source + "Document.xml", xml);
    for (const auto& file : files) writeText(source + file.first, file.second);
    const std::string project = folder_.path("hand-" + std::to_string(packed_) + ".qbf");
    EXPECT_TRUE(packFolderArchive(source, project));
    return project;
  }

  // A fresh work folder.
  std::string workFolder() {
    const std::string work = folder_.path("work-" + std::to_string(++worked_)) + "/";
    fs::create_directories(work);
    return work;
  }

  int read(const std::string& project, AppDocument& document, bool* damaged = nullptr) {
    return readDocumentFile(&document, workFolder(), project, damaged);
  }

  int readXml(const std::string& xml, AppDocument& document, bool* damaged = nullptr) {
    return read(packProject(xml), document, damaged);
  }

  // Saves the document and returns the "Document.xml" it wrote.
  std::string save(AppDocument& document, const std::string& project, bool asTemplate = false) {
    const std::string work = workFolder();
    EXPECT_TRUE(writeDocumentFile(&document, work, project, asTemplate));
    return readText(work + "Document.xml");
  }

  TempFolder folder_;
  int packed_ = 0;
  int worked_ = 0;
};

// "document" with "dimensions" of a 64 x 32 document and the given extra
// children (after the dimensions).
std::string documentXml(const std::string& version, const std::string& dimensionExtras,
                        const std::string& body) {
  return "<document version=\"" + version + "\">\n<dimensions width=\"64\" height=\"32\" "
         "pixwidth=\"16\" pixheight=\"8\" " + dimensionExtras + "></dimensions>\n" + body +
         "</document>\n";
}

std::string masterLayer(const std::string& frames) {
  return "<layer name=\"Master\" path=\"Master\" type=\"master\"><keyframes>" + frames +
         "</keyframes></layer>\n";
}

}  // namespace

TEST_F(DocumentFileFixture, VersionsDecideTheResultAndMissingOnesAreRefused) {
  const struct {
    const char* version;
    int expected;
  } cases[] = {{"7", 1}, {"6", 1}, {"8", 2}, {"7.5", 2}, {"", 0}, {"seven", 0}, {"nan", 0}};
  for (const auto& c : cases) {
    AppDocument document(1000, 1000);
    EXPECT_EQ(readXml(documentXml(c.version, "", ""), document), c.expected) << c.version;
  }
  AppDocument document(1000, 1000);
  EXPECT_EQ(readXml("<document><dimensions width=\"4\" height=\"4\" pixwidth=\"4\" "
                    "pixheight=\"4\"></dimensions></document>",
                    document),
            0);
  EXPECT_EQ(readXml("<palette version=\"7\"></palette>", document), 0);
  EXPECT_EQ(read(folder_.path("missing.qbf"), document), 0);
}

TEST_F(DocumentFileFixture, DimensionsThatCannotMakeADocumentAreRefused) {
  const char* cases[] = {
      "width=\"0\" height=\"32\" pixwidth=\"16\" pixheight=\"8\"",
      "width=\"64\" height=\"-3\" pixwidth=\"16\" pixheight=\"8\"",
      "width=\"64\" height=\"32\" pixwidth=\"\" pixheight=\"8\"",
      "width=\"nan\" height=\"32\" pixwidth=\"16\" pixheight=\"8\"",
      "width=\"64\" height=\"32\" pixwidth=\"16\"",
      "width=\"100000\" height=\"100000\" pixwidth=\"16\" pixheight=\"8\"",
      "width=\"64\" height=\"32\" pixwidth=\"100000\" pixheight=\"100000\"",
      "width=\"1e300\" height=\"32\" pixwidth=\"16\" pixheight=\"8\"",
  };
  for (const char* dimensions : cases) {
    AppDocument document(1000, 1000);
    EXPECT_EQ(readXml(std::string("<document version=\"7\"><dimensions ") + dimensions +
                          "></dimensions></document>",
                      document),
              0)
        << dimensions;
  }
  AppDocument document(1000, 1000);
  EXPECT_EQ(readXml("<document version=\"7\"></document>", document), 0);

  // Integer parts of the number rule.
  AppDocument fractional(1000, 1000);
  ASSERT_EQ(readXml("<document version=\"7\"><dimensions width=\"64.9\" height=\"32.2\" "
                    "pixwidth=\"16.5\" pixheight=\"8\"></dimensions></document>",
                    fractional),
            1);
  EXPECT_EQ(fractional.width, 64);
  EXPECT_EQ(fractional.height, 32);
  EXPECT_EQ(fractional.pixelWidth, 16);
  EXPECT_EQ(fractional.pixelHeight, 8);
}

TEST_F(DocumentFileFixture, DocumentSettingsFollowTheReadingRules) {
  const std::string eightFrames = masterLayer(
      "<frame index=\"0\"/><frame index=\"1\"/><frame index=\"2\"/><frame index=\"3\"/>"
      "<frame index=\"4\"/><frame index=\"5\"/><frame index=\"6\"/><frame index=\"7\"/>");
  const struct {
    const char* info;
    const char* dimensions;
    const char* layers;
    int referencePosition;
    int profile;
    float fps;
    int start, end, style;
  } cases[] = {
      {"", "", "", -1, -1, 4.0f, -1, -1, 0},
      {"referenceposition=\"-1\" colorprofileid=\"3\"", "", "", -1, 3, 4.0f, -1, -1, 0},
      {"referenceposition=\"0\"", "framespersecond=\"0\"", "", 1, -1, 0.01f, -1, -1, 0},
      {"referenceposition=\"5\"", "frameduration=\"0.5\"", "", 1, -1, 2.0f, -1, -1, 0},
      {"referenceposition=\"x\"", "frameduration=\"0\"", "", -1, -1, 4.0f, -1, -1, 0},
      {"", "frameduration=\"nan\" framespersecond=\"inf\"", "", -1, -1, 4.0f, -1, -1, 0},
      {"", "framespersecond=\"12\" frameduration=\"0.5\"", "", -1, -1, 12.0f, -1, -1, 0},
      {"", "duration=\"2\"", "8", -1, -1, 4.0f, -1, -1, 0},
      {"", "duration=\"0\"", "8", -1, -1, 4.0f, -1, -1, 0},
      {"", "customstartframe=\"0\" customendframe=\"7\" animationstyle=\"1\"", "", -1, -1, 4.0f,
       0, 7, 1},
      {"", "customstartframe=\"\" customendframe=\"x\" animationstyle=\"5\"", "", -1, -1, 4.0f,
       -1, -1, 0},
      {"", "animationstyle=\"-1\"", "", -1, -1, 4.0f, -1, -1, 0},
  };
  for (const auto& c : cases) {
    AppDocument document(1000, 1000);
    const std::string info = std::string("<info ") + c.info + "></info>\n";
    const std::string layers = std::string(c.layers) == "8" ? eightFrames : "";
    ASSERT_EQ(readXml(documentXml("7", c.dimensions, info + layers), document), 1);
    SCOPED_TRACE(std::string(c.info) + " / " + c.dimensions);
    EXPECT_EQ(document.referencePosition, c.referencePosition);
    EXPECT_EQ(document.colorProfileId, c.profile);
    EXPECT_FLOAT_EQ(document.framesPerSecond, c.fps);
    EXPECT_EQ(document.customStartFrame, c.start);
    EXPECT_EQ(document.customEndFrame, c.end);
    EXPECT_EQ(document.animationStyle, c.style);
  }

  AppDocument withDuration(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "duration=\"2\"", eightFrames), withDuration), 1);
  EXPECT_EQ(withDuration.frameCount, 8);
  EXPECT_FLOAT_EQ(withDuration.framesPerSecond, 4.0f);
  AppDocument withLongDuration(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "duration=\"4\"", eightFrames), withLongDuration), 1);
  EXPECT_FLOAT_EQ(withLongDuration.framesPerSecond, 2.0f);
}

// Records after the first are inserted at their "index"; a missing, negative
// or too large one appends. The first child only stands for the record the
// layer already has.
TEST_F(DocumentFileFixture, FrameRecordsAreInsertedAtTheirIndex) {
  AppDocument document(1000, 1000);
  const std::string frames =
      "<frame index=\"0\" keytransform=\"1\" offsetx=\"99\"/>"
      "<frame index=\"1\" keytransform=\"1\" offsetx=\"1\" rotation=\"45\"/>"
      "<frame index=\"1\" keyvisibility=\"1\" visibility=\"0\"/>"
      "<frame index=\"-5\" keytransform=\"1\" offsetx=\"3\"/>"
      "<frame index=\"1000000000\" keytransform=\"1\" offsetx=\"4\"/>"
      "<frame keytransform=\"1\" offsetx=\"5\" scaley=\"2\"/>"
      "<frame index=\"nan\" keyvisibility=\"1\"/>";
  ASSERT_EQ(readXml(documentXml("7", "", masterLayer(frames)), document), 1);
  DocumentLayer& master = document.master;
  ASSERT_EQ(master.frames.count, 7);
  EXPECT_EQ(document.frameCount, 7);
  // Record 0 keeps the layer's own transform: the master's attributes and
  // its first child are not applied.
  EXPECT_FLOAT_EQ(master.frames[0].transform.offsetX, 0.0f);

  EXPECT_TRUE(master.frames[1].keyVisibility);
  EXPECT_FALSE(master.frames[1].visible);
  EXPECT_FALSE(master.frames[1].keyTransform);
  ASSERT_TRUE(master.frames[2].keyTransform);
  EXPECT_FLOAT_EQ(master.frames[2].transform.offsetX, 1.0f);
  EXPECT_FLOAT_EQ(master.frames[2].transform.rotation, 45.0f);
  const float appended[] = {3.0f, 4.0f, 5.0f};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(master.frames[3 + i].keyTransform) << i;
    EXPECT_FLOAT_EQ(master.frames[3 + i].transform.offsetX, appended[i]);
  }
  EXPECT_FLOAT_EQ(master.frames[5].transform.scaleY, 2.0f);
  EXPECT_FLOAT_EQ(master.frames[5].transform.scaleX, 1.0f);
  EXPECT_TRUE(master.frames[6].keyVisibility);
  EXPECT_TRUE(master.frames[6].visible);

  EXPECT_EQ(document.currentFrame, 0);
  EXPECT_EQ(master.currentFrame, 0);
  EXPECT_EQ(document.currentLayer, &document.master);
  EXPECT_EQ(document.history.undoList.count, 0);
  EXPECT_EQ(document.history.changeCount, 0);
}

TEST_F(DocumentFileFixture, TooManyFramesAreRefused) {
  std::string frames;
  frames.reserve(size_t(kMaxDocumentFrames + 1) * 10);
  for (int i = 0; i <= kMaxDocumentFrames; ++i) frames += "<frame/>\n";
  AppDocument document(1000, 1000);
  EXPECT_EQ(readXml(documentXml("7", "", masterLayer(frames)), document), 0);
}

TEST_F(DocumentFileFixture, TransformAttributesReadIntoTheCurrentFrame) {
  LayerTransform transform;
  transform.rotation = 30.0f;
  transform.offsetX = 7.0f;
  transform.scaleY = 3.0f;
  transform.offsetZ = 2.0f;
  transform.scaleZ = 2.0f;
  XmlNode element("layer", "");
  element.setAttribute("offsety", "2.5");
  element.setAttribute("scalex", "nan");
  readTransformAttributes(element, &transform);
  EXPECT_FLOAT_EQ(transform.rotation, 30.0f);  // kept when absent
  EXPECT_FLOAT_EQ(transform.offsetX, 0.0f);
  EXPECT_FLOAT_EQ(transform.offsetY, 2.5f);
  EXPECT_FLOAT_EQ(transform.offsetZ, 0.0f);
  EXPECT_FLOAT_EQ(transform.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(transform.scaleY, 1.0f);
  EXPECT_FLOAT_EQ(transform.scaleZ, 1.0f);

  // At frame 3 of a layer whose visibility key in force there is frame 1.
  DocumentLayer layer(GrowString("L"));
  for (int i = 0; i < 4; ++i) layer.insertFrame(-1);
  layer.setKeyframe(DocumentLayer::KEY_VISIBILITY, true, 1, false);
  layer.setCurrentFrame(3);
  XmlNode state("layerstate", "");
  state.setAttribute("rotation", "90");
  state.setAttribute("visible", "0");
  state.setAttribute("pivotx", "4");
  readLayerTransformAttributes(state, &layer);
  EXPECT_TRUE(layer.frames[3].keyTransform);
  EXPECT_FLOAT_EQ(layer.frames[3].transform.rotation, 90.0f);
  EXPECT_FALSE(layer.frames[1].visible);
  EXPECT_TRUE(layer.frames[0].visible);
  EXPECT_FALSE(layer.customPivot);  // only with both coordinates
  state.setAttribute("pivoty", "6");
  readLayerTransformAttributes(state, &layer);
  EXPECT_TRUE(layer.customPivot);
  EXPECT_FLOAT_EQ(layer.pivot.x, 4.0f);
  EXPECT_FLOAT_EQ(layer.pivot.y, 6.0f);
}

// Older files keep per-frame layer states at document level; "animatestyle"
// says whether they make transform keys (0), visibility keys (1) or both.
TEST_F(DocumentFileFixture, OlderDocumentFramesSetKeysOnTheLayersTheyName) {
  const std::string states =
      "<frame><layerstate path=\"\" offsetx=\"1\"/></frame>\n"
      "<frame><layerstate path=\"Master\" offsetx=\"2\" visible=\"0\"/>"
      "<layerstate path=\"0 9\" offsetx=\"7\"/></frame>\n"
      "<frame><layerstate offsetx=\"3\" visible=\"1\"/></frame>\n";
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    AppDocument document(1000, 1000);
    const std::string animation =
        "<animation animatestyle=\"" + std::to_string(style) + "\"></animation>\n";
    ASSERT_EQ(readXml(documentXml("7", "", animation + masterLayer("") + states), document), 1);
    const DocumentLayer& master = document.master;
    ASSERT_EQ(document.frameCount, 3);
    ASSERT_EQ(master.frames.count, 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(master.frames[k].keyTransform) << k;  // every layer state sets one
      EXPECT_FLOAT_EQ(master.frames[k].transform.offsetX, float(k + 1)) << k;
    }
    if (style == 1) {
      EXPECT_TRUE(master.frames[1].keyVisibility);
      EXPECT_FALSE(master.frames[1].visible);
      EXPECT_TRUE(master.frames[2].visible);
    } else {
      // Without visibility keys the state changes the key in force: frame 0.
      EXPECT_FALSE(master.frames[1].keyVisibility);
      EXPECT_FALSE(master.frames[2].keyVisibility);
      EXPECT_TRUE(master.frames[0].visible);
    }
    EXPECT_EQ(master.currentFrame, 0);
  }
}

TEST_F(DocumentFileFixture, OlderDocumentFramesPastTheLimitAreRefused) {
  std::string frames;
  for (int i = 0; i <= kMaxDocumentFrames; ++i) frames += "<frame/>";
  AppDocument document(1000, 1000);
  EXPECT_EQ(readXml(documentXml("7", "", frames), document), 0);
}

// A failed save leaves an existing project file as it was.
TEST_F(DocumentFileFixture, FailedSavesReportFalseAndKeepTheOldFile) {
  AppDocument document(64, 32);
  const std::string project = folder_.path("kept.qbf");
  writeText(project, "old project bytes");
  const std::string work = workFolder();

  EXPECT_FALSE(writeDocumentFile(&document, folder_.path("no-such-folder") + "/", project, false));
  EXPECT_EQ(readText(project), "old project bytes");

  fs::create_directories(folder_.path("a-folder"));
  EXPECT_FALSE(writeDocumentFile(&document, work, folder_.path("a-folder"), false));
  EXPECT_TRUE(fs::is_directory(folder_.path("a-folder")));
  EXPECT_FALSE(writeDocumentFile(&document, workFolder(),
                                 folder_.path("missing-folder") + "/x.qbf", false));
  EXPECT_FALSE(fs::exists(folder_.path("missing-folder")));
}

TEST_F(DocumentFileFixture, DocumentSettingsRoundTrip) {
  AppDocument document(64, 32);
  document.framesPerSecond = 24.0f;
  document.customStartFrame = 0;
  document.customEndFrame = 7;
  document.animationStyle = 2;
  document.referencePosition = 1;
  document.colorProfileId = 2;
  for (int i = 0; i < 9; ++i) document.master.insertFrame(-1);
  document.frameCount = 10;
  document.master.setKeyframe(DocumentLayer::KEY_TRANSFORM, true, 4, false);
  document.master.frames[4].transform.offsetX = 12.5f;
  document.master.frames[4].transform.scaleY = -1.0f;
  document.master.setKeyframe(DocumentLayer::KEY_VISIBILITY, true, 6, false);
  document.master.frames[6].visible = false;
  document.master.setCurrentFrame(5);
  document.currentFrame = 5;

  const std::string project = folder_.path("settings.qbf");
  const std::string xml = save(document, project);
  EXPECT_NE(xml.find("frameduration=\"0.041667\" framespersecond=\"24.000000\" "
                     "customstartframe=\"0\" customendframe=\"7\" animationstyle=\"2\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<frame index=\"4\" keytransform=\"1\" scalex=\"1.000000\" "
                     "scaley=\"-1.000000\" rotation=\"0.000000\" offsetx=\"12.500000\" "
                     "offsety=\"0.000000\"></frame>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<frame index=\"6\" keyvisibility=\"1\" visibility=\"0\"></frame>"),
            std::string::npos);
  EXPECT_NE(xml.find("<frame index=\"5\"></frame>"), std::string::npos);
  // Each layer's current frame comes back; the document's is untouched.
  EXPECT_EQ(document.master.currentFrame, 5);
  EXPECT_EQ(document.currentFrame, 5);

  AppDocument loaded(1000, 1000);
  ASSERT_EQ(read(project, loaded), 1);
  EXPECT_EQ(loaded.width, 64);
  EXPECT_EQ(loaded.height, 32);
  EXPECT_EQ(loaded.pixelWidth, document.pixelWidth);
  EXPECT_EQ(loaded.pixelHeight, document.pixelHeight);
  EXPECT_EQ(loaded.frameCount, 10);
  EXPECT_FLOAT_EQ(loaded.framesPerSecond, 24.0f);
  EXPECT_EQ(loaded.customStartFrame, 0);
  EXPECT_EQ(loaded.customEndFrame, 7);
  EXPECT_EQ(loaded.animationStyle, 2);
  EXPECT_EQ(loaded.referencePosition, 1);
  EXPECT_EQ(loaded.colorProfileId, 2);
  for (int i = 0; i < 10; ++i) {
    const LayerFrame& a = document.master.frames[i];
    const LayerFrame& b = loaded.master.frames[i];
    EXPECT_EQ(a.keyTransform, b.keyTransform) << i;
    EXPECT_EQ(a.keyVisibility, b.keyVisibility) << i;
    EXPECT_EQ(a.visible, b.visible) << i;
    EXPECT_FLOAT_EQ(a.transform.offsetX, b.transform.offsetX) << i;
    EXPECT_FLOAT_EQ(a.transform.scaleY, b.transform.scaleY) << i;
  }
}

// Seconds per frame come from the rate as the file holds it, so a file read
// and written again keeps them: 0.0100244 once wrote 99.756126 and then,
// read back as 0.010024, 99.760574.
TEST_F(DocumentFileFixture, FrameDurationIsTheStoredRatesAndSurvivesASecondSave) {
  const struct {
    float rate;
    const char* attributes;
  } cases[] = {
      {0.0100244f, "frameduration=\"99.760574\" framespersecond=\"0.010024\""},
      {0.01f, "frameduration=\"100.000000\" framespersecond=\"0.010000\""},
      {24.0f, "frameduration=\"0.041667\" framespersecond=\"24.000000\""},
      {1.0f / 3.0f, "frameduration=\"3.000003\" framespersecond=\"0.333333\""},
      {7.7777777f, "frameduration=\"0.128571\" framespersecond=\"7.777778\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    AppDocument document(8, 8);
    document.framesPerSecond = c.rate;
    const std::string first = save(document, folder_.path("rate.qbf"));
    EXPECT_NE(first.find(c.attributes), std::string::npos) << first;
    AppDocument loaded(1000, 1000);
    ASSERT_EQ(read(folder_.path("rate.qbf"), loaded), 1);
    EXPECT_EQ(save(loaded, folder_.path("again.qbf")), first);
  }
}

// Numbers are written and read with '.', whatever the process locale.
TEST_F(DocumentFileFixture, TheLocaleChangesNothing) {
  AppDocument document(64, 32);
  document.framesPerSecond = 12.5f;
  document.master.frames[0].transform.rotation = 1.25f;
  const std::string inC = save(document, folder_.path("c.qbf"));
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  const std::string inGerman = save(document, folder_.path("de.qbf"));
  AppDocument loaded(1000, 1000);
  const int result = read(folder_.path("c.qbf"), loaded);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(inC, inGerman);
  ASSERT_EQ(result, 1);
  EXPECT_FLOAT_EQ(loaded.framesPerSecond, 12.5f);
}

// The master-only document of the format's worked example.
TEST_F(DocumentFileFixture, AMasterOnlyDocumentWritesTheExampleExactly) {
  AppDocument document(64, 32);
  document.pixelWidth = 16;
  document.pixelHeight = 8;
  document.colorProfileId = 3;
  document.palette.add(LxRGBColor(255.0f, 0.0f, 0.0f, 255.0f));
  const std::string project = folder_.path("master.qbf");
  EXPECT_EQ(save(document, project),
            "<document version=\"7\">\n"
            "  <info referenceposition=\"-1\" colorprofileid=\"3\"></info>\n"
            "  <palette>\n"
            "    <colorlist name=\"colors\">\n"
            "      <color R=\"255.000000\" G=\"0.000000\" B=\"0.000000\" A=\"255.000000\"></color>\n"
            "    </colorlist>\n"
            "  </palette>\n"
            "  <dimensions width=\"64\" height=\"32\" pixwidth=\"16\" pixheight=\"8\" "
            "framecount=\"1\" frameduration=\"0.250000\" framespersecond=\"4.000000\" "
            "animationstyle=\"0\"></dimensions>\n"
            "  <layer name=\"Master\" path=\"Master\" collapsed=\"0\" parentmasked=\"0\" "
            "fxtochildren=\"1\" opacity=\"1.000000\" reference=\"0\" tweening=\"1\" "
            "blendmode=\"0\" scalex=\"1.000000\" scaley=\"1.000000\" rotation=\"0.000000\" "
            "offsetx=\"0.000000\" offsety=\"0.000000\" visible=\"1\" type=\"master\">\n"
            "    <keyframes perframeimages=\"0\">\n"
            "      <frame index=\"0\" keytransform=\"1\" scalex=\"1.000000\" scaley=\"1.000000\" "
            "rotation=\"0.000000\" offsetx=\"0.000000\" offsety=\"0.000000\" keyvisibility=\"1\" "
            "visibility=\"1\"></frame>\n"
            "    </keyframes>\n"
            "  </layer>\n"
            "</document>\n");

  AppDocument loaded(1000, 1000);
  ASSERT_EQ(read(project, loaded), 1);
  ASSERT_EQ(loaded.palette.count, 1);
  EXPECT_EQ(loaded.palette[0], LxRGBColor(255.0f, 0.0f, 0.0f, 255.0f));
  EXPECT_EQ(loaded.colorProfileId, 3);
  EXPECT_EQ(loaded.master.children.count, 0);
}

TEST_F(DocumentFileFixture, TheLastColourListNamedColorsIsThePalette) {
  AppDocument document(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "",
                                "<palette><colorlist name=\"colors\"><color R=\"1\"/></colorlist>"
                                "<colorlist name=\"other\"><color R=\"2\"/></colorlist>"
                                "<colorlist name=\"colors\"><color R=\"3\"/><color G=\"4\"/>"
                                "</colorlist></palette>\n"),
                    document),
            1);
  ASSERT_EQ(document.palette.count, 2);
  EXPECT_EQ(document.palette[0], LxRGBColor(3.0f, 0.0f, 0.0f, 255.0f));
  EXPECT_EQ(document.palette[1], LxRGBColor(0.0f, 4.0f, 0.0f, 255.0f));
}

// Each keyframe of each effect, in list order, before "keyframes".
TEST_F(DocumentFileFixture, EffectKeyframesAreWrittenBeforeTheFrames) {
  AppDocument document(64, 32);
  StubEffect* first = new StubEffect(true);
  first->setKeyframe(4, true, {});
  first->setKeyframe(9, true, {});
  document.master.effects.add(first);
  document.master.effects.add(new StubEffect(false));
  XmlNode root;
  const std::string project = folder_.path("effects.qbf");
  save(document, project);
  const std::string work = workFolder();
  unpackFolderArchive(project, work);
  ASSERT_TRUE(loadXmlFile(root, work + "Document.xml"));
  const XmlNode& master = root.children.at(0).children.back();
  std::vector<std::string> names;
  for (const XmlNode& child : master.children)
    names.push_back(child.name + " " + child.getAttribute("keyframe", "-"));
  EXPECT_EQ(names, (std::vector<std::string>{"effect 0", "effectkeyframe 4", "effectkeyframe 9",
                                             "effect 0", "keyframes -"}));
  // Written after the effect children, the type stays the last attribute.
  EXPECT_EQ(master.attributeNames.back(), "type");
}

namespace {

std::string vectorLayer(const std::string& attributes, const std::string& frames) {
  return "<layer name=\"V\" path=\"0\" type=\"vector\" " + attributes + "><keyframes>" + frames +
         "</keyframes></layer>\n";
}

VectorShape onlyShape(const std::string& bezierimage) {
  TempFolder folder;
  writeText(folder.path("shape.xml"), bezierimage);
  XmlNode root;
  EXPECT_TRUE(loadXmlFile(root, folder.path("shape.xml")));
  const std::vector<VectorShape> shapes = readBezierImageElement(root.children.at(0));
  EXPECT_EQ(shapes.size(), 1u);
  return shapes.empty() ? VectorShape() : shapes[0];
}

}  // namespace

TEST_F(DocumentFileFixture, LayerSwitchesTakeTheirDefaultsAndRanges) {
  const struct {
    const char* attributes;
    float opacity;
    bool fxToChildren, tweening, collapsed, parentMasked, reference;
    int blendMode;
  } cases[] = {
      {"", 1.0f, true, false, false, false, false, 0},
      {"opacity=\"1.5\" blendmode=\"5\"", 1.0f, true, false, false, false, false, 5},
      {"opacity=\"-2\" fxtochildren=\"0\" tweening=\"1\"", 0.0f, false, true, false, false, false,
       0},
      {"opacity=\"nan\" blendmode=\"12\" collapsed=\"1\" parentmasked=\"2\" reference=\"1\"", 1.0f,
       true, false, true, true, true, 0},
      {"opacity=\"0.25\" blendmode=\"-1\" fxtochildren=\"x\"", 0.25f, true, false, false, false,
       false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    AppDocument document(1000, 1000);
    ASSERT_EQ(readXml(documentXml("7", "", vectorLayer(c.attributes, "")), document), 1);
    ASSERT_EQ(document.master.children.count, 1);
    const DocumentLayer* layer = document.master.children[0];
    EXPECT_FLOAT_EQ(layer->opacity, c.opacity);
    EXPECT_EQ(layer->fxToChildren, c.fxToChildren);
    EXPECT_EQ(layer->tweening, c.tweening);
    EXPECT_EQ(layer->collapsed, c.collapsed);
    EXPECT_EQ(layer->parentMasked, c.parentMasked);
    EXPECT_EQ(layer->reference, c.reference);
    EXPECT_EQ(layer->blendMode, c.blendMode);
    // A new vector layer's own image: no curves, no fill.
    const auto* image = dynamic_cast<const FrameImageDataVector*>(layer->frames[0].image);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->shape.curves.empty());
    EXPECT_FALSE(image->shape.isFilled);
  }
}

TEST(BezierImageElementTest, ShapeValuesFollowTheReadingRules) {
  const VectorShape defaults = onlyShape("<bezierimage><shape/></bezierimage>");
  EXPECT_TRUE(defaults.isFilled);
  EXPECT_TRUE(defaults.hasStroke);
  EXPECT_EQ(defaults.strokeWidth, 1.0f);
  EXPECT_EQ(defaults.fillColor, DoubleColor(1, 1, 1, 1));
  EXPECT_EQ(defaults.strokeColor, DoubleColor(1, 0, 0, 1));

  const struct {
    const char* width;
    float expected;
  } widths[] = {{"2.500000", 2.0f}, {"3.000000", 3.0f}, {"nan", 1.0f}, {"", 1.0f}, {"-4", -4.0f}};
  for (const auto& w : widths) {
    const VectorShape shape =
        onlyShape(std::string("<bezierimage><shape strokewidth=\"") + w.width +
                  "\"/></bezierimage>");
    EXPECT_EQ(shape.strokeWidth, w.expected) << w.width;
  }

  const VectorShape colours = onlyShape(
      "<bezierimage><shape isfilled=\"0\" hasstroke=\"0\" fillcolor=\"2 -1 0.5 nan\" "
      "strokecolor=\"0.25\"/></bezierimage>");
  EXPECT_FALSE(colours.isFilled);
  EXPECT_FALSE(colours.hasStroke);
  EXPECT_EQ(colours.fillColor, DoubleColor(1, 0, 0.5, 1));
  EXPECT_EQ(colours.strokeColor, DoubleColor(0.25, 0, 0, 1));
}

// Stroke widths the integer reading of "strokewidth" would change, opacity
// and fill rule have attributes of their own, read whatever their order.
TEST(BezierImageElementTest, ExactValuesReadFromTheirOwnAttributes) {
  const struct {
    const char* attributes;
    float strokeWidth, opacity;
    int32_t fillRule;
  } cases[] = {
      {"strokewidth=\"2.500000\" exactstrokewidth=\"2.5\"", 2.5f, 1.0f, 1},
      {"exactstrokewidth=\"2.5\" strokewidth=\"7\"", 2.5f, 1.0f, 1},
      {"strokewidth=\"-0.000000\" exactstrokewidth=\"-0\"", -0.0f, 1.0f, 1},
      {"strokewidth=\"2.500000\" exactstrokewidth=\"inf\"", 2.0f, 1.0f, 1},
      {"strokewidth=\"3\" exactstrokewidth=\"2.5 \"", 3.0f, 1.0f, 1},
      {"exactstrokewidth=\"1e39\"", 1.0f, 1.0f, 1},
      {"opacity=\"0.3\"", 1.0f, 0.3f, 1},
      {"opacity=\"2\" fillrule=\"0\"", 1.0f, 1.0f, 0},
      {"opacity=\"-1\" fillrule=\"-3\"", 1.0f, 0.0f, -3},
      {"opacity=\"nan\" fillrule=\"x\"", 1.0f, 1.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    const VectorShape shape =
        onlyShape(std::string("<bezierimage><shape ") + c.attributes + "/></bezierimage>");
    EXPECT_EQ(shape.strokeWidth, c.strokeWidth);
    EXPECT_EQ(std::signbit(shape.strokeWidth), std::signbit(c.strokeWidth));
    EXPECT_EQ(shape.opacity, c.opacity);
    EXPECT_EQ(shape.fillRule, c.fillRule);
  }
}

// Shapes whose values read back from the five attributes every file has are
// written exactly as before; the others gain only the attributes they need,
// and read back as they were.
TEST(BezierImageElementTest, ExactValuesAreWrittenOnlyWhereTheyDiffer) {
  const struct {
    float strokeWidth, opacity;
    int32_t fillRule;
    std::vector<std::pair<std::string, std::string>> extra;
  } cases[] = {
      {1.0f, 1.0f, 1, {}},
      {3.0f, 1.0f, 1, {}},
      {2.5f, 1.0f, 1, {{"exactstrokewidth", "2.5"}}},
      {-0.0f, 1.0f, 1, {{"exactstrokewidth", "-0"}}},
      {1e10f, 1.0f, 1, {{"exactstrokewidth", "1e+10"}}},
      // Widths whose six decimals read "0.000000", a subnormal one too.
      {1e-7f, 1.0f, 1, {{"exactstrokewidth", "1e-07"}}},
      {3e-40f, 1.0f, 1, {{"exactstrokewidth", "3e-40"}}},
      {0.1f, 0.5f, 0, {{"exactstrokewidth", "0.1"}, {"opacity", "0.5"}, {"fillrule", "0"}}},
      {1.0f, 0.3f, 1, {{"opacity", "0.3"}}},
      {7.0f, 0.0f, 257, {{"opacity", "0"}, {"fillrule", "257"}}},
  };
  for (const auto& c : cases) {
    VectorShape shape;
    shape.curves.push_back(VectorCurve{{VectorNode{}, VectorNode{}}, false});
    shape.strokeWidth = c.strokeWidth;
    shape.opacity = c.opacity;
    shape.fillRule = c.fillRule;
    shape.miterLimit = 0.0f;  // not stored: the reading's default
    SCOPED_TRACE(std::to_string(c.strokeWidth) + " " + std::to_string(c.opacity));
    XmlNode frame("frame", "");
    writeBezierImageElement(frame, shape);
    const XmlNode& element = frame.children.at(0).children.at(0);
    std::vector<std::string> names = {"isfilled", "hasstroke", "strokewidth", "fillcolor",
                                      "strokecolor"};
    for (const auto& attribute : c.extra) {
      names.push_back(attribute.first);
      EXPECT_EQ(element.getAttribute(attribute.first, ""), attribute.second);
    }
    EXPECT_EQ(element.attributeNames, names);
    const std::vector<VectorShape> read = readBezierImageElement(frame.children[0]);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], shape);
    EXPECT_EQ(std::signbit(read[0].strokeWidth), std::signbit(shape.strokeWidth));
    XmlNode again("frame", "");
    writeBezierImageElement(again, read[0]);
    EXPECT_EQ(again.children.at(0).children.at(0).attributeValues, element.attributeValues);
  }
}

TEST(BezierImageElementTest, NodesApplyTheirAttributesInOrder) {
  const struct {
    const char* node;
    VectorPoint in, pos, out;
    uint32_t continuity;
  } cases[] = {
      // Smooth: both handles keep their lengths along the bisector.
      {"inhandle=\"-1 0\" pos=\"0 0\" outhandle=\"0 2\" continuity=\"1\"",
       {-0.70710677f, -0.70710677f}, {0, 0}, {1.4142135f, 1.4142135f}, 1},
      {"inhandle=\"-1 0\" pos=\"0 0\" outhandle=\"0 2\" continuity=\"0\"", {-1, 0}, {0, 0}, {0, 2},
       0},
      // A handle on the node, or handles pointing the same way: left as written.
      {"inhandle=\"3 4\" pos=\"3 4\" outhandle=\"0 2\" continuity=\"1\"", {3, 4}, {3, 4}, {0, 2},
       1},
      {"inhandle=\"1 0\" pos=\"0 0\" outhandle=\"2 0\" continuity=\"1\"", {1, 0}, {0, 0}, {2, 0},
       1},
      // A handle after "continuity" makes the node sharp again.
      {"inhandle=\"-1 0\" pos=\"0 0\" continuity=\"1\" outhandle=\"0 2\"", {-1, 0}, {0, 0}, {0, 2},
       0},
      {"pos=\"nan 7\" inhandle=\"5\" outhandle=\"inf x\"", {5, 0}, {0, 7}, {0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    const VectorShape shape = onlyShape(std::string("<bezierimage><shape><curve><node ") +
                                        c.node + "/></curve></shape></bezierimage>");
    ASSERT_EQ(shape.curves.size(), 1u);
    ASSERT_EQ(shape.curves[0].nodes.size(), 1u);
    const VectorNode& node = shape.curves[0].nodes[0];
    EXPECT_NEAR(node.inHandle.x, c.in.x, 1e-4);
    EXPECT_NEAR(node.inHandle.y, c.in.y, 1e-4);
    EXPECT_EQ(node.pos, c.pos);
    EXPECT_NEAR(node.outHandle.x, c.out.x, 1e-4);
    EXPECT_NEAR(node.outHandle.y, c.out.y, 1e-4);
    EXPECT_EQ(node.continuity, c.continuity);
  }
}

TEST(BezierImageElementTest, SmoothNodesAlreadyLinedUpReadBackExactly) {
  // Opposite handles of equal or different lengths, along the axes and
  // diagonals and at odd angles: reading leaves every coordinate as written.
  const struct {
    VectorPoint pos, d;
    float outScale;
  } cases[] = {
      {{19.671875f, 19.484375f}, {0.703125f, 0.640625f}, 1.0f},
      {{0.421875f, 0.78125f}, {0.03125f, 3.0f}, 1.0f},
      {{7.5f, -2.25f}, {1.0f, 0.0f}, 3.0f},
      {{3.0f, 4.0f}, {-0.03125f, 2.96875f}, 0.5f},
      {{11.796875f, 6.40625f}, {-2.234375f, 2.328125f}, 1.0f},
  };
  for (const auto& c : cases) {
    VectorNode written;
    written.pos = c.pos;
    written.inHandle = {c.pos.x - c.d.x, c.pos.y - c.d.y};
    written.outHandle = {c.pos.x + c.outScale * c.d.x, c.pos.y + c.outScale * c.d.y};
    written.continuity = 1;
    VectorShape shape;
    shape.curves.push_back(VectorCurve{{written, written}, false});
    XmlNode frame("frame", "");
    writeBezierImageElement(frame, shape);
    const std::vector<VectorShape> read = readBezierImageElement(frame.children[0]);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], shape) << c.pos.x << " " << c.pos.y;
  }
}

// The "node" elements of a written "bezierimage", as text.
std::string nodeTexts(const XmlNode& bezierimage) {
  std::string out;
  for (const XmlNode& shape : bezierimage.children)
    for (const XmlNode& curve : shape.children)
      for (const XmlNode& node : curve.children)
        for (size_t i = 0; i < node.attributeNames.size(); ++i)
          out += node.attributeNames[i] + "=" + node.attributeValues[i] + " ";
  return out;
}

// Handles that mirror each other exactly off the 1/64 grid do not survive
// six decimals exactly lined up; turned again on reading, they moved by a
// unit of the last decimal on every save.
TEST(BezierImageElementTest, SmoothHandlesLinedUpAsWrittenKeepTheirText) {
  const char* const nodes[] = {
      "inhandle=\"-6.368020 -3.819300\" pos=\"-2.607400 0.080700\" "
      "outhandle=\"1.153220 3.980700\" continuity=\"1\"",
      "inhandle=\"8.086500 8.540000\" pos=\"4.386500 6.050000\" "
      "outhandle=\"0.686500 3.560000\" continuity=\"1\"",
      "inhandle=\"-4.585360 10.442630\" pos=\"-2.143500 6.912800\" "
      "outhandle=\"0.298360 3.382970\" continuity=\"1\"",
  };
  for (const char* text : nodes) {
    SCOPED_TRACE(text);
    const std::string written =
        std::string("<bezierimage><shape><curve><node ") + text + "/></curve></shape></bezierimage>";
    XmlNode frame("frame", "");
    writeBezierImageElement(frame, onlyShape(written));
    std::string expected(text);
    expected.erase(std::remove(expected.begin(), expected.end(), '"'), expected.end());
    EXPECT_EQ(nodeTexts(frame.children[0]), expected + " ");
  }

  // Mirrored handles anywhere: written, read and written again, the text
  // stays; read once more, the node is the same.
  std::mt19937 random(7);
  const auto offGrid = [&random](float span) {
    return float(int(random() % 200000) - 100000) / 100000.0f * span + 1e-6f * float(random() % 7);
  };
  for (int i = 0; i < 2000; ++i) {
    VectorNode node;
    node.continuity = 1;
    node.pos = {offGrid(40.0f), offGrid(40.0f)};
    const float dx = offGrid(i % 2 ? 0.01f : 9.0f), dy = offGrid(9.0f);
    node.inHandle = {node.pos.x - dx, node.pos.y - dy};
    node.outHandle = {node.pos.x + dx, node.pos.y + dy};
    VectorShape shape;
    shape.curves.push_back(VectorCurve{{node}, false});
    XmlNode once("frame", ""), twice("frame", ""), thrice("frame", "");
    writeBezierImageElement(once, shape);
    const std::vector<VectorShape> read = readBezierImageElement(once.children[0]);
    writeBezierImageElement(twice, read.at(0));
    ASSERT_EQ(nodeTexts(twice.children[0]), nodeTexts(once.children[0])) << i;
    const std::vector<VectorShape> again = readBezierImageElement(twice.children[0]);
    ASSERT_EQ(again.at(0), read.at(0)) << i;
  }

  // Handles off one line by more than six decimals can hide are still
  // turned onto one.
  const VectorShape turned = onlyShape(
      "<bezierimage><shape><curve><node inhandle=\"-1 0.001\" pos=\"0 0\" outhandle=\"1 0\" "
      "continuity=\"1\"/></curve></shape></bezierimage>");
  const VectorNode& n = turned.curves.at(0).nodes.at(0);
  EXPECT_NEAR(n.inHandle.y, 0.0005f, 1e-6);
  EXPECT_NEAR(n.outHandle.y, -0.0005f, 1e-6);
  EXPECT_NEAR(n.inHandle.x, -1.0f, 1e-6);
  EXPECT_NEAR(n.outHandle.x, 1.0f, 1e-6);
}

// Several shapes in one frame split the layer: one child per shape, appended
// last to first, each with the layer's frame-0 transform as its own.
TEST_F(DocumentFileFixture, SeveralShapesSplitIntoChildLayers) {
  std::string shapes;
  for (int i = 0; i < 3; ++i)
    shapes += "<shape strokewidth=\"" + std::to_string(i + 1) +
              "\"><curve><node pos=\"1 1\"/></curve></shape>";
  AppDocument document(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "",
                                vectorLayer("fxtochildren=\"0\" offsetx=\"5\" rotation=\"30\"",
                                            "<frame index=\"0\"><bezierimage>" + shapes +
                                                "</bezierimage></frame>")),
                    document),
            1);
  ASSERT_EQ(document.master.children.count, 1);
  const DocumentLayer* layer = document.master.children[0];
  EXPECT_TRUE(layer->fxToChildren);
  EXPECT_TRUE(static_cast<const FrameImageDataVector*>(layer->frames[0].image)->shape.curves.empty());
  ASSERT_EQ(layer->children.count, 3);
  for (int i = 0; i < 3; ++i) {
    const DocumentLayer* child = layer->children[i];
    EXPECT_EQ(std::string(child->name.getCString()), "Shape " + std::to_string(2 - i));
    const auto* image = dynamic_cast<const FrameImageDataVector*>(child->frames[0].image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->shape.strokeWidth, float(3 - i));
    EXPECT_FLOAT_EQ(child->frames[0].transform.offsetX, 5.0f);
    EXPECT_FLOAT_EQ(child->frames[0].transform.rotation, 30.0f);
  }

  AppDocument empty(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "",
                                vectorLayer("fxtochildren=\"0\"",
                                            "<frame index=\"0\"><bezierimage/></frame>")),
                    empty),
            1);
  // An empty "bezierimage" is an empty shape (a group's own frame): the
  // layer keeps the switch it stored, and nothing splits.
  EXPECT_FALSE(empty.master.children[0]->fxToChildren);
  EXPECT_EQ(empty.master.children[0]->children.count, 0);
}

// What a file stores reads back as stored: a smooth node lined up once all
// its attributes are read, the master's frame-0 state, a rate held finite.
TEST_F(DocumentFileFixture, StoredStateReadsBackAsStored) {
  AppDocument nodes(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "",
                                vectorLayer("", "<frame index=\"0\"><bezierimage><shape><curve>"
                                                "<node inhandle=\"-1 5\" outhandle=\"0 7\" "
                                                "continuity=\"1\" pos=\"0 5\"/>"
                                                "</curve></shape></bezierimage></frame>")),
                    nodes),
            1);
  const auto* image =
      static_cast<const FrameImageDataVector*>(nodes.master.children[0]->frames[0].image);
  ASSERT_EQ(image->shape.curves.size(), 1u);
  const VectorNode& n = image->shape.curves[0].nodes.at(0);
  // Aligned about pos (0, 5): lengths 1 and 2 along (0.7071, 0.7071).
  EXPECT_NEAR(n.inHandle.x, -0.70710678f, 1e-5f);
  EXPECT_NEAR(n.inHandle.y, 5.0f - 0.70710678f, 1e-5f);
  EXPECT_NEAR(n.outHandle.x, 1.41421356f, 1e-5f);
  EXPECT_NEAR(n.outHandle.y, 5.0f + 1.41421356f, 1e-5f);

  AppDocument master(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "",
                                "<layer name=\"Master\" path=\"Master\" type=\"master\" "
                                "offsetx=\"7.000000\" offsety=\"-3.000000\" visible=\"0\" "
                                "pivotx=\"2.000000\" pivoty=\"4.000000\"><keyframes "
                                "perframeimages=\"0\"><frame index=\"0\"/></keyframes></layer>"),
                    master),
            1);
  EXPECT_FLOAT_EQ(master.master.frames[0].transform.offsetX, 7.0f);
  EXPECT_FLOAT_EQ(master.master.frames[0].transform.offsetY, -3.0f);
  EXPECT_FALSE(master.master.frames[0].visible);
  EXPECT_TRUE(master.master.customPivot);
  EXPECT_FLOAT_EQ(master.master.pivot.y, 4.0f);

  for (const char* rate : {"duration=\"1e-40\"", "frameduration=\"1e-40\"",
                           "framespersecond=\"1e30\""}) {
    SCOPED_TRACE(rate);
    AppDocument fast(1000, 1000);
    ASSERT_EQ(readXml(documentXml("7", rate, ""), fast), 1);
    EXPECT_EQ(fast.framesPerSecond, 1000.0f);
  }
}

namespace {

VectorNode node(float x, float y, float inX, float inY, float outX, float outY, uint32_t c) {
  VectorNode n;
  n.pos = {x, y};
  n.inHandle = {inX, inY};
  n.outHandle = {outX, outY};
  n.continuity = c;
  return n;
}

}  // namespace

TEST_F(DocumentFileFixture, VectorLayersRoundTrip) {
  AppDocument document(64, 32);
  for (int i = 1; i < 6; ++i) document.master.insertFrame(-1);
  document.frameCount = 6;

  VectorShape shape;
  shape.strokeWidth = 2.5f;
  shape.hasStroke = false;
  shape.fillColor = DoubleColor(0.5, 0.25, 1.0, 0.75);
  shape.strokeColor = DoubleColor(0.0, 1.0, 0.0, 1.0);
  VectorCurve open;
  open.nodes = {node(1, 2, 1, 2, 3, 2, 0), node(10, 12, 8, 12, 10, 12, 0)};
  VectorCurve lone;
  lone.nodes = {node(5, 5, 5, 5, 5, 5, 2)};
  lone.isClosed = true;  // one node: written as open
  shape.curves = {open, lone};

  DocumentLayer* curves =
      new DocumentLayer(new FrameImageDataVector(shape), GrowString("Say \"hi\" <&> too"));
  document.addLayer(curves, GrowString("0"));
  curves->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, 4, false);
  curves->frames[4].transform.rotation = 90.0f;
  curves->frames[4].transform.offsetY = -3.5f;
  curves->setKeyframe(DocumentLayer::KEY_IMAGE, true, 2, false);
  VectorShape second = shape;
  second.curves.pop_back();
  second.curves[0].isClosed = true;
  delete curves->frames[2].image;
  curves->frames[2].image = new FrameImageDataVector(second);
  curves->tweening = true;
  curves->collapsed = true;  // no children: written as "0"

  DocumentLayer* empty = new DocumentLayer(new FrameImageDataVector(VectorShape()), GrowString("E"));
  document.addLayer(empty, GrowString("1"));
  empty->tweening = false;
  empty->customPivot = true;
  empty->pivot.x = 3.0f;
  empty->pivot.y = 4.5f;

  const std::string project = folder_.path("vector.qbf");
  const std::string xml = save(document, project);
  EXPECT_NE(xml.find("tweening=\"1\""), std::string::npos);
  EXPECT_NE(xml.find("<curve isclosed=\"0\">\n              <node inhandle=\"5.000000 5.000000\" "
                     "pos=\"5.000000 5.000000\" outhandle=\"5.000000 5.000000\" continuity=\"2\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<bezierimage></bezierimage>"), std::string::npos);
  EXPECT_NE(xml.find("strokewidth=\"2.500000\" fillcolor=\"0.500000 0.250000 1.000000 0.750000\" "
                     "strokecolor=\"0.000000 1.000000 0.000000 1.000000\""),
            std::string::npos);

  AppDocument loaded(1000, 1000);
  ASSERT_EQ(read(project, loaded), 1);
  ASSERT_EQ(loaded.master.children.count, 2);
  const DocumentLayer* a = loaded.master.children[0];
  const DocumentLayer* b = loaded.master.children[1];
  EXPECT_EQ(std::string(a->name.getCString()), "Say \"hi\" <&> too");
  EXPECT_EQ(std::string(b->name.getCString()), "E");
  EXPECT_TRUE(a->tweening);
  EXPECT_FALSE(a->collapsed);
  EXPECT_FALSE(b->tweening);
  EXPECT_TRUE(b->customPivot);
  EXPECT_FLOAT_EQ(b->pivot.y, 4.5f);
  ASSERT_EQ(a->frames.count, 6);
  // The fractional width comes back exactly (see ExactValuesAreWrittenOnlyWhereTheyDiffer).
  EXPECT_NE(xml.find("exactstrokewidth=\"2.5\""), std::string::npos);
  VectorShape expected = shape;
  expected.curves[1].isClosed = false;
  EXPECT_EQ(static_cast<const FrameImageDataVector*>(a->frames[0].image)->shape, expected);
  expected.curves.pop_back();
  expected.curves[0].isClosed = true;
  ASSERT_TRUE(a->frames[2].keyImage);
  EXPECT_EQ(static_cast<const FrameImageDataVector*>(a->frames[2].image)->shape, expected);
  EXPECT_TRUE(a->frames[4].keyTransform);
  EXPECT_FLOAT_EQ(a->frames[4].transform.rotation, 90.0f);
  EXPECT_FLOAT_EQ(a->frames[4].transform.offsetY, -3.5f);
  EXPECT_TRUE(static_cast<const FrameImageDataVector*>(b->frames[0].image)->shape.curves.empty());
}

namespace {

// A square of 4 x 4 pixels at (x, y), filled or stroked only.
VectorShape square(float x, float y, bool filled) {
  VectorShape shape;
  shape.isFilled = filled;
  shape.hasStroke = !filled;
  VectorCurve curve;
  curve.isClosed = true;
  for (const VectorPoint& p : {VectorPoint{x, y}, VectorPoint{x + 4, y}, VectorPoint{x + 4, y + 4},
                               VectorPoint{x, y + 4}})
    curve.nodes.push_back(node(p.x, p.y, p.x, p.y, p.x, p.y, 0));
  shape.curves.push_back(curve);
  return shape;
}

// Frame 0 at the document's full size.
IntImage renderedFrame(AppDocument& document) {
  document.pixelPreview = false;
  IntImage out(document.width, document.height, RGBA, D8);
  document.renderFrame(&out, false, {0, 0.0f}, &document.master);
  return out;
}

const VectorShape& shapeOf(const DocumentLayer* layer) {
  return static_cast<const FrameImageDataVector*>(layer->frames[0].image)->shape;
}

// The samples of the pixels drawn (alpha above 0) in the w x h box at (x, y).
std::vector<Samples> drawnIn(const IntImage& image, int x, int y, int w, int h) {
  std::vector<Samples> drawn;
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px)
      if (samplesAt(image, px, py)[3] > 0) drawn.push_back(samplesAt(image, px, py));
  return drawn;
}

}  // namespace

// Each 8-bit level c / 255 in each of the eight channels of a shape's
// colours (fill and stroke; red, green, blue, alpha) comes back from a save
// as the same double and renders the same bytes, c in that channel. Six
// decimals alone brought about half of the levels back one lower.
TEST_F(DocumentFileFixture, EveryEightBitLevelOfAShapeColourReadsBackAsSaved) {
  for (int channel = 0; channel < 8; ++channel) {
    const bool fill = channel < 4;
    const int component = channel % 4;
    SCOPED_TRACE(std::string(fill ? "fill " : "stroke ") + "RGBA"[component]);
    // One layer per level, each square in a cell of its own of 6 x 6 pixels.
    AppDocument document(96, 96);
    for (int level = 0; level <= 255; ++level) {
      VectorShape shape = square(float(level % 16 * 6 + 1), float(level / 16 * 6 + 1), fill);
      double rgba[4] = {1.0, 0.0, 1.0, 1.0};
      rgba[component] = level / 255.0;
      (fill ? shape.fillColor : shape.strokeColor) = DoubleColor(rgba[0], rgba[1], rgba[2], rgba[3]);
      document.addLayer(new DocumentLayer(new FrameImageDataVector(shape), GrowString("L")),
                        GrowString(std::to_string(level).c_str()));
    }
    const IntImage before = renderedFrame(document);
    const std::string project = folder_.path("levels-" + std::to_string(channel) + ".qbf");
    save(document, project);
    AppDocument loaded(1, 1);
    ASSERT_EQ(read(project, loaded), 1);
    ASSERT_EQ(loaded.master.children.count, 256);
    for (int level = 0; level <= 255; ++level) {
      const VectorShape& written = shapeOf(document.master.children[level]);
      const VectorShape& read = shapeOf(loaded.master.children[level]);
      ASSERT_EQ(read.fillColor, written.fillColor) << level;
      ASSERT_EQ(read.strokeColor, written.strokeColor) << level;
    }
    const IntImage after = renderedFrame(loaded);
    ASSERT_TRUE(sameImage(after, before));
    for (int level = 0; level <= 255; ++level) {
      const std::vector<Samples> drawn = drawnIn(after, level % 16 * 6, level / 16 * 6, 6, 6);
      // Nothing of alpha 0 is drawn.
      EXPECT_EQ(drawn.empty(), component == 3 && level == 0) << level;
      for (const Samples& pixel : drawn) ASSERT_EQ(pixel[size_t(component)], level);
    }
  }
}

// #123456 and #e0c020 render as themselves before and after a save (from
// six decimals they came back as 17, 52, 86 and 223, 191, 31), their
// components written in the shortest text that reads back. Files written
// before read as they always did, and write the same colour text again.
TEST_F(DocumentFileFixture, ShapeColoursOfTheWorkedExamplesAndOfOlderFiles) {
  const struct {
    DoubleColor colour;
    Samples bytes;
    const char* text;
  } cases[] = {
      {DoubleColor(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1.0), {18, 52, 86, 255},
       "0.07058823529411765 0.20392156862745098 0.33725490196078434 1.000000"},
      {DoubleColor(0xe0 / 255.0, 0xc0 / 255.0, 0x20 / 255.0, 1.0), {224, 192, 32, 255},
       "0.8784313725490196 0.7529411764705882 0.12549019607843137 1.000000"},
  };
  AppDocument document(16, 8);
  for (int i = 0; i < 2; ++i) {
    VectorShape shape = square(float(i * 8 + 1), 1.0f, true);
    shape.fillColor = cases[i].colour;
    document.addLayer(new DocumentLayer(new FrameImageDataVector(shape), GrowString("L")),
                      GrowString(std::to_string(i).c_str()));
  }
  const std::string project = folder_.path("worked.qbf");
  const std::string xml = save(document, project);
  AppDocument loaded(1, 1);
  ASSERT_EQ(read(project, loaded), 1);
  const IntImage before = renderedFrame(document);
  const IntImage after = renderedFrame(loaded);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_NE(xml.find(std::string("fillcolor=\"") + cases[i].text + "\""), std::string::npos);
    EXPECT_EQ(shapeOf(loaded.master.children[i]).fillColor, cases[i].colour);
    EXPECT_EQ(samplesAt(before, i * 8 + 2, 2), cases[i].bytes);
    EXPECT_EQ(samplesAt(after, i * 8 + 2, 2), cases[i].bytes);
  }

  // The same colours as files held them until now.
  const struct {
    const char* text;
    DoubleColor colour;
    Samples bytes;
  } older[] = {
      {"0.070588 0.203922 0.337255 1.000000", DoubleColor(0.070588, 0.203922, 0.337255, 1.0),
       {17, 52, 86, 255}},
      {"0.878431 0.752941 0.125490 1.000000", DoubleColor(0.878431, 0.752941, 0.12549, 1.0),
       {223, 191, 31, 255}},
  };
  for (const auto& c : older) {
    SCOPED_TRACE(c.text);
    const std::string frame =
        std::string("<frame index=\"0\" keyimage=\"1\"><bezierimage><shape isfilled=\"1\" "
                    "hasstroke=\"0\" strokewidth=\"1.000000\" fillcolor=\"") +
        c.text + "\" strokecolor=\"" + c.text +
        "\"><curve isclosed=\"1\"><node inhandle=\"1.000000 1.000000\" pos=\"1.000000 "
        "1.000000\" outhandle=\"1.000000 1.000000\" continuity=\"0\"></node><node "
        "inhandle=\"5.000000 1.000000\" pos=\"5.000000 1.000000\" outhandle=\"5.000000 "
        "1.000000\" continuity=\"0\"></node><node inhandle=\"5.000000 5.000000\" pos=\"5.000000 "
        "5.000000\" outhandle=\"5.000000 5.000000\" continuity=\"0\"></node><node "
        "inhandle=\"1.000000 5.000000\" pos=\"1.000000 5.000000\" outhandle=\"1.000000 "
        "5.000000\" continuity=\"0\"></node></curve></shape></bezierimage></frame>";
    AppDocument old(1, 1);
    ASSERT_EQ(readXml(documentXml("7", "", vectorLayer("", frame)), old), 1);
    ASSERT_EQ(old.master.children.count, 1);
    EXPECT_EQ(shapeOf(old.master.children[0]).fillColor, c.colour);
    EXPECT_EQ(shapeOf(old.master.children[0]).strokeColor, c.colour);
    EXPECT_EQ(samplesAt(renderedFrame(old), 2, 2), c.bytes);
    const std::string again = save(old, folder_.path("older.qbf"));
    EXPECT_NE(again.find(std::string("fillcolor=\"") + c.text + "\" strokecolor=\"" + c.text + "\""),
              std::string::npos)
        << again;
  }
}

// An unknown layer type ends the reading of layers; the layers before it and
// the master after it in the file are kept or passed over accordingly.
TEST_F(DocumentFileFixture, AnUnknownLayerTypeEndsTheLayers) {
  AppDocument document(1000, 1000);
  bool damaged = true;
  ASSERT_EQ(readXml(documentXml("7", "",
                                "<layer name=\"A\" path=\"0\" type=\"vector\"></layer>\n"
                                "<layer name=\"?\" path=\"1\" type=\"reference\"></layer>\n"
                                "<layer name=\"C\" path=\"1\" type=\"vector\"></layer>\n"),
                    document, &damaged),
            1);
  EXPECT_FALSE(damaged);
  ASSERT_EQ(document.master.children.count, 1);
  EXPECT_EQ(std::string(document.master.children[0]->name.getCString()), "A");
}

TEST_F(DocumentFileFixture, TooManyLayersAreRefused) {
  std::string layers;
  for (int i = 0; i <= kMaxDocumentLayers; ++i) layers += "<layer type=\"vector\"/>";
  AppDocument document(1000, 1000);
  EXPECT_EQ(readXml(documentXml("7", "", layers), document), 0);
}

namespace {

// The full pixels of a bitmap frame image.
IntImage pixelsOf(FrameImageData* image) {
  auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(image);
  if (!bitmap) return IntImage();
  bitmap->rebuildFullImage();
  return bitmap->fullImage ? *bitmap->fullImage : IntImage();
}

void expectSameLayer(DocumentLayer* a, DocumentLayer* b) {
  SCOPED_TRACE(a->name.getCString());
  EXPECT_EQ(std::string(a->name.getCString()), std::string(b->name.getCString()));
  EXPECT_EQ(a->getLayerType(), b->getLayerType());
  EXPECT_EQ(a->parentMasked, b->parentMasked);
  EXPECT_EQ(a->fxToChildren, b->fxToChildren);
  EXPECT_EQ(a->reference, b->reference);
  EXPECT_EQ(a->blendMode, b->blendMode);
  EXPECT_FLOAT_EQ(a->opacity, b->opacity);
  EXPECT_EQ(a->customPivot, b->customPivot);
  EXPECT_FLOAT_EQ(a->pivot.x, b->pivot.x);
  EXPECT_FLOAT_EQ(a->pivot.y, b->pivot.y);
  EXPECT_EQ(a->perFrameImages, b->perFrameImages);
  EXPECT_EQ(a->children.count, b->children.count);
  ASSERT_EQ(a->frames.count, b->frames.count);
  for (int i = 0; i < a->frames.count; ++i) {
    const LayerFrame& x = a->frames[i];
    const LayerFrame& y = b->frames[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(x.keyTransform, y.keyTransform);
    EXPECT_EQ(x.keyVisibility, y.keyVisibility);
    EXPECT_EQ(x.keyImage, y.keyImage);
    EXPECT_EQ(x.visible, y.visible);
    EXPECT_FLOAT_EQ(x.transform.offsetX, y.transform.offsetX);
    EXPECT_FLOAT_EQ(x.transform.offsetY, y.transform.offsetY);
    EXPECT_FLOAT_EQ(x.transform.rotation, y.transform.rotation);
    EXPECT_FLOAT_EQ(x.transform.scaleX, y.transform.scaleX);
    EXPECT_FLOAT_EQ(x.transform.scaleY, y.transform.scaleY);
    ASSERT_EQ(x.image == nullptr, y.image == nullptr);
    if (!x.image) continue;
    ASSERT_EQ(x.image->getType(), y.image->getType());
    if (x.image->getType() == FrameImageData::TYPE_BITMAP) {
      EXPECT_TRUE(sameImage(pixelsOf(x.image), pixelsOf(y.image)));
    } else {
      EXPECT_EQ(static_cast<FrameImageDataVector*>(x.image)->shape,
                static_cast<FrameImageDataVector*>(y.image)->shape);
    }
  }
}

// The names of the files in a project file.
std::vector<std::string> archiveNames(const std::string& project, const std::string& folder) {
  unpackFolderArchive(project, folder);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(DocumentFileFixture, ARichDocumentReadsBackAsItWasWritten) {
  AppDocument document(64, 32);
  buildRichDocument(document);
  const std::string project = folder_.path("rich.qbf");
  const std::string xml = save(document, project);
  EXPECT_EQ(document.currentFrame, 3);
  EXPECT_EQ(document.master.children[1]->currentFrame, 3);

  // Writing order: the per-frame layer's ten images (three drawn, seven
  // empty), then the keyed layer's two, then the reference layer's.
  std::vector<std::string> expectedNames{"Document.xml"};
  for (int i = 0; i < 13; ++i) expectedNames.push_back("image_" + std::to_string(i) + ".kfiz");
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(archiveNames(project, folder_.path("listing")), expectedNames);
  EXPECT_NE(xml.find("type=\"bitmap\" file=\"image_0.kfiz\""), std::string::npos);
  EXPECT_NE(xml.find("<frame index=\"9\" keyimage=\"1\" imagefile=\"image_9.kfiz\">"),
            std::string::npos);
  EXPECT_NE(xml.find("type=\"bitmap\" file=\"image_10.kfiz\""), std::string::npos);
  EXPECT_NE(xml.find("<frame index=\"2\" keyimage=\"1\" imagefile=\"image_11.kfiz\">"),
            std::string::npos);
  EXPECT_NE(xml.find("type=\"bitmap\" file=\"image_12.kfiz\""), std::string::npos);

  AppDocument loaded(1000, 1000);
  bool damaged = true;
  ASSERT_EQ(read(project, loaded, &damaged), 1);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(loaded.frameCount, 10);
  EXPECT_FLOAT_EQ(loaded.framesPerSecond, 12.0f);
  EXPECT_EQ(loaded.customStartFrame, 0);
  EXPECT_EQ(loaded.customEndFrame, 7);
  EXPECT_EQ(loaded.animationStyle, 1);
  ASSERT_EQ(loaded.palette.count, 2);
  EXPECT_EQ(loaded.palette[1], LxRGBColor(200, 100, 0, 128));
  EXPECT_EQ(loaded.currentLayer, &loaded.master);

  const GrowArray<DocumentLayer*> before = collectLayerAndDescendants(&document.master);
  const GrowArray<DocumentLayer*> after = collectLayerAndDescendants(&loaded.master);
  ASSERT_EQ(before.count, after.count);
  for (int i = 1; i < before.count; ++i) {
    expectSameLayer(before[i], after[i]);
    EXPECT_EQ(std::string(document.getLayerPath(before[i]).getCString()),
              std::string(loaded.getLayerPath(after[i]).getCString()));
  }
  // Collapsed is kept only with children; the group has them.
  EXPECT_TRUE(after[1]->collapsed);
}

TEST_F(DocumentFileFixture, ATemplateStoresEveryBitmapCleared) {
  AppDocument document(64, 32);
  buildRichDocument(document);
  const std::string plain = save(document, folder_.path("plain.qbf"));
  const std::string project = folder_.path("template.qbf");
  EXPECT_EQ(save(document, project, true), plain);

  const std::string listing = folder_.path("template-files");
  const std::vector<std::string> names = archiveNames(project, listing);
  EXPECT_EQ(names.size(), 14u);
  for (const std::string& name : names) {
    if (name == "Document.xml") continue;
    IntImage image;
    ASSERT_TRUE(readLayerImageFile(listing, name, &image)) << name;
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    EXPECT_TRUE(sameImage(image, filledImage(64, 32, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8,
                                             {255, 255, 255, 0})))
        << name;
  }
  // The document itself keeps its pixels.
  EXPECT_TRUE(sameImage(pixelsOf(document.master.children[1]->frames[0].image), art(10)));
}

// An image that cannot be loaded drops its layer and every layer after it;
// a frame image that cannot be loaded only leaves that frame without one.
// Either way the file is reported damaged.
TEST_F(DocumentFileFixture, MissingImagesDropLayersOrFrames) {
  AppDocument source(64, 32);
  DocumentLayer* bitmap = bitmapLayer("B", 1);
  source.addLayer(bitmap, GrowString("0"));
  const std::string work = workFolder();
  ASSERT_TRUE(writeDocumentFile(&source, work, folder_.path("one.qbf"), false));
  const std::string image = readText(work + "image_0.kfiz");

  const std::string missingLayer = documentXml(
      "7", "",
      "<layer name=\"A\" path=\"0\" type=\"vector\"></layer>\n"
      "<layer name=\"B\" path=\"1\" type=\"bitmap\" file=\"missing.kfiz\"></layer>\n"
      "<layer name=\"C\" path=\"2\" type=\"vector\"></layer>\n" + masterLayer(""));
  AppDocument first(1000, 1000);
  bool damaged = false;
  ASSERT_EQ(read(packProject(missingLayer), first, &damaged), 1);
  EXPECT_TRUE(damaged);
  ASSERT_EQ(first.master.children.count, 1);
  EXPECT_EQ(std::string(first.master.children[0]->name.getCString()), "A");

  const std::string missingFrame = documentXml(
      "7", "",
      "<layer name=\"B\" path=\"0\" type=\"bitmap\" file=\"image_0.kfiz\"><keyframes "
      "perframeimages=\"0\"><frame index=\"0\" imagefile=\"image_0.kfiz\"/>"
      "<frame index=\"1\" keyimage=\"1\" keytransform=\"1\" offsetx=\"2\" imagefile=\"gone.kfiz\"/>"
      "</keyframes></layer>\n"
      "<layer name=\"C\" path=\"1\" type=\"vector\"></layer>\n");
  AppDocument second(1000, 1000);
  damaged = false;
  ASSERT_EQ(read(packProject(missingFrame, {{"image_0.kfiz", image}}), second, &damaged), 1);
  EXPECT_TRUE(damaged);
  ASSERT_EQ(second.master.children.count, 2);
  const DocumentLayer* layer = second.master.children[0];
  ASSERT_EQ(layer->frames.count, 2);
  EXPECT_TRUE(layer->frames[1].keyImage);
  EXPECT_TRUE(layer->frames[1].keyTransform);
  EXPECT_FLOAT_EQ(layer->frames[1].transform.offsetX, 2.0f);
}

// A project cut anywhere is never taken for a whole one: it is refused, or
// read as far as it goes and reported damaged. So is one whose image entry
// holds damaged bytes.
TEST_F(DocumentFileFixture, ACutOrDamagedProjectIsReportedDamaged) {
  AppDocument source(64, 32);
  buildRichDocument(source);
  const std::string whole = folder_.path("whole.qbf");
  const std::string work = workFolder();
  ASSERT_TRUE(writeDocumentFile(&source, work, whole, false));
  const std::string bytes = readText(whole);

  AppDocument intact(1000, 1000);
  bool damaged = true;
  ASSERT_EQ(read(whole, intact, &damaged), 1);
  EXPECT_FALSE(damaged);

  int partlyRead = 0;
  for (size_t length = 1; length < bytes.size(); length += 1 + length / 40) {
    SCOPED_TRACE(length);
    const std::string cut = folder_.path("cut.qbf");
    writeText(cut, bytes.substr(0, length));
    AppDocument document(1000, 1000);
    damaged = false;
    const int result = read(cut, document, &damaged);
    if (result == 0) continue;
    ++partlyRead;
    EXPECT_TRUE(damaged);
  }
  EXPECT_GT(partlyRead, 0);

  // The start of one image's zstd frame damaged in place: the archive is
  // whole, the image cannot be decoded.
  std::string spoiled = bytes;
  const size_t name = spoiled.find(le32(12) + "image_3.kfiz");
  ASSERT_NE(name, std::string::npos);
  const size_t data = name + 4 + 12 + 4;
  for (size_t i = data; i < data + 4; ++i) spoiled[i] = char(spoiled[i] ^ 0x5A);
  writeText(folder_.path("spoiled.qbf"), spoiled);
  AppDocument document(1000, 1000);
  damaged = false;
  ASSERT_EQ(read(folder_.path("spoiled.qbf"), document, &damaged), 1);
  EXPECT_TRUE(damaged);
}

// Names in a project file never reach outside the work folder.
TEST_F(DocumentFileFixture, NamesFromTheFileStayInsideTheWorkFolder) {
  AppDocument source(64, 32);
  source.addLayer(bitmapLayer("B", 1), GrowString("0"));
  const std::string work = workFolder();
  ASSERT_TRUE(writeDocumentFile(&source, work, folder_.path("one.qbf"), false));
  const std::string image = readText(work + "image_0.kfiz");
  // A readable image right beside the work folders.
  writeText(folder_.path("x.kfiz"), image);

  const std::string xml = documentXml(
      "7", "",
      "<layer name=\"B\" path=\"0\" type=\"bitmap\" file=\"image_0.kfiz\"><keyframes>"
      "<frame index=\"0\"/><frame index=\"1\" keyimage=\"1\" imagefile=\"../../x.kfiz\"/>"
      "<frame index=\"2\" keyimage=\"1\" imagefile=\"../x.kfiz\"/></keyframes></layer>\n"
      "<layer name=\"C\" path=\"1\" type=\"bitmap\" file=\"../x.kfiz\"></layer>\n");
  // An archive record named "../x" besides.
  const std::string project = packProject(xml, {{"image_0.kfiz", image}});
  std::string bytes = readText(project);
  const std::string name = "../x";
  const std::string data = "escaped";
  bytes += archiveRecord(name, data);
  writeText(project, bytes);

  const std::string workHere = folder_.path("inside") + "/";
  fs::create_directories(workHere);
  AppDocument document(1000, 1000);
  bool damaged = false;
  ASSERT_EQ(readDocumentFile(&document, workHere, project, &damaged), 1);
  EXPECT_FALSE(fs::exists(folder_.path("x")));
  EXPECT_TRUE(damaged);  // layer C named a file outside
  ASSERT_EQ(document.master.children.count, 1);
  const DocumentLayer* layer = document.master.children[0];
  ASSERT_EQ(layer->frames.count, 3);
  EXPECT_TRUE(layer->frames[1].keyImage);
  // Frames whose file lies outside have no image of their own.
  EXPECT_NE(layer->frames[0].image, nullptr);
}

// Files of writers that escape nothing: raw line breaks and '&' inside
// attribute values.
TEST_F(DocumentFileFixture, UnescapedHandWrittenFilesOpen) {
  const std::string xml =
      "<document version=\"7\">\n"
      "  <info referenceposition=\"0\" colorprofileid=\"1\"></info>\n"
      "  <dimensions width=\"20\" height=\"10\" pixwidth=\"10\" pixheight=\"5\" "
      "framespersecond=\"8.000000\"></dimensions>\n"
      "  <layer name=\"two\nlines & more\" path=\"0\" type=\"vector\" opacity=\"0.500000\">\n"
      "    <keyframes perframeimages=\"0\">\n"
      "      <frame index=\"0\" keytransform=\"1\" offsetx=\"3.000000\"></frame>\n"
      "    </keyframes>\n"
      "  </layer>\n"
      "  <layer name=\"Master\" path=\"Master\" type=\"master\"></layer>\n"
      "</document>\n";
  AppDocument document(1000, 1000);
  ASSERT_EQ(readXml(xml, document), 1);
  ASSERT_EQ(document.master.children.count, 1);
  EXPECT_EQ(std::string(document.master.children[0]->name.getCString()),
            "two\nlines & more");
  EXPECT_FLOAT_EQ(document.master.children[0]->opacity, 0.5f);
  EXPECT_EQ(document.width, 20);
  EXPECT_FLOAT_EQ(document.framesPerSecond, 8.0f);
}

// Keyframes 4 and 9 come back from their "effectkeyframe" elements with
// their own values and enabled flags; elements that cannot add a keyframe
// are passed over.
TEST_F(DocumentFileFixture, EffectKeyframesReadBackIntoTheirEffect) {
  AppDocument document(64, 32);
  for (int i = 1; i < 10; ++i) document.master.insertFrame(-1);
  document.frameCount = 10;
  ImageEffectNoise* noise = new ImageEffectNoise(true);
  const int density = noise->parameterIndex("density");
  ASSERT_GE(density, 0);
  noise->keyframes[0].params[size_t(density)].setDoubleVal(0.1);
  noise->setKeyframe(4, true, {});
  noise->setKeyframe(9, true, {});
  noise->keyframes[1].params[size_t(density)].setDoubleVal(0.4);
  noise->keyframes[1].enabled = false;
  noise->keyframes[2].params[size_t(density)].setDoubleVal(0.9);
  document.master.effects.add(noise);
  const std::string project = folder_.path("fx.qbf");
  save(document, project);

  AppDocument loaded(1000, 1000);
  ASSERT_EQ(read(project, loaded), 1);
  ASSERT_EQ(loaded.master.effects.count, 1);
  const ImageEffect* effect = loaded.master.effects[0];
  EXPECT_EQ(effect->getTypeId(), noise->getTypeId());
  ASSERT_EQ(effect->keyframes.size(), 3u);
  const int frames[] = {0, 4, 9};
  const double values[] = {0.1, 0.4, 0.9};
  const bool enabled[] = {true, false, true};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(effect->keyframes[size_t(k)].frame, frames[k]);
    EXPECT_NEAR(effect->keyframes[size_t(k)].params[size_t(density)].getDoubleVal(), values[k], 1e-6);
    EXPECT_EQ(effect->keyframes[size_t(k)].enabled, enabled[k]) << k;
  }

  // An unknown type skips its keyframes; keyframe 0 or a missing "keyframe"
  // adds nothing; another type's keyframe is ignored.
  const std::string type = std::to_string(noise->getTypeId());
  const std::string effects =
      "<effect type=\"15\" enabled=\"1\"/><effectkeyframe type=\"15\" keyframe=\"2\"/>"
      "<effect type=\"" + type + "\" enabled=\"1\"/>"
      "<effectkeyframe type=\"" + type + "\" keyframe=\"0\"/>"
      "<effectkeyframe type=\"" + type + "\"/>"
      "<effectkeyframe type=\"" + type + "\" keyframe=\"x\"/>"
      "<effectkeyframe type=\"1\" keyframe=\"3\"/>";
  AppDocument skipped(1000, 1000);
  ASSERT_EQ(readXml(documentXml("7", "", "<layer type=\"master\">" + effects + "</layer>\n"),
                    skipped),
            1);
  ASSERT_EQ(skipped.master.effects.count, 1);
  EXPECT_EQ(skipped.master.effects[0]->keyframes.size(), 1u);
}

TEST_F(DocumentFileFixture, BlankFramesReopenWithinTheBudgetTheDocumentHeld) {
  // A 128 x 128 bitmap layer with one opaque frame (which keeps its full
  // 64 KiB when compacted) and blank frames of every kind: empty images from
  // switching per-frame images on, a transparent full image, and a frame
  // holding neither image. The budget fits the opaque frame's decoding but
  // not a second full-size decoding beside it.
  AppDocument document(128, 128);
  for (int i = 1; i < 4; ++i) document.master.insertFrame(-1);
  document.frameCount = 4;
  const IntImage opaque = filledImage(128, 128, RGBA, D8, {10, 200, 30, 255});
  DocumentLayer* layer = new DocumentLayer(new FrameImageDataBitmap(&opaque), GrowString("B"));
  document.addLayer(layer, GrowString("0"));
  layer->setPerFrameImages(true, false);
  const IntImage transparent = filledImage(128, 128, RGBA, D8, {90, 90, 90, 0});
  delete layer->frames[2].image;
  layer->frames[2].image = new FrameImageDataBitmap(&transparent);
  delete layer->frames[3].image;
  layer->frames[3].image = new FrameImageDataBitmap();
  layer->compactFrameImages();
  const std::string project = folder_.path("blank.qbf");
  save(document, project);

  const std::string listing = folder_.path("blank-files");
  archiveNames(project, listing);
  for (int i = 1; i < 4; ++i) {
    const std::vector<uint8_t> bytes = readFileBytes(listing + "/image_" + std::to_string(i) + ".kfiz");
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(blankLayerImageSize(bytes.data(), bytes.size(), &width, &height)) << i;
    EXPECT_EQ(width, 128u);
    EXPECT_EQ(height, 128u);
  }

  const uint64_t full = 128 * 128 * 4;
  const uint64_t budget = 2 * full + full / 4;
  AppDocument loaded(10, 10);
  ASSERT_EQ(readDocumentFile(&loaded, workFolder(), project, nullptr, budget), 1);
  ASSERT_EQ(loaded.master.children.count, 1);
  DocumentLayer* read = loaded.master.children[0];
  ASSERT_EQ(read->frames.count, 4);
  EXPECT_TRUE(sameImage(pixelsOf(read->frames[0].image), opaque));
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    FrameImageData* image = read->frames[i].image;
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->hasContent());
    EXPECT_EQ(image->getSize().x, 128.0f);
    EXPECT_EQ(image->getSize().y, 128.0f);
    EXPECT_TRUE(sameImage(pixelsOf(image), filledImage(128, 128, RGBA, D8, {0, 0, 0, 0})));
  }
  // Saved again, the same files.
  const std::string again = folder_.path("blank-again.qbf");
  save(loaded, again);
  const std::string listing2 = folder_.path("blank-files-again");
  EXPECT_EQ(archiveNames(again, listing2), archiveNames(project, folder_.path("blank-files-3")));
  for (int i = 0; i < 4; ++i) {
    const std::string name = "/image_" + std::to_string(i) + ".kfiz";
    EXPECT_EQ(readFileBytes(listing2 + name), readFileBytes(listing + name)) << name;
  }
}

// Saving reads each frame as it is held: compact frames stay compact (the
// same compact image) and full ones full, however often the document is
// saved, and the document's pool is left as it was; the files hold every
// frame's pixels.
TEST_F(DocumentFileFixture, SavedFramesKeepTheirFormAndTheirPixels) {
  constexpr int kFrames = 12;
  AppDocument document(64, 32);
  for (int i = 1; i < kFrames; ++i) document.master.insertFrame(-1);
  document.frameCount = kFrames;
  const IntImage blank = filledImage(64, 32, RGBA, D8, {0, 0, 0, 0});
  std::vector<DocumentLayer*> layers;
  std::vector<std::vector<IntImage>> drawn(2);
  for (int l = 0; l < 2; ++l) {
    DocumentLayer* layer = new DocumentLayer(new FrameImageDataBitmap(&blank), GrowString("B"));
    document.addLayer(layer, GrowString(std::to_string(l).c_str()));
    layer->setPerFrameImages(true, false);
    for (int f = 0; f < kFrames; ++f) {
      // A dot per frame: compacting keeps a 1 x 1 image.
      IntImage image = blank;
      setSamples(image, f + l, f % 32, {uint8_t(f), uint8_t(50 + l), 60, 255});
      delete layer->frames[f].image;
      layer->frames[f].image = new FrameImageDataBitmap(&image);
      drawn[size_t(l)].push_back(image);
    }
    layers.push_back(layer);
  }
  // The second layer is current: its frames stay full, the first's are compacted.
  document.setCurrentLayer(layers[1]);
  ASSERT_GT(document.imageBuffers.heldCount(), 0);
  const int pooled = document.imageBuffers.heldCount();
  std::vector<const IntImage*> held;
  for (DocumentLayer* layer : layers)
    for (int f = 0; f < kFrames; ++f) {
      auto* bitmap = static_cast<FrameImageDataBitmap*>(layer->frames[f].image);
      held.push_back(layer == layers[0] ? bitmap->compactImage : bitmap->fullImage);
      ASSERT_NE(held.back(), nullptr);
    }
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    save(document, folder_.path("saved-" + std::to_string(round) + ".qbf"));
    EXPECT_EQ(document.imageBuffers.heldCount(), pooled);
    size_t i = 0;
    for (DocumentLayer* layer : layers)
      for (int f = 0; f < kFrames; ++f, ++i) {
        auto* bitmap = static_cast<FrameImageDataBitmap*>(layer->frames[f].image);
        const bool compact = layer == layers[0];
        EXPECT_EQ(compact ? bitmap->compactImage : bitmap->fullImage, held[i]) << "frame " << f;
        EXPECT_EQ(compact ? bitmap->fullImage : bitmap->compactImage, nullptr) << "frame " << f;
      }
  }
  AppDocument loaded(10, 10);
  ASSERT_EQ(read(folder_.path("saved-3.qbf"), loaded), 1);
  ASSERT_EQ(loaded.master.children.count, 2);
  for (int l = 0; l < 2; ++l)
    for (int f = 0; f < kFrames; ++f)
      EXPECT_TRUE(sameImage(pixelsOf(loaded.master.children[l]->frames[f].image),
                            drawn[size_t(l)][size_t(f)]))
          << "layer " << l << " frame " << f;
}

namespace {

// The bytes of one zstd frame of the image's raw layer image at level 5.
std::vector<uint8_t> levelFiveFrame(const IntImage& image) {
  const std::vector<uint8_t> raw = encodeRawImage(image);
  std::vector<uint8_t> frame(ZSTD_compressBound(raw.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), raw.data(), raw.size(), 5));
  return frame;
}

// An 8-bit RGBA image of the size with (0, 0, 0, 0) around a pattern
// rectangle at (x, y) whose corners are opaque, so that the rectangle is the
// content; inside it pixels of every alpha, 0 included (their colours are
// kept by compacting).
IntImage spriteOn(int width, int height, int x, int y, int w, int h) {
  IntImage sprite = patternImage(w, h, RGBA, D8, x * 31 + y);
  for (const int cx : {0, w - 1})
    for (const int cy : {0, h - 1}) sprite.data[sprite.sampleOffset(cx, cy) + 3] = 255;
  IntImage image = filledImage(width, height, RGBA, D8, {0, 0, 0, 0});
  image.paste(sprite, x, y);
  return image;
}

}  // namespace

// Every image file is the one-shot level-5 zstd frame of the raw layer image
// of the frame's full pixels, whatever form the frame is held in (compact,
// compact at the edges, full, 16-bit, narrower than a raw header), and the
// blank form for frames without a visible pixel; a template stores the
// cleared image of each frame's size.
TEST_F(DocumentFileFixture, ImageFilesAreTheLevelFiveFramesOfTheirPixels) {
  const struct Case {
    int width, height;
  } sizes[] = {{64, 32}, {3, 9}};
  for (const Case& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const int w = size.width, h = size.height;
    AppDocument document(w, h);
    for (int i = 1; i < 6; ++i) document.master.insertFrame(-1);
    document.frameCount = 6;
    // The frames written, in writing order; null for a blank one.
    std::vector<std::unique_ptr<IntImage>> expected;
    IntImage deep = filledImage(w, h, RGBA, D16, {0, 0, 0, 0});
    setSamples(deep, 1, 1, {4000, 50000, 65535, 30000});
    const std::vector<IntImage> compacted = {
        spriteOn(w, h, 1, 2, w - 2, h / 2), spriteOn(w, h, 0, 0, 2, h),
        spriteOn(w, h, w / 2, h / 3, w - w / 2, h - h / 3), deep,
        filledImage(w, h, RGBA, D8, {9, 8, 7, 0})};
    const std::vector<IntImage> full = {spriteOn(w, h, 1, 0, w - 1, h - 1),
                                        randomImage(w, h, RGBA, D8, 7)};
    for (int l = 0; l < 2; ++l) {
      const std::vector<IntImage>& images = l == 0 ? compacted : full;
      DocumentLayer* layer = new DocumentLayer(new FrameImageDataBitmap(&images[0]), GrowString("L"));
      document.addLayer(layer, GrowString(std::to_string(l).c_str()));
      layer->setPerFrameImages(true, false);
      for (int f = 0; f < 6; ++f) {
        delete layer->frames[f].image;
        layer->frames[f].image = nullptr;
        if (f < int(images.size())) {
          layer->frames[f].image = new FrameImageDataBitmap(&images[size_t(f)]);
        } else if (l == 1) {
          layer->frames[f].image = new FrameImageDataBitmap();  // neither image
        }
      }
      for (int f = 0; f < 6; ++f) {
        if (!layer->frames[f].image) continue;
        const bool visible = f < int(images.size()) && images[size_t(f)].getContentBounds().width > 0;
        expected.push_back(visible ? std::make_unique<IntImage>(images[size_t(f)]) : nullptr);
      }
    }
    document.setCurrentLayer(document.master.children[1]);
    const auto* edge = static_cast<FrameImageDataBitmap*>(document.master.children[0]->frames[2].image);
    ASSERT_NE(edge->compactImage, nullptr);
    ASSERT_NE(static_cast<FrameImageDataBitmap*>(document.master.children[1]->frames[0].image)->fullImage,
              nullptr);

    for (const bool asTemplate : {false, true}) {
      SCOPED_TRACE(asTemplate ? "template" : "project");
      const std::string work = workFolder();
      ASSERT_TRUE(writeDocumentFile(&document, work, folder_.path("bytes.qbf"), asTemplate));
      for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> file = readFileBytes(work + "image_" + std::to_string(i) + ".kfiz");
        if (asTemplate) {
          const IntImage* source = expected[i] ? expected[i].get() : nullptr;
          IntImage cleared(w, h, source ? source->pixelFormat : RGBA, source ? source->bitDepth : D8);
          cleared.fill(DoubleColor(1.0, 1.0, 1.0, 0.0), false);
          EXPECT_EQ(file, levelFiveFrame(cleared));
        } else if (expected[i]) {
          EXPECT_EQ(file, levelFiveFrame(*expected[i]));
        } else {
          EXPECT_EQ(file, blankLayerImageFrame(uint32_t(w), uint32_t(h)));
        }
      }
      EXPECT_FALSE(fs::exists(work + "image_" + std::to_string(expected.size()) + ".kfiz"));
    }
  }
}

// Opening decodes into the document's pool of frame buffers, which
// compacting fills again: on two threads no more than two frame buffers are
// ever made, however many frames are read, and the pool keeps them warm
// within its bound.
TEST_F(DocumentFileFixture, OpeningReusesAFewFrameBuffers) {
  constexpr int kFrames = 16;
  AppDocument document(64, 32);
  for (int i = 1; i < kFrames; ++i) document.master.insertFrame(-1);
  document.frameCount = kFrames;
  DocumentLayer* layer = bitmapLayer("B", 1);
  document.addLayer(layer, GrowString("0"));
  layer->setPerFrameImages(true, false);
  std::vector<IntImage> drawn;
  for (int f = 0; f < kFrames; ++f) {
    drawn.push_back(spriteOn(64, 32, f, 1 + f % 4, 20, 12));
    delete layer->frames[f].image;
    layer->frames[f].image = new FrameImageDataBitmap(&drawn.back());
  }
  const std::string project = folder_.path("pooled.qbf");
  save(document, project);

  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 2);
  AppDocument loaded(10, 10);
  ASSERT_EQ(read(project, loaded), 1);
  EXPECT_LE(loaded.imageBuffers.unreadyTakes(), 2);
  EXPECT_GE(loaded.imageBuffers.heldCount(), 1);
  EXPECT_LE(loaded.imageBuffers.heldCount(), ImageBufferPool::kMaxBuffers);
  for (int f = 0; f < kFrames; ++f) {
    auto* bitmap = static_cast<FrameImageDataBitmap*>(loaded.master.children[0]->frames[f].image);
    EXPECT_NE(bitmap->compactImage, nullptr) << f;
    EXPECT_TRUE(sameImage(pixelsOf(bitmap), drawn[size_t(f)])) << f;
  }
}
