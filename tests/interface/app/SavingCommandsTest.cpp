// The main window's lifetime and its saving commands: sizing on show, the
// close guard, the preferences written at exit (read back after a restart on
// the same data folder), saving, templates, failed saves and the recent
// files.
#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "fileio/DocumentFile.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/RecentFiles.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtShortcutsDialog.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/widgets/qtColorChooser.h"
#include "support/DocumentDump.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using qbtest::readText;


// The text of the settings file's entry for key ("" when there is none).
std::string storedEntry(const std::string& file, const std::string& key) {
  // The opening tag is searched as "<key " with its trailing space, so WindowX does not match an
  // entry such as WindowXY; the first occurrence wins.
  const std::string open = "<" + key + " ";
  const size_t start = file.find(open);
  if (start == std::string::npos) return "";
  // The slice runs from the opening tag to the start of the closing tag, and the closing tag is
  // appended, so '<A type="int">5</A>' comes back whole; with no closing tag the rest of the file
  // is taken, which cannot equal a well-formed expected entry.
  const size_t end = file.find("</" + key + ">", start);
  return file.substr(start, end == std::string::npos ? std::string::npos : end - start) + "</" +
         key + ">";
}

// Copies the GrowString list into std::string so gtest can compare and print it; an empty list
// gives an empty vector.
std::vector<std::string> textsOf(const GrowArray<GrowString>& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.count; ++i) texts.push_back(list[i].getCString());
  return texts;
}

// Builds a fixed 8-bit RGBA picture whose pixels depend on position and seed, so each seed gives
// different art and pixel hashes differ between frames.
IntImage pattern(int width, int height, int seed) {
  IntImage image(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A pixel is transparent when 3x + 5y + seed is a multiple of 4; for x=1, y=0 and seed 1 the
      // sum is 4, so that pixel is transparent.
      const bool on = (x * 3 + y * 5 + seed) % 4 != 0;
      // The uint8_t casts wrap the channel values: x=20 with seed 1 gives 261, stored as 5.
      uint8_t rgba[4] = {uint8_t(x * 13 + seed), uint8_t(y * 29), uint8_t(seed * 41),
                         uint8_t(on ? 255 : 0)};
      // Transparent pixels also get zero colour, so every transparent pixel is all zeros whatever
      // its position.
      if (!on) rgba[0] = rgba[1] = rgba[2] = 0;
      image.setPixel(x, y, rgba);
    }
  return image;
}

// A bitmap layer of three frames, each with its own picture.
DocumentLayer* threeFrameLayer(const char* name, int width, int height, int seed) {
  const IntImage first = pattern(width, height, seed);
  // Frame 0's bitmap comes from the seed itself; frames 1 and 2 get seed+1 and seed+2 below.
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(&first), GrowString(name));
  // Two more frames are inserted, giving the three frames the loop below fills.
  for (int f = 1; f < 3; ++f) layer->insertFrame(-1);
  // Per-frame images are switched on before the frames' images are replaced, so each frame can
  // hold its own picture.
  layer->setPerFrameImages(true, false);
  for (int f = 1; f < 3; ++f) {
    const IntImage art = pattern(width, height, seed + f);
    // The frame's existing image is deleted before the new bitmap is stored in its place.
    delete layer->frames[f].image;
    layer->frames[f].image = new FrameImageDataBitmap(&art);
  }
  return layer;
}

// The size comes from the full image when there is one, otherwise from the stored fullWidth and
// fullHeight, so a bitmap without a full image still reports its size.
int bitmapWidth(const FrameImageDataBitmap& b) {
  return b.fullImage ? b.fullImage->width : b.fullWidth;
}
int bitmapHeight(const FrameImageDataBitmap& b) {
  return b.fullImage ? b.fullImage->height : b.fullHeight;
}

// What a saved file must bring back: sizes, frames, layer names, every
// frame's pixels, the palette and the colour scheme.
std::string summary(const AppDocument& document) {
  std::ostringstream out;
  // The header line also carries colorProfileId, so a lost colour scheme makes two summaries
  // differ.
  out << "size " << document.width << "x" << document.height << " pixelized "
      << document.pixelWidth << "x" << document.pixelHeight << " frames " << document.frameCount
      << " profile " << document.colorProfileId << "\n";
  for (int i = 0; i < document.master.children.count; ++i) {
    const DocumentLayer* layer = document.master.children[i];
    out << "layer " << layer->name.getCString() << "\n";
    for (int f = 0; f < layer->frames.count; ++f) {
      // A frame that is not a bitmap prints only its index, so such frames match only by count and
      // order.
      auto* bitmap = dynamic_cast<const FrameImageDataBitmap*>(layer->frames[f].image);
      out << "  frame " << f;
      if (bitmap)
        out << " " << bitmapWidth(*bitmap) << "x" << bitmapHeight(*bitmap) << " pixels "
            << qbtest::bitmapPixelHash(*bitmap);
      out << "\n";
    }
  }
  // Each palette colour is printed with alpha, in order, so reordered colours count as a
  // difference.
  for (int i = 0; i < document.palette.count; ++i) {
    const LxRGBColor& c = document.palette[i];
    out << "colour " << c.r << " " << c.g << " " << c.b << " " << c.a << "\n";
  }
  return out.str();
}

// Every pixel of the bitmap is transparent.
bool blank(const FrameImageDataBitmap& b) {
  // The full image is used when present, the compact one otherwise; a bitmap with neither, or with
  // no pixel data, counts as blank.
  const IntImage* image = b.fullImage ? b.fullImage : b.compactImage;
  if (image == nullptr || image->data == nullptr) return true;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      uint16_t wide[4];
      // Reading wide values checks alpha whatever the image's bit depth; any non-zero alpha makes
      // the bitmap not blank.
      image->getPixelWide(x, y, wide);
      if (wide[3] != 0) return false;
    }
  return true;
}

// Reads a project file as the program would open it.
std::unique_ptr<AppDocument> readBack(const std::string& path) {
  // A fresh temporary folder is the work folder of the read, so reading back does not depend on
  // the window's data folder.
  qbtest::TempFolder work;
  auto document = std::make_unique<AppDocument>(1000, 1000);
  const int result = readDocumentFile(document.get(), work.root().string() + "/", path);
  // A failed read is reported with the path, but the document is still returned, so the caller's
  // comparisons then show what is missing.
  EXPECT_EQ(result, kDocumentLoaded) << path;
  return document;
}

