/*
 * Keeps an animated layer's per-frame records consistent and answers what the layer shows at any
 * frame. Edits to the records (insertFrame, deleteFrame, setKeyframe, setPerFrameImages,
 * setFrames) change them and then call normalizeFrames. normalizeFrames makes frame 0 a full key
 * again and fills image keys that lack an image. Queries look back from a frame to the last key in
 * force. Transforms are interpolated between the surrounding keys, with a pivot correction taken
 * from the image in force at the current frame rather than the queried one. Drawing goes through
 * frameImageToDraw, which may build a temporary tween that drawFrameImage deletes.
 */
#include "document/DocumentLayer.h"

#include "document/FrameImageDataBitmap.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace {

// Every layer constructed takes the next value; copies included.
std::atomic<uint64_t> nextLayerId{47};

// Calls the given FrameImageData getter on image; a null image answers a zero Float3, which is why
// the image getters below read zero for a layer without an image.
Float3 answerOf(const FrameImageData* image, Float3 (FrameImageData::*query)() const) {
  return image ? (image->*query)() : Float3{};
}

// The point (x, y, 0) through m, summed from the translation on.
Float3 mapPoint(const MatrixOld& m, float x, float y) {
  return {m.m[12] + m.m[0] * x + m.m[4] * y + m.m[8] * 0.0f,
          m.m[13] + m.m[1] * x + m.m[5] * y + m.m[9] * 0.0f, 0.0f};
}

}  // namespace

// Delegation runs insertFrame(0) first, so frames[0] exists before the image is stored in it.
DocumentLayer::DocumentLayer(FrameImageData* image, const GrowString& layerName)
    : DocumentLayer(layerName) {
  frames[0].image = image;
}

DocumentLayer::DocumentLayer(const GrowString& layerName) : name(layerName) {
  // Post-increment on the atomic gives each constructed layer a distinct id, even across threads.
  uniqueId = nextLayerId++;
  // With no records yet, insertFrame(0) pads the list to one record, and normalizeFrames makes it
  // a transform, visibility and image key.
  insertFrame(0);
}

DocumentLayer::~DocumentLayer() {
  for (int i = 0; i < effects.count; ++i) delete effects[i];
  for (int i = 0; i < frames.count; ++i) delete frames[i].image;
  for (int i = 0; i < children.count; ++i) delete children[i];
}

bool DocumentLayer::hasChildren() const { return children.count > 0; }

// With no records this returns -1 for any non-negative frame, since min(frame, -1) wins.
int DocumentLayer::clampFrame(int frame) const {
  if (frame < 0) return 0;
  return std::min(frame, frames.count - 1);
}

void DocumentLayer::normalizeFrames(bool copyExisting) {
  if (frames.count == 0) frames.add(LayerFrame());
  const int n = frames.count;
  frames[0].keyTransform = true;
  frames[0].keyVisibility = true;
  frames[0].keyImage = true;
  // currentFrame is pulled into [0, n-1]; for example, 5 with 3 records becomes 2.
  if (currentFrame >= n) currentFrame = n - 1;
  if (currentFrame < 0) currentFrame = 0;
  if (perFrameImages) {
    for (int i = 0; i < n; ++i) frames[i].keyImage = true;
  }
  // A frame 0 without an image gets an empty image of the kind and size of the first later image
  // (clone(false)). This gives getLayerType and the frame-0 fallback of frameImageInForce
  // something to read.
  if (!frames[0].image && n >= 2) {
    for (int i = 1; i < n; ++i) {
      if (frames[i].image) {
        frames[0].image = frames[i].image->clone(false);
        break;
      }
    }
  }
  // Fills each image key that lacks an image from the nearest earlier image key that has one. For
  // example, with keys at 0 and 2, an image only at 0 and copyExisting false, frame 2 gets
  // frames[0].image->clone(false). A key with no earlier image stays empty.
  for (int i = 1; i < n; ++i) {
    if (!isImageKey(i) || frames[i].image) continue;
    int j = i - 1;
    while (j >= 0 && !(isImageKey(j) && frames[j].image)) --j;
    if (j < 0) continue;
    // A tween is made only when copyExisting is also set; otherwise even a tweening layer gets a
    // clone, which is empty when copyExisting is false.
    const bool tweens = tweening && (!frames[0].image || frames[0].image->canTween());
    if (tweens && copyExisting) {
      frames[i].image = createTweenedImage(i);
    } else {
      frames[i].image = frames[j].image->clone(copyExisting);
    }
  }
}

