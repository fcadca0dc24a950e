#pragma once

#include <cstdint>
#include <vector>

#include "std_core/LxParameter.h"

// One keyframe of an effect: from `frame` on (until the next keyframe) the
// effect is on when `enabled`, and its parameters take the values in `params`,
// interpolated towards the next keyframe where the type allows. Every keyframe
// of an effect holds the same parameters (keys, types, order) as keyframe 0.
struct EffectKeyframe {
  int32_t frame = 0;
  bool enabled = true;
  std::vector<LxParameter> params;
};
