#pragma once

#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interface/app/AppFolders.h"
#include "interface/app/AppPrompts.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/LxRGBColor.h"
#include "std_core/Preferences.h"

class DocumentLayer;
class LxScreenRecorder;
struct ScreenRecordingSettings;
class AppDocument;
class DocumentList;
struct OpenedFrames;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QTabWidget;
class QTimer;
class qtAnimationPreviewWindow;
class qtAnimationTimeline;
class qtCanvasWindow;
class qtColorChooser;
class qtColorDropper;
class qtImageButton;
class qtLayerEffectsWindow;
class qtLayersWindow;
class qtToolsWindow;
class qtWidgetDivider;

// The program's one top-level window: it builds every panel, owns the open
// documents and the settings store, carries the panels' signals to the
// document, the canvas and the other panels, and runs the menu commands.
//
// Every panel is a child of one plain central container (under the menu
// bar), placed by hand by layoutPanels; panel coordinates are the
// container's. The class has no meta-object: connections to it use member
// pointers or lambdas.
class qtMainAppWindow : public QMainWindow {
 public:
  int newFeaturesVersion = 44;
  QString newFeaturesText;
  GrowString versionLabel;
  const char* feedbackPageAddress = "https://quillbeam.app/feedback";
  const char* howToPageAddress = "https://quillbeam.app/how-to";
  const char* sampleFilesPageAddress = "https://quillbeam.app/samples";
  // Menu text (UTF-8) to its action, and to its built-in shortcut.
  std::map<std::string, QAction*> shortcutActionMap;
  std::map<std::string, QKeySequence> defaultShortcutMap;
  // The time-lapse recorder: null until the first start, deleted after a stop.
  LxScreenRecorder* timeLapseRecorder = nullptr;
  int defaultPanelWidth = 270;
  int defaultTimelineHeight = 130;
  int minPanelColumnWidth = 200;
  int minCanvasWidth = 100;
  int minTimelineHeight = 85;
  int defaultLayersHeight = 170;
  int minLayersSplitHeight = 100;
  int toolsBarHeight = 60;
  int defaultWindowX = 100;
  int defaultWindowY = 100;
  int defaultWindowWidth = 1100;
  int defaultWindowHeight = 750;
  int minWindowSize = 500;
  int maxDocumentSize = 2048;
  float pixelScaleExponent = 2.5f;
  DocumentList* documents = nullptr;  // owned
  QWidget* newFeaturesPopup = nullptr;
  QMenu* openRecentMenu = nullptr;
  QAction* togglePixelPreviewAction = nullptr;
  QAction* transformToolAction = nullptr;
  QAction* fillToolAction = nullptr;
  QAction* shapeToolAction = nullptr;
  QAction* areaSelectToolAction = nullptr;
  QAction* brushToolAction = nullptr;
  QAction* maskedBrushToolAction = nullptr;
  QAction* pencilToolAction = nullptr;
  QAction* eraseToolAction = nullptr;
  QAction* selectToolAction = nullptr;
  QAction* colorPickerAction = nullptr;
  QAction* curveToolAction = nullptr;
  QAction* tileHorizontalAction = nullptr;
  QAction* tileVerticalAction = nullptr;
  QAction* showOnionSkinAction = nullptr;
  QAction* colorizeOnionSkinAction = nullptr;
  QAction* onionBeforeActions[3] = {nullptr, nullptr, nullptr};
  QAction* onionAfterActions[3] = {nullptr, nullptr, nullptr};
  QAction* toggleReferenceImagesAction = nullptr;
  QAction* referenceImagesAboveAction = nullptr;
  QAction* referenceImagesBelowAction = nullptr;
  QAction* convertGifsToSrgbAction = nullptr;
  std::vector<QAction*> colorManagementActions;
  // The central widget: every panel below is its child.
  QWidget* panelContainer = nullptr;
  QWidget* backgroundWidget = nullptr;
  qtCanvasWindow* canvas = nullptr;
  qtLayersWindow* layersWindow = nullptr;
  QTabWidget* tabWidget = nullptr;
  qtLayerEffectsWindow* layerEffectsWindow = nullptr;
  qtAnimationTimeline* timeline = nullptr;
  qtAnimationPreviewWindow* previewWindow = nullptr;
  qtToolsWindow* toolsWindow = nullptr;
  qtColorChooser* colorChooser = nullptr;
  qtColorChooser* colorPopup = nullptr;
  QPoint colorPopupPos{-1, -1};
  QPushButton* colorPopupCloseButton = nullptr;
  qtWidgetDivider* panelDivider = nullptr;
  qtWidgetDivider* timelineDivider = nullptr;
  qtWidgetDivider* layersDivider = nullptr;
  qtImageButton* welcomeNewButton = nullptr;
  qtImageButton* welcomeOpenButton = nullptr;
  qtColorDropper* colorDropper = nullptr;
  // This instance's work folders and its claim on "Temp"; made before the
  // settings store, which lives in the same folder.
  WorkFolderOwner workFolders;
  Preferences preferences;
  GrowString currentFilePath;
  GrowString projectFileName;
  GrowString exportFileName;
  float exportScale = 1.0f;
  int exportLoopCount = 1;
  int previousColorManagementScheme = 1;
  int colorManagementScheme = 1;
  bool closeGuard = false;
  bool previewWindowOnTop = true;
  DocumentLayer* copiedLayer = nullptr;  // owned
  QImage copiedImage;
  QTimer* playbackTimer = nullptr;
  int workingProfileId = 0;
  GrowString recentFilesKey;
  // Every question, message and file dialog goes through this.
  std::unique_ptr<AppPrompts> prompts;
  // Starts a program detached: (program, arguments, working folder). "New
  // Window" goes through it; tests replace it.
  std::function<void(const QString&, const QStringList&, const QString&)> launchDetached;
  // A canvas redraw is waiting for the event loop (see requestRedraw).
  bool redrawPending = false;
  // Canvas redraws run by the window so far.
  uint64_t redrawsRun = 0;

