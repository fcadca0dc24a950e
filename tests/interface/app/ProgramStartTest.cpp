/*
 * Tests how requests to open files reach the program. Before a main window exists, file-open
 * events and command-line file arguments are queued on the application as UTF-8 paths. startWindow
 * then takes that queue, and later requests go straight to the window. handOverPendingPaths asks
 * once for a non-empty queue and opens the last path unless the answer is zero. The fixture clears
 * the shared application's window pointer and queue around each test, so no test sees another's
 * leftovers.
 */
#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "fileio/DocumentFile.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "support/RichDocument.h"

namespace {

// The static cast does no check; it relies on the test program's application object being a
// qtCustomApplication.
qtCustomApplication* application() { return static_cast<qtCustomApplication*>(qApp); }

// Copies the first count entries as C strings, so a queue can be compared with EXPECT_EQ against a
// plain vector of std::string.
std::vector<std::string> texts(const GrowArray<GrowString>& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count; ++i) out.push_back(list.data[i].getCString());
  return out;
}

void sendFileOpen(const QString& file) {
  QFileOpenEvent event(file);
  // sendEvent returns what the application's handler returned, so this checks that the file-open
  // event was taken rather than ignored.
  EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &event));
}

// Empties the application's queue and unsets its window around a test.
class FileOpenQueueTest : public qbtest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // With no window set, each file-open request must be queued instead of being opened.
    application()->window = nullptr;
    application()->pendingOpenPaths.clear();
  }
  void TearDown() override {
    // Cleared before the base TearDown, so the queue and pointer are already empty when the next
    // test starts.
    application()->window = nullptr;
    application()->pendingOpenPaths.clear();
    MainWindowTest::TearDown();
  }
};

TEST_F(FileOpenQueueTest, RequestsBeforeTheWindowQueueInOrderAsUtf8) {
  sendFileOpen("/tmp/a.qbf");
  // A non-ASCII path given as UTF-8 bytes; the queued text must hold the same bytes.
  sendFileOpen(QString::fromUtf8("/tmp/B\xC3\xA4r.png"));
  sendFileOpen("/tmp/c.gif");
  EXPECT_EQ(texts(application()->pendingOpenPaths),
            (std::vector<std::string>{"/tmp/a.qbf", "/tmp/B\xC3\xA4r.png", "/tmp/c.gif"}));
}

// A User event is not a file-open event, so it queues nothing, while an empty QString still queues
// one empty entry.
TEST_F(FileOpenQueueTest, AnEmptyRequestQueuesAnEmptyPathAndOtherEventsQueueNothing) {
  QEvent other(QEvent::User);
  QCoreApplication::sendEvent(qApp, &other);
  EXPECT_EQ(application()->pendingOpenPaths.count, 0);
  sendFileOpen(QString());
  EXPECT_EQ(texts(application()->pendingOpenPaths), (std::vector<std::string>{""}));
}

TEST(HandOver, AsksOnceAndOpensOnlyTheLastUnlessTheAnswerIsZero) {
  GrowArray<GrowString> queue;
  for (const char* p : {"/a.png", "/b.png", "/c.png"}) queue.add(GrowString(p));
  const struct {
    int answer;
    std::vector<std::string> opened;
  } cases[] = {{2, {"/c.png"}}, {1, {"/c.png"}}, {0, {}}};
  for (const auto& c : cases) {
    int asked = 0;
    std::vector<std::string> opened;
    handOverPendingPaths(
        queue, [&]() { ++asked; return c.answer; },
        [&](const GrowString& path) { opened.push_back(path.getCString()); });
    EXPECT_EQ(asked, 1) << c.answer;
    EXPECT_EQ(opened, c.opened) << c.answer;
  }
  // No queue: no question.
  int asked = 0;
  // An empty queue: neither callback may run.
  handOverPendingPaths(
      GrowArray<GrowString>(), [&]() { ++asked; return 2; }, [](const GrowString&) {});
  EXPECT_EQ(asked, 0);
}