// Adds to the main window fixture a folder for saved projects and helpers that build a document,
// read the stored settings and list the recent files.
class SavingWindowTest : public qbtest::MainWindowTest {
 protected:
  // The data folder's settings as written now.
  std::string storedSettings() { return readText(preferencesPath()); }

  // A two-layer, three-frame document in the window, current, with one
  // unsaved change, a palette in the docked chooser and scheme 3.
  AppDocument* makeDocument() {
    AppDocument* document = window->documents->addNewDocument(24, 16);
    // The document gets three frames to match the three-frame layers added below.
    document->setFrameCount(3, false);
    // Only the second layer is added through addLayerWithUndo, and the tests expect the document
    // to have unsaved changes afterwards.
    document->addLayer(threeFrameLayer("Back", 24, 16, 1), GrowString(""));
    document->addLayerWithUndo(threeFrameLayer("Front", 24, 16, 7), GrowString(""));
    window->refreshPanels();
    // The docked chooser's palette is cleared first, so a saved file holds exactly these two
    // colours.
    window->colorChooser->palette.clear();
    window->colorChooser->palette.add(LxRGBColor(10, 20, 30, 255));
    window->colorChooser->palette.add(LxRGBColor(200, 100, 50, 255));
    // The window's scheme 3 is what the saved file must bring back as colorProfileId.
    window->colorManagementScheme = 3;
    return document;
  }

  // Ends in a slash so file names can be appended directly.
  std::string folder() { return files.root().string() + "/"; }

  // Read with an empty default, so a missing RecentLoadedFiles entry gives an empty vector.
  std::vector<std::string> recentFiles() {
    return textsOf(window->preferences.getStringArray(GrowString("RecentLoadedFiles"),
                                                      GrowArray<GrowString>(), false));
  }

  // Holds the projects the tests save, apart from the fixture's data folder.
  qbtest::TempFolder files;
};

// One ctest entry per group keeps each entry short.
using WindowLifetimeTest = SavingWindowTest;
using SaveRoundTripTest = SavingWindowTest;
using FailedSaveTest = SavingWindowTest;
using RecentFilesTest = SavingWindowTest;
using NewProjectTest = SavingWindowTest;
using ShortcutOverridesTest = SavingWindowTest;

// Without stored sizes the window must open at 1100 x 750, and every show returns it to the stored
// size, undoing a resize made while it was shown.
TEST_F(WindowLifetimeTest, EveryShowReturnsToTheStoredSize) {
  build();
  EXPECT_EQ(window->size(), QSize(1100, 750));
  window->resize(900, 600);
  window->hide();
  window->show();
  EXPECT_EQ(window->size(), QSize(1100, 750));
  // Destroying the window lets the next build read the preferences written below.
  window.reset();

  writePreferences(
      "<WindowWidth type=\"int\">300</WindowWidth>\n"
      "<WindowHeight type=\"int\">640</WindowHeight>\n");
  build();
  // The stored width of 300 comes back as 500 while the stored height of 640 is kept, so the width
  // is held to a minimum when it is applied.
  EXPECT_EQ(window->size(), QSize(500, 640));
}

TEST_F(WindowLifetimeTest, AQuitWithNothingUnsavedClosesAndTheNextCloseIsRefusedOnce) {
  build();
  window->documents->addNewDocument(8, 8);
  // QWidget::close sends what Qt sends to every window when quitting.
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->closeGuard);
  window->show();
  // The guarded close is refused, the window stays shown and the guard is disarmed.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->closeGuard);
  EXPECT_TRUE(prompts->asked.empty());
  // The guard was used up: the next one asks again (nothing to ask) and closes.
  EXPECT_TRUE(window->close());
}

TEST_F(WindowLifetimeTest, PreferencesWrittenAtExitReadBackAfterARestart) {
  // PaintColor is stored with only two numbers; the entry written at exit has three, the missing
  // one written as 0.
  writePreferences(
      "<PaintColor type=\"string\">12 34</PaintColor>\n"
      "<OnionBeforeFrames type=\"int\">7</OnionBeforeFrames>\n");
  // A work folder left by a crash.
  fs::create_directories(dataFolder() + "/Temp/TEMP_abcdefghij");
  build();
  // Onion skin is switched on here and written as DrawOnionSkin 1, yet after the restart
  // showOnionSkin reads false.
  window->canvas->showOnionSkin = true;
  window->canvas->recolorOnionSkin = true;
  window->canvas->onionAfterFrames = 0;
  window->move(140, 120);
  window->resize(960, 700);
  // The geometry is read after the move, so the expected WindowX and WindowY are the position the
  // window actually got.
  const QRect geometry = window->geometry();
  // A save stores its folder, markup characters and all.
  const std::string odd = folder() + "a<b&\"c/";
  fs::create_directories(odd);
  window->documents->addNewDocument(8, 8);
  ASSERT_TRUE(window->saveToPath(GrowString((odd + "x.qbf").c_str()), false));
  // Destroying the window writes the preferences that are checked below.
  window.reset();

  EXPECT_FALSE(fs::exists(dataFolder() + "/Temp/TEMP_abcdefghij"));
  const std::string stored = readText(preferencesPath());
  // Each key is compared as a whole element, type attribute and value text included; floats have
  // six decimals, and OnionBeforeFrames, stored as 7, is written back as 2.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"WindowX", "<WindowX type=\"int\">" + std::to_string(geometry.x()) + "</WindowX>"},
      {"WindowY", "<WindowY type=\"int\">" + std::to_string(geometry.y()) + "</WindowY>"},
      {"WindowWidth", "<WindowWidth type=\"int\">960</WindowWidth>"},
      {"WindowHeight", "<WindowHeight type=\"int\">700</WindowHeight>"},
      {"PanelWidth", "<PanelWidth type=\"int\">270</PanelWidth>"},
      {"TimelineHeight", "<TimelineHeight type=\"int\">130</TimelineHeight>"},
      {"LayersHeight", "<LayersHeight type=\"int\">170</LayersHeight>"},
      {"DrawGrids", "<DrawGrids type=\"bool\">1</DrawGrids>"},
      {"DrawOnionSkin", "<DrawOnionSkin type=\"bool\">1</DrawOnionSkin>"},
      {"RecolorOnionSkin", "<RecolorOnionSkin type=\"bool\">1</RecolorOnionSkin>"},
      {"OnionBeforeFrames", "<OnionBeforeFrames type=\"int\">2</OnionBeforeFrames>"},
      {"OnionAfterFrames", "<OnionAfterFrames type=\"int\">0</OnionAfterFrames>"},
      {"GridLineSpacing", "<GridLineSpacing type=\"int\">1</GridLineSpacing>"},
      {"GridLineAlpha", "<GridLineAlpha type=\"float\">0.500000</GridLineAlpha>"},
      {"BackgroundColor",
       "<BackgroundColor type=\"string\">70.000000 70.000000 70.000000</BackgroundColor>"},
      {"PaintColor", "<PaintColor type=\"string\">12.000000 34.000000 0.000000</PaintColor>"},
  };
  for (const auto& [key, entry] : expected) EXPECT_EQ(storedEntry(stored, key), entry) << key;

  // The second build reads what the first one wrote at exit.
  build();
  EXPECT_FALSE(window->canvas->showOnionSkin);
  EXPECT_TRUE(window->canvas->recolorOnionSkin);
  EXPECT_EQ(window->canvas->onionBeforeFrames, 2);
  EXPECT_EQ(window->canvas->onionAfterFrames, 0);
  EXPECT_EQ(window->size(), QSize(960, 700));
  // The folder name with <, & and a quote must come back through the settings file unchanged.
  EXPECT_STREQ(window->preferences.getString("LastSaveDirectory", "", false).getCString(),
               odd.c_str());
}

