// Random small documents written, read and written again: the two project
// files hold the same entries byte for byte, and the document read back
// renders every frame as the one written, at full size and pixelized.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "effects/EffectRegistry.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectText.h"
#include "fileio/DocumentFile.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// Every value below is one a file holds exactly: multiples of 1/64 within a
// few thousand print in six decimals and read back as the same float, so the
// document read back must render as the one written.
class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  int below(int n) { return int(engine_() % unsigned(n)); }
  bool chance(int percent) { return below(100) < percent; }
  // A multiple of 1/64 in [lo, hi].
  float exact(float lo, float hi) {
    const int steps = int((hi - lo) * 64.0f);
    return lo + float(below(steps + 1)) / 64.0f;
  }

 private:
  std::mt19937 engine_;
};

IntImage randomArt(Random& r, int width, int height) {
  IntImage image(width, height, RGBA, D8);
  // A rectangle of random pixels, some transparent, on a clear image: frames
  // compact to it.
  const int x0 = r.below(width), y0 = r.below(height);
  const int x1 = x0 + r.below(width - x0), y1 = y0 + r.below(height - y0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      const int alpha = !inside || r.chance(20) ? 0 : r.chance(50) ? 255 : r.below(256);
      setSamples(image, x, y, {alpha ? r.below(256) : 0, r.below(256), r.below(256), alpha});
    }
  return image;
}

// One to three curves of two to four nodes (opacity, fill rule and miter
// limit, which files do not hold, at their defaults); sharp nodes have free handles,
// smooth ones (continuity 1) handles opposite each other at equal distance,
// as the editor leaves them.
VectorShape randomShape(Random& r, int width, int height) {
  VectorShape shape;
  shape.isFilled = r.chance(70);
  shape.hasStroke = r.chance(70);
  shape.strokeColor = DoubleColor(r.below(65) / 64.0, r.below(65) / 64.0, r.below(65) / 64.0, 1.0);
  shape.fillColor = DoubleColor(r.below(65) / 64.0, r.below(65) / 64.0, r.below(65) / 64.0,
                                r.below(65) / 64.0);
  const int curves = 1 + r.below(3);
  for (int c = 0; c < curves; ++c) {
    VectorCurve curve;
    curve.isClosed = r.chance(60);
    const int nodes = 2 + r.below(3);
    for (int n = 0; n < nodes; ++n) {
      VectorNode node;
      node.pos = {r.exact(-2.0f, float(width) + 2.0f), r.exact(-2.0f, float(height) + 2.0f)};
      if (r.chance(50)) {
        node.continuity = 1;
        const float dx = r.exact(-4.0f, 4.0f), dy = r.exact(-4.0f, 4.0f);
        node.inHandle = {node.pos.x - dx, node.pos.y - dy};
        node.outHandle = {node.pos.x + dx, node.pos.y + dy};
      } else {
        node.inHandle = {r.exact(0.0f, float(width)), r.exact(0.0f, float(height))};
        node.outHandle = {r.exact(0.0f, float(width)), r.exact(0.0f, float(height))};
      }
      curve.nodes.push_back(node);
    }
    shape.curves.push_back(curve);
  }
  return shape;
}

// Every value the random document can give a parameter, kept near the low
// end of its range so that effects stay quick on tiny images.
void randomizeParameters(Random& r, std::vector<LxParameter>& params) {
  for (LxParameter& p : params) {
    switch (p.myType) {
      case LxParameter::TYPE_BOOL: p.setBoolVal(r.chance(50)); break;
      case LxParameter::TYPE_INT: {
        const IntValData& d = p.getIntValData();
        const int lo = d.hasMin ? d.min : d.value - 4;
        const int hi = std::min(d.hasMax ? d.max : d.value + 4, lo + 8);
        p.setIntVal(lo + r.below(hi - lo + 1));
        break;
      }
      case LxParameter::TYPE_DOUBLE: {
        const DoubleValData& d = p.getDoubleValData();
        const float lo = float(d.hasMin ? d.min : d.value - 2.0);
        const float hi = std::min(float(d.hasMax ? d.max : d.value + 2.0), lo + 4.0f);
        if (hi >= lo && float(int(lo * 64.0f)) == lo * 64.0f) p.setDoubleVal(r.exact(lo, hi));
        break;
      }
      case LxParameter::TYPE_CHOICE: {
        const int count = int(p.getChoiceValData().choices.size());
        if (count > 0) p.setChoiceValIndex(r.below(count));
        break;
      }
      case LxParameter::TYPE_POINT_2D: p.setPoint2DVal(r.exact(-3.0f, 3.0f), r.exact(-3.0f, 3.0f)); break;
      default: break;  // colours, lists, texts and images keep their defaults
    }
  }
}

