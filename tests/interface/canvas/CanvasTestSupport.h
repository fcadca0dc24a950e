#pragma once
// Documents and helpers of the canvas tests.

#include <QImage>

#include <gtest/gtest.h>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "std_core/IntImage.h"
#include "support/ImageTestSupport.h"
#include "tests/document/DocumentEditTestSupport.h"
#include "tests/document/render/RenderTestSupport.h"

namespace qbtest {

// Frame f's image of a frame strip: pixel (f, 0) and the whole of column 7
// in colour (40 f + 20, 100, 200 - 30 f), opaque; everything else clear.
inline IntImage frameStripImage(int frame, int width = 8, int height = 2) {
  const Samples colour = {40 * frame + 20, 100, 200 - 30 * frame, 255};
  IntImage image = rectImage(width, height, frame, 0, frame + 1, 1, colour);
  for (int y = 0; y < height; ++y) setSamples(image, width - 1, y, colour);
  return image;
}

// A layer that shows frameStripImage(f) at frame f, per-frame images.
inline DocumentLayer* addFrameStripLayer(AppDocument& doc) {
  DocumentLayer* layer = bitmapLayer(frameStripImage(0, doc.width, doc.height), "strip");
  doc.addLayer(layer, GrowString("0"));
  layer->setPerFrameImages(true, true);
  for (int f = 0; f < layer->frames.count; ++f) {
    const IntImage image = frameStripImage(f, doc.width, doc.height);
    delete layer->frames[f].image;
    layer->frames[f].image = new FrameImageDataBitmap(&image);
  }
  return layer;
}

// An 8 x 2 document of `frames` frames (HD preview) in the list, holding a
// frame strip, at frame `current`.
inline AppDocument* addFrameStripDocument(DocumentList& list, int frames, int current) {
  AppDocument* doc = list.addNewDocument(8, 2);
  doc->pixelPreview = false;
  doc->frameCount = frames;
  doc->bringLayersToFrameCount();
  addFrameStripLayer(*doc);
  doc->setCurrentFrame(current);
  return doc;
}

// The image as the canvas keeps it for painting.
inline QImage asQImage(const IntImage& image) {
  QImage q;
  copyToQImage(q, image);
  return q;
}

}  // namespace qbtest
