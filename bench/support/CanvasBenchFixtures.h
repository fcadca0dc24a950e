#pragma once
// The 10-layer sprite documents of the canvas benchmarks and the update from
// scratch their figures are measured against. Include after oneTBB (the
// fixtures) and before anything that defines Qt's emit.

#include <QImage>

#include <memory>
#include <vector>

#include "bench/WidgetBenchApplication.h"
#include "bench/support/RenderDocumentFixtures.h"
#include "document/AppDocument.h"
#include "effects/ImageEffectShadow.h"
#include "interface/canvas/DisplayConversion.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "std_core/ColorProfileManager.h"

namespace qbbench {
namespace canvas {

constexpr int kSpriteLayers = 10;

// 10 layers of sprites of half the side, HD preview, the middle layer
// current; one document per side (2048 or 4096), kept for the whole run.
inline AppDocument* spriteDocument(int side) {
  static std::unique_ptr<AppDocument> docs[2];
  std::unique_ptr<AppDocument>& doc = docs[side == 2048 ? 0 : 1];
  if (!doc) {
    doc = render::makeDocument(side, side, render::plainSpecs(side, kSpriteLayers, side / 2));
    doc->pixelPreview = false;
    doc->setCurrentLayer(doc->master.children[kSpriteLayers / 2]);
  }
  return doc.get();
}

// The documents of the grid and effect benchmarks: at 4096 10 layers of
// sprites of half the side, at 8192 50 layers of 1024 sprites, in blend modes
// that cycle through the twelve, with a 256 x 256 sprite on top (with a Drop
// Shadow when `shadow` is set, at its defaults), pixel preview on at the
// document's own size, the layer
// in the middle current. One document per side and effect, kept for the run.
inline AppDocument* mixedDocument(int side, bool shadow) {
  static std::unique_ptr<AppDocument> docs[4];
  std::unique_ptr<AppDocument>& doc = docs[(side == 8192 ? 2 : 0) + (shadow ? 1 : 0)];
  if (!doc) {
    const int layers = side == 8192 ? 50 : kSpriteLayers;
    std::vector<render::LayerSpec> specs =
        render::plainSpecs(side, layers, side == 8192 ? 1024 : side / 2);
    for (size_t i = 0; i < specs.size(); ++i) specs[i].mode = int(i * 5 % 12);
    render::LayerSpec sprite;
    sprite.w = sprite.h = 256;
    sprite.x = side / 3;
    sprite.y = side / 5;
    specs.push_back(sprite);
    doc = render::makeDocument(side, side, specs);
    // Pixelized at full size: the preview shows every document pixel, and
    // the grid has a line between every two.
    doc->pixelWidth = doc->pixelHeight = side;
    doc->pixelPreview = true;
    if (shadow) doc->master.children[layers]->effects.add(new ImageEffectShadow(true));
    doc->setCurrentLayer(doc->master.children[layers / 2]);
  }
  return doc.get();
}

// An update from scratch of the document without a canvas: a plain
// renderFrame, then the whole image converted to the display's colours and
// copied into a QImage.
struct UpdateFromScratch {
  AppDocument* doc;
  ColorProfileManager profile{3};
  IntImage out;
  QImage shown;
  explicit UpdateFromScratch(AppDocument* document)
      : doc(document),
        out(document->width, document->height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8),
        shown(document->width, document->height, QImage::Format_ARGB32) {}
  void operator()() {
    const float time = doc->currentFrame / doc->framesPerSecond;
    doc->renderFrame(&out, false, {doc->currentFrame, time}, &doc->master);
    convertImageToDisplay(out, profile);
    copyToQImage(shown, out);
  }
};

// A canvas over a list that borrows the document (taken back at the end).
struct CanvasOver {
  DocumentList list;
  std::unique_ptr<qtCanvasWindow> canvas;
  CanvasOver(AppDocument* doc, int width, int height) {
    widgetBenchApplication();
    list.addDocument(doc);
    canvas.reset(new qtCanvasWindow(nullptr, &list));
    canvas->resize(width, height);
  }
  ~CanvasOver() {
    canvas.reset();
    list.data[0] = nullptr;  // not the list's to delete
  }
};

}  // namespace canvas
}  // namespace qbbench