TEST_F(SaveRoundTripTest, SaveAsWritesAProjectThatReopensEqual) {
  // LastSaveDirectory points at the test folder, so the save dialog starts there.
  writePreferences("<LastSaveDirectory type=\"string\">" + folder() +
                   "</LastSaveDirectory>\n");
  build();
  AppDocument* document = makeDocument();
  ASSERT_TRUE(document->history.hasUnsavedChanges());
  const std::string art = folder() + "Art.qbf";
  // Queues the path that the scripted save dialog returns.
  prompts->pathAnswers.push_back(art);

  EXPECT_TRUE(window->saveProject());

  // A never-saved document: the dialog proposes the stored file name.
  EXPECT_EQ(prompts->asked, std::vector<std::string>{"saveFile: Save Project"});
  // For a never-saved document the proposed path is the last save folder plus Image.qbf.
  EXPECT_EQ(prompts->saveStartPaths, std::vector<std::string>{folder() + "Image.qbf"});
  std::unique_ptr<AppDocument> reopened = readBack(art);
  // sameDump compares the two summaries: sizes, layers, per-frame pixel hashes, palette and
  // scheme.
  EXPECT_TRUE(qbtest::sameDump(summary(*document), summary(*reopened)));
  // The palette is the docked chooser's, the scheme the window's.
  ASSERT_EQ(reopened->palette.count, 2);
  EXPECT_EQ(reopened->palette[1], LxRGBColor(200, 100, 50, 255));
  EXPECT_EQ(reopened->colorProfileId, 3);

  EXPECT_FALSE(document->history.hasUnsavedChanges());
  EXPECT_EQ(window->windowTitle(), "Quillbeam - Art.qbf");
  EXPECT_STREQ(window->currentFilePath.getCString(), art.c_str());
  EXPECT_STREQ(window->projectFileName.getCString(), "Art.qbf");
  EXPECT_EQ(recentFiles(), std::vector<std::string>{art});
  const std::string settings = storedSettings();
  // With no stored counter, the first save writes 36.
  EXPECT_EQ(storedEntry(settings, "RatingsPromptCounter"),
            "<RatingsPromptCounter type=\"int\">36</RatingsPromptCounter>");
  EXPECT_NE(storedEntry(settings, "RecentLoadedFiles").find(art), std::string::npos);

  // "Save Project" now writes there without a dialog.
  document->addNewBitmapLayer(false);
  ASSERT_TRUE(document->history.hasUnsavedChanges());
  EXPECT_TRUE(window->saveProject());
  EXPECT_EQ(prompts->asked.size(), 1u);
  EXPECT_EQ(readBack(art)->master.children.count, 3);
  EXPECT_FALSE(document->history.hasUnsavedChanges());

  // Save As proposes the saved name in the last save folder.
  prompts->pathAnswers.push_back("");
  EXPECT_FALSE(window->saveProjectAs());
  EXPECT_EQ(prompts->saveStartPaths.back(), folder() + "Art.qbf");
}

// After a save the counter goes from missing to 36, from 48 to 49, wraps from 49 to 0, and goes
// from 0 to 1; each case builds a new window on freshly written preferences.
TEST_F(SaveRoundTripTest, RatingsCounterRunsUpTo49AndStartsAgain) {
  const struct {
    const char* stored;
    int after;
  } cases[] = {{nullptr, 36}, {"48", 49}, {"49", 0}, {"0", 1}};
  for (const auto& c : cases) {
    // A null stored value writes empty preferences, so the counter key is absent.
    writePreferences(c.stored ? std::string("<RatingsPromptCounter type=\"int\">") + c.stored +
                                    "</RatingsPromptCounter>\n"
                              : std::string());
    build();
    window->documents->addNewDocument(8, 8);
    ASSERT_TRUE(window->saveToPath(GrowString((folder() + "a.qbf").c_str()), false));
    EXPECT_EQ(storedEntry(storedSettings(), "RatingsPromptCounter"),
              "<RatingsPromptCounter type=\"int\">" + std::to_string(c.after) +
                  "</RatingsPromptCounter>")
        << (c.stored ? c.stored : "missing");
    window.reset();
  }
}

// With no document open, each save command returns false or does nothing, asks nothing, writes no
// file and adds no recent entry.
TEST_F(SaveRoundTripTest, NothingToSaveWithoutADocument) {
  build();
  EXPECT_FALSE(window->saveToPath(GrowString((folder() + "a.qbf").c_str()), false));
  EXPECT_FALSE(window->saveProject());
  EXPECT_FALSE(window->saveProjectAs());
  window->exportProjectTemplate();
  EXPECT_TRUE(prompts->asked.empty());
  EXPECT_FALSE(fs::exists(folder() + "a.qbf"));
  EXPECT_TRUE(recentFiles().empty());
}

