#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/render/FrameRenderer.h"
#include "document/LayerTree.h"
#include "document/render/RenderCache.h"
#include "std_core/CompositeKernels.h"
#include "support/ImageTestSupport.h"
#include "tests/document/render/RenderTestSupport.h"

using namespace qbtest;

namespace {

const Samples kRed{255, 0, 0, 255};
const Samples kBlue{0, 0, 255, 255};

// A document rendered through a cache into one output image kept between
// renders, beside fresh renders of the same request.
struct CachedView {
  AppDocument& doc;
  bool pixelized = false;
  DocumentLayer::FrameParameters frame{0, 0.0f};
  RenderCache cache;
  IntImage out;

  CachedView(AppDocument& d, bool pix, DocumentLayer::FrameParameters f)
      : doc(d), pixelized(pix), frame(f), out(d.width, d.height, RGBA, D8) {
    doc.pixelPreview = false;
  }
  void render() { doc.renderFrame(&out, pixelized, frame, nullptr, &cache); }
  IntImage fresh() {
    IntImage o = filledImage(doc.width, doc.height, RGBA, D8, {9, 9, 9, 9});
    doc.renderFrame(&o, pixelized, frame, nullptr);
    return o;
  }
};

// Not pixel by pixel: moves the image 5 columns to the right (wrapping).
class RollEffect : public ImageEffect {
 public:
  RollEffect() : ImageEffect(true) {}
  const char* getName() const override { return "Roll"; }
  int getTypeId() const override { return 96; }
  ImageEffect* createNew() const override { return new RollEffect(); }
  void applyEffectInternal(IntImage* image, const EffectApplyParameters*) override {
    const IntImage copy = *image;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        std::memcpy(image->data + image->sampleOffset((x + 5) % image->width, y),
                    copy.data + copy.sampleOffset(x, y), 4);
  }
};

// Whether a and b differ only inside r.
bool sameOutside(const IntImage& a, const IntImage& b, const PixelRect& r) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) continue;
      if (samplesAt(a, x, y) != samplesAt(b, x, y)) return false;
    }
  return true;
}

// The focus of a random document: a layer in the tree, sometimes given a
// structure the cache must get right.
DocumentLayer* chooseFocus(RandomDocument& r, unsigned seed, std::mt19937& rng) {
  AppDocument& doc = *r.doc;
  DocumentLayer* focus = r.layers[rng() % r.layers.size()];
  switch (seed % 4) {
    case 0:  // masked to its parent
      focus->parentMasked = true;
      break;
    case 1: {  // in a group whose effects run over its children
      DocumentLayer* parent = findParentLayer(&doc.master, focus);
      if (parent == &doc.master) {
        DocumentLayer* group = bitmapLayer(rectImage(doc.width, doc.height, 0, 0, 3, 3, kRed), "group");
        doc.master.insertChild(group, 0);
        r.layers.push_back(group);
        parent = group;
        focus = bitmapLayer(rectImage(doc.width, doc.height, 1, 1, doc.width - 2, 4, kBlue), "f");
        group->insertChild(focus, 0);
        r.layers.push_back(focus);
        doc.bringLayersToFrameCount();
      }
      parent->fxToChildren = true;
      parent->effects.add(new RollEffect());
      if (rng() % 2) parent->effects.add(new MarkEffect());
      break;
    }
    case 2: {  // below a sibling composited with Opacity Mask
      DocumentLayer* parent = findParentLayer(&doc.master, focus);
      int index = 0;
      while (parent->children[index] != focus) ++index;
      DocumentLayer* mask =
          bitmapLayer(rectImage(doc.width, doc.height, 2, 2, doc.width / 2, doc.height / 2, kRed), "mask");
      mask->blendMode = 11;
      parent->insertChild(mask, index);
      r.layers.push_back(mask);
      doc.bringLayersToFrameCount();
      break;
    }
    default:  // effects of its own that move pixels
      focus->effects.add(new RollEffect());
      break;
  }
  return focus;
}

}  // namespace

// The blend code does what the cache builds on, for every mode number: a
// source pixel of alpha 0 leaves the destination as it is except under
// Darken, Lighten and Opacity Mask, and an opaque "Standard" source replaces
// it.
TEST(RenderCacheTest, BlendCodeKeepsWhatTheCacheAssumes) {
  std::mt19937 rng(4);
  const qb::KernelLevel level = qb::bestKernelLevel();
  for (int mode = -3; mode <= 12; ++mode) {
    if (mode == 8 || mode == 9 || mode == 11) continue;
    for (int i = 0; i < 500; ++i) {
      uint8_t dst[4], src[4], before[4];
      for (int c = 0; c < 4; ++c) {
        dst[c] = uint8_t(rng());
        src[c] = uint8_t(rng());
      }
      src[3] = 0;
      std::memcpy(before, dst, 4);
      qb::compositeRowRGBA8(level, mode)(dst, src, 1);
      ASSERT_EQ(std::memcmp(dst, before, 4), 0) << "mode " << mode;
    }
  }
  for (int i = 0; i < 500; ++i) {
    uint8_t dst[4], src[4];
    for (int c = 0; c < 4; ++c) {
      dst[c] = uint8_t(rng());
      src[c] = uint8_t(rng());
    }
    src[3] = 255;
    qb::compositeRowRGBA8(level, 0)(dst, src, 1);
    ASSERT_EQ(std::memcmp(dst, src, 4), 0);
  }
}

