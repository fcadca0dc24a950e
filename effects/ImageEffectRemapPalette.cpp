#include "effects/ImageEffectRemapPalette.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "effects/ColorMatch.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

#pragma push_macro("emit")
#undef emit
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

namespace {

const char* const kColors = "colors";
const char* const kMatch = "match";
const char* const kTolerance = "tolerance";
const char* const kMask = "mask";

enum Match {
  kLuminanceOrder = 0,
  kLuminanceOrderFull = 1,
  kPaletteOrder = 2,
  kPaletteOrderFull = 3,
  kColorDistance = 4,
  kLuminanceDistance = 5,
};

// A pixel's red, green and blue as one key, red in the low byte.
inline uint32_t rgbKey(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

// Open-addressing map from a 24-bit RGB key to an int32, linear probing, kept
// at most half full. An empty slot holds key 0 (stored keys carry bit 31).
class RgbMap {
 public:
  RgbMap() { reset(10); }

  // Adds key -> value unless the key is there already (then the first value
  // stays); true when added.
  bool insert(uint32_t key, int32_t value) {
    const uint32_t k = key | kUsed;
    uint32_t i = slot(key);
    while (keys_[i] != 0) {
      if (keys_[i] == k) return false;
      i = (i + 1) & mask_;
    }
    keys_[i] = k;
    values_[i] = value;
    if (++count_ * 2 > keys_.size()) grow();
    return true;
  }
  // A read-only copy of the table for the pixel loops (locals the compiler
  // need not reload after every pixel write); find gives the value of a key,
  // or -1 when it is not in the map.
  static constexpr uint32_t kUsed = 0x80000000u;
  static constexpr uint32_t kHash = 0x9E3779B1u;

  struct View {
    const uint32_t* keys;
    const int32_t* values;
    uint32_t mask;
    int shift;
    int32_t find(uint32_t key) const {
      const uint32_t k = key | kUsed;
      uint32_t i = (key * kHash) >> shift;
      while (keys[i] != 0) {
        if (keys[i] == k) return values[i];
        i = (i + 1) & mask;
      }
      return -1;
    }
  };
  View view() const { return View{keys_.data(), values_.data(), mask_, shift_}; }

  // Replaces the value of a key that is in the map.
  void set(uint32_t key, int32_t value) {
    const uint32_t k = key | kUsed;
    uint32_t i = slot(key);
    while (keys_[i] != k) i = (i + 1) & mask_;
    values_[i] = value;
  }

 private:
  uint32_t slot(uint32_t key) const { return (key * kHash) >> shift_; }
  void reset(int bits) {
    keys_.assign(size_t(1) << bits, 0);
    values_.assign(size_t(1) << bits, 0);
    mask_ = (uint32_t(1) << bits) - 1;
    shift_ = 32 - bits;
    count_ = 0;
    bits_ = bits;
  }
  void grow() {
    std::vector<uint32_t> keys = std::move(keys_);
    std::vector<int32_t> values = std::move(values_);
    reset(bits_ + 1);
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != 0) insert(keys[i] & ~kUsed, values[i]);
  }

  std::vector<uint32_t> keys_;
  std::vector<int32_t> values_;
  uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
  size_t count_ = 0;
};

// Eight pixels at once: which of them are visible (alpha above 0) and, of
// those, which have their colour's key in the first slot it hashes to (the
// slot a lookup tries first). Lanes not visible gather nothing.
struct KeyLanes {
  __m256i visible;  // all ones where the alpha is above 0
  __m256i found;    // all ones where visible and the first slot holds the key
  __m256i slot;
};

QB_AVX2_FMA inline __attribute__((always_inline)) KeyLanes keyLanes(__m256i words,
                                                                   const RgbMap::View& view) {
  const __m256i zero = _mm256_setzero_si256();
  KeyLanes lanes;
  lanes.visible = _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(words, 24), zero),
                                   _mm256_set1_epi32(-1));
  const __m256i key = _mm256_and_si256(words, _mm256_set1_epi32(0x00FFFFFF));
  lanes.slot = _mm256_srl_epi32(_mm256_mullo_epi32(key, _mm256_set1_epi32(int(RgbMap::kHash))),
                                _mm_cvtsi32_si128(view.shift));
  const __m256i stored = _mm256_mask_i32gather_epi32(
      zero, reinterpret_cast<const int*>(view.keys), lanes.slot, lanes.visible, 4);
  const __m256i wanted = _mm256_or_si256(key, _mm256_set1_epi32(int(RgbMap::kUsed)));
  lanes.found = _mm256_and_si256(_mm256_cmpeq_epi32(stored, wanted), lanes.visible);
  return lanes;
}

