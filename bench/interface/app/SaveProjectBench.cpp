// Saving the 20-layer x 10-image project of 512 x 512 pixel art through the
// main window's save routine, beside the document writer alone on the same
// document in the same run (2 threads). Target: the window's save at most
// 1.1 times the writer alone.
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
#include "interface/app/AppFolders.h"
#include "interface/app/qtMainAppWindow.h"

namespace {

constexpr int kLayers = 20;
constexpr int kFrames = 10;
constexpr size_t kThreads = 2;

struct SaveFixture {
  QTemporaryDir folder;
  std::unique_ptr<qtMainAppWindow> window;
  AppDocument* document = nullptr;  // owned by the window's list
  std::string project;
  int runs = 0;

  SaveFixture() {
    qbbench::widgetBenchApplication();
    // A data folder of its own: the window writes its settings there.
    setenv("XDG_DATA_HOME", (folder.path().toStdString() + "/data").c_str(), 1);
    window = std::make_unique<qtMainAppWindow>();
    document = qbbench::pixelArtDocument(kLayers, kFrames).release();
    window->documents->addDocument(document);
    project = folder.path().toStdString() + "/bench.qbf";
  }

  std::string freshFolder() {
    const std::string path = folder.path().toStdString() + "/work" + std::to_string(++runs) + "/";
    std::filesystem::create_directories(path);
    return path;
  }
};

SaveFixture& saveFixture() {
  static SaveFixture instance;
  return instance;
}

void BM_SaveProjectDocumentWriterAlone(benchmark::State& state) {
  SaveFixture& f = saveFixture();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string work = f.freshFolder();
    state.ResumeTiming();
    if (!writeDocumentFile(f.document, work, f.project, false)) state.SkipWithError("save failed");
    state.PauseTiming();
    std::filesystem::remove_all(work);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveProjectDocumentWriterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Work folder, settings, palette, writer, folder removal, title, recent files.
void BM_SaveProjectThroughWindow(benchmark::State& state) {
  SaveFixture& f = saveFixture();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
  const GrowString path(f.project.c_str());
  for (auto _ : state) {
    if (!f.window->saveToPath(path, false)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveProjectThroughWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
