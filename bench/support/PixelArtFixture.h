#pragma once
// A 512 x 512 layer of pixel art for the file benchmarks: 128 x 128 art in a
// 24-colour palette with a transparent border, scaled up 4 times, so it has
// the long runs and repeated rows layers hold. variant shifts the colours and
// the pattern (0 is the plain layer).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "std_core/IntImage.h"

namespace qbbench {

constexpr int kPixelArtSize = 512;

inline IntImage pixelArtLayer(int variant = 0) {
  IntImage image(kPixelArtSize, kPixelArtSize, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int y = 0; y < kPixelArtSize; ++y)
    for (int x = 0; x < kPixelArtSize; ++x) {
      const int ax = x / 4, ay = y / 4;
      uint8_t rgba[4] = {0, 0, 0, 0};
      if (ax > 8 && ax < 120 && ay > 8 && ay < 120) {
        const int index = ((ax / 6) * 7 + (ay / 5) * 3 + (ax * ay + variant) % 4 + variant) % 24;
        rgba[0] = uint8_t(index * 37);
        rgba[1] = uint8_t(index * 91);
        rgba[2] = uint8_t(index * 53);
        rgba[3] = 255;
      }
      image.setPixel(x, y, rgba);
    }
  return image;
}

// The project of the file benchmarks: `layers` bitmap layers "Layer 0" ..
// of `frames` per-frame images each, every image a pixelArtLayer of its own
// variant (layer x frames + frame), compacted as a drawn layer is. eachImage,
// when given, sees every image in that order.
inline std::unique_ptr<AppDocument> pixelArtDocument(
    int layers, int frames, const std::function<void(const IntImage&)>& eachImage = {}) {
  auto document = std::make_unique<AppDocument>(kPixelArtSize, kPixelArtSize);
  for (int i = 1; i < frames; ++i) document->master.insertFrame(-1);
  document->frameCount = frames;
  for (int l = 0; l < layers; ++l) {
    const IntImage first = pixelArtLayer(l * frames);
    if (eachImage) eachImage(first);
    DocumentLayer* layer = new DocumentLayer(new FrameImageDataBitmap(&first),
                                             GrowString(("Layer " + std::to_string(l)).c_str()));
    for (int f = 1; f < frames; ++f) layer->insertFrame(-1);
    layer->setPerFrameImages(true, false);
    for (int f = 1; f < frames; ++f) {
      const IntImage art = pixelArtLayer(l * frames + f);
      if (eachImage) eachImage(art);
      delete layer->frames[f].image;
      layer->frames[f].image = new FrameImageDataBitmap(&art);
    }
    layer->compactFrameImages();
    document->addLayer(layer, GrowString(""));
  }
  return document;
}

}  // namespace qbbench
