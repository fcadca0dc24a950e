/*
 * Turns preference values read from the user's file into values in range, and a colour back into
 * its stored text. The colour reader pops three tokens from a copy of the text. Extra tokens are
 * ignored, and missing ones read as 0. The number readers only clamp.
 */
#include "interface/app/PreferenceValues.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "std_core/NumberText.h"

namespace {

// One component: strtod's reading of the token (0 when it holds no number),
// non-finite as 0, clamped to the 0..255 scale of LxRGBColor.
float colorComponent(const GrowString& token) {
  double value = 0.0;
  if (!qb::parseDouble(token.getCString(), value) || !std::isfinite(value)) value = 0.0;
  // "300" gives 255, "-4" gives 0 and "abc" gives 0.
  return static_cast<float>(std::clamp(value, 0.0, 255.0));
}

}  // namespace

LxRGBColor colorFromPreference(const GrowString& text) {
  // Tokens are popped from this copy, leaving the caller's text as it was.
  GrowString rest = text;
  rest.nullTerminate();
  const float r = colorComponent(rest.popFirstToken());
  const float g = colorComponent(rest.popFirstToken());
  const float b = colorComponent(rest.popFirstToken());
  return LxRGBColor{r, g, b, 255.0f};
}

GrowString colorToPreference(const LxRGBColor& color) {
  const std::string text = qb::formatFloatLossless(color.r) + " " +
                           qb::formatFloatLossless(color.g) + " " +
                           qb::formatFloatLossless(color.b);
  return GrowString(text.c_str());
}

// A stored 5 reads as 2, and -1 as 0.
int32_t onionFramesFromPreference(int32_t stored) { return std::clamp(stored, 0, 2); }

// A stored 0 or a negative spacing reads as 1.
int32_t gridSpacingFromPreference(int32_t stored) { return std::max(stored, 1); }

float gridAlphaFromPreference(float stored) {
  // Tested first because std::clamp passes NaN through unchanged; infinities clamp to 0 or 1.
  if (std::isnan(stored)) return 0.5f;
  return std::clamp(stored, 0.0f, 1.0f);
}
