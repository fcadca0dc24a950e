// The main window's menu bar, the commands of the Tools menu's tool entries
// and brush radius, and the window's own key handler.
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "document/AppDocument.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"

namespace {

// The keyboard shortcut of a menu entry: none, the empty sequence set on
// purpose, a key-sequence text read as the platform writes it ("Ctrl+n";
// Ctrl is the Control key here), or a single key.
struct EntryShortcut {
  // Kind picks the field applyTo reads: text only for Text and key only for Key, with the other
  // field left at its default.
  enum Kind { None, Empty, Text, Key };
  Kind kind = None;
  const char* text = nullptr;
  Qt::Key key = Qt::Key_unknown;

  // none() makes applyTo return without calling setShortcut at all, whereas empty() calls it with
  // an empty QKeySequence, so the two kinds reach the action differently.
  static EntryShortcut none() { return {}; }
  static EntryShortcut empty() { return {Empty, nullptr, Qt::Key_unknown}; }
  // Only the pointer is kept, so the text must still exist when applyTo runs. Every call in
  // buildMenus passes a string literal.
  static EntryShortcut keys(const char* text) { return {Text, text, Qt::Key_unknown}; }
  static EntryShortcut single(Qt::Key key) { return {Key, nullptr, key}; }

  // Each of the four kinds returns from its own case, so at most one setShortcut call is made per
  // action.
  void applyTo(QAction* action) const {
    switch (kind) {
      case None:
        return;
      case Empty:
        action->setShortcut(QKeySequence());
        return;
      case Text:
        // The text is converted from UTF-8 and parsed in the platform's native form, as the struct
        // comment describes.
        action->setShortcut(QKeySequence(QString::fromUtf8(text), QKeySequence::NativeText));
        return;
      case Key:
        action->setShortcut(QKeySequence(key));
        return;
    }
  }
};

// The tool entries of "Tools" that choose a canvas tool: the entry, the
// tools panel's button it marks and the tool's CanvasToolIndex.
struct ToolEntry {
  // This is a pointer to member, so the table holds no window. toolActionTriggered reads
  // this->*action at trigger time and compares it with the sender.
  QAction* qtMainAppWindow::*action;
  // The button is looked up on toolsWindow only when the entry fires, then marked down.
  qtImageButton* qtToolsWindow::*button;
  // This index is handed to canvas->setToolByIndex, and CANVAS_TOOL_SHAPES also pulls in the
  // shapes button's id.
  int toolIndex;
};

// The colour picker has no row here, because toolActionTriggered handles it before walking the
// table. Each action member appears once, so at most one row matches.
const ToolEntry kToolEntries[] = {
    {&qtMainAppWindow::selectToolAction, &qtToolsWindow::selectButton, CANVAS_TOOL_SELECT},
    {&qtMainAppWindow::areaSelectToolAction, &qtToolsWindow::areaSelectButton,
     CANVAS_TOOL_AREA_SELECT},
    {&qtMainAppWindow::transformToolAction, &qtToolsWindow::transformButton,
     CANVAS_TOOL_TRANSFORM},
    {&qtMainAppWindow::pencilToolAction, &qtToolsWindow::pencilButton, CANVAS_TOOL_PENCIL},
    {&qtMainAppWindow::brushToolAction, &qtToolsWindow::brushButton, CANVAS_TOOL_BRUSH},
    {&qtMainAppWindow::maskedBrushToolAction, &qtToolsWindow::maskedBrushButton,
     CANVAS_TOOL_MASKED_BRUSH},
    {&qtMainAppWindow::fillToolAction, &qtToolsWindow::fillButton, CANVAS_TOOL_FILL},
    {&qtMainAppWindow::shapeToolAction, &qtToolsWindow::shapesButton, CANVAS_TOOL_SHAPES},
    {&qtMainAppWindow::eraseToolAction, &qtToolsWindow::eraseButton, CANVAS_TOOL_ERASE},
    {&qtMainAppWindow::curveToolAction, &qtToolsWindow::curveButton, CANVAS_TOOL_CURVE},
};

}  // namespace