// Random documents and random sequences of edits: edits of the focus followed
// by invalidateFocus() or by invalidateFocus(rect) with the rectangle the
// edit touched, hover previews of the focus, other edits followed by
// invalidateAll(), and previews of other layers. Every cached render equals a
// fresh one byte for byte, at document size and pixelized; a render of the
// region form rewrites only changedRect().
TEST(RenderCacheTest, CachedRendersMatchFreshOnesOnRandomEdits) {
  int served = 0, regionServed = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    RandomDocument r = randomDocument(seed);
    AppDocument& doc = *r.doc;
    doc.previewSubstitutes.clear();
    std::mt19937 rng(seed * 13 + 5);
    DocumentLayer* focus = chooseFocus(r, seed, rng);
    doc.setCurrentLayer(focus);
    const bool pixelized = (seed / 4) % 2 == 0;
    const int frame = int(rng() % unsigned(doc.frameCount + 1)) - 1;
    CachedView view(doc, pixelized, {frame, 0.0f});
    std::unique_ptr<DocumentLayer> hover(
        bitmapLayer(rectImage(doc.width, doc.height, 1, 1, doc.width / 3, doc.height / 3, kBlue), "hover"));

    view.render();
    ASSERT_TRUE(sameImage(view.out, view.fresh())) << "seed " << seed;
    for (int step = 0; step < 14; ++step) {
      const int kind = int(rng() % 10);
      const uint64_t fullBefore = view.cache.fullRenders();
      const bool held = view.cache.holdsRender();
      const IntImage previous = view.out;
      bool focusEdit = true, regionEdit = false, foreign = false;
      switch (kind) {
        case 0:
        case 1: {
          FrameImageDataBitmap* image = bitmapInForce(focus, frame);
          if (!image || !image->hasContent()) {
            view.cache.invalidateFocus();
            break;
          }
          const IntImage::Bounds rect = paint(image, rng, rng() % 2 == 0);
          regionEdit = kind == 0;
          if (regionEdit) {
            view.cache.invalidateFocus(rect);
          } else {
            view.cache.invalidateFocus();
          }
          break;
        }
        case 2:
          focus->opacity = (rng() % 2) ? 1.0f : float(rng() % 100) / 100.0f;
          view.cache.invalidateFocus();
          break;
        case 3: {
          const int modes[] = {0, 0, 1, 2, 5, 8, 9, 10, 11};
          focus->blendMode = modes[rng() % 9];
          view.cache.invalidateFocus();
          break;
        }
        case 4:
          for (int f = 0; f < focus->frames.count; ++f) {
            focus->frames[f].transform.offsetX += float(int(rng() % 5) - 2);
            if (rng() % 4 == 0) focus->frames[f].transform.rotation += 90.0f;
          }
          view.cache.invalidateFocus();
          break;
        case 5:
          if (rng() % 2) {
            for (int f = 0; f < focus->frames.count; ++f) focus->frames[f].visible = !focus->frames[f].visible;
          } else {
            focus->parentMasked = !focus->parentMasked;
          }
          view.cache.invalidateFocus();
          break;
        case 6:
          // Effects switched on and off.
          if (focus->effects.count > 0 && rng() % 2) {
            focus->effects[0]->keyframes[0].enabled = !focus->effects[0]->keyframes[0].enabled;
          } else if (rng() % 2) {
            focus->effects.add(new MarkEffect());
          } else {
            focus->effects.add(new RollEffect());
          }
          view.cache.invalidateFocus();
          break;
        case 7:
          // The paint tool's hover preview of the focus: nothing declared.
          doc.previewSubstitutes.add({hover.get(), focus});
          break;
        case 8: {
          // Another layer changes: the owner cannot name it.
          DocumentLayer* other = r.layers[rng() % r.layers.size()];
          other->opacity = float(rng() % 101) / 100.0f;
          other->blendMode = int(rng() % 12);
          view.cache.invalidateAll();
          focusEdit = false;
          break;
        }
        default: {
          // A preview of another layer.
          DocumentLayer* other = r.layers[rng() % r.layers.size()];
          if (other == focus) break;
          doc.previewSubstitutes.add({hover.get(), other});
          focusEdit = false;
          foreign = true;
          break;
        }
      }
      view.render();
      const IntImage want = view.fresh();
      doc.previewSubstitutes.clear();
      ASSERT_TRUE(sameImage(view.out, want)) << "seed " << seed << " step " << step << " kind " << kind;
      if (foreign) {
        EXPECT_EQ(view.cache.fullRenders(), fullBefore + 1);
        EXPECT_EQ(view.cache.holdsRender(), held);
      }
      if (held && focusEdit) {
        // Served from what the cache kept.
        EXPECT_EQ(view.cache.fullRenders(), fullBefore) << "seed " << seed << " step " << step;
        ++served;
        if (regionEdit) {
          ++regionServed;
          EXPECT_TRUE(sameOutside(previous, view.out, view.cache.changedRect()))
              << "seed " << seed << " step " << step;
        }
      }
    }
  }
  // The cache did its work on most documents.
  EXPECT_GT(served, 150);
  EXPECT_GT(regionServed, 20);
}

