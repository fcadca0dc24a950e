#include "effects/ImageEffectDither2.h"

#include <cstdio>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"
#include "std_core/BlendFormulas.h"
#include "std_core/BlendModes.h"
#include "std_core/ImageFile.h"

namespace {

const char* const kColor = "color";
const char* const kStyle = "style";
const char* const kBlend = "blend";
const char* const kAmount = "amount";
const char* const kRelative = "isrelative";
const char* const kCustomImage = "customimage";

const char* const kStyleNames[8] = {"25%", "37%",    "50%",    "63%",
                                    "75%", "Random", "Custom", "Choose Custom File..."};
constexpr int kOpacityMaskMode = 11;

// ---- Patterns --------------------------------------------------------------

// The weights of a pattern, repeated over the image: cell (cx, cy) of a w x h
// pattern weighs base[cy * rowBytes + cx * cellBytes] (255 set, 0 clear).
// Built-in patterns are bytes of their own; a chosen picture is read in place
// through its alpha samples.
struct PatternCells {
  const uint8_t* base = nullptr;
  size_t rowBytes = 0;
  int cellBytes = 1;
  int w = 0;
  int h = 0;
};

struct Cell {
  int x;
  int y;
};

// Set cells of the three sparse patterns; "63%" and "75%" are the complements
// of "37%" and "25%".
constexpr Cell kCells25[] = {{2, 0}, {0, 1}};
constexpr Cell kCells37[] = {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {3, 3}};
constexpr Cell kCells50[] = {{0, 0}, {1, 1}};

template <size_t N>
PatternCells fillPattern(uint8_t (&bytes)[16], int w, int h, const Cell (&cells)[N],
                         bool complement) {
  const uint8_t background = complement ? 255 : 0;
  for (uint8_t& b : bytes) b = background;
  for (const Cell& c : cells) bytes[c.y * w + c.x] = static_cast<uint8_t>(255 - background);
  PatternCells p;
  p.base = bytes;
  p.rowBytes = static_cast<size_t>(w);
  p.w = w;
  p.h = h;
  return p;
}

// Styles 0 to 4, built into `bytes`.
PatternCells builtInPattern(int style, uint8_t (&bytes)[16]) {
  switch (style) {
    case 0: return fillPattern(bytes, 4, 2, kCells25, false);
    case 1: return fillPattern(bytes, 4, 4, kCells37, false);
    case 2: return fillPattern(bytes, 2, 2, kCells50, false);
    case 3: return fillPattern(bytes, 4, 4, kCells37, true);
    default: return fillPattern(bytes, 4, 2, kCells25, true);
  }
}

// A chosen picture's alpha samples; no cells (w = 0) unless it is a non-empty
// 8-bit RGBA image, the only form whose alpha bytes are known to be there.
PatternCells customPattern(const IntImage& picture) {
  PatternCells p;
  if (!qb::isRgba8Image(picture)) return p;
  p.base = picture.data + 3;
  p.rowBytes = static_cast<size_t>(picture.width) * 4;
  p.cellBytes = 4;
  p.w = picture.width;
  p.h = picture.height;
  return p;
}

// The pattern of a style other than "Random" and "Choose Custom File...".
PatternCells patternOfStyle(int style, const IntImage& picture, uint8_t (&bytes)[16]) {
  return style == ImageEffectDither2::kStyleCustom ? customPattern(picture)
                                                   : builtInPattern(style, bytes);
}

// Where the pattern starts: with `relative`, the smallest column and the
// smallest row holding a pixel with alpha (the image's width and height when
// none has any), else (0, 0).
void patternAnchor(const IntImage& image, bool relative, int* ax, int* ay) {
  *ax = 0;
  *ay = 0;
  if (!relative) return;
  const IntImage::Bounds content = image.getContentBounds();
  const bool empty = content.width <= 0 || content.height <= 0;
  *ax = empty ? image.width : content.x;
  *ay = empty ? image.height : content.y;
}

// The cell index of position `pos` in a pattern of n cells starting at
// `anchor`, repeated both ways: (pos - anchor) mod n, never negative.
inline int cellIndex(int pos, int anchor, int n) {
  const int r = static_cast<int>((static_cast<int64_t>(pos) - anchor) % n);
  return r < 0 ? r + n : r;
}

// Random style: pixel (x, y) is a hit when the unit hash of x + 2939 y (in
// 32-bit unsigned arithmetic) is above one half. The anchor never moves it.
// Weights of n pixels of row y from column x0, 255 on a hit and 0 elsewhere,
// in a pass of their own so that the hashes run in vector lanes.
__attribute__((always_inline)) inline void randomWeights(int x0, int y, int n, uint8_t* weights) {
  const uint32_t start = static_cast<uint32_t>(x0) + 2939u * static_cast<uint32_t>(y);
  for (int i = 0; i < n; ++i) {
    const uint32_t m = start + static_cast<uint32_t>(i);
    weights[i] = qb::hashUnit(qb::hash31(m)) > 0.5f ? uint8_t(255) : uint8_t(0);
  }
}
void randomWeightsPortable(int x0, int y, int n, uint8_t* weights) {
  randomWeights(x0, y, n, weights);
}
QB_AVX2_FMA void randomWeightsAvx2(int x0, int y, int n, uint8_t* weights) {
  randomWeights(x0, y, n, weights);
}

// Pixels are handled in runs of up to kChunk of one row: first their weights,
// then the run.
constexpr int kChunk = 256;

// Runs fn(pixels, weights, n) over every pixel of an 8-bit RGBA image in runs
// of n <= kChunk pixels of one row, rows in parallel: weights[i] belongs to
// pixel i of the run, the pattern cell's weight, or for "Random" (random
// true) 255 on a hit and 0 elsewhere.
template <typename RunFn>
void forEachWeightedRun(IntImage& image, bool random, const PatternCells& pattern, int ax, int ay,
                        const RunFn& fn) {
  const int width = image.width;
  const size_t stride = static_cast<size_t>(width) * 4;
  uint8_t* const base = image.data;
  const bool avx2 = qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;
  const int firstColumn = random ? 0 : cellIndex(0, ax, pattern.w);
  const size_t cellBytes = static_cast<size_t>(pattern.cellBytes);
  qb::parallelForRows(image.height, [&](int y) {
    uint8_t weights[kChunk];
    uint8_t* p = base + static_cast<size_t>(y) * stride;
    const uint8_t* cells =
        random ? nullptr
               : pattern.base + static_cast<size_t>(cellIndex(y, ay, pattern.h)) * pattern.rowBytes;
    int cx = firstColumn;
    for (int x0 = 0; x0 < width; x0 += kChunk, p += 4 * kChunk) {
      const int n = width - x0 < kChunk ? width - x0 : kChunk;
      if (random && avx2) {
        randomWeightsAvx2(x0, y, n, weights);
      } else if (random) {
        randomWeightsPortable(x0, y, n, weights);
      } else {
        for (int i = 0; i < n; ++i) {
          weights[i] = cells[static_cast<size_t>(cx) * cellBytes];
          if (++cx == pattern.w) cx = 0;
        }
      }
      fn(p, weights, n);
    }
  });
}

// forEachWeightedRun with fn(pixel, weight) called pixel by pixel.
template <typename PixelFn>
void forEachWeightedPixel(IntImage& image, bool random, const PatternCells& pattern, int ax,
                          int ay, const PixelFn& fn) {
  forEachWeightedRun(image, random, pattern, ax, ay,
                     [&fn](uint8_t* p, const uint8_t* weights, int n) {
                       for (int i = 0; i < n; ++i, p += 4) fn(p, weights[i]);
                     });
}

// ---- Current algorithm -----------------------------------------------------

// The current dither. The colour of a cell of weight w (t = w / 255) is
// set t + clear (1 - t) on all four channels, formed once per weight; its
// alpha is scaled by the pixel's alpha / 255 and it is blended into the pixel.
// An amount below 1 then mixes each channel back towards the pixel as it was:
// trunc(amount blended + (1 - amount) copied). All in double, the colour type,
// without fused operations.
//
// A colour of alpha 0 (a transparent pixel, or a cell of a transparent clear
// colour) is settled without the blend when no mix follows, with the blend's
// own result: the modes that keep the pixel under a transparent source return
// it as it is, and "Opacity Mask" keeps red, green and blue and gives alpha 0.
// A run is settled first, without branches, and only the rest is blended, so
// an irregular pattern ("Random", a picture) costs no mispredicted jumps.
struct CurrentDither {
  enum UnderTransparent { kBlend, kKeep, kClearAlpha };