void DocumentLayer::setPerFrameImages(bool on, bool copyExisting) {
  perFrameImages = on;
  // Marks every frame an image key whichever way the flag goes, so switching per-frame images off
  // keeps the image each frame already holds as a key.
  for (int i = 0; i < frames.count; ++i) frames[i].keyImage = true;
  normalizeFrames(copyExisting);
}

FrameImageData* DocumentLayer::setKeyframe(int kind, bool on, int frame, bool copyExisting) {
  const int f = resolveFrame(frame);
  // -1 has already become the current frame. Frame 0's keys can only be switched on, since
  // normalizeFrames forces them on anyway.
  if (f < 0 || f >= frames.count || (f == 0 && !on)) return nullptr;
  FrameImageData* taken = nullptr;
  LayerFrame& record = frames[f];
  switch (kind) {
    case KEY_TRANSFORM:
      // The new key starts from the transform interpolated at f, so adding a key does not move the
      // layer at that frame; visibility below works the same way.
      if (on) record.transform = transformAtFrame(f);
      record.keyTransform = on;
      break;
    case KEY_VISIBILITY:
      if (on) record.visible = visibilityInForce(f);
      record.keyVisibility = on;
      break;
    case KEY_IMAGE:
      // Under per-frame images every frame must stay an image key, so this kind changes nothing,
      // although normalization still runs.
      if (perFrameImages) break;
      record.keyImage = on;
      // Switching off detaches the image and hands it to the caller; the frame then shows the
      // earlier key image in force.
      if (!on) {
        taken = record.image;
        record.image = nullptr;
      }
      break;
    case KEY_EFFECTS:
      for (int i = 0; i < effects.count; ++i) effects[i]->setKeyframe(f, on, {});
      break;
    default:
      break;
  }
  // A newly switched-on image key has no image yet. Normalization gives it a copy or a tween of
  // the previous key image, or an empty image of its kind without copyExisting.
  normalizeFrames(copyExisting);
  return taken;
}

void DocumentLayer::insertFrame(int index) {
  const int n = frames.count;
  // position is the first frame whose effect keyframes move. When padding, it is the index itself:
  // for example, 3 records and index 5 add records 3, 4 and 5 and shift keyframes from frame 5 on.
  int position = index;
  if (index < 0) {
    // Every negative index appends, so that no keyframe moves without a frame.
    frames.add(LayerFrame());
    position = n;
  } else if (index < n) {
    frames.insert(index, LayerFrame());
  } else {
    while (frames.count <= index) frames.add(LayerFrame());
  }
  for (int e = 0; e < effects.count; ++e) {
    for (EffectKeyframe& k : effects[e]->keyframes) {
      // Keyframe frames come from files: never step past the largest frame.
      if (k.frame >= position && k.frame < INT_MAX) ++k.frame;
    }
  }
  normalizeFrames(false);
}

LayerFrame DocumentLayer::deleteFrame(int index) {
  const int n = frames.count;
  // Only -1 names the last record; other negatives fail the range check below and remove nothing.
  if (index == -1) index = n - 1;
  // Made before removal: when frame 0 goes, the record moving into frame 0 may lack an image, and
  // then it gets this empty image of the old one's kind and size.
  FrameImageData* emptyCopy =
      (index == 0 && n > 0 && frames[0].image) ? frames[0].image->clone(false) : nullptr;
  LayerFrame removed;
  if (n >= 2 && index >= 0 && index < n) {
    // A removal before the current frame keeps the same frame current. Removing the current frame
    // when it is the last selects the new last: with 4 records and current 3, deleting 3 makes
    // current 2.
    if (index < currentFrame || (index == currentFrame && index == n - 1)) --currentFrame;
    removed = frames[index];
    frames.removeAt(index);
    for (int e = 0; e < effects.count; ++e) {
      std::vector<EffectKeyframe>& keys = effects[e]->keyframes;
      // Keyframe 0 defines the effect's parameters: it is never removed and
      // stays where it is.
      for (size_t k = keys.size(); k-- > 1;) {
        if (keys[k].frame == index) keys.erase(keys.begin() + static_cast<long>(k));
      }
      for (EffectKeyframe& k : keys) {
        // Later keyframes follow their frames down by one.
        if (k.frame > index) --k.frame;
      }
    }
  }
  // The empty copy is kept only when the new frame 0 has no image; otherwise it is freed,
  // including when nothing was removed.
  if (frames.count > 0 && !frames[0].image) {
    frames[0].image = emptyCopy;
  } else {
    delete emptyCopy;
  }
  normalizeFrames(false);
  return removed;
}

