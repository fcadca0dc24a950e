#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <tbb/global_control.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
#include "std_core/ColorTransformCache.h"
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
//
// An "Animated GIF" export of 64 frames of 256 x 256 (a 4-layer document
// pixelized at 128 x 128, at scale 2), scheme 0 ("No Color Management", so
// the frames are brought to sRGB), on 2 threads: BM_ExportGif64. Target: at
// most 1.2 x BM_ExportGif64GifsicleMerge, gifsicle merging the same 64
// frames (each written beforehand as a one-frame GIF) into one animation;
// where gifsicle is not installed that anchor is skipped and the anchor is
// BM_ExportGif64WriterAlone, gifWriterOpen, gifWriterWriteFrame and
// gifWriterClose alone on the same 64 prepared frames. The colour transforms
// an export builds are shared by later ones; BM_ExportGif64Cold is the same
// export building its own, as the first of a process does. Filter:
//   --benchmark_filter=ExportGif64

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

  // The frames the writer gets are prepared as the export prepares them,
  // GIF frames in the scheme's colours.
  AnimationExport(std::unique_ptr<AppDocument> doc, int row, int scale, int distinctFrames,
                  int scheme) {
    document = std::move(doc);
    job.document = document.get();
    job.format = exportFormatAt(row);
    job.path = QDir(dir.path()).filePath(row == 6 ? "anim.gif" : "anim.mov").toStdString();
    job.outputWidth = document->pixelWidth * scale;
    job.outputHeight = document->pixelHeight * scale;
    job.frames = exportFrameList(job.format, *document);
    job.colorScheme = scheme;
    job.background = LxRGBColor(40, 40, 40, 255);
    ExportFrameWork work;
    const ExportColorConversion conversion =
        row == 6 ? gifExportConversion(scheme, job.convertGifsToSrgb) : ExportColorConversion(0, 0);
    for (int f = 0; f < distinctFrames; ++f) {
      IntImage output(job.outputWidth, job.outputHeight, IntImage::INT_IMG_RGBA,
                      IntImage::INT_IMG_8);
      output.copyScaledFrom(prepareExportFrame(job, f, !job.format.alpha, work));
      conversion.apply(output);
      prepared.push_back(std::move(output));
    }
  }
};

AnimationExport& gifExport() {
  static AnimationExport e(movingDocument(512, 512, 128, 128, 60), 6, 4, 60, 1);
  return e;
}

AnimationExport& movieExport() {
  static AnimationExport e(movingDocument(960, 540, 480, 270, 120), 7, 4, 8, 0);
  return e;
}

// The export's GIF written again and again on 2 threads.
void timeGifExports(benchmark::State& state, AnimationExport& e) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
  for (auto _ : state) {
    if (writeGifExport(e.job, nullptr) != ExportOutcome::Written) state.SkipWithError("export failed");
  }
}

// gifWriterOpen, gifWriterWriteFrame and gifWriterClose alone on the
// export's prepared frames, on 2 threads.
void timeGifWriterAlone(benchmark::State& state, AnimationExport& e) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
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

void BM_ExportAnimatedGif(benchmark::State& state) { timeGifExports(state, gifExport()); }
BENCHMARK(BM_ExportAnimatedGif)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportAnimatedGifWriterAlone(benchmark::State& state) {
  timeGifWriterAlone(state, gifExport());
}
BENCHMARK(BM_ExportAnimatedGifWriterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

AnimationExport& gif64Export() {
  static AnimationExport e(movingDocument(256, 256, 128, 128, 64), 6, 2, 64, 0);
  return e;
}

void BM_ExportGif64(benchmark::State& state) { timeGifExports(state, gif64Export()); }
BENCHMARK(BM_ExportGif64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportGif64WriterAlone(benchmark::State& state) { timeGifWriterAlone(state, gif64Export()); }
BENCHMARK(BM_ExportGif64WriterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_ExportGif64 as the first export of a process: the colour transforms
// exports share are dropped before each one, so each builds what it uses.
void BM_ExportGif64Cold(benchmark::State& state) {
  AnimationExport& e = gif64Export();
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
  for (auto _ : state) {
    dropSharedColorTransforms();
    if (writeGifExport(e.job, nullptr) != ExportOutcome::Written)
      state.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportGif64Cold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preparation share of BM_ExportGif64 alone: its 64 frames made as the
// export hands them to the writer (rendered, scaled, converted), on 2 threads.
void BM_ExportGif64Preparation(benchmark::State& state) {
  AnimationExport& e = gif64Export();
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
  for (auto _ : state) {
    const ExportColorConversion conversion =
        gifExportConversion(e.job.colorScheme, e.job.convertGifsToSrgb);
    ExportFrameWork work;
    IntImage output(e.job.outputWidth, e.job.outputHeight, IntImage::INT_IMG_RGBA,
                    IntImage::INT_IMG_8);
    for (const int f : e.job.frames) prepareGifFrame(e.job, f, conversion, work, output);
    benchmark::DoNotOptimize(output.data);
  }
}
BENCHMARK(BM_ExportGif64Preparation)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's path, or empty when it is not on the PATH.
std::string programOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// gifsicle merging the prepared frames, each a one-frame GIF with the
// export's delay, into one animation that loops forever.
void BM_ExportGif64GifsicleMerge(benchmark::State& state) {
  const std::string gifsicle = programOnPath("gifsicle");
  if (gifsicle.empty()) {
    state.SkipWithError("gifsicle is not installed: BM_ExportGif64WriterAlone is the anchor");
    for (auto _ : state) {
    }
    return;
  }
  AnimationExport& e = gif64Export();
  const int delay = gifDelayForFramesPerSecond(e.document->framesPerSecond);
  std::vector<std::string> arguments{gifsicle, "--merge", "--loopcount=forever", "-o",
                                     QDir(e.dir.path()).filePath("merged.gif").toStdString()};
  for (size_t i = 0; i < e.prepared.size(); ++i) {
    const IntImage& frame = e.prepared[i];
    const std::string path = QDir(e.dir.path()).filePath(QString("frame%1.gif").arg(i)).toStdString();
    GifFileWriter writer;
    gifWriterOpen(writer, path, frame.width, frame.height, delay);
    gifWriterWriteFrame(writer, frame.data, frame.width, frame.height, delay);
    if (!gifWriterClose(writer)) state.SkipWithError("could not write a frame");
    arguments.push_back(path);
  }
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, gifsicle.c_str(), nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("gifsicle failed");
      break;
    }
  }
}
BENCHMARK(BM_ExportGif64GifsicleMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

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