namespace {

// Pixel art of w x h: 2 x 2 blocks, a quarter transparent, some partly
// transparent, the rest opaque.
IntImage blockSprite(int w, int h, std::mt19937& rng) {
  IntImage img = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
  for (int by = 0; by < h; by += 2)
    for (int bx = 0; bx < w; bx += 2) {
      const int kind = int(rng() % 8);
      if (kind < 2) continue;
      const Samples px{int(rng() % 256), int(rng() % 256), int(rng() % 256),
                       kind == 2 ? 1 + int(rng() % 254) : 255};
      for (int y = by; y < std::min(h, by + 2); ++y)
        for (int x = bx; x < std::min(w, bx + 2); ++x) setSamples(img, x, y, px);
    }
  return img;
}

// A filled and stroked polygon of five random corners inside w x h, its fill
// at partial opacity now and then.
DocumentLayer* polygonLayer(int w, int h, std::mt19937& rng) {
  VectorShape shape;
  VectorCurve curve;
  curve.isClosed = true;
  for (int k = 0; k < 5; ++k) {
    VectorNode node;
    node.pos = node.inHandle = node.outHandle =
        VectorPoint{float(rng() % unsigned(w)), float(rng() % unsigned(h))};
    curve.nodes.push_back(node);
  }
  shape.curves.push_back(curve);
  shape.opacity = rng() % 2 ? 1.0f : 0.6f;
  shape.fillColor = DoubleColor{0.2, 0.8, 0.4, 1.0};
  return new DocumentLayer(new FrameImageDataVector(shape), GrowString("shape"));
}

// 20 sprite layers in one stack (under the master, or in a group), mostly
// "Standard" with a few other modes (Darken, Lighten and Opacity Mask now
// and then), some at partial opacity, one masked, one rotated; in every
// other stack the top layer is a vector shape and some rows have wide
// transparent gaps, in some the master has an opacity and a mode. The focus is the layer at `focusIndex` of the stack,
// under that many siblings.
struct SiblingStack {
  std::unique_ptr<AppDocument> doc;
  std::vector<DocumentLayer*> layers;  // the stack, index 0 on top
  DocumentLayer* focus = nullptr;
};

SiblingStack siblingStack(unsigned seed, int focusIndex) {
  std::mt19937 rng(seed);
  SiblingStack st;
  // Some stacks are wide enough for the fold to meet rows of class runs
  // longer than sixteen pixels, at document size and pixelized (the seeds
  // the deep-stack test gives take every parity of seed / 2 at both).
  // Seed 6 is wider than 1024 pixels: the fold's groups of sixteen of a
  // sibling's row then take more than one 64-bit word.
  const bool wide = (seed / 2) % 2 == 1;
  const int w = 40 + int(rng() % 24) + (wide ? 64 : 0) + (seed % 6 == 0 ? 1000 : 0);
  const int h = 30 + int(rng() % 20);
  st.doc.reset(new AppDocument(w, h));
  AppDocument& doc = *st.doc;
  doc.frameCount = 2;
  DocumentLayer* parent = &doc.master;
  // The output is made from the master's image by its opacity and mode.
  if (seed % 4 == 1) {
    doc.master.opacity = 0.6f;
    doc.master.blendMode = seed % 8 == 1 ? 0 : 5;
  }
  if (seed % 3 == 0) {
    DocumentLayer* group = bitmapLayer(rectImage(w, h, 3, 3, w / 2, h / 2, kRed), "group");
    group->opacity = 0.75f;
    doc.master.insertChild(group, 0);
    parent = group;
  }
  for (int i = 0; i < 20; ++i) {
    IntImage full = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
    const int sw = 6 + int(rng() % unsigned(w - 6)), sh = 6 + int(rng() % unsigned(h - 6));
    full.paste(blockSprite(sw, sh, rng), int(rng() % unsigned(w - sw + 1)),
               int(rng() % unsigned(h - sh + 1)));
    if (wide && i % 4 == 2) {
      // Rows with a transparent gap of 40 pixels or more between pixels at
      // both ends, the gap reaching the last three columns in every other
      // such layer: long pass runs inside a sibling's span.
      const int gap0 = w / 2 - 20, gap1 = i % 8 == 2 ? w - 3 : w / 2 + 20;
      for (int y = 0; y < h; ++y)
        for (int x = gap0; x < gap1; ++x) setSamples(full, x, y, {0, 0, 0, 0});
      full.paste(blockSprite(6, h, rng), 0, 0);
      full.paste(blockSprite(w - gap1, h, rng), gap1, 0);
    }
    DocumentLayer* layer = i == 0 && wide ? polygonLayer(w, h, rng) : bitmapLayer(full);
    const int modes[] = {0, 0, 0, 0, 0, 1, 2, 5, 6, 10, 8, 9, 11};
    layer->blendMode = modes[rng() % (seed % 2 ? 13u : 10u)];
    if (rng() % 4 == 0) layer->opacity = 0.5f;
    layer->parentMasked = i == 7 && parent != &doc.master;
    if (i == 3) layer->frames[0].transform.rotation = 30.0f;
    if (rng() % 2) layer->compactFrameImages();
    parent->insertChild(layer, parent->children.count);
    st.layers.push_back(layer);
  }
  doc.bringLayersToFrameCount();
  st.focus = st.layers[size_t(focusIndex)];
  st.focus->blendMode = 0;
  st.focus->opacity = 1.0f;
  doc.setCurrentLayer(st.focus);
  return st;
}

}  // namespace

