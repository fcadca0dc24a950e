// Random small documents written, read and written again: the two project
// files hold the same entries byte for byte, and the document read back
// renders every frame as the one written, at full size and pixelized. Some
// hold SVG pictures imported the way the import makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "fileio/SvgShapes.h"
#include "fileio/SvgVectorShapes.h"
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
// limit at their defaults; imported pictures vary the first two), in colours
// of 8-bit levels; sharp nodes have free handles,
// smooth ones (continuity 1) handles opposite each other at equal distance,
// as the editor leaves them.
VectorShape randomShape(Random& r, int width, int height) {
  VectorShape shape;
  shape.isFilled = r.chance(70);
  shape.hasStroke = r.chance(70);
  // Colours of 8-bit levels, as the colour panels and the curve tool give
  // them: c / 255, most of which six decimals do not hold.
  const auto level = [&r] { return r.below(256) / 255.0; };
  shape.strokeColor = DoubleColor(level(), level(), level(), r.chance(50) ? 1.0 : level());
  shape.fillColor = DoubleColor(level(), level(), level(), level());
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

// ---- Imported SVG pictures ----

// A picture of the document's size times 1/2, 1 or 2 (so the import scales
// it by a power of two), given by width and height, by a viewBox under
// sizes of 100%, or by the viewBox alone. Its one to three shapes are
// rectangles, polygons and paths of lines and cubics with every coordinate
// inside the picture on a grid of 0.375 document pixels: the thirds the
// import puts a line's handles at stay on the 1/64 grid a file holds
// exactly. Fill colours (named, any "#rrggbb", or a gradient whose colour is
// the mean of its stops), fill rules, opacities and stroke widths
// (fractional, and past the float range) vary. With `far` one path reaches
// 3e38, past the float range once the picture is scaled up.
struct RandomSvg {
  std::string text;
  float width = 0, height = 0;  // the picture's own size
  float scale = 1;              // from picture to document
  bool far = false;
};

RandomSvg randomSvg(Random& r, int width, int height) {
  RandomSvg svg;
  const float factors[] = {0.5f, 1.0f, 2.0f};
  const float factor = factors[r.below(3)];
  svg.width = float(width) * factor;
  svg.height = float(height) * factor;
  svg.scale = 1.0f / factor;
  svg.far = r.chance(10);
  auto text = [](double v) { return std::to_string(v); };  // six decimals: exact on the grid
  // A coordinate inside the picture along a side of `side` document pixels.
  auto coordinate = [&](int side) { return text(r.below(int(side / 0.375f) + 1) * 0.375 * factor); };
  auto point = [&]() { return coordinate(width) + " " + coordinate(height); };

  std::string root = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  const std::string box = "viewBox=\"0 0 " + text(svg.width) + " " + text(svg.height) + "\"";
  switch (r.below(3)) {
    case 0: root += " width=\"" + text(svg.width) + "\" height=\"" + text(svg.height) + "\""; break;
    case 1: root += " width=\"100%\" height=\"100%\" " + box; break;
    default: root += " " + box; break;
  }
  svg.text = root + ">";
  auto hexColour = [&r] {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06x", unsigned(r.below(1 << 24)));
    return std::string(colour);
  };
  std::string gradients;
  const int shapes = 1 + r.below(3);
  const int farShape = svg.far ? r.below(shapes) : -1;
  for (int i = 0; i < shapes; ++i) {
    std::string style;
    const char* fills[] = {"#ff0000", "#00ffff", "white", "none", "", "", "gradient"};
    std::string fill = fills[r.below(7)];
    if (fill.empty()) fill = hexColour();
    if (fill == "gradient") {
      const std::string id = "g" + std::to_string(i);
      gradients += "<linearGradient id=\"" + id + "\"><stop offset=\"0\" stop-color=\"" +
                   hexColour() + "\"/><stop offset=\"1\" stop-color=\"" + hexColour() +
                   "\"/></linearGradient>";
      fill = "url(#" + id + ")";
    }
    style += " fill=\"" + fill + "\"";
    const char* rules[] = {"", " fill-rule=\"nonzero\"", " fill-rule=\"evenodd\""};
    style += rules[r.below(3)];
    const char* opacities[] = {"", " opacity=\"0.5\"", " opacity=\"0.25\"", " opacity=\"0.75\"",
                               " opacity=\"0.3\"", " fill-opacity=\"0.6\""};
    style += opacities[r.below(6)];
    if (r.chance(50)) {
      style += " stroke=\"blue\"";
      const char* widths[] = {"", " stroke-width=\"2\"", " stroke-width=\"2.5\"",
                              " stroke-width=\"0.75\"", " stroke-width=\"1e39\""};
      style += widths[r.below(5)];
    }
    if (i == farShape) {
      svg.text += "<path" + style + " d=\"M " + point() + " L 3e38 3e38 L " + point() + " Z\"/>";
      continue;
    }
    switch (r.below(3)) {
      case 0: {
        const int x0 = r.below(int(width / 0.375f));
        const int y0 = r.below(int(height / 0.375f));
        const int w = 1 + r.below(int(width / 0.375f) - x0);
        const int h = 1 + r.below(int(height / 0.375f) - y0);
        svg.text += "<rect" + style + " x=\"" + text(x0 * 0.375 * factor) + "\" y=\"" +
                    text(y0 * 0.375 * factor) + "\" width=\"" + text(w * 0.375 * factor) +
                    "\" height=\"" + text(h * 0.375 * factor) + "\"/>";
        break;
      }
      case 1: {
        std::string points;
        for (int n = 3 + r.below(3); n > 0; --n) points += point() + " ";
        svg.text += "<polygon" + style + " points=\"" + points + "\"/>";
        break;
      }
      default: {
        // One or two subpaths: an outline and, often, one inside it.
        std::string d;
        for (int sub = 1 + r.below(2); sub > 0; --sub) {
          d += "M " + point();
          for (int n = 2 + r.below(3); n > 0; --n)
            d += r.chance(50) ? " L " + point() : " C " + point() + " " + point() + " " + point();
          if (r.chance(70)) d += " Z ";
        }
        svg.text += "<path" + style + " d=\"" + d + "\"/>";
        break;
      }
    }
  }
  // Gradients are defined before the shapes that use them.
  if (!gradients.empty()) svg.text.insert(root.size() + 1, "<defs>" + gradients + "</defs>");
  svg.text += "</svg>";
  return svg;
}

bool onFileGrid(float v) { return std::floor(v * 64.0f) == v * 64.0f; }

// The group an import of a random picture into the document makes, as the
// import makes it; null when the picture is refused. Pictures whose nodes
// leave the grid (the import lines up the handles of nodes that lie on one
// line, which needs more than six decimals) are drawn again.
DocumentLayer* importedSvgGroup(Random& r, const AppDocument& document) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const RandomSvg svg = randomSvg(r, document.width, document.height);
    SCOPED_TRACE(svg.text);
    SvgImage picture;
    EXPECT_TRUE(parseSvgShapes(svg.text.data(), svg.text.size(), &picture));
    EXPECT_EQ(picture.width, svg.width);
    EXPECT_EQ(picture.height, svg.height);
    std::vector<VectorShape> shapes;
    for (const SvgShape& shape : picture.shapes) shapes.push_back(vectorShapeFromSvgShape(shape));
    if (shapes.empty()) continue;  // every polygon fell on one point
    std::reverse(shapes.begin(), shapes.end());
    DocumentLayer* group = buildPlacedSvgGroupLayer(shapes, picture.width, picture.height,
                                                    document.width, document.height,
                                                    document.frameCount, "art.svg");
    if (svg.far && svg.scale > 1.0f) {
      EXPECT_EQ(group, nullptr);
      delete group;
      continue;
    }
    if (group == nullptr) {
      ADD_FAILURE() << "refused";
      continue;
    }
    bool exact = true;
    for (int i = 0; i < group->children.count; ++i) {
      const VectorShape& shape = static_cast<FrameImageDataVector*>(group->children[i]->frames[0].image)->shape;
      for (const VectorCurve& curve : shape.curves)
        for (const VectorNode& node : curve.nodes)
          for (const VectorPoint& p : {node.pos, node.inHandle, node.outHandle})
            exact = exact && onFileGrid(p.x) && onFileGrid(p.y);
      if (svg.far) continue;
      // The whole drawing lands inside the document (the curve samples may
      // stray by a rounding).
      const Float3 lo = group->children[i]->getContentMin();
      const Float3 hi = group->children[i]->getContentMax();
      const float e = 1e-3f;
      EXPECT_TRUE(lo.x >= -e && lo.y >= -e && hi.x <= document.width + e &&
                  hi.y <= document.height + e)
          << lo.x << " " << lo.y << " " << hi.x << " " << hi.y;
    }
    if (exact) return group;
    delete group;
  }
  return nullptr;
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
  if (r.chance(40)) {
    if (DocumentLayer* group = importedSvgGroup(r, document))
      document.addLayer(group, GrowString(std::to_string(topLevel).c_str()));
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

// Writes the document, reads it back into `loaded` and writes that again in
// folder `base`: the two project files and the files packed into them are
// the same byte for byte, and the document read back renders every frame as
// the one written, at full size and pixelized.
// Values the file holds only to six decimals render a little apart: for a
// document holding them (`renders` false) only the bytes must hold.
void expectSameAfterReading(AppDocument& document, const std::string& base, AppDocument& loaded,
                            bool renders = true) {
  fs::create_directories(base + "/work1");
  fs::create_directories(base + "/work2");
  fs::create_directories(base + "/work3");
  ASSERT_TRUE(writeDocumentFile(&document, base + "/work1/", base + "/one.qbf", false));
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
  if (!renders) return;
  // Files do not hold the current frame, which decides the image centre
  // transform tweens turn about.
  loaded.setCurrentFrame(document.currentFrame);
  for (int frame = 0; frame < document.frameCount; ++frame)
    for (bool pixelized : {false, true}) {
      SCOPED_TRACE("frame " + std::to_string(frame) + (pixelized ? " pixelized" : " full"));
      ASSERT_TRUE(sameImage(rendered(loaded, frame, pixelized), rendered(document, frame, pixelized)));
    }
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
    AppDocument loaded(1, 1);
    expectSameAfterReading(document, base, loaded, !inexact);
    if (HasFatalFailure()) return;
    ASSERT_EQ(effectIntegers(loaded), effectIntegers(document));
    fs::remove_all(base);
  }
}

