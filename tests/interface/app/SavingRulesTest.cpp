// The rules behind saving and the window's lifetime that need no window:
// the recent-files list and its labels, the close guard, the new project's
// sizes and the keyboard shortcut overrides.
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "interface/app/CloseGuard.h"
#include "interface/app/NewProjectSize.h"
#include "interface/app/PreferenceValues.h"
#include "interface/app/RecentFiles.h"
#include "interface/app/ShortcutOverrides.h"

namespace {

GrowArray<GrowString> listOf(const std::vector<std::string>& texts) {
  GrowArray<GrowString> list;
  for (const std::string& text : texts) list.add(GrowString(text.c_str()));
  return list;
}

std::vector<std::string> textsOf(const GrowArray<GrowString>& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.count; ++i) texts.push_back(list[i].getCString());
  return texts;
}

std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> texts;
  for (int i = from; i <= to; ++i) texts.push_back("/p/" + std::to_string(i) + ".qbf");
  return texts;
}

TEST(RecentFilesRule, AddingAPath) {
  const struct {
    const char* what;
    std::vector<std::string> before;
    const char* path;
    std::vector<std::string> after;
  } cases[] = {
      {"first entry", {}, "/a.qbf", {"/a.qbf"}},
      {"same path twice is listed once, at the top",
       {"/b.qbf", "/a.qbf", "/c.qbf", "/a.qbf"},
       "/a.qbf",
       {"/a.qbf", "/b.qbf", "/c.qbf"}},
      {"an eleventh drops the oldest", numbered(1, 10), "/new.qbf",
       [] {
         std::vector<std::string> v{"/new.qbf"};
         for (const std::string& s : numbered(1, 9)) v.push_back(s);
         return v;
       }()},
      {"one of ten moves up and none is dropped", numbered(1, 10), "/p/7.qbf",
       {"/p/7.qbf", "/p/1.qbf", "/p/2.qbf", "/p/3.qbf", "/p/4.qbf", "/p/5.qbf", "/p/6.qbf",
        "/p/8.qbf", "/p/9.qbf", "/p/10.qbf"}},
      {"an empty path still drops the oldest of ten", numbered(1, 10), "", numbered(1, 9)},
      {"an empty path on a short list adds nothing", {"/a.qbf"}, "", {"/a.qbf"}},
      {"empty entries stored by hand are removed", {"", "/a.qbf", ""}, "/b.qbf",
       {"/b.qbf", "/a.qbf"}},
  };
  for (const auto& c : cases) {
    GrowArray<GrowString> list = listOf(c.before);
    addRecentEntry(list, GrowString(c.path));
    EXPECT_EQ(textsOf(list), c.after) << c.what;
  }
}

