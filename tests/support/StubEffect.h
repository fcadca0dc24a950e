#pragma once
// A test-only effect with one parameter of each type, for the tests of the
// effect base and of the document model. Every parameter's onChange adds one
// to a counter shared by all copies of the effect's values.

#include <memory>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"

namespace qbtest {

class StubEffect : public ImageEffect {
 public:
  enum Param { FLAG, COUNT, AMOUNT, TEXT, TINT, COLORS, MODE, OFFSET, PATTERN, PARAM_COUNT };

  std::shared_ptr<int> changes = std::make_shared<int>(0);
  int applyCount = 0;
  int32_t lastAppliedFrame = 0;

  explicit StubEffect(bool enabled = true) : ImageEffect(enabled) {
    addBoolParam("flag", "Flag", false);
    addIntParam("count", "Count", IntValData{4, true, true, 0, 64}, 2);
    addDoubleParam("amount", "Amount", DoubleValData{0.0, true, true, 0.0, 1.0}, 2);
    addStringParam("text", "Text", "a");
    addColorParam("tint", "Tint", DoubleColor(0.0, 0.0, 0.0, 1.0));
    addColorListParam("colors", "Colors",
                      {DoubleColor(1, 0, 0), DoubleColor(0, 1, 0), DoubleColor(0, 0, 1)}, true, -1,
                      0, 6);
    addChoiceParam("mode", "Mode", {"one", "two", "three"}, 0);
    addPoint2DParam("offset", "Offset", 0.0f, 0.0f, 5);
    addImageParam("pattern", "Pattern", IntImage(1, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8));
    std::shared_ptr<int> counter = changes;
    for (LxParameter& p : keyframes[0].params) p.onChange = [counter] { ++*counter; };
  }

  const char* getName() const override { return "Stub"; }
  int getTypeId() const override { return 99; }
  void applyEffectInternal(IntImage*, const EffectApplyParameters* params) override {
    ++applyCount;
    lastAppliedFrame = params->frame.frame;
  }
  ImageEffect* createNew() const override { return new StubEffect(isEnabledAtFrame(0)); }
};

}  // namespace qbtest