// Builds File, Edit, Tools, View, Animation and Help, and stores the actions that other methods
// read back (tool entries, colour-management and onion entries). It reads
// layerEffectsWindow->addEffectMenu, canvas fields and preferences, so those must exist before it
// runs.
void qtMainAppWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  using W = qtMainAppWindow;
  // Any result of the handler (the save commands tell whether they saved)
  // is dropped.
  const auto entry = [this](QMenu* menu, const char* text, auto handler,
                            EntryShortcut shortcut = EntryShortcut::none()) {
    // The menu creates the action, and the returned pointer is what the member assignments below
    // keep.
    QAction* action = menu->addAction(QString::fromUtf8(text));
    shortcut.applyTo(action);
    // The handler is a member-function pointer captured by value and called on this. Passing this
    // as context ties the connection to the window's lifetime.
    QObject::connect(action, &QAction::triggered, this, [this, handler]() { (this->*handler)(); });
    return action;
  };
  // keys and single are plain pointers to the static factories, used only to shorten the calls
  // below.
  const auto keys = EntryShortcut::keys;
  const auto single = EntryShortcut::single;
  // Returns the action it was given, so it can wrap an entry(...) call in one expression.
  const auto checkable = [](QAction* action, bool checked) {
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
  };

  // File.
  QMenu* file = bar->addMenu(QStringLiteral("File"));
  // New Window gets an explicitly empty shortcut, while entries given none() get no setShortcut
  // call.
  entry(file, "New Window", &W::newWindow, EntryShortcut::empty());
  entry(file, "New Project...", &W::newProject, keys("Ctrl+n"));
  entry(file, "Open...", &W::openFile, keys("Ctrl+o"));
  // The Open Recent submenu is rebuilt each time it is about to show, so it lists files recorded
  // after buildMenus ran.
  openRecentMenu = file->addMenu(QStringLiteral("Open Recent"));
  QObject::connect(openRecentMenu, &QMenu::aboutToShow, this,
                   [this]() { rebuildRecentFilesMenu(); });
  entry(file, "Import Image/SVG...", &W::importImage, keys("Ctrl+i"));
  entry(file, "Import Sprite Sheet...", &W::importSpriteSheet);
  file->addSeparator();
  entry(file, "Save Project", &W::saveProject, keys("Ctrl+s"));
  entry(file, "Save Project As...", &W::saveProjectAs, keys("Ctrl+Shift+s"));
  entry(file, "Export Project Template...", &W::exportProjectTemplate);
  entry(file, "Export...", &W::exportAll, keys("Ctrl+e"));
  entry(file, "Export Selected...", &W::exportSelected, keys("Ctrl+Shift+e"));
  file->addSeparator();
  entry(file, "Import Layer Effects...", &W::importLayerEffects);
  // This action is connected directly rather than through entry, because exportLayerEffects takes
  // the triggered flag, which entry's lambda does not forward.
  QAction* exportEffects = file->addAction(QStringLiteral("Export Layer Effects..."));
  QObject::connect(exportEffects, &QAction::triggered, this,
                   [this](bool checked) { exportLayerEffects(checked); });
  // Neither "Effects Presets" menu has a Qt parent: the walk over the
  // menus' child menus that records the command table passes them by.
  fileEffectsPresetsMenu = std::make_unique<QMenu>(QStringLiteral("Effects Presets"));
  // These menus are owned by the unique_ptr members, since there is no Qt parent to delete them.
  panelEffectsPresetsMenu = std::make_unique<QMenu>(QStringLiteral("Effects Presets"));
  // Both menus are filled on demand by the same routine, each passing itself so it fills whichever
  // one is opening.
  for (QMenu* presets : {fileEffectsPresetsMenu.get(), panelEffectsPresetsMenu.get()}) {
    QObject::connect(presets, &QMenu::aboutToShow, this,
                     [this, presets]() { rebuildEffectPresetsMenu(presets); });
  }
  file->addMenu(fileEffectsPresetsMenu.get());
  QMenu* addEffectMenu = layerEffectsWindow->addEffectMenu;
  // If addEffectMenu has no actions, firstEffect is null and both inserts append instead. For
  // example, [Blur, Glow] becomes [Effects Presets, separator, Blur, Glow].
  QAction* firstEffect = addEffectMenu->actions().value(0, nullptr);
  addEffectMenu->insertMenu(firstEffect, panelEffectsPresetsMenu.get());
  // The separator is inserted before the same first action after the presets menu, so it lands
  // between the two.
  addEffectMenu->insertSeparator(firstEffect);
  file->addSeparator();
  entry(file, "Start/Stop Time-Lapse Recording", &W::toggleTimeLapseRecording);
  entry(file, "Time-Lapse Recording Settings...", &W::timeLapseRecordingSettings);
  // What the application menu offers elsewhere.
  file->addSeparator();
  entry(file, "Quit", &W::quitProgram, keys("Ctrl+q"));

  // Edit.
  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  entry(edit, "Undo", &W::undo, keys("Ctrl+z"));
  entry(edit, "Redo", &W::redo, keys("Shift+Ctrl+z"));
  edit->addSeparator();
  entry(edit, "New Pixel Layer (Hi-Resolution)", &W::newPixelLayerHiRes);
  entry(edit, "New Pixel Layer (Pixelized Resolution)", &W::newPixelLayerPixelized);
  entry(edit, "New Vector Layer", &W::newVectorLayer);
  edit->addSeparator();
  entry(edit, "Copy", &W::copy, keys("Ctrl+c"));
  entry(edit, "Paste", &W::paste, keys("Ctrl+v"));
  entry(edit, "Paste Layer Effects (Replace)", &W::pasteLayerEffectsReplace, keys("Shift+Ctrl+v"));
  entry(edit, "Paste Layer Effects (Add)", &W::pasteLayerEffectsAdd);
  // Alt+Shift+V also reaches pasteLayerTransform through keyPressEvent, which accepts extra
  // modifiers.
  entry(edit, "Paste Layer Transform", &W::pasteLayerTransform, keys("Alt+Shift+v"));
  entry(edit, "Duplicate Layer", &W::duplicateLayer, keys("Ctrl+d"));
  entry(edit, "Delete Layer", &W::deleteLayer, keys("Ctrl+Delete"));
  edit->addSeparator();
  entry(edit, "Flip Layer Horizontal", &W::flipLayerHorizontal);
  entry(edit, "Flip Layer Vertical", &W::flipLayerVertical);
  edit->addSeparator();
  entry(edit, "Resize Project...", &W::resizeProject);
  entry(edit, "Bake Project Resolution", &W::bakeProjectResolution);
  entry(edit, "Bake Project Resolution And Effects", &W::bakeProjectResolutionAndEffects);
  entry(edit, "Bake Layer Resolution", &W::bakeLayerResolution);
  entry(edit, "Bake Layer Resolution And Effects", &W::bakeLayerResolutionAndEffects);
  entry(edit, "Bake Layer Transform", &W::bakeLayerTransform);
  edit->addSeparator();
  QMenu* colorManagement = edit->addMenu(QStringLiteral("Color Management"));
  // Index = scheme number. No action group: setColorManagementScheme checks
  // the one chosen and unchecks the others.
  colorManagementActions.clear();
  for (const char* scheme : {"No Color Management", "Work in sRGB", "Convert to sRGB on Export",
                             "Work in Adobe RGB", "Convert to Adobe RGB on Export"}) {
    colorManagementActions.push_back(
        entry(colorManagement, scheme, &W::colorManagementActionTriggered));
  }
  // The actions are made checkable but not checked here; the next call checks exactly one of them.
  for (QAction* action : colorManagementActions) action->setCheckable(true);
  // A missing preference falls back to previousColorManagementScheme. setColorManagementScheme
  // also swaps an out-of-range number for that value and writes the result back.
  setColorManagementScheme(
      preferences.getInt("ColorManagementScheme", previousColorManagementScheme, false));
  colorManagement->addSeparator();
  const int convertGifs = preferences.getInt("ConvertGifsToSrgbOnExport", 1, false);
  // The stored value is normalised to 0 or 1. A stored 5 is rewritten as 1, and the entry below
  // starts checked.
  preferences.setInt("ConvertGifsToSrgbOnExport", convertGifs != 0 ? 1 : 0, false);
  // This entry shares the scheme entries' handler but is not in colorManagementActions, so
  // setColorManagementScheme never unchecks it.
  convertGifsToSrgbAction = checkable(
      entry(colorManagement, "Convert GIFs to sRGB on Export", &W::colorManagementActionTriggered),
      convertGifs != 0);
  edit->addSeparator();
  entry(edit, "Edit Keyboard Shortcuts...", &W::editKeyboardShortcuts);

  // Tools.
  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  // All eleven tool entries share toolActionTriggered, which tells them apart only by comparing
  // sender() with these members.
  selectToolAction = entry(tools, "Select Tool", &W::toolActionTriggered, keys("v"));
  areaSelectToolAction = entry(tools, "Area Select Tool", &W::toolActionTriggered);
  transformToolAction = entry(tools, "Transform Tool", &W::toolActionTriggered, keys("t"));
  pencilToolAction = entry(tools, "Pencil Tool", &W::toolActionTriggered, keys("p"));
  brushToolAction = entry(tools, "Brush Tool", &W::toolActionTriggered, keys("b"));
  // keyPressEvent catches Shift+B as well and re-emits this action's signal.
  maskedBrushToolAction =
      entry(tools, "Masked Brush Tool", &W::toolActionTriggered, keys("shift+b"));
  fillToolAction = entry(tools, "Fill Tool", &W::toolActionTriggered, keys("f"));
  shapeToolAction = entry(tools, "Shape Tool", &W::toolActionTriggered, keys("m"));
  eraseToolAction = entry(tools, "Erase Tool", &W::toolActionTriggered, keys("e"));
  curveToolAction = entry(tools, "Curve Tool", &W::toolActionTriggered, keys("a"));
  // The colour picker is kept out of kToolEntries; toolActionTriggered starts the dropper for it
  // instead.
  colorPickerAction = entry(tools, "Color Picker", &W::toolActionTriggered, keys("i"));
  tools->addSeparator();
  // These are bare keys with no modifier, like most tool shortcuts here.
  entry(tools, "Increase Brush Radius", &W::increaseBrushRadius, keys("]"));
  entry(tools, "Decrease Brush Radius", &W::decreaseBrushRadius, keys("["));
  tools->addSeparator();
  entry(tools, "Add Current Color To Palette", &W::addCurrentColorToPalette, keys("c"));
  entry(tools, "Remove Current Color From Palette", &W::removeCurrentColorFromPalette,
        keys("Shift+c"));
  // Arrow keys are given as Qt::Key values through single() rather than as text. Up and Down step
  // through the palette, and Left and Right are used for frames.
  entry(tools, "Next Palette Color", &W::nextPaletteColor, single(Qt::Key_Down));
  entry(tools, "Previous Palette Color", &W::previousPaletteColor, single(Qt::Key_Up));
  entry(tools, "Make Palette Gradient", &W::makePaletteGradient);
  entry(tools, "Add All Document Colors To Palette", &W::addAllDocumentColorsToPalette);
  entry(tools, "Auto Sort Palette", &W::autoSortPalette);
  entry(tools, "Clear Palette", &W::clearPalette);
  tools->addSeparator();
  entry(tools, "Export Color Palette...", &W::exportColorPalette);
  entry(tools, "Import Color Palette...", &W::importColorPalette);

  // View.
  QMenu* view = bar->addMenu(QStringLiteral("View"));
  // The initial check comes from the ShowTimeline preference and defaults to true. Space alone
  // opens the preview window, and Shift+Space toggles the timeline.
  showTimelineAction = checkable(entry(view, "Show Animation Timeline",
                                       &W::toggleAnimationTimeline, keys("Shift+Space")),
                                 preferences.getBool("ShowTimeline", true, false));
  entry(view, "Show Preview Window", &W::showPreviewWindow, single(Qt::Key_Space));
  // previewWindowOnTop is set from the preference before it seeds the entry's check state.
  previewWindowOnTop = preferences.getBool("PreviewWindowOnTop", true, false);
  keepPreviewWindowInFrontAction = checkable(
      entry(view, "Keep Preview Window In Front", &W::keepPreviewWindowInFront),
      previewWindowOnTop);
  view->addSeparator();
  togglePixelPreviewAction =
      entry(view, "Toggle Pixel Preview", &W::togglePixelPreview, keys("/"));
  entry(view, "Zoom To 100%", &W::zoomTo100, keys("1"));
  entry(view, "Zoom To 200%", &W::zoomTo200, keys("2"));
  entry(view, "Zoom To 400%", &W::zoomTo400, keys("3"));
  entry(view, "Zoom To 800%", &W::zoomTo800, keys("4"));
  entry(view, "Zoom To Fit", &W::zoomToFit, keys("9"));
  entry(view, "Zoom In", &W::zoomIn, keys("Ctrl+="));
  entry(view, "Zoom Out", &W::zoomOut, keys("Ctrl+-"));
  view->addSeparator();
  // Both tile entries start unchecked and share tileActionTriggered.
  tileHorizontalAction = checkable(entry(view, "Tile Horizontal", &W::tileActionTriggered), false);
  tileVerticalAction = checkable(entry(view, "Tile Vertical", &W::tileActionTriggered), false);
  view->addSeparator();
  // This entry is not checkable; it shares its handler with Above and Below, which tell it apart
  // by sender.
  toggleReferenceImagesAction = entry(view, "Toggle Reference Images",
                                      &W::referenceImagesActionTriggered, keys("."));
  // Checked by updateReferenceImagesMenu once the menus are built.
  referenceImagesAboveAction = checkable(
      entry(view, "Draw Reference Images Above", &W::referenceImagesActionTriggered), false);
  referenceImagesBelowAction = checkable(
      entry(view, "Draw Reference Images Below", &W::referenceImagesActionTriggered), false);
  view->addSeparator();
  entry(view, "Grid Appearance...", &W::gridAppearance);

  // Animation.
  QMenu* animation = bar->addMenu(QStringLiteral("Animation"));
  entry(animation, "Next Frame", &W::nextFrame, single(Qt::Key_Right));
  entry(animation, "Previous Frame", &W::previousFrame, single(Qt::Key_Left));
  animation->addSeparator();
  // The initial states come from canvas fields, not preferences, so canvas must already be built.
  showOnionSkinAction = checkable(entry(animation, "Show Onion Skin", &W::toggleOnionSkin),
                                  canvas->showOnionSkin);
  QMenu* onion = animation->addMenu(QStringLiteral("Onion Skin Options"));
  colorizeOnionSkinAction = checkable(
      entry(onion, "Colorize Onion Skin", &W::toggleColorizeOnionSkin), canvas->recolorOnionSkin);
  onion->addSeparator();
  const char* const beforeTexts[3] = {"Draw 0 Before", "Draw 1 Before", "Draw 2 Before"};
  // Entry n is checked only when n equals canvas->onionBeforeFrames. With 1, only "Draw 1 Before"
  // is checked; a value outside 0 to 2 leaves none checked.
  for (int frames = 0; frames < 3; ++frames) {
    onionBeforeActions[frames] =
        checkable(entry(onion, beforeTexts[frames], &W::onionSkinFramesActionTriggered),
                  frames == canvas->onionBeforeFrames);
  }
  onion->addSeparator();
  const char* const afterTexts[3] = {"Draw 0 After", "Draw 1 After", "Draw 2 After"};
  // Works the same way as the Before entries, using canvas->onionAfterFrames.
  for (int frames = 0; frames < 3; ++frames) {
    onionAfterActions[frames] =
        checkable(entry(onion, afterTexts[frames], &W::onionSkinFramesActionTriggered),
                  frames == canvas->onionAfterFrames);
  }

  // Help.
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  entry(help, "How-To Website", &W::openHowToWebsite);
  entry(help, "Sample Files", &W::openSampleFiles);
  entry(help, "Send Feedback", &W::sendFeedback);
}

