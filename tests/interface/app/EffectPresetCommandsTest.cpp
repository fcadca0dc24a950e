/*
 * Tests the layer-effect preset commands of the main window: exporting the current layer's effects
 * to a .qbfx archive, importing one back onto the current layer or master as a single undo step,
 * the presets menus listed from the presets folder, and the seeding of built-in presets at start.
 * The fixture builds the window only when a test asks, so preferences can be written first. Save
 * and open dialogs are answered by queuing paths on prompts->pathAnswers, and prompts records what
 * was asked and where each dialog started. Seeding is checked through the "copying in preset"
 * lines captured from stdout.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "effects/ImageEffectGlow.h"
#include "effects/ImageEffectMirror.h"
#include "effects/ImageEffectOutline.h"
#include "fileio/EffectPresetFile.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/UrlReceiver.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/widgets/ApplicationLook.h"
#include "std_core/LxParameter.h"
#include "support/SourceFolder.h"
#include "support/XmlTestSupport.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// The built-in presets in the order seeding reports them; EveryBuiltInPresetImportsWhole indexes
// its table of type ids by this same order.
const std::vector<std::string> kBuiltInNames = {
    "Black and White.qbfx", "Blue-Orange Palette.qbfx", "Bricks Large.qbfx",
    "Bricks Small.qbfx",    "Electric Glow.qbfx",       "Flame.qbfx",
    "Lake Mirror.qbfx",     "Photo Converter 16.qbfx",  "Photo Converter 8.qbfx",
    "Sunset Gradient.qbfx"};

// Type ids in list order, so a test compares a whole effect stack at once; for example Glow then
// Outline then Mirror reads {19, 3, 5}.
std::vector<int> typesOf(const GrowArray<ImageEffect*>& effects) {
  std::vector<int> types;
  for (int i = 0; i < effects.count; ++i) types.push_back(effects[i]->getTypeId());
  return types;
}

// The texts of a menu's entries; "-" for a separator.
std::vector<std::string> entriesOf(const QMenu& menu) {
  std::vector<std::string> texts;
  for (QAction* action : menu.actions())
    texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  return texts;
}

// build() is not called in setup, so each test picks build() or buildWithLayer() and can first
// write preferences or preset files the start-up will see.
class EffectPresetCommandsTest : public MainWindowTest {
 protected:
  // The window with one document whose new layer is current.
  void buildWithLayer() {
    build();
    document = window->documents->addNewDocument(32, 32);
    document->addNewBitmapLayer(false);
    // The commands act on the current layer in the tree, so the new bitmap layer, not the master,
    // must be current here.
    layer = document->currentLayerInTree();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer, &document->master);
    window->refreshPanels();
  }
  // The old window is destroyed before the new one is built, so the next start sees only what the
  // first left on disk and in stored settings.
  void restart() {
    window.reset();
    build();
  }
  // Ends with a slash so preset file names are appended directly.
  std::string presetsFolder() const { return dataFolder() + "/Presets/LayerFX/"; }
  std::string scratch(const std::string& name) const { return data.path(name); }
  // The work folders left in "Temp".
  int workFoldersLeft() const {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dataFolder() + "/Temp", error))
      count += entry.path().filename().string().rfind("TEMP_", 0) == 0;
    return count;
  }
  // A preset of the given effect elements (type ids), written as the
  // program writes presets.
  void writePreset(const std::string& path, const std::vector<std::string>& types) {
    // Starts from the program's own empty preset document (version 7) and adds effect elements
    // under its first child, the layereffects element; every archive gets its own numbered work
    // folder.
    XmlNode document = effectPresetDocument(GrowArray<ImageEffect*>(), 7);
    for (const std::string& type : types)
      document.children[0].children.push_back(
          xmlElement("effect", {{"enabled", "1"}, {"type", type}, {"version", "1"}}));
    const std::string work = scratch("preset-work-" + std::to_string(++presetsMade));
    fs::create_directories(work);
    ASSERT_TRUE(writeEffectPresetArchive({document}, work, path));
  }
  void importFile(const std::string& path) {
    // Imports straight from a path, without any open dialog.
    window->importLayerEffectsFile(GrowString(path.c_str()));
  }
  void exportTo(const std::string& path, bool toPresetsFolder = false) {
    // The answer is queued before the command because the save dialog takes the next queued path;
    // with none queued the dialog counts as cancelled. toPresetsFolder selects the variant whose
    // dialog starts in the presets folder.
    prompts->pathAnswers.push_back(path);
    window->exportLayerEffects(toPresetsFolder);
  }

  AppDocument* document = nullptr;
  DocumentLayer* layer = nullptr;
  int presetsMade = 0;
};

using EffectPresetMenusTest = EffectPresetCommandsTest;
using EffectPresetSeedingTest = EffectPresetCommandsTest;

// Outline is type 3, Mirror 5 and Glow 19; the 0.5 opacity on Mirror shows that parameter values
// survive export and import.
TEST_F(EffectPresetCommandsTest, ExportThenImportAppendsInFileOrderAsOneUndoStep) {
  buildWithLayer();
  auto* outline = new ImageEffectOutline(true);
  auto* mirror = new ImageEffectMirror(true);
  mirror->getParamPointerAtFrame("opacity", 0)->setDoubleVal(0.5);
  layer->effects.add(outline);
  layer->effects.add(mirror);
  exportTo(scratch("Look.qbfx"));
  ASSERT_TRUE(fs::exists(scratch("Look.qbfx")));
  EXPECT_TRUE(prompts->asked == std::vector<std::string>{"saveFile: Export Layer Effects"});

  // Onto another layer that already has an effect: appended after it.
  document->addNewBitmapLayer(false);
  DocumentLayer* target = document->currentLayerInTree();
  ASSERT_NE(target, layer);
  target->effects.add(new ImageEffectGlow(true));
  // Counted before the import so the check below proves the two appended effects make exactly one
  // undo step.
  const int stepsBefore = document->history.undoList.count;
  importFile(scratch("Look.qbfx"));
  // Appended after the Glow already there, in the file's order.
  EXPECT_EQ(typesOf(target->effects), (std::vector<int>{19, 3, 5}));
  EXPECT_EQ(target->effects[2]->getParamAtFrameByName("opacity", 0).getDoubleVal(), 0.5);
  EXPECT_EQ(document->history.undoList.count, stepsBefore + 1);
  EXPECT_EQ(typesOf(layer->effects), (std::vector<int>{3, 5}));
  EXPECT_EQ(workFoldersLeft(), 0);

  // One undo removes both imported effects together, leaving only the Glow.
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(typesOf(target->effects), (std::vector<int>{19}));

  // With the master current, both commands act on the master.
  document->setCurrentLayer(&document->master);
  importFile(scratch("Look.qbfx"));
  EXPECT_EQ(typesOf(document->master.effects), (std::vector<int>{3, 5}));
  // Set after the import, so only the export from the master can carry it into Master.qbfx.
  document->master.effects[0]->collapsed = true;  // survives the round trip
  exportTo(scratch("Master.qbfx"));
  fs::create_directories(scratch("check"));
  const auto read = readEffectPresetFile(scratch("Master.qbfx"), scratch("check"));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]->getTypeId(), 3);
  EXPECT_TRUE(read[0]->collapsed);
}

TEST_F(EffectPresetCommandsTest, EmptyAndUnknownPresetsAddNothingAndRecordNothing) {
  buildWithLayer();
  // With no effects the export still writes an archive: a version 7 root holding one empty
  // layereffects element.
  exportTo(scratch("Empty.qbfx"));
  std::vector<XmlNode> top;
  fs::create_directories(scratch("unpacked"));
  ASSERT_TRUE(readEffectPresetFile(scratch("Empty.qbfx"), scratch("unpacked")).empty());
  ASSERT_TRUE(loadXmlFile(top, scratch("unpacked/Document.xml")));
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(attributesOf(top[0]), (Attributes{{"version", "7"}}));
  ASSERT_EQ(top[0].children.size(), 1u);
  EXPECT_EQ(top[0].children[0].name, "layereffects");
  EXPECT_TRUE(top[0].children[0].children.empty());

  layer->effects.add(new ImageEffectGlow(true));
  // Types 15 and 99 stand for effects the reader does not know, so this archive yields none.
  writePreset(scratch("Unknown.qbfx"), {"15", "99"});
  writeText(scratch("Junk.qbfx"), "FILE?");
  const int stepsBefore = document->history.undoList.count;
  // No effects, only unknown types, a file that is not an archive, and no file at all: each leaves
  // the stack at {19}, records no undo step and leaves no work folder behind.
  for (const char* name : {"Empty.qbfx", "Unknown.qbfx", "Junk.qbfx", "Missing.qbfx"}) {
    SCOPED_TRACE(name);
    importFile(scratch(name));
    EXPECT_EQ(typesOf(layer->effects), (std::vector<int>{19}));
    EXPECT_EQ(document->history.undoList.count, stepsBefore);
    EXPECT_EQ(workFoldersLeft(), 0);
  }

  // An unknown type among known ones is dropped alone.
  writePreset(scratch("Mixed.qbfx"), {"3", "15", "5"});
  importFile(scratch("Mixed.qbfx"));
  EXPECT_EQ(typesOf(layer->effects), (std::vector<int>{19, 3, 5}));
  EXPECT_EQ(document->history.undoList.count, stepsBefore + 1);
}

// An empty prompt record proves neither command opened a dialog without a document.
TEST_F(EffectPresetCommandsTest, NothingHappensWithoutADocumentOrCurrentLayer) {
  build();
  writePreset(scratch("Mixed.qbfx"), {"3"});
  window->exportLayerEffects(false);
  window->importLayerEffects();
  importFile(scratch("Mixed.qbfx"));
  EXPECT_TRUE(prompts->asked.empty());
  // A new document has no current layer yet.
  AppDocument* fresh = window->documents->addNewDocument(16, 16);
  window->exportLayerEffects(true);
  importFile(scratch("Mixed.qbfx"));
  EXPECT_TRUE(prompts->asked.empty());
  EXPECT_EQ(fresh->master.effects.count, 0);
  EXPECT_EQ(fresh->history.undoList.count, 0);
}

// The remembered folders come from preferences written before the window starts.
TEST_F(EffectPresetCommandsTest, DialogsStartWhereRememberedAndRememberOnlyThePlainCommands) {
  writePreferences(
      "<LastLayerEffectsSaveDirectory type=\"string\">/saved/here/</LastLayerEffectsSaveDirectory>\n"
      "<LastLayerEffectsLoadDirectory type=\"string\">/loaded/here/</LastLayerEffectsLoadDirectory>\n");
  buildWithLayer();
  fs::create_directories(scratch("out"));

  // Cancelled: nothing written, nothing remembered, no work folder.
  window->exportLayerEffects(false);
  EXPECT_EQ(storedSetting("LastLayerEffectsSaveDirectory"), "/saved/here/");
  EXPECT_EQ(workFoldersLeft(), 0);

  exportTo(scratch("out/A.qbfx"));
  // The stored value is the chosen file's folder with a trailing slash.
  EXPECT_EQ(storedSetting("LastLayerEffectsSaveDirectory"), scratch("out") + "/");

  exportTo(presetsFolder() + "Mine.qbfx", true);
  EXPECT_TRUE(fs::exists(presetsFolder() + "Mine.qbfx"));
  EXPECT_EQ(storedSetting("LastLayerEffectsSaveDirectory"), scratch("out") + "/");
  // Both plain exports start at the stored folder, since the first was cancelled and the second
  // reads the setting before changing it; the presets-folder export starts at a default file name
  // in the presets folder.
  EXPECT_EQ(prompts->saveStartPaths, (std::vector<std::string>{"/saved/here/", "/saved/here/",
                                                           presetsFolder() + "Effect.qbfx"}));

  // "Import Layer Effects...": cancelled, then chosen.
  prompts->openFolders.clear();
  prompts->asked.clear();
  window->importLayerEffects();
  EXPECT_EQ(storedSetting("LastLayerEffectsLoadDirectory"), "/loaded/here/");
  prompts->pathAnswers.push_back(scratch("out/A.qbfx"));
  window->importLayerEffects();
  EXPECT_EQ(storedSetting("LastLayerEffectsLoadDirectory"), scratch("out") + "/");
  EXPECT_EQ(prompts->openFolders, (std::vector<std::string>{"/loaded/here/", "/loaded/here/"}));
  EXPECT_EQ(prompts->asked,
            (std::vector<std::string>{"openFile: Import File", "openFile: Import File"}));

  // A preset entry imports without touching the setting.
  layer->effects.add(new ImageEffectGlow(true));
  exportTo(presetsFolder() + "Glowing.qbfx", true);
  QMenu menu;
  window->rebuildEffectPresetsMenu(&menu);
  QAction* entry = nullptr;
  for (QAction* action : menu.actions())
    if (action->text() == "Glowing") entry = action;
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  EXPECT_EQ(typesOf(layer->effects), (std::vector<int>{19, 19}));
  EXPECT_EQ(storedSetting("LastLayerEffectsLoadDirectory"), scratch("out") + "/");
}

// The target's parent folder does not exist and the export must not create it.
TEST_F(EffectPresetCommandsTest, AFailedExportSaysSoAndLeavesFilesAlone) {
  buildWithLayer();
  layer->effects.add(new ImageEffectGlow(true));
  exportTo(scratch("missing/Look.qbfx"));
  EXPECT_FALSE(fs::exists(scratch("missing")));
  EXPECT_EQ(prompts->asked, (std::vector<std::string>{"saveFile: Export Layer Effects",
                                                      "message: Cannot save the layer effects file."}));
  EXPECT_EQ(workFoldersLeft(), 0);

  // A folder standing at the target: the pack cannot replace it.
  fs::create_directories(scratch("Taken.qbfx/inside"));
  writeText(scratch("Taken.qbfx/inside/file"), "kept");
  exportTo(scratch("Taken.qbfx"));
  EXPECT_EQ(readText(scratch("Taken.qbfx/inside/file")), "kept");
  EXPECT_EQ(prompts->asked.back(), "message: Cannot save the layer effects file.");
}

TEST_F(EffectPresetMenusTest, BothMenusListThePresetsInByteOrderThenTheFixedEntries) {
  build();
  // Cleared first so only the files written below are listed.
  fs::remove_all(presetsFolder());
  fs::create_directories(presetsFolder() + "Sub.qbfx.d");
  // A folder, a bare ".qbfx", a dot-leading name, an upper-case extension and a .txt file must all
  // stay off the menu.
  for (const char* name : {"Zebra.qbfx", "apple.qbfx", "Glow.qbfx", "glow.QBFX", ".qbfx",
                           ".hidden.qbfx", "a.b.qbfx", "readme.txt"})
    writeText(presetsFolder() + name, "x");
  QMenu file;
  QMenu addEffect;
  file.addAction("left over");
  for (QMenu* menu : {&file, &addEffect}) {
    window->rebuildEffectPresetsMenu(menu);
    // Calling twice and starting from a menu with a stray entry show the menu is rebuilt, not
    // appended to.
    window->rebuildEffectPresetsMenu(menu);  // refilled, not appended to
    // Byte order puts upper case before lower case, and "a.b" before "apple" because '.' sorts
    // below 'p'; names lose only their final ".qbfx".
    EXPECT_EQ(entriesOf(*menu),
              (std::vector<std::string>{"Glow", "Zebra", "a.b", "apple", "-",
                                        "Save Current To Presets", "Reveal Presets Folder"}));
    for (QAction* action : menu->actions()) EXPECT_TRUE(action->shortcut().isEmpty());
  }

  // With the whole Presets folder gone the menu keeps just the separator and the two fixed
  // entries.
  fs::remove_all(dataFolder() + "/Presets");
  window->rebuildEffectPresetsMenu(&file);
  EXPECT_EQ(entriesOf(file), (std::vector<std::string>{"-", "Save Current To Presets",
                                                       "Reveal Presets Folder"}));
}

TEST_F(EffectPresetMenusTest, SaveCurrentAndRevealFromTheMenu) {
  // A data folder whose path holds characters that mean something in URLs.
  const std::string odd = scratch("odd #1 ?x %41");
  fs::create_directories(odd);
  // Set before the window is built, since the presets folder is derived from this data home plus
  // the application identifier.
  setenv("XDG_DATA_HOME", odd.c_str(), 1);
  buildWithLayer();
  const std::string folder = odd + "/" + kApplicationIdentifier + "/Presets/LayerFX/";
  EXPECT_EQ(std::string(qtMainAppWindow::effectPresetsFolder().getCString()), folder);
  QMenu menu;
  window->rebuildEffectPresetsMenu(&menu);
  const QList<QAction*> actions = menu.actions();
  ASSERT_GE(actions.size(), 2);

  prompts->pathAnswers.push_back(folder + "Saved.qbfx");
  // The second-last entry is "Save Current To Presets", whose dialog starts in the presets folder.
  actions[actions.size() - 2]->trigger();
  EXPECT_EQ(prompts->saveStartPaths, (std::vector<std::string>{folder + "Effect.qbfx"}));
  EXPECT_TRUE(fs::exists(folder + "Saved.qbfx"));

  UrlReceiver receiver;
  // File URLs go to the receiver's setSource slot instead of the desktop; the handler is removed
  // again right after the trigger.
  QDesktopServices::setUrlHandler("file", &receiver, "setSource");
  testing::internal::CaptureStdout();
  actions.back()->trigger();
  const std::string printed = testing::internal::GetCapturedStdout();
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(receiver.urls.size(), 1u);
  EXPECT_EQ(receiver.urls[0].toLocalFile().toStdString(), folder);
  // No fragment or query shows '#' and '?' stayed part of the path.
  EXPECT_TRUE(receiver.urls[0].fragment().isEmpty());
  EXPECT_TRUE(receiver.urls[0].query().isEmpty());
  EXPECT_EQ(printed, "triggered fx preset, prefs at " + folder + "\n");
}

// The built-in presets as the program carries them.
std::string builtIn(const std::string& name) {
  // The copy in the source tree, against which seeded files are compared byte for byte.
  return readText(sourceFolder() + "/resources/presets/" + name);
}

// The "copying in preset" lines of what was printed.
std::vector<std::string> copyLines(const std::string& printed) {
  std::vector<std::string> lines;
  size_t at = 0;
  // Each match is taken up to its newline; a final line without one runs to the end, and the next
  // search from npos finds nothing, ending the loop.
  while ((at = printed.find("copying in preset ", at)) != std::string::npos) {
    const size_t end = printed.find('\n', at);
    lines.push_back(printed.substr(at, end - at));
    at = end;
  }
  return lines;
}

TEST_F(EffectPresetSeedingTest, FirstStartSeedsLaterStartsOnlyWhenTheFolderIsGone) {
  testing::internal::CaptureStdout();
  build();
  std::string printed = testing::internal::GetCapturedStdout();
  std::vector<std::string> expected;
  for (const std::string& name : kBuiltInNames)
    expected.push_back("copying in preset " + presetsFolder() + name);
  EXPECT_EQ(copyLines(printed), expected);
  // The setting records that seeding has run.
  EXPECT_EQ(storedSetting("FXPresetsVersion"), "1");
  for (const std::string& name : kBuiltInNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readText(presetsFolder() + name), builtIn(name));
    // Seeded files are readable by everyone and writable only by the owner.
    EXPECT_EQ(fs::status(presetsFolder() + name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
  }

  // One missing preset alone must not trigger seeding again on the next start.
  fs::remove(presetsFolder() + "Flame.qbfx");
  testing::internal::CaptureStdout();
  restart();
  printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(copyLines(printed).empty());
  EXPECT_FALSE(fs::exists(presetsFolder() + "Flame.qbfx"));

  // With the whole folder gone, the next start copies all ten again in the same order.
  fs::remove_all(presetsFolder());
  testing::internal::CaptureStdout();
  restart();
  printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(copyLines(printed), expected);
  for (const std::string& name : kBuiltInNames) EXPECT_TRUE(fs::exists(presetsFolder() + name));
}

TEST_F(EffectPresetSeedingTest, AnOldSettingsFileKeepsPresetsTheUserChanged) {
  // Preferences with only a version entry and no FXPresetsVersion, as from an older program, so
  // seeding runs over files already present.
  writePreferences("<PreferencesVersion type=\"int\">1</PreferencesVersion>\n");
  fs::create_directories(presetsFolder() + "Flame.qbfx");
  writeText(presetsFolder() + "Lake Mirror.qbfx", "edited");
  testing::internal::CaptureStdout();
  build();
  const std::string printed = testing::internal::GetCapturedStdout();
  // The folder at "Flame.qbfx" makes that copy fail and stays as it was.
  EXPECT_EQ(copyLines(printed).size(), 9u);
  // A file already present with other content keeps it, while a missing one below is copied in.
  EXPECT_EQ(readText(presetsFolder() + "Lake Mirror.qbfx"), "edited");
  EXPECT_TRUE(fs::is_directory(presetsFolder() + "Flame.qbfx"));
  EXPECT_EQ(readText(presetsFolder() + "Sunset Gradient.qbfx"), builtIn("Sunset Gradient.qbfx"));
  EXPECT_EQ(storedSetting("FXPresetsVersion"), "1");
}

TEST_F(EffectPresetSeedingTest, EveryBuiltInPresetImportsWhole) {
  buildWithLayer();
  // Aligned by index with kBuiltInNames; "Electric Glow", for instance, imports Outline then Glow.
  const std::vector<std::vector<int>> types = {{22}, {26}, {11}, {11},     {3, 19},
                                               {13, 19}, {5}, {26}, {26}, {16}};
  for (size_t i = 0; i < kBuiltInNames.size(); ++i) {
    SCOPED_TRACE(kBuiltInNames[i]);
    // The list holds pointers, so each effect is deleted before clear empties it, and each preset
    // is imported onto an empty layer.
    for (int k = 0; k < layer->effects.count; ++k) delete layer->effects[k];
    layer->effects.clear();
    importFile(presetsFolder() + kBuiltInNames[i]);
    EXPECT_EQ(typesOf(layer->effects), types[i]);
  }
}

}  // namespace