// Each outcome as a word operation on the pixel (little-endian, alpha in
// the top byte): pixel = (pixel & keep) | set. Entry 0 is "unmatched",
// entry i + 1 target i; the rows then run without data-dependent branches.
struct Outcome {
  uint32_t keep, set;
};

// The visible pixels of a row through the map: the outcome of their colour's
// value (-1 when not in the map).
inline void recolorRow(uint8_t* p, int width, const RgbMap::View& lookup,
                       const Outcome* outcome) {
  for (int x = 0; x < width; ++x, p += 4) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    if ((w >> 24) == 0) continue;
    const Outcome o = outcome[lookup.find(w & 0x00FFFFFFu) + 1];
    w = (w & o.keep) | o.set;
    std::memcpy(p, &w, 4);
  }
}

// The same eight pixels at a time: where every visible pixel's key is in its
// first slot, the values and outcomes are gathered and the words combined in
// lanes (invisible lanes keep their word); other blocks go through recolorRow.
QB_AVX2_FMA void recolorRowAvx2(uint8_t* p, int width, const RgbMap::View& lookup,
                                const Outcome* outcome) {
  const int* const values = reinterpret_cast<const int*>(lookup.values);
  const int* const keeps = reinterpret_cast<const int*>(&outcome[0].keep);
  const int* const sets = reinterpret_cast<const int*>(&outcome[0].set);
  static_assert(sizeof(Outcome) == 8, "outcomes are gathered with a stride of 8 bytes");
  int x = 0;
  for (; x + 8 <= width; x += 8, p += 32) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const KeyLanes lanes = keyLanes(words, lookup);
    if (!_mm256_testc_si256(lanes.found, lanes.visible)) {
      recolorRow(p, 8, lookup, outcome);
      continue;
    }
    if (_mm256_testz_si256(lanes.visible, lanes.visible)) continue;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i index = _mm256_add_epi32(
        _mm256_mask_i32gather_epi32(zero, values, lanes.slot, lanes.visible, 4),
        _mm256_set1_epi32(1));
    const __m256i keep = _mm256_mask_i32gather_epi32(zero, keeps, index, lanes.visible, 8);
    const __m256i set = _mm256_mask_i32gather_epi32(zero, sets, index, lanes.visible, 8);
    const __m256i recoloured = _mm256_or_si256(_mm256_and_si256(words, keep), set);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        _mm256_blendv_epi8(words, recoloured, lanes.visible));
  }
  recolorRow(p, width - x, lookup, outcome);
}

// The target of source position pos: trunc(pos x factor + 0.5) in double, -1
// when it is not a target. With the spread modes' single source colour the
// factor (tc - 1) / 0 is never formed: that colour maps to target 0.
int32_t targetOfPosition(int pos, double factor, bool spread, int sourceCount, int targetCount) {
  if (spread && sourceCount == 1) return 0;
  const int32_t index = qb::saturatingInt(static_cast<double>(pos) * factor + 0.5);
  return index >= 0 && index < targetCount ? index : -1;
}