  DoubleColor byWeight[256];
  double alphaScale[256];  // A / 255 for each pixel alpha A
  int mode = 0;
  bool mix = false;
  double amount = 1.0;
  double keep = 0.0;  // 1 - amount
  UnderTransparent underTransparent = kBlend;

  CurrentDither(const DoubleColor& set, const DoubleColor& clear, int blendMode, double a)
      : mode(blendMode), mix(a < 1.0), amount(a), keep(1.0 - a) {
    for (int w = 0; w < 256; ++w) {
      const double t = static_cast<double>(w) / 255.0;
      const double u = 1.0 - t;
      byWeight[w] = DoubleColor(set.r * t + clear.r * u, set.g * t + clear.g * u,
                                set.b * t + clear.b * u, set.a * t + clear.a * u);
      alphaScale[w] = static_cast<double>(w) / 255.0;
    }
    if (qb::blend::keepsUnderTransparentSource(mode))
      underTransparent = kKeep;
    else if (mode == qb::blend::kOpacityMask)
      underTransparent = kClearAlpha;
  }

  void blend(uint8_t* p, uint8_t weight) const {
    DoubleColor c = byWeight[weight];
    c.a = c.a * alphaScale[p[3]];
    if (!mix) {
      blendPixelRGBA8(p, c, mode);
      return;
    }
    const uint8_t copied[4] = {p[0], p[1], p[2], p[3]};
    blendPixelRGBA8(p, c, mode);
    for (int k = 0; k < 4; ++k)
      p[k] = qb::storeByte(amount * static_cast<double>(p[k]) +
                           keep * static_cast<double>(copied[k]));
  }

