/*
 * Tests the main window's menu bar and keyboard handling: the full table of menu entries, the
 * members that must point at them, where submenus are parented, initial checks taken from stored
 * preferences, and the effect of tool, dropper, Escape, Delete and colour keys. describeMenuBar
 * walks the bar recursively into one text line per entry, and findEntry finds an entry by its text
 * anywhere under the bar. Keys are sent either as real key clicks to the focused widget of an
 * active window, so shortcuts fire, or straight to keyPressEvent to read the accepted flag the
 * handler leaves. RecordingTool from the fixture stands in as the current tool where a test needs
 * to see what the window asked of it.
 */
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtPaintTool.h"
#include "interface/canvas/qtShapesTool.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"

namespace {

// One line per menu entry: the path of menus to it and its text, then its
// shortcut in portable text and its check state ("-" when not checkable,
// "checkable" for the scheme entries, whose state is the colour-management
// scheme's and is checked on its own). Separators are "---"; a submenu's
// entries follow its own line.
void describeMenu(const QMenu* menu, const std::string& path, std::vector<std::string>& lines,
                  const std::vector<QAction*>& schemes) {
  // Walks the menu's actions in display order; the walk's order is what the expected table below
  // relies on.
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      lines.push_back(path + "---");
      continue;
    }
    const std::string text = action->text().toStdString();
    // Colour-management scheme entries get "checkable" instead of on/off, so the table does not
    // depend on the scheme chosen.
    const bool scheme = std::find(schemes.begin(), schemes.end(), action) != schemes.end();
    const std::string check = !action->isCheckable() ? "-"
                              : scheme               ? "checkable"
                              : action->isChecked()  ? "on"
                                                     : "off";
    // Shortcuts are written in portable text so the table reads the same on every platform
    // ("Ctrl+Z", not a platform symbol).
    lines.push_back(path + text + " | " +
                    action->shortcut().toString(QKeySequence::PortableText).toStdString() +
                    " | " + check);
    // A submenu's entries follow directly after its own line, prefixed with the path to it.
    if (action->menu() != nullptr)
      describeMenu(action->menu(), path + text + " > ", lines, schemes);
  }
}

// Each top-level menu gets a bare title line, then its entries prefixed "Title > ".
std::vector<std::string> describeMenuBar(QMenuBar* bar, const std::vector<QAction*>& schemes) {
  std::vector<std::string> lines;
  for (const QAction* top : bar->actions()) {
    lines.push_back(top->text().toStdString());
    describeMenu(top->menu(), top->text().toStdString() + " > ", lines, schemes);
  }
  return lines;
}

// findChildren searches recursively, so submenus are included, and the first action in child order
// with the exact text wins; menus with no Qt parent are not searched.
QAction* findEntry(QMenuBar* bar, const QString& text) {
  for (QAction* action : bar->findChildren<QAction*>()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

class MenusAndKeysTest : public qbtest::MainWindowTest {
 protected:
  // Builds the window and makes it the active one, so that key clicks reach
  // the shortcuts; keys are sent to the focused widget.
  void buildActive() {
    // Activation is awaited because key clicks reach the window's shortcuts only while it is
    // active.
    build();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // Falls back to the window when nothing has focus, so key() always has a target.
  QWidget* focused() const {
    QWidget* widget = QApplication::focusWidget();
    return widget != nullptr ? widget : window.get();
  }
  void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), code, modifiers);
  }
  // The key handler alone, with the accepted flag it leaves.
  bool handlerAccepts(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      bool acceptedBefore = true) {
    // Calls keyPressEvent directly with a chosen starting accepted flag, so a test can tell
    // whether the handler set, cleared or left it.
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    event.setAccepted(acceptedBefore);
    window->keyPressEvent(&event);
    return event.isAccepted();
  }
  qtToolManager* tools() const { return window->canvas->toolManager; }
  void showDropper() {
    // An 8x8 screen image and mouse tracking stand for a dropper in progress; expectDropperEnded
    // checks that all three are undone.
    window->colorDropper->screenImage = QImage(8, 8, QImage::Format_ARGB32);
    window->colorDropper->show();
    window->setMouseTracking(true);
  }
  void expectDropperEnded() {
    EXPECT_FALSE(window->colorDropper->isVisible());
    EXPECT_TRUE(window->colorDropper->screenImage.isNull());
    EXPECT_FALSE(window->hasMouseTracking());
  }
};