// The focus under 1, 5 and 19 siblings, HD and pixelized: each kind of
// change the owner cannot name (another layer's pixels, its opacity or mode,
// a frame change, another current layer and back, a layer taken out and put
// back) is followed by a capture, and the edits of the focus after it are
// served from what the capture kept; every render equals a fresh one byte
// for byte.
TEST(RenderCacheTest, CapturesAfterUndeclaredChangesServeDeepStacks) {
  int served = 0, captures = 0;
  for (const int focusIndex : {1, 5, 19}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SiblingStack st = siblingStack(seed * 7 + unsigned(focusIndex), focusIndex);
      AppDocument& doc = *st.doc;
      std::mt19937 rng(seed * 3 + unsigned(focusIndex));
      const bool pixelized = seed % 2 == 0;
      CachedView view(doc, pixelized, {seed % 3 == 0 ? -1 : 0, 0.0f});
      std::unique_ptr<DocumentLayer> hover(
          bitmapLayer(rectImage(doc.width, doc.height, 2, 1, doc.width / 2, doc.height - 3, kBlue)));
      view.render();
      ASSERT_TRUE(sameImage(view.out, view.fresh())) << "seed " << seed;
      for (int step = 0; step < 16; ++step) {
        std::string where = "focus " + std::to_string(focusIndex) + " seed " +
                            std::to_string(seed) + " step " + std::to_string(step);
        const bool undeclared = step % 4 == 0;
        const uint64_t fullBefore = view.cache.fullRenders();
        const bool held = view.cache.holdsRender();
        DocumentLayer* other = st.layers[rng() % st.layers.size()];
        if (other == st.focus) other = st.layers[0];
        if (undeclared) {
          switch ((step / 4 + seed) % 5) {
            case 0:
              if (FrameImageDataBitmap* image = bitmapInForce(other, 0)) {
                paint(image, rng, true);
              } else {
                other->opacity = 0.5f;
              }
              break;
            case 1:
              other->opacity = float(rng() % 101) / 100.0f;
              other->blendMode = int(rng() % 12);
              break;
            case 2:
              doc.setCurrentFrame(1 - doc.currentFrame);
              break;
            case 3:
              doc.setCurrentLayer(other);
              view.render();
              ASSERT_TRUE(sameImage(view.out, view.fresh())) << where;
              doc.setCurrentLayer(st.focus);
              break;
            default: {
              DocumentLayer* parent = findParentLayer(&doc.master, other);
              int index = 0;
              while (parent->children[index] != other) ++index;
              doc.removeLayer(other);
              view.render();
              ASSERT_TRUE(sameImage(view.out, view.fresh())) << where;
              parent->insertChild(other, index);
              doc.dropRenderCache();
              break;
            }
          }
          view.cache.invalidateAll();
        } else {
          const unsigned kind = rng() % 4;
          where += " kind " + std::to_string(kind);
          switch (kind) {
            case 0:
            case 1: {
              // The bounds are scanned again, as the paint tool does when a
              // stroke ends, so that no earlier pixel outside them appears.
              FrameImageDataBitmap* image = bitmapInForce(st.focus, view.frame.frame);
              const IntImage::Bounds rect = paint(image, rng, true);
              if (rng() % 2) {
                where += " rect " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                         std::to_string(rect.width) + "x" + std::to_string(rect.height);
                view.cache.invalidateFocus(rect);
              } else {
                view.cache.invalidateFocus();
              }
              break;
            }
            case 2:
              st.focus->opacity = rng() % 2 ? 1.0f : 0.4f;
              view.cache.invalidateFocus();
              break;
            default:
              doc.previewSubstitutes.add({hover.get(), st.focus});
              break;
          }
        }
        view.render();
        const IntImage want = view.fresh();
        doc.previewSubstitutes.clear();
        ASSERT_TRUE(sameImage(view.out, want)) << where;
        if (undeclared) {
          EXPECT_GT(view.cache.fullRenders(), fullBefore) << where;
          ++captures;
        } else if (held) {
          EXPECT_EQ(view.cache.fullRenders(), fullBefore) << where;
          ++served;
        }
      }
    }
  }
  EXPECT_GT(captures, 60);
  EXPECT_GT(served, 100);
}

