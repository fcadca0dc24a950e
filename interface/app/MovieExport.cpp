#include "interface/app/MovieExport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "document/AppDocument.h"
#include "interface/app/ExportColor.h"
#include "interface/app/ProgressDisplay.h"
#include "std_core/FileReplace.h"

LxMediaTime exportMovieFrameDuration(float framesPerSecond) {
  float d = 1.0f / framesPerSecond;
  if (d == 0.0f) d = 0.25f;
  const double scale = 10000.0 / static_cast<double>(d);
  LxMediaTime duration;
  duration.value = 10000;
  // NaN, negative and out-of-range scales all fail the test.
  duration.timeScale = scale >= 1.0 && scale < 2147483648.0 ? static_cast<int32_t>(scale) : 0;
  return duration;
}

namespace {

int64_t loopsOf(const ExportJob& job) { return std::max(job.loopCount, 1); }

}  // namespace

int movieExportSteps(const ExportJob& job) {
  const int64_t frames = int64_t(job.frames.size()) * loopsOf(job);
  return static_cast<int>(std::min<int64_t>(2 * frames, INT32_MAX));
}

ExportOutcome writeMovieExport(const ExportJob& job, ProgressDisplay* progress,
                               LxMediaSaver* saver) {
  std::unique_ptr<LxMediaSaver> created;
  if (!saver) {
    created.reset(createMediaSaver());
    saver = created.get();
  }
  qb::PathReplacement replacement;
  if (!replacement.begin(job.path)) return ExportOutcome::Failed;

  // Steps already on the display (the crop pass), then one per frame added
  // and one per frame in the file. The writer reports from inside its calls;
  // that only moves the display on, Cancel is looked at between frames.
  const int firstStep = progress ? std::max(progress->value(), 0) : 0;
  int64_t added = 0;
  int64_t written = 0;
  auto show = [&] {
    if (progress) progress->setValue(static_cast<int>(firstStep + added + written));
  };
  saver->setProgressCallback([&](int64_t packets, int64_t) {
    written = std::max(written, packets);
    show();
  });
  struct CallbackRelease {
    LxMediaSaver* saver;
    ~CallbackRelease() { saver->setProgressCallback(nullptr); }
  } release{saver};

  const LxMediaTime duration = exportMovieFrameDuration(job.document->framesPerSecond);
  if (!saver->beginSaving(replacement.temporaryPath(), job.outputWidth, job.outputHeight,
                          duration, 0, 44100, job.format.codec, 1.0f)) {
    return ExportOutcome::Failed;
  }
  // A return before finishSaving leaves the writer unfinished (deleted when
  // made here) and the replacement removes what it wrote.
  const ExportColorConversion conversion = movieExportConversion(job.colorScheme);
  ExportFrameWork work;
  IntImage output(job.outputWidth, job.outputHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  const int64_t loops = loopsOf(job);
  for (int64_t loop = 0; loop < loops; ++loop) {
    for (const int f : job.frames) {
      IntImage* frame = &prepareExportFrame(job, f, !job.format.alpha, work);
      conversion.apply(*frame);
      output.copyScaledFrom(*frame);
      if (!saver->addVideoFrame(output)) return ExportOutcome::Failed;
      ++added;
      show();
      if (progress && progress->wasCanceled()) return ExportOutcome::Cancelled;
    }
  }
  if (!saver->finishSaving() || !replacement.commit()) return ExportOutcome::Failed;
  if (progress) progress->setValue(firstStep + movieExportSteps(job));
  return ExportOutcome::Written;
}