  void operator()(uint8_t* p, const uint8_t* weights, int n) const {
    if (mix || underTransparent == kBlend) {
      for (int i = 0; i < n; ++i) blend(p + 4 * i, weights[i]);
      return;
    }
    // Settle the pixels whose colour alpha is 0 and list the others. A
    // settled pixel under "Opacity Mask" gets alpha 0 through a mask byte.
    uint16_t pending[kChunk];
    int count = 0;
    const unsigned clearMask = underTransparent == kClearAlpha ? 0u : 0xFFu;
    for (int i = 0; i < n; ++i) {
      uint8_t* q = p + 4 * i;
      const unsigned settled = byWeight[weights[i]].a * alphaScale[q[3]] == 0.0 ? 1u : 0u;
      // All ones unless settled, then clearMask: arithmetic, not a jump.
      const unsigned mask = clearMask | (0u - (settled ^ 1u));
      q[3] = static_cast<uint8_t>(q[3] & mask);
      pending[count] = static_cast<uint16_t>(i);
      count += static_cast<int>(settled ^ 1u);
    }
    for (int j = 0; j < count; ++j) blend(p + 4 * pending[j], weights[pending[j]]);
  }
};

// ---- Version-1 algorithm ---------------------------------------------------

// A colour of the list on the 0..255 scale, opaque black past its end.
struct Color255 {
  float c[3] = {0.0f, 0.0f, 0.0f};
};
Color255 legacyColor(const std::vector<DoubleColor>& colors, size_t i) {
  Color255 out;
  if (i < colors.size()) {
    out.c[0] = qb::colorTo255(colors[i].r);
    out.c[1] = qb::colorTo255(colors[i].g);
    out.c[2] = qb::colorTo255(colors[i].b);
  }
  return out;
}

inline void writeRgb(uint8_t* p, const Color255& color) {
  for (int k = 0; k < 3; ++k) p[k] = qb::storeByte(color.c[k]);
}

// What both algorithms read at a frame: the colours, the style and its
// pattern (built-in cells or the chosen picture of the keyframe in force, read
// in place) and the anchor.
struct DitherSetup {
  std::vector<DoubleColor> colors;
  int style = 0;
  bool random = false;
  uint8_t bytes[16] = {};
  PatternCells pattern;
  int ax = 0;
  int ay = 0;
};

// False when the image stays as it is.
bool prepareDither(ImageEffectDither2& effect, IntImage* image,
                   const EffectApplyParameters* params, DitherSetup* setup) {
  if (!image || !params || !qb::isRgba8Image(*image)) return false;
  const int32_t frame = params->frame.frame;
  if (!effect.isEnabledAtFrame(frame)) return false;
  setup->colors = effect.getParamAtFrameByName(kColor, frame).getColorListValColors();
  const bool relative = effect.getParamAtFrameByName(kRelative, frame).getBoolVal();
  setup->style = effect.getParamAtFrameByName(kStyle, frame).getChoiceValIndex();
  const LxParameter* custom = effect.getParamPointerAtFrame(kCustomImage, frame);
  if (!custom) return false;
  const IntImage& picture = custom->getImageVal();
  if (setup->style < 0 || setup->style >= ImageEffectDither2::kStyleChooseFile) return false;
  setup->random = setup->style == ImageEffectDither2::kStyleRandom;
  if (!setup->random) {
    setup->pattern = patternOfStyle(setup->style, picture, setup->bytes);
    if (setup->pattern.w == 0) return false;
  }
  patternAnchor(*image, relative, &setup->ax, &setup->ay);
  return true;
}

}  // namespace

