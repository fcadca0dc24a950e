/*
 * Renders an export job's frames side by side into one sheet, then writes it through a path
 * replacement, so a cancel or failure is settled before the target file changes.
 */
#include "interface/app/StillImageExport.h"

#include <cstdint>

#include "interface/app/ExportColor.h"
#include "interface/app/ProgressDisplay.h"
#include "std_core/FileReplace.h"
#include "std_core/ImageFile.h"

bool assembleExportSheet(const ExportJob& job, IntImage& sheet, ProgressDisplay* progress) {
  const int cellWidth = job.outputWidth;
  const int frameCount = static_cast<int>(job.frames.size());
  sheet.recreate(cellWidth * frameCount, job.outputHeight, IntImage::INT_IMG_RGBA,
                 IntImage::INT_IMG_8);
  ExportFrameWork work;
  IntImage cell;  // a frame scaled to the output size, when it is not
  for (int k = 0; k < frameCount; ++k) {
    // Flattened over the background only when the format has no alpha channel.
    const IntImage* frame = &prepareExportFrame(job, job.frames[size_t(k)], !job.format.alpha, work);
    // With one frame the sheet is exactly the output size, so the frame is scaled over all of it;
    // with several, each needs its own cell.
    if (frameCount == 1) {
      sheet.copyScaledFrom(*frame);
    } else if (frame->width == cellWidth && frame->height == job.outputHeight) {
      sheet.paste(*frame, k * cellWidth, 0);
    } else {
      // Only frames of another size pay for a scaled copy: with a 64 by 64 output, a 32 by 32
      // frame goes through cell, while a 64 by 64 frame is pasted straight.
      cell.recreate(cellWidth, job.outputHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
      cell.copyScaledFrom(*frame);
      sheet.paste(cell, k * cellWidth, 0);
    }
    if (!advanceProgress(progress)) return false;
  }
  return true;
}

ExportOutcome writeStillExport(const ExportJob& job, ProgressDisplay* progress) {
  // Reserving the file first finds an unwritable folder before any render.
  qb::PathReplacement replacement;
  if (!replacement.begin(job.path)) return ExportOutcome::Failed;
  IntImage sheet;
  if (!assembleExportSheet(job, sheet, progress)) return ExportOutcome::Cancelled;

  ImageSaveOptions options;
  options.bitsPerChannel = 8;
  options.iccProfile = prepareStillForExport(sheet, job.colorScheme);
  const bool written = saveImageFile(replacement.temporaryPath(), &sheet, &options, 93.0f);
  if (!written || !replacement.commit()) return ExportOutcome::Failed;
  // The file's step is counted after the commit; its cancel result is ignored because the file is
  // already in place.
  advanceProgress(progress);
  return ExportOutcome::Written;
}