// Works only through a signal: called directly, sender() is null and nothing happens.
void qtMainAppWindow::toolActionTriggered() {
  const QObject* from = sender();
  if (from == nullptr) return;
  if (from == colorPickerAction) {
    startColorDropper();
    return;
  }
  // While the dropper is showing, Select (shortcut v) only closes it and leaves the current tool
  // unchanged.
  if (from == selectToolAction && colorDropper->isVisible()) {
    endColorDropper();
    return;
  }
  // The first row whose action is the sender marks its panel button and sets the tool. A sender
  // matching no row does nothing.
  for (const ToolEntry& tool : kToolEntries) {
    if (from != this->*tool.action) continue;
    (toolsWindow->*tool.button)->markDown();
    // Only the shape tool gets a mode, the panel's shapes buttonId. Fill, for example, gives
    // setToolByIndex(CANVAS_TOOL_FILL, -1).
    const int shapeMode =
        tool.toolIndex == CANVAS_TOOL_SHAPES ? toolsWindow->shapesButton->buttonId : -1;
    canvas->setToolByIndex(tool.toolIndex, shapeMode);
    return;
  }
}

// Assigning an empty QImage drops the captured screen picture. This is reached from Select in
// toolActionTriggered and from Escape in keyPressEvent.
void qtMainAppWindow::endColorDropper() {
  colorDropper->screenImage = QImage();
  colorDropper->hide();
  setMouseTracking(false);
}

