#include "interface/app/GifExport.h"

#include <cstdint>

#include "document/AppDocument.h"
#include "fileio/GifWriter.h"
#include "interface/app/ProgressDisplay.h"
#include "interface/app/ExportColor.h"

ExportOutcome writeGifExport(const ExportJob& job, ProgressDisplay* progress) {
  const int delay = gifDelayForFramesPerSecond(job.document->framesPerSecond);
  GifFileWriter writer;
  if (!gifWriterOpen(writer, job.path, job.outputWidth, job.outputHeight, delay)) {
    return ExportOutcome::Failed;
  }
  // Working images reused from frame to frame. Dropping the writer without
  // closing it (cancel, failure) removes its temporary file.
  ExportFrameWork work;
  const ExportColorConversion conversion =
      gifExportConversion(job.colorScheme, job.convertGifsToSrgb);
  IntImage output(job.outputWidth, job.outputHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (const int f : job.frames) {
    prepareGifFrame(job, f, conversion, work, output);
    if (!gifWriterWriteFrame(writer, output.data, output.width, output.height, delay)) {
      return ExportOutcome::Failed;
    }
    if (!advanceProgress(progress)) return ExportOutcome::Cancelled;
  }
  if (!gifWriterClose(writer)) return ExportOutcome::Failed;
  advanceProgress(progress);
  return ExportOutcome::Written;
}

void prepareGifFrame(const ExportJob& job, int frame, const ExportColorConversion& conversion,
                     ExportFrameWork& work, IntImage& output) {
  // Transparency stays: nothing is flattened.
  IntImage& prepared = prepareExportFrame(job, frame, false, work);
  // The conversion maps each pixel's colour alone and the scaling (nearest
  // sample, same layout) only copies whole pixels, so either order gives the
  // same bytes: convert at the smaller of the two sizes.
  if (int64_t(prepared.width) * prepared.height <= int64_t(output.width) * output.height) {
    conversion.apply(prepared);
    output.copyScaledFrom(prepared);
  } else {
    output.copyScaledFrom(prepared);
    conversion.apply(output);
  }
}