ImageEffectDither2::ImageEffectDither2(bool enabled) : ImageEffect(enabled) {
  std::vector<std::string> blendNames;
  blendModeIds.clear();
  for (int id : getBlendModeList(&blendNames, false)) blendModeIds.push_back(id);
  styleNames.assign(std::begin(kStyleNames), std::end(kStyleNames));
  int opacityMask = 0;
  for (size_t i = 0; i < blendModeIds.size(); ++i)
    if (blendModeIds[i] == kOpacityMaskMode) opacityMask = static_cast<int>(i);

  addColorListParam(kColor, "Colors", {DoubleColor(1.0, 1.0, 1.0, 1.0)}, true, 1, 2);
  addChoiceParam(kStyle, "Dither Style", styleNames, 0);
  addChoiceParam(kBlend, "Color Blend Mode", blendNames, opacityMask);
  addDoubleParam(kAmount, "Amount", DoubleValData{1.0, true, true, 0.0, 1.0}, 2);
  addBoolParam(kRelative, "Position Relative", false);
  const int custom = addImageParam(
      kCustomImage, kCustomImage, IntImage(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8));
  parameterDefinition(custom).hidden = true;  // set only through the file request
  fileRequested = false;
  setVersion(2);
}

const char* ImageEffectDither2::getName() const { return "Dither"; }

int ImageEffectDither2::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectDither2::createNew() const {
  return new ImageEffectDither2(isEnabledAtFrame(0));
}

void ImageEffectDither2::setVersion(int newVersion) {
  ImageEffect::setVersion(newVersion);
  if (newVersion != 1) return;
  std::printf("set dither version to 1\n");
  std::fflush(stdout);
  for (LxParameter* p : getParamPointersByName(kColor)) {
    LxParameter fresh(kColor, "Colors");
    fresh.setColorListVal({}, true, 0, 2);
    *p = std::move(fresh);
  }
}

void ImageEffectDither2::parameterChanged(LxParameter* changed) {
  if (!changed || changed->name != kStyle) return;
  if (changed->getChoiceValIndex() != kStyleChooseFile) return;
  fileRequested = true;
  changed->setChoiceValIndex(kStyleCustom);  // runs the change callback
  fileKeyframeFrame = 0;
  for (size_t k = keyframes.size() - 1; k >= 1; --k) {
    for (const LxParameter& p : keyframes[k].params) {
      if (&p == changed) {
        fileKeyframeFrame = keyframes[k].frame;
        return;
      }
    }
  }
}