void DocumentLayer::setCurrentFrame(int frame) { currentFrame = clampFrame(frame); }

FrameImageData* DocumentLayer::frameImageInForce(int frame) const {
  if (frames.count == 0) return nullptr;
  // An image key holding no image is passed over in favour of an earlier one.
  for (int j = clampFrame(frame); j >= 0; --j) {
    if (isImageKey(j) && frames[j].image) return frames[j].image;
  }
  return frames[0].image;
}

bool DocumentLayer::visibilityInForce(int frame) const {
  const int key = visibilityKeyInForce(frame);
  // Without records (key -1) the layer counts as visible.
  return key < 0 ? true : frames[key].visible;
}

int DocumentLayer::visibilityKeyInForce(int frame) const {
  if (frames.count == 0) return -1;
  int j = clampFrame(frame);
  while (j > 0 && !frames[j].keyVisibility) --j;
  return j;
}

Float3 DocumentLayer::getImageOrigin() const {
  return answerOf(frameImageInForce(currentFrame), &FrameImageData::getOrigin);
}
Float3 DocumentLayer::getImageSize() const {
  return answerOf(frameImageInForce(currentFrame), &FrameImageData::getSize);
}
Float3 DocumentLayer::getContentMin() const {
  return answerOf(frameImageInForce(currentFrame), &FrameImageData::getContentMin);
}
Float3 DocumentLayer::getContentMax() const {
  return answerOf(frameImageInForce(currentFrame), &FrameImageData::getContentMax);
}
Float3 DocumentLayer::getImageCenter() const {
  return answerOf(frameImageInForce(currentFrame), &FrameImageData::getCenter);
}

void DocumentLayer::compactFrameImages() {
  for (int i = 0; i < frames.count; ++i) {
    if (frames[i].image) frames[i].image->compact();
  }
}

void DocumentLayer::compactFrameImages(ImageBufferPool* pool) {
  for (int i = 0; i < frames.count; ++i) {
    FrameImageData* image = frames[i].image;
    // The dynamic_cast sends bitmap images to the pooled overload. A null image fails both the
    // cast and the else-if test, so it is skipped.
    if (auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(image)) {
      bitmap->compact(pool);
    } else if (image) {
      image->compact();
    }
  }
}

int DocumentLayer::getLayerType() const {
  if (frames.count == 0 || !frames[0].image) return 0;
  return frames[0].image->getType();
}

DocumentLayerBase::Pivot DocumentLayer::pivotInForce() const {
  if (customPivot) return pivot;
  const Float3 lo = getContentMin();
  const Float3 hi = getContentMax();
  // An empty bitmap held compact reports the content (0, 0) to (-1, -1) and
  // held full -1 everywhere: an image without content takes half its extent
  // in either state.
  if (!hasContentInForce() || (lo.x == hi.x && lo.y == hi.y && lo.z == hi.z)) {
    const Float3 size = getImageSize();
    const Float3 origin = getImageOrigin();
    // For example, size (100, 60) with origin (0, 0) gives the pivot (50, 30).
    return {(size.x - origin.x) / 2.0f, (size.y - origin.y) / 2.0f};
  }
  // For example, content from (10, 20) to (30, 40) gives (20, 30).
  return {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f};
}

MatrixOld DocumentLayer::matrixAtFrame(int frame) const {
  // The centre comes from the image in force at the current frame, even when frame names another
  // frame.
  return matrixFromTransform(transformAtFrame(frame), getImageCenter());
}

bool DocumentLayer::hasContentInForce() const {
  const FrameImageData* image = frameImageInForce(currentFrame);
  return image && image->hasContent();
}