// The distinct colours of the visible pixels of rows [y0, y1) in the order of
// first appearance (buffer order), each entered in `map` with its position in
// that list. Runs of one colour cost one comparison. With `avx2`, blocks of
// eight pixels whose visible colours are all in the map already (found in
// their first slot) are passed over, as the pixel loop would add nothing for
// them; the other blocks go through the pixel loop.
QB_AVX2_FMA bool knownBlockAvx2(const uint8_t* p, const RgbMap::View& view) {
  const KeyLanes lanes =
      keyLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), view);
  return _mm256_testc_si256(lanes.found, lanes.visible);
}

std::vector<uint32_t> collectColors(const IntImage& image, int y0, int y1, RgbMap& map,
                                    bool avx2) {
  std::vector<uint32_t> colors;
  const size_t rowBytes = size_t(image.width) * 4;
  const uint8_t* p = image.data + size_t(y0) * rowBytes;
  const uint8_t* const end = image.data + size_t(y1) * rowBytes;
  uint32_t last = 0xFFFFFFFFu;
  auto pixel = [&](const uint8_t* q) {
    if (q[3] == 0) return;
    const uint32_t key = rgbKey(q);
    if (key == last) return;
    last = key;
    if (map.insert(key, static_cast<int32_t>(colors.size()))) colors.push_back(key);
  };
  if (avx2) {
    RgbMap::View view = map.view();
    for (; end - p >= 32; p += 32) {
      if (knownBlockAvx2(p, view)) continue;
      for (int i = 0; i < 8; ++i) pixel(p + 4 * i);
      view = map.view();  // the map may have grown
    }
  }
  for (; p != end; p += 4) pixel(p);
  return colors;
}

// The same list for the whole image, the rows cut into one band per worker:
// the bands are collected in parallel, then their lists are joined in band
// order keeping each colour's first entry, which is the order of first
// appearance in the whole buffer.
std::vector<uint32_t> collectColors(const IntImage& image, RgbMap& map, bool avx2) {
  const int bands = std::max(1, std::min(image.height, tbb::this_task_arena::max_concurrency()));
  if (bands == 1) return collectColors(image, 0, image.height, map, avx2);
  std::vector<std::vector<uint32_t>> lists(static_cast<size_t>(bands));
  qb::parallelForRows(bands, [&](int band) {
    RgbMap local;
    const int y0 = int(int64_t(image.height) * band / bands);
    const int y1 = int(int64_t(image.height) * (band + 1) / bands);
    lists[size_t(band)] = collectColors(image, y0, y1, local, avx2);
  });
  std::vector<uint32_t> colors;
  for (const std::vector<uint32_t>& list : lists)
    for (uint32_t key : list)
      if (map.insert(key, static_cast<int32_t>(colors.size()))) colors.push_back(key);
  return colors;
}

// The luminance order of the image's colours: the colours in first-appearance
// order sorted by ascending luminance (untruncated Y as a float), equal
// luminances keeping their first-appearance order. This is the list built by
// inserting each new colour before the first entry of strictly greater
// luminance. Sets each colour's value in the map to its target.
int mapLuminanceOrder(const IntImage& image, RgbMap& map, bool spread, int targetCount,
                      bool avx2) {
  const std::vector<uint32_t> colors = collectColors(image, map, avx2);
  const int sourceCount = static_cast<int>(colors.size());
  std::vector<float> lum(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    const uint32_t c = colors[i];
    lum[i] = static_cast<float>(qb::luminance(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  }
  std::vector<int> order(colors.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return lum[size_t(a)] < lum[size_t(b)]; });
  const double factor =
      spread ? static_cast<double>(targetCount - 1) / static_cast<double>(sourceCount - 1) : 1.0;
  for (int pos = 0; pos < sourceCount; ++pos)
    map.set(colors[size_t(order[size_t(pos)])],
            targetOfPosition(pos, factor, spread, sourceCount, targetCount));
  return sourceCount;
}

// The document palette as the source list. A pixel matches an entry only when
// all four components are equal, (R, G, B, 255) against the entry's floats: so
// only entries of whole components 0..255 and alpha exactly 255 can match,
// and the first of equal entries gives the position.
void mapPaletteOrder(const GrowArray<LxRGBColor>& palette, RgbMap& map, bool spread,
                     int targetCount) {
  const int sourceCount = palette.count;
  if (sourceCount == 0) return;
  const double factor =
      spread ? static_cast<double>(targetCount - 1) / static_cast<double>(sourceCount - 1) : 1.0;
  for (int i = 0; i < sourceCount; ++i) {
    const LxRGBColor& e = palette[i];
    if (e.a != 255.0f) continue;
    const float comps[3] = {e.r, e.g, e.b};
    uint32_t key = 0;
    bool whole = true;
    for (int c = 0; c < 3; ++c) {
      const float v = comps[c];
      if (!(v >= 0.0f && v <= 255.0f) || v != std::trunc(v)) {
        whole = false;
        break;
      }
      key |= uint32_t(v) << (8 * c);
    }
    if (!whole) continue;
    map.insert(key, targetOfPosition(i, factor, spread, sourceCount, targetCount));
  }
}

// The bytes of a matched pixel: target index (-1 unmatched) to the pixel.
struct TargetWriter {
  std::vector<uint8_t> bytes;  // 3 per target, truncated
  bool mask = false;
  __attribute__((always_inline)) void write(uint8_t* p, int32_t index) const {
    if (index >= 0) {
      qb::writeOpaque(p, &bytes[3 * size_t(index)]);
    } else if (mask) {
      p[3] = 0;
    }
  }
};

}  // namespace

