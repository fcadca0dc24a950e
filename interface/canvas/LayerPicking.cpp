/*
 * Maps the current layer's outline into canvas coordinates and finds the layer under a canvas
 * point. A point is carried into a layer's image space through the inverse of the view matrix
 * times the layer matrix. The hit test checks the content box and, when asked, a bitmap pixel's
 * alpha. The pick first favours the current group layer, then searches the tree depth first and
 * prefers an opaque hit to a box hit.
 */
#include "interface/canvas/LayerPicking.h"

#include "document/FrameImageDataBitmap.h"

namespace {

// view x layer matrix: the layer matrix is applied first.
MatrixOld canvasMatrixOf(const DocumentLayer* layer, const MatrixOld& view) {
  MatrixOld m = view;
  m.multiply(layer->matrixAtFrame(-1));
  return m;
}

void addCorners(GrowArray<CanvasPoint>& out, const MatrixOld& m, Float3 a, Float3 b) {
  // The corners go around the box in order: (a.x, a.y), (b.x, a.y), (b.x, b.y), (a.x, b.y).
  const float xs[4] = {a.x, b.x, b.x, a.x};
  const float ys[4] = {a.y, a.y, b.y, b.y};
  for (int i = 0; i < 4; ++i) {
    const MatrixPoint p = m.mapPoint(xs[i], ys[i], 0.0f);
    out.add(CanvasPoint{p.x, p.y});
  }
}

bool sameFloat3(Float3 a, Float3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The search of step 2 over one list of layers; *exact tells whether the
// answer came from an opaque pixel.
DocumentLayer* pickAmong(const GrowArray<DocumentLayer*>& layers, const MatrixOld& view, float x,
                         float y, bool* exact) {
  DocumentLayer* candidate = nullptr;
  for (int i = 0; i < layers.count; ++i) {
    DocumentLayer* layer = layers[i];
    if (!layer || !layer->visibilityInForce(layer->currentFrame)) continue;
    // Children are searched before the layer itself, and an exact hit returns at once. Otherwise
    // the first box hit in this order is kept. A hidden layer skips its whole subtree.
    bool childExact = false;
    DocumentLayer* below = pickAmong(layer->children, view, x, y, &childExact);
    if (below && childExact) {
      *exact = true;
      return below;
    }
    if (below && !candidate) candidate = below;
    bool own = false;
    if (hitTestLayerAtPoint(layer, view, &own, false, x, y)) {
      if (own) {
        *exact = true;
        return layer;
      }
      if (!candidate) candidate = layer;
    }
  }
  return candidate;
}

}  // namespace

GrowArray<CanvasPoint> layerOutlineInCanvas(AppDocument* document, const MatrixOld& view,
                                            bool withContentBox) {
  GrowArray<CanvasPoint> out;
  DocumentLayer* layer = document ? document->currentLayerInTree() : nullptr;
  if (!layer) return out;
  const MatrixOld m = canvasMatrixOf(layer, view);
  addCorners(out, m, layer->getImageOrigin(), layer->getImageSize());
  if (withContentBox) addCorners(out, m, layer->getContentMin(), layer->getContentMax());
  return out;
}

bool outlineContentIsEmpty(const GrowArray<CanvasPoint>& outline, const DocumentLayer* layer) {
  // The content box is points 4 to 7, and fewer than eight points means it was not asked for. It
  // also counts as empty when all four corners map to one point.
  if (outline.count < 8) return true;
  if (layer && !layer->hasContentInForce()) return true;
  const CanvasPoint& a = outline[4];
  for (int i = 5; i < 8; ++i) {
    if (outline[i].x != a.x || outline[i].y != a.y) return false;
  }
  return true;
}

DocumentLayer* pickLayerAtPoint(AppDocument* document, const GrowArray<DocumentLayer*>& layers,
                                const MatrixOld& view, bool* exactHit, float x, float y) {
  DocumentLayer* current = document ? document->currentLayerInTree() : nullptr;
  if (current && current != &document->master && current->children.count > 0 &&
      sameFloat3(current->getImageOrigin(), current->getImageSize())) {
    bool own = false;
    if (hitTestLayerAtPoint(current, view, &own, true, x, y)) return current;
  }
  // Step 1 would give the same answer at every level of the search, so it is
  // done once here and the recursion below leaves it out.
  bool exact = false;
  DocumentLayer* picked = pickAmong(layers, view, x, y, &exact);
  // exactHit is only ever set to true here, so the caller must start it at false.
  if (picked && exact && exactHit) *exactHit = true;
  return picked;
}

bool hitTestLayerAtPoint(DocumentLayer* layer, const MatrixOld& view, bool* exactHit,
                         bool descend, float x, float y) {
  if (!layer) return false;
  MatrixOld toImage = canvasMatrixOf(layer, view);
  // A matrix that cannot be inverted skips the layer's own box and goes straight to its children.
  if (toImage.invert()) {
    const MatrixPoint p = toImage.mapPoint(x, y, 0.0f);
    const FrameImageData* image = layer->frameImageInForce(layer->currentFrame);
    Float3 lo, hi;
    if (image && image->hasContent()) {
      lo = image->getContentMin();
      hi = image->getContentMax();
    } else if (image) {
      const Float3 size = image->getSize();
      const Float3 origin = image->getOrigin();
      hi = Float3{size.x - origin.x, size.y - origin.y, 0.0f};
    }
    // Written so that a NaN coordinate is outside.
    const bool inside = lo.x <= p.x && p.x <= hi.x + 1.0f && lo.y <= p.y && p.y <= hi.y + 1.0f;
    if (inside) {
      // Without exactHit, or for a non-bitmap layer, a box hit is enough and exactHit is left
      // untouched.
      if (!exactHit || layer->getLayerType() != DocumentLayer::TYPE_BITMAP) return true;
      bool opaque = false;
      if (image && image->getType() == FrameImageData::TYPE_BITMAP) {
        const auto* bitmap = static_cast<const FrameImageDataBitmap*>(image);
        const Float3 size = bitmap->getSize();
        // Only a finite point inside the image reaches the integer conversion
        // (the box may reach one pixel past it).
        if (p.x >= 0.0f && p.y >= 0.0f && p.x < size.x && p.y < size.y) {
          opaque = bitmap->alphaAt(int(p.x), int(p.y)) != 0;
        }
      }
      *exactHit = opaque;
      return true;
    }
  }
  if (!descend) return false;
  for (int i = 0; i < layer->children.count; ++i) {
    // Children are tried in order and the first hit wins; they all share exactHit.
    if (hitTestLayerAtPoint(layer->children[i], view, exactHit, true, x, y)) return true;
  }
  return false;
}
