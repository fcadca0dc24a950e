#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileOpenEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "effects/ImageEffectNoise.h"
#include "fileio/DocumentFile.h"
#include "fileio/FolderArchive.h"
#include "fileio/GifWriter.h"
#include "interface/app/FileTypeLists.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/OpenedFrames.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/ColorManagement.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"
#include "std_core/ImageFile.h"
#include "support/ArchiveRecords.h"
#include "support/DocumentDump.h"
#include "support/ImageTestSupport.h"
#include "support/RichDocument.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

const char* const kUnsavedQuestion = "message: You have unsaved changes, would you like to save?";
const char* const kImportQuestion =
    "message: Do you want to import this image or create a new document?";
const char* const kCannotOpen =
    "message: Cannot open file. It may have been created with a newer version of Quillbeam, make "
    "sure your version of Quillbeam is up-to-date.";
const char* const kNewerVersion =
    "message: This file was created with a newer version of Quillbeam, and may not have loaded "
    "properly. Make sure your version of Quillbeam is up-to-date to load all document features "
    "properly.";
const char* const kDamaged =
    "message: This project file is damaged. Some layers or frames could not be read.";
const char* const kOverBudget =
    "message: Cannot open file. It holds more image data than fits in memory.";

// An opaque picture whose pixels all differ, so that a wrong sample shows.
IntImage opaquePattern(int width, int height, int depth = IntImage::INT_IMG_8, int seed = 0) {
  IntImage image = patternImage(width, height, IntImage::INT_IMG_RGBA, depth, seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (depth == IntImage::INT_IMG_8)
        image.data[image.sampleOffset(x, y) + 3] = 255;
      else
        image.data16()[image.sampleOffset(x, y) + 3] = 65535;
    }
  return image;
}

IntImage solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  IntImage image(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t rgba[4] = {r, g, b, 255};
      image.setPixel(x, y, rgba);
    }
  return image;
}

// The full pixels of a layer's frame image at a frame.
IntImage pixelsAt(const DocumentLayer* layer, int frame) {
  auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(frame));
  if (bitmap == nullptr) return IntImage();
  bitmap->rebuildFullImage();
  return bitmap->fullImage ? *bitmap->fullImage : IntImage();
}

std::string firstPixel(const IntImage& image) {
  uint16_t wide[4] = {0, 0, 0, 0};
  if (image.data == nullptr) return "none";
  image.getPixelWide(0, 0, wide);
  return std::to_string(wide[0] >> 8) + " " + std::to_string(wide[1] >> 8) + " " +
         std::to_string(wide[2] >> 8);
}

class OpeningTest : public qbtest::MainWindowTest {
 protected:
  std::string png(const std::string& name, const IntImage& image) {
    const std::string path = files.path(name);
    ImageSaveOptions options;
    options.bitsPerChannel = image.getBitDepth() == IntImage::INT_IMG_8 ? 8 : 16;
    EXPECT_TRUE(saveImageFile(path, &image, &options, 100.0f));
    return path;
  }
  // One colour: quick to write at any size.
  std::string png(const std::string& name, int width, int height) {
    return png(name, solid(width, height, 30, 60, 90));
  }
  // A GIF of width x height whose frame i is one colour (10 i, 200, 255 - i)
  // shown for delays[i] hundredths.
  std::string gif(const std::string& name, int width, int height, const std::vector<int>& delays) {
    const std::string path = files.path(name);
    GifFileWriter writer;
    EXPECT_TRUE(gifWriterOpen(writer, path, width, height, delays.empty() ? 0 : delays[0]));
    for (size_t i = 0; i < delays.size(); ++i) {
      const IntImage frame = solid(width, height, uint8_t(10 * i), 200, uint8_t(255 - i));
      EXPECT_TRUE(gifWriterWriteFrame(writer, frame.data, width, height, delays[i]));
    }
    EXPECT_TRUE(gifWriterClose(writer));
    return path;
  }
  std::string project(const std::string& name, AppDocument& document) {
    const std::string path = files.path(name);
    const std::string work = files.path("work-" + name + "/");
    std::filesystem::create_directories(work);
    EXPECT_TRUE(writeDocumentFile(&document, work, path, false));
    std::filesystem::remove_all(work);
    return path;
  }
  // A project of two bitmap layers named "A" and "B".
  std::string twoLayerProject(const std::string& name, int colorProfileId = -1) {
    AppDocument document(64, 32);
    document.colorProfileId = colorProfileId;
    document.addLayer(qbtest::bitmapLayer("A", 1), GrowString(""));
    document.addLayer(qbtest::bitmapLayer("B", 2), GrowString(""));
    return project(name, document);
  }

