#include "interface/canvas/CanvasRenderJob.h"

#include <memory>

#include "document/DocumentLayer.h"
#include "document/FrameImageDataVector.h"

namespace {

bool sameTransform(const LayerTransform& a, const LayerTransform& b) {
  return a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.offsetZ == b.offsetZ &&
         a.rotation == b.rotation && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
         a.scaleZ == b.scaleZ;
}

// The shape a vector layer shows at its current frame: that of the image the
// tween makes for it when the layer tweens (the image is handed to *tween,
// for the caller to drop), else that of the frame image in force. Null for
// any other layer, and when there is no such image.
const VectorShape* shownShape(DocumentLayer* layer, std::unique_ptr<FrameImageData>* tween) {
  if (layer->getLayerType() != DocumentLayer::TYPE_VECTOR) return nullptr;
  const FrameImageData* first = layer->frames.count > 0 ? layer->frames[0].image : nullptr;
  const FrameImageData* image = nullptr;
  if (layer->tweening && (first == nullptr || first->canTween())) {
    tween->reset(layer->createTweenedImage(-1));
    image = tween->get();
  } else {
    image = layer->frameImageInForce(layer->currentFrame);
  }
  const auto* vector = dynamic_cast<const FrameImageDataVector*>(image);
  return vector != nullptr ? &vector->shape : nullptr;
}

}  // namespace

CanvasRenderJob CanvasRenderJob::capture(DocumentLayer* layer) {
  CanvasRenderJob job;
  job.layer = layer;
  job.opacity = layer->opacity;
  job.visible = layer->visibilityInForce(layer->currentFrame) ? 1 : 0;
  job.transform = layer->transformAtFrame(-1);
  std::unique_ptr<FrameImageData> tween;
  if (const VectorShape* shape = shownShape(layer, &tween)) job.shape = *shape;
  return job;
}

bool CanvasRenderJob::operator==(const CanvasRenderJob& other) const {
  return layer == other.layer && opacity == other.opacity &&
         sameTransform(transform, other.transform) && shape == other.shape;
}

bool CanvasRenderJob::matches(DocumentLayer* live) const {
  if (layer != live || opacity != live->opacity ||
      !sameTransform(transform, live->transformAtFrame(-1)))
    return false;
  std::unique_ptr<FrameImageData> tween;
  const VectorShape* shape = shownShape(live, &tween);
  if (shape != nullptr) return this->shape == *shape;
  static const VectorShape defaultShape;
  return this->shape == defaultShape;
}
