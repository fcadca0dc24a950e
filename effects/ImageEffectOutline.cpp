#include "effects/ImageEffectOutline.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/DistanceFieldWindow.h"

namespace {

// The "Interior Tint" of one 8-bit sample p by a colour component k on the
// 0..255 scale, in single precision:
//   k > 127:  (p/255 - 1)(510 - 2k) + 255   p moves towards 255 as k grows:
//             k = 255 gives 255 for every p, k just above 127 gives about p
//   k <= 127: k/127 p                        p scaled down: k = 0 gives 0
// so 127 leaves the sample alone. The byte store truncates and clamps (a
// stored component outside 0..1 or NaN stays in range).
inline uint8_t interiorTint(float k, int p) {
  const float v = static_cast<float>(p);
  if (k > 127.0f) return qb::storeByte((v / 255.0f - 1.0f) * (510.0f - 2.0f * k) + 255.0f);
  return qb::storeByte(k / 127.0f * v);
}

// One pass over the image: which pixels take the pass's colour, and what they
// write into the result.
struct OutlinePass {
  const uint8_t* image = nullptr;  // 8-bit RGBA, as the previous pass left it
  int width = 0;
  int height = 0;
  const uint8_t* done = nullptr;  // one byte per pixel, 1 = outlined before; may be null
  uint8_t* passMask = nullptr;    // set to 1 where this pass outlines (with `done`)
  uint8_t* result = nullptr;      // 8-bit RGBA rings of every pass so far
  uint8_t color[4] = {0, 0, 0, 0};
  const uint8_t (*tint)[256] = nullptr;  // per channel, for "Interior Tint"
};

// Style: 0 "Full" (eight neighbours), 1 "Smooth" (four), 2 "Interior Tint",
// 3 "Interior Color" (four neighbours, filled and unfilled swapped).
// One row of a pass; a row reads the image and the done mask and writes only
// its own row of the result and of the pass mask.
template <int Style, bool WithDone>
void outlineRow(const OutlinePass& p, int y) {
  constexpr bool interior = Style >= ImageEffectOutline::INTERIOR_TINT;
  auto filled = [](uint8_t alpha) { return interior ? alpha == 0 : alpha != 0; };
  const int w = p.width;
  const size_t stride = size_t(w) * 4;
  const uint8_t* row = p.image + size_t(y) * stride;
  const uint8_t* up = y > 0 ? row - stride : nullptr;
  const uint8_t* down = y + 1 < p.height ? row + stride : nullptr;
  const uint8_t* doneRow = WithDone ? p.done + size_t(y) * size_t(w) : nullptr;
  uint8_t* out = p.result + size_t(y) * stride;
  for (int x = 0; x < w; ++x) {
    const size_t a = size_t(x) * 4 + 3;
    if (filled(row[a])) continue;
    if (WithDone && doneRow[x] == 1) continue;
    const bool left = x > 0;
    const bool right = x + 1 < w;
    bool hit = (left && filled(row[a - 4])) || (right && filled(row[a + 4])) ||
               (up && filled(up[a])) || (down && filled(down[a]));
    if (Style == ImageEffectOutline::FULL && !hit) {
      hit = (up && ((left && filled(up[a - 4])) || (right && filled(up[a + 4])))) ||
            (down && ((left && filled(down[a - 4])) || (right && filled(down[a + 4]))));
    }
    if (WithDone && !hit) {
      hit = (left && doneRow[x - 1] == 1) || (right && doneRow[x + 1] == 1) ||
            (up && doneRow[x - w] == 1) || (down && doneRow[x + w] == 1);
    }
    if (!hit) continue;
    if (WithDone) p.passMask[size_t(y) * size_t(w) + size_t(x)] = 1;
    uint8_t* o = out + size_t(x) * 4;
    const uint8_t* s = row + size_t(x) * 4;
    if (Style == ImageEffectOutline::INTERIOR_TINT) {
      for (int c = 0; c < 4; ++c) o[c] = p.tint[c][s[c]];
    } else {
      std::memcpy(o, p.color, 4);
    }
  }
}

template <int Style, bool WithDone>
void runPass(const OutlinePass& p) {
  qb::parallelForRows(p.height, [&p](int y) { outlineRow<Style, WithDone>(p, y); });
}

// Every pixel of the 8-bit RGBA image outside `keep` becomes (0, 0, 0, 0).
void clearOutside(IntImage& image, const IntImage::Bounds& keep) {
  if (!image.data) return;
  const size_t stride = size_t(image.width) * 4;
  qb::parallelForRows(image.height, [&](int y) {
    uint8_t* row = image.data + size_t(y) * stride;
    if (y < keep.y || y >= keep.y + keep.height || keep.width <= 0) {
      std::memset(row, 0, stride);
      return;
    }
    std::memset(row, 0, size_t(keep.x) * 4);
    const size_t right = size_t(keep.x + keep.width) * 4;
    std::memset(row + right, 0, stride - right);
  });
}

}  // namespace