  // Builds the window (not shown). Prompts: the real dialogs when null.
  explicit qtMainAppWindow(std::unique_ptr<AppPrompts> prompts = nullptr);
  ~qtMainAppWindow() override;

  // The style sheet of colour choosers: the darker background for pop-ups.
  static QString popupStyleSheet(bool darker);
  // The window's own style sheet, inherited by every child.
  static QString applicationStyleSheet();

  // Places every panel from the container's size.
  void layoutPanels();
  // Points the layers panel, the layer settings panel and the timeline at
  // the current document (nothing without one); the canvas is left alone.
  void refreshPanels();
  // The tools panel's preview buttons, slider and size fields from the
  // current document.
  void updateToolsWindowResolution();
  // The check of "Draw Reference Images Below" / "Above" from the
  // preference or the current document.
  void updateReferenceImagesMenu();
  // "Quillbeam", or "Quillbeam - " and the path's file name.
  void updateWindowTitle(const std::string& path);

  // The canvas renders the current frame from scratch and repaints, once,
  // when control next returns to the event loop; requests until then join.
  void requestRedraw();
  // A pending redraw now (and no longer pending).
  void flushRedraw();

  // "New Window": starts this program again, detached, without arguments.
  void newWindow();
  // "Quit": the window is closed by the program, not the window system,
  // which asks about unsaved changes once (closeEvent); when it closes, the
  // other windows are closed and the event loop ends with 0. A Cancel leaves
  // every window as it was.
  void quitProgram();

  // Opening.
  // The unsaved-changes question: 0 stop ("Cancel", or "Save" that saved
  // nothing), 1 go on without saving ("Don't Save"), 2 go on (saved, or
  // nothing to ask).
  int askToSaveChanges();
  // The file at path as the only document, or (importAsLayer) as a new
  // layer of the current one. An empty path does nothing.
  void docFromPath(const GrowString& path, bool importAsLayer);
  // A dropped or requested file: classified by its extension, asked about
  // and opened or imported; an unknown extension is ignored.
  void openPath(const GrowString& path);
  // "Open..." and the welcome button.
  void openFile();
  // "Import Image/SVG...".
  void importImage();
  // The modal open-file dialog over the extensions; empty when cancelled.
  GrowString chooseFileToOpen(const GrowString& title, const GrowString& startFolder,
                              const GrowArray<GrowString>& extensions);
  // Points every holder of a document pointer (the current tool, the tool
  // manager, the panels, the canvas's caches) away from the open documents:
  // call it before DocumentList::deleteAll, then refreshAllPanels.
  void releaseDocumentHolders();
  // The layers panel (rows rebuilt), the layer settings panel and the
  // timeline shown the document (null: none).
  void pointPanelsAt(AppDocument* document);
  // Points every panel, the canvas's camera and the tools at the current
  // document and hides the welcome buttons when there is one.
  void refreshAllPanels();
  // The colour-management scheme 0..4 (another index: the previous
  // scheme), stored, checked in the menu and given to every view.
  void setColorManagementScheme(int index);
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Bytes the frames of one opened GIF may hold; tests make it small.
  uint64_t gifImageByteBudget = 0;  // 0: defaultImageByteBudget()
  // The two halves of docFromPath: a project file, and the pictures of an
  // image or GIF file.
  void openProjectFile(const GrowString& path, bool importAsLayer);
  void openFrames(OpenedFrames opened, const GrowString& path, bool importAsLayer);

