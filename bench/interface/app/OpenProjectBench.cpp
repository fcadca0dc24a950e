// Opening a project through the main window (docFromPath: reading into a
// fresh document, the panels, the colour scheme, the palette and the first
// redraw), on 2 threads, of the project-file benchmark's document (20 bitmap
// layers x 10 per-frame images of 512 x 512 pixel art, the same bytes).
// Target: at most 1.15 times BM_LoadProject/2 (readDocumentFile alone) of
// the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#pragma pop_macro("emit")

#include "bench/WidgetBenchApplication.h"
#include "bench/support/PixelArtFixture.h"
#include "document/AppDocument.h"
#include "fileio/DocumentFile.h"
#include "interface/app/AppPrompts.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/widgets/ApplicationLook.h"

namespace {

// Answers every question with its first button, without showing anything.
class SilentPrompts : public AppPrompts {
 public:
  int message(QWidget*, const GrowString&, GrowArray<GrowString>&) override { return 0; }
};

struct OpenFixture {
  QTemporaryDir folder;
  std::string project;
  std::unique_ptr<qtMainAppWindow> window;
  int runs = 0;

  OpenFixture() {
    qbbench::widgetBenchApplication();
    // The window keeps its settings and work folders under this folder.
    setenv("XDG_DATA_HOME", folder.path().toUtf8().constData(), 1);
    QCoreApplication::setApplicationName(kApplicationIdentifier);
    project = folder.path().toStdString() + "/bench.qbf";
    const std::unique_ptr<AppDocument> document = qbbench::pixelArtDocument(20, 10);
    writeDocumentFile(document.get(), freshFolder(), project, false);
    window = std::make_unique<qtMainAppWindow>(std::make_unique<SilentPrompts>());
  }

  std::string freshFolder() {
    const std::string path = folder.path().toStdString() + "/work" + std::to_string(++runs) + "/";
    std::filesystem::create_directories(path);
    return path;
  }

  // The window without a document, as before a first open.
  void closeDocuments() {
    window->releaseDocumentHolders();
    window->documents->deleteAll();
    window->refreshAllPanels();
  }
};

OpenFixture& openFixture() {
  static OpenFixture instance;
  return instance;
}

void BM_OpenProjectInWindow(benchmark::State& state) {
  OpenFixture& f = openFixture();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                              static_cast<size_t>(state.range(0)));
  const GrowString path(f.project.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    f.closeDocuments();
    state.ResumeTiming();
    f.window->docFromPath(path, false);
  }
  if (f.window->documents->currentDocument() == nullptr) state.SkipWithError("open failed");
  f.closeDocuments();
}
BENCHMARK(BM_OpenProjectInWindow)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
