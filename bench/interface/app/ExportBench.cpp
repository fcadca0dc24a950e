#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <tbb/global_control.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/RenderDocumentFixtures.h"
#include "interface/app/ExportColor.h"
#include "interface/app/ExportFormat.h"
#include "interface/app/ExportFrames.h"
#include "interface/app/GifExport.h"
#include "interface/app/MovieExport.h"
#include "interface/app/StillImageExport.h"
#include "fileio/GifWriter.h"
#include "std_core/ImageFile.h"

// A "PNG Sprite Sheet" export of 16 frames of a 4-layer document pixelized
// at 128 x 128, at scale 4: an 8192 x 512 sheet. Target: the whole export at
// most 1.3 x saveImageFile of the same finished sheet alone, in the same run.
// The sheet's assembly alone (render, scale, place) is the render share.
//
// With the parallel-for limited to 2 threads, in the same run:
// - an "Animated GIF" export of 60 frames of a 4-layer document pixelized at
//   128 x 128, at scale 4 (512 x 512): at most 1.25 x gifWriterOpen,
//   gifWriterWriteFrame and gifWriterClose alone on the same 60 prepared
//   frames;
// - a "MOV Video" export of 120 frames of a document pixelized at 480 x 270,
//   at scale 4 (1920 x 1080), scheme 0: at most 1.15 x LxMediaSaver alone on
//   the same prepared frames.
// The sprites move with the frame (a cycle of 8 positions), so encoders see
// motion.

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

// 4 sprite layers whose offsets follow frame f % 8.
std::unique_ptr<AppDocument> movingDocument(int width, int height, int pixelWidth,
                                            int pixelHeight, int frames) {
  using namespace qbbench::render;
  std::unique_ptr<AppDocument> document = makeDocument(width, height, plainSpecs(width, 4, width / 3));
  document->pixelWidth = pixelWidth;
  document->pixelHeight = pixelHeight;
  document->setFrameCount(frames, false);
  for (int i = 0; i < document->master.children.count; ++i) {
    DocumentLayer* layer = document->master.children[i];
    for (int f = 0; f < layer->frames.count; ++f) {
      layer->frames[f].keyTransform = true;
      layer->frames[f].transform.offsetX = float((f % 8) * 8 * (i + 1));
      layer->frames[f].transform.offsetY = float((f % 8) * 4);
    }
  }
  return document;
}

// An export job of every frame and the frames it hands its writer.
struct AnimationExport {
  QTemporaryDir dir;
  std::unique_ptr<AppDocument> document;
  ExportJob job;
  std::vector<IntImage> prepared;

  AnimationExport(std::unique_ptr<AppDocument> doc, int row, int scale, int distinctFrames) {
    document = std::move(doc);
    job.document = document.get();
    job.format = exportFormatAt(row);
    job.path = QDir(dir.path()).filePath(row == 6 ? "anim.gif" : "anim.mov").toStdString();
    job.outputWidth = document->pixelWidth * scale;
    job.outputHeight = document->pixelHeight * scale;
    job.frames = exportFrameList(job.format, *document);
    job.colorScheme = row == 6 ? 1 : 0;
    job.background = LxRGBColor(40, 40, 40, 255);
    ExportFrameWork work;
    for (int f = 0; f < distinctFrames; ++f) {
      IntImage output(job.outputWidth, job.outputHeight, IntImage::INT_IMG_RGBA,
                      IntImage::INT_IMG_8);
      output.copyScaledFrom(prepareExportFrame(job, f, !job.format.alpha, work));
      prepared.push_back(std::move(output));
    }
  }
};

AnimationExport& gifExport() {
  static AnimationExport e(movingDocument(512, 512, 128, 128, 60), 6, 4, 60);
  return e;
}

AnimationExport& movieExport() {
  static AnimationExport e(movingDocument(960, 540, 480, 270, 120), 7, 4, 8);
  return e;
}

void BM_ExportAnimatedGif(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
  AnimationExport& e = gifExport();
  for (auto _ : state) benchmark::DoNotOptimize(writeGifExport(e.job, nullptr));
}
BENCHMARK(BM_ExportAnimatedGif)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportAnimatedGifWriterAlone(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
  AnimationExport& e = gifExport();
  const std::string path = QDir(e.dir.path()).filePath("alone.gif").toStdString();
  const int delay = gifDelayForFramesPerSecond(e.document->framesPerSecond);
  for (auto _ : state) {
    GifFileWriter writer;
    gifWriterOpen(writer, path, e.job.outputWidth, e.job.outputHeight, delay);
    for (const IntImage& frame : e.prepared)
      gifWriterWriteFrame(writer, frame.data, frame.width, frame.height, delay);
    benchmark::DoNotOptimize(gifWriterClose(writer));
  }
}
BENCHMARK(BM_ExportAnimatedGifWriterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportMovie(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
  AnimationExport& e = movieExport();
  for (auto _ : state) benchmark::DoNotOptimize(writeMovieExport(e.job, nullptr));
}
BENCHMARK(BM_ExportMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ExportMovieSaverAlone(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
  AnimationExport& e = movieExport();
  const std::string path = QDir(e.dir.path()).filePath("alone.mov").toStdString();
  const LxMediaTime duration = exportMovieFrameDuration(e.document->framesPerSecond);
  for (auto _ : state) {
    std::unique_ptr<LxMediaSaver> saver(createMediaSaver());
    saver->beginSaving(path, e.job.outputWidth, e.job.outputHeight, duration, 0, 44100,
                       e.job.format.codec, 1.0f);
    for (size_t i = 0; i < e.job.frames.size(); ++i)
      saver->addVideoFrame(e.prepared[size_t(e.job.frames[i]) % e.prepared.size()]);
    benchmark::DoNotOptimize(saver->finishSaving());
  }
}
BENCHMARK(BM_ExportMovieSaverAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