// Each change the cache can see itself leads to a render from scratch; a
// hover preview of the focus and a foreign preview do not spoil what it keeps.
TEST(RenderCacheTest, RendersFromScratchOnEveryTriggerItSees) {
  AppDocument doc(16, 12);
  doc.frameCount = 2;
  DocumentLayer* a = bitmapLayer(rectImage(16, 12, 0, 0, 8, 8, kRed), "a");
  DocumentLayer* b = bitmapLayer(rectImage(16, 12, 4, 4, 12, 12, kBlue), "b");
  DocumentLayer* c = bitmapLayer(rectImage(16, 12, 2, 6, 14, 9, kRed), "c");
  doc.addLayer(a, GrowString("0"));
  doc.addLayer(b, GrowString("0"));
  doc.addLayer(c, GrowString("0"));
  doc.bringLayersToFrameCount();
  doc.setCurrentLayer(b);
  doc.pixelPreview = false;
  const int pixelWidth = doc.pixelWidth;
  std::unique_ptr<DocumentLayer> substitute(bitmapLayer(rectImage(16, 12, 5, 0, 9, 12, kBlue)));

  RenderCache cache;
  IntImage out(16, 12, RGBA, D8);
  DocumentLayer::FrameParameters frame{0, 0.0f};
  DocumentLayer* only = nullptr;
  bool forcePixelized = false;
  auto render = [&] { doc.renderFrame(&out, forcePixelized, frame, only, &cache); };
  auto fresh = [&] {
    IntImage o(out.width, out.height, RGBA, D8);
    doc.renderFrame(&o, forcePixelized, frame, only);
    return o;
  };
  render();
  ASSERT_EQ(cache.fullRenders(), 1u);
  ASSERT_TRUE(cache.holdsRender());
  EXPECT_EQ(cache.changedRect().x1, 16);

  struct Trigger {
    const char* name;
    std::function<void()> change;
    std::function<void()> undo;
  };
  const std::vector<Trigger> triggers = {
      {"invalidateAll", [&] { cache.invalidateAll(); }, [] {}},
      {"frame", [&] { frame.frame = 1; }, [&] { frame.frame = 0; }},
      {"time", [&] { frame.time = 0.5f; }, [&] { frame.time = 0.0f; }},
      {"only", [&] { only = a; }, [&] { only = nullptr; }},
      {"effects", [&] { forcePixelized = true; }, [&] { forcePixelized = false; }},
      {"current frame", [&] { doc.setCurrentFrame(1); }, [&] { doc.setCurrentFrame(0); }},
      {"current layer", [&] { doc.setCurrentLayer(c); }, [&] { doc.setCurrentLayer(b); }},
      {"tree", [&] { doc.removeLayer(a); }, [&] { doc.insertLayerAtPath(a, GrowString("2")); doc.setCurrentLayer(b); }},
      {"tree, generation untouched", [&] { doc.master.children.removeAt(0); },
       [&] { doc.master.insertChild(c, 0); }},
      {"output size", [&] { out = IntImage(8, 6, RGBA, D8); }, [&] { out = IntImage(16, 12, RGBA, D8); }},
      {"pixelized size", [&] { doc.pixelWidth = 4; }, [&] { doc.pixelWidth = pixelWidth; }},
      {"palette", [&] { doc.palette.add(LxRGBColor(1, 2, 3, 255)); }, [&] { doc.palette.clear(); }},
      {"substitute of another layer",
       [&] { doc.previewSubstitutes.add({substitute.get(), a}); },
       [&] { doc.previewSubstitutes.clear(); }},
  };
  for (const Trigger& t : triggers) {
    const uint64_t before = cache.fullRenders();
    t.change();
    render();
    EXPECT_EQ(cache.fullRenders(), before + 1) << t.name;
    EXPECT_TRUE(sameImage(out, fresh())) << t.name;
    t.undo();
    render();
    EXPECT_TRUE(sameImage(out, fresh())) << t.name;
  }

  // A foreign preview leaves the cache as it was: the next render is served.
  doc.previewSubstitutes.add({substitute.get(), a});
  render();
  doc.previewSubstitutes.clear();
  b->opacity = 0.5f;
  cache.invalidateFocus();
  uint64_t before = cache.fullRenders();
  render();
  EXPECT_EQ(cache.fullRenders(), before);
  EXPECT_TRUE(sameImage(out, fresh()));

  // A hover preview of the focus and the render after it are served.
  doc.previewSubstitutes.add({substitute.get(), b});
  render();
  EXPECT_TRUE(sameImage(out, fresh()));
  doc.previewSubstitutes.clear();
  render();
  EXPECT_TRUE(sameImage(out, fresh()));
  EXPECT_EQ(cache.fullRenders(), before);

  // The master as the current layer: nothing to build on.
  doc.setCurrentLayer(&doc.master);
  render();
  before = cache.fullRenders();
  cache.invalidateFocus();
  render();
  EXPECT_EQ(cache.fullRenders(), before + 1);
  EXPECT_TRUE(sameImage(out, fresh()));
}