  AppDocument* current() const { return window->documents->currentDocument(); }
  // One edit recorded for undo.
  void edit() { current()->addNewBitmapLayer(false); }
  void answers(std::initializer_list<int> buttons) {
    prompts->buttonAnswers.assign(buttons.begin(), buttons.end());
  }
  std::vector<std::string> asked() {
    std::vector<std::string> out = prompts->asked;
    prompts->asked.clear();
    return out;
  }
  std::vector<std::string> layerNames() const {
    std::vector<std::string> names;
    if (current() == nullptr) return names;
    for (int i = 0; i < current()->master.children.count; ++i)
      names.push_back(current()->master.children[i]->name.getCString());
    return names;
  }
  bool drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    window->dropEvent(&event);
    return event.isAccepted();
  }
  bool dropFile(const std::string& path) { return drop({QUrl::fromLocalFile(QString::fromStdString(path))}); }
  std::string title() const { return window->windowTitle().toStdString(); }

  qbtest::TempFolder files;
};

// One ctest entry per group keeps each entry short.
using OpeningRoadsTest = OpeningTest;
using OpeningDocumentsTest = OpeningTest;
using OpeningGifTest = OpeningTest;

TEST(OpenedFileKinds, ExtensionsAfterTheLastDotWithoutCase) {
  const struct {
    const char* path;
    OpenedFileKind kind;
  } cases[] = {
      {"/a/Art.qbf", OpenedFileKind::Project}, {"/a/old.VQD", OpenedFileKind::Project},
      {"/a/b.png", OpenedFileKind::Image},     {"/a/B.PNG", OpenedFileKind::Image},
      {"x.jpeg", OpenedFileKind::Image},       {"x.Tiff", OpenedFileKind::Image},
      {"x.gif", OpenedFileKind::Gif},          {"x.svg", OpenedFileKind::Svg},
      {"/a/notes.txt", OpenedFileKind::Unknown}, {"/a/noext", OpenedFileKind::Unknown},
      {"/a/dir.png/file", OpenedFileKind::Unknown}, {"/a/trailing.", OpenedFileKind::Unknown},
      {"", OpenedFileKind::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(openedFileKind(c.path), c.kind) << c.path;
}

TEST(OpenedFrameLimit, LongerSideAtMostTheLimitShorterTruncated) {
  const struct {
    int width, height, maxSide, expectedWidth, expectedHeight;
  } cases[] = {
      {4096, 1024, 2048, 2048, 512}, {3000, 3000, 2048, 2048, 2048},
      {2048, 2049, 2048, 2047, 2048}, {2049, 2048, 2048, 2048, 2047},
      {2048, 2048, 2048, 2048, 2048}, {100, 40, 2048, 100, 40},
      {5000, 10, 0, 5000, 10},        // no limit
      {100000, 1, 2048, 2048, 1},     // a thin strip keeps one row
  };
  for (const auto& c : cases) {
    const OpenedFrameSize size = limitedFrameSize(c.width, c.height, c.maxSide);
    EXPECT_EQ(size.width, c.expectedWidth) << c.width << " x " << c.height;
    EXPECT_EQ(size.height, c.expectedHeight) << c.width << " x " << c.height;
  }
}

TEST_F(OpeningRoadsTest, DropsClassifyTheFileAndAskWhatTheSituationNeeds) {
  build();
  // Ignored without a word: a text file, no extension, a dotted folder.
  std::filesystem::create_directories(files.path("dir.d"));
  for (const char* name : {"notes.txt", "noext", "dir.d/file"}) {
    writeText(files.path(name), "text");
    dropFile(files.path(name));
  }
  EXPECT_TRUE(asked().empty());
  EXPECT_EQ(current(), nullptr);

  // A URL that names no local file leaves the drop unaccepted.
  EXPECT_FALSE(drop({QUrl("https://example.com/a.png")}));

  // No document: a PNG (in capitals) opens without a question; of two
  // files only the first.
  const std::string first = png("First.PNG", 8, 4);
  const std::string second = png("second.png", 6, 6);
  EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(first)),
                    QUrl::fromLocalFile(QString::fromStdString(second))}));
  EXPECT_TRUE(asked().empty());
  EXPECT_EQ(layerNames(), std::vector<std::string>{"First.PNG"});
  EXPECT_EQ(window->documents->count, 1);

  // A modified document and a GIF: "Import" imports without the unsaved
  // question, as one undo step.
  edit();
  const std::string animation = gif("anim.gif", 8, 4, {10, 10});
  answers({2});
  dropFile(animation);
  EXPECT_EQ(asked(), std::vector<std::string>{kImportQuestion});
  EXPECT_EQ(layerNames(), (std::vector<std::string>{"anim.gif", "Layer", "First.PNG"}));

  // "Cancel" in the import question leaves everything.
  answers({0});
  dropFile(animation);
  EXPECT_EQ(asked(), std::vector<std::string>{kImportQuestion});
  EXPECT_EQ(layerNames().size(), 3u);

  // "New Document" asks the unsaved question next; "Don't Save" goes on.
  answers({1, 1});
  dropFile(animation);
  EXPECT_EQ(asked(), (std::vector<std::string>{kImportQuestion, kUnsavedQuestion}));
  EXPECT_EQ(layerNames(), std::vector<std::string>{"anim.gif"});
  EXPECT_EQ(window->documents->count, 1);
  EXPECT_EQ(current()->frameCount, 2);

  // A project file never gets the import question.
  const std::string art = twoLayerProject("Art.qbf");
  edit();
  answers({1});
  dropFile(art);
  EXPECT_EQ(asked(), std::vector<std::string>{kUnsavedQuestion});
  EXPECT_EQ(layerNames(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(OpeningRoadsTest, DragEnterIsAcceptedOnlyWithUrls) {
  build();
  for (bool withUrls : {true, false}) {
    QMimeData data;
    if (withUrls)
      data.setUrls({QUrl::fromLocalFile("/tmp/a.png")});
    else
      data.setText("a.png");
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    window->dragEnterEvent(&event);
    EXPECT_EQ(event.isAccepted(), withUrls);
  }
}

TEST_F(OpeningRoadsTest, OpenAndImportCommandsUseTheirDialogsAndRememberTheFolder) {
  build();
  const std::vector<std::string> all = {"qbf", "vqd", "jpg", "jpeg", "png",
                                        "tif", "tiff", "gif", "svg"};
  // Import without a document is Open...: the unsaved question answers 2
  // at once, then the dialog with all nine extensions.
  const std::string picture = png("pic.png", 5, 5);
  prompts->pathAnswers = {picture};
  window->importImage();
  EXPECT_EQ(asked(), std::vector<std::string>{"openFile: Open File"});
  EXPECT_EQ(prompts->openFileExtensions, all);
  EXPECT_EQ(prompts->openFileFolder, "");
  const std::string folder = GrowString(picture.c_str()).getDirectory().getCString();
  EXPECT_EQ(std::string(window->preferences.getString("LastLoadDirectory", "?", false).getCString()),
            folder);
  EXPECT_EQ(layerNames(), std::vector<std::string>{"pic.png"});

  // Import with a document: images and SVG only, from the remembered
  // folder, no unsaved question although there are changes.
  edit();
  prompts->pathAnswers = {picture};
  window->importImage();
  EXPECT_EQ(asked(), std::vector<std::string>{"openFile: Import File"});
  EXPECT_EQ(prompts->openFileExtensions,
            (std::vector<std::string>{"jpg", "jpeg", "png", "tif", "tiff", "gif", "svg"}));
  EXPECT_EQ(prompts->openFileFolder, folder);
  EXPECT_EQ(layerNames(), (std::vector<std::string>{"pic.png", "Layer", "pic.png"}));

  // Open... with an image and a document open makes a new document; a
  // cancelled dialog changes nothing.
  answers({1});
  prompts->pathAnswers = {picture};
  window->openFile();
  EXPECT_EQ(asked(), (std::vector<std::string>{kUnsavedQuestion, "openFile: Open File"}));
  EXPECT_EQ(layerNames(), std::vector<std::string>{"pic.png"});
  AppDocument* before = current();
  window->openFile();
  EXPECT_EQ(asked(), std::vector<std::string>{"openFile: Open File"});
  EXPECT_EQ(current(), before);
}

TEST_F(OpeningRoadsTest, TheUnsavedQuestionFollowsTheHistoryAndAFailedSaveStops) {
  build();
  EXPECT_EQ(window->askToSaveChanges(), 2);  // no document
  window->docFromPath(GrowString(png("a.png", 4, 4).c_str()), false);
  EXPECT_EQ(window->askToSaveChanges(), 2);  // right after opening
  EXPECT_TRUE(asked().empty());

  UndoHistory& history = current()->history;
  edit();
  history.markSaved();
  EXPECT_EQ(window->askToSaveChanges(), 2);  // as saved
  history.undo();
  edit();  // count back to 0 but the document differs from the file
  answers({1});
  EXPECT_EQ(window->askToSaveChanges(), 1);
  EXPECT_EQ(asked(), std::vector<std::string>{kUnsavedQuestion});
  answers({0});
  EXPECT_EQ(window->askToSaveChanges(), 0);
  asked();

  // "Save" without a file path goes to Save As; when nothing is saved the
  // answer is 0 and the caller keeps the document.
  AppDocument* document = current();
  answers({1, 2});
  dropFile(png("b.png", 3, 3));
  EXPECT_EQ(asked().front(), kImportQuestion);
  EXPECT_EQ(current(), document);
  EXPECT_EQ(window->documents->count, 1);
}

TEST_F(OpeningDocumentsTest, ImagesBecomeLimitedDocumentsNamedAfterTheFile) {
  build();
  window->docFromPath(GrowString(""), false);
  EXPECT_EQ(current(), nullptr);

  // Earlier project state: a path and a title that must not survive.
  window->currentFilePath = "/x/Old.qbf";
  window->updateWindowTitle("/x/Old.qbf");

  const IntImage wide = opaquePattern(4096, 1024);
  const std::string widePath = png("wide.png", wide);
  window->docFromPath(GrowString(widePath.c_str()), false);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->width, 2048);
  EXPECT_EQ(current()->height, 512);
  EXPECT_EQ(current()->pixelWidth, 2048);
  EXPECT_EQ(current()->pixelHeight, 512);
  EXPECT_FLOAT_EQ(current()->framesPerSecond, 4.0f);
  EXPECT_EQ(current()->frameCount, 1);
  EXPECT_EQ(layerNames(), std::vector<std::string>{"wide.png"});
  EXPECT_EQ(std::string(window->exportFileName.getCString()), "wide.png");
  EXPECT_EQ(std::string(window->projectFileName.getCString()), "wide.png");
  EXPECT_EQ(std::string(window->currentFilePath.getCString()), "");
  EXPECT_EQ(title(), "Quillbeam");
  // Nearest samples, the same bytes as scaling the picture afterwards.
  IntImage expected(2048, 512, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  expected.copyScaledFrom(wide);
  EXPECT_TRUE(sameImage(pixelsAt(current()->master.children[0], 0), expected));

  const struct {
    int width, height, expectedWidth, expectedHeight;
  } sizes[] = {{3000, 3000, 2048, 2048}, {2048, 2049, 2047, 2048}};
  for (const auto& s : sizes) {
    window->docFromPath(GrowString(png("s.png", s.width, s.height).c_str()), false);
    EXPECT_EQ(current()->width, s.expectedWidth);
    EXPECT_EQ(current()->height, s.expectedHeight);
  }

  // 16 bits per sample: RGBA 8 at the same size.
  const IntImage deep = opaquePattern(7, 5, IntImage::INT_IMG_16, 3);
  window->docFromPath(GrowString(png("deep.png", deep).c_str()), false);
  const IntImage shown = pixelsAt(current()->master.children[0], 0);
  EXPECT_EQ(shown.width, 7);
  EXPECT_EQ(shown.height, 5);
  EXPECT_EQ(shown.getBitDepth(), IntImage::INT_IMG_8);
  IntImage deepAs8(7, 5, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  deepAs8.copyScaledFrom(deep);
  EXPECT_TRUE(sameImage(shown, deepAs8));

  // A file that does not decode changes nothing and says nothing.
  AppDocument* before = current();
  writeText(files.path("broken.png"), "not a picture");
  window->docFromPath(GrowString(files.path("broken.png").c_str()), false);
  EXPECT_EQ(current(), before);
  EXPECT_TRUE(asked().empty());
}

TEST_F(OpeningDocumentsTest, ProjectsReplaceTheDocumentsOnlyOnceRead) {
  build();
  const std::string art = twoLayerProject("Art.qbf", 3);
  window->docFromPath(GrowString(art.c_str()), false);
  EXPECT_TRUE(asked().empty());
  EXPECT_EQ(layerNames(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(title(), "Quillbeam - Art.qbf");
  EXPECT_EQ(std::string(window->currentFilePath.getCString()), art);
  EXPECT_EQ(std::string(window->projectFileName.getCString()), "Image.qbf");
  // The file's scheme 3 works in Adobe RGB (profile 4) everywhere.
  EXPECT_EQ(window->colorManagementScheme, 3);
  EXPECT_EQ(window->workingProfileId, 4);
  EXPECT_EQ(window->canvas->colorProfile.getProfileId(), 4);
  EXPECT_EQ(window->colorChooser->colorProfile.getProfileId(), 4);
  EXPECT_EQ(window->toolsWindow->colorProfile.getProfileId(), 4);
  EXPECT_EQ(window->colorDropper->colorProfile.getProfileId(), 4);
  EXPECT_EQ(globalColorProfileManager().getProfileId(), 4);
  EXPECT_EQ(window->preferences.getInt("ColorManagementScheme", -5, false), 3);

  // The panels, the camera and the tools show it; the welcome buttons go.
  AppDocument* opened = current();
  EXPECT_EQ(window->layersWindow->document, opened);
  EXPECT_EQ(window->layerEffectsWindow->document, opened);
  EXPECT_EQ(window->timeline->document, opened);
  EXPECT_EQ(window->canvas->toolManager->document, opened);
  EXPECT_EQ(window->canvas->camera.documentRect[2], 64.0f);
  EXPECT_EQ(window->canvas->camera.documentRect[3], 32.0f);
  EXPECT_FALSE(window->welcomeOpenButton->isVisible());
  EXPECT_FALSE(window->welcomeNewButton->isVisible());

  // Without a stored scheme the scheme stays.
  window->docFromPath(GrowString(twoLayerProject("Plain.qbf").c_str()), false);
  EXPECT_EQ(window->colorManagementScheme, 3);
  EXPECT_EQ(title(), "Quillbeam - Plain.qbf");

  // A damaged file: the message, and the open document, path, title and
  // scheme as they were.
  const std::vector<uint8_t> bytes = readFileBytes(art);
  writeText(files.path("Cut.qbf"), std::string(bytes.begin(), bytes.begin() + bytes.size() / 2));
  AppDocument* before = current();
  window->docFromPath(GrowString(files.path("Cut.qbf").c_str()), false);
  EXPECT_EQ(asked(), std::vector<std::string>{kCannotOpen});
  EXPECT_EQ(current(), before);
  EXPECT_EQ(window->documents->count, 1);
  EXPECT_EQ(title(), "Quillbeam - Plain.qbf");
  EXPECT_EQ(std::string(window->currentFilePath.getCString()), files.path("Plain.qbf"));
  EXPECT_EQ(window->layersWindow->document, before);

  // Written by a newer format version: opened, then the message.
  AppDocument newer(16, 16);
  newer.version = AppDocument::kFormatVersion + 1;
  newer.addLayer(qbtest::bitmapLayer("N", 4), GrowString(""));
  window->docFromPath(GrowString(project("New.qbf", newer).c_str()), false);
  EXPECT_EQ(asked(), std::vector<std::string>{kNewerVersion});
  EXPECT_EQ(layerNames(), std::vector<std::string>{"N"});
}

// A project of layers "B" (two frames, the second with an image of its own)
// over "A" (one frame, one effect), as the files its save wrote: B's images
// are image_0 and image_1, A's image_2. The archive is put together by hand
// so that the records come in a known order: image_0, "Document.xml",
// image_1, image_2.
struct DamageFixture {
  std::map<std::string, std::string> entries;
  std::vector<std::string> order{"image_0.kfiz", "Document.xml", "image_1.kfiz",
                                 "image_2.kfiz"};

  // The archive of the entries in order, less those left out.
  std::string archive(const std::set<std::string>& leftOut = {}) const {
    std::string bytes;
    for (const std::string& name : order)
      if (leftOut.count(name) == 0) bytes += archiveRecord(name, entries.at(name));
    return bytes;
  }
  // Where a record starts in the whole archive, and where its data starts.
  size_t recordAt(const std::string& name) const {
    size_t at = 0;
    for (const std::string& entry : order) {
      if (entry == name) return at;
      at += archiveRecord(entry, entries.at(entry)).size();
    }
    return std::string::npos;
  }
  size_t dataAt(const std::string& name) const { return recordAt(name) + 12 + name.size(); }
  size_t endOf(const std::string& name) const {
    return dataAt(name) + entries.at(name).size();
  }
};

class OpeningDamagedTest : public OpeningTest {
 protected:
  DamageFixture damageFixture(int version = AppDocument::kFormatVersion) {
    AppDocument document(64, 32);
    document.version = version;
    DocumentLayer* a = qbtest::bitmapLayer("A", 1);
    a->effects.add(new ImageEffectNoise(true));
    document.addLayer(a, GrowString(""));
    DocumentLayer* b = qbtest::bitmapLayer("B", 2);
    document.addLayer(b, GrowString(""));
    document.setFrameCount(2, false);
    b->setKeyframe(DocumentLayer::KEY_IMAGE, true, 1, false);
    const IntImage second = qbtest::art(3);
    delete b->frames[1].image;
    b->frames[1].image = new FrameImageDataBitmap(&second);

    const std::string work = files.path("work-" + std::to_string(++saved) + "/");
    std::filesystem::create_directories(work);
    EXPECT_TRUE(writeDocumentFile(&document, work, files.path("saved.qbf"), false));
    DamageFixture fixture;
    for (const std::string& name : fixture.order) fixture.entries[name] = readText(work + name);
    return fixture;
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = files.path(name);
    writeText(path, bytes);
    return path;
  }
  std::vector<std::string> recentFiles() {
    const GrowArray<GrowString> list =
        window->preferences.getStringArray(GrowString("RecentLoadedFiles"),
                                           GrowArray<GrowString>(), false);
    std::vector<std::string> texts;
    for (int i = 0; i < list.count; ++i) texts.push_back(list[i].getCString());
    return texts;
  }
  // Whether layer B's second frame shows the picture saved for it.
  bool secondFrameImage() const {
    const DocumentLayer* b = current()->master.children[0];
    return b->frames.count == 2 && qbtest::sameImage(pixelsAt(b, 1), qbtest::art(3));
  }
  int saved = 0;
};

// A project file that is cut, lacks an entry or holds an entry that cannot be
// decoded opens with what could be read, says so once, and keeps no path, so
// that saving asks where; the file stays in "Open Recent". One that reads
// whole opens as always, and one of which not even the description survives
// cannot be opened.
TEST_F(OpeningDamagedTest, ADamagedProjectOpensWithoutItsPathAndSaysSo) {
  build();
  const DamageFixture fixture = damageFixture();
  const std::string whole = fixture.archive();
  const std::string& xml = fixture.entries.at("Document.xml");
  const size_t layerA = xml.find("name=\"A\"");
  ASSERT_NE(layerA, std::string::npos);
  std::string spoiled = whole;
  for (size_t i = fixture.dataAt("image_2.kfiz"); i < fixture.dataAt("image_2.kfiz") + 4; ++i)
    spoiled[i] = char(spoiled[i] ^ 0x5A);

  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> layers;  // what opens
    bool secondFrameImage;            // B's second frame keeps its image
    int effectsOfA;
  } cases[] = {
      {"cut inside the description, in layer A",
       whole.substr(0, fixture.dataAt("Document.xml") + layerA), {"B"}, false, 0},
      {"cut right after the description", whole.substr(0, fixture.endOf("Document.xml")), {"B"},
       false, 0},
      {"cut inside an image entry", whole.substr(0, fixture.dataAt("image_1.kfiz") + 20), {"B"},
       false, 0},
      {"cut right after an image entry", whole.substr(0, fixture.endOf("image_1.kfiz")), {"B"},
       true, 0},
      {"cut inside the last entry's lengths", whole.substr(0, fixture.recordAt("image_2.kfiz") + 6),
       {"B"}, true, 0},
      {"an image entry removed", fixture.archive({"image_1.kfiz"}), {"B", "A"}, false, 1},
      {"an image entry's bytes damaged", spoiled, {"B"}, true, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A whole file first, so that a path and title are there to lose.
    window->docFromPath(GrowString(write("Whole" + std::to_string(n) + ".qbf", whole).c_str()),
                        false);
    ASSERT_TRUE(asked().empty());
    ASSERT_EQ(layerNames(), (std::vector<std::string>{"B", "A"}));
    ASSERT_EQ(title(), "Quillbeam - Whole" + std::to_string(n) + ".qbf");

    const std::string path = write("Damaged" + std::to_string(n++) + ".qbf", c.bytes);
    window->docFromPath(GrowString(path.c_str()), false);
    EXPECT_EQ(asked(), std::vector<std::string>{kDamaged});
    EXPECT_EQ(layerNames(), c.layers);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->frameCount, 2);
    EXPECT_EQ(secondFrameImage(), c.secondFrameImage);
    if (c.layers.size() == 2) {
      EXPECT_EQ(current()->master.children[1]->effects.count, c.effectsOfA);
    }
    EXPECT_EQ(std::string(window->currentFilePath.getCString()), "");
    EXPECT_EQ(title(), "Quillbeam");
    EXPECT_EQ(recentFiles().front(), path);
    EXPECT_EQ(window->layersWindow->document, current());
  }

  // "Save Project" asks where; cancelled, the damaged file is as it was.
  const std::string path = files.path("Damaged0.qbf");
  const std::vector<uint8_t> before = readFileBytes(path);
  window->docFromPath(GrowString(path.c_str()), false);
  asked();
  EXPECT_FALSE(window->saveProject());
  EXPECT_EQ(asked(), std::vector<std::string>{"saveFile: Save Project"});
  EXPECT_EQ(readFileBytes(path), before);

  // Cut before the description is whole: nothing to open, today's message,
  // and the open document stays with its path.
  window->docFromPath(GrowString(write("Kept.qbf", whole).c_str()), false);
  const std::string early =
      write("Early.qbf", whole.substr(0, fixture.dataAt("Document.xml") + 40));
  window->docFromPath(GrowString(early.c_str()), false);
  EXPECT_EQ(asked(), std::vector<std::string>{kCannotOpen});
  EXPECT_EQ(title(), "Quillbeam - Kept.qbf");
  EXPECT_EQ(recentFiles().front(), files.path("Kept.qbf"));
}

// Every road that opens a project ends in the same reading: a file open
// request, a drop, "Open...", "Open Recent" and a file given at start-up.
TEST_F(OpeningDamagedTest, EveryRoadInReportsTheDamage) {
  build();
  const DamageFixture fixture = damageFixture();
  const std::string path =
      write("Cut.qbf", fixture.archive().substr(0, fixture.endOf("image_1.kfiz") + 3));
  auto expectDamagedOpen = [&](const char* road, std::vector<std::string> dialogs = {}) {
    SCOPED_TRACE(road);
    dialogs.push_back(kDamaged);
    EXPECT_EQ(asked(), dialogs);
    EXPECT_EQ(layerNames(), std::vector<std::string>{"B"});
    EXPECT_EQ(title(), "Quillbeam");
    EXPECT_EQ(std::string(window->currentFilePath.getCString()), "");
  };

  EXPECT_TRUE(dropFile(path));
  expectDamagedOpen("drop");
  auto* app = static_cast<qtCustomApplication*>(qApp);
  app->window = window.get();
  QFileOpenEvent request(QString::fromStdString(path));
  QCoreApplication::sendEvent(app, &request);
  app->window = nullptr;
  expectDamagedOpen("file open request");
  prompts->pathAnswers.push_back(path);
  window->openFile();
  expectDamagedOpen("Open...", {"openFile: Open File"});
  GrowArray<GrowString> recent;
  recent.add(GrowString(path.c_str()));
  window->openRecentFile(recent, 0);
  expectDamagedOpen("Open Recent");

  app->pendingOpenPaths.clear();
  app->pendingOpenPaths.add(GrowString(path.c_str()));
  window.reset();
  auto scripted = std::make_unique<qbtest::ScriptedPrompts>();
  prompts = scripted.get();
  window = std::make_unique<qtMainAppWindow>(std::move(scripted));
  startWindow(app, *window);
  expectDamagedOpen("start-up");
  app->window = nullptr;
  app->pendingOpenPaths.clear();
}

// Damaged and written by a newer version: both are said, and the damaged
// file keeps no path.
TEST_F(OpeningDamagedTest, ADamagedNewerProjectSaysBoth) {
  build();
  const DamageFixture fixture = damageFixture(AppDocument::kFormatVersion + 1);
  const std::string path = write("NewCut.qbf", fixture.archive({"image_2.kfiz"}));
  window->docFromPath(GrowString(path.c_str()), false);
  EXPECT_EQ(asked(), (std::vector<std::string>{kNewerVersion, kDamaged}));
  EXPECT_EQ(layerNames(), std::vector<std::string>{"B"});
  EXPECT_EQ(title(), "Quillbeam");
  EXPECT_EQ(std::string(window->currentFilePath.getCString()), "");
}

TEST_F(OpeningDocumentsTest, ARichProjectOpensAsItWasWrittenWithItsPalette) {
  build();
  AppDocument original(64, 32);
  qbtest::buildRichDocument(original);
  const std::string path = project("Rich.qbf", original);
  AppDocument reference(64, 32);
  ASSERT_EQ(readDocumentFile(&reference, files.path("ref/"), path), kDocumentLoaded);

  window->docFromPath(GrowString(path.c_str()), false);
  ASSERT_NE(current(), nullptr);
  // Everything the file holds, as the reader alone makes it (the file keeps
  // no current frame, and per-frame layers keep no tweening switch).
  EXPECT_EQ(current()->frameCount, original.frameCount);
  EXPECT_FLOAT_EQ(current()->framesPerSecond, original.framesPerSecond);
  EXPECT_EQ(current()->master.children.count, original.master.children.count);
  EXPECT_TRUE(sameDump(dumpDocumentContent(reference), dumpDocumentContent(*current())));
  ASSERT_EQ(window->colorChooser->palette.count, original.palette.count);
  for (int i = 0; i < original.palette.count; ++i) {
    EXPECT_EQ(window->colorChooser->palette[i].r, original.palette[i].r);
    EXPECT_EQ(window->colorChooser->palette[i].a, original.palette[i].a);
  }
  EXPECT_EQ(window->colorChooser->selection.count, 0);
}

TEST_F(OpeningGifTest, SchemesOutsideTheRangeFallBackAndTheMenuFollows) {
  build();
  // The five actions of the "Color Management" menu.
  const std::vector<QAction*> actions = window->colorManagementActions;
  ASSERT_EQ(actions.size(), 5u);
  const struct {
    int index, scheme, profile;
  } cases[] = {{0, 0, 0}, {5, 1, 3}, {2, 2, 0}, {-1, 1, 3}, {4, 4, 0}, {3, 3, 4}};
  for (const auto& c : cases) {
    window->setColorManagementScheme(c.index);
    EXPECT_EQ(window->colorManagementScheme, c.scheme) << c.index;
    EXPECT_EQ(window->workingProfileId, c.profile) << c.index;
    EXPECT_EQ(window->canvas->colorProfile.getProfileId(), c.profile) << c.index;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(actions[i]->isChecked(), i == c.scheme) << c.index;
  }

  const struct {
    const char* path;
    const char* title;
  } titles[] = {{"", "Quillbeam"}, {"/a/b/", "Quillbeam"}, {"/a/Art.qbf", "Quillbeam - Art.qbf"},
                {"C:\\x\\Win.qbf", "Quillbeam - Win.qbf"}};
  for (const auto& t : titles) {
    window->updateWindowTitle(t.path);
    EXPECT_EQ(title(), t.title) << t.path;
  }
}

TEST_F(OpeningGifTest, GifFramesBecomeFramesAtTheFileRate) {
  build();
  const struct {
    const char* name;
    int width, height;
    std::vector<int> delays;
    int frames, expectedWidth, expectedHeight;
    float fps;
  } cases[] = {
      {"ten.gif", 6, 4, std::vector<int>(10, 10), 10, 6, 4, 10.0f},
      {"still.gif", 6, 4, {0, 0, 0}, 3, 6, 4, 4.0f},
      {"one.gif", 6, 4, {25}, 1, 6, 4, 4.0f},
      {"wide.gif", 4096, 64, {10, 10}, 2, 2048, 32, 10.0f},
      // Rates are held to what a project file keeps: eleven frames in one
      // hundredth of a second would be 1100 per second, one frame of
      // 655.35 seconds 0.0015.
      {"fast.gif", 6, 4, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 11, 6, 4, 1000.0f},
      {"slow.gif", 6, 4, {65535}, 1, 6, 4, 0.01f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->docFromPath(GrowString(gif(c.name, c.width, c.height, c.delays).c_str()), false);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->frameCount, c.frames);
    EXPECT_EQ(current()->width, c.expectedWidth);
    EXPECT_EQ(current()->height, c.expectedHeight);
    EXPECT_FLOAT_EQ(current()->framesPerSecond, c.fps);
    EXPECT_EQ(layerNames(), std::vector<std::string>{c.name});
    const DocumentLayer* layer = current()->master.children[0];
    for (int f = 0; f < c.frames; ++f) {
      EXPECT_EQ(firstPixel(pixelsAt(layer, f)),
                std::to_string(10 * f) + " 200 " + std::to_string(255 - f));
    }
  }
  EXPECT_TRUE(asked().empty());
}

TEST_F(OpeningGifTest, ImportedGifsStretchTheDocumentAsOneUndoStep) {
  build();
  AppDocument* document = window->documents->addNewDocument(8, 8);
  document->setFrameCount(4, false);
  window->refreshAllPanels();
  window->docFromPath(GrowString(gif("twelve.gif", 8, 8, std::vector<int>(12, 10)).c_str()), true);
  EXPECT_EQ(current(), document);
  EXPECT_EQ(document->frameCount, 12);
  EXPECT_FLOAT_EQ(document->framesPerSecond, 4.0f);
  EXPECT_EQ(layerNames(), std::vector<std::string>{"twelve.gif"});
  EXPECT_EQ(document->currentLayer, document->master.children[0]);
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(document->frameCount, 4);
  EXPECT_TRUE(layerNames().empty());

  document->setFrameCount(20, false);
  window->docFromPath(GrowString(gif("three.gif", 8, 8, {10, 10, 10}).c_str()), true);
  EXPECT_EQ(document->frameCount, 20);
  const DocumentLayer* layer = document->master.children[0];
  EXPECT_EQ(layer->frames.count, 20);
  EXPECT_EQ(firstPixel(pixelsAt(layer, 19)), "20 200 253");
}

TEST_F(OpeningGifTest, AGifOverTheMemoryBudgetOpensNothing) {
  build();
  window->docFromPath(GrowString(png("kept.png", 4, 4).c_str()), false);
  AppDocument* before = current();
  // Room for the decoder's canvas and two of the ten frame copies.
  window->gifImageByteBudget = 3 * 32 * 32 * 4;
  window->docFromPath(GrowString(gif("big.gif", 32, 32, std::vector<int>(10, 10)).c_str()), false);
  EXPECT_EQ(asked(), std::vector<std::string>{kOverBudget});
  EXPECT_EQ(current(), before);
  EXPECT_EQ(layerNames(), std::vector<std::string>{"kept.png"});
}

TEST_F(OpeningGifTest, ReplacingTheDocumentPointsTheToolsAway) {
  build();
  window->canvas->setToolByIndex(1, -1);  // the brush holds its document
  window->docFromPath(GrowString(png("one.png", 4, 4).c_str()), false);
  window->docFromPath(GrowString(png("two.png", 5, 5).c_str()), false);
  AppDocument* document = current();
  EXPECT_EQ(window->canvas->toolManager->document, document);
  // Every tool was told; a redraw and a panel refresh touch no freed memory.
  window->canvas->setToolByIndex(9, -1);
  window->canvas->updateDisplay(true, nullptr);
  window->refreshPanels();
  EXPECT_EQ(window->layersWindow->document, document);
}

TEST_F(OpeningRoadsTest, RequestsBeforeTheWindowOpenOnlyTheLast) {
  auto* app = static_cast<qtCustomApplication*>(qApp);
  app->window = nullptr;
  app->pendingOpenPaths.clear();
  for (const char* name : {"r1.png", "r2.png", "r3.png"}) {
    QFileOpenEvent event(QString::fromStdString(png(name, 3, 3)));
    QCoreApplication::sendEvent(app, &event);
  }
  auto scripted = std::make_unique<qbtest::ScriptedPrompts>();
  prompts = scripted.get();
  window = std::make_unique<qtMainAppWindow>(std::move(scripted));
  startWindow(app, *window);
  EXPECT_EQ(layerNames(), std::vector<std::string>{"r3.png"});
  EXPECT_EQ(window->documents->count, 1);

  // Later requests go to openPath: with a document, the import question.
  answers({2});
  QFileOpenEvent later(QString::fromStdString(png("r4.png", 3, 3)));
  QCoreApplication::sendEvent(app, &later);
  EXPECT_EQ(asked(), std::vector<std::string>{kImportQuestion});
  EXPECT_EQ(layerNames(), (std::vector<std::string>{"r4.png", "r3.png"}));
  app->window = nullptr;
  app->pendingOpenPaths.clear();
}

}  // namespace
