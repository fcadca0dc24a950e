/*
 * Builds and tears down the main window. The constructor reads the preferences, creates the panels
 * and their dividers, applies the stored colours, geometry and view switches, then builds the
 * menus, records the command table and applies shortcut overrides, in that order. The destructor
 * writes the window preferences first, then removes the preview, the copied layer, the panels and
 * finally the document list, keeping documents alive while panels hold them. Panel placement runs
 * through layoutPanels, triggered both by the container's resize and by a drag of the column
 * divider. New windows are separate processes started through the launchDetached member.
 */
#include "interface/app/qtMainAppWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "interface/app/PreferenceValues.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtLambdaEventFilter.h"
#include "interface/widgets/qtWidgetDivider.h"
#include "std_core/StringFunctions.h"

namespace {

// Kept as UTF-8 here and converted once into newFeaturesText by the constructor.
const char* const kNewFeaturesText =
    "New in Quillbeam 2026.1: We've added a neat new 9-Slice layer effect that lets you "
    "dynamically adjust the size of your objects without stretching artifacts! Also we've "
    "improved numerical fields (you can scroll to increment/decrement and type in simple math "
    "formulas), improved the transform tool's scaling abilities, made layer FX collapsible, and "
    "more!";

// Starts the program detached with its output and errors discarded.
void startDetachedQuietly(const QString& program, const QStringList& arguments,
                          const QString& workingFolder) {
  // A local QProcess is enough: startDetached starts a process that is not tied to this object, so
  // it may go out of scope at once.
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingFolder);
  // Both streams go to the null device, so the child's output does not mix into this program's
  // terminal.
  process.setStandardOutputFile(QProcess::nullDevice(), QIODevice::Truncate);
  process.setStandardErrorFile(QProcess::nullDevice(), QIODevice::Truncate);
  process.startDetached();
}

}  // namespace

qtMainAppWindow::qtMainAppWindow(std::unique_ptr<AppPrompts> givenPrompts)
    : QMainWindow(nullptr),
      newFeaturesText(QString::fromUtf8(kNewFeaturesText)),
      versionLabel("2026.1 Lx"),
      preferences(getAppDataFolder() + "/Preferences.xml"),
      currentFilePath(""),
      projectFileName("Image.qbf"),
      exportFileName("Image.png"),
      copiedImage(10, 10, QImage::Format_ARGB32),
      recentFilesKey("RecentLoadedFiles"),
      prompts(givenPrompts ? std::move(givenPrompts) : std::make_unique<AppPrompts>()),
      launchDetached(startDetachedQuietly) {
  setStyleSheet(applicationStyleSheet());
  // Made before createPanels, which hands the list to the canvas.
  documents = new DocumentList();
  // X11 has no window options of the kind to set.
  setAcceptDrops(true);
  closeGuard = false;
  exportScale = 1.0f;
  // An empty path gives the plain title with no file name.
  updateWindowTitle(std::string());

  // Parented to the window, so Qt deletes it with the window.
  playbackTimer = new QTimer(this);

  // The store was read from the file when it was made; written back once,
  // then the settings version recorded.
  preferences.save();
  preferences.setInt("PreferencesVersion", 1, true);

  createPanels();
  // Dividers come after the panels because they are wired to the canvas, layers window, tab widget
  // and colour chooser, which must already exist.
  configureDividers();
  // No preview window until one is opened; the destructor deletes whatever this holds, null
  // included.
  previewWindow = nullptr;
  // Colours come after the panels, since they are written into the tools window, the layers window
  // and the canvas's current tool.
  applyStoredColors();
  connectPanels();
  setMinimumSize(minWindowSize, minWindowSize);
  // The default size until the window is shown: the first layout then
  // finds room for the panel sizes read below instead of squeezing them
  // into Qt's small initial size.
  resize(defaultWindowWidth, defaultWindowHeight);
  applyStoredGeometry();
  applyStoredViewSettings();

  // Menus first, then the command table, then the overrides: the table records the shortcuts the
  // menus were built with as the defaults, so applying overrides earlier would store the user's
  // keys as built-in ones.
  buildMenus();
  recordCommandTable();
  applyShortcutOverrides();
  updateToolsWindowResolution();
  updateReferenceImagesMenu();
  // The canvas takes keyboard focus so key presses reach it from the start.
  canvas->setFocus(Qt::OtherFocusReason);
  seedBuiltInEffectPresets();
}

