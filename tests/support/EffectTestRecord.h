#pragma once
// An apply record for effects that read nothing of it but the frame.

#include <string>

#include "effects/EffectApplyParameters.h"

namespace qbtest {

inline EffectApplyParameters recordAtFrame(int frame) {
  EffectApplyParameters p;
  p.frame.frame = frame;
  return p;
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