  // Menus.
  // The two "Effects Presets" menus, in "File" and at the top of the layer
  // settings panel's "Add Effect" menu. They have no Qt parent, so the walk
  // over the menus' child menus that records the command table passes them
  // by; the window deletes them.
  std::unique_ptr<QMenu> fileEffectsPresetsMenu;
  std::unique_ptr<QMenu> panelEffectsPresetsMenu;
  // Constructor step: the menu bar with every entry, shortcut and initial
  // check, each entry connected to its command.
  void buildMenus();
  // The eleven tool entries of "Tools", told apart by the sender: marks the
  // tool's button in the tools panel and chooses the tool ("Color Picker"
  // starts the dropper instead; "Select Tool" only ends a showing dropper).
  void toolActionTriggered();
  // The current tool's brush radius up or down (paint tools only), then a
  // repaint.
  void increaseBrushRadius();
  void decreaseBrushRadius();
  // Ends a showing colour dropper without a pick: its grabbed image let go,
  // the dropper hidden, the window's mouse tracking off.
  void endColorDropper();
  // Keys that no shortcut and no focused widget took.
  void keyPressEvent(QKeyEvent* event) override;

  // Edit commands (qtMainAppWindowEditCommands.cpp). Each does nothing
  // without a current document; the layer commands act on the current layer
  // when it is the master or in the tree, and do nothing otherwise.
  void undo();
  void redo();
  void newPixelLayerHiRes();
  void newPixelLayerPixelized();
  void newVectorLayer();
  void duplicateLayer();
  void deleteLayer();
  void flipLayerHorizontal();
  void flipLayerVertical();
  // The rendered current layer to the clipboard (only the selection's box,
  // masked, while the area-select tool holds a selection), keeping a deep
  // copy of the layer in copiedLayer unless a selection was used.
  void copy();
  // The kept layer when the clipboard holds this program's last copy (or no
  // image), else the clipboard image as a new layer "Clipboard Image".
  void paste();
  void pasteLayerEffectsReplace();
  void pasteLayerEffectsAdd();
  // The kept layer's effects (replacing the current layer's, or after them)
  // and its layer settings; one undo step.
  void pasteLayerEffects(bool replace);
  void pasteLayerTransform();
  void resizeProject();
  void bakeProjectResolution();
  void bakeProjectResolutionAndEffects();
  void bakeLayerResolution();
  void bakeLayerResolutionAndEffects();
  void bakeLayerTransform();
  // The six colour-management actions, told apart by the sender.
  void colorManagementActionTriggered();
  void applyColorManagementAction(const QObject* action);
  // Undo (or Redo when forward), then the current layer and frame made
  // valid again, panels, tools panel sizes, the view refitted, a redraw.
  void stepHistory(bool forward);
  // The refresh after a document command: panels and a redraw.
  void afterDocumentEdit();
  void bakeProject(bool withEffects);
  void bakeCurrentLayer(bool withEffects, bool transformOnly);

  // Window lifetime, new project and saving, recent files and shortcut
  // overrides.
  // "New Project...": one empty standard or dynamic-resolution document
  // from the size dialog, in place of the open ones.
  void newProject();
  // The one save routine: the current document written as a project file
  // (a template: every bitmap blank, the document's own path untouched).
  // False without a document or when the file could not be written (the
  // user is told; nothing of the document or the window changes then).
  bool saveToPath(const GrowString& path, bool asTemplate);
  // "Save Project As..." and "Save Project": whether the document was saved.
  bool saveProjectAs();
  bool saveProject();
  // "Export Project Template...".
  void exportProjectTemplate();
  // Puts a path at the front of "RecentLoadedFiles" and saves at once.
  void addRecentFile(const GrowString& path);
  // "Open Recent": rebuilt from the stored list each time it is about to show.
  void rebuildRecentFilesMenu();
  // An entry of that menu: `files` as the menu was built, the entry's index.
  void openRecentFile(const GrowArray<GrowString>& files, int index);
  // "Clear History".
  void clearRecentFiles();
  // After the menus: the command table, then the stored overrides applied.
  void recordCommandTable();
  void applyShortcutOverrides();
  // "Edit Keyboard Shortcuts...".
  void editKeyboardShortcuts();