TEST_F(SaveRoundTripTest, TemplateHasBlankBitmapsAndLeavesTheDocumentAlone) {
  build();
  AppDocument* document = makeDocument();
  const std::string art = folder() + "Art.qbf";
  ASSERT_TRUE(window->saveToPath(GrowString(art.c_str()), false));
  // The layer added after the save is the unsaved change that exporting the template must leave in
  // place.
  document->addNewBitmapLayer(true);
  const std::string kit = folder() + "Kit.qbf";
  prompts->pathAnswers.push_back(kit);

  window->exportProjectTemplate();

  // The template dialog starts at the document's saved path.
  EXPECT_EQ(prompts->saveStartPaths, std::vector<std::string>{folder() + "Art.qbf"});
  EXPECT_EQ(window->windowTitle(), "Quillbeam - Art.qbf");
  EXPECT_STREQ(window->currentFilePath.getCString(), art.c_str());
  EXPECT_STREQ(window->projectFileName.getCString(), "Art.qbf");
  EXPECT_TRUE(document->history.hasUnsavedChanges());
  // The template goes to the front of the recent files, ahead of the project.
  EXPECT_EQ(recentFiles(), (std::vector<std::string>{kit, art}));

  std::unique_ptr<AppDocument> reopened = readBack(kit);
  ASSERT_EQ(reopened->master.children.count, document->master.children.count);
  EXPECT_EQ(reopened->frameCount, 3);
  // Each layer and frame of the template must match the original in kind and size, with every
  // bitmap blank; a frame that is not a bitmap must stay that way.
  for (int i = 0; i < document->master.children.count; ++i) {
    const DocumentLayer* original = document->master.children[i];
    const DocumentLayer* copy = reopened->master.children[i];
    EXPECT_STREQ(copy->name.getCString(), original->name.getCString());
    for (int f = 0; f < original->frames.count; ++f) {
      auto* was = dynamic_cast<const FrameImageDataBitmap*>(original->frames[f].image);
      auto* is = dynamic_cast<const FrameImageDataBitmap*>(copy->frames[f].image);
      if (was == nullptr) {
        EXPECT_EQ(is, nullptr);
        continue;
      }
      ASSERT_NE(is, nullptr) << i << " " << f;
      EXPECT_EQ(bitmapWidth(*is), bitmapWidth(*was)) << i << " " << f;
      EXPECT_EQ(bitmapHeight(*is), bitmapHeight(*was)) << i << " " << f;
      EXPECT_TRUE(blank(*is)) << i << " " << f;
    }
  }
}

TEST_F(FailedSaveTest, AFailedSaveSaysSoAndChangesNothing) {
  build();
  AppDocument* document = makeDocument();
  const std::string art = folder() + "Art.qbf";
  ASSERT_TRUE(window->saveToPath(GrowString(art.c_str()), false));
  // The saved bytes are kept so the failed overwrite can be shown to leave the file untouched.
  const std::string savedBytes = readText(art);
  document->addNewBitmapLayer(false);
  const std::string before = storedEntry(storedSettings(), "RatingsPromptCounter");

  // Into a folder that does not exist.
  prompts->pathAnswers.push_back(folder() + "missing/Other.qbf");
  // Saving into a folder that does not exist fails with a message, and the folder is not created.
  EXPECT_FALSE(window->saveProjectAs());
  EXPECT_EQ(prompts->asked.back(), "message: Cannot save file.");
  EXPECT_FALSE(fs::exists(folder() + "missing"));

  // Over the existing file, with nowhere to write the work files.
  fs::remove_all(dataFolder() + "/Temp");
  qbtest::writeText(dataFolder() + "/Temp", "not a folder");
  EXPECT_FALSE(window->saveProject());
  EXPECT_EQ(prompts->asked.back(), "message: Cannot save file.");
  EXPECT_EQ(readText(art), savedBytes);

  // After both failures the document is still modified, and the title, path, recent list and
  // ratings counter are as before the attempts.
  EXPECT_TRUE(document->history.hasUnsavedChanges());
  EXPECT_EQ(window->windowTitle(), "Quillbeam - Art.qbf");
  EXPECT_STREQ(window->currentFilePath.getCString(), art.c_str());
  EXPECT_EQ(recentFiles(), std::vector<std::string>{art});
  EXPECT_EQ(storedEntry(storedSettings(), "RatingsPromptCounter"), before);
  // The plain Temp file is removed at the end.
  fs::remove(dataFolder() + "/Temp");
}

TEST_F(RecentFilesTest, MenuListsTheStoredEntriesThenClearHistory) {
  build();
  QMenu* menu = window->openRecentMenu;
  // Lists each action's text, a separator as "-", and checks that no entry carries a shortcut.
  const auto texts = [menu]() {
    std::vector<std::string> shown;
    for (QAction* action : menu->actions()) {
      shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
      EXPECT_TRUE(action->shortcut().isEmpty());
    }
    return shown;
  };

  window->rebuildRecentFilesMenu();
  // An empty history shows only Clear History, with no separator.
  EXPECT_EQ(texts(), std::vector<std::string>{"Clear History"});

  window->addRecentFile("/Users/name/Documents/Projects/art/file.qbf");
  window->addRecentFile("/b.qbf");
  // Adding a path that is already listed moves it to the front instead of listing it twice, so the
  // order becomes file.qbf, then /b.qbf.
  window->addRecentFile("/Users/name/Documents/Projects/art/file.qbf");
  // Stored at once.
  EXPECT_NE(storedEntry(storedSettings(), "RecentLoadedFiles").find("/b.qbf"), std::string::npos);
  window->rebuildRecentFilesMenu();
  // Long paths are shortened to "/..." plus their last three parts, so
  // /Users/name/Documents/Projects/art/file.qbf shows as /.../Projects/art/file.qbf.
  EXPECT_EQ(texts(),
            (std::vector<std::string>{"/.../Projects/art/file.qbf", "/b.qbf", "-", "Clear History"}));

  // The last action is Clear History; triggering it empties the list and the stored entry at once.
  menu->actions().back()->trigger();
  EXPECT_TRUE(recentFiles().empty());
  EXPECT_EQ(storedEntry(storedSettings(), "RecentLoadedFiles").find("/b.qbf"), std::string::npos);
  // The menu shows it the next time it is built.
  EXPECT_EQ(texts().size(), 4u);
  window->rebuildRecentFilesMenu();
  EXPECT_EQ(texts(), std::vector<std::string>{"Clear History"});
}