TEST(RecentFilesRule, MenuLabels) {
  const struct {
    const char* path;
    const char* label;
  } cases[] = {
      // 29 characters: whole.
      {"/Users/name/Documents/a12.qbf", "/Users/name/Documents/a12.qbf"},
      // 30 characters with two separators: nothing dropped, "..." all the same.
      {"/Users/name/Documents/ab12.qbf", "/.../Users/name/Documents/ab12.qbf"},
      // The 43-character example drops three components.
      {"/Users/name/Documents/Projects/art/file.qbf", "/.../Projects/art/file.qbf"},
      // One separator only: whole, however long.
      {"/a-very-long-file-name-in-the-root-folder.qbf",
       "/a-very-long-file-name-in-the-root-folder.qbf"},
      // A relative path keeps its first component as the head.
      {"projects/2026/spring/characters/hero.qbf", "projects/.../characters/hero.qbf"},
      // Backslashes when there is no slash.
      {"C:\\Users\\name\\Documents\\Projects\\file.qbf",
       "C:\\...\\Documents\\Projects\\file.qbf"},
      // The last component alone is never cut.
      {"/a/an-extremely-long-name-of-a-project-file.qbf",
       "/.../an-extremely-long-name-of-a-project-file.qbf"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(recentFileLabel(GrowString(c.path)).getCString(), c.label) << c.path;
}

TEST(CloseGuardRule, BothKindsOfClose) {
  const struct {
    const char* what;
    bool guardBefore;
    bool spontaneous;
    int answer;
    bool asks;
    bool closes;
    bool guardAfter;
  } cases[] = {
      {"window system, Cancel", false, true, 0, true, false, false},
      {"window system, Don't Save", false, true, 1, true, true, false},
      {"window system, saved", false, true, 2, true, true, false},
      {"quit, Cancel", false, false, 0, true, false, false},
      {"quit, Don't Save", false, false, 1, true, true, true},
      {"guard set, window system", true, true, 1, false, false, false},
      {"guard set, quit", true, false, 1, false, false, false},
  };
  for (const auto& c : cases) {
    bool guard = c.guardBefore;
    int questions = 0;
    bool guardWhileAsking = false;
    const bool closes = decideClose(guard, c.spontaneous, [&]() {
      ++questions;
      guardWhileAsking = guard;
      return c.answer;
    });
    EXPECT_EQ(closes, c.closes) << c.what;
    EXPECT_EQ(questions, c.asks ? 1 : 0) << c.what;
    EXPECT_EQ(guard, c.guardAfter) << c.what;
    // A quit sets the guard before the question is put.
    if (c.asks) EXPECT_EQ(guardWhileAsking, !c.spontaneous) << c.what;
  }
}

TEST(NewProjectSizeRule, SizesFromTheDialog) {
  const struct {
    int width, height;
    float scale;
    bool valid;
    int hdWidth, hdHeight, pixelWidth, pixelHeight;
  } cases[] = {
      {32, 32, 1.0f, true, 32, 32, 32, 32},
      {32, 32, 10.0f, true, 320, 320, 32, 32},
      {3, 3, 0.5f, true, 1, 1, 1, 1},
      {1, 5, 0.5f, false, 0, 0, 0, 0},
      {0, 32, 1.0f, false, 0, 0, 0, 0},
      {32, 32, 0.0f, false, 0, 0, 0, 0},
      {7, 5, 3.3f, true, 23, 16, 6, 4},
      {2048, 2048, 1.0f, true, 2048, 2048, 2048, 2048},
      // Nothing an image may be, whatever the fields held.
      {100000, 100000, 1.0f, false, 0, 0, 0, 0},
      {32, 32, 1e30f, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const NewProjectSize size = newProjectSize(c.width, c.height, c.scale);
    const std::string what =
        std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.scale);
    EXPECT_EQ(size.valid, c.valid) << what;
    if (!c.valid) continue;
    EXPECT_EQ(size.width, c.hdWidth) << what;
    EXPECT_EQ(size.height, c.hdHeight) << what;
    EXPECT_EQ(size.pixelWidth, c.pixelWidth) << what;
    EXPECT_EQ(size.pixelHeight, c.pixelHeight) << what;
  }
}

TEST(PreferenceColorText, ThreeSixDecimalNumbersWithoutAlpha) {
  EXPECT_STREQ(colorToPreference(LxRGBColor(12, 34, 0, 255)).getCString(),
               "12.000000 34.000000 0.000000");
  EXPECT_STREQ(colorToPreference(LxRGBColor(70, 70.5f, 255, 3)).getCString(),
               "70.000000 70.500000 255.000000");
  // What is written reads back as the same colour.
  const LxRGBColor odd(1.25f, 200.75f, 99.0f, 255.0f);
  EXPECT_EQ(colorFromPreference(colorToPreference(odd)), odd);
  // Components below 16 that six decimals would move (1.9999999 would come
  // back as 2, a level up) are written in the shortest text that does not.
  const LxRGBColor picked(std::nextafter(2.0f, 0.0f), 1.0f / 3.0f, 40.1f, 255.0f);
  EXPECT_STREQ(colorToPreference(picked).getCString(), "1.9999999 0.33333334 40.099998");
  EXPECT_EQ(colorFromPreference(colorToPreference(picked)), picked);
}

// Menus as a window has them: two top menus, a submenu made with addMenu
// (a Qt child), a menu without a parent added as an entry, separators.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = new QMenu("File");
    edit = new QMenu("Edit");
    file->addAction("Open...")->setShortcut(QKeySequence("Ctrl+O"));
    recent = file->addMenu("Open Recent");
    file->addSeparator();
    file->addMenu(&presets);  // not a child: never visited
    presets.addAction("A Preset");
    recent->addAction("/some/project.qbf");
    edit->addAction("Undo")->setShortcut(QKeySequence("Ctrl+Z"));
    edit->addAction("Redo")->setShortcut(QKeySequence("Ctrl+Shift+Z"));
    brush = edit->addAction("Brush Tool");
    brush->setShortcut(QKeySequence("B"));
    // Recorded twice: the one visited last (File, under Edit on the stack) wins.
    editTwin = edit->addAction("Twin");
    fileTwin = file->addAction("Twin");
    collectCommandTable({file, edit}, actions, defaults);
  }
  void TearDown() override {
    delete file;
    delete edit;
  }

  QMenu presets{"Effects Presets"};
  QMenu* file = nullptr;
  QMenu* edit = nullptr;
  QMenu* recent = nullptr;
  QAction* brush = nullptr;
  QAction* editTwin = nullptr;
  QAction* fileTwin = nullptr;
  std::map<std::string, QAction*> actions;
  std::map<std::string, QKeySequence> defaults;

  QString shortcutOf(const char* name) {
    return actions.at(name)->shortcut().toString(QKeySequence::PortableText);
  }
};