void addRandomEffects(Random& r, GrowArray<ImageEffect*>& effects, int frames) {
  const GrowArray<ImageEffect*>& registry = effectRegistry();
  const int count = r.below(3);
  for (int e = 0; e < count; ++e) {
    ImageEffect* effect = copyEffect(*registry[r.below(registry.count)]);
    effect->keyframes[0].enabled = r.chance(80);
    randomizeParameters(r, effect->keyframes[0].params);
    for (int f = 1; f < frames; ++f) {
      if (!r.chance(30)) continue;
      effect->setKeyframe(f, true, {});
      EffectKeyframe& key = effect->keyframes[size_t(effect->keyframeIndexAtFrame(f))];
      key.enabled = r.chance(70);
      randomizeParameters(r, key.params);
    }
    effects.add(effect);
  }
}

void randomizeLayer(Random& r, DocumentLayer* layer, int frames) {
  layer->opacity = r.exact(0.0f, 1.0f);
  layer->blendMode = r.below(12);
  layer->parentMasked = r.chance(20);
  layer->reference = r.chance(5);
  if (r.chance(20)) {
    layer->customPivot = true;
    layer->pivot.x = r.exact(-8.0f, 8.0f);
    layer->pivot.y = r.exact(-8.0f, 8.0f);
  }
  for (int f = 0; f < frames; ++f) {
    if (f > 0 && r.chance(30)) layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, f, false);
    if (f == 0 || layer->frames[f].keyTransform) {
      LayerTransform& t = layer->frames[f].transform;
      t.offsetX = r.exact(-4.0f, 4.0f);
      t.offsetY = r.exact(-4.0f, 4.0f);
      t.rotation = r.chance(50) ? 0.0f : r.exact(-180.0f, 180.0f);
      t.scaleX = r.chance(50) ? 1.0f : r.exact(0.5f, 2.0f);
      t.scaleY = r.chance(50) ? 1.0f : r.exact(0.5f, 2.0f);
    }
    if (f > 0 && r.chance(15)) {
      layer->setKeyframe(DocumentLayer::KEY_VISIBILITY, true, f, false);
      layer->frames[f].visible = r.chance(50);
    }
  }
  addRandomEffects(r, layer->effects, frames);
}

DocumentLayer* randomBitmapLayer(Random& r, int width, int height) {
  const IntImage first = randomArt(r, width, height);
  return new DocumentLayer(new FrameImageDataBitmap(&first), GrowString("bitmap"));
}

DocumentLayer* randomVectorLayer(Random& r, int width, int height) {
  return new DocumentLayer(new FrameImageDataVector(randomShape(r, width, height)),
                           GrowString("vector"));
}

// Bitmap frames after the first: drawn or blank (transparent), in per-frame
// mode or at image keys. (A frame holding no image at all, which only
// copying one makes, is stored as a blank frame of the document's size and
// so comes back with that size.)
void fillBitmapFrames(Random& r, DocumentLayer* layer, int width, int height, int frames) {
  const bool perFrame = r.chance(50);
  if (perFrame) layer->setPerFrameImages(true, false);
  for (int f = 1; f < frames; ++f) {
    if (!perFrame) {
      if (!r.chance(40)) continue;
      layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, f, false);
    }
    const int kind = r.below(3);
    if (kind == 0) continue;  // the empty image the switch made
    delete layer->frames[f].image;
    if (kind == 1) {
      const IntImage clear = filledImage(width, height, RGBA, D8, {0, 0, 0, 0});
      layer->frames[f].image = new FrameImageDataBitmap(&clear);
    } else {
      const IntImage art = randomArt(r, width, height);
      layer->frames[f].image = new FrameImageDataBitmap(&art);
    }
  }
}