using MenuTableTest = MenusAndKeysTest;
using ToolKeysTest = MenusAndKeysTest;
using WindowKeysTest = MenusAndKeysTest;

// The expected table is built from an empty data folder, so every check state shown is the
// default.
TEST_F(MenuTableTest, AnEmptySettingsFileGivesTheWholeTable) {
  build();
  const std::vector<std::string> expected = {
      "File",
      "File > New Window |  | -",
      "File > New Project... | Ctrl+N | -",
      "File > Open... | Ctrl+O | -",
      "File > Open Recent |  | -",
      "File > Import Image/SVG... | Ctrl+I | -",
      "File > Import Sprite Sheet... |  | -",
      "File > ---",
      "File > Save Project | Ctrl+S | -",
      "File > Save Project As... | Ctrl+Shift+S | -",
      "File > Export Project Template... |  | -",
      "File > Export... | Ctrl+E | -",
      "File > Export Selected... | Ctrl+Shift+E | -",
      "File > ---",
      "File > Import Layer Effects... |  | -",
      "File > Export Layer Effects... |  | -",
      "File > Effects Presets |  | -",
      "File > ---",
      "File > Start/Stop Time-Lapse Recording |  | -",
      "File > Time-Lapse Recording Settings... |  | -",
      "File > ---",
      "File > Quit | Ctrl+Q | -",
      "Edit",
      "Edit > Undo | Ctrl+Z | -",
      "Edit > Redo | Ctrl+Shift+Z | -",
      "Edit > ---",
      "Edit > New Pixel Layer (Hi-Resolution) |  | -",
      "Edit > New Pixel Layer (Pixelized Resolution) |  | -",
      "Edit > New Vector Layer |  | -",
      "Edit > ---",
      "Edit > Copy | Ctrl+C | -",
      "Edit > Paste | Ctrl+V | -",
      "Edit > Paste Layer Effects (Replace) | Ctrl+Shift+V | -",
      "Edit > Paste Layer Effects (Add) |  | -",
      "Edit > Paste Layer Transform | Alt+Shift+V | -",
      "Edit > Duplicate Layer | Ctrl+D | -",
      "Edit > Delete Layer | Ctrl+Del | -",
      "Edit > ---",
      "Edit > Flip Layer Horizontal |  | -",
      "Edit > Flip Layer Vertical |  | -",
      "Edit > ---",
      "Edit > Resize Project... |  | -",
      "Edit > Bake Project Resolution |  | -",
      "Edit > Bake Project Resolution And Effects |  | -",
      "Edit > Bake Layer Resolution |  | -",
      "Edit > Bake Layer Resolution And Effects |  | -",
      "Edit > Bake Layer Transform |  | -",
      "Edit > ---",
      "Edit > Color Management |  | -",
      "Edit > Color Management > No Color Management |  | checkable",
      "Edit > Color Management > Work in sRGB |  | checkable",
      "Edit > Color Management > Convert to sRGB on Export |  | checkable",
      "Edit > Color Management > Work in Adobe RGB |  | checkable",
      "Edit > Color Management > Convert to Adobe RGB on Export |  | checkable",
      "Edit > Color Management > ---",
      "Edit > Color Management > Convert GIFs to sRGB on Export |  | on",
      "Edit > ---",
      "Edit > Edit Keyboard Shortcuts... |  | -",
      "Tools",
      "Tools > Select Tool | V | -",
      "Tools > Area Select Tool |  | -",
      "Tools > Transform Tool | T | -",
      "Tools > Pencil Tool | P | -",
      "Tools > Brush Tool | B | -",
      "Tools > Masked Brush Tool | Shift+B | -",
      "Tools > Fill Tool | F | -",
      "Tools > Shape Tool | M | -",
      "Tools > Erase Tool | E | -",
      "Tools > Curve Tool | A | -",
      "Tools > Color Picker | I | -",
      "Tools > ---",
      "Tools > Increase Brush Radius | ] | -",
      "Tools > Decrease Brush Radius | [ | -",
      "Tools > ---",
      "Tools > Add Current Color To Palette | C | -",
      "Tools > Remove Current Color From Palette | Shift+C | -",
      "Tools > Next Palette Color | Down | -",
      "Tools > Previous Palette Color | Up | -",
      "Tools > Make Palette Gradient |  | -",
      "Tools > Add All Document Colors To Palette |  | -",
      "Tools > Auto Sort Palette |  | -",
      "Tools > Clear Palette |  | -",
      "Tools > ---",
      "Tools > Export Color Palette... |  | -",
      "Tools > Import Color Palette... |  | -",
      "View",
      "View > Show Animation Timeline | Shift+Space | on",
      "View > Show Preview Window | Space | -",
      "View > Keep Preview Window In Front |  | on",
      "View > ---",
      "View > Toggle Pixel Preview | / | -",
      "View > Zoom To 100% | 1 | -",
      "View > Zoom To 200% | 2 | -",
      "View > Zoom To 400% | 3 | -",
      "View > Zoom To 800% | 4 | -",
      "View > Zoom To Fit | 9 | -",
      "View > Zoom In | Ctrl+= | -",
      "View > Zoom Out | Ctrl+- | -",
      "View > ---",
      "View > Tile Horizontal |  | off",
      "View > Tile Vertical |  | off",
      "View > ---",
      "View > Toggle Reference Images | . | -",
      "View > Draw Reference Images Above |  | off",
      "View > Draw Reference Images Below |  | on",
      "View > ---",
      "View > Grid Appearance... |  | -",
      "Animation",
      "Animation > Next Frame | Right | -",
      "Animation > Previous Frame | Left | -",
      "Animation > ---",
      "Animation > Show Onion Skin |  | off",
      "Animation > Onion Skin Options |  | -",
      "Animation > Onion Skin Options > Colorize Onion Skin |  | off",
      "Animation > Onion Skin Options > ---",
      "Animation > Onion Skin Options > Draw 0 Before |  | off",
      "Animation > Onion Skin Options > Draw 1 Before |  | on",
      "Animation > Onion Skin Options > Draw 2 Before |  | off",
      "Animation > Onion Skin Options > ---",
      "Animation > Onion Skin Options > Draw 0 After |  | off",
      "Animation > Onion Skin Options > Draw 1 After |  | on",
      "Animation > Onion Skin Options > Draw 2 After |  | off",
      "Help",
      "Help > How-To Website |  | -",
      "Help > Sample Files |  | -",
      "Help > Send Feedback |  | -",
  };
  const std::vector<std::string> actual = describeMenuBar(window->menuBar(), window->colorManagementActions);
  EXPECT_EQ(actual, expected);
  // Reports the first differing line by index, where "(none)" marks a side that ran out, since the
  // whole-vector failure is hard to read.
  for (size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
    const std::string a = i < actual.size() ? actual[i] : "(none)";
    const std::string e = i < expected.size() ? expected[i] : "(none)";
    if (a != e) {
      ADD_FAILURE() << "first difference at line " << i << ": got \"" << a << "\", want \"" << e
                    << "\"";
      break;
    }
  }
  // Building writes the GIF conversion default (1) into preferences.
  EXPECT_EQ(window->preferences.getInt("ConvertGifsToSrgbOnExport", -1, false), 1);
}