qtMainAppWindow::~qtMainAppWindow() {
  // The panels still exist: their sizes and switches are what is stored.
  writeWindowPreferences();
  // An open preview window goes while this window is whole: its destroyed
  // signal calls back into it.
  delete previewWindow;
  delete copiedLayer;
  copiedLayer = nullptr;
  // The panels hold the list's documents: they go with the window's
  // children, before the list.
  delete panelContainer;
  panelContainer = nullptr;
  // The documents are freed only now, after the panel container and all panels under it are gone.
  documents->deleteAll();
  delete documents;
  documents = nullptr;
  // This instance's work folders, and "Temp" when no other instance runs.
  workFolders.release();
  // Destroying the members then writes "Preferences.xml" once.
}

// Built from the shared style strings: entry 0 for the darker popup, entry 1 otherwise, with entry
// 2 styling line edits inside it.
QString qtMainAppWindow::popupStyleSheet(bool darker) {
  return QStringLiteral("QWidget {") + sharedStyleStrings[darker ? 0 : 1] +
         QStringLiteral(" border-radius: 4px;}") + QStringLiteral("QLineEdit{") +
         sharedStyleStrings[2] + QStringLiteral("}");
}

// Set on the whole window, so every child widget inherits the tooltip, scroll bar and 12-pixel
// font rules unless its own sheet overrides them; the scroll handles draw one image with 6-pixel
// border slices.
QString qtMainAppWindow::applicationStyleSheet() {
  return QStringLiteral("QToolTip {color:#ffffff; margin:7px; border:none;}") +
         QStringLiteral("QScrollBar:vertical {width: 15px;margin: 4 4 4 4;}") +
         QStringLiteral("QScrollBar:horizontal {height: 15px;margin: 4 4 4 4;}") +
         QStringLiteral("QScrollBar::handle:vertical {border:3px transparent; border-image: "
                        "url(:/img/scroller_handle.png) 6 6 6 6;background-color: "
                        "transparent;margin: 0px;}") +
         QStringLiteral("QScrollBar::handle:horizontal {border:3px transparent; border-image: "
                        "url(:/img/scroller_handle.png) 6 6 6 6;background-color: "
                        "transparent;margin: 0px;}") +
         QStringLiteral("QScrollBar::add-line {border: none;background: none;}") +
         QStringLiteral("QScrollBar::sub-line {border: none;background: none;}") +
         QStringLiteral("QWidget {font-size:12px;}") + getTextButtonStyleSheet() +
         getComboBoxStyleSheet();
}