ImageEffectRemapPalette::ImageEffectRemapPalette(bool enabled) : ImageEffect(enabled) {
  addColorListParam(kColors, "Colors", {DoubleColor(0.0, 0.0, 0.0, 1.0)}, true, 1, 0);
  addChoiceParam(kMatch, "Match By",
                 {"Luminance Order", "Luminance Order Full", "Document Palette Order",
                  "Document Palette Order Full", "Color Distance", "Luminance Distance"},
                 0);
  const int tolerance =
      addDoubleParam(kTolerance, "Tolerance", DoubleValData{1.0, true, true, 0.0, 1.0}, 2);
  parameterDefinition(tolerance).hidden = true;
  addBoolParam(kMask, "Mask Unmatched Colors", false);
  // setChoiceValIndex runs the parameter's own change callback, if any.
  getParamPointerAtFrame(kMatch, 0)->setChoiceValIndex(kLuminanceOrder);
}

const char* ImageEffectRemapPalette::getName() const { return "Remap Palette"; }

int ImageEffectRemapPalette::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectRemapPalette::createNew() const {
  return new ImageEffectRemapPalette(isEnabledAtFrame(0));
}

// "tolerance" is used by the distance modes only, "mask" by every mode but
// the spread ones (where every source colour has a target).
void ImageEffectRemapPalette::parameterChanged(LxParameter* changed) {
  const int match = parameterIndex(kMatch);
  const int tolerance = parameterIndex(kTolerance);
  const int mask = parameterIndex(kMask);
  if (match < 0 || tolerance < 0 || mask < 0 || changed == nullptr) return;
  for (EffectKeyframe& keyframe : keyframes) {
    std::vector<LxParameter>& params = keyframe.params;
    if (size_t(std::max({match, tolerance, mask})) >= params.size()) continue;
    if (&params[size_t(match)] != changed) continue;
    bool hideTolerance, hideMask;
    switch (changed->getChoiceValIndex()) {
      case kLuminanceOrder:
      case kPaletteOrder:
        hideTolerance = true;
        hideMask = false;
        break;
      case kLuminanceOrderFull:
      case kPaletteOrderFull:
        hideTolerance = true;
        hideMask = true;
        break;
      case kColorDistance:
      case kLuminanceDistance:
        hideTolerance = false;
        hideMask = false;
        break;
      default:
        return;
    }
    params[size_t(tolerance)].hidden = hideTolerance;
    params[size_t(mask)].hidden = hideMask;
    return;
  }
}

