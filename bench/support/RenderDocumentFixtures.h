/*
 * Builds AppDocument trees of random sprite layers for the rendering benchmarks. plainSpecs picks
 * sprite positions from its own fixed seed. makeDocument turns each LayerSpec into a top-level
 * child of the master through makeLayer, which pastes a spriteImage onto a transparent canvas of
 * the document size and recurses into the spec's children. One generator seeded in makeDocument is
 * passed down the whole recursion, so the same specs always give the same pixels, and the order of
 * the specs decides which random draws each sprite gets.
 */
#pragma once
// Documents of sprite layers for the rendering benchmarks.

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "effects/ImageEffectOutline.h"

namespace qbbench {
namespace render {

constexpr int RGBA = IntImage::INT_IMG_RGBA;
constexpr int D8 = IntImage::INT_IMG_8;

// Pixel art of w x h: 4 x 4 blocks of random colours, a quarter of them
// transparent and a few half transparent.
inline IntImage spriteImage(int w, int h, std::mt19937& rng) {
  IntImage img(w, h, RGBA, D8);
  // Blocks skipped below must read as fully transparent, so every byte is zeroed first (4 bytes
  // per RGBA 8-bit pixel).
  std::memset(img.data, 0, size_t(w) * size_t(h) * 4);
  for (int by = 0; by < h; by += 4) {
    for (int bx = 0; bx < w; bx += 4) {
      // kind is 0..19: values 0..4 (five of twenty) leave the block transparent, 5 gives alpha
      // 128, and the other fourteen give an opaque block.
      const unsigned kind = rng() % 20;
      if (kind < 5) continue;
      const uint8_t px[4] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()),
                             uint8_t(kind == 5 ? 128 : 255)};
      // The min clips edge blocks when a side is not a multiple of 4; for w = 10 the blocks start
      // at 0, 4 and 8, and the last one is two pixels wide.
      for (int y = by; y < std::min(h, by + 4); ++y)
        for (int x = bx; x < std::min(w, bx + 4); ++x) std::memcpy(img.data + img.sampleOffset(x, y), px, 4);
    }
  }
  return img;
}

struct LayerSpec {
  int w = 0, h = 0, x = 0, y = 0;
  int mode = 0;
  float opacity = 1.0f;
  bool masked = false;
  float rotation = 0.0f, scale = 1.0f;
  bool disabledEffect = false;
  std::vector<LayerSpec> children;
};

inline DocumentLayer* makeLayer(const LayerSpec& s, int docW, int docH, std::mt19937& rng) {
  // Each layer's bitmap spans the whole document, transparent except for the sprite pasted at
  // (s.x, s.y).
  IntImage full(docW, docH, RGBA, D8);
  std::memset(full.data, 0, size_t(docW) * size_t(docH) * 4);
  full.paste(spriteImage(s.w, s.h, rng), s.x, s.y);
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(&full), GrowString("layer"));
  layer->blendMode = s.mode;
  layer->opacity = s.opacity;
  layer->parentMasked = s.masked;
  layer->frames[0].transform.rotation = s.rotation;
  layer->frames[0].transform.scaleX = s.scale;
  layer->frames[0].transform.scaleY = s.scale;
  if (s.disabledEffect) layer->effects.add(new ImageEffectOutline(false));
  for (const LayerSpec& c : s.children) {
    // Children are appended in spec order, each drawing from rng after its parent's sprite.
    layer->insertChild(makeLayer(c, docW, docH, rng), layer->children.count);
  }
  layer->compactFrameImages();
  return layer;
}

inline std::unique_ptr<AppDocument> makeDocument(int w, int h, const std::vector<LayerSpec>& specs) {
  std::unique_ptr<AppDocument> doc(new AppDocument(w, h));
  std::mt19937 rng(5);
  for (const LayerSpec& s : specs) doc->master.insertChild(makeLayer(s, w, h, rng), doc->master.children.count);
  return doc;
}

// count square sprites of side `sprite` at random places, all "Standard".
inline std::vector<LayerSpec> plainSpecs(int size, int count, int sprite) {
  std::mt19937 rng(23);
  std::vector<LayerSpec> specs(static_cast<size_t>(count), LayerSpec());
  for (LayerSpec& s : specs) {
    s.w = s.h = sprite;
    // There are size - sprite + 1 places that keep the sprite fully inside; for size 64 and sprite
    // 16, x and y fall in 0..48.
    s.x = int(rng() % unsigned(size - sprite + 1));
    s.y = int(rng() % unsigned(size - sprite + 1));
  }
  return specs;
}

}  // namespace render
}  // namespace qbbench