void fillVectorFrames(Random& r, DocumentLayer* layer, int width, int height, int frames) {
  for (int f = 1; f < frames; ++f) {
    if (!r.chance(40)) continue;
    layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, f, false);
    delete layer->frames[f].image;
    layer->frames[f].image = new FrameImageDataVector(randomShape(r, width, height));
  }
}

// A document of 4 to 12 pixels a side and one to four frames: bitmap and
// vector layers, groups (vector layers without curves) holding some of them,
// effects with keyframes on the master and on layers.
void buildRandomDocument(Random& r, AppDocument& document) {
  const int width = document.width, height = document.height;
  document.pixelWidth = std::max(1, width / (1 + r.below(4)));
  document.pixelHeight = std::max(1, height / (1 + r.below(4)));
  document.framesPerSecond = float(1 + r.below(24));
  document.animationStyle = r.below(3);
  const int frames = 1 + r.below(4);
  for (int f = 1; f < frames; ++f) document.master.insertFrame(-1);
  document.frameCount = frames;
  for (int i = r.below(3); i > 0; --i)
    document.palette.add(LxRGBColor(uint8_t(r.below(256)), uint8_t(r.below(256)),
                                    uint8_t(r.below(256)), uint8_t(r.below(256))));
  addRandomEffects(r, document.master.effects, frames);

  const int topLevel = 1 + r.below(3);
  for (int i = 0; i < topLevel; ++i) {
    const int kind = r.below(3);
    const std::string path = std::to_string(i);
    if (kind == 2) {
      VectorShape nothing;
      nothing.isFilled = false;
      DocumentLayer* group = new DocumentLayer(new FrameImageDataVector(nothing), GrowString("group"));
      document.addLayer(group, GrowString(path.c_str()));
      group->fxToChildren = r.chance(50);
      group->collapsed = r.chance(50);
      const int children = 1 + r.below(2);
      for (int c = 0; c < children; ++c) {
        DocumentLayer* child =
            r.chance(50) ? randomBitmapLayer(r, width, height) : randomVectorLayer(r, width, height);
        document.addLayer(child, GrowString((path + " " + std::to_string(c)).c_str()));
      }
      randomizeLayer(r, group, frames);
      continue;
    }
    DocumentLayer* layer =
        kind == 0 ? randomBitmapLayer(r, width, height) : randomVectorLayer(r, width, height);
    document.addLayer(layer, GrowString(path.c_str()));
  }
  const GrowArray<DocumentLayer*> layers = collectLayerAndDescendants(&document.master);
  for (int i = 1; i < layers.count; ++i) {
    DocumentLayer* layer = layers[i];
    if (layer->getLayerType() == DocumentLayer::TYPE_BITMAP)
      fillBitmapFrames(r, layer, width, height, frames);
    else if (layer->children.count == 0)
      fillVectorFrames(r, layer, width, height, frames);
    if (layer->children.count == 0) randomizeLayer(r, layer, frames);
  }
  for (int i = 1; i < layers.count; ++i) layers[i]->compactFrameImages();
  document.setCurrentFrame(r.below(frames));
  document.setCurrentLayer(layers[1 + r.below(layers.count - 1)]);
}

// ---- values no power-of-two grid holds ------------------------------------
// Each of these once changed between a save and the save of what was read.
// Documents that get the inexact ones (a rate or handles off six decimals)
// must give the same bytes twice; they are not expected to render exactly
// as the original.

