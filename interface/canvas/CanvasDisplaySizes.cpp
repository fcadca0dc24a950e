/*
 * Works out two sizes for the canvas: the size a document is drawn at, which follows its pixel
 * preview flag, and a reference image's size scaled in proportion to the document.
 */
#include "interface/canvas/CanvasDisplaySizes.h"

#include "document/AppDocument.h"

CanvasImageSize displaySizeOf(const AppDocument& document) {
  if (document.pixelPreview) return {document.pixelWidth, document.pixelHeight};
  return {document.width, document.height};
}

CanvasImageSize referenceSizeOf(int32_t width, int32_t height, int32_t longer) {
  if (width <= 0 || height <= 0 || longer <= 0) return {};
  // For example, 300 x 200 with longer 256 gives 256 x trunc(200 x 256 / 300) = 256 x 170.
  if (width > height) return {longer, int32_t(int64_t(height) * longer / width)};
  if (width < height) return {int32_t(int64_t(width) * longer / height), longer};
  return {longer, longer};
}