// The region form on a known case: an identity transform maps the painted
// rectangle to itself, widened by a pixel; at half size to half of it.
TEST(RenderCacheTest, RegionFormRewritesTheMappedRectangle) {
  for (const bool pixelized : {false, true}) {
    AppDocument doc(64, 64);
    ASSERT_EQ(doc.pixelWidth, 32);
    DocumentLayer* top = bitmapLayer(rectImage(64, 64, 0, 0, 64, 20, kRed), "top");
    top->opacity = 0.5f;
    DocumentLayer* focus = bitmapLayer(rectImage(64, 64, 0, 0, 64, 64, kBlue), "focus");
    doc.addLayer(focus, GrowString("0"));
    doc.addLayer(top, GrowString("0"));
    doc.setCurrentLayer(focus);
    CachedView view(doc, pixelized, {0, 0.0f});
    view.render();
    const IntImage before = view.out;

    auto* image = bitmapInForce(focus, 0);
    image->rebuildFullImage();
    for (int y = 12; y < 14; ++y)
      for (int x = 10; x < 13; ++x) setSamples(*image->fullImage, x, y, {0, 255, 0, 255});
    const uint64_t full = view.cache.fullRenders();
    view.cache.invalidateFocus(IntImage::Bounds{10, 12, 3, 2});
    view.render();
    EXPECT_EQ(view.cache.fullRenders(), full);
    const PixelRect r = view.cache.changedRect();
    if (pixelized) {
      // (10, 12) .. (13, 14) at half size: (5, 6) .. (6.5, 7).
      EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{4, 5, 8, 8}));
    } else {
      EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{9, 11, 14, 15}));
    }
    EXPECT_TRUE(sameOutside(before, view.out, r));
    EXPECT_TRUE(sameImage(view.out, view.fresh()));
    EXPECT_NE(samplesAt(view.out, pixelized ? 5 : 10, pixelized ? 6 : 12), samplesAt(before, pixelized ? 5 : 10, pixelized ? 6 : 12));

    // An effect on the focus that moves pixels: the change reaches beyond
    // the rectangle, and the whole branch is redone.
    focus->effects.add(new RollEffect());
    view.cache.invalidateFocus();
    view.render();
    for (int y = 30; y < 32; ++y)
      for (int x = 20; x < 23; ++x) setSamples(*image->fullImage, x, y, {255, 255, 0, 255});
    view.cache.invalidateFocus(IntImage::Bounds{20, 30, 3, 2});
    view.render();
    EXPECT_EQ(view.cache.fullRenders(), full);
    EXPECT_TRUE(sameImage(view.out, view.fresh()));
  }
}

// A re-render redoes only what the branch changed since the last one, unless
// the branch is blended otherwise: a hover preview drawn again rewrites
// nothing, a pixel more rewrites that pixel, and the same pixels in another
// mode are redone.
TEST(RenderCacheTest, ReRendersRedoOnlyWhatTheBranchChanged) {
  AppDocument doc(24, 16);
  DocumentLayer* focus = bitmapLayer(rectImage(24, 16, 2, 2, 20, 12, kBlue), "focus");
  DocumentLayer* top = bitmapLayer(rectImage(24, 16, 10, 0, 24, 16, kRed), "top");
  top->opacity = 0.5f;
  doc.addLayer(bitmapLayer(rectImage(24, 16, 0, 0, 24, 16, kRed), "bottom"), GrowString("0"));
  doc.addLayer(focus, GrowString("0"));
  doc.addLayer(top, GrowString("0"));
  doc.setCurrentLayer(focus);
  CachedView view(doc, false, {0, 0.0f});
  view.render();
  const uint64_t full = view.cache.fullRenders();
  auto rectOf = [](const PixelRect& r) { return std::vector<int>{r.x0, r.y0, r.x1, r.y1}; };

  std::unique_ptr<DocumentLayer> hover(cloneLayerDeep(focus));
  doc.previewSubstitutes.add({hover.get(), focus});
  for (int i = 0; i < 2; ++i) {
    view.render();
    EXPECT_TRUE(sameImage(view.out, view.fresh())) << i;
    EXPECT_EQ(rectOf(view.cache.changedRect()), std::vector<int>(4, 0)) << i;
  }
  FrameImageDataBitmap* image = bitmapInForce(hover.get(), 0);
  image->rebuildFullImage();
  setSamples(*image->fullImage, 5, 6, {0, 255, 0, 255});
  view.render();
  EXPECT_TRUE(sameImage(view.out, view.fresh()));
  EXPECT_EQ(rectOf(view.cache.changedRect()), (std::vector<int>{5, 6, 6, 7}));
  doc.previewSubstitutes.clear();
  view.render();
  EXPECT_TRUE(sameImage(view.out, view.fresh()));
  EXPECT_EQ(rectOf(view.cache.changedRect()), (std::vector<int>{5, 6, 6, 7}));

  focus->blendMode = 1;
  view.cache.invalidateFocus();
  view.render();
  EXPECT_TRUE(sameImage(view.out, view.fresh()));
  EXPECT_EQ(rectOf(view.cache.changedRect()), (std::vector<int>{2, 2, 20, 12}));

  // A pixel painted and declared, then a preview of the focus as it was
  // before: that pixel is redone again.
  std::unique_ptr<DocumentLayer> before(cloneLayerDeep(focus));
  image = bitmapInForce(focus, 0);
  image->rebuildFullImage();
  setSamples(*image->fullImage, 7, 8, {0, 255, 0, 255});
  view.cache.invalidateFocus(IntImage::Bounds{7, 8, 1, 1});
  view.render();
  EXPECT_TRUE(sameImage(view.out, view.fresh()));
  EXPECT_EQ(rectOf(view.cache.changedRect()), (std::vector<int>{6, 7, 9, 10}));
  doc.previewSubstitutes.add({before.get(), focus});
  view.render();
  EXPECT_TRUE(sameImage(view.out, view.fresh()));
  EXPECT_EQ(rectOf(view.cache.changedRect()), (std::vector<int>{7, 8, 8, 9}));
  doc.previewSubstitutes.clear();
  EXPECT_EQ(view.cache.fullRenders(), full);
}