ImageEffectOutline::ImageEffectOutline(bool enabled) : ImageEffect(enabled) {
  addColorListParam("colors", "Colors", {DoubleColor(0.0, 0.0, 0.0, 1.0)}, true, -1, 0);
  addChoiceParam("style", "Outline Style", {"Full", "Smooth", "Interior Tint", "Interior Color"},
                 SMOOTH);
  addBoolParam("outlineonly", "Outline Only", false);
}

const char* ImageEffectOutline::getName() const { return "Outline"; }

int ImageEffectOutline::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectOutline::createNew() const {
  return new ImageEffectOutline(isEnabledAtFrame(0));
}

void ImageEffectOutline::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  if (!params || !image || !qb::isRgba8Image(*image)) return;
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame)) return;
  std::vector<DoubleColor> colors = getParamAtFrame(COLORS, frame).getColorListValData().colors;
  const int32_t styleIndex = getParamAtFrame(STYLE, frame).getChoiceValIndex();
  const bool outlineOnly = getParamAtFrame(OUTLINE_ONLY, frame).getBoolVal();
  if (colors.empty()) return;

  // A stored index outside the list outlines as "Smooth".
  const int style = styleIndex >= FULL && styleIndex <= INTERIOR_COLOR ? styleIndex : SMOOTH;
  const bool interior = style == INTERIOR_TINT || style == INTERIOR_COLOR;
  if (interior) std::reverse(colors.begin(), colors.end());
  const bool withDone = interior && colors.size() >= 2;

  // A pass changes only pixels next to what is filled: the outer styles reach
  // one pixel further out with each pass, the interior ones stay on the
  // content. The passes run on the content's bounds grown by the number of
  // passes (outer) or by one pixel (interior), clipped to the layer: every
  // pixel a pass can change lies inside, and the neighbours the crop hides
  // count for none of them (beyond the outer styles' last ring nothing is
  // filled; the interior styles never outline the transparent border). Outside
  // the crop the layer keeps its pixels, or with "Outline Only" takes the
  // result's, transparent black.
  const IntImage::Bounds area =
      wholeImageWindows()
          ? IntImage::Bounds{0, 0, image->width, image->height}
          : grownWithin(image->getContentBounds(),
                            interior ? 1 : static_cast<int64_t>(colors.size()), image->width,
                            image->height);
  if (outlineOnly) clearOutside(*image, area);
  if (area.width <= 0 || area.height <= 0) return;
  const bool whole = area.width == image->width && area.height == image->height;
  IntImage crop;
  if (!whole) {
    crop.create(area.width, area.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    image->copyRegionTo(crop, area.x, area.y);
  }
  IntImage* const layer = image;
  image = whole ? layer : &crop;

  const int w = image->width;
  const int h = image->height;
  const size_t pixels = size_t(w) * size_t(h);
  IntImage result(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::memset(result.data, 0, pixels * 4);
  // Masks: one byte per pixel, 1 = marked. The pass mask is cleared as it is
  // merged into the done mask, so each pass starts with it unmarked.
  IntImage done;
  IntImage passMask;
  if (withDone) {
    done.create(w, h, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
    passMask.create(w, h, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
    std::memset(done.data, 0, pixels);
    std::memset(passMask.data, 0, pixels);
  }

  uint8_t tint[4][256];
  OutlinePass pass;
  pass.image = image->data;
  pass.width = w;
  pass.height = h;
  pass.done = withDone ? done.data : nullptr;
  pass.passMask = withDone ? passMask.data : nullptr;
  pass.result = result.data;
  pass.tint = tint;

  for (const DoubleColor& color : colors) {
    const double components[4] = {color.r, color.g, color.b, color.a};
    for (int c = 0; c < 4; ++c) {
      const float k = qb::colorTo255(components[c]);
      pass.color[c] = qb::storeByte(k);
      if (style == INTERIOR_TINT)
        for (int v = 0; v < 256; ++v) tint[c][v] = interiorTint(k, v);
    }
    switch (style) {
      case FULL: runPass<FULL, false>(pass); break;
      case SMOOTH: runPass<SMOOTH, false>(pass); break;
      case INTERIOR_TINT:
        withDone ? runPass<INTERIOR_TINT, true>(pass) : runPass<INTERIOR_TINT, false>(pass);
        break;
      default:
        withDone ? runPass<INTERIOR_COLOR, true>(pass) : runPass<INTERIOR_COLOR, false>(pass);
        break;
    }
    if (withDone) {
      qb::parallelForRows(h, [&](int y) {
        uint8_t* d = done.data + size_t(y) * size_t(w);
        uint8_t* m = passMask.data + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
          if (m[x] == 1) d[x] = 1;
          m[x] = 0;
        }
      });
    }
    // The result keeps the rings of every pass so far; the next pass sees the
    // image with all of them applied.
    if (outlineOnly) {
      image->paste(result, 0, 0);
    } else {
      image->drawImage(result, 0, 0, 0);
    }
  }
  if (!whole) layer->paste(crop, area.x, area.y);
}