bool ImageEffectDither2::wantsFile(std::vector<std::string>* fileTypes) const {
  if (fileRequested && fileTypes) getImageFileTypeFilters(fileTypes, nullptr);
  return fileRequested;
}

void ImageEffectDither2::fileChosen(const std::string& path) {
  fileRequested = false;
  LxParameter* target = getParamPointerAtFrame(kCustomImage, fileKeyframeFrame);
  if (!target) return;
  if (path.empty()) {
    target->setImageVal(IntImage(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8));
    return;
  }
  // Pictures load as RGB or RGBA at 8 or 16 bits; the pattern is always kept
  // as 8-bit RGBA (RGB gets alpha 255), the form documents store it in and the
  // only one whose weights are read. A failed load keeps the old pattern.
  IntImage loaded;
  if (!loadImageFile(path, &loaded)) return;
  IntImage rgba(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  rgba.copyFrom(loaded, false, false);
  target->setImageVal(rgba);
}

void ImageEffectDither2::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  if (getVersion() == 1) {
    applyLegacyVersion1(image, params);
    return;
  }
  DitherSetup setup;
  if (!prepareDither(*this, image, params, &setup)) return;
  const int32_t frame = params->frame.frame;
  int mode = getParamAtFrameByName(kBlend, frame).getChoiceValIndex();
  if (mode < 0 || mode >= kBlendModeCount) mode = 0;
  const double amount = getParamAtFrameByName(kAmount, frame).getDoubleVal();

  const std::vector<DoubleColor>& colors = setup.colors;
  const DoubleColor set = colors.size() >= 1 ? colors[0] : DoubleColor(1.0, 1.0, 1.0, 1.0);
  const DoubleColor clear = colors.size() >= 2 ? colors[1] : DoubleColor(1.0, 1.0, 1.0, 0.0);
  const CurrentDither dither(set, clear, mode, amount);
  forEachWeightedRun(*image, setup.random, setup.pattern, setup.ax, setup.ay, dither);
}

// Version 1: colours on the 0..255 scale in single precision. "Random" only
// touches pixels with alpha; patterns touch every pixel, with t = weight / 255:
//   no colour:  alpha = trunc(t alpha)
//   one:        RGB = (1 - t) A + t RGB   (clear cells take A, set cells keep)
//   two:        RGB = (1 - t) A + t B     (clear cells A, set cells B)
void ImageEffectDither2::applyLegacyVersion1(IntImage* image, const EffectApplyParameters* params) {
  DitherSetup setup;
  if (!prepareDither(*this, image, params, &setup)) return;
  const size_t count = setup.colors.size();
  const Color255 a = legacyColor(setup.colors, 0);
  const Color255 b = legacyColor(setup.colors, 1);
  const PatternCells& pattern = setup.pattern;
  const int ax = setup.ax, ay = setup.ay;

  if (setup.random) {
    forEachWeightedPixel(*image, true, pattern, ax, ay, [&](uint8_t* p, uint8_t hit) {
      if (p[3] == 0) return;
      if (count == 0) {
        if (hit) p[3] = 0;
      } else if (hit) {
        writeRgb(p, a);
      } else if (count >= 2) {
        writeRgb(p, b);
      }
    });
    return;
  }
  forEachWeightedPixel(*image, false, pattern, ax, ay, [&](uint8_t* p, uint8_t weight) {
    const float t = static_cast<float>(weight) / 255.0f;
    const float u = 1.0f - t;
    if (count == 0) {
      p[3] = qb::storeByte(t * static_cast<float>(p[3]));
    } else if (count == 1) {
      for (int k = 0; k < 3; ++k) p[k] = qb::storeByte(u * a.c[k] + t * static_cast<float>(p[k]));
    } else {
      for (int k = 0; k < 3; ++k) p[k] = qb::storeByte(u * a.c[k] + t * b.c[k]);
    }
  });
}
