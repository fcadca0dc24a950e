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
  // Working images reused from frame to frame.
  IntImage render, flat, cropped, cell;
  for (int k = 0; k < frameCount; ++k) {
    renderExportFrame(job, job.frames[size_t(k)], render);
    const IntImage* frame = &render;
    if (!job.format.alpha) {
      flattenExportFrame(*frame, job.background, flat);
      frame = &flat;
    }
    if (job.hasCrop) {
      cropped.recreate(job.crop.width, job.crop.height, frame->pixelFormat, frame->bitDepth);
      frame->copyRegionTo(cropped, job.crop.x, job.crop.y);
      frame = &cropped;
    }
    if (frameCount == 1) {
      sheet.copyScaledFrom(*frame);
    } else if (frame->width == cellWidth && frame->height == job.outputHeight) {
      sheet.paste(*frame, k * cellWidth, 0);
    } else {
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
  advanceProgress(progress);
  return ExportOutcome::Written;
}