LayerTransform DocumentLayer::transformAtFrame(int frame) const {
  const int f = resolveFrame(frame);
  // f keeps the unclamped frame for t, while m is the clamped frame from which the surrounding
  // transform keys are sought.
  const int m = clampFrame(f);
  int prev = m;
  while (prev > 0 && !frames[prev].keyTransform) --prev;
  int next = m;
  while (next < frames.count && !frames[next].keyTransform) ++next;
  const LayerTransform& a = frames[prev].transform;
  // Returns the key's own transform when f is a key, when f lies past the last key, or when f was
  // clamped onto a key (next then equals prev).
  if (f == prev || next >= frames.count || next <= prev) return a;
  const LayerTransform& b = frames[next].transform;

  // For example, keys at 2 and 6 with f = 3 give t = 0.25.
  const float t = static_cast<float>(f - prev) / static_cast<float>(next - prev);
  const float u = 1.0f - t;
  LayerTransform r;
  r.offsetX = u * a.offsetX + t * b.offsetX;
  r.offsetY = u * a.offsetY + t * b.offsetY;
  r.offsetZ = u * a.offsetZ + t * b.offsetZ;
  r.scaleX = u * a.scaleX + t * b.scaleX;
  r.scaleY = u * a.scaleY + t * b.scaleY;
  r.scaleZ = u * a.scaleZ + t * b.scaleZ;
  // Rotation along the shorter arc: both angles into [0, 360), b moved so
  // that b - a lies in (-180, 180].
  float ra = std::fmod(a.rotation, 360.0f);
  if (ra < 0.0f) ra += 360.0f;
  float rb = std::fmod(b.rotation, 360.0f);
  if (rb < 0.0f) rb += 360.0f;
  // From 350 to 10, rb becomes 370, a 20-degree step. From 10 to 350, rb - ra is 340, so rb
  // becomes -10 and the turn runs backwards. fmod keeps the sign, so the result can be negative.
  if (rb < ra) rb += 360.0f;
  if (rb - ra > 180.0f) rb -= 360.0f;
  r.rotation = std::fmod(ra + (rb - ra) * t, 360.0f);

  // The pivot P travels in a straight line from where A puts it to where B
  // puts it, while the layer turns and scales about its image centre Q.
  const Pivot p = pivotInForce();
  const float px = p.x;
  const float py = p.y;
  const Float3 q = getImageCenter();
  const Float3 pa = mapPoint(matrixFromTransform(a, q), px, py);
  const Float3 pb = mapPoint(matrixFromTransform(b, q), px, py);
  const Float3 pt = mapPoint(matrixFromTransform(r, q), px, py);
  // Shifts the blended offset by the gap between the straight-line pivot position and the place
  // where r alone puts the pivot.
  r.offsetX += u * pa.x + t * pb.x - pt.x;
  r.offsetY += u * pa.y + t * pb.y - pt.y;
  return r;
}

FrameImageData* DocumentLayer::createTweenedImage(int frame) const {
  const int n = frames.count;
  if (n == 0) return nullptr;
  const int f = resolveFrame(frame);
  // s is f clamped into the records, but f itself, for example a frame past the last, still feeds
  // t.
  const int s = f < 0 ? 0 : std::min(f, n - 1);
  int prev = s;
  while (prev >= 0 && !(isImageKey(prev) && frames[prev].image)) --prev;
  if (prev < 0) prev = 0;
  int next = s;
  while (next < n && !(isImageKey(next) && frames[next].image)) ++next;
  // With no image key at or after s, next falls back to frame 0. This makes next <= prev and t =
  // 0, so the previous key's image is tweened toward frame 0's.
  if (next >= n) next = 0;
  if (prev >= n || next >= n || !frames[prev].image) return nullptr;
  // For example, image keys at 0 and 4 with frame 1 give t = 0.25; on an image key, prev and next
  // both equal s and t = 0.
  const float t =
      next > prev ? static_cast<float>(f - prev) / static_cast<float>(next - prev) : 0.0f;
  return frames[prev].image->createTween(frames[next].image, t);
}

const FrameImageData* DocumentLayer::frameImageToDraw(int frame, const MatrixOld* parentMatrix,
                                                      MatrixOld* matrix, FrameImageData** tween) {
  *tween = nullptr;
  if (frames.count == 0) return nullptr;
  // Uses the same tween test as normalizeFrames: tweening is on, and frame 0's image is either
  // missing or able to tween.
  const bool tweenMode = tweening && (!frames[0].image || frames[0].image->canTween());
  const FrameImageData* image = nullptr;
  if (tweenMode) {
    *tween = createTweenedImage(frame);
    image = *tween;
  } else {
    image = frameImageInForce(resolveFrame(frame));
  }
  // When nothing is drawn, *matrix is left untouched.
  if (!image) return nullptr;
  // The pivot is the centre of the image in force at the current frame.
  MatrixOld m = matrixAtFrame(frame);
  if (parentMatrix) {
    MatrixOld withParent = *parentMatrix;
    // Works on a copy, so *parentMatrix itself is never changed.
    withParent.multiply(m);
    m = withParent;
  }
  *matrix = m;
  return image;
}

