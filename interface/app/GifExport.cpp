#include "interface/app/GifExport.h"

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
    // Transparency stays: nothing is flattened.
    const IntImage* frame = &prepareExportFrame(job, f, false, work);
    output.copyScaledFrom(*frame);
    conversion.apply(output);
    if (!gifWriterWriteFrame(writer, output.data, output.width, output.height, delay)) {
      return ExportOutcome::Failed;
    }
    if (!advanceProgress(progress)) return ExportOutcome::Cancelled;
  }
  if (!gifWriterClose(writer)) return ExportOutcome::Failed;
  advanceProgress(progress);
  return ExportOutcome::Written;
}