void qtMainAppWindow::increaseBrushRadius() {
  // With no current tool, nothing changes except the repaint below. How far the radius steps is
  // left to the tool.
  if (qtCanvasTool* tool = canvas->toolManager->currentTool) tool->increaseBrushRadius();
  update();
}

void qtMainAppWindow::decreaseBrushRadius() {
  if (qtCanvasTool* tool = canvas->toolManager->currentTool) tool->decreaseBrushRadius();
  update();
}

// Sees keys that reach the window itself. It checks in order Shift+~, Shift+B, Alt+Shift+V,
// Delete/Backspace, then Escape, and ignores every other key so the key passes on to the parent.
void qtMainAppWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // The modifiers must equal Shift exactly, so Ctrl+Shift+~ falls through to the later checks.
  if (key == Qt::Key_AsciiTilde && modifiers == Qt::ShiftModifier) {
    colorChooser->removeCurrentColorFromPalette();
    event->accept();
    return;
  }
  // Also when the user took the entry's own shortcut away.
  if (key == Qt::Key_B && modifiers == Qt::ShiftModifier) {
    // Emitting the action's own signal runs toolActionTriggered with this action as sender(), so
    // the table lookup finds the masked brush row.
    emit maskedBrushToolAction->triggered(false);
    event->accept();
    return;
  }
  // Here Shift and Alt need only be present, so Ctrl+Alt+Shift+V pastes too.
  if (key == Qt::Key_V && (modifiers & Qt::ShiftModifier) && (modifiers & Qt::AltModifier)) {
    pasteLayerTransform();
    event->accept();
    return;
  }
  // Read once for both branches below, and it may be null.
  qtCanvasTool* tool = canvas->toolManager->currentTool;
  if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
    // Unused, the key goes on with the flag it came with.
    if (tool != nullptr && tool->deletePressed(documents->currentDocument())) event->accept();
    return;
  }
  // Escape tries, in order: close the dropper, let the tool handle it, or fall back to the select
  // tool.
  if (key == Qt::Key_Escape) {
    if (colorDropper->isVisible()) {
      endColorDropper();
      event->accept();
    } else if (tool != nullptr && tool->escapePressed()) {
      event->ignore();
    } else if (tool != canvas->toolManager->pointerTool) {
      // activate triggers the Select entry as a click would, running toolActionTriggered with
      // selectToolAction as sender.
      selectToolAction->activate(QAction::Trigger);
      event->accept();
    } else {
      event->ignore();
    }
    return;
  }
  // An ignored key event goes on to the parent widget.
  event->ignore();
}
