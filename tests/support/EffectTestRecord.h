#pragma once
// An apply record for effects that read nothing of it but the frame.

#include <string>

#include "std_core/IntImage.h"

#include "effects/EffectApplyParameters.h"

namespace qbtest {

inline EffectApplyParameters recordAtFrame(int frame) {
  EffectApplyParameters p;
  p.frame.frame = frame;
  return p;
}

// A copy of img after the effect's application at frame 0.
template <typename Effect>
IntImage appliedAtFrame0(Effect& effect, IntImage img) {
  const EffectApplyParameters rec = recordAtFrame(0);
  effect.applyEffectInternal(&img, &rec);
  return img;
}

// `text` as a regular expression matching it literally (death-test messages).
inline std::string literalRegex(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace qbtest
