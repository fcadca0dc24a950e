/*
 * Implements document construction, teardown and the render entry point, plus DocumentList, a
 * growable array that owns its documents and tracks a current one. renderFrame first shrinks the
 * output to the pixelized size when that applies. It then renders either through the caller's
 * cache or directly, and both paths take the sizes and palette from documentParameters.
 */
#include "document/AppDocument.h"

#include "document/render/RenderCache.h"

AppDocument::AppDocument(int documentWidth, int documentHeight)
    : DocumentLayersManager(documentWidth, documentHeight) {}

AppDocument::~AppDocument() {
  palette.clear();
  history.clear();
  delete pendingImageUndo;
  pendingImageUndo = nullptr;
}

void AppDocument::renderFrame(IntImage* out, bool forcePixelized,
                              DocumentLayer::FrameParameters frame, DocumentLayer* only,
                              RenderCache* cache) {
  const bool pixelized = pixelPreview || forcePixelized;
  // For example, a 64 x 64 pixel size shrinks a 256 x 256 output to 64 x 64, but 64 x 300 leaves
  // it unchanged.
  if (pixelized && pixelWidth < out->width && pixelHeight < out->height) {
    out->recreate(pixelWidth, pixelHeight, IntImage::INT_IMG_RGBA, out->bitDepth);
  }
  if (cache) {
    cache->render(*this, documentParameters(), out, pixelized, frame, only);
    return;
  }
  // Passing the master as only turns into null here, which renders everything; the cache path
  // receives only as given.
  renderImage(out, true, pixelized, documentParameters(), frame, only == &master ? nullptr : only);
}

DocumentLayersManager::DocumentParameters AppDocument::documentParameters() const {
  DocumentParameters parameters;
  parameters.width = width;
  parameters.height = height;
  parameters.pixelWidth = pixelWidth;
  parameters.pixelHeight = pixelHeight;
  parameters.palette = palette;
  return parameters;
}

DocumentList::~DocumentList() { deleteAll(); }

void DocumentList::addDocument(AppDocument* document) {
  if (count >= capacity) {
    // Capacity doubles from 2 (2, 4, 8, ...), and the new slots start out null.
    const int32_t bigger = capacity == 0 ? 2 : capacity * 2;
    AppDocument** grown = new AppDocument*[static_cast<size_t>(bigger)]();
    for (int32_t i = 0; i < count; ++i) grown[i] = data[i];
    delete[] data;
    data = grown;
    capacity = bigger;
  }
  data[count] = document;
  currentIndex = count;
  ++count;
}

AppDocument* DocumentList::addNewDocument(int width, int height) {
  AppDocument* document = new AppDocument(width, height);
  addDocument(document);
  return document;
}

AppDocument* DocumentList::currentDocument() const {
  if (data == nullptr || currentIndex < 0 || currentIndex >= count) return nullptr;
  return data[currentIndex];
}

void DocumentList::deleteAll() {
  for (int32_t i = 0; i < count; ++i) delete data[i];
  delete[] data;
  data = nullptr;
  // currentIndex is left as it was, but with count at 0, currentDocument returns null until the
  // next add.
  count = 0;
  capacity = 0;
}
