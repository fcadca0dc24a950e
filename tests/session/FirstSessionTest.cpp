// A newcomer's first session, driven through the real window on the private
// X server as a user drives it: the welcome button, the menu bar, typed
// shortcuts, drags on the canvas and dialogs filled by typing. Every file the
// session writes is read back with the project's own readers, and the
// expected pixels come from the document's own renders.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "fileio/DocumentFile.h"
#include "interface/app/AppFolders.h"
#include "interface/app/ExportJob.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtPaintTool.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/widgets/qtImageButton.h"
#include "platform/GifReader.h"
#include "session/SessionTestSupport.h"
#include "session/WindowManagerPeer.h"
#include "session/X11ClipboardPeer.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "std_core/XmlNode.h"
#include "support/DialogScript.h"
#include "support/DocumentDump.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// ---- Time ----

constexpr int kStepAllowanceMs = 10000;
constexpr int kProgramStartAllowanceMs = 60000;

// Runs the event loop until `done` holds or `ms` pass; whether it held.
// The allowances below are generous: they only bound a failing step, and a
// loaded two-core machine running the sanitizer build is slow to repaint.
bool waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// ---- The process around the session ----

// An environment variable set for the object's life.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = std::make_unique<std::string>(old);
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::unique_ptr<std::string> old_;
};

// The process's working folder for the object's life: the file dialogs
// start there when no folder was remembered.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedWorkingFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// What a window manager does when the window is shown or a dialog over it
// closes: the window becomes the active one again (the private server runs
// none).
bool activate(QWidget& window) {
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// ---- A user's hands ----

void click(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}
void click(QWidget* widget) { click(widget, widget->rect().center()); }

// Clicks into the field, selects what it holds and types over it.
void retype(QLineEdit* field, const QString& text) {
  click(field);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

// A key typed into the active window: to its focused widget, through the
// shortcut map first.
void type(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  QTest::keyClick(target != nullptr ? target : &window, key, modifiers);
}

QAction* entryNamed(const QList<QAction*>& actions, const QString& text) {
  for (QAction* action : actions)
    if (action->text() == text) return action;
  return nullptr;
}

// Opens a menu of the menu bar with a click on its title.
QMenu* openMenu(QMainWindow& window, const QString& title) {
  QMenuBar* bar = window.menuBar();
  QAction* top = entryNamed(bar->actions(), title);
  if (top == nullptr || top->menu() == nullptr) return nullptr;
  click(bar, bar->actionGeometry(top).center());
  QMenu* menu = top->menu();
  return waitUntil([menu]() { return menu->isVisible(); }, kStepAllowanceMs) ? menu : nullptr;
}

// A click on the menu bar's title, then on the entry; false when either is
// not there.
bool chooseMenuEntry(QMainWindow& window, const QString& title, const QString& entry) {
  QMenu* menu = openMenu(window, title);
  if (menu == nullptr) return false;
  QAction* action = entryNamed(menu->actions(), entry);
  if (action == nullptr) return false;
  click(menu, menu->actionGeometry(action).center());
  spinEventLoop(20);
  return true;
}

// A drag with the left button held through the points (canvas widget
// coordinates).
void drag(QWidget* canvas, const std::vector<QPoint>& points) {
  QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, points.front());
  for (size_t i = 1; i < points.size(); ++i) QTest::mouseMove(canvas, points[i]);
  QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, points.back());
}

// ---- Dialog answers ----

// The file dialog's name field typed over and Return pressed.
std::function<void(QWidget*)> fileNameAnswer(const QString& name) {
  return [name](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QLineEdit* field = dialog != nullptr ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (field == nullptr) {
      ADD_FAILURE() << "not the file dialog: " << modal->metaObject()->className();
      return;
    }
    retype(field, name);
    QTest::keyClick(field, Qt::Key_Return);
  };
}

// Picks the entry of a closed drop-down as a user does: a click opens its
// list, the arrow keys walk to the entry and Return takes it.
void chooseInDropDown(QComboBox* box, const QString& entry) {
  click(box);
  QAbstractItemView* list = box->view();
  waitUntil([list]() { return list->isVisible(); }, kStepAllowanceMs);
  const int target = box->findText(entry);
  if (target < 0) return;
  for (int row = box->currentIndex(); row < target; ++row) QTest::keyClick(list, Qt::Key_Down);
  for (int row = box->currentIndex(); row > target; --row) QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);
  waitUntil([list]() { return !list->isVisible(); }, kStepAllowanceMs);
}