// Beyond eight output-size images the cache keeps nothing and every render
// is from scratch; within the bound it stays under it.
TEST(RenderCacheTest, MemoryStaysWithinEightOutputImages) {
  AppDocument doc(32, 32);
  std::vector<DocumentLayer*> layers;
  for (int i = 0; i < 12; ++i) {
    layers.push_back(bitmapLayer(rectImage(32, 32, i % 3, 0, 32, 32 - i, i % 2 ? kRed : kBlue)));
    layers.back()->opacity = 0.5f;
    doc.addLayer(layers.back(), GrowString("0"));
  }
  const size_t image = 32 * 32 * 4;
  for (const bool bottom : {true, false}) {
    DocumentLayer* focus = bottom ? layers.front() : layers.back();  // the first added is lowest
    doc.setCurrentLayer(focus);
    CachedView view(doc, false, {0, 0.0f});
    view.render();
    if (bottom) {
      // Eleven full-size children above the focus.
      EXPECT_FALSE(view.cache.holdsRender());
      EXPECT_EQ(view.cache.memoryBytes(), 0u);
    } else {
      EXPECT_TRUE(view.cache.holdsRender());
      EXPECT_GT(view.cache.memoryBytes(), 0u);
      EXPECT_LE(view.cache.memoryBytes(), 8 * image);
    }
    const uint64_t full = view.cache.fullRenders();
    focus->opacity = 0.25f;
    view.cache.invalidateFocus();
    view.render();
    EXPECT_EQ(view.cache.fullRenders(), bottom ? full + 1 : full);
    EXPECT_TRUE(sameImage(view.out, view.fresh()));
  }
  // Every focus of the stack, each under more siblings than the last: hover
  // previews and changes of the whole focus (re-renders that keep the branch
  // where that fits) and the capture for the next focus stay within the
  // bound.
  CachedView view(doc, false, {0, 0.0f});
  for (auto focus = layers.rbegin(); focus != layers.rend(); ++focus) {
    doc.setCurrentLayer(*focus);
    view.render();
    EXPECT_LE(view.cache.memoryBytes(), 8 * image);
    std::unique_ptr<DocumentLayer> hover(cloneLayerDeep(*focus));
    for (const float opacity : {0.75f, 0.5f}) {
      hover->opacity = opacity;
      doc.previewSubstitutes.add({hover.get(), *focus});
      view.render();
      EXPECT_LE(view.cache.memoryBytes(), 8 * image);
      EXPECT_TRUE(sameImage(view.out, view.fresh()));
      doc.previewSubstitutes.clear();
      (*focus)->opacity = opacity;
      view.cache.invalidateFocus();
      view.render();
      EXPECT_LE(view.cache.memoryBytes(), 8 * image);
      EXPECT_TRUE(sameImage(view.out, view.fresh()));
    }
  }
}

// Changes of the whole focus under a sibling wider than 1024 pixels, whose
// partly transparent pixels lie in the first and the second thousand columns
// (rows 0 and 1, with none near column 1024) or on both sides of column 1024
// (rows 2 and 3), with an opaque pixel among them: every pixel the fold must
// blend is blended, and the fixed one keeps the sibling's colour.
TEST(RenderCacheTest, FoldReachesEveryColumnOfWideSiblings) {
  const int w = 1200, h = 4;
  AppDocument doc(w, h);
  DocumentLayer* focus = bitmapLayer(filledImage(w, h, RGBA, D8, {200, 100, 50, 255}), "focus");
  IntImage above = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
  for (int y = 0; y < h; ++y) {
    const std::vector<int> soft = y < 2 ? std::vector<int>{3, 17, 500, 1000, 1100, 1150, 1199}
                                        : std::vector<int>{1023, 1024, 1030};
    for (int x : soft) setSamples(above, x, y, {40, 80, 160, 128});
    setSamples(above, 1101, y, kRed);
  }
  doc.addLayer(focus, GrowString("0"));
  doc.addLayer(bitmapLayer(above, "above"), GrowString("0"));
  doc.setCurrentLayer(focus);
  CachedView view(doc, false, {0, 0.0f});
  view.render();
  const uint64_t full = view.cache.fullRenders();
  for (float opacity : {0.5f, 1.0f, 0.25f, 0.75f}) {
    focus->opacity = opacity;
    view.cache.invalidateFocus();
    view.render();
    ASSERT_TRUE(sameImage(view.out, view.fresh())) << opacity;
  }
  EXPECT_EQ(view.cache.fullRenders(), full);
}