// Opening entries of "Open Recent": the same project twice is listed once,
// "Cancel" at the unsaved-changes question keeps everything, and an entry
// whose file is gone says so, keeps the open document and stays listed.
TEST_F(RecentFilesTest, OpeningEntries) {
  build();
  const std::string art = folder() + "Art.qbf";
  const std::string gone = folder() + "Gone.qbf";
  makeDocument();
  // Gone.qbf is saved first, so Art.qbf, saved last, leads the list.
  ASSERT_TRUE(window->saveToPath(GrowString(gone.c_str()), false));
  ASSERT_TRUE(window->saveToPath(GrowString(art.c_str()), false));
  ASSERT_EQ(recentFiles(), (std::vector<std::string>{art, gone}));
  // Deleting the file leaves its entry in the list.
  fs::remove(gone);

  // Emitting aboutToShow before each trigger lets the menu refresh its entries as it does when it
  // opens.
  const auto trigger = [this](int index) {
    window->openRecentMenu->aboutToShow();
    window->openRecentMenu->actions().at(index)->trigger();
  };

  // Nothing unsaved: no question; reopened, and still listed once, first.
  trigger(0);
  AppDocument* first = window->documents->currentDocument();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->master.children.count, 2);
  // Opening Art.qbf a second time still leaves one entry for it.
  trigger(0);
  AppDocument* second = window->documents->currentDocument();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(prompts->asked.empty());
  EXPECT_EQ(recentFiles(), (std::vector<std::string>{art, gone}));

  // An unsaved change, then "Cancel": the document stays as it was.
  second->addLayerWithUndo(threeFrameLayer("Extra", 24, 16, 5), GrowString(""));
  const std::string edited = summary(*second);
  // Answer 0 is Cancel at the unsaved-changes question.
  prompts->buttonAnswers.push_back(0);
  trigger(1);
  ASSERT_EQ(prompts->asked.size(), 1u);
  EXPECT_EQ(prompts->asked[0], "message: You have unsaved changes, would you like to save?");
  EXPECT_EQ(window->documents->currentDocument(), second);
  EXPECT_EQ(summary(*second), edited);
  EXPECT_TRUE(second->history.hasUnsavedChanges());

  // "Don't Save" on an entry whose file was deleted: the failure is shown and
  // the open document, title and list stay.
  prompts->asked.clear();
  // Answer 1 is Don't Save, so the open is attempted and fails on the deleted file.
  prompts->buttonAnswers.push_back(1);
  trigger(1);
  ASSERT_EQ(prompts->asked.size(), 2u);
  // rfind from position 0 only checks that the message starts with this text, whatever detail
  // follows.
  EXPECT_EQ(prompts->asked[1].rfind("message: Cannot open file.", 0), 0u) << prompts->asked[1];
  ASSERT_EQ(window->documents->currentDocument(), second);
  EXPECT_EQ(summary(*second), edited);
  EXPECT_EQ(window->windowTitle(), "Quillbeam - Art.qbf");
  EXPECT_EQ(recentFiles(), (std::vector<std::string>{art, gone}));
}


// Answers the size dialog of New Project: the kind, then what is typed into
// the fields (null: left as it is), then OK (or Cancel).
struct SizeAnswer {
  bool dynamic;
  const char* width;
  const char* height;
  const char* scale;
};

// Queues 1 for OK or 0 for Cancel, plus a hook that fills in the dialog when it is run; fields are
// typed into rather than set, as a user would type.
void answerSizeDialog(qbtest::ScriptedPrompts* prompts, const SizeAnswer& answer, bool ok) {
  prompts->buttonAnswers.push_back(ok ? 1 : 0);
  prompts->onExecDialog = [answer](QDialog* shown) {
    auto* dialog = dynamic_cast<qtSizeDialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    // The hook accepts only a qtSizeDialog in mode 2; anything else fails the test.
    ASSERT_EQ(dialog->mode, 2);
    (answer.dynamic ? dialog->dynamicButton : dialog->standardButton)->click();
    const std::pair<QLineEdit*, const char*> fields[] = {{dialog->widthField, answer.width},
                                                         {dialog->heightField, answer.height},
                                                         {dialog->scaleField, answer.scale}};
    for (const auto& [field, text] : fields) {
      if (text == nullptr) continue;
      // Selecting all first makes the typed text replace the field's contents instead of adding to
      // them.
      field->selectAll();
      QTest::keyClicks(field, text);
    }
  };
}

TEST_F(NewProjectTest, SizesFromTheDialog) {
  // Each run starts from a stored scale of 7: standard 32 x 32 keeps it; dynamic multiplies the
  // pixel size by the scale, 20 x 12 at 2.5 giving 50 x 30; dynamic 3 x 3 at 0.5 comes out 1 x 1
  // and leaves the scale at 7.
  const struct {
    const char* what;
    SizeAnswer answer;
    int hdWidth, hdHeight, pixelWidth, pixelHeight;
    const char* storedScale;
  } cases[] = {
      {"standard 32 x 32", {false, nullptr, nullptr, nullptr}, 32, 32, 32, 32, "7.000000"},
      {"dynamic 32 x 32 at 10", {true, nullptr, nullptr, "10"}, 320, 320, 32, 32, "10.000000"},
      {"dynamic 3 x 3 at 0.5", {true, "3", "3", "0.5"}, 1, 1, 1, 1, "7.000000"},
      {"dynamic 20 x 12 at 2.5", {true, "20", "12", "2.5"}, 50, 30, 20, 12, "2.500000"},
  };
  for (const auto& c : cases) {
    writePreferences("<LastNewDocScale type=\"float\">7</LastNewDocScale>\n");
    build();
    window->projectFileName = "Art.qbf";
    answerSizeDialog(prompts, c.answer, true);
    window->newProject();
    // With no document open there is no unsaved-changes question, only the dialog.
    EXPECT_EQ(prompts->asked, std::vector<std::string>{"execDialog: New Project"}) << c.what;
    AppDocument* document = window->documents->currentDocument();
    ASSERT_NE(document, nullptr) << c.what;
    EXPECT_EQ(window->documents->count, 1) << c.what;
    EXPECT_EQ(document->width, c.hdWidth) << c.what;
    EXPECT_EQ(document->height, c.hdHeight) << c.what;
    EXPECT_EQ(document->pixelWidth, c.pixelWidth) << c.what;
    EXPECT_EQ(document->pixelHeight, c.pixelHeight) << c.what;
    EXPECT_EQ(window->preferences.getFloat("LastNewDocScale", 0.0f, false),
              std::stof(c.storedScale))
        << c.what;
    window.reset();
  }
}