void ImageEffectRemapPalette::applyEffectInternal(IntImage* image,
                                                  const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !qb::isRgba8Image(*image)) return;
  const LxParameter colorParam = getParamAtFrameByName(kColors, frame);
  const qb::Colors255 targets = qb::colorsTo255(colorParam.getColorListValColors());
  const int targetCount = targets.count();
  if (targetCount == 0) return;
  const float t = static_cast<float>(getParamAtFrameByName(kTolerance, frame).getDoubleVal());
  const int match = getParamAtFrameByName(kMatch, frame).getChoiceValIndex();
  if (match < kLuminanceOrder || match > kLuminanceDistance) return;

  TargetWriter writer;
  writer.mask = getParamAtFrameByName(kMask, frame).getBoolVal();
  for (int i = 0; i < targetCount; ++i) {
    writer.bytes.push_back(qb::storeByte(targets.r[size_t(i)]));
    writer.bytes.push_back(qb::storeByte(targets.g[size_t(i)]));
    writer.bytes.push_back(qb::storeByte(targets.b[size_t(i)]));
  }

  if (match == kColorDistance) {
    const float threshold = qb::toleranceThreshold(t);
    qb::forEachVisiblePixel(*image, [&](uint8_t* p) __attribute__((always_inline)) {
      float distance;
      const int i = qb::nearestColor(p, targets, &distance);
      writer.write(p, qb::withinThreshold(distance, threshold) ? i : -1);
    });
    return;
  }

  if (match == kLuminanceDistance) {
    // A target's luminance is Y of its components truncated toward zero; a
    // pixel's is Y truncated; both as floats. The first smallest absolute
    // difference wins and must be within t^2 x 255.
    std::vector<float> targetLum(size_t(targetCount), 0.0f);
    for (int i = 0; i < targetCount; ++i) {
      const size_t k = size_t(i);
      targetLum[k] = static_cast<float>(qb::luminance(qb::saturatingInt(targets.r[k]),
                                                      qb::saturatingInt(targets.g[k]),
                                                      qb::saturatingInt(targets.b[k])));
    }
    const float threshold = (t * t) * 255.0f;
    qb::forEachVisiblePixel(*image, [&](uint8_t* p) __attribute__((always_inline)) {
      const float y = static_cast<float>(std::trunc(qb::luminance(p[0], p[1], p[2])));
      float best = std::fabs(y - targetLum[0]);
      int index = 0;
      for (int i = 1; i < targetCount; ++i) {
        const float d = std::fabs(y - targetLum[size_t(i)]);
        if (d < best) {
          best = d;
          index = i;
        }
      }
      writer.write(p, qb::withinThreshold(best, threshold) ? index : -1);
    });
    return;
  }

  // Order modes: every colour's target is decided once, in the map; the rows
  // then only look it up (read-only, so in parallel).
  const bool spread = match == kLuminanceOrderFull || match == kPaletteOrderFull;
  const bool avx2 = vectorRows && qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;
  RgbMap map;
  if (match == kLuminanceOrder || match == kLuminanceOrderFull) {
    mapLuminanceOrder(*image, map, spread, targetCount, avx2);
  } else {
    mapPaletteOrder(params->palette, map, spread, targetCount);
  }
  const int width = image->width;
  const size_t stride = size_t(width) * 4;
  uint8_t* const base = image->data;
  std::vector<Outcome> outcomes;
  outcomes.push_back({writer.mask ? 0x00FFFFFFu : 0xFFFFFFFFu, 0u});
  for (int i = 0; i < targetCount; ++i) {
    const uint8_t* b = &writer.bytes[3 * size_t(i)];
    outcomes.push_back({0u, uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                0xFF000000u});
  }
  const RgbMap::View lookup = map.view();
  const Outcome* const outcome = outcomes.data();
  qb::parallelForRows(image->height, [&, lookup, outcome](int y) {
    uint8_t* p = base + size_t(y) * stride;
    if (avx2)
      recolorRowAvx2(p, width, lookup, outcome);
    else
      recolorRow(p, width, lookup, outcome);
  });
}
