#pragma once
// A small document that uses every kind of thing a project file stores, for
// round trips through the file and through the commands that read it.

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "support/ImageTestSupport.h"

namespace qbtest {

// A 64 x 32 RGBA picture that differs with the seed.
inline IntImage art(int seed) { return patternImage(64, 32, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, seed); }

inline DocumentLayer* bitmapLayer(const char* name, int seed) {
  const IntImage image = art(seed);
  return new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name));
}

inline VectorShape twoCurves() {
  VectorShape shape;
  shape.strokeWidth = 3.0f;
  shape.fillColor = DoubleColor(0.5, 0.25, 1.0, 1.0);
  VectorCurve open;
  VectorNode a;
  a.pos = {1, 2};
  a.outHandle = {3, 2};
  a.inHandle = {1, 2};
  VectorNode b;
  b.pos = {10, 12};
  b.inHandle = {8, 12};
  b.outHandle = {10, 12};
  open.nodes = {a, b};
  VectorCurve closed = open;
  closed.isClosed = true;
  closed.nodes[1].pos = {20, 5};
  shape.curves = {open, closed};
  return shape;
}

// 10 frames: a group holding a per-frame bitmap of 3 frames; a bitmap with
// image keys at 0 and 2; a vector layer of two curves with a transform key at
// 4; a reference layer with a custom pivot.
inline void buildRichDocument(AppDocument& document) {
  document.framesPerSecond = 12.0f;
  document.customStartFrame = 0;
  document.customEndFrame = 7;
  document.animationStyle = 1;
  document.palette.add(LxRGBColor(10, 20, 30, 255));
  document.palette.add(LxRGBColor(200, 100, 0, 128));
  for (int i = 1; i < 10; ++i) document.master.insertFrame(-1);
  document.frameCount = 10;

  VectorShape nothing;  // what a new vector layer holds: no curves, no fill
  nothing.isFilled = false;
  DocumentLayer* group = new DocumentLayer(new FrameImageDataVector(nothing), GrowString("Group"));
  group->collapsed = true;
  group->blendMode = 4;
  document.addLayer(group, GrowString("0"));

  DocumentLayer* perFrame = bitmapLayer("Per \"frame\"", 1);
  document.addLayer(perFrame, GrowString("0 0"));
  perFrame->setPerFrameImages(true, false);
  for (int f = 1; f < 3; ++f) {
    const IntImage image = art(1 + f);
    delete perFrame->frames[f].image;
    perFrame->frames[f].image = new FrameImageDataBitmap(&image);
  }
  perFrame->opacity = 0.5f;
  perFrame->parentMasked = true;

  DocumentLayer* keyed = bitmapLayer("Keyed", 10);
  document.addLayer(keyed, GrowString("1"));
  keyed->setKeyframe(DocumentLayer::KEY_IMAGE, true, 2, false);
  const IntImage second = art(11);
  delete keyed->frames[2].image;
  keyed->frames[2].image = new FrameImageDataBitmap(&second);
  keyed->fxToChildren = false;

  DocumentLayer* vector = new DocumentLayer(new FrameImageDataVector(twoCurves()), GrowString("Curves"));
  document.addLayer(vector, GrowString("2"));
  vector->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, 4, false);
  vector->frames[4].transform.rotation = 90.0f;
  vector->frames[4].transform.offsetX = -3.5f;
  vector->setKeyframe(DocumentLayer::KEY_VISIBILITY, true, 6, false);
  vector->frames[6].visible = false;

  DocumentLayer* reference = bitmapLayer("Reference", 20);
  document.addLayer(reference, GrowString("3"));
  reference->reference = true;
  reference->customPivot = true;
  reference->pivot.x = 12.5f;
  reference->pivot.y = -4.0f;
  reference->frames[0].transform.scaleX = 2.0f;
  for (DocumentLayer* layer : {group, perFrame, keyed, vector, reference}) layer->compactFrameImages();
  document.setCurrentFrame(3);
  document.setCurrentLayer(keyed);
}

}  // namespace qbtest