 protected:
  // Every show returns the window to the stored (or default) size.
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The unsaved-changes question, behind the close guard.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The window geometry and view keys, as the destructor stores them.
  void writeWindowPreferences();
  bool saveProjectWithDialog(bool asTemplate);

 public:
  // Export.
  // "Export..." and "Export Selected...": exportDocument without and with
  // the selection.
  void exportAll();
  void exportSelected();
  // The whole export: options, format, path, frames, crop, then the writer
  // of the chosen row, with a progress display that can be cancelled.
  void exportDocument(bool selectedOnly);
  // The message with the single button "OK".
  void showExportMessage(const char* text);
  // Importing: an SVG file as a group of vector layers, as a new document
  // or fitted into the current one (the SVG road of docFromPath), and
  // "Import Sprite Sheet...", a sheet cut into the frames of a new layer.
  void docFromSvgPath(const GrowString& path, bool import);
  // "Cannot import the SVG file. " and the reason, in a message.
  void svgImportRefused(const std::string& reason);
  void importSpriteSheet();
  // Effect presets.
  // The presets folder of the data folder, ending in "/".
  static GrowString effectPresetsFolder();
  // "Import Layer Effects...": asks for a preset file and imports it.
  void importLayerEffects();
  // "Export Layer Effects..." (false) and "Save Current To Presets" (true):
  // asks for a path and writes the current layer's effects there as a preset.
  void exportLayerEffects(bool toPresetsFolder);
  // Appends the preset's effects to the current layer as one undo step.
  void importLayerEffectsFile(const GrowString& path);
  // Refills an "Effects Presets" menu: the presets of the folder, then
  // "Save Current To Presets" and "Reveal Presets Folder".
  void rebuildEffectPresetsMenu(QMenu* menu);
  void saveCurrentToPresets();
  // Shows the folder in the desktop's file browser.
  void revealPresetsFolder(const GrowString& folder);
  // Copies the built-in presets into the presets folder when it was never
  // seeded or is gone (the constructor's last step).
  void seedBuiltInEffectPresets();

  // Colour pop-up, screen colour dropper and palette commands
  // (qtMainAppWindowColour.cpp). Positions are the panel container's.
  // A pop-up chooser beside the requesting colour button, wired to it by
  // signature (it must have "colorAboutToStartChanging()", "colorChosen()"
  // and "colorChooserDisconnecting()"); an open one is replaced.
  void showColorPickerPopup(QWidget* caller, LxRGBColor startColor);
  // The full-window close button: the pop-up's palette back into the docked
  // chooser (and so the document), its place kept for the next one.
  void colorPopupCloseClicked();
  // Grabs the container with every panel in working colours and shows the
  // magnifier; the next press picks.
  void startColorDropper();
  // A press and a move during a pick; nothing while the dropper is hidden.
  void dropperPressedAt(QPointF position);
  void dropperMovedAt(QPointF position);
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // The open pop-up, else the docked chooser.
  qtColorChooser* activeColorChooser() const;
  // Takes the dropper's presses and moves (the first pick installs it).
  QObject* dropperMouseFilter = nullptr;
  void addCurrentColorToPalette();
  void removeCurrentColorFromPalette();
  void nextPaletteColor();
  void previousPaletteColor();
  // Next (forward) or previous swatch of the active chooser, by whole-number RGB.
  void stepPaletteColor(bool forward);
  void makePaletteGradient();
  void addAllDocumentColorsToPalette();
  void autoSortPalette();
  void clearPalette();
  // The docked chooser's palette replaced by colors, or (append) extended by
  // them (see mergePaletteColors), then announced; no undo step.
  void setDocumentPalette(const GrowArray<LxRGBColor>& colors, bool append);
  // "Replace" (false), "Append" (true) or "Cancel" (returns false) when the
  // docked palette holds colours; nothing asked (replace) when it is empty.
  bool askReplaceOrAppend(const char* question, bool& append);
  void exportColorPalette();
  void importColorPalette();