TEST_F(FileOpenQueueTest, StartingTheWindowTakesTheQueueAndLaterRequestsGoStraightToIt) {
  sendFileOpen("/tmp/first.png");
  sendFileOpen("/tmp/second.png");
  auto scripted = std::make_unique<qbtest::ScriptedPrompts>();
  window = std::make_unique<qtMainAppWindow>(std::move(scripted));
  startWindow(application(), *window);
  EXPECT_EQ(application()->window, window.get());
  // Count and capacity both zero: the queue is emptied and its storage released, not just reset.
  EXPECT_EQ(application()->pendingOpenPaths.count, 0);
  EXPECT_EQ(application()->pendingOpenPaths.capacity, 0);
  EXPECT_TRUE(window->isVisible());

  // Now that the application has a window, this request goes to it and the queue stays empty.
  sendFileOpen("/tmp/later.png");
  EXPECT_EQ(application()->pendingOpenPaths.count, 0);
}

// Where the panels stand once the window is up: column width, layers
// height, timeline height.
std::vector<int> panelSizes(const qtMainAppWindow& window) {
  return {window.colorChooser->width(), window.layersWindow->height(),
          window.timeline->height(), window.canvas->width()};
}

// The first run records the panel sizes with no file, and the second opens a project at start; the
// sizes must match.
TEST_F(FileOpenQueueTest, AFileOpenedAtStartKeepsThePanelsTheirSizes) {
  // A project with a palette: taking its palette lays the panels out while
  // the window is not shown yet.
  qbtest::TempFolder files;
  const std::string path = files.path("Art.qbf");
  {
    AppDocument document(64, 32);
    document.addLayer(qbtest::bitmapLayer("A", 1), GrowString(""));
    document.palette.add(LxRGBColor(200, 10, 10, 255));
    const std::string work = files.path("work/");
    std::filesystem::create_directories(work);
    ASSERT_TRUE(writeDocumentFile(&document, work, path, false));
  }
  window = std::make_unique<qtMainAppWindow>(std::make_unique<qbtest::ScriptedPrompts>());
  startWindow(application(), *window);
  QCoreApplication::processEvents();
  const std::vector<int> withoutFile = panelSizes(*window);
  window.reset();
  // Unset after the window is destroyed, so the next request queues rather than going to a window
  // that no longer exists.
  application()->window = nullptr;

  sendFileOpen(QString::fromStdString(path));
  window = std::make_unique<qtMainAppWindow>(std::make_unique<qbtest::ScriptedPrompts>());
  startWindow(application(), *window);
  QCoreApplication::processEvents();
  ASSERT_NE(window->documents->currentDocument(), nullptr);
  EXPECT_EQ(window->colorChooser->palette.count, 1);
  EXPECT_EQ(panelSizes(*window), withoutFile);
  // The column keeps its width of 270 after the palette is loaded.
  EXPECT_EQ(window->colorChooser->width(), 270);
}

// Run as a child of the next test, with file arguments after Qt's options.
TEST(CommandLineChild, WritesTheQueuedArguments) {
  // Set only by the parent test below, so a normal run skips this child test.
  const char* out = std::getenv("QB_ARGUMENT_QUEUE_OUT");
  if (out == nullptr) GTEST_SKIP() << "runs only as a child of CommandLine";
  application()->pendingOpenPaths.clear();
  // Reads the process arguments into the queue the same way a file-open request would.
  application()->queueArgumentPaths();
  std::ofstream file(out);
  for (const std::string& path : texts(application()->pendingOpenPaths)) file << path << "\n";
  application()->pendingOpenPaths.clear();
}

TEST(CommandLine, FileArgumentsQueueLikeOpenRequestsAndQtOptionsDoNot) {
  qbtest::TempFolder folder;
  const std::string out = folder.path("queue.txt");
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QB_ARGUMENT_QUEUE_OUT", QString::fromStdString(out));
  environment.insert("QT_QPA_PLATFORM", "xcb");  // overridden by the option below
  child.setProcessEnvironment(environment);
  // Relative paths are taken from the folder the program starts in.
  child.setWorkingDirectory(QString::fromStdString(folder.root().string()));
  // The child is this same test binary; the gtest filter and the "-platform offscreen" pair must
  // be consumed, not queued.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=CommandLineChild.*", "-platform", "offscreen", "/tmp/one.png",
               QString::fromUtf8("/tmp/zw\xC3\xA9i.qbf"), "art.qbf", "sub/../two.gif"});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  // Absolute paths stay as given, while relative ones gain the working folder, with "sub/.."
  // collapsed, e.g. "sub/../two.gif" becomes the folder's "two.gif".
  EXPECT_EQ(qbtest::readText(out), "/tmp/one.png\n/tmp/zw\xC3\xA9i.qbf\n" + folder.path("art.qbf") +
                                       "\n" + folder.path("two.gif") + "\n");
}

}  // namespace
