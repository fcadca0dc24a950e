// Layer edits of a document: new, copied, deleted, flipped and baked layers,
// each recorded for undo.
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "document/undo/UndoCommandAddDeleteDocumentLayer.h"
#include "document/undo/UndoCommandAddDeleteMultiLayers.h"
#include "document/undo/UndoCommandDocumentPixelizeLevel.h"

namespace {

float clampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

LayerTransform AppDocument::pixelToDocumentTransform() const {
  // About the image centre (pw / 2, ph / 2) a scale of (w / pw, h / ph) spans
  // (pw - w) / 2 .. (pw + w) / 2; the offset (w - pw) / 2 moves that onto
  // 0 .. w (and likewise for y).
  LayerTransform t;
  t.offsetX = static_cast<float>(width - pixelWidth) / 2.0f;
  t.offsetY = static_cast<float>(height - pixelHeight) / 2.0f;
  t.scaleX = static_cast<float>(width) / static_cast<float>(pixelWidth);
  t.scaleY = static_cast<float>(height) / static_cast<float>(pixelHeight);
  return t;
}

bool AppDocument::addLayerWithUndo(DocumentLayer* layer, const GrowString& path) {
  history.beginGroup();
  addLayer(layer, path);
  auto* step = new UndoCommandAddDeleteDocumentLayer(this);
  step->setLayerPath(getLayerPath(layer));
  history.addCommand(step);
  history.endGroup();
  return true;
}

bool AppDocument::addNewBitmapLayer(bool pixelized) {
  IntImage image(pixelized ? pixelWidth : width, pixelized ? pixelHeight : height,
                 IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString("Layer"));
  if (pixelized) {
    layer->frames[0].keyTransform = true;
    layer->frames[0].transform = pixelToDocumentTransform();
  }
  return addLayerWithUndo(layer, getLayerPath(currentLayerInTree()));
}

bool AppDocument::addNewVectorLayer(const LxRGBColor& color) {
  VectorShape shape;
  shape.isFilled = false;
  shape.hasStroke = true;
  shape.strokeWidth = 1.0f;
  const DoubleColor c(color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
  shape.strokeColor = c;
  shape.fillColor = c;
  auto* image = new FrameImageDataVector(shape);
  // An empty shape has bounds at the origin (files store it so).
  image->boundsMin = Float3{};
  image->boundsMax = Float3{};
  return addLayerWithUndo(new DocumentLayer(image, GrowString("Layer")),
                          getLayerPath(currentLayerInTree()));
}

bool AppDocument::duplicateCurrentLayer() {
  DocumentLayer* layer = currentLayerInTree();
  // A copy of the master would nest a second master among the layers.
  if (!layer || layer == &master) return false;
  DocumentLayer* copy = createLayerCopy(this, layer);
  while (copy->frames.count < frameCount) copy->insertFrame(-1);
  while (copy->frames.count > frameCount && copy->frames.count > 1) {
    delete copy->deleteFrame(-1).image;
  }
  history.beginGroup();
  auto* step = new UndoCommandAddDeleteDocumentLayer(this);
  step->setLayerPath(getLayerPath(copy));
  history.addCommand(step);
  history.endGroup();
  return true;
}

bool AppDocument::deleteCurrentLayer() {
  DocumentLayer* layer = currentLayerInTree();
  if (!layer) return false;
  const GrowString path = getLayerPath(layer);
  DocumentLayer* parent = findParentLayer(&master, layer);
  setCurrentLayer(parent ? parent : &master);
  DocumentLayer* removed = removeLayer(layer);
  if (!removed) return false;
  history.beginGroup();
  auto* step = new UndoCommandAddDeleteDocumentLayer(this);
  step->setLayerPath(path);
  step->removedLayer = removed;
  history.addCommand(step);
  history.endGroup();
  return true;
}

void AppDocument::flipCurrentLayer(bool horizontal, bool vertical) {
  DocumentLayer* layer = currentLayerInTree();
  if (!layer) return;
  pushLayerTransformUndo();
  const int f = layer->currentFrame;
  if (f < 0 || f >= layer->frames.count) return;
  dropRenderCache();
  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, true);
  LayerTransform& t = layer->frames[f].transform;
  if (horizontal) t.scaleX = -t.scaleX;
  if (vertical) t.scaleY = -t.scaleY;
}

DocumentLayer* AppDocument::bakeLayer(DocumentLayer* layer, bool withEffects,
                                      bool withDescendants) {
  // The master is no layer to replace, and a layer outside the tree has no
  // place to be replaced in.
  if (!layer || layer == &master || !isDescendantOf(&master, layer)) return nullptr;
  const float opacity = layer->opacity;
  // Without effects the layer keeps its effects and opacity, so neither goes
  // into the pixels.
  if (!withEffects) layer->opacity = 1.0f;
  const DocumentParameters parameters = documentParameters();
  IntImage image(pixelWidth, pixelHeight, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // Rendered isolated: the ancestors' visibility, opacity, effects and masks
  // stay theirs rather than go into the pixels, and a layer hidden at a frame
  // (or a reference layer) keeps its content.
  auto renderAt = [&](int f) {
    DocumentLayer::FrameParameters frame;
    frame.frame = f;
    frame.time = static_cast<float>(f) / framesPerSecond;
    renderImage(&image, withDescendants, withEffects, parameters, frame, layer, true);
  };
  renderAt(0);

  history.beginGroup();
  auto* step = new UndoCommandAddDeleteMultiLayers(this);

  auto* baked = new DocumentLayer(new FrameImageDataBitmap(&image), layer->name);
  // Frames before effects: appending a frame moves effect keyframes at or
  // after it, which would shift the copied animation.
  for (int f = 1; f < layer->frames.count; ++f) {
    renderAt(f);
    baked->insertFrame(-1);
    LayerFrame& record = baked->frames[f];
    delete record.image;
    record.image = new FrameImageDataBitmap(&image);
    record.keyImage = true;
  }
  layer->opacity = clampUnit(opacity);
  if (!withEffects) {
    copyLayerEffects(baked, layer);
    baked->opacity = layer->opacity;
  }
  baked->parentMasked = layer->parentMasked;
  baked->fxToChildren = layer->fxToChildren;
  // A baked reference layer stays out of renders and exports.
  baked->reference = layer->reference;
  for (int i = 0; i < layer->frames.count && i < baked->frames.count; ++i) {
    LayerFrame& record = baked->frames[i];
    record.keyTransform = i == 0;
    if (layer->frames[i].keyVisibility || i == 0) {
      record.keyVisibility = true;
      record.visible = layer->frames[i].visible;
    }
  }
  if (baked->frames.count > 1) baked->setPerFrameImages(true, true);

  const GrowString path = getLayerPath(layer);
  removeLayer(layer);
  baked->frames[0].keyTransform = true;
  baked->frames[0].transform = pixelToDocumentTransform();
  baked->setCurrentFrame(currentFrame);
  GrowArray<DocumentLayer*> children = layer->children;
  layer->children.clear();
  // Left out, the descendants stay with the step, whose finish finds them
  // gone from the tree.
  if (!withDescendants) baked->children = children;
  addLayer(baked, path);
  history.addCommand(step);
  history.endGroup();
  return baked;
}

void AppDocument::bakeProjectResolution(bool withEffects) {
  history.beginGroup();
  history.addCommand(new UndoCommandDocumentPixelizeLevel(this));
  const GrowArray<DocumentLayer*> layers = collectDescendants(master.children);
  for (int i = 0; i < layers.count; ++i) {
    DocumentLayer* baked = bakeLayer(layers[i], withEffects, false);
    baked->frames[0].keyTransform = true;
    baked->frames[0].transform = LayerTransform();
  }
  width = pixelWidth;
  height = pixelHeight;
  dropRenderCache();
  history.endGroup();
}

void AppDocument::copyLayerEffects(DocumentLayer* to, const DocumentLayer* from) {
  for (int i = 0; i < from->effects.count; ++i) to->effects.add(copyEffect(*from->effects[i]));
}
