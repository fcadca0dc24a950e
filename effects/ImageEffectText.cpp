#include "effects/ImageEffectText.h"

#include <cmath>

#include "platform/InstalledFonts.h"

namespace {

const char* const kAlignmentNames[9] = {"Left Top",      "Left Mid",     "Left Bottom",
                                        "Center Top",    "Center Mid",   "Center Bottom",
                                        "Right Top",     "Right Mid",    "Right Bottom"};

// Glyph ink may pass the face's global box by hinting; lines whose box, widened
// by this many pixels, misses the image are not drawn.
constexpr float kInkMargin = 2.0f;

}  // namespace

ImageEffectText::ImageEffectText(bool enabled) : ImageEffect(enabled) {
  for (const qb::InstalledFont& font : qb::installedFonts())
    fonts.push_back({font.family, font.style, font.path});
  if (fontNames.count == 0)
    for (const FontEntry& font : fonts) fontNames.add(GrowString((font.family + " " + font.style).c_str()));
  for (const char* name : kAlignmentNames) alignmentNames.add(GrowString(name));
}

ImageEffectText::~ImageEffectText() = default;

const char* ImageEffectText::getName() const { return "Text"; }

int ImageEffectText::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectText::createNew() const { return new ImageEffectText(isEnabledAtFrame(0)); }

void ImageEffectText::copySettings(const ImageEffect& from) {
  const auto* source = dynamic_cast<const ImageEffectText*>(&from);
  if (!source) return;
  fontSize = source->fontSize;
  displayText = source->displayText;
  alignment = source->alignment;
  color = source->color;
  opacity = source->opacity;
  fontIndex = source->fontIndex;
  lineHeight = source->lineHeight;
  antiAliasing = source->antiAliasing;
}

int ImageEffectText::fontIndexOfName(const std::string& name) const {
  for (int i = 0; i < fontNames.count; ++i)
    if (name == fontNames[i].getCString()) return i;
  return -1;
}

std::string ImageEffectText::fontNameAt(int index) const {
  if (index < 0 || index >= fontNames.count) return "";
  return fontNames[index].getCString();
}

void ImageEffectText::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  if (!image || !params || !image->data) return;
  if (!isEnabledAtFrame(params->frame.frame)) return;
  const bool depth8 = image->getBitDepth() == IntImage::INT_IMG_8;
  if (!depth8 && image->getBitDepth() != IntImage::INT_IMG_16) return;
  // The field is public and read from files unchecked.
  if (fontIndex < 0 || size_t(fontIndex) >= fonts.size()) return;

  // The text box: the document rectangle (0, 0)..(W, H) through the layer
  // matrix, with the projective divide w = m3 X + m7 Y + m15.
  const float* m = params->layerMatrix.m;
  const float W = float(params->width);
  const float H = float(params->height);
  const float wRight = m[3] * W + m[7] * H + m[15];
  if (m[15] == 0.0f || wRight == 0.0f) return;
  const float left = m[12] / m[15];
  const float top = m[13] / m[15];
  const float right = (m[0] * W + m[4] * H + m[12]) / wRight;
  const float bottom = (m[1] * W + m[5] * H + m[13]) / wRight;
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
      !std::isfinite(bottom))
    return;

  // The face stays open while the font is the same (setFont clears the glyph
  // transform the last drawing left), which draws exactly as reopening it.
  const FontEntry& font = fonts[size_t(fontIndex)];
  if (!engine) engine = std::make_unique<LxTypeEngine>(font.path, font.family, font.style);
  engine->setFont(font.path, font.family, font.style);
  // Points at 100 dpi, from the mean image side, in float left to right.
  engine->size = (float(image->width) + float(image->height)) / 2.0f * fontSize / 1000.0f;
  // The engine clamps colour and opacity to 0..1 (NaN as 0) when drawing.
  engine->color = DoubleColor(color.r, color.g, color.b, opacity);
  if (!engine->prepareFace()) return;

  const float advance = lineHeight * (float(engine->face->size->metrics.height) / 64.0f);
  std::vector<float> widths;
  const std::vector<std::string> lines = engine->layoutLines(displayText, &widths, right - left);

  // The first baseline lies one size (points taken as pixels) below the top;
  // at the bottom the last baseline lies on the box's bottom edge.
  const int horizontal = alignment >= 0 && alignment <= 8 ? alignment / 3 : 0;
  const int vertical = alignment >= 0 && alignment <= 8 ? alignment % 3 : 0;
  const float yTop = top + engine->size;
  const float yBottom = bottom - advance * float(lines.size() - 1);
  float baseline = vertical == 0 ? yTop : vertical == 2 ? yBottom : yTop + (yBottom - yTop) / 2.0f;

  const LxTypeEngine::VerticalBounds ink = engine->glyphVerticalBounds();
  const int channels = image->channels;
  int64_t nonOpaque = -1;  // counted at the first line drawn, then kept by the engine
  for (size_t k = 0; k < lines.size(); ++k, baseline += advance) {
    if (!(baseline - ink.above - kInkMargin < float(image->height) &&
          baseline - ink.below + kInkMargin > 0.0f))
      continue;
    const float offset = horizontal == 1   ? (right - (widths[k] + left)) / 2.0f
                         : horizontal == 2 ? right - (widths[k] + left)
                                           : 0.0f;
    if (depth8) {
      if (nonOpaque < 0)
        nonOpaque = LxTypeEngine::countNonOpaquePixels(image->data, image->width, image->height,
                                                       channels, 255);
      engine->drawTextRGBA8(image->data, image->width, image->height, channels, 255, lines[k],
                            antiAliasing, left + offset, baseline, &nonOpaque);
    } else {
      if (nonOpaque < 0)
        nonOpaque = LxTypeEngine::countNonOpaquePixels(image->data16(), image->width,
                                                       image->height, channels, 65535);
      engine->drawTextRGBA16(image->data16(), image->width, image->height, channels, 65535,
                             lines[k], antiAliasing, left + offset, baseline, &nonOpaque);
    }
  }
}