  // View and animation commands, and the preview window.
  // "Show Animation Timeline" and "Keep Preview Window In Front", whose
  // check states the commands read.
  QAction* showTimelineAction = nullptr;
  QAction* keepPreviewWindowInFrontAction = nullptr;
  // "Show Preview Window" and the timeline's play button: the one preview
  // window raised and playing at the current document's frame rate, made at
  // the stored size and place when there is none; stays on top by
  // previewWindowOnTop.
  void showPreviewWindow();
  // previewWindowOnTop from the action, saved at once, given to an open
  // preview window (which is then also raised and playing).
  void keepPreviewWindowInFront();
  // The preview window is gone: previewWindow null.
  void previewWindowDestroyed();
  // "Next Frame" / "Previous Frame": one frame on or back, clamped, then
  // the panels and a re-render.
  void nextFrame();
  void previousFrame();

  // "Show Animation Timeline": its check saved at once as "ShowTimeline",
  // then the panels laid out again.
  void toggleAnimationTimeline();
  // Inverts the current document's pixel preview and marks the tools
  // panel's preview button to match (the preview-off one without a
  // document); re-renders.
  void togglePixelPreview();
  // One displayed pixel over 1, 2, 4 or 8 canvas pixels, without the camera's
  // limits; re-renders.
  void zoomTo100();
  void zoomTo200();
  void zoomTo400();
  void zoomTo800();
  void zoomToPixelScale(float factor);
  // The document fitted into the viewport; re-renders.
  void zoomToFit();
  // By 1.5 or 0.66667 about the canvas centre within the camera's limits:
  // repainted at once, rendered when the display timer ends a run of steps.
  void zoomIn();
  void zoomOut();
  void zoomAboutCanvasCentre(float factor);
  // "Tile Horizontal" / "Tile Vertical": tileMode from both checks; repaint.
  void tileActionTriggered();
  // "Toggle Reference Images" (every reference layer's visibility in force
  // set to the opposite of the first one's) and "Draw Reference Images
  // Above" / "Below" (the document's position and the preference), told
  // apart by the sender; re-renders.
  void referenceImagesActionTriggered();
  // "Grid Appearance...": the grid dialog over this window and the canvas.
  void gridAppearance();
  // The onion-skin switches from their actions, and "Draw n Before/After"
  // as two sets of radio entries; re-render.
  void toggleOnionSkin();
  void toggleColorizeOnionSkin();
  void onionSkinFramesActionTriggered();

  // Time-lapse recording (qtMainAppWindowTimeLapse.cpp), help links and the
  // new-features notice (qtMainAppWindowHelp.cpp).
  // "Start/Stop Time-Lapse Recording": stops a running recording (waiting
  // for its movie), or asks for a file and starts one.
  void toggleTimeLapseRecording();
  // "Time-Lapse Recording Settings...": rate, quality, format and bounds.
  void timeLapseRecordingSettings();
  // A running recording stopped and its movie finished (the user-interface
  // thread waits, under a wait cursor), the recorder deleted. Whether a
  // movie file was saved; false also when nothing was recording.
  bool stopTimeLapseRecording();
  // Starts the capture thread of a recording; empty: the recorder's own
  // startRecordingScreen. Tests put a stand-in here.
  std::function<bool(LxScreenRecorder& recorder, const std::string& path,
                     const ScreenRecordingSettings& settings)>
      startScreenRecording;
  // "How-To Website", "Sample Files", "Send Feedback": the page with
  // "?build=" and the version label.
  void openHowToWebsite();
  void openSampleFiles();
  void sendFeedback();
  void openPageWithBuild(const char* pageAddress);
  // Opens a web page in the user's browser; empty: QDesktopServices.
  std::function<void(const QUrl&)> openWebPage;
  // The new-features notice, unless this version's was acknowledged ("OK").
  void showNewFeaturesPopup();

  // Slots of the panels' signals.
  void canvasChangedCurrentLayer();
  void canvasStartingPaintStroke();
  void updateTimeline();
  void colorChooserPaletteChanged();
  void panelChangedDrawing();
  void toolsWindowControlChanged(int id);
  void toolsWindowControlAboutToStartChanging(int id);
  void pixelScaleControlAboutToChange();
  void layersWindowPreviewDrawRequest();
  void layersWindowLayerChanged();
  void timelineChangedFrame();
  void timelinePlayPauseClicked();
  void playbackTimerFired();

 private:
  // Construction steps.
  void createPanels();
  void configureDividers();
  void applyStoredColors();
  void connectPanels();
  void applyStoredGeometry();
  void applyStoredViewSettings();
  // The paint colour everywhere the tools panel's copy is not.
  void distributePaintColor(const LxRGBColor& color);
  // Pixelized size from the width (or height) field's text.
  void applyPixelizedSideField(bool widthField);
};