void qtMainAppWindow::createPanels() {
  panelContainer = new QWidget(this);
  setCentralWidget(panelContainer);
  // Every resize of the container is relayed to layoutPanels; the filter returns false, so the
  // container still handles the event itself.
  new qtLambdaEventFilter(panelContainer, [this](QObject* watched, QEvent* event) {
    if (watched == panelContainer && event->type() == QEvent::Resize) layoutPanels();
    return false;
  });
  panelContainer->installEventFilter(panelContainer->findChild<qtLambdaEventFilter*>());
  QWidget* parent = panelContainer;

  backgroundWidget = new QWidget(parent);
  canvas = new qtCanvasWindow(parent, documents);
  layersWindow = new qtLayersWindow(parent);
  tabWidget = new QTabWidget(parent);
  // The effects panel lives inside the tab widget rather than directly in the container.
  layerEffectsWindow = new qtLayerEffectsWindow(tabWidget);
  timeline = new qtAnimationTimeline(parent);
  tabWidget->addTab(layerEffectsWindow, QStringLiteral("Layer"));
  // With auto-hide, Qt hides the tab bar while fewer than two tabs exist, so the single "Layer"
  // tab shows no bar.
  tabWidget->setTabBarAutoHide(true);
  toolsWindow = new qtToolsWindow(parent);
  colorChooser = new qtColorChooser(parent);
  mainColorChooser = colorChooser;
  colorDropper = new qtColorDropper(parent);
  colorDropper->hide();
  colorPopupCloseButton = new QPushButton(parent);
  colorPopupCloseButton->setStyleSheet(
      QStringLiteral("QPushButton {background-color:transparent; border-image:none;border:0px}"));
  colorPopupCloseButton->hide();

  const QString up = QStringLiteral(":/img/new_document_up.png");
  const QString down = QStringLiteral(":/img/new_document_down.png");
  // Both welcome buttons use the same new-document images and differ only in their captions.
  welcomeNewButton = new qtImageButton(parent, up, down, true, 0);
  welcomeNewButton->caption = QStringLiteral("New\nProject...");
  welcomeNewButton->captionOffset = QPoint(0, 0);
  welcomeOpenButton = new qtImageButton(parent, up, down, true, 0);
  welcomeOpenButton->caption = QStringLiteral("Open...");
  welcomeOpenButton->captionOffset = QPoint(0, 0);

  colorChooser->setStyleSheet(popupStyleSheet(false));
  backgroundWidget->setStyleSheet(QStringLiteral("QWidget {") + sharedStyleStrings[0] +
                                  QStringLiteral("}"));
  tabWidget->setStyleSheet(
      QStringLiteral("QTabWidget {border:none;}") +
      QStringLiteral("QTabBar::tab {margin-bottom:-4; padding:8 14 8 14; border:none; "
                     "border-radius:3px; background-color: transparent;}") +
      QStringLiteral("QTabBar::tab:selected {") + sharedStyleStrings[1] + QStringLiteral("}"));
}

void qtMainAppWindow::configureDividers() {
  QWidget* parent = panelContainer;
  layersDivider = new qtWidgetDivider(parent);
  layersDivider->setVerticalWidgets(layersWindow, tabWidget, minLayersSplitHeight,
                                    minLayersSplitHeight);

  panelDivider = new qtWidgetDivider(parent);
  // The column divider drops its vertical lists and gets the canvas on the left and the panel
  // column on the right, with the layers divider listed among the right-hand widgets.
  panelDivider->aboveWidgets.clear();
  panelDivider->belowWidgets.clear();
  panelDivider->setCursor(Qt::SplitHCursor);
  panelDivider->leftWidgets.clear();
  panelDivider->leftWidgets.add(canvas);
  panelDivider->rightWidgets.clear();
  panelDivider->rightWidgets.add(colorChooser);
  panelDivider->rightWidgets.add(layersWindow);
  panelDivider->rightWidgets.add(layersDivider);
  panelDivider->rightWidgets.add(tabWidget);
  panelDivider->minLeft = minCanvasWidth;
  panelDivider->minRight = minPanelColumnWidth;

  timelineDivider = new qtWidgetDivider(parent);
  // The canvas side gets 0 as its minimum here; its width limit comes from the column divider's
  // minLeft instead.
  timelineDivider->setVerticalWidgets(canvas, timeline, 0, minTimelineHeight);

  // A drag of the column divider reruns layoutPanels, just as a resize of the container does.
  QObject::connect(panelDivider, &qtWidgetDivider::didResizeThings, this,
                   [this]() { layoutPanels(); });
}

void qtMainAppWindow::applyStoredColors() {
  // Stored as text and turned into a colour by colorFromPreference, with the second argument as
  // the text used when none is stored.
  const LxRGBColor paint =
      colorFromPreference(preferences.getString("PaintColor", "255 208 0", false));
  toolsWindow->paintColor = paint;
  toolsWindow->update();
  // The paint colour goes through distributePaintColor so the current tool and new vector layers
  // get it as well; the background colour is set on the tools window and document list directly.
  distributePaintColor(paint);

  const LxRGBColor background =
      colorFromPreference(preferences.getString("BackgroundColor", "70 70 70", false));
  toolsWindow->backgroundColor = background;
  toolsWindow->update();
  documents->backgroundColor = background;
}

