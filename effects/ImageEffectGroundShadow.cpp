#include "effects/ImageEffectGroundShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/EffectMath.h"
#include "effects/ImageEffectGlow.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"
#include "std_core/QbAssert.h"

namespace {

// The ellipse's row width at distance d from its centre row, for a content
// width cw and half height `half`: trunc(sqrt(1 - (d / half)^2) x cw), the
// square in single precision and the root in double; the centre rows (d < 1)
// take cw. A width of other parity than cw loses one pixel, so that every row
// is centred the same way.
int64_t ellipseRowWidth(float d, float half, int64_t cw) {
  int64_t w = cw;
  if (!(d < 1.0f)) {
    const float r = d / half;
    const float square = r * r;
    w = qb::saturatingInt(std::sqrt(1.0 - static_cast<double>(square)) *
                          static_cast<double>(cw));
  }
  if (((w - cw) & 1) != 0) w -= 1;
  return w;
}

}  // namespace

ImageEffectGroundShadow::ImageEffectGroundShadow(bool enabled) : ImageEffect(enabled) {
  addDoubleParam("opacity", "Opacity", DoubleValData{0.2, true, true, 0.0, 1.0}, 2);
  addDoubleParam("widthscale", "Width Scale", DoubleValData{0.5, true, true, 0.0, 1.0}, 2);
  addDoubleParam("height", "Height", DoubleValData{0.1, true, true, 0.0, 1.0}, 2);
  addDoubleParam("offsetx", "Offset X", DoubleValData{0.5, true, true, 0.0, 1.0}, 2);
  addDoubleParam("offsety", "Offset Y", DoubleValData{0.0, true, true, 0.0, 1.0}, 2);
  addIntParam("softradius", "Soft Radius", IntValData{0, true, false, 0, 0});
}

ImageEffectGroundShadow::~ImageEffectGroundShadow() = default;

const char* ImageEffectGroundShadow::getName() const { return "Ground Shadow"; }

int ImageEffectGroundShadow::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectGroundShadow::createNew() const {
  return new ImageEffectGroundShadow(isEnabledAtFrame(0));
}