// A capture after an undeclared change takes over what the one before kept
// of the children above the focus and rewrites only the rows that changed;
// the classes of those rows must follow their new pixels (transparent,
// partly transparent and opaque swapped), also when a child's mode or
// rectangle changed or a child is gone.
TEST(RenderCacheTest, RecapturesFollowChangedChildrenAboveTheFocus) {
  const int w = 64, h = 24;
  AppDocument doc(w, h);
  IntImage base(w, h, RGBA, D8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setSamples(base, x, y, {4 * x, 10 * y, 90, 255});
  DocumentLayer* focus = bitmapLayer(base, "focus");
  doc.addLayer(focus, GrowString("0"));
  // Each child above: corners opaque (its bounds stay put), inside a mix of
  // the three kinds of pixel that varies with `phase`.
  auto pattern = [&](IntImage& img, int x0, int y0, int x1, int y1, int phase, int rows) {
    const int alphas[4] = {0, 255, 128, 255};
    for (int y = y0; y < y1; ++y) {
      if (rows >= 0 && y % 5 != rows) continue;
      for (int x = x0; x < x1; ++x)
        setSamples(img, x, y, {x * 3, y * 7, 200, alphas[(x + y + phase) % 4]});
    }
    for (int y : {y0, y1 - 1})
      for (int x : {x0, x1 - 1}) setSamples(img, x, y, kRed);
  };
  std::vector<DocumentLayer*> above;
  const int rects[3][4] = {{4, 2, 60, 20}, {0, 6, 40, 24}, {20, 0, 64, 12}};
  for (int i = 0; i < 3; ++i) {
    IntImage img = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
    pattern(img, rects[i][0], rects[i][1], rects[i][2], rects[i][3], i, -1);
    above.push_back(bitmapLayer(img, "above"));
    above.back()->blendMode = i == 1 ? 1 : 0;
    doc.addLayer(above.back(), GrowString("0"));
  }
  doc.setCurrentLayer(focus);
  CachedView view(doc, false, {0, 0.0f});
  view.render();
  ASSERT_TRUE(sameImage(view.out, view.fresh()));
  // Rows y with y % 5 == rows of child i take another phase of the pattern.
  // Compact images carry a serial that tells the capture their pixels are
  // those it kept; full ones are compared row by row.
  for (DocumentLayer* layer : above) bitmapInForce(layer, 0)->compact();
  auto repaint = [&](int i, int phase, int rows) {
    FrameImageDataBitmap* image = bitmapInForce(above[size_t(i)], 0);
    image->rebuildFullImage();
    pattern(*image->fullImage, rects[i][0], rects[i][1], rects[i][2], rects[i][3], phase, rows);
    image->updateContentBounds();
    if (phase % 2) image->compact();
  };
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"rows of the middle child", [&] { repaint(1, 2, 3); }},
      {"rows of the first and last", [&] { repaint(0, 1, 0); repaint(2, 3, 4); }},
      {"every row of the first", [&] { repaint(0, 3, -1); }},
      {"opacity of the last child", [&] { above[2]->opacity = 0.6f; }},
      {"mode of the middle child", [&] { above[1]->blendMode = 0; }},
      {"last child hidden", [&] { above[2]->frames[0].visible = false; }},
      {"first child's rectangle", [&] {
         FrameImageDataBitmap* image = bitmapInForce(above[0], 0);
         image->rebuildFullImage();
         setSamples(*image->fullImage, 1, 1, {10, 20, 30, 128});
         image->updateContentBounds();
       }},
      {"rows again", [&] { repaint(0, 2, 1); repaint(1, 1, 2); }},
  };
  for (const auto& change : changes) {
    change.second();
    view.cache.invalidateAll();
    const uint64_t full = view.cache.fullRenders();
    view.render();
    ASSERT_TRUE(sameImage(view.out, view.fresh())) << change.first;
    ASSERT_EQ(view.cache.fullRenders(), full + 1) << change.first;
    // Declared changes of every pixel of the focus read the classes.
    for (float opacity : {0.5f, 1.0f, 0.25f}) {
      focus->opacity = opacity;
      view.cache.invalidateFocus();
      view.render();
      ASSERT_TRUE(sameImage(view.out, view.fresh())) << change.first << " " << opacity;
    }
    EXPECT_EQ(view.cache.fullRenders(), full + 1) << change.first;
  }
}
