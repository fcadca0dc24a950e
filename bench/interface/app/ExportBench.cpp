#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench/support/RenderDocumentFixtures.h"
#include "interface/app/ExportColor.h"
#include "interface/app/ExportFormat.h"
#include "interface/app/ExportFrames.h"
#include "interface/app/StillImageExport.h"
#include "std_core/ImageFile.h"

// A "PNG Sprite Sheet" export of 16 frames of a 4-layer document pixelized
// at 128 x 128, at scale 4: an 8192 x 512 sheet. Target: the whole export at
// most 1.3 x saveImageFile of the same finished sheet alone, in the same run.
// The sheet's assembly alone (render, scale, place) is the render share.

namespace {

struct SheetExport {
  QTemporaryDir dir;
  std::unique_ptr<AppDocument> document;
  ExportJob job;
  IntImage sheet;
  ImageSaveOptions options;

  SheetExport() {
    using namespace qbbench::render;
    document = makeDocument(512, 512, plainSpecs(512, 4, 192));
    document->pixelWidth = 128;
    document->pixelHeight = 128;
    document->setFrameCount(16, false);
    job.document = document.get();
    job.format = exportFormatAt(1);
    job.path = QDir(dir.path()).filePath("sheet.png").toStdString();
    job.outputWidth = 512;
    job.outputHeight = 512;
    job.frames = exportFrameList(job.format, *document);
    job.colorScheme = 1;
    assembleExportSheet(job, sheet, nullptr);
    options.iccProfile = prepareStillForExport(sheet, job.colorScheme);
  }
};

SheetExport& fixture() {
  static SheetExport f;
  return f;
}

void BM_ExportPngSpriteSheet(benchmark::State& state) {
  SheetExport& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(writeStillExport(f.job, nullptr));
  state.counters["width"] = f.sheet.width;
}
BENCHMARK(BM_ExportPngSpriteSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPngSpriteSheetSaveAlone(benchmark::State& state) {
  SheetExport& f = fixture();
  const std::string path = QDir(f.dir.path()).filePath("alone.png").toStdString();
  for (auto _ : state) benchmark::DoNotOptimize(saveImageFile(path, &f.sheet, &f.options, 93.0f));
}
BENCHMARK(BM_ExportPngSpriteSheetSaveAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPngSpriteSheetAssembly(benchmark::State& state) {
  SheetExport& f = fixture();
  IntImage sheet;
  for (auto _ : state) benchmark::DoNotOptimize(assembleExportSheet(f.job, sheet, nullptr));
}
BENCHMARK(BM_ExportPngSpriteSheetAssembly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