// Any 32-bit integer, the extremes included.
int32_t anyInt32(Random& r) {
  if (r.chance(10)) return r.chance(50) ? INT32_MIN : INT32_MAX;
  return int32_t(uint32_t(r.below(65536)) << 16 | uint32_t(r.below(65536)));
}

// Integers above 2^24, which a float cannot hold, in the integer parameters
// that have no upper limit (radii, counts, offsets) and in the integer
// fields of the effects that keep plain fields (the particles' seed and
// emitter type, the text's alignment).
void widenIntegers(Random& r, ImageEffect* effect) {
  for (EffectKeyframe& key : effect->keyframes)
    for (LxParameter& p : key.params) {
      if (p.myType != LxParameter::TYPE_INT || p.getIntValData().hasMax || !r.chance(50)) continue;
      const IntValData& d = p.getIntValData();
      int32_t v = anyInt32(r);
      if (d.hasMin && v < d.min) v = v == INT32_MIN ? INT32_MAX : -v;
      if (v > -(1 << 24) && v < (1 << 24)) v = v < 0 ? v - (1 << 24) : v + (1 << 24) + 1;
      if (d.hasMin && v < d.min) v = d.min;
      p.setIntVal(v);
    }
  if (auto* particles = dynamic_cast<ImageEffectParticles*>(effect)) {
    particles->pRandomSeed = anyInt32(r);
    if (r.chance(20)) particles->pParticleType = 4000000000u + uint32_t(r.below(1 << 20));
  }
  if (auto* text = dynamic_cast<ImageEffectText*>(effect)) text->alignment = anyInt32(r);
}

// A rate near the lowest one, 0.01 frames per second, off six decimals.
float lowFrameRate(Random& r) { return 0.01f + float(1 + r.below(99999)) * 1e-8f; }

// A smooth node whose handles mirror each other exactly, at positions off
// the 1/64 grid that six decimals cannot hold.
void mirrorHandlesOffTheGrid(Random& r, VectorNode& node) {
  const auto offGrid = [&r](float lo, float hi) {
    return r.exact(lo, hi) + float(1 + r.below(15624)) / 1000000.0f;
  };
  node.continuity = 1;
  node.pos = {offGrid(-2.0f, 12.0f), offGrid(-2.0f, 12.0f)};
  const float dx = offGrid(-8.0f, 8.0f), dy = offGrid(-8.0f, 8.0f);
  node.inHandle = {node.pos.x - dx, node.pos.y - dy};
  node.outHandle = {node.pos.x + dx, node.pos.y + dy};
}

// Adds the values above to some documents; true when an inexact one went in.
bool addValuesOffTheGrid(Random& r, AppDocument& document) {
  bool inexact = false;
  const GrowArray<DocumentLayer*> layers = collectLayerAndDescendants(&document.master);
  for (int i = 0; i < layers.count; ++i) {
    for (int e = 0; e < layers[i]->effects.count; ++e)
      if (r.chance(60)) widenIntegers(r, layers[i]->effects[e]);
    for (int f = 0; f < layers[i]->frames.count; ++f) {
      FrameImageData* image = layers[i]->frames[f].image;
      if (!image || image->getType() != FrameImageData::TYPE_VECTOR || !r.chance(40)) continue;
      auto* vector = static_cast<FrameImageDataVector*>(image);
      for (VectorCurve& curve : vector->shape.curves)
        for (VectorNode& node : curve.nodes)
          if (r.chance(50)) {
            mirrorHandlesOffTheGrid(r, node);
            inexact = true;
          }
      vector->computeBounds();
    }
  }
  if (r.chance(25)) {
    document.framesPerSecond = lowFrameRate(r);
    inexact = true;
  }
  return inexact;
}