// The text the scripted prompts record for the unsaved-changes question.
const char* const kUnsavedQuestion =
    "message: You have unsaved changes, would you like to save?";

TEST_F(WindowLifetimeTest, AQuitAnsweredDontSaveAsksOnceAndTheNextCloseIsRefused) {
  build();
  AppDocument* document = window->documents->addNewDocument(8, 8);
  document->addNewBitmapLayer(false);
  window->refreshAllPanels();
  prompts->buttonAnswers = {0, 1};  // Cancel, then Don't Save
  // Cancel refuses the close and leaves closeGuard off.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->closeGuard);
  // The second question is answered Don't Save, and the window hides.
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(prompts->asked, (std::vector<std::string>{kUnsavedQuestion, kUnsavedQuestion}));
  window->show();
  // After the accepted close, showing the window and closing it again is refused without another
  // question.
  EXPECT_FALSE(window->close());
  EXPECT_FALSE(window->closeGuard);
  EXPECT_EQ(prompts->asked.size(), 2u);
}

// "Quit" (Ctrl+Q), typed on the active window: the main window closes as a
// quitting application closes it, asking about unsaved changes once, and the
// event loop ends with 0. Cancel leaves the window and the preview as they
// were. The shortcut is a command of the shortcut table like the others.
class QuitTest : public SavingWindowTest {
 protected:
  // Waits until the window is active, so Ctrl+Q goes through the active window's shortcut
  // handling.
  void buildActive(bool changed) {
    build();
    if (changed) {
      AppDocument* document = window->documents->addNewDocument(8, 8);
      document->addNewBitmapLayer(false);
      window->refreshAllPanels();
    }
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void typeQuit() {
    // The key goes to the focused widget when there is one, as typing would, otherwise to the
    // window.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window.get(), Qt::Key_Q, Qt::ControlModifier);
  }
  // Ctrl+Q inside the event loop; its exit code, or -1 when it did not end.
  int quitInEventLoop() {
    // A zero-delay timer types the key only after exec has started the loop.
    QTimer::singleShot(0, [this]() { typeQuit(); });
    bool timedOut = false;
    // The 20-second timer ends the loop with -1 and marks a timeout, so a quit that never ends the
    // loop fails the test instead of hanging it.
    QTimer::singleShot(20000, [&timedOut]() {
      timedOut = true;
      QCoreApplication::exit(-1);
    });
    const int result = QApplication::exec();
    return timedOut ? -1 : result;
  }
};

TEST_F(QuitTest, WithoutChangesTheLoopEndsWithZeroAndNothingIsAsked) {
  buildActive(false);
  EXPECT_EQ(quitInEventLoop(), 0);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(QuitTest, CancelKeepsEveryWindowAndDontSaveEndsTheLoopAfterOneQuestion) {
  buildActive(true);
  // The preview is opened so the test can check that Cancel keeps it open and that Don't Save
  // hides it.
  window->showPreviewWindow();
  ASSERT_NE(window->previewWindow, nullptr);
  ASSERT_TRUE(window->previewWindow->isVisible());
  // The main window is activated again because opening the preview may move activation to it.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  prompts->buttonAnswers = {0};  // Cancel
  // Typed without running the loop, since Cancel must not end it.
  typeQuit();
  EXPECT_EQ(prompts->asked, std::vector<std::string>{kUnsavedQuestion});
  EXPECT_TRUE(window->isVisible());
  ASSERT_NE(window->previewWindow, nullptr);
  EXPECT_TRUE(window->previewWindow->isVisible());
  EXPECT_FALSE(window->closeGuard);
  EXPECT_EQ(window->documents->count, 1);

  prompts->asked.clear();
  prompts->buttonAnswers = {1};  // Don't Save
  EXPECT_EQ(quitInEventLoop(), 0);
  EXPECT_EQ(prompts->asked, std::vector<std::string>{kUnsavedQuestion});
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->previewWindow == nullptr || !window->previewWindow->isVisible());
}

TEST_F(QuitTest, QuitTakesPartInTheShortcutTable) {
  // An override item is the command name, the "|-!-|" separator, then the key text.
  writePreferences(
      "<shortcutOverrides type=\"string array\"><Item>Quit|-!-|Ctrl+Alt+Q</Item>"
      "</shortcutOverrides>\n");
  build();
  ASSERT_EQ(window->shortcutActionMap.count("Quit"), 1u);
  EXPECT_EQ(window->defaultShortcutMap.at("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")));
  EXPECT_EQ(window->shortcutActionMap.at("Quit")->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
}

// A newcomer's first project: made, drawn on, saved, and after a restart
// reopened from "Open Recent" as it was.
TEST_F(SaveRoundTripTest, MakeSaveAndReopenAProject) {
  writePreferences("<LastSaveDirectory type=\"string\">" + folder() +
                   "</LastSaveDirectory>\n");
  build();
  // A dynamic 16 x 8 document at scale 4.
  answerSizeDialog(prompts, {true, "16", "8", "4"}, true);
  window->newProject();
  AppDocument* document = window->documents->currentDocument();
  ASSERT_NE(document, nullptr);
  document->addLayerWithUndo(threeFrameLayer("Sketch", 64, 32, 3), GrowString(""));
  window->colorChooser->palette.add(LxRGBColor(1, 2, 3, 255));
  prompts->pathAnswers.push_back(folder() + "First.qbf");
  EXPECT_TRUE(window->saveProject());
  const std::string made = summary(*document);
  // Destroying the window writes the preferences, the recent list included, that the next build
  // reads.
  window.reset();

  build();
  window->openRecentMenu->aboutToShow();
  QAction* entry = window->openRecentMenu->actions().front();
  // The entry's text must equal what recentFileLabel makes of the saved path.
  EXPECT_EQ(entry->text().toStdString(), std::string(recentFileLabel(GrowString((folder() + "First.qbf").c_str())).getCString()));
  entry->trigger();
  AppDocument* reopened = window->documents->currentDocument();
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(qbtest::sameDump(made, summary(*reopened)));
  EXPECT_EQ(window->windowTitle(), "Quillbeam - First.qbf");
  EXPECT_FALSE(reopened->history.hasUnsavedChanges());
  // The chooser ends with the project's one saved colour.
  EXPECT_EQ(window->colorChooser->palette.count, 1);
  EXPECT_TRUE(prompts->asked.empty());
}


TEST_F(NewProjectTest, ReplacesTheOpenDocumentByOneEmptyLayer) {
  build();
  AppDocument* old = makeDocument();
  ASSERT_TRUE(window->saveToPath(GrowString((folder() + "Art.qbf").c_str()), false));
  answerSizeDialog(prompts, {false, "40", "24", nullptr}, true);
  // The old document was just saved, so no question comes, and the only answer queued is the
  // dialog's OK.
  window->newProject();

  AppDocument* document = window->documents->currentDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_NE(document, old);
  EXPECT_EQ(window->documents->count, 1);
  EXPECT_EQ(document->frameCount, 1);
  ASSERT_EQ(document->master.children.count, 1);
  const DocumentLayer* layer = document->master.children[0];
  EXPECT_STREQ(layer->name.getCString(), "Layer");
  EXPECT_EQ(document->currentLayer, layer);
  auto* bitmap = dynamic_cast<const FrameImageDataBitmap*>(layer->frames[0].image);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmapWidth(*bitmap), 40);
  EXPECT_EQ(bitmapHeight(*bitmap), 24);
  EXPECT_TRUE(blank(*bitmap));
  EXPECT_FALSE(document->history.hasUnsavedChanges());
  EXPECT_EQ(window->layersWindow->document, document);
  // The new document is untitled, but projectFileName keeps Art.qbf, as the end of the test shows.
  EXPECT_EQ(window->windowTitle(), "Quillbeam");
  EXPECT_STREQ(window->currentFilePath.getCString(), "");
  EXPECT_EQ(window->preferences.getInt("LastNewDocWidth", 0, false), 40);
  EXPECT_EQ(window->preferences.getInt("LastNewDocHeight", 0, false), 24);