// The export's size dialog: the scale typed, the format chosen, OK.
std::function<void(QWidget*)> exportSizeAnswer(const QString& scale, const QString& format) {
  return [scale, format](QWidget* modal) {
    auto* dialog = dynamic_cast<qtSizeDialog*>(modal);
    if (dialog == nullptr || dialog->windowTitle() != "Save Size") {
      ADD_FAILURE() << "not the export size dialog: " << modal->windowTitle().toStdString();
      return;
    }
    retype(dialog->scaleField, scale);
    auto* formats = dialog->findChild<QComboBox*>();
    if (formats == nullptr) {
      ADD_FAILURE() << "the export size dialog has no format drop-down";
      return;
    }
    chooseInDropDown(formats, format);
    EXPECT_EQ(formats->currentText(), format);
    click(dialog->okButton);
  };
}

// ---- Reading what the session wrote ----

std::string documentDumpOf(const std::string& path) {
  qbtest::TempFolder work;
  AppDocument document(1000, 1000);
  if (readDocumentFile(&document, work.root().string() + "/", path) != kDocumentLoaded) return {};
  return qbtest::dumpDocumentContent(document);
}

// A dump as the project file keeps the document: the bitmap layer "Layer"
// cannot tween, so its tweening switch is stored off.
std::string asStored(const std::string& dump) {
  static const std::regex bitmapLayer("(\\n *layer Layer .* tweening )1");
  return std::regex_replace(dump, bitmapLayer, "$010");
}

IntImage renderOf(AppDocument& document, int frame) {
  IntImage image(document.pixelWidth, document.pixelHeight, IntImage::INT_IMG_RGBA,
                 IntImage::INT_IMG_8);
  image.fill(DoubleColor{0.0, 0.0, 0.0, 0.0}, false);
  document.renderFrame(&image, true, exportFrameParameters(document, frame), nullptr);
  return image;
}