// The window's action members must be the very entries in the menu bar, not copies with the same
// text.
TEST_F(MenuTableTest, MembersKeepTheirEntriesAndSubmenusBelongToTheirMenus) {
  build();
  qtMainAppWindow& w = *window;
  const struct {
    QAction* action;
    const char* text;
  } kept[] = {
      {w.togglePixelPreviewAction, "Toggle Pixel Preview"},
      {w.transformToolAction, "Transform Tool"},
      {w.fillToolAction, "Fill Tool"},
      {w.shapeToolAction, "Shape Tool"},
      {w.areaSelectToolAction, "Area Select Tool"},
      {w.brushToolAction, "Brush Tool"},
      {w.maskedBrushToolAction, "Masked Brush Tool"},
      {w.pencilToolAction, "Pencil Tool"},
      {w.eraseToolAction, "Erase Tool"},
      {w.selectToolAction, "Select Tool"},
      {w.colorPickerAction, "Color Picker"},
      {w.curveToolAction, "Curve Tool"},
      {w.tileHorizontalAction, "Tile Horizontal"},
      {w.tileVerticalAction, "Tile Vertical"},
      {w.showOnionSkinAction, "Show Onion Skin"},
      {w.colorizeOnionSkinAction, "Colorize Onion Skin"},
      {w.onionBeforeActions[0], "Draw 0 Before"},
      {w.onionBeforeActions[1], "Draw 1 Before"},
      {w.onionBeforeActions[2], "Draw 2 Before"},
      {w.onionAfterActions[0], "Draw 0 After"},
      {w.onionAfterActions[1], "Draw 1 After"},
      {w.onionAfterActions[2], "Draw 2 After"},
      {w.toggleReferenceImagesAction, "Toggle Reference Images"},
      {w.referenceImagesAboveAction, "Draw Reference Images Above"},
      {w.referenceImagesBelowAction, "Draw Reference Images Below"},
      {w.convertGifsToSrgbAction, "Convert GIFs to sRGB on Export"},
      {w.openRecentMenu->menuAction(), "Open Recent"},
  };
  for (const auto& entry : kept) {
    ASSERT_NE(entry.action, nullptr) << entry.text;
    EXPECT_EQ(entry.action, findEntry(w.menuBar(), QString::fromUtf8(entry.text))) << entry.text;
  }
  const char* const schemes[] = {"No Color Management", "Work in sRGB",
                                 "Convert to sRGB on Export", "Work in Adobe RGB",
                                 "Convert to Adobe RGB on Export"};
  // The five scheme actions must be in this order.
  ASSERT_EQ(w.colorManagementActions.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.colorManagementActions[i]->text(), schemes[i]);

  // The three submenus are Qt children of their menus; the two "Effects
  // Presets" menus are children of nothing.
  const QList<QAction*> menus = w.menuBar()->actions();
  // Menus in bar order: 0 File, 1 Edit, 4 Animation (see the table above).
  ASSERT_EQ(menus.size(), 6);
  // Direct children only, so nested submenus are not counted twice.
  const auto childTitles = [](const QAction* top) {
    QStringList titles;
    for (const QMenu* child : top->menu()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
      titles << child->title();
    return titles;
  };
  EXPECT_EQ(childTitles(menus[0]), QStringList{"Open Recent"});
  EXPECT_EQ(childTitles(menus[1]), QStringList{"Color Management"});
  EXPECT_EQ(childTitles(menus[4]), QStringList{"Onion Skin Options"});
  QMenu* filePresets = w.fileEffectsPresetsMenu.get();
  QMenu* panelPresets = w.panelEffectsPresetsMenu.get();
  ASSERT_NE(filePresets, nullptr);
  ASSERT_NE(panelPresets, nullptr);
  EXPECT_NE(filePresets, panelPresets);
  // Both presets menus have no Qt parent, which is why findEntry cannot see them.
  EXPECT_EQ(filePresets->parent(), nullptr);
  EXPECT_EQ(panelPresets->parent(), nullptr);
  EXPECT_EQ(findEntry(w.menuBar(), "Effects Presets"), nullptr);
  EXPECT_EQ(findEntry(w.menuBar(), "Export Layer Effects...")->menu(), nullptr);
  const QList<QAction*> fileEntries = menus[0]->menu()->actions();
  // The File menu's presets entry sits right after "Export Layer Effects...", found by position
  // since findEntry cannot reach it.
  const int exportEffects = fileEntries.indexOf(findEntry(w.menuBar(), "Export Layer Effects..."));
  ASSERT_GE(exportEffects, 0);
  EXPECT_EQ(fileEntries.value(exportEffects + 1)->menu(), filePresets);

  // The panel's "Add Effect" menu: the presets, a separator, then its own
  // effect entries.
  const QList<QAction*> addEffect = w.layerEffectsWindow->addEffectMenu->actions();
  // The panel's menu starts with its own presets menu and a separator before the effect entries,
  // which are plain actions.
  ASSERT_GE(addEffect.size(), 3);
  EXPECT_EQ(addEffect[0]->menu(), panelPresets);
  EXPECT_EQ(addEffect[0]->text(), "Effects Presets");
  EXPECT_TRUE(addEffect[1]->isSeparator());
  EXPECT_FALSE(addEffect[2]->isSeparator());
  EXPECT_EQ(addEffect[2]->menu(), nullptr);
}

// Each case writes its own preferences before building: a stored 5 is rewritten as 1, 0 stays 0,
// OnionBeforeFrames 7 checks "Draw 2 Before" and -3 checks "Draw 0", and the after-frames always
// stay at 1.
TEST_F(MenuTableTest, StoredSettingsSetTheInitialChecks) {
  const struct {
    const char* entries;
    int storedGifs;      // "ConvertGifsToSrgbOnExport" after the build
    bool gifsChecked;
    int onionBefore;     // the one checked "Draw k Before"
  } cases[] = {
      {"<ConvertGifsToSrgbOnExport type=\"int\">5</ConvertGifsToSrgbOnExport>\n", 1, true, 1},
      {"<ConvertGifsToSrgbOnExport type=\"int\">0</ConvertGifsToSrgbOnExport>\n", 0, false, 1},
      {"<OnionBeforeFrames type=\"int\">7</OnionBeforeFrames>\n", 1, true, 2},
      {"<OnionBeforeFrames type=\"int\">-3</OnionBeforeFrames>\n"
       "<ShowTimeline type=\"bool\">0</ShowTimeline>\n"
       "<PreviewWindowOnTop type=\"bool\">0</PreviewWindowOnTop>\n"
       "<RecolorOnionSkin type=\"bool\">1</RecolorOnionSkin>\n",
       1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    writePreferences(c.entries);
    build();
    EXPECT_EQ(window->preferences.getInt("ConvertGifsToSrgbOnExport", -1, false), c.storedGifs);
    EXPECT_EQ(window->convertGifsToSrgbAction->isChecked(), c.gifsChecked);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(window->onionBeforeActions[k]->isChecked(), k == c.onionBefore) << k;
      EXPECT_EQ(window->onionAfterActions[k]->isChecked(), k == 1) << k;
    }
    // Only the fourth case also turns off the timeline and preview-on-top and turns on onion
    // recolouring.
    const bool lastCase = &c == &cases[3];
    EXPECT_EQ(findEntry(window->menuBar(), "Show Animation Timeline")->isChecked(), !lastCase);
    EXPECT_EQ(findEntry(window->menuBar(), "Keep Preview Window In Front")->isChecked(),
              !lastCase);
    EXPECT_EQ(window->previewWindowOnTop, !lastCase);
    EXPECT_EQ(window->colorizeOnionSkinAction->isChecked(), lastCase);
    // The window is destroyed each round so the next build reads the newly written preferences
    // file.
    window.reset();
  }
}

TEST_F(MenuTableTest, TheCanvasHasTheKeyboardFocus) {
  buildActive();
  EXPECT_EQ(QApplication::focusWidget(), window->canvas);
}

// Each case picks a tool by its shortcut key, or by triggering the action for Area Select, which
// has no shortcut.
TEST_F(ToolKeysTest, ToolEntriesMarkTheirButtonAndChooseTheirTool) {
  buildActive();
  qtToolsWindow* panel = window->toolsWindow;
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QAction* action;  // for the entry without a shortcut
    qtImageButton* button;
    int index;
  } cases[] = {
      {Qt::Key_T, Qt::NoModifier, nullptr, panel->transformButton, CANVAS_TOOL_TRANSFORM},
      {Qt::Key_P, Qt::NoModifier, nullptr, panel->pencilButton, CANVAS_TOOL_PENCIL},
      {Qt::Key_B, Qt::NoModifier, nullptr, panel->brushButton, CANVAS_TOOL_BRUSH},
      {Qt::Key_B, Qt::ShiftModifier, nullptr, panel->maskedBrushButton,
       CANVAS_TOOL_MASKED_BRUSH},
      {Qt::Key_F, Qt::NoModifier, nullptr, panel->fillButton, CANVAS_TOOL_FILL},
      {Qt::Key_M, Qt::NoModifier, nullptr, panel->shapesButton, CANVAS_TOOL_SHAPES},
      {Qt::Key_E, Qt::NoModifier, nullptr, panel->eraseButton, CANVAS_TOOL_ERASE},
      {Qt::Key_A, Qt::NoModifier, nullptr, panel->curveButton, CANVAS_TOOL_CURVE},
      {Qt::Key_unknown, Qt::NoModifier, window->areaSelectToolAction, panel->areaSelectButton,
       CANVAS_TOOL_AREA_SELECT},
      {Qt::Key_V, Qt::NoModifier, nullptr, panel->selectButton, CANVAS_TOOL_SELECT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    if (c.action != nullptr) {
      c.action->trigger();
    } else {
      key(c.key, c.modifiers);
    }
    // Every pick must agree in three places: the canvas index, the manager's current tool, and the
    // shape mode (0 for Shapes, -1 otherwise).
    EXPECT_EQ(window->canvas->toolIndex, c.index);
    EXPECT_EQ(tools()->currentTool, tools()->toolForIndex(c.index));
    EXPECT_EQ(window->canvas->toolShapeMode, c.index == CANVAS_TOOL_SHAPES ? 0 : -1);
    // Exactly the chosen button in its group is down.
    for (int m = 0; m < c.button->group.count; ++m) {
      qtImageButton* member = c.button->group.data[m];
      EXPECT_EQ(member->down, member == c.button ? 1 : 0);
    }
  }
  // "Color Picker" changes neither the tool nor the buttons.
  key(Qt::Key_B);
  window->colorPickerAction->trigger();
  EXPECT_EQ(tools()->currentTool, tools()->toolForIndex(CANVAS_TOOL_BRUSH));
  EXPECT_EQ(panel->brushButton->down, 1);
}

TEST_F(ToolKeysTest, ShapeToolTakesTheShapeChosenInThePopup) {
  buildActive();
  qtImageButton* shapes = window->toolsWindow->shapesButton;
  qtImageButton* popup = shapes->popups.data[0];
  // Pressing the shapes button opens its popup; releasing over the popup's centre, mapped into the
  // button's coordinates, chooses buttonId 1.
  QTest::mousePress(shapes, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
  QTest::mouseRelease(shapes, Qt::LeftButton, Qt::NoModifier,
                      shapes->mapFromGlobal(popup->mapToGlobal(popup->rect().center())));
  ASSERT_EQ(shapes->buttonId, 1);
  window->selectToolAction->trigger();
  ASSERT_EQ(tools()->currentTool, tools()->pointerTool);
  // The popup may have taken activation, so the window is made active again and the canvas focused
  // before M is sent.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->canvas->setFocus();
  key(Qt::Key_M);
  EXPECT_EQ(tools()->currentTool, tools()->toolForIndex(CANVAS_TOOL_SHAPES));
  // M then uses the shape chosen in the popup (mode 1, circle), not the default 0.
  EXPECT_EQ(window->canvas->toolShapeMode, 1);
  EXPECT_EQ(tools()->shapesTool->shapeMode, qtShapesTool::SHAPE_CIRCLE);
  EXPECT_EQ(shapes->down, 1);
}

TEST_F(ToolKeysTest, BrushRadiusCommandsReachOnlyPaintTools) {
  buildActive();
  qtPaintTool* brush = tools()->brushTool;
  // Radius keys with the select tool current must change neither the brush nor the pencil, which
  // stays at its default.
  const float start = brush->toolBrush.radius;
  // The select tool is current: no radius changes.
  key(Qt::Key_BracketRight);
  key(Qt::Key_BracketLeft);
  key(Qt::Key_BracketRight);
  EXPECT_EQ(brush->toolBrush.radius, start);
  EXPECT_EQ(tools()->pencilTool->toolBrush.radius, tools()->pencilTool->defaultRadius);
  key(Qt::Key_B);
  ASSERT_EQ(tools()->currentTool, brush);
  key(Qt::Key_BracketRight);
  // ] scales the radius by 1.15; [ brings it back to the start within 1e-3.
  EXPECT_FLOAT_EQ(brush->toolBrush.radius, float(double(start) * 1.15));
  key(Qt::Key_BracketLeft);
  EXPECT_NEAR(brush->toolBrush.radius, start, 1e-3);
}

// The rename field is shown and focused by hand, as a double click would do.
TEST_F(ToolKeysTest, TypingIntoAPanelFieldKeepsOneLetterShortcutsAway) {
  buildActive();
  // The layers panel's rename field, as a double click on a row shows it.
  QLineEdit* field = window->layersWindow->renameEdit;
  field->clear();
  field->show();
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  const float radius = tools()->brushTool->toolBrush.radius;
  // "b", "v" and "[" and Shift+B are all shortcuts elsewhere, but here they must be typed as text
  // and change no tool or radius.
  QTest::keyClicks(field, "b1v[");
  QTest::keyClick(field, 'B', Qt::ShiftModifier);
  EXPECT_EQ(field->text(), "b1v[B");
  EXPECT_EQ(tools()->currentTool, tools()->pointerTool);
  EXPECT_EQ(tools()->brushTool->toolBrush.radius, radius);
}

TEST_F(WindowKeysTest, EscapeEndsTheDropperThenReachesTheTool) {
  buildActive();
  key(Qt::Key_B);
  ASSERT_EQ(tools()->currentTool, tools()->brushTool);

  // A showing dropper is ended first and the tool stays.
  showDropper();
  // With the dropper showing, Escape only ends it; the tool stays.
  key(Qt::Key_Escape);
  expectDropperEnded();
  EXPECT_EQ(tools()->currentTool, tools()->brushTool);

  // The brush without a pending line falls back to the select tool.
  key(Qt::Key_Escape);
  EXPECT_EQ(tools()->currentTool, tools()->pointerTool);
  EXPECT_EQ(window->toolsWindow->selectButton->down, 1);
  EXPECT_EQ(window->toolsWindow->brushButton->down, 0);

  // With the select tool current the key is left to others.
  EXPECT_FALSE(handlerAccepts(Qt::Key_Escape));
  EXPECT_EQ(tools()->currentTool, tools()->pointerTool);

  // A tool that used the key keeps it current, and the key is not accepted.
  qbtest::RecordingTool recorder(tools());
  tools()->setTool(&recorder);
  recorder.escapeResult = true;
  // A tool that used Escape stays current, and the flag is still cleared.
  EXPECT_FALSE(handlerAccepts(Qt::Key_Escape));
  EXPECT_EQ(recorder.escapes, 1);
  EXPECT_EQ(tools()->currentTool, &recorder);
  // One that did not falls back to the select tool.
  recorder.escapeResult = false;
  // A tool that did not use it is replaced by the select tool and the flag is set, even though it
  // came in false.
  EXPECT_TRUE(handlerAccepts(Qt::Key_Escape, Qt::NoModifier, false));
  EXPECT_EQ(recorder.escapes, 2);
  EXPECT_EQ(tools()->currentTool, tools()->pointerTool);
}

// V while the dropper shows only ends it; a second V then picks the select tool.
TEST_F(WindowKeysTest, SelectToolWhileTheDropperShowsOnlyEndsIt) {
  buildActive();
  key(Qt::Key_E);
  ASSERT_EQ(tools()->currentTool, tools()->eraseTool);
  showDropper();
  key(Qt::Key_V);
  expectDropperEnded();
  EXPECT_EQ(tools()->currentTool, tools()->eraseTool);
  EXPECT_EQ(window->toolsWindow->eraseButton->down, 1);
  key(Qt::Key_V);
  EXPECT_EQ(tools()->currentTool, tools()->pointerTool);
  EXPECT_EQ(window->toolsWindow->selectButton->down, 1);
}

TEST_F(WindowKeysTest, ShiftBChoosesTheMaskedBrushWithoutItsShortcut) {
  buildActive();
  // With the action's shortcut removed, Shift+B must still reach the masked brush through the key
  // handler, while Ctrl+Shift+B must not.
  window->maskedBrushToolAction->setShortcut(QKeySequence());
  key(Qt::Key_B, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(tools()->currentTool, tools()->pointerTool);
  key(Qt::Key_B, Qt::ShiftModifier);
  EXPECT_EQ(tools()->currentTool, tools()->maskedBrushTool);
  EXPECT_EQ(window->toolsWindow->maskedBrushButton->down, 1);
  EXPECT_EQ(window->toolsWindow->selectButton->down, 0);
}

TEST_F(WindowKeysTest, DeleteAsksTheCurrentToolWithTheCurrentDocument) {
  buildActive();
  qbtest::RecordingTool recorder(tools());
  tools()->setTool(&recorder);
  // No document: the tool is asked with none; unused, the flag stays as it
  // came.
  EXPECT_FALSE(handlerAccepts(Qt::Key_Delete, Qt::NoModifier, false));
  EXPECT_TRUE(handlerAccepts(Qt::Key_Backspace, Qt::NoModifier, true));
  // The real key click is the third ask, also with nullptr.
  key(Qt::Key_Delete);
  EXPECT_EQ(recorder.deletes, (std::vector<AppDocument*>{nullptr, nullptr, nullptr}));
  AppDocument* document = window->documents->addNewDocument(16, 16);
  recorder.deleteResult = true;
  // Backspace is routed the same as Delete; once the tool reports it used the key, the flag is set
  // and the current document is passed.
  EXPECT_TRUE(handlerAccepts(Qt::Key_Backspace, Qt::NoModifier, false));
  ASSERT_EQ(recorder.deletes.size(), 4u);
  EXPECT_EQ(recorder.deletes[3], document);
  // Puts the pointer tool back before the stack-owned recorder goes away.
  tools()->setTool(tools()->pointerTool);
}

TEST_F(WindowKeysTest, ShiftTildeRemovesTheCurrentColourFromTheDockedChooser) {
  buildActive();
  qtColorChooser* chooser = window->colorChooser;
  // The colour added last is the one removed, which the test expects to be the chooser's current
  // colour.
  chooser->addColorToPalette(LxRGBColor(10, 20, 30, 255));
  chooser->addColorToPalette(LxRGBColor(40, 50, 60, 255));
  ASSERT_EQ(chooser->palette.count, 2);
  // Tilde with another modifier, or without Shift, is left alone.
  EXPECT_FALSE(handlerAccepts(Qt::Key_AsciiTilde, Qt::ShiftModifier | Qt::ControlModifier));
  EXPECT_FALSE(handlerAccepts(Qt::Key_AsciiTilde));
  EXPECT_EQ(chooser->palette.count, 2);
  key(Qt::Key_AsciiTilde, Qt::ShiftModifier);
  ASSERT_EQ(chooser->palette.count, 1);
  EXPECT_EQ(chooser->palette.data[0], LxRGBColor(10, 20, 30, 255));
}

// Shift+Alt+V is accepted with or without Ctrl; V with Shift only, Alt only or no modifier, and X,
// are not.
TEST_F(WindowKeysTest, ShiftAltVIsTakenAlsoWithControl) {
  buildActive();
  for (Qt::KeyboardModifiers modifiers :
       {Qt::ShiftModifier | Qt::AltModifier,
        Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier}) {
    EXPECT_TRUE(handlerAccepts(Qt::Key_V, modifiers, false));
  }
  for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ShiftModifier),
                                          Qt::KeyboardModifiers(Qt::AltModifier),
                                          Qt::KeyboardModifiers(Qt::NoModifier)}) {
    EXPECT_FALSE(handlerAccepts(Qt::Key_V, modifiers));
  }
  EXPECT_FALSE(handlerAccepts(Qt::Key_X));
}

}  // namespace