  // The stored file name stays: Save As proposes it again.
  prompts->pathAnswers.push_back("");
  // Saving the never-saved document opens the dialog, which proposes the old name in the last save
  // folder.
  EXPECT_FALSE(window->saveProject());
  EXPECT_EQ(prompts->saveStartPaths.back(), folder() + "Art.qbf");
}

TEST_F(NewProjectTest, NothingIsMadeWhenCancelledOrTooSmall) {
  build();
  AppDocument* document = makeDocument();
  ASSERT_TRUE(window->saveToPath(GrowString((folder() + "Art.qbf").c_str()), false));
  document->addNewBitmapLayer(false);
  const std::string before = summary(*document);
  const auto unchanged = [&](const char* what) {
    EXPECT_EQ(window->documents->count, 1) << what;
    EXPECT_EQ(window->documents->currentDocument(), document) << what;
    EXPECT_EQ(summary(*document), before) << what;
    EXPECT_EQ(window->windowTitle(), "Quillbeam - Art.qbf") << what;
    EXPECT_STREQ(window->currentFilePath.getCString(), (folder() + "Art.qbf").c_str()) << what;
  };

  // Cancel at the unsaved-changes question: no dialog.
  prompts->buttonAnswers = {0};
  window->newProject();
  EXPECT_EQ(prompts->asked, std::vector<std::string>{kUnsavedQuestion});
  unchanged("question");

  // Don't Save, then Cancel in the size dialog.
  prompts->buttonAnswers = {1};
  answerSizeDialog(prompts, {true, "5", "5", "2"}, false);
  window->newProject();
  EXPECT_EQ(prompts->asked.back(), "execDialog: New Project");
  unchanged("dialog");
  // The cancelled dialog's width of 5 is not stored; the stored width stays 32.
  EXPECT_EQ(window->preferences.getInt("LastNewDocWidth", 0, false), 32);

  // A width of 1 at scale 0.5 makes no document, but is remembered.
  prompts->buttonAnswers = {1};
  answerSizeDialog(prompts, {true, "1", "9", "0.5"}, true);
  window->newProject();
  unchanged("too small");
  EXPECT_EQ(window->preferences.getInt("LastNewDocWidth", 0, false), 1);
  EXPECT_EQ(window->preferences.getInt("LastNewDocHeight", 0, false), 9);
  // The stored scale is 10, not the 0.5 typed.
  EXPECT_EQ(window->preferences.getFloat("LastNewDocScale", 0.0f, false), 10.0f);
}


// The texts of every entry of the menu bar's menus and of their child menus
// (a separator or an untitled entry gives nothing).
std::set<std::string> menuEntryTexts(QMenuBar* bar) {
  std::set<std::string> texts;
  std::vector<QMenu*> menus;
  // Only the entries inside each menu are collected, not the menu bar's own titles.
  for (QAction* top : bar->actions()) menus.push_back(top->menu());
  // A stack walks the menus depth-first until none are left.
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    for (QAction* action : menu->actions()) {
      if (!action->text().isEmpty()) texts.insert(action->text().toStdString());
      // Only child menus owned by the menu being walked are followed, so a menu reached from
      // elsewhere is not walked twice.
      if (action->menu() != nullptr && action->menu()->parent() == menu)
        menus.push_back(action->menu());
    }
  }
  return texts;
}

QString shortcutOf(qtMainAppWindow& window, const char* name) {
  // at throws for an unknown name, and PortableText gives fixed key names such as Ctrl+Z, so
  // expected strings need no per-platform form.
  return window.shortcutActionMap.at(name)->shortcut().toString(QKeySequence::PortableText);
}