// A render scaled as export scales it (nearest sample).
IntImage scaledBy(const IntImage& image, int factor) {
  IntImage scaled(image.width * factor, image.height * factor, IntImage::INT_IMG_RGBA,
                  IntImage::INT_IMG_8);
  scaled.copyScaledFrom(image);
  return scaled;
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba pixelOf(const IntImage& image, int x, int y) {
  const uint8_t* p = image.data + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

bool sameImage(const IntImage& a, const IntImage& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.data, b.data, size_t(a.width) * size_t(a.height) * 4) == 0;
}

// The first pixel where two images differ, as text ("" when none).
std::string firstDifference(const IntImage& want, const IntImage& got) {
  if (want.width != got.width || want.height != got.height)
    return "size " + std::to_string(got.width) + " x " + std::to_string(got.height);
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (!(pixelOf(want, x, y) == pixelOf(got, x, y))) {
        std::ostringstream out;
        out << "(" << x << ", " << y << "): want " << pixelOf(want, x, y) << ", got "
            << pixelOf(got, x, y);
        return out.str();
      }
  return "";
}

// The frames our GIF reader composes, with each frame's delay.
struct ReadGif {
  int width = 0, height = 0;
  std::vector<IntImage> frames;
  std::vector<int> delays;  // hundredths of a second
};

ReadGif readGif(const std::string& path) {
  ReadGif gif;
  const std::vector<uint8_t> bytes = qbtest::readFileBytes(path);
  GifReaderState state;
  state.data = bytes.data();
  state.size = int64_t(bytes.size());
  double before = 0;
  state.callback = [&](unsigned char* canvas, int w, int h) {
    IntImage frame(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    std::memcpy(frame.data, canvas, size_t(w) * size_t(h) * 4);
    gif.frames.push_back(std::move(frame));
    gif.delays.push_back(int(std::lround((state.runningTime - before) * 100.0)));
    before = state.runningTime;
  };
  gifReaderLoad(state);
  gif.width = int(state.screenWidth);
  gif.height = int(state.screenHeight);
  return gif;
}

// What a GIF frame shows for a rendered pixel: nothing where it is fully
// transparent, its colour at full opacity elsewhere (no partial alpha).
IntImage asGifShowsIt(const IntImage& image) {
  IntImage shown(image.width, image.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgba c = pixelOf(image, x, y);
      uint8_t* p = shown.data + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
      const Rgba s = c.a == 0 ? Rgba{0, 0, 0, 0} : Rgba{c.r, c.g, c.b, 255};
      p[0] = uint8_t(s.r), p[1] = uint8_t(s.g), p[2] = uint8_t(s.b), p[3] = uint8_t(s.a);
    }
  return shown;
}

// The settings file's entries as stored, read without a settings store
// (whose getters would add defaults and whose end would write the file).
std::vector<XmlNode> storedSettings(const std::string& path) {
  std::vector<XmlNode> entries;
  if (!loadXmlFile(entries, path)) entries.clear();
  return entries;
}

const XmlNode* entryOf(const std::vector<XmlNode>& entries, const char* key) {
  for (const XmlNode& entry : entries)
    if (entry.name == key) return &entry;
  return nullptr;
}

// The first path of "RecentLoadedFiles"; empty when there is none.
std::string firstRecentFile(const std::vector<XmlNode>& entries) {
  const XmlNode* recent = entryOf(entries, "RecentLoadedFiles");
  if (recent == nullptr) return "";
  for (const XmlNode& item : recent->children)
    if (item.name == "Item") return item.text;
  return "";
}

void screenshot(QWidget& window, const char* name) {
  const QString path = QCoreApplication::applicationDirPath() + "/" + name;
  EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

// ---- The session ----

TEST(FirstSession, NewPaintAnimateSaveReopenExportAndQuit) {
  QB_REQUIRE_SESSION();
  qbtest::TempFolder dataHome;
  qbtest::TempFolder work;
  ScopedVariable data("XDG_DATA_HOME", dataHome.root().string());
  ScopedWorkingFolder here(work.root());
  const std::string dataFolder = getAppDataFolder().getCString();
  const std::string settingsPath = dataFolder + "/Preferences.xml";

  auto window = std::make_unique<qtMainAppWindow>();
  startWindow(qbtest::sessionApplication, *window);
  ASSERT_TRUE(activate(*window)) << "Start: the window never became active";
  spinEventLoop(100);

  // Start: the window at its first-run size, the menus, both welcome buttons
  // and no document; the settings file already written.
  EXPECT_EQ(window->size(), QSize(1100, 750)) << "Start";
  QStringList menus;
  for (QAction* menu : window->menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus.join(","), "File,Edit,Tools,View,Animation,Help") << "Start";
  EXPECT_TRUE(window->welcomeNewButton->isVisible()) << "Start";
  EXPECT_TRUE(window->welcomeOpenButton->isVisible()) << "Start";
  EXPECT_EQ(window->documents->currentDocument(), nullptr) << "Start";
  EXPECT_TRUE(fs::exists(settingsPath)) << "Start: " << settingsPath;
  screenshot(*window, "session-1-start.png");

  // New: the welcome button, "Standard Pixel Art", 32 by 32, OK.
  {
    qbtest::DialogScript dialogs("New");
    dialogs.then([](QWidget* modal) {
      auto* size = dynamic_cast<qtSizeDialog*>(modal);
      if (size == nullptr || size->standardButton == nullptr) {
        ADD_FAILURE() << "New: not the new-project size dialog";
        return;
      }
      click(size->standardButton);
      retype(size->widthField, "32");
      retype(size->heightField, "32");
      click(size->okButton);
    });
    click(window->welcomeNewButton);
    EXPECT_TRUE(activate(*window)) << "after the dialogs";
  }
  AppDocument* document = window->documents->currentDocument();
  ASSERT_NE(document, nullptr) << "New: no document";
  EXPECT_EQ(window->documents->count, 1) << "New";
  EXPECT_EQ(document->width, 32) << "New";
  EXPECT_EQ(document->height, 32) << "New";
  ASSERT_EQ(document->master.children.count, 1) << "New";
  DocumentLayer* layer = document->master.children[0];
  EXPECT_STREQ(layer->name.getCString(), "Layer") << "New";
  EXPECT_EQ(document->currentLayer, layer) << "New";
  EXPECT_EQ(window->windowTitle(), "Quillbeam") << "New";
  EXPECT_FALSE(window->welcomeNewButton->isVisible()) << "New";
  EXPECT_FALSE(window->welcomeOpenButton->isVisible()) << "New";

  // Paint: "b", then a drag along row 10 from column 4 to column 20.
  type(*window, Qt::Key_B);
  EXPECT_EQ(window->canvas->toolManager->currentTool,
            static_cast<qtCanvasTool*>(window->canvas->toolManager->brushTool))
      << "Paint: \"b\" did not choose the brush";
  const MatrixOld view = window->canvas->camera.viewMatrix;
  auto onCanvas = [&view](float x, float y) {
    const MatrixPoint p = view.mapPoint(x, y, 0);
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
  };
  const int row = 10, fromColumn = 4, toColumn = 20;
  drag(window->canvas, {onCanvas(fromColumn + 0.5f, row + 0.5f), onCanvas(9.5f, row + 0.5f),
                        onCanvas(14.5f, row + 0.5f), onCanvas(toColumn + 0.5f, row + 0.5f)});
  spinEventLoop(50);
  const float radius = 30.0f / window->canvas->camera.scale();  // the brush's 30 view pixels
  const IntImage painted = renderOf(*document, 0);
  const Rgba paint{255, 208, 0, 255};
  for (int x = fromColumn; x <= toColumn; ++x)
    EXPECT_EQ(pixelOf(painted, x, row), paint) << "Paint: the stroke's centre at column " << x;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool away = std::abs(y - row) > radius + 2 || x < fromColumn - radius - 2 ||
                        x > toColumn + radius + 2;
      if (away) {
        EXPECT_EQ(pixelOf(painted, x, y).a, 0) << "Paint: away from the stroke at " << x << ", " << y;
      }
    }
  EXPECT_EQ(document->history.undoList.count, 1) << "Paint: one undo step";
  type(*window, Qt::Key_Z, Qt::ControlModifier);
  spinEventLoop(20);
  const IntImage undone = renderOf(*document, 0);
  IntImage empty(32, 32, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  empty.fill(DoubleColor{0.0, 0.0, 0.0, 0.0}, false);
  EXPECT_TRUE(sameImage(undone, empty)) << "Paint: Ctrl+Z left " << firstDifference(empty, undone);
  type(*window, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  spinEventLoop(20);
  const IntImage redone = renderOf(*document, 0);
  EXPECT_TRUE(sameImage(redone, painted)) << "Paint: Shift+Ctrl+Z gave " << firstDifference(painted, redone);
  spinEventLoop(100);
  screenshot(*window, "session-2-paint.png");

  // Animate: the timeline's add-frame button, Edit > "Flip Layer Horizontal"
  // on the new frame, the Left arrow back to frame 0, Space for the preview.
  click(window->timeline->addFrameButton);
  spinEventLoop(20);
  EXPECT_EQ(document->frameCount, 2) << "Animate: the add-frame button";
  EXPECT_EQ(document->currentFrame, 1) << "Animate: the add-frame button";
  EXPECT_TRUE(chooseMenuEntry(*window, "Edit", "Flip Layer Horizontal"))
      << "Animate: Edit > Flip Layer Horizontal";
  spinEventLoop(20);
  IntImage mirrored(32, 32, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      std::memcpy(mirrored.data + (size_t(y) * 32 + size_t(31 - x)) * 4,
                  painted.data + (size_t(y) * 32 + size_t(x)) * 4, 4);
  const IntImage frame1 = renderOf(*document, 1);
  EXPECT_TRUE(sameImage(frame1, mirrored)) << "Animate: frame 1 is not the stroke mirrored: "
                                           << firstDifference(mirrored, frame1);
  const IntImage frame0 = renderOf(*document, 0);
  EXPECT_TRUE(sameImage(frame0, painted)) << "Animate: frame 0 changed: " << firstDifference(painted, frame0);
  type(*window, Qt::Key_Left);
  spinEventLoop(20);
  EXPECT_EQ(document->currentFrame, 0) << "Animate: the Left arrow";
  // Space: the preview window plays the animation and reaches frame 1.
  type(*window, Qt::Key_Space);
  qtAnimationPreviewWindow* preview = window->previewWindow;
  ASSERT_NE(preview, nullptr) << "Animate: Space opened no preview window";
  EXPECT_TRUE(waitUntil([preview]() { return preview->isVisible() && preview->previewFrame == 1; },
                        kStepAllowanceMs))
      << "Animate: the preview window did not show frame 1 within a second";
  EXPECT_TRUE(sameImage(preview->frameImage, mirrored))
      << "Animate: the preview's frame 1 " << firstDifference(mirrored, preview->frameImage);
  spinEventLoop(100);
  screenshot(*window, "session-3-animate.png");
  screenshot(*preview, "session-3-preview.png");
  // The user clicks back into the main window.
  ASSERT_TRUE(activate(*window)) << "Animate: back to the main window";

  // Save: Ctrl+S on a document never saved asks for a name.
  {
    qbtest::DialogScript dialogs("Save");
    dialogs.then(fileNameAnswer("session"));
    type(*window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(activate(*window)) << "after the dialogs";
  }
  const std::string savedPath = (work.root() / "session.qbf").string();
  ASSERT_TRUE(fs::exists(savedPath)) << "Save: " << savedPath;
  EXPECT_EQ(window->windowTitle(), "Quillbeam - session.qbf") << "Save";
  const std::string saved = documentDumpOf(savedPath);
  EXPECT_TRUE(qbtest::sameDump(asStored(qbtest::dumpDocumentContent(*document)), saved))
      << "Save: the file";

  // Reopen: Ctrl+N asks nothing (no unsaved changes) and is cancelled at its
  // size dialog; then Ctrl+O and the saved file.
  {
    qbtest::DialogScript dialogs("Reopen: Ctrl+N");
    dialogs.then([](QWidget* modal) {
      auto* size = dynamic_cast<qtSizeDialog*>(modal);
      if (size == nullptr) {
        ADD_FAILURE() << "Reopen: Ctrl+N asked \"" << modal->windowTitle().toStdString()
                      << "\" before its size dialog";
        modal->close();
        return;
      }
      click(size->cancelButton);
    });
    type(*window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(activate(*window)) << "after the dialogs";
    EXPECT_EQ(dialogs.answered(), 1) << "Reopen: Ctrl+N";
  }
  EXPECT_EQ(window->documents->currentDocument(), document) << "Reopen: Ctrl+N replaced the document";
  {
    qbtest::DialogScript dialogs("Reopen: Ctrl+O");
    dialogs.then(fileNameAnswer("session.qbf"));
    type(*window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(activate(*window)) << "after the dialogs";
  }
  document = window->documents->currentDocument();
  ASSERT_NE(document, nullptr) << "Reopen: no document";
  EXPECT_TRUE(qbtest::sameDump(saved, qbtest::dumpDocumentContent(*document))) << "Reopen";
  {
    QMenu* file = openMenu(*window, "File");
    ASSERT_NE(file, nullptr) << "Reopen: the File menu";
    QAction* recentEntry = entryNamed(file->actions(), "Open Recent");
    ASSERT_NE(recentEntry, nullptr) << "Reopen: File > Open Recent";
    click(file, file->actionGeometry(recentEntry).center());
    QMenu* recent = recentEntry->menu();
    EXPECT_TRUE(waitUntil([recent]() { return recent->isVisible(); }, kStepAllowanceMs)) << "Reopen: Open Recent";
    ASSERT_FALSE(recent->actions().isEmpty()) << "Reopen: Open Recent is empty";
    EXPECT_TRUE(recent->actions().first()->text().endsWith("session.qbf"))
        << "Reopen: Open Recent starts with " << recent->actions().first()->text().toStdString();
    QTest::keyClick(recent, Qt::Key_Escape);
    QTest::keyClick(file, Qt::Key_Escape);
    waitUntil([file]() { return !file->isVisible(); }, kStepAllowanceMs);
    EXPECT_TRUE(activate(*window)) << "after the dialogs";
  }

  // Export: a PNG of the current frame at scale 4, then an animated GIF.
  {
    qbtest::DialogScript dialogs("Export PNG");
    dialogs.then(exportSizeAnswer("4", "PNG")).then(fileNameAnswer("session"));
    type(*window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(activate(*window)) << "after the dialogs";
  }
  const IntImage render0 = renderOf(*document, 0);
  const IntImage render1 = renderOf(*document, 1);
  {
    IntImage png;
    ASSERT_TRUE(loadImageFile((work.root() / "session.png").string(), &png)) << "Export PNG";
    EXPECT_EQ(document->currentFrame, 0) << "Export PNG";
    const IntImage want = scaledBy(render0, 4);
    EXPECT_TRUE(sameImage(want, png)) << "Export PNG: " << firstDifference(want, png);
  }
  {
    qbtest::DialogScript dialogs("Export GIF");
    dialogs.then(exportSizeAnswer("4", "Animated GIF"))
        .then([](QWidget* modal) {
          QPushButton* button = nullptr;
          for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == "OK") button = b;
          if (button == nullptr) {
            ADD_FAILURE() << "Export GIF: the loop-count form has no OK";
            return;
          }
          click(button);
        })
        .then(fileNameAnswer("session"));
    type(*window, Qt::Key_E, Qt::ControlModifier);
    spinEventLoop(20);
  }
  {
    const ReadGif gif = readGif((work.root() / "session.gif").string());
    EXPECT_EQ(gif.width, 128) << "Export GIF";
    EXPECT_EQ(gif.height, 128) << "Export GIF";
    ASSERT_EQ(gif.frames.size(), 2u) << "Export GIF";
    EXPECT_EQ(gif.delays, std::vector<int>({25, 25})) << "Export GIF";
    const IntImage* renders[2] = {&render0, &render1};
    for (int f = 0; f < 2; ++f) {
      const IntImage want = asGifShowsIt(scaledBy(*renders[f], 4));
      const IntImage got = asGifShowsIt(gif.frames[size_t(f)]);
      EXPECT_TRUE(sameImage(want, got)) << "Export GIF: frame " << f << " " << firstDifference(want, got);
    }
  }

  // End: the window system asks the window to close; nothing is asked and
  // the event loop ends.
  {
    qbtest::DialogScript dialogs("End");
    bool timedOut = false;
    QTimer::singleShot(0, [&window]() { EXPECT_TRUE(askWindowToClose(window->winId())) << "End"; });
    QTimer::singleShot(kStepAllowanceMs, [&timedOut]() {
      timedOut = true;
      QCoreApplication::exit(1);
    });
    const int result = qbtest::sessionApplication->exec();
    EXPECT_FALSE(timedOut) << "End: the event loop did not end";
    EXPECT_EQ(result, 0) << "End";
    EXPECT_FALSE(window->isVisible()) << "End";
  }
  window.reset();
  qbtest::sessionApplication->window = nullptr;
  {
    const std::vector<XmlNode> settings = storedSettings(settingsPath);
    for (const char* key : {"WindowX", "WindowY", "WindowWidth", "WindowHeight", "PanelWidth",
                            "TimelineHeight", "LayersHeight", "DrawGrids", "DrawOnionSkin",
                            "RecolorOnionSkin", "OnionBeforeFrames", "OnionAfterFrames",
                            "GridLineSpacing", "GridLineAlpha", "BackgroundColor", "PaintColor"})
      EXPECT_NE(entryOf(settings, key), nullptr) << "End: " << key;
    EXPECT_EQ(firstRecentFile(settings), savedPath) << "End";
  }
  EXPECT_FALSE(fs::exists(dataFolder + "/Temp")) << "End";
}

}  // namespace

// The built program itself, started as a desktop starts it: a file named on
// its command line, a data folder of its own. It opens the file in a few
// seconds; the allowance is generous because a loaded two-core machine
// running the sanitizer build may take far longer to start it.

TEST(FirstSession, TheBuiltProgramOpensTheFileNamedOnItsCommandLine) {
  QB_REQUIRE_SESSION();
  qbtest::TempFolder dataHome;
  qbtest::TempFolder work;
  {
    AppDocument document(16, 16);
    qbtest::TempFolder packing;
    ASSERT_TRUE(writeDocumentFile(&document, packing.root().string() + "/",
                                  work.path("session.qbf"), false));
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.root().string()));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.setWorkingDirectory(QString::fromStdString(work.root().string()));
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.start(QB_PROGRAM_PATH, {"session.qbf"});
  ASSERT_TRUE(program.waitForStarted(5000)) << QB_PROGRAM_PATH;

  const std::string settingsPath =
      (dataHome.root() / "app.quillbeam.Quillbeam" / "Preferences.xml").string();
  std::string first;
  const bool listed = waitUntil(
      [&]() {
        first = firstRecentFile(storedSettings(settingsPath));
        return !first.empty();
      },
      kProgramStartAllowanceMs);
  EXPECT_TRUE(listed) << "no recent file within " << kProgramStartAllowanceMs / 1000 << " seconds";
  EXPECT_EQ(first, work.path("session.qbf"));
  EXPECT_EQ(program.state(), QProcess::Running);
  program.terminate();
  if (!program.waitForFinished(5000)) {
    program.kill();
    program.waitForFinished(5000);
  }
}
