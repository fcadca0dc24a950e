#pragma once
// A test-only frame image of either kind with fixed answers, for the tests of
// the document model. `tag` tells images apart (0 = no content); tweens
// record their end tags and t. Live instances are counted, so a test can
// check that everything made was deleted exactly once.

#include "document/FrameImageData.h"

namespace qbtest {

class StubFrameImage : public FrameImageData {
 public:
  static int& live() {
    static int count = 0;
    return count;
  }

  int type = TYPE_BITMAP;
  int tag = 1;
  Float3 size{16.0f, 8.0f, 0.0f};
  Float3 origin{};
  Float3 contentMin{2.0f, 2.0f, 0.0f};
  Float3 contentMax{10.0f, 6.0f, 0.0f};
  bool tweenable = false;
  // Set on tweens: the tags of both ends and t.
  int tweenFrom = 0;
  int tweenTo = 0;
  float tweenT = -1.0f;
  int compactCalls = 0;
  mutable int drawCalls = 0;

  explicit StubFrameImage(int kind = TYPE_BITMAP, int imageTag = 1) : type(kind), tag(imageTag) {
    tweenable = kind == TYPE_VECTOR;
  }

  FrameImageData* clone(bool withContent) const override {
    StubFrameImage* copy = new StubFrameImage(*this);
    copy->compactCalls = 0;
    copy->drawCalls = 0;
    if (!withContent) {
      copy->tag = 0;
      copy->contentMin = copy->contentMax = Float3{};
    }
    return copy;
  }
  void draw(IntImage*, const MatrixOld*) const override { ++drawCalls; }
  void compact() override { ++compactCalls; }
  int getType() const override { return type; }
  Float3 getSize() const override { return size; }
  Float3 getOrigin() const override { return origin; }
  bool hasContent() const override { return tag != 0; }
  Float3 getContentMax() const override { return contentMax; }
  Float3 getContentMin() const override { return contentMin; }
  Float3 getCenter() const override { return {size.x / 2.0f, size.y / 2.0f, 0.0f}; }
  bool canTween() const override { return tweenable; }
  FrameImageData* createTween(const FrameImageData* other, float t) const override {
    const auto* end = dynamic_cast<const StubFrameImage*>(other);
    if (!tweenable || !end || end->type != type) return nullptr;
    StubFrameImage* tween = new StubFrameImage(*this);
    tween->tweenFrom = tag;
    tween->tweenTo = end->tag;
    tween->tweenT = t;
    return tween;
  }

 private:
  // Counts the instances alive, copies included.
  struct LiveToken {
    LiveToken() { ++live(); }
    LiveToken(const LiveToken&) { ++live(); }
    LiveToken& operator=(const LiveToken&) { return *this; }
    ~LiveToken() { --live(); }
  };
  LiveToken token_;
};

}  // namespace qbtest