TEST_F(ShortcutOverridesTest, TheCommandTableHoldsEveryMenuEntry) {
  build();
  std::set<std::string> recorded;
  for (const auto& [name, action] : window->shortcutActionMap) {
    recorded.insert(name);
    EXPECT_EQ(window->defaultShortcutMap.count(name), 1u) << name;
    // Each recorded command must start with its built-in shortcut.
    EXPECT_EQ(action->shortcut(), window->defaultShortcutMap.at(name)) << name;
  }
  // The command names must equal the menu entry texts exactly, submenu titles included.
  EXPECT_EQ(recorded, menuEntryTexts(window->menuBar()));
  for (const char* submenu :
       {"Open Recent", "Effects Presets", "Color Management", "Onion Skin Options"}) {
    EXPECT_EQ(recorded.count(submenu), 1u) << submenu;
    EXPECT_TRUE(window->defaultShortcutMap.at(submenu).isEmpty()) << submenu;
  }
  // The recent entries and the presets' own entries come later and never count.
  window->addRecentFile("/a/b.qbf");
  window->openRecentMenu->aboutToShow();
  EXPECT_EQ(window->shortcutActionMap.count("/a/b.qbf"), 0u);
  EXPECT_EQ(window->shortcutActionMap.count("Clear History"), 0u);
}

TEST_F(ShortcutOverridesTest, TheEditorStoresTheDifferencesAndTheyHoldAfterARestart) {
  build();
  EXPECT_EQ(shortcutOf(*window, "Undo"), "Ctrl+Z");
  // Closed without a change: an empty list, written at once.
  window->editKeyboardShortcuts();
  EXPECT_EQ(prompts->asked, std::vector<std::string>{"execDialog: Shortcut Editor"});
  EXPECT_EQ(storedEntry(storedSettings(), "shortcutOverrides"),
            "<shortcutOverrides type=\"string array\"></shortcutOverrides>");

  // "Brush Tool" given N, "Undo" emptied with the editor's own button.
  prompts->onExecDialog = [this](QDialog* shown) {
    auto* dialog = dynamic_cast<qtShortcutsDialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    window->shortcutActionMap.at("Brush Tool")->setShortcut(QKeySequence("N"));
    const QList<QListWidgetItem*> rows =
        dialog->commandList->findItems(QStringLiteral("Undo ["), Qt::MatchStartsWith);
    ASSERT_EQ(rows.size(), 1);
    dialog->commandList->setCurrentItem(rows.front());
    dialog->setToEmptyButton->click();
  };
  window->editKeyboardShortcuts();
  EXPECT_TRUE(window->shortcutActionMap.at("Undo")->shortcut().isEmpty());
  const GrowArray<GrowString> stored = window->preferences.getStringArray(
      GrowString("shortcutOverrides"), GrowArray<GrowString>(), false);
  // Only commands that differ from their built-in key are stored; an emptied one is stored as the
  // bare name.
  EXPECT_EQ(textsOf(stored), (std::vector<std::string>{"Brush Tool|-!-|N", "Undo"}));
  EXPECT_NE(storedSettings().find("<Item>Brush Tool|-!-|N</Item>"), std::string::npos);
  window.reset();

  build();
  EXPECT_EQ(shortcutOf(*window, "Brush Tool"), "N");
  EXPECT_EQ(shortcutOf(*window, "Undo"), "");
  EXPECT_EQ(window->defaultShortcutMap.at("Undo"), QKeySequence("Ctrl+Z"));
  // Set back to its built-in key, the item goes.
  prompts->onExecDialog = [this](QDialog*) {
    // Setting Brush Tool back to its default removes its item and leaves Undo's.
    window->shortcutActionMap.at("Brush Tool")->setShortcut(
        window->defaultShortcutMap.at("Brush Tool"));
  };
  window->editKeyboardShortcuts();
  EXPECT_EQ(textsOf(window->preferences.getStringArray(GrowString("shortcutOverrides"),
                                                       GrowArray<GrowString>(), false)),
            std::vector<std::string>{"Undo"});
}

// Key texts Qt cannot read once became a shortcut of unknown keys, were
// stored as ", " and came back as the comma key.
TEST_F(ShortcutOverridesTest, KeyTextsThatNameNoKeyKeepTheBuiltInBinding) {
  writePreferences(
      "<shortcutOverrides type=\"string array\">"
      "<Item>Undo|-!-|Foo, Bar</Item><Item>Redo|-!-|, </Item>"
      "</shortcutOverrides>\n");
  build();
  EXPECT_EQ(shortcutOf(*window, "Undo"), "Ctrl+Z");
  // Redo's item holds only ", ", which is ignored as well.
  EXPECT_EQ(shortcutOf(*window, "Redo"),
            window->defaultShortcutMap.at("Redo").toString(QKeySequence::PortableText));
  // Nothing differs from the built-in shortcuts, so nothing is stored.
  window->editKeyboardShortcuts();
  EXPECT_EQ(textsOf(window->preferences.getStringArray(GrowString("shortcutOverrides"),
                                                       GrowArray<GrowString>(), false)),
            std::vector<std::string>{});
  window.reset();
  build();
  EXPECT_EQ(shortcutOf(*window, "Undo"), "Ctrl+Z");
  // After the restart every command is back on its built-in key.
  for (const auto& [name, action] : window->shortcutActionMap)
    EXPECT_EQ(action->shortcut(), window->defaultShortcutMap.at(name)) << name;
}

TEST_F(ShortcutOverridesTest, StoredItemsAreAppliedAtStart) {
  // An empty key clears Undo; of the two Redo items the last, Ctrl+Y, wins; of Copy's two keys
  // only Ctrl+K is used; "Paste " with its trailing space matches no command, so Paste keeps its
  // default; the empty item is skipped.
  writePreferences(
      "<shortcutOverrides type=\"string array\">"
      "<Item>Undo|-!-|</Item><Item>Redo|-!-|Ctrl+R</Item><Item>Redo|-!-|Ctrl+Y</Item>"
      "<Item>Copy|-!-|Ctrl+K|-!-|Ctrl+J</Item><Item>Paste |-!-|Ctrl+J</Item><Item></Item>"
      "</shortcutOverrides>\n");
  build();
  EXPECT_EQ(shortcutOf(*window, "Undo"), "");
  EXPECT_EQ(shortcutOf(*window, "Redo"), "Ctrl+Y");
  EXPECT_EQ(shortcutOf(*window, "Copy"), "Ctrl+K");
  EXPECT_EQ(shortcutOf(*window, "Paste"),
            window->defaultShortcutMap.at("Paste").toString(QKeySequence::PortableText));
  EXPECT_FALSE(window->defaultShortcutMap.at("Paste").isEmpty());
  EXPECT_EQ(window->defaultShortcutMap.at("Redo"),
            QKeySequence("Ctrl+Shift+Z", QKeySequence::NativeText));
}

}  // namespace
