#include "interface/app/GifExport.h"

#include <memory>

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
  IntImage render, cropped;
  std::unique_ptr<ExportColorManagers> managers;
  if (job.convertGifsToSrgb != 0) managers = std::make_unique<ExportColorManagers>();
  IntImage output(job.outputWidth, job.outputHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (const int f : job.frames) {
    renderExportFrame(job, f, render);
    const IntImage* frame = &render;
    if (job.hasCrop) {
      cropped.recreate(job.crop.width, job.crop.height, frame->pixelFormat, frame->bitDepth);
      frame->copyRegionTo(cropped, job.crop.x, job.crop.y);
      frame = &cropped;
    }
    output.copyScaledFrom(*frame);
    if (managers) convertGifFrameForExport(output, job.colorScheme, *managers);
    if (!gifWriterWriteFrame(writer, output.data, output.width, output.height, delay)) {
      return ExportOutcome::Failed;
    }
    if (!advanceProgress(progress)) return ExportOutcome::Cancelled;
  }
  if (!gifWriterClose(writer)) return ExportOutcome::Failed;
  advanceProgress(progress);
  return ExportOutcome::Written;
}