void qtMainAppWindow::distributePaintColor(const LxRGBColor& color) {
  currentPaintColor = color;
  qtToolManager* tools = canvas->toolManager;
  // Only an active tool is told; with no current tool, only the stored colour and the layers
  // window change.
  if (tools->currentTool != nullptr) tools->currentTool->paintColorChanged(tools->document, color);
  layersWindow->newVectorLayerColor = color;
}

void qtMainAppWindow::applyStoredGeometry() {
  const int x = preferences.getInt("WindowX", defaultWindowX, false);
  const int y = preferences.getInt("WindowY", defaultWindowY, false);
  const int panelWidth = preferences.getInt("PanelWidth", defaultPanelWidth, false);
  const int timelineHeight = preferences.getInt("TimelineHeight", defaultTimelineHeight, false);
  const int layersHeight = preferences.getInt("LayersHeight", defaultLayersHeight, false);
  // The stored panel width goes to both the chooser and the layers window; the timeline keeps its
  // width and takes only the stored height.
  colorChooser->resize(panelWidth, colorChooser->height());
  layersWindow->resize(panelWidth, layersHeight);
  timeline->resize(timeline->width(), timelineHeight);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The stored position is used only when it lies in the primary screen's available area; a point
  // saved on another screen, or on one no longer present, leaves the window where the system
  // places it.
  if (screen != nullptr && screen->availableGeometry().contains(QPoint(x, y))) move(x, y);
}

void qtMainAppWindow::applyStoredViewSettings() {
  const bool drawGrids = preferences.getBool("DrawGrids", true, false);
  if (drawGrids) {
    // markDown presses the button; the other branch clears down and repaints by hand.
    toolsWindow->gridButton->markDown();
  } else {
    toolsWindow->gridButton->down = 0;
    toolsWindow->gridButton->update();
  }
  canvas->drawGrids = drawGrids;
  canvas->update();

  // Each onion setting passes through onionFramesFromPreference and is followed by a display
  // refresh, so the canvas redraws three times here.
  canvas->onionBeforeFrames =
      onionFramesFromPreference(preferences.getInt("OnionBeforeFrames", 1, false));
  canvas->updateDisplay(true, nullptr);
  canvas->onionAfterFrames =
      onionFramesFromPreference(preferences.getInt("OnionAfterFrames", 1, false));
  canvas->updateDisplay(true, nullptr);
  canvas->recolorOnionSkin = preferences.getBool("RecolorOnionSkin", false, false);
  canvas->updateDisplay(true, nullptr);
  // Grid spacing and alpha are stored as raw numbers and pass through their own FromPreference
  // conversions before use.
  gridLineSpacing = gridSpacingFromPreference(preferences.getInt("GridLineSpacing", 1, false));
  gridLineAlpha = gridAlphaFromPreference(preferences.getFloat("GridLineAlpha", 0.5f, false));
}

void qtMainAppWindow::updateWindowTitle(const std::string& path) {
  // Empty for a path that ends in a separator, as for no path at all.
  const std::string name = GrowString(path.c_str()).getFileName().getCString();
  setWindowTitle(name.empty() ? QStringLiteral("Quillbeam")
                              : QStringLiteral("Quillbeam - ") + QString::fromStdString(name));
}

// Opens another window by starting a second copy of this executable, with no arguments and the
// executable's folder as its working folder, after printing both paths to standard output.
void qtMainAppWindow::newWindow() {
  const QString program = QCoreApplication::applicationFilePath();
  const QString folder = QFileInfo(program).absolutePath();
  std::printf("app is located at %s\n", program.toUtf8().constData());
  std::printf("working directory %s\n", folder.toUtf8().constData());
  std::fflush(stdout);
  // With the default member, the child's output and errors are discarded.
  launchDetached(program, QStringList(), folder);
}