// Pictures whose look depends on what the file used to leave out: a letter
// or icon whose inner outline runs the same way as the outer one (filled
// under the non-zero rule, a hole under even-odd: 128 x 128 of the 256 x 256
// pixels), a half-transparent rectangle, and a fractional stroke width.
TEST(DocumentRoundTrip, ImportedSvgPicturesKeepFillRuleOpacityAndStrokeWidth) {
  const struct {
    const char* name;
    const char* body;
    int opaque, translucent;  // pixels of alpha 255 and of alpha 1..254
  } cases[] = {
      {"same-direction inner outline",
       "<path d=\"M 0 0 H 256 V 256 H 0 Z M 64 64 H 192 V 192 H 64 Z\"/>", 65536, 0},
      {"half-transparent rect", "<rect width=\"256\" height=\"256\" opacity=\"0.5\"/>", 0,
       65536},
      {"fractional stroke width",
       "<rect x=\"64\" y=\"64\" width=\"128\" height=\"128\" stroke=\"red\" "
       "stroke-width=\"2.5\"/>",
       -1, 0},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" "
                                         "height=\"256\">") + c.body + "</svg>";
    SvgImage picture;
    ASSERT_TRUE(parseSvgShapes(text.data(), text.size(), &picture));
    ASSERT_EQ(picture.shapes.size(), 1u);
    AppDocument document(256, 256);
    document.pixelWidth = document.pixelHeight = 256;  // as the import makes it
    document.addLayer(buildPlacedSvgGroupLayer({vectorShapeFromSvgShape(picture.shapes[0])}, 256,
                                               256, 256, 256, 1, "art.svg"),
                      GrowString("0"));
    const IntImage image = rendered(document, 0, false);
    ASSERT_EQ(image.width * image.height, 65536);
    if (c.opaque >= 0) {
      int opaque = 0, translucent = 0;
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const int alpha = image.data[image.sampleOffset(x, y) + 3];
          opaque += alpha == 255;
          translucent += alpha > 0 && alpha < 255;
        }
      EXPECT_EQ(opaque, c.opaque);
      EXPECT_EQ(translucent, c.translucent);
    }
    AppDocument loaded(1, 1);
    expectSameAfterReading(document, folder.path(c.name), loaded);
    const VectorShape& written =
        static_cast<const FrameImageDataVector*>(document.master.children[0]->children[0]->frames[0].image)->shape;
    const VectorShape& read =
        static_cast<const FrameImageDataVector*>(loaded.master.children[0]->children[0]->frames[0].image)->shape;
    EXPECT_EQ(read.fillRule, written.fillRule);
    EXPECT_EQ(read.opacity, written.opacity);
    EXPECT_EQ(read.strokeWidth, written.strokeWidth);
  }
}