TEST_F(CommandTableTest, RecordsTextedEntriesOfMenusAndTheirChildMenus) {
  std::vector<std::string> names;
  for (const auto& entry : actions) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"/some/project.qbf", "Brush Tool", "Effects Presets",
                                             "Open Recent", "Open...", "Redo", "Twin", "Undo"}));
  EXPECT_EQ(actions.at("Twin"), fileTwin);
  EXPECT_EQ(defaults.at("Undo"), QKeySequence("Ctrl+Z"));
  EXPECT_TRUE(defaults.at("Open Recent").isEmpty());
  EXPECT_TRUE(defaults.at("Effects Presets").isEmpty());
  EXPECT_EQ(actions.count("A Preset"), 0u);
}

TEST_F(CommandTableTest, StoredItemsApplyInOrder) {
  const struct {
    std::vector<std::string> items;
    const char* undo;
    const char* redo;
    const char* brushKey;
  } cases[] = {
      {{}, "Ctrl+Z", "Ctrl+Shift+Z", "B"},
      {{"Brush Tool|-!-|N"}, "Ctrl+Z", "Ctrl+Shift+Z", "N"},
      {{"Undo"}, "", "Ctrl+Shift+Z", "B"},
      {{"Undo|-!-|"}, "", "Ctrl+Shift+Z", "B"},
      {{"Undo|-!-|Ctrl+U|-!-|Ctrl+K"}, "Ctrl+U", "Ctrl+Shift+Z", "B"},
      {{"Redo|-!-|Ctrl+R", "Redo|-!-|Ctrl+Y"}, "Ctrl+Z", "Ctrl+Y", "B"},
      {{"Undo |-!-|Ctrl+U", "undo|-!-|Ctrl+U", "", "|-!-|Ctrl+U", "Nothing|-!-|X"},
       "Ctrl+Z", "Ctrl+Shift+Z", "B"},
      // Key texts that name no key keep the binding the command has; so
      // does one key Qt cannot read in a sequence of two.
      {{"Undo|-!-|Foo, Bar", "Redo|-!-|, ", "Brush Tool|-!-|Ctrl+Foo"}, "Ctrl+Z", "Ctrl+Shift+Z",
       "B"},
      {{"Brush Tool|-!-|N", "Brush Tool|-!-|Foo", "Undo|-!-|Ctrl+A, Foo"}, "Ctrl+Z",
       "Ctrl+Shift+Z", "N"},
      // A blank is the Space key; a comma alone is the comma key.
      {{"Undo|-!-| ", "Brush Tool|-!-|,"}, "Space", "Ctrl+Shift+Z", ","},
  };
  for (const auto& c : cases) {
    for (const auto& entry : actions) entry.second->setShortcut(defaults.at(entry.first));
    std::string what;
    for (const std::string& item : c.items) what += "[" + item + "]";
    GrowArray<GrowString> items;
    for (const std::string& item : c.items) items.add(GrowString(item.c_str()));
    applyShortcutOverrideItems(items, actions);
    EXPECT_EQ(shortcutOf("Undo"), c.undo) << what;
    EXPECT_EQ(shortcutOf("Redo"), c.redo) << what;
    EXPECT_EQ(shortcutOf("Brush Tool"), c.brushKey) << what;
  }
}

TEST_F(CommandTableTest, ItemsToStoreAreTheDifferencesInTableOrder) {
  EXPECT_EQ(shortcutOverrideItems(actions, defaults).count, 0);
  actions.at("Undo")->setShortcut(QKeySequence());
  brush->setShortcut(QKeySequence("N"));
  actions.at("Open Recent")->setShortcut(QKeySequence("Ctrl+Shift+O"));
  actions.at("Redo")->setShortcut(QKeySequence("Ctrl+Shift+Z"));  // as built in
  EXPECT_EQ(textsOf(shortcutOverrideItems(actions, defaults)),
            (std::vector<std::string>{"Brush Tool|-!-|N", "Open Recent|-!-|Ctrl+Shift+O", "Undo"}));
  // What is stored reads back as the same shortcuts.
  const GrowArray<GrowString> stored = shortcutOverrideItems(actions, defaults);
  for (const auto& entry : actions) entry.second->setShortcut(defaults.at(entry.first));
  applyShortcutOverrideItems(stored, actions);
  EXPECT_EQ(shortcutOf("Brush Tool"), "N");
  EXPECT_EQ(shortcutOf("Undo"), "");
  EXPECT_EQ(shortcutOf("Open Recent"), "Ctrl+Shift+O");
  // A command without a built-in entry is never stored.
  defaults.erase("Brush Tool");
  EXPECT_EQ(textsOf(shortcutOverrideItems(actions, defaults)),
            (std::vector<std::string>{"Open Recent|-!-|Ctrl+Shift+O", "Undo"}));
}

}  // namespace
