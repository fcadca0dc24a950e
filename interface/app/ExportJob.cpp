/*
 * Holds the shared steps of an export: rendering frames of the job's layer, finding a common crop,
 * sizing and vetting the output, and preparing each frame in reusable ExportFrameWork images.
 * findExportCrop and prepareExportFrame both render through renderExportFrame, so the crop bounds
 * and the prepared frames come from the same pixels. exportSizeOfCrop and exportRefusal work on
 * sizes only.
 */
#include "interface/app/ExportJob.h"

#include <algorithm>
#include <cstdint>

#include "document/AppDocument.h"
#include "interface/app/ProgressDisplay.h"
#include "std_core/ImageLimits.h"
#include "std_core/StringFunctions.h"

const char* const kExportNoPixelsMessage = "Cannot save image - no pixels to save.";
const char* const kExportTooLargeMessage = "Cannot save image - the image is too large.";
const char* const kExportWriteFailedMessage = "Cannot save image - the file could not be written.";

DocumentLayer::FrameParameters exportFrameParameters(const AppDocument& document, int frame) {
  DocumentLayer::FrameParameters parameters;
  parameters.frame = frame;
  parameters.time = static_cast<float>(frame) / document.framesPerSecond;
  return parameters;
}

void renderExportFrame(const ExportJob& job, int frame, IntImage& render) {
  AppDocument& document = *job.document;
  render.recreate(document.pixelWidth, document.pixelHeight, IntImage::INT_IMG_RGBA,
                  IntImage::INT_IMG_8);
  document.renderFrame(&render, true, exportFrameParameters(document, frame), job.layer);
}

bool findExportCrop(const ExportJob& job, IntImage::Bounds& crop, ProgressDisplay* progress,
                    bool* cancelled) {
  *cancelled = false;
  IntImage render;
  // right stays -1 while no frame has visible pixels; the sentinels let the first bounds win each
  // min and max.
  int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
  for (const int f : job.frames) {
    renderExportFrame(job, f, render);
    const IntImage::Bounds b = render.getContentBounds();
    if (b.width > 0 && b.height > 0) {
      left = std::min<int64_t>(left, b.x);
      top = std::min<int64_t>(top, b.y);
      // 64-bit sums keep x + width - 1 from overflowing.
      right = std::max<int64_t>(right, int64_t(b.x) + b.width - 1);
      bottom = std::max<int64_t>(bottom, int64_t(b.y) + b.height - 1);
    }
    // Checked after each frame, so a cancel returns before crop is written.
    if (!advanceProgress(progress)) {
      *cancelled = true;
      return false;
    }
  }
  if (right < 0) return false;
  crop.x = static_cast<int32_t>(left);
  crop.y = static_cast<int32_t>(top);
  crop.width = static_cast<int32_t>(right - left + 1);
  crop.height = static_cast<int32_t>(bottom - top + 1);
  return true;
}

void exportSizeOfCrop(const IntImage::Bounds& crop, float scale, int& width, int& height) {
  // Crop sides are at most the pixelized size and scales come from a field
  // of at most 100000, so the products fit a float and trunc fits an int
  // only when below 2^31: larger ones saturate and are refused as too large.
  auto side = [scale](int32_t n) {
    const float v = scale * static_cast<float>(n);
    // Negative, zero and NaN products all give 0, which exportRefusal turns into the no-pixels
    // message.
    if (!(v > 0.0f)) return 0;
    // 2147483520 is the largest float below 2^31, so any larger product saturates; for example,
    // scale 1.5 on a side of 100 gives 150.
    if (v >= 2147483520.0f) return INT32_MAX;
    return static_cast<int>(v);
  };
  width = side(crop.width);
  height = side(crop.height);
}

bool isGifExport(const ExportFormat& format) {
  return toAsciiLower(format.extension.getCString()) == "gif";
}

const char* exportRefusal(const ExportJob& job) {
  if (job.frames.empty() || job.outputWidth < 1 || job.outputHeight < 1) {
    return kExportNoPixelsMessage;
  }
  if (!imageSizeAllowed(job.outputWidth, job.outputHeight)) return kExportTooLargeMessage;
  // GIF stores each side in 16 bits.
  if (isGifExport(job.format) && (job.outputWidth > 65535 || job.outputHeight > 65535)) {
    return kExportTooLargeMessage;
  }
  if (!job.format.animated) {
    // Still rows are checked as the whole strip: 5000 wide over 10 frames tests a width of 50000,
    // in 64 bits.
    const int64_t sheetWidth = int64_t(job.outputWidth) * int64_t(job.frames.size());
    if (!imageSizeAllowed(sheetWidth, job.outputHeight)) return kExportTooLargeMessage;
  }
  return nullptr;
}

void flattenExportFrame(const IntImage& frame, const LxRGBColor& background, IntImage& flat) {
  flat.recreate(frame.width, frame.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // Background channels go from 0..255 to 0..1 with alpha forced to 1, so the drawn frame lands on
  // opaque colour.
  flat.fill(DoubleColor(background.r / 255.0, background.g / 255.0, background.b / 255.0, 1.0),
            false);
  flat.drawImage(frame, 0, 0, 0);
}

IntImage& prepareExportFrame(const ExportJob& job, int frame, bool flatten, ExportFrameWork& work) {
  renderExportFrame(job, frame, work.render);
  IntImage* result = &work.render;
  if (flatten) {
    flattenExportFrame(*result, job.background, work.flat);
    result = &work.flat;
  }
  if (job.hasCrop) {
    // cropped takes the format and depth of the image it is cut from.
    work.cropped.recreate(job.crop.width, job.crop.height, result->pixelFormat, result->bitDepth);
    result->copyRegionTo(work.cropped, job.crop.x, job.crop.y);
    result = &work.cropped;
  }
  // The reference points into work and stays valid until work's images are next reused.
  return *result;
}
