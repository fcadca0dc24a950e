/*
 * Exercises the main application window through the MainWindowTest fixture. Each test calls
 * build() to construct the window, after writePreferences() where stored values matter, and then
 * checks members, panel geometry, colours, style sheets or the preferences file the window writes.
 * The window is held in a smart pointer, so a test that builds several times resets it between
 * builds. Launching another process goes through the replaceable launchDetached callable, and
 * questions to the user are recorded in the fixture's prompts list.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

#include "document/AppDocument.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"

namespace {

using qbtest::MainWindowTest;
// One ctest entry per group keeps each entry short.
using MainWindowPreferencesTest = qbtest::MainWindowTest;

// Compares against an opaque colour (alpha 255) and prints all four channels on failure, so a
// wrong channel can be read straight from the log.
void expectColor(const LxRGBColor& c, float r, float g, float b, const std::string& what) {
  EXPECT_EQ(c, LxRGBColor(r, g, b, 255.0f))
      << what << ": " << c.r << " " << c.g << " " << c.b << " " << c.a;
}

// Index of a child among its parent's children (later ones are stacked above).
int stackIndex(QWidget* w) { return w->parentWidget()->children().indexOf(w); }

// No preferences file exists before build(), so every value checked here is a first-start default.
TEST_F(MainWindowTest, FirstStartWithAnEmptyDataFolder) {
  build();
  // build() has already written the preferences file, so reading it at once shows what a first
  // start stores.
  const std::string stored = qbtest::readText(preferencesPath());
  EXPECT_NE(stored.find("<PreferencesVersion type=\"int\">1</PreferencesVersion>"),
            std::string::npos)
      << stored;

  // One default paint colour, (255, 208, 0), must reach the tools panel, the global
  // currentPaintColor, the layers panel's new vector layer colour and the docked chooser.
  expectColor(window->toolsWindow->paintColor, 255, 208, 0, "tools panel paint");
  expectColor(currentPaintColor, 255, 208, 0, "currentPaintColor");
  expectColor(window->layersWindow->newVectorLayerColor, 255, 208, 0, "layers panel");
  expectColor(window->colorChooser->color, 255, 208, 0, "docked chooser");
  expectColor(window->toolsWindow->backgroundColor, 70, 70, 70, "tools panel background");
  expectColor(window->documents->backgroundColor, 70, 70, 70, "document list background");

  EXPECT_EQ(window->colorChooser->width(), 270);
  EXPECT_EQ(window->layersWindow->size(), QSize(270, 170));
  EXPECT_EQ(window->timeline->height(), 130);
  // The position is checked only when (100, 100) lies in the primary screen's available area,
  // because otherwise the window system may place the window elsewhere.
  if (QGuiApplication::primaryScreen()->availableGeometry().contains(QPoint(100, 100))) {
    EXPECT_EQ(window->pos(), QPoint(100, 100));
  }
  EXPECT_EQ(window->minimumSize(), QSize(500, 500));
  // With no document open, the list reports index -1 and a null current document.
  EXPECT_EQ(window->documents->currentIndex, -1);
  EXPECT_EQ(window->documents->currentDocument(), nullptr);
  EXPECT_EQ(window->windowTitle(), "Quillbeam");

  // The welcome buttons show while no document is open, and a larger stack index than the canvas
  // means they are drawn above it.
  EXPECT_TRUE(window->welcomeNewButton->isVisible());
  EXPECT_TRUE(window->welcomeOpenButton->isVisible());
  EXPECT_GT(stackIndex(window->welcomeNewButton), stackIndex(window->canvas));
  EXPECT_GT(stackIndex(window->welcomeOpenButton), stackIndex(window->canvas));
  EXPECT_EQ(window->welcomeNewButton->caption, "New\nProject...");
  EXPECT_EQ(window->welcomeOpenButton->caption, "Open...");
  EXPECT_FALSE(window->colorDropper->isVisible());
  EXPECT_FALSE(window->colorPopupCloseButton->isVisible());
  // With only the Layer tab, the tab bar stays hidden.
  EXPECT_FALSE(window->tabWidget->tabBar()->isVisible());
  EXPECT_EQ(window->tabWidget->count(), 1);
  EXPECT_EQ(window->tabWidget->tabText(0), "Layer");
  EXPECT_EQ(window->tabWidget->widget(0), window->layerEffectsWindow);
  EXPECT_EQ(mainColorChooser, window->colorChooser);

  // The expected sheet is the fixed rules followed by the shared text button and combo box sheets,
  // so the comparison is exact, order included.
  const QString expectedStyle =
      QStringLiteral("QToolTip {color:#ffffff; margin:7px; border:none;}"
                     "QScrollBar:vertical {width: 15px;margin: 4 4 4 4;}"
                     "QScrollBar:horizontal {height: 15px;margin: 4 4 4 4;}"
                     "QScrollBar::handle:vertical {border:3px transparent; border-image: "
                     "url(:/img/scroller_handle.png) 6 6 6 6;background-color: "
                     "transparent;margin: 0px;}"
                     "QScrollBar::handle:horizontal {border:3px transparent; border-image: "
                     "url(:/img/scroller_handle.png) 6 6 6 6;background-color: "
                     "transparent;margin: 0px;}"
                     "QScrollBar::add-line {border: none;background: none;}"
                     "QScrollBar::sub-line {border: none;background: none;}"
                     "QWidget {font-size:12px;}") +
      getTextButtonStyleSheet() + getComboBoxStyleSheet();
  EXPECT_EQ(window->styleSheet(), expectedStyle);
  EXPECT_EQ(window->colorChooser->styleSheet(),
            "QWidget {background-color:#303030; border-radius: 4px;}"
            "QLineEdit{background-color:#3c3c3c;border-radius:3px}");
  // The popup sheet differs from the docked chooser's sheet only in its background colour, #282828
  // against #303030.
  EXPECT_EQ(qtMainAppWindow::popupStyleSheet(true),
            "QWidget {background-color:#282828; border-radius: 4px;}"
            "QLineEdit{background-color:#3c3c3c;border-radius:3px}");
  EXPECT_EQ(window->backgroundWidget->styleSheet(), "QWidget {background-color:#282828;}");
  EXPECT_EQ(window->tabWidget->styleSheet(),
            "QTabWidget {border:none;}"
            "QTabBar::tab {margin-bottom:-4; padding:8 14 8 14; border:none; border-radius:3px; "
            "background-color: transparent;}"
            "QTabBar::tab:selected {background-color:#303030;}");
  // Every panel lives in the container under the menu bar.
  for (QWidget* panel : {static_cast<QWidget*>(window->canvas),
                         static_cast<QWidget*>(window->toolsWindow),
                         static_cast<QWidget*>(window->layersWindow),
                         static_cast<QWidget*>(window->timeline),
                         static_cast<QWidget*>(window->colorChooser)}) {
    EXPECT_EQ(panel->parentWidget(), window->panelContainer);
  }
}

// The values right after a build with no stored preferences.
TEST_F(MainWindowTest, MembersStartWithTheirFixedValues) {
  build();
  EXPECT_EQ(window->newFeaturesVersion, 44);
  // Both the length and the opening words of the text are pinned, so any change to the wording
  // must update the length as well.
  EXPECT_EQ(window->newFeaturesText.size(), 353);
  EXPECT_TRUE(window->newFeaturesText.startsWith("New in Quillbeam 2026.1: "));
  EXPECT_STREQ(window->versionLabel.getCString(), "2026.1 Lx");
  // Each of the three page addresses must begin with the secure web scheme.
  for (const char* address : {window->feedbackPageAddress, window->howToPageAddress,
                              window->sampleFilesPageAddress})
    EXPECT_EQ(std::string(address).rfind("https://", 0), 0u) << address;
  EXPECT_STREQ(window->projectFileName.getCString(), "Image.qbf");
  EXPECT_STREQ(window->exportFileName.getCString(), "Image.png");
  EXPECT_STREQ(window->recentFilesKey.getCString(), "RecentLoadedFiles");
  EXPECT_STREQ(window->currentFilePath.getCString(), "");
  EXPECT_EQ(window->exportScale, 1.0f);
  EXPECT_EQ(window->exportLoopCount, 1);
  EXPECT_EQ(window->colorManagementScheme, 1);
  EXPECT_EQ(window->previousColorManagementScheme, 1);
  EXPECT_TRUE(window->previewWindowOnTop);
  EXPECT_FALSE(window->closeGuard);
  // copiedImage starts as a 10 x 10 ARGB32 image, not a null image.
  EXPECT_EQ(window->copiedImage.size(), QSize(10, 10));
  EXPECT_EQ(window->copiedImage.format(), QImage::Format_ARGB32);
  // Building the menus applies the scheme, 1: work in sRGB (profile 3).
  EXPECT_EQ(window->workingProfileId, 3);
  EXPECT_EQ(window->colorPopupPos, QPoint(-1, -1));
  EXPECT_EQ(window->previewWindow, nullptr);
  EXPECT_FALSE(window->playbackTimer->isActive());
  EXPECT_EQ(window->pixelScaleExponent, 2.5f);
  EXPECT_EQ(window->maxDocumentSize, 2048);
  EXPECT_EQ(window->toolsBarHeight, 60);
  EXPECT_TRUE(window->acceptDrops());
}

TEST_F(MainWindowPreferencesTest, StoredPreferencesAreReadSafely) {
  const struct {
    const char* entries;
    LxRGBColor paint;
    int onionBefore;
    int onionAfter;
    int gridSpacing;
    float gridAlpha;
  } cases[] = {
      {"<PaintColor type=\"string\">12 34</PaintColor>\n"
       "<OnionBeforeFrames type=\"int\">7</OnionBeforeFrames>\n"
       "<OnionAfterFrames type=\"int\">-3</OnionAfterFrames>\n"
       "<GridLineSpacing type=\"int\">0</GridLineSpacing>\n"
       "<GridLineAlpha type=\"float\">nan</GridLineAlpha>\n",
       {12, 34, 0, 255}, 2, 0, 1, 0.5f},
      {"<PaintColor type=\"string\">nan 300 -5</PaintColor>\n"
       "<GridLineSpacing type=\"int\">4</GridLineSpacing>\n"
       "<GridLineAlpha type=\"float\">3.5</GridLineAlpha>\n",
       {0, 255, 0, 255}, 1, 1, 4, 1.0f},
      {"<PaintColor type=\"string\">inf 1e3x 7.5</PaintColor>\n"
       "<OnionBeforeFrames type=\"int\">2</OnionBeforeFrames>\n",
       {0, 255, 7.5f, 255}, 2, 1, 1, 0.5f},
  };
  // Each case writes its own file before building, so the new window reads that case alone.
  for (const auto& c : cases) {
    writePreferences(c.entries);
    build();
    EXPECT_EQ(window->toolsWindow->paintColor, c.paint) << c.entries;
    EXPECT_EQ(currentPaintColor, c.paint) << c.entries;
    EXPECT_EQ(window->canvas->onionBeforeFrames, c.onionBefore) << c.entries;
    EXPECT_EQ(window->canvas->onionAfterFrames, c.onionAfter) << c.entries;
    EXPECT_EQ(gridLineSpacing, c.gridSpacing) << c.entries;
    EXPECT_EQ(gridLineAlpha, c.gridAlpha) << c.entries;
    // Dropping the window before the next case means the next build() reads the newly written file
    // and not a window left over from before.
    window.reset();
  }
}

// WindowX of -5000 is far off screen and WindowY is not stored, so the window must fall back to
// the position the platform chooses.
TEST_F(MainWindowPreferencesTest, ViewAndGeometryPreferences) {
  writePreferences(
      "<WindowX type=\"int\">-5000</WindowX>\n"
      "<PanelWidth type=\"int\">300</PanelWidth>\n"
      "<LayersHeight type=\"int\">222</LayersHeight>\n"
      "<TimelineHeight type=\"int\">150</TimelineHeight>\n"
      "<DrawGrids type=\"bool\">0</DrawGrids>\n"
      "<RecolorOnionSkin type=\"bool\">1</RecolorOnionSkin>\n"
      "<BackgroundColor type=\"string\">1 2 3</BackgroundColor>\n");
  // Where the platform puts a window nobody moves.
  QMainWindow reference;
  // The reference window has to be shown before the platform gives it a position to compare with.
  reference.show();
  const QPoint platformPosition = reference.pos();
  build();
  EXPECT_EQ(window->pos(), platformPosition);
  EXPECT_EQ(window->colorChooser->width(), 300);
  EXPECT_EQ(window->layersWindow->size(), QSize(300, 222));
  EXPECT_EQ(window->timeline->height(), 150);
  // DrawGrids stored as 0 leaves the grid button up and grid drawing off on the canvas.
  EXPECT_EQ(window->toolsWindow->gridButton->down, 0);
  EXPECT_FALSE(window->canvas->drawGrids);
  EXPECT_TRUE(window->canvas->recolorOnionSkin);
  expectColor(window->documents->backgroundColor, 1, 2, 3, "background");
  // Missing keys are stored with their defaults when the file is next written.
  window->preferences.save();
  const std::string stored = qbtest::readText(preferencesPath());
  // Searching for "<Key " with the trailing space matches the entry's opening tag, which is
  // followed by its type attribute, and not merely the key name.
  for (const char* key : {"WindowY", "GridLineSpacing", "OnionAfterFrames", "PaintColor"})
    EXPECT_NE(stored.find(std::string("<") + key + " "), std::string::npos) << key;
}

// launchDetached is replaced before newWindow() runs, so the call is captured and no real process
// starts.
TEST_F(MainWindowTest, NewWindowStartsTheRunningExecutableWithoutArguments) {
  build();
  QString program;
  // The "unset" placeholder proves the arguments were overwritten with an empty list and not just
  // left alone.
  QStringList arguments{"unset"};
  QString folder;
  window->launchDetached = [&](const QString& p, const QStringList& a, const QString& f) {
    program = p;
    arguments = a;
    folder = f;
  };
  // newWindow prints where the executable and its working directory are, and capturing stdout lets
  // the test check both lines exactly.
  testing::internal::CaptureStdout();
  window->newWindow();
  const std::string log = testing::internal::GetCapturedStdout();
  const QString self = QCoreApplication::applicationFilePath();
  EXPECT_EQ(program, self);
  EXPECT_TRUE(arguments.isEmpty());
  EXPECT_EQ(folder, QCoreApplication::applicationDirPath());
  EXPECT_EQ(log, "app is located at " + self.toStdString() + "\nworking directory " +
                     QCoreApplication::applicationDirPath().toStdString() + "\n");
}

TEST_F(MainWindowTest, AskToSaveChangesGoesOnWithoutAQuestionWhenNothingIsUnsaved) {
  build();
  // 2 is what the call returns when it goes on without asking, both with no document and with a
  // new, unmodified one.
  EXPECT_EQ(window->askToSaveChanges(), 2);
  window->documents->addNewDocument(64, 32);
  EXPECT_EQ(window->askToSaveChanges(), 2);
  // No question reached the recorded prompts in either case.
  EXPECT_TRUE(prompts->asked.empty());
}

}  // namespace
