#include "effects/ImageEffectColorize.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "effects/EffectMath.h"
#include "effects/HsvFloat.h"
#include "platform/ParallelFor.h"
#include "std_core/BlendModes.h"

namespace {

const char* const kColor = "color";
const char* const kStyle = "style";
const char* const kBlend = "blend";
const char* const kAmount = "amount";

enum Style { kHue = 0, kSolid = 1 };

// The images Colorize changes: 8-bit RGBA or RGB with at least one pixel. A
// 3-channel pixel counts as opaque and its three bytes are all that is
// written; grey and 16-bit images are handed back unchanged.
bool isColorImage8(const IntImage& image) {
  return image.data != nullptr && image.getBitDepth() == IntImage::INT_IMG_8 &&
         image.channels >= 3 && image.width > 0 && image.height > 0;
}

// Runs fn(pixel) on every pixel of such an image, rows in parallel.
template <typename PixelFn>
void forEachPixel(IntImage& image, PixelFn fn) {
  const int width = image.width;
  const size_t channels = static_cast<size_t>(image.channels);
  const size_t stride = static_cast<size_t>(width) * channels;
  uint8_t* const base = image.data;
  qb::parallelForRows(image.height, [&](int y) {
    uint8_t* p = base + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += channels) fn(p);
  });
}

}  // namespace

ImageEffectColorize::ImageEffectColorize(bool enabled) : ImageEffect(enabled) {
  addColorListParam(kColor, "Color", {DoubleColor(1.0, 0.0, 0.0, 1.0)}, false, 1, 0);
  addChoiceParam(kStyle, "Coloring Style", {"Hue", "Solid"}, kSolid);
  std::vector<std::string> modeNames;
  blendModeIds = getBlendModeList(&modeNames, true);
  addChoiceParam(kBlend, "Blend Mode", modeNames, 0);
  addDoubleParam(kAmount, "Amount", DoubleValData{1.0, true, true, 0.0, 1.0}, 2);
  setVersion(2);
}

const char* ImageEffectColorize::getName() const { return "Colorize"; }

int ImageEffectColorize::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectColorize::createNew() const {
  return new ImageEffectColorize(isEnabledAtFrame(0));
}

void ImageEffectColorize::setVersion(int newVersion) {
  ImageEffect::setVersion(newVersion);
  const bool legacy = newVersion < 2;
  for (LxParameter* p : getParamPointersByName(kStyle)) p->hidden = !legacy;
  for (LxParameter* p : getParamPointersByName(kBlend)) p->hidden = legacy;
}

// Version 2: the colour (r, g, b) blended into each pixel with the chosen mode
// at an opacity of amount x the pixel's alpha: (float)(alpha byte x a) / 255
// in double. That opacity depends on the alpha byte only, so the 256 blend
// colours are made once. A 3-channel pixel takes opacity a and is blended as
// an opaque RGBA pixel whose colour bytes are written back.
void ImageEffectColorize::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  // Version 0 never occurs in files; it shows the version-1 settings, so it
  // also takes their algorithm.
  if (getVersion() < 2) {
    applyLegacy(image, params);
    return;
  }
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !isColorImage8(*image)) return;
  const std::vector<DoubleColor> colors = getParamAtFrameByName(kColor, frame).getColorListValColors();
  if (colors.empty()) return;
  const DoubleColor& c = colors[0];
  const float a = static_cast<float>(getParamAtFrameByName(kAmount, frame).getDoubleVal());
  const int index = getParamAtFrameByName(kBlend, frame).getChoiceValIndex();
  const int mode =
      index >= 0 && index < static_cast<int>(blendModeIds.size()) ? blendModeIds[size_t(index)] : 0;

  if (image->channels == 3) {
    const DoubleColor blend(c.r, c.g, c.b, static_cast<double>(a));
    forEachPixel(*image, [&](uint8_t* p) {
      uint8_t rgba[4] = {p[0], p[1], p[2], 255};
      blendPixelRGBA8(rgba, blend, mode);
      p[0] = rgba[0];
      p[1] = rgba[1];
      p[2] = rgba[2];
    });
    return;
  }
  DoubleColor byAlpha[256];
  for (int alpha = 0; alpha < 256; ++alpha)
    byAlpha[alpha] =
        DoubleColor(c.r, c.g, c.b, static_cast<double>(static_cast<float>(alpha) * a) / 255.0);
  forEachPixel(*image, [&](uint8_t* p) { blendPixelRGBA8(p, byAlpha[p[3]], mode); });
}

// Version 1. The colour's HSV (H, S, V) comes from its bytes trunc(K), K the
// colour on the 0..255 scale. "Hue" moves every pixel's HSL hue and
// saturation linearly toward H and S and scales its lightness by
// (V a + 1 - a); "Solid" mixes K itself (not truncated) into visible pixels:
// trunc((1 - a) own + a K). Alpha never changes.
void ImageEffectColorize::applyLegacy(IntImage* image, const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !isColorImage8(*image)) return;
  const std::vector<DoubleColor> colors = getParamAtFrameByName(kColor, frame).getColorListValColors();
  if (colors.empty()) return;
  const float K[3] = {qb::colorTo255(colors[0].r), qb::colorTo255(colors[0].g),
                      qb::colorTo255(colors[0].b)};
  const int style = getParamAtFrameByName(kStyle, frame).getChoiceValIndex();
  const float a = static_cast<float>(getParamAtFrameByName(kAmount, frame).getDoubleVal());
  const float keep = 1.0f - a;

  if (style == kHue) {
    float unit[3];
    for (int k = 0; k < 3; ++k)
      unit[k] = static_cast<float>(static_cast<double>(qb::saturatingInt(K[k])) * (1.0 / 255.0));
    qb::HsvFloat hsv = qb::rgbToHsvFloat(unit[0], unit[1], unit[2]);
    if (hsv.h >= 360.0f) hsv.h -= 360.0f;
    const float lightness = std::fmaf(hsv.v, a, keep);
    forEachPixel(*image, [&](uint8_t* p) {
      float h, s, l;
      rgbToHsl(p, &h, &s, &l);
      float rgb[3];
      hslToRgb(rgb, std::fmaf(hsv.h, a, h * keep), std::fmaf(hsv.s, a, s * keep), l * lightness);
      for (int k = 0; k < 3; ++k) p[k] = qb::storeByte(static_cast<double>(rgb[k]) * 255.0);
    });
  } else if (style == kSolid) {
    const bool hasAlpha = image->channels >= 4;
    forEachPixel(*image, [&](uint8_t* p) {
      if (hasAlpha && p[3] == 0) return;
      for (int k = 0; k < 3; ++k)
        p[k] = qb::storeByte(std::fmaf(a, K[k], keep * static_cast<float>(p[k])));
    });
  }
}