// The integers of every effect, as values: the parameters and choice indices
// of each keyframe and the integer fields of Particles and Text, layer by
// layer in tree order. A file that held them through a float gives back
// other integers and the same bytes again, so they are compared themselves.
std::vector<long long> effectIntegers(AppDocument& document) {
  std::vector<long long> out;
  const GrowArray<DocumentLayer*> layers = collectLayerAndDescendants(&document.master);
  for (int i = 0; i < layers.count; ++i)
    for (int e = 0; e < layers[i]->effects.count; ++e) {
      const ImageEffect* effect = layers[i]->effects[e];
      for (const EffectKeyframe& key : effect->keyframes)
        for (const LxParameter& p : key.params) {
          if (p.myType == LxParameter::TYPE_INT) out.push_back(p.getIntVal());
          if (p.myType == LxParameter::TYPE_CHOICE) out.push_back(p.getChoiceValIndex());
        }
      if (const auto* particles = dynamic_cast<const ImageEffectParticles*>(effect)) {
        out.push_back(particles->pNumParticles);
        out.push_back(particles->pRandomSeed);
        out.push_back(particles->pParticleType);
      }
      if (const auto* text = dynamic_cast<const ImageEffectText*>(effect))
        out.push_back(text->alignment);
    }
  return out;
}

// The files of a folder, by name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> filesIn(const std::string& folder) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out.emplace_back(entry.path().filename().string(), readFileBytes(entry.path().string()));
  std::sort(out.begin(), out.end());
  return out;
}

IntImage rendered(AppDocument& document, int frame, bool pixelized) {
  IntImage out(document.width, document.height, RGBA, D8);
  document.renderFrame(&out, pixelized, {frame, float(frame) / document.framesPerSecond},
                       &document.master);
  return out;
}

}  // namespace

TEST(DocumentRoundTrip, RandomDocumentsReadBackAndWriteAgainTheSame) {
  initEffectRegistry();
  TempFolder folder;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random r(seed);
    AppDocument document(4 + r.below(9), 4 + r.below(9));
    buildRandomDocument(r, document);
    const bool inexact = addValuesOffTheGrid(r, document);
    const std::string base = folder.path(std::to_string(seed));
    fs::create_directories(base + "/work1");
    fs::create_directories(base + "/work2");
    fs::create_directories(base + "/work3");
    ASSERT_TRUE(writeDocumentFile(&document, base + "/work1/", base + "/one.qbf", false));
    AppDocument loaded(1, 1);
    ASSERT_EQ(readDocumentFile(&loaded, base + "/work2/", base + "/one.qbf"), 1);
    ASSERT_TRUE(writeDocumentFile(&loaded, base + "/work3/", base + "/two.qbf", false));

    // The writer packs its work folder: the same files there, and the same
    // project file.
    const auto first = filesIn(base + "/work1");
    const auto second = filesIn(base + "/work3");
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
      ASSERT_EQ(first[i].first, second[i].first);
      if (first[i].first == "Document.xml") {  // shows the first line that differs
        ASSERT_EQ(std::string(first[i].second.begin(), first[i].second.end()),
                  std::string(second[i].second.begin(), second[i].second.end()));
      }
      ASSERT_TRUE(first[i].second == second[i].second) << first[i].first;
    }
    ASSERT_EQ(readFileBytes(base + "/one.qbf"), readFileBytes(base + "/two.qbf"));

    ASSERT_EQ(loaded.frameCount, document.frameCount);
    ASSERT_EQ(effectIntegers(loaded), effectIntegers(document));
    // Values the file holds only to six decimals render a little apart;
    // the bytes above are what must hold for them.
    if (inexact) {
      fs::remove_all(base);
      continue;
    }
    // Files do not hold the current frame, which decides the image centre
    // transform tweens turn about.
    loaded.setCurrentFrame(document.currentFrame);
    for (int frame = 0; frame < document.frameCount; ++frame)
      for (bool pixelized : {false, true}) {
        SCOPED_TRACE("frame " + std::to_string(frame) + (pixelized ? " pixelized" : " full"));
        ASSERT_TRUE(sameImage(rendered(loaded, frame, pixelized), rendered(document, frame, pixelized)));
      }
    fs::remove_all(base);
  }
}
