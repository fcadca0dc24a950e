/*
 * Writes transform-tool drags as transform keys at each layer's current frame, first on the layer
 * and then on each descendant from descendantsOf. SavedTransformRecord snapshots a frame's key
 * flag and transform before a change, so a result that is not finite can be rolled back for just
 * that layer. imagePointOf carries a document point that must stay fixed into each descendant's
 * own image. setRotationAroundPoint serves both the layer and every descendant in
 * rotateLayerWithDrag. The document points are taken after the layer has changed, so the layer's
 * change must come first.
 */
#include "interface/canvas/LayerTransformDrag.h"

#include <cmath>

#include "document/LayerTree.h"

namespace {

bool finite3(const float v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
bool finitePoint(const MatrixPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The transform record of a layer's current frame, put back when a change
// went wrong.
class SavedTransformRecord {
 public:
  // The snapshot is taken here, at construction. It is valid only when currentFrame indexes a
  // frame record; callers check valid() before keepIfFinite or restore, which index frames_
  // without checking.
  explicit SavedTransformRecord(DocumentLayer* layer) : layer_(layer), frame_(layer->currentFrame) {
    valid_ = frame_ >= 0 && frame_ < layer->frames.count;
    if (!valid_) return;
    key_ = layer->frames[frame_].keyTransform;
    transform_ = layer->frames[frame_].transform;
  }
  bool valid() const { return valid_; }
  // Puts the record back when its transform is not finite; true when it is.
  bool keepIfFinite() {
    // Only the transform is checked; when it is finite, the key flag is kept whatever it became.
    if (isFiniteTransform(layer_->frames[frame_].transform)) return true;
    layer_->frames[frame_].keyTransform = key_;
    layer_->frames[frame_].transform = transform_;
    return false;
  }
  void restore() {
    layer_->frames[frame_].keyTransform = key_;
    layer_->frames[frame_].transform = transform_;
  }

 private:
  DocumentLayer* layer_;
  int frame_;
  bool valid_ = false;
  bool key_ = false;
  LayerTransform transform_;
};

// The descendants of a layer (without the layer), each before its children.
GrowArray<DocumentLayer*> descendantsOf(DocumentLayer* layer) {
  return collectDescendants(layer->children);
}

// The image point of the layer at document point p; false when the layer
// matrix is singular.
bool imagePointOf(const DocumentLayer* layer, const MatrixPoint& p, MatrixPoint* out) {
  // The layer matrix maps image to document coordinates, so its inverse maps a document point into
  // the image.
  MatrixOld toImage = layer->matrixAtFrame(-1);
  if (!toImage.invert()) return false;
  *out = toImage.mapPoint(p.x, p.y, p.z);
  return true;
}

// Adds (dx, dy) to the offset of each layer by a transform key.
void addToOffsets(const GrowArray<DocumentLayer*>& layers, float dx, float dy) {
  for (int i = 0; i < layers.count; ++i) {
    LayerTransform t = layers[i]->transformAtFrame(-1);
    t.offsetX += dx;
    t.offsetY += dy;
    // A layer whose moved transform would not be finite is skipped, and the other layers still
    // move.
    if (!isFiniteTransform(t)) continue;
    LayerTransform* key = transformKeyAtCurrentFrame(layers[i]);
    // Null when the current frame has no record, and then that layer is left unchanged.
    if (key) *key = t;
  }
}

}  // namespace

bool isFiniteTransform(const LayerTransform& t) {
  return std::isfinite(t.offsetX) && std::isfinite(t.offsetY) && std::isfinite(t.offsetZ) &&
         std::isfinite(t.rotation) && std::isfinite(t.scaleX) && std::isfinite(t.scaleY) &&
         std::isfinite(t.scaleZ);
}

LayerTransform* transformKeyAtCurrentFrame(DocumentLayer* layer) {
  const int f = layer->currentFrame;
  if (f < 0 || f >= layer->frames.count) return nullptr;
  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, true);
  // The pointer points into frames and is only meant for immediate use.
  return &layer->frames[f].transform;
}

bool setRotationAroundPoint(DocumentLayer* layer, const float point[3], float degrees) {
  if (!finite3(point) || !std::isfinite(degrees)) return false;
  SavedTransformRecord saved(layer);
  if (!saved.valid()) return false;
  // The point is mapped once with the old rotation and once with the new one. The offset then adds
  // the difference, for example before (10, 0) and after (0, 10) adds (10, -10).
  const MatrixPoint before = layer->matrixAtFrame(-1).mapPoint(point[0], point[1], point[2]);
  transformKeyAtCurrentFrame(layer)->rotation = degrees;
  const MatrixPoint after = layer->matrixAtFrame(-1).mapPoint(point[0], point[1], point[2]);
  LayerTransform* t = transformKeyAtCurrentFrame(layer);
  t->offsetX += before.x - after.x;
  t->offsetY += before.y - after.y;
  t->offsetZ += before.z - after.z;
  // Offsets that overflow make the whole record return to the snapshot.
  return saved.keepIfFinite();
}

bool scaleLayerWithHandle(DocumentLayer* layer, const MatrixOld& view, const TransformBoxes& boxes,
                          int handle, const CanvasPoint* points, const CanvasPoint& p,
                          bool bothAxes) {
  SavedTransformRecord saved(layer);
  if (!saved.valid()) return false;
  const LayerTransform start = layer->transformAtFrame(-1);
  const Float3& lo = boxes.contentMin;
  const Float3& hi = boxes.contentMax;
  const float corner[3] = {lo.x, lo.y, lo.z};

  // The canvas size of the content box at scale 1, with the layer's own
  // rotation and the view.
  const float unit[3] = {1.0f, 1.0f, 0.0f};
  layer->setScaleAroundPoint(unit, corner);
  MatrixOld unitToCanvas = view;
  unitToCanvas.multiply(layer->matrixAtFrame(-1));
  const MatrixPoint a = unitToCanvas.mapPoint(lo.x, lo.y, 0.0f);
  const MatrixPoint b = unitToCanvas.mapPoint(hi.x, lo.y, 0.0f);
  const MatrixPoint c = unitToCanvas.mapPoint(hi.x, hi.y, 0.0f);
  const float unitWidth = canvasDistance({a.x, a.y}, {b.x, b.y});
  const float unitHeight = canvasDistance({c.x, c.y}, {b.x, b.y});
  const float back[3] = {start.scaleX, start.scaleY, start.scaleZ};
  layer->setScaleAroundPoint(back, corner);

  HandleScale s;
  if (!scaleForHandle(handle, p, points, unitWidth, unitHeight, start.scaleX, start.scaleY, lo,
                      hi, bothAxes, &s) ||
      !std::isfinite(s.sx) || !std::isfinite(s.sy) || !finite3(s.anchor)) {
    // restore() also undoes the temporary scale changes made for the measurement.
    saved.restore();
    return false;
  }
  const float scale[3] = {s.sx, s.sy, 1.0f};
  layer->setScaleAroundPoint(scale, s.anchor);
  if (!saved.keepIfFinite()) return false;

  // This is where the anchor sits in the document after the layer's new scale. Each descendant is
  // scaled about that same point in its own image.
  const MatrixPoint anchor = layer->matrixAtFrame(-1).mapPoint(s.anchor[0], s.anchor[1], s.anchor[2]);
  const float rotation = layer->transformAtFrame(-1).rotation;
  const GrowArray<DocumentLayer*> below = descendantsOf(layer);
  for (int i = 0; i < below.count; ++i) {
    DocumentLayer* d = below[i];
    MatrixPoint q;
    if (!imagePointOf(d, anchor, &q)) continue;
    const LayerTransform t = d->transformAtFrame(-1);
    const double w = descendantScaleWeight(rotation, t.rotation);
    // The layer's relative change is weighted by w. For example, start.scaleX 2 and s.sx 3 give
    // 0.5; with w = 1 a child at 1 goes to 1.5, and with w = 0 it stays. A start scale of 0 gives
    // values that are not finite, and the check below skips them.
    const float dScale[3] = {float(t.scaleX + t.scaleX * (s.sx / start.scaleX - 1.0f) * w),
                             float(t.scaleY + t.scaleY * (s.sy / start.scaleY - 1.0f) * w),
                             t.scaleZ};
    const float dAnchor[3] = {q.x, q.y, q.z};
    if (!finite3(dScale) || !finite3(dAnchor)) continue;
    SavedTransformRecord savedChild(d);
    if (!savedChild.valid()) continue;
    d->setScaleAroundPoint(dScale, dAnchor);
    // A failing descendant falls back to its own snapshot; the result stays true because the layer
    // itself changed.
    savedChild.keepIfFinite();
  }
  return true;
}

bool rotateLayerWithDrag(DocumentLayer* layer, float startRotation,
                         const CanvasPoint& pivotOnCanvas, const QPoint& press, const QPoint& p,
                         bool snap) {
  float delta = 0.0f;
  bool unchanged = false;
  if (!rotationSweep(pivotOnCanvas, press, p, &delta, &unchanged) || unchanged) return false;
  const float previous = layer->transformAtFrame(-1).rotation;
  float rotation = startRotation + delta;
  if (snap) {
    rotation = snappedRotation(rotation);
    // Recomputing delta here makes the descendants follow the snapped angle, not the raw sweep.
    delta = rotation - startRotation;
  }
  const DocumentLayerBase::Pivot pivot = layer->pivotInForce();
  const float point[3] = {pivot.x, pivot.y, 0.0f};
  if (!setRotationAroundPoint(layer, point, rotation)) return false;

  const MatrixPoint fixed = layer->matrixAtFrame(-1).mapPoint(point[0], point[1], point[2]);
  // The layer keeps its turn, but its descendants are left as they are.
  if (!finitePoint(fixed)) return true;
  const GrowArray<DocumentLayer*> below = descendantsOf(layer);
  for (int i = 0; i < below.count; ++i) {
    DocumentLayer* d = below[i];
    MatrixPoint q;
    if (!imagePointOf(d, fixed, &q)) continue;
    const float dPoint[3] = {q.x, q.y, q.z};
    // This adds the layer's change in this step, rotation - previous. For example, startRotation
    // 30, previous 40 and delta 15 put the layer at 45, so each child turns by 5.
    const float dRotation = d->transformAtFrame(-1).rotation + (startRotation - previous) + delta;
    setRotationAroundPoint(d, dPoint, dRotation);
  }
  return true;
}

bool moveLayerWithDrag(DocumentLayer* layer, const MatrixOld& view, const QPoint& delta,
                       bool lockToStart, const LayerTransform& start) {
  MatrixOld toDocument = view;
  if (!toDocument.invert()) return false;
  // With the translation cleared, the drag maps as a displacement, not as a position.
  toDocument.m[12] = toDocument.m[13] = toDocument.m[14] = 0.0f;
  const MatrixPoint d = toDocument.mapPoint(float(delta.x()), float(delta.y()), 0.0f);
  if (!finitePoint(d)) return false;
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(layer);
  addToOffsets(all, d.x, d.y);
  // The lock correction comes from the layer's moved offset and is applied equally to every layer,
  // so the descendants keep their offsets relative to it.
  if (lockToStart) {
    const LayerTransform now = layer->transformAtFrame(-1);
    float x = 0.0f, y = 0.0f;
    lockedOffset(now.offsetX, now.offsetY, start.offsetX, start.offsetY, &x, &y);
    addToOffsets(all, x - now.offsetX, y - now.offsetY);
  }
  return true;
}

bool movePivotTo(DocumentLayer* layer, const MatrixOld& view, const QPoint& p) {
  MatrixOld toDocument = view;
  if (!toDocument.invert()) return false;
  // The canvas point is taken at depth 0.
  const MatrixPoint d = toDocument.mapPoint(float(p.x()), float(p.y()), 0.0f);
  MatrixPoint q;
  if (!imagePointOf(layer, d, &q)) return false;
  // Only x and y are checked, because the pivot stores just these two.
  if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  layer->pivot = DocumentLayerBase::Pivot{q.x, q.y};
  layer->customPivot = true;
  return true;
}