void ImageEffectGroundShadow::applyEffectInternal(IntImage* img,
                                                  const EffectApplyParameters* params) {
  if (!img || !params) return;
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame)) return;
  QB_ASSERT(img->getBitDepth() == IntImage::INT_IMG_8 &&
            img->getPixelFormat() == IntImage::INT_IMG_RGBA);
  if (!img->data || img->width <= 0 || img->height <= 0) return;

  const float opacity = static_cast<float>(getParamAtFrameByName("opacity", frame).getDoubleVal());
  const float widthScale =
      static_cast<float>(getParamAtFrameByName("widthscale", frame).getDoubleVal());
  const double heightShare = getParamAtFrameByName("height", frame).getDoubleVal();
  const double offsetX = getParamAtFrameByName("offsetx", frame).getDoubleVal();
  const double offsetY = getParamAtFrameByName("offsety", frame).getDoubleVal();
  const int64_t softRadius = getParamAtFrameByName("softradius", frame).getIntVal();

  const int64_t W = img->width;
  const int64_t H = img->height;
  const IntImage::Bounds content = img->getContentBounds();
  // An empty layer has no width to size the ellipse from (and W / 0 below):
  // clearing and restoring its alpha would give it back unchanged.
  if (content.width == 0) return;
  int64_t cx = content.x;
  int64_t cw = content.width;

  // Width: 0.5 keeps the content's width, 0 gives none and 1 the image's,
  // f = 1 + (W / cw - 1)(2 ws - 1) above 0.5 (the quotient in single precision)
  // and 2 ws below; the ellipse stays centred on the content.
  if (widthScale != 0.5f) {
    float factor;
    if (widthScale > 0.5f) {
      const float quotient = static_cast<float>(W) / static_cast<float>(cw);
      factor = static_cast<float>(1.0 + (static_cast<double>(quotient) - 1.0) *
                                            (2.0 * static_cast<double>(widthScale) - 1.0));
    } else {
      factor = 2.0f * widthScale;
    }
    const int64_t newWidth =
        std::max<int64_t>(qb::saturatingInt(factor * static_cast<float>(cw)), 0);
    cx += (cw - newWidth) / 2;
    cw = newWidth;
  }

  // Rows: sh = trunc(height x H), at least 1; offsety 0 puts the ellipse's
  // bottom on the image's last row, 1 its top on the first.
  const int64_t sh = std::max<int64_t>(qb::saturatingInt(heightShare * static_cast<double>(H)), 1);
  const int64_t top = qb::saturatingInt((1.0 - offsetY) * static_cast<double>(H - sh));
  const int64_t bottom = top + sh - 1;
  // Stored values beyond 0..1 can put rows above or below the image.
  const int64_t firstRow = std::max<int64_t>(top, 0);
  const int64_t lastRow = std::min<int64_t>(bottom, H - 1);

  // The effect is: copy the layer, clear the image's alpha, draw the ellipse,
  // soften it, draw the copy over. Only the band of rows holding the ellipse
  // and the glow's reach differs from the alpha-cleared layer, so only that
  // band is copied aside; every other row is composited over its own
  // alpha-cleared pixels a chunk at a time, with the kernel drawImage uses.
  const bool drawn = lastRow >= top && firstRow <= lastRow;
  const int64_t reach = softRadius >= 1 ? std::min<int64_t>(softRadius, std::max(W, H)) : 0;
  const int64_t bandTop = drawn ? std::max<int64_t>(firstRow - reach, 0) : H;
  const int64_t bandBottom = drawn ? std::min<int64_t>(lastRow + reach, H - 1) : H - 1;
  const qb::BlendRowRGBA8 over = qb::compositeRowRGBA8(qb::bestBlendKernelLevel(), 0);
  const size_t rowBytes = static_cast<size_t>(W) * 4;
  qb::parallelForRows(static_cast<int>(H - (bandBottom - bandTop + 1)), [&](int i) {
    const int64_t y = i < bandTop ? i : i + (bandBottom - bandTop + 1);
    uint8_t* row = img->data + static_cast<size_t>(y) * rowBytes;
    constexpr int kChunk = 256;
    uint8_t layerPixels[kChunk * 4];
    for (int64_t x = 0; x < W; x += kChunk) {
      const int n = static_cast<int>(std::min<int64_t>(kChunk, W - x));
      uint8_t* p = row + x * 4;
      std::memcpy(layerPixels, p, size_t(n) * 4);
      for (int k = 0; k < n; ++k) p[k * 4 + 3] = 0;
      over(p, layerPixels, n);
    }
  });
  if (!drawn) return;

  IntImage band(static_cast<int>(W), static_cast<int>(bandBottom - bandTop + 1),
                IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  img->copyRegionTo(band, 0, static_cast<int>(bandTop));
  for (int64_t y = bandTop; y <= bandBottom; ++y) {
    uint8_t* row = img->data + static_cast<size_t>(y) * rowBytes;
    for (int64_t x = 0; x < W; ++x) row[x * 4 + 3] = 0;
  }

  // Columns the ellipse can touch: every row lies within x0 .. x0 + cw - 1.
  const float middle = static_cast<float>(top + bottom) / 2.0f;
  const float half = std::fabs(static_cast<float>(top) - middle) + 1.0f;
  const uint8_t alpha = qb::storeByte(opacity * 255.0f);
  const int64_t x0 =
      static_cast<int64_t>(qb::saturatingInt((offsetX - 0.5) * 2.0 * static_cast<double>(W))) + cx;
  const int64_t colFrom = std::max<int64_t>(x0, 0);
  const int64_t colTo = std::min<int64_t>(x0 + cw, W) - 1;
  const uint8_t shadow[4] = {0, 0, 0, alpha};
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    const float d = std::fabs(static_cast<float>(y) - middle);
    const int64_t w = ellipseRowWidth(d, half, cw);
    const int64_t start = x0 + (cw - w) / 2;
    const int64_t from = std::max<int64_t>(start, 0);
    const int64_t to = std::min<int64_t>(start + w, W);
    uint8_t* row = img->data + static_cast<size_t>(y) * rowBytes;
    for (int64_t x = from; x < to; ++x) std::memcpy(row + x * 4, shadow, 4);
  }

  // The soft edge: an outer glow of black whose strength starts at
  // r / (r + 1) of the shadow's opacity, in r steps. The ellipse is the only
  // thing with alpha now, so it seeds the glow's distance field alone: every
  // pixel the glow reaches lies within the radius of it, and the distances
  // there are the same in a crop holding the ellipse and that margin. The
  // glow runs on that crop only. Without an ellipse pixel in the image there
  // is no seed and the glow would leave the image as it is.
  if (softRadius >= 1 && colFrom <= colTo) {
    ImageEffectGlow glow(true);
    const float r = static_cast<float>(softRadius);
    glow.setColorAtFrame(-1, 0.0, 0.0, 0.0, r * opacity / (r + 1.0f));
    glow.setRadiusAtFrame(static_cast<int>(softRadius), -1);
    glow.setDivisionsAtFrame(-1, 1.0f);
    const int64_t cropX = std::max<int64_t>(colFrom - reach, 0);
    const int64_t cropW = std::min<int64_t>(colTo + reach, W - 1) - cropX + 1;
    IntImage crop(static_cast<int>(cropW), static_cast<int>(bandBottom - bandTop + 1),
                  IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    img->copyRegionTo(crop, static_cast<int>(cropX), static_cast<int>(bandTop));
    glow.applyEffectInternal(&crop, params);
    img->paste(crop, static_cast<int>(cropX), static_cast<int>(bandTop));
  }

  img->drawImage(band, 0, static_cast<int>(bandTop), 0);
}