void DocumentLayer::drawFrameImage(IntImage* target, int frame, const MatrixOld* parentMatrix) {
  MatrixOld m;
  FrameImageData* tween = nullptr;
  const FrameImageData* image = frameImageToDraw(frame, parentMatrix, &m, &tween);
  if (image) image->draw(target, &m);
  // Frees the per-call tween; deleting null is harmless when none was made.
  delete tween;
}

DocumentLayer* DocumentLayer::clone(bool full) const {
  const FrameImageData* first = frames.count > 0 ? frames[0].image : nullptr;
  // The constructor gives the copy a new uniqueId and its own one-record list; frame 0's image is
  // copied in full.
  DocumentLayer* copy = new DocumentLayer(first ? first->clone(true) : nullptr, name);
  if (!full) return copy;
  copy->opacity = opacity;
  copy->reference = reference;
  copy->customPivot = customPivot;
  copy->tweening = tweening;
  copy->blendMode = blendMode;
  copy->currentFrame = currentFrame;
  copy->perFrameImages = perFrameImages;
  copy->collapsed = collapsed;
  copy->parentMasked = parentMasked;
  copy->fxToChildren = fxToChildren;
  copy->pivot = pivot;
  // Frames 1 on are copied with their keys and transforms, each image cloned so the copy owns its
  // own.
  for (int i = 1; i < frames.count; ++i) {
    LayerFrame record = frames[i];
    record.image = record.image ? record.image->clone(true) : nullptr;
    copy->frames.add(record);
  }
  return copy;
}

bool DocumentLayer::setFrames(const GrowArray<LayerFrame>& newFrames, bool deleteOldImages,
                              bool perFrameImagesMode) {
  if (deleteOldImages) {
    // Without deleteOldImages the layer stops referring to the old images and does not free them.
    for (int i = 0; i < frames.count; ++i) delete frames[i].image;
  }
  frames = newFrames;
  perFrameImages = perFrameImagesMode;
  // Normalization re-keys frame 0 and fills missing key images as empty images, as when
  // copyExisting is false.
  normalizeFrames(false);
  return true;
}

GrowArray<ImageEffect*> DocumentLayer::replaceEffects(const GrowArray<ImageEffect*>& newEffects) {
  GrowArray<ImageEffect*> previous = effects;
  effects = newEffects;
  return previous;
}

void DocumentLayer::insertChild(DocumentLayer* child, int index) {
  // For example, with 3 children, index 3 appends through insert, while 7 or -1 appends through
  // add.
  if (index >= 0 && index <= children.count) {
    children.insert(index, child);
  } else {
    children.add(child);
  }
}

DocumentLayerMaster::DocumentLayerMaster() : DocumentLayer(GrowString("Master")) {}

DocumentLayer* DocumentLayerMaster::clone(bool) const { return new DocumentLayerMaster(); }

namespace {

// m applied to the point (x, y, z, 1).
Float3 mapPoint3(const MatrixOld& m, const float p[3]) {
  return {m.m[12] + m.m[0] * p[0] + m.m[4] * p[1] + m.m[8] * p[2],
          m.m[13] + m.m[1] * p[0] + m.m[5] * p[1] + m.m[9] * p[2],
          m.m[14] + m.m[2] * p[0] + m.m[6] * p[1] + m.m[10] * p[2]};
}

}  // namespace

void DocumentLayer::setScaleAroundPoint(const float scale[3], const float anchor[3]) {
  const int f = currentFrame;
  // Only the current frame is changed; without a record there, nothing happens.
  if (f < 0 || f >= frames.count) return;
  // With M0 the matrix before and M1 the one after the change of scale, the
  // anchor lands at M1 a + d once the offset grows by d; d = M0 a - M1 a
  // keeps it at M0 a.
  const Float3 before = mapPoint3(matrixAtFrame(f), anchor);
  // Makes f a transform key holding its interpolated transform, so the new scale is stored at f
  // rather than lost to interpolation; copyExisting true may also fill image keys with copies.
  setKeyframe(KEY_TRANSFORM, true, f, true);
  frames[f].transform.scaleX = scale[0];
  frames[f].transform.scaleY = scale[1];
  frames[f].transform.scaleZ = scale[2];
  const Float3 after = mapPoint3(matrixAtFrame(f), anchor);
  // f is already a key here, so this keeps its own transform and only normalizes again.
  setKeyframe(KEY_TRANSFORM, true, f, true);
  LayerTransform& t = frames[f].transform;
  t.offsetX += before.x - after.x;
  t.offsetY += before.y - after.y;
  t.offsetZ += before.z - after.z;
}
