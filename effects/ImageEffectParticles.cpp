#include "effects/ImageEffectParticles.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"
#include "std_core/MatrixOld.h"
#include "std_core/StoreSample.h"

// Arithmetic. The settings are floats, and the simulation runs in float
// throughout: float sin, cos, atan2 and fmod, W / 2 and H / 2 as floats, every
// sum left to right as written beside it, no fused operations. The random
// displacements of Field (angle aI) and Burst (angle aK) add (L cos a, L sin a)
// in image coordinates, y down; only the direction of motion has its y pointing
// up. The Stream's particle count is formed in double from the float time span.
// These choices fix the pictures: change none of them.

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;
constexpr float kTwoPi = 2.0f * kPi;

// Destination rows are grouped in bands of 2^kBandShift rows; each band lists
// the particles of a batch that touch it, in index order.
constexpr int kBandShift = 4;

// One particle ready to draw: the map from destination pixels back into the
// sprite, the destination columns x0..x1-1 and rows y0..y1-1, and the opacity.
struct PlacedParticle {
  MatrixOld inverse;
  int32_t x0, x1, y0, y1;
  float opacity;
};

inline uint32_t wideSample(uint8_t v) { return uint32_t(v) * 257u; }
inline uint32_t wideSample(uint16_t v) { return v; }

// A 16-bit value stored at the sample's depth: as is, or its high byte.
template <typename S>
inline S narrowSample(uint32_t v) {
  if constexpr (sizeof(S) == 1) return static_cast<S>(v >> 8);
  else return static_cast<S>(v);
}

// x / 65535 in float for every wide sample x: the blend's alphas on 0..1,
// looked up rather than divided per pixel (the same values).
const float* unitOfWide() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    for (int x = 0; x < 65536; ++x) t[size_t(x)] = static_cast<float>(x) / 65535.0f;
    return t;
  }();
  return table.data();
}

// The four samples of a pixel as wide values in float lanes.
inline __m128 wideLanes(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
  v = _mm_mullo_epi16(v, _mm_set1_epi16(257));  // at most 65535: fits 16 bits
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero));
}
inline __m128 wideLanes(const uint16_t* p) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}

// Straight-alpha "over" of wide sample s onto d at sprite alpha a (1..65534):
//   sa = a / 65535, da = dst alpha / 65535, k = da (1 - sa),
//   outA = k + sa, colour = trunc((k dst + sa src) / outA),
//   alpha = trunc(outA x 65535),
// all in float; the three colours are computed side by side in SSE lanes,
// each lane doing exactly the scalar operations.
template <typename S>
inline void blendOver(S* d, const S* s, int a, const float* unitOf) {
  const float sa = unitOf[a];
  const float da = unitOf[wideSample(d[3])];
  const float k = da * (1.0f - sa);
  const float outA = k + sa;
  __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(k), wideLanes(d)),
                        _mm_mul_ps(_mm_set1_ps(sa), wideLanes(s)));
  v = _mm_div_ps(v, _mm_set1_ps(outA));
  // Truncated into 0..65535 (a NaN would become 0), as storeSample16 does.
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
  alignas(16) int32_t out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(v));
  d[0] = narrowSample<S>(uint32_t(out[0]));
  d[1] = narrowSample<S>(uint32_t(out[1]));
  d[2] = narrowSample<S>(uint32_t(out[2]));
  d[3] = narrowSample<S>(qb::storeSample16(outA * 65535.0f));
}

// Narrows the columns lo..hi of a row to those whose sample points can land
// inside the sprite along one axis. Along the row the mapped coordinate is
// a X + b before float rounding, which moves it by less than err; a column
// whose exact coordinate lies outside (-1 - err, limit + err) is certain to
// map outside the sprite, so leaving it out changes no pixel. One more column
// on each side absorbs the rounding of this double arithmetic.
inline void clipSpan(double a, double b, double err, double limit, double& lo, double& hi) {
  if (a == 0.0) {
    if (!(b > -1.0 - err && b < limit + err)) hi = lo - 1.0;
    return;
  }
  double first = (-1.0 - err - b) / a;
  double last = (limit + err - b) / a;
  if (a < 0.0) std::swap(first, last);
  lo = std::max(lo, std::floor(first) - 1.0);
  hi = std::min(hi, std::ceil(last) + 1.0);
}

// Draws particle p on destination row y (dstRow is its first sample). Each
// destination pixel is taken back through the inverse transform and truncated
// toward zero to a sprite pixel; pixels landing outside the sprite are left.
// trunc(q) is within 0..n-1 exactly when -1 < q < n (NaN fails both).
//
// With alpha (C == 4), the sprite alpha a = trunc(o x alpha16): 0 leaves the
// pixel, 65535 replaces it, anything else blends (blendOver). Without alpha
// the sprite's samples are copied and the opacity plays no part.
// Eight pixels of an 8-bit RGBA row at a time, for drawParticleRow below:
// each lane maps its column through the inverse with exactly the scalar
// operations (float products and left-to-right sums, no fused ones) and
// tests it against the sprite; the sprite pixels of the lanes inside are
// gathered. Lanes whose alpha replaces the pixel are stored at once, those
// that blend go through blendOver one by one; lanes write distinct pixels.
QB_AVX2_FMA void drawParticleRowAvx2(uint8_t* dstRow, const uint8_t* sprite, int spriteWidth,
                                     int spriteHeight, const MatrixOld& inverse, float opacity,
                                     float fy, int x0, int x1) {
  const float* m = inverse.m;
  const __m256 m0 = _mm256_set1_ps(m[0]);
  const __m256 m1 = _mm256_set1_ps(m[1]);
  // The row's and the (zero) depth's terms, the same products as per pixel.
  const __m256 rowU = _mm256_set1_ps(m[4] * fy);
  const __m256 rowV = _mm256_set1_ps(m[5] * fy);
  const __m256 depthU = _mm256_set1_ps(m[8] * 0.0f);
  const __m256 depthV = _mm256_set1_ps(m[9] * 0.0f);
  const __m256 m12 = _mm256_set1_ps(m[12]);
  const __m256 m13 = _mm256_set1_ps(m[13]);
  const __m256 below = _mm256_set1_ps(-1.0f);
  const __m256 fw = _mm256_set1_ps(static_cast<float>(spriteWidth));
  const __m256 fh = _mm256_set1_ps(static_cast<float>(spriteHeight));
  const __m256i width = _mm256_set1_epi32(spriteWidth);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 opacityLanes = _mm256_set1_ps(opacity);
  const bool fullOpacity = opacity == 1.0f;
  const int* const spriteWords = reinterpret_cast<const int*>(sprite);
  const float* unitOf = unitOfWide();
  alignas(32) int32_t index[8];
  alignas(32) int32_t alpha[8];
  for (int x = x0; x < x1; x += 8) {
    const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(x), steps);
    const __m256 X = _mm256_cvtepi32_ps(columns);
    const __m256 u = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, X), rowU), depthU), m12);
    const __m256 v = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m1, X), rowV), depthV), m13);
    __m256 inside = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(u, below, _CMP_GT_OQ), _mm256_cmp_ps(u, fw, _CMP_LT_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(v, below, _CMP_GT_OQ), _mm256_cmp_ps(v, fh, _CMP_LT_OQ)));
    inside = _mm256_and_ps(
        inside, _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(x1), columns)));
    const __m256i insideInts = _mm256_castps_si256(inside);
    if (_mm256_testz_si256(insideInts, insideInts)) continue;
    // Truncated sprite coordinates; lanes outside read pixel 0 (masked off).
    const __m256i at = _mm256_and_si256(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(v), width), _mm256_cvttps_epi32(u)),
        insideInts);
    const __m256i words = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), spriteWords, at,
                                                      insideInts, 4);
    // a = trunc(o x alpha16), the alpha itself at full opacity.
    const __m256i wide = _mm256_mullo_epi32(_mm256_srli_epi32(words, 24), _mm256_set1_epi32(257));
    const __m256i a =
        fullOpacity ? wide
                    : _mm256_cvttps_epi32(_mm256_mul_ps(opacityLanes, _mm256_cvtepi32_ps(wide)));
    const __m256i replace =
        _mm256_and_si256(insideInts, _mm256_cmpeq_epi32(a, _mm256_set1_epi32(65535)));
    // A replaced pixel is the sprite's colour with alpha 255: the sprite word.
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dstRow + size_t(x) * 4), replace, words);
    const __m256i blend = _mm256_andnot_si256(
        _mm256_or_si256(replace, _mm256_cmpeq_epi32(a, _mm256_setzero_si256())), insideInts);
    int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(blend));
    if (lanes == 0) continue;
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), at);
    _mm256_store_si256(reinterpret_cast<__m256i*>(alpha), a);
    while (lanes != 0) {
      const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
      lanes &= lanes - 1;
      blendOver(dstRow + size_t(x + lane) * 4, sprite + size_t(index[lane]) * 4, alpha[lane],
                unitOf);
    }
  }
}

template <typename S, int C>
void drawParticleRow(S* dstRow, const S* sprite, int spriteWidth, int spriteHeight,
                     const PlacedParticle& p, int y, bool clipColumns, bool vectorRow) {
  // Local copies: the sample writes below may alias anything, and the
  // compiler keeps locals (and the row's constant products) in registers.
  const MatrixOld inverse = p.inverse;
  const float opacity = p.opacity;
  const bool fullOpacity = opacity == 1.0f;
  int x0 = p.x0;
  int x1 = p.x1;
  const float fy = static_cast<float>(y);
  const float fw = static_cast<float>(spriteWidth);
  const float fh = static_cast<float>(spriteHeight);
  if (clipColumns) {
    // Columns that certainly map outside the sprite are not visited. The
    // float sum ((m0 X + m4 Y) + 0) + m12 is off the exact value by at most
    // three roundings of its terms' size: 2^-20 of it is ample.
    const float* m = inverse.m;
    const double farX = std::max(std::fabs(double(x0)), std::fabs(double(x1)));
    const double dy = double(fy);
    const double errU = (std::fabs(double(m[0])) * farX + std::fabs(double(m[4]) * dy) +
                         std::fabs(double(m[12]))) * 0x1p-20;
    const double errV = (std::fabs(double(m[1])) * farX + std::fabs(double(m[5]) * dy) +
                         std::fabs(double(m[13]))) * 0x1p-20;
    double lo = x0;
    double hi = double(x1) - 1.0;
    clipSpan(m[0], double(m[4]) * dy + double(m[12]), errU, fw, lo, hi);
    clipSpan(m[1], double(m[5]) * dy + double(m[13]), errV, fh, lo, hi);
    if (hi < lo) return;
    x0 = static_cast<int>(lo);
    x1 = static_cast<int>(hi) + 1;
  }
  if constexpr (sizeof(S) == 1 && C == 4) {
    if (vectorRow) {
      drawParticleRowAvx2(dstRow, sprite, spriteWidth, spriteHeight, inverse, opacity, fy, x0, x1);
      return;
    }
  }
  const float* unitOf = unitOfWide();
  for (int x = x0; x < x1; ++x) {
    const MatrixPoint q = inverse.mapPoint(static_cast<float>(x), fy, 0.0f);
    if (!(q.x > -1.0f && q.x < fw && q.y > -1.0f && q.y < fh)) continue;
    const S* s = sprite + (size_t(int(q.y)) * size_t(spriteWidth) + size_t(int(q.x))) * C;
    S* d = dstRow + size_t(x) * C;
    if constexpr (C == 4) {
      // At full opacity trunc(1 x alpha) is the alpha itself.
      const int a = fullOpacity
                        ? static_cast<int>(wideSample(s[3]))
                        : static_cast<int>(opacity * static_cast<float>(wideSample(s[3])));
      if (a == 0) continue;
      if (a == 65535) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = narrowSample<S>(65535);
        continue;
      }
      blendOver(d, s, a, unitOf);
    } else {
      for (int c = 0; c < C; ++c) d[c] = s[c];
    }
  }
}

// Draws a batch of placed particles in one row-parallel pass over the rows
// they cover. Every row draws its particles' spans in index order, so each
// pixel sees the same composites, in the same order, as drawing the particles
// one after another. bandStart and bandList are reused between batches.
template <typename S, int C>
void drawBatch(IntImage& image, const IntImage& sprite, const std::vector<PlacedParticle>& batch,
               bool clipColumns, bool vectorRows, std::vector<int32_t>& bandStart,
               std::vector<int32_t>& bandList) {
  if (batch.empty()) return;
  int32_t top = batch[0].y0;
  int32_t bottom = batch[0].y1;
  for (const PlacedParticle& p : batch) {
    top = std::min(top, p.y0);
    bottom = std::max(bottom, p.y1);
  }
  // Bucket the particles by band, in index order (a counting sort).
  const int firstBand = top >> kBandShift;
  const int bands = ((bottom - 1) >> kBandShift) - firstBand + 1;
  bandStart.assign(size_t(bands) + 1, 0);
  for (const PlacedParticle& p : batch)
    for (int b = (p.y0 >> kBandShift) - firstBand; b <= ((p.y1 - 1) >> kBandShift) - firstBand; ++b)
      ++bandStart[size_t(b) + 1];
  for (int b = 0; b < bands; ++b) bandStart[size_t(b) + 1] += bandStart[size_t(b)];
  bandList.resize(size_t(bandStart[size_t(bands)]));
  std::vector<int32_t> fill(bandStart.begin(), bandStart.end() - 1);
  for (size_t i = 0; i < batch.size(); ++i) {
    const PlacedParticle& p = batch[i];
    for (int b = (p.y0 >> kBandShift) - firstBand; b <= ((p.y1 - 1) >> kBandShift) - firstBand; ++b)
      bandList[size_t(fill[size_t(b)]++)] = int32_t(i);
  }

  S* pixels = reinterpret_cast<S*>(image.data);
  const S* spritePixels = reinterpret_cast<const S*>(sprite.data);
  const size_t rowSamples = size_t(image.width) * C;
  qb::parallelForRows(bottom - top, [&](int r) {
    const int y = top + r;
    const int b = (y >> kBandShift) - firstBand;
    S* row = pixels + size_t(y) * rowSamples;
    for (int32_t j = bandStart[size_t(b)]; j < bandStart[size_t(b) + 1]; ++j) {
      const PlacedParticle& p = batch[size_t(bandList[size_t(j)])];
      if (y < p.y0 || y >= p.y1) continue;
      drawParticleRow<S, C>(row, spritePixels, sprite.width, sprite.height, p, y, clipColumns,
                            vectorRows);
    }
  });
}

void drawPlaced(IntImage& image, const IntImage& sprite, const std::vector<PlacedParticle>& batch,
                bool clipColumns, bool vectorRows, std::vector<int32_t>& bandStart,
                std::vector<int32_t>& bandList) {
  const bool depth8 = image.getBitDepth() == IntImage::INT_IMG_8;
  // The vector rows index the sprite's pixels in 32 bits, which every allowed
  // image size fits; they serve 8-bit RGBA.
  const bool vector = vectorRows && depth8 && image.channels == 4 &&
                      int64_t(sprite.width) * sprite.height <= INT32_MAX &&
                      qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;
  if (image.channels == 4) {
    if (depth8)
      drawBatch<uint8_t, 4>(image, sprite, batch, clipColumns, vector, bandStart, bandList);
    else
      drawBatch<uint16_t, 4>(image, sprite, batch, clipColumns, false, bandStart, bandList);
  } else {
    if (depth8)
      drawBatch<uint8_t, 3>(image, sprite, batch, clipColumns, false, bandStart, bandList);
    else
      drawBatch<uint16_t, 3>(image, sprite, batch, clipColumns, false, bandStart, bandList);
  }
}

inline float absf(float v) { return std::fabs(v); }

// A value with a full spread r: v - |r|/2 + u |r|.
inline float spread(float v, float r, float u) { return v - absf(r) / 2.0f + u * absf(r); }

// The Field's grid: the field area (the image with margins of twice the
// largest sprite on every side) cut into about N square cells, row by row.
// Grid points are computed on demand, so a huge N costs no memory.
struct FieldGrid {
  float mx = 0.0f, my = 0.0f;  // margins
  float aw = 0.0f, ah = 0.0f;  // field area
  float cell = 0.0f;
  int64_t columns = 1;
  float rowHeight = 0.0f;
  float x0 = 0.0f, y0 = 0.0f;  // grid point 0

  // False when there is no area to place particles in (a negative start
  // scale range can shrink it to nothing, the wrap would divide by zero).
  bool build(int W, int H, int bw, int bh, float s, int32_t N) {
    const float mw = static_cast<float>(bw) * (1.0f + s);
    const float mh = static_cast<float>(bh) * (1.0f + s);
    mx = 2.0f * mw;
    my = 2.0f * mh;
    aw = static_cast<float>(W) + 4.0f * mw;
    ah = static_cast<float>(H) + 4.0f * mh;
    if (N < 1 || !(aw >= 1.0f) || !(ah >= 1.0f)) return false;
    cell = std::sqrt(aw * ah / static_cast<float>(N));
    // max(aw / cell, 1), a NaN quotient giving 1.
    const float across = std::max(1.0f, aw / cell);
    columns = std::max<int64_t>(1, qb::saturatingInt(across));
    int64_t rows = std::max<int64_t>(N / columns, 1);
    if (N % columns != 0) ++rows;
    rowHeight = ah / static_cast<float>(rows);
    const float fcolumns = static_cast<float>(columns);
    const float frows = static_cast<float>(rows);
    x0 = (aw - cell * fcolumns + cell + static_cast<float>(bw)) / 2.0f - mx;
    y0 = (ah - rowHeight * frows + rowHeight + static_cast<float>(bh)) / 2.0f - my;
    return true;
  }
  float pointX(int64_t k) const { return x0 + static_cast<float>(k % columns) * cell; }
  float pointY(int64_t k) const { return y0 + static_cast<float>(k / columns) * rowHeight; }

  // The wrap into the area: truncate, take the mathematical modulo by the
  // truncated size, subtract the margin. In double, where the truncated
  // float and the modulo are exact for any magnitude.
  static float wrap(float v, float size, float margin) {
    const double n = std::trunc(static_cast<double>(size));
    double m = std::fmod(std::trunc(static_cast<double>(v)), n);
    if (m < 0.0) m += n;
    return static_cast<float>(m) - margin;
  }
};

}  // namespace

ImageEffectParticles::ImageEffectParticles(bool enabled) : ImageEffect(enabled) { version = 1; }

ImageEffectParticles::~ImageEffectParticles() = default;

const char* ImageEffectParticles::getName() const { return "Particles"; }

int ImageEffectParticles::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectParticles::createNew() const {
  return new ImageEffectParticles(isEnabledAtFrame(0));
}

void ImageEffectParticles::copySettings(const ImageEffect& from) {
  const auto* source = dynamic_cast<const ImageEffectParticles*>(&from);
  if (!source) return;
  using P = ImageEffectParticles;
  pNumParticles = source->pNumParticles;
  pRandomSeed = source->pRandomSeed;
  pParticleType = source->pParticleType;
  pDirection = source->pDirection;
  for (float P::*field :
       {&P::pLifetime, &P::pStartTime, &P::pEmitterRandomness, &P::pDirectionRange, &P::pSpeed,
        &P::pSpeedRange, &P::pScaleStartRange, &P::pScaleSpeed, &P::pScaleSpeedRange,
        &P::pRotationStartRange, &P::pRotationSpeed, &P::pRotationSpeedRange, &P::pWobbleWidth,
        &P::pWobbleSpeed, &P::pWobbleRandomness, &P::pFlickerOnTime, &P::pFlickerOffTime,
        &P::pFlickerRandomness, &P::pOpacitySpeed, &P::pOpacityStartAmt,
        &P::pOpacityStartAmtRange, &P::pOpacityDelayTime, &P::pOpacityDelayRange}) {
    this->*field = source->*field;
  }
}

void ImageEffectParticles::applyEffectInternal(IntImage* image,
                                               const EffectApplyParameters* params) {
  lastCounts = Counts();
  resetRandom();
  ParticleRandomChain chain(pRandomSeed, randomState);
  if (pNumParticles == 0) return;
  if (!image || !params || !image->data) return;
  if (!isEnabledAtFrame(params->frame.frame)) return;
  if (image->channels < 3) return;
  if (image->getBitDepth() != IntImage::INT_IMG_8 && image->getBitDepth() != IntImage::INT_IMG_16)
    return;
  // Another emitter type (a document may hold any number) has no base
  // position: the layer stays as it is.
  const uint32_t type = pParticleType;
  if (type != kField && type != kStream && type != kBurst) return;

  // The sprite: the content cut out of the layer, which keeps only particles.
  const IntImage::Bounds content = image->getContentBounds();
  if (content.width < 1 || content.height < 1) return;
  IntImage sprite(content.width, content.height, image->getPixelFormat(), image->getBitDepth());
  image->copyRegionTo(sprite, content.x, content.y);
  image->fillRect(content.x, content.y, content.width, content.height, 1, 0.0, 0.0, 0.0, 0.0);

  const int W = image->width;
  const int H = image->height;
  const float t = params->frame.time;
  const int32_t N = pNumParticles;
  const bool field = type == kField;
  const bool stream = type == kStream;
  const bool burst = type == kBurst;

  FieldGrid grid;
  if (field && !grid.build(W, H, content.width, content.height, pScaleStartRange, N)) return;

  // The particle count, capped (see kMaxParticles).
  int64_t n = 0;
  if (stream) {
    const double count = static_cast<double>(t - pStartTime) * static_cast<double>(N) + 1.0;
    n = count >= double(kMaxParticles) ? kMaxParticles : count >= 1.0 ? int64_t(count) : 0;
  } else {
    n = std::min<int64_t>(N, kMaxParticles);
  }
  if (n < 1) return;

  // Values that are the same for every particle.
  const float fN = static_cast<float>(N);
  const float fbx = static_cast<float>(content.x);
  const float fby = static_cast<float>(content.y);
  const float ox = fbx - static_cast<float>(W) / 2.0f;
  const float oy = fby - static_cast<float>(H) / 2.0f;
  const float sinceStart = t - pStartTime;
  const float flickerPeriod = pFlickerOnTime + pFlickerOffTime;
  const bool directionDrawn = pDirectionRange != 0.0f;
  const bool wobbleDrawn = pWobbleWidth > 0.0f && pWobbleSpeed > 0.0f;
  const bool burstOffset = burst && pEmitterRandomness > 0.0f;
  // The unit direction without a range; a zero vector gives no motion.
  float fixedDx = 0.0f;
  float fixedDy = 0.0f;
  {
    const float len = std::sqrt(pDirection.x * pDirection.x + pDirection.y * pDirection.y);
    if (len != 0.0f) {
      fixedDx = pDirection.x / len;
      fixedDy = pDirection.y / len;
    }
  }
  const float directionDegrees = std::atan2(pDirection.y, pDirection.x) * kRadToDeg;
  const float fieldReach = std::max(grid.aw, grid.ah) / 2.0f;
  const float burstReach = pEmitterRandomness * static_cast<float>(std::max(W, H));

  // The sprite box, from the sprite's own content bounds: (x0, y0) to
  // (x0 + w + 4, y0 + h). The "+ 4" widens the destination rectangle to the
  // right; the extra pixels map outside the sprite and are skipped.
  const IntImage::Bounds spriteContent = sprite.getContentBounds();
  const float boxLeft = static_cast<float>(std::max(spriteContent.x - 1, 0));
  const float boxTop = static_cast<float>(std::max(spriteContent.y - 1, 0));
  const float boxRight = boxLeft + static_cast<float>(spriteContent.width) + 4.0f;
  const float boxBottom = boxTop + static_cast<float>(spriteContent.height);
  const bool withAlpha = sprite.channels == 4;

  const size_t batchSize = size_t(std::max(1, drawBatchSize));
  std::vector<PlacedParticle> batch;
  batch.reserve(std::min<size_t>(batchSize, size_t(n)));
  std::vector<int32_t> bandStart;
  std::vector<int32_t> bandList;

  Counts counts;
  counts.processed = n;
  for (int64_t i = 0; i < n; ++i) {
    // The draws, in their fixed order; every particle takes them, shown or not.
    const float u0 = stream ? chain.drawUnit() : 0.0f;
    const float uA = chain.drawUnit();
    const float uB = chain.drawUnit();
    const float uC = chain.drawUnit();
    const float uD = directionDrawn ? chain.drawUnit() : 0.0f;
    const float uE = chain.drawUnit();
    const float uF = chain.drawUnit();
    float aI = 0.0f, uJ = 0.0f;
    if (field) {
      chain.draw();
      chain.draw();
      aI = chain.drawAngle();
      uJ = chain.drawUnit();
    }
    float aK = 0.0f, uL = 0.0f;
    if (burstOffset) {
      aK = chain.drawAngle();
      uL = chain.drawUnit();
    }
    const float uM = chain.drawUnit();
    const float uN = wobbleDrawn ? chain.drawUnit() : 0.0f;
    const float uO = chain.drawUnit();
    const float uP = chain.drawUnit();

    // Age: a Stream particle i leaves at start + (i - 5 u0 randomness) / N.
    const float age = stream ? t + (5.0f * u0 * pEmitterRandomness - static_cast<float>(i)) / fN -
                                   pStartTime
                             : sinceStart;
    if (!field && !(age >= 0.0f && (pLifetime == 0.0f || age <= pLifetime))) continue;

    // Flicker: shown in the first pFlickerOnTime of every period; a period of
    // 0 gives a NaN phase, which shows the particle always.
    const float phase =
        std::fmod(sinceStart + uA * pFlickerRandomness * flickerPeriod, flickerPeriod);
    if (phase >= pFlickerOnTime) continue;

    // Opacity, clamped to 0..1 (NaN as 0). A transparent particle leaves
    // every pixel as it is.
    float opacity = spread(pOpacityStartAmt, pOpacityStartAmtRange, uB);
    const float delay = spread(pOpacityDelayTime, pOpacityDelayRange, uC);
    if (age - delay > 0.0f) opacity += pOpacitySpeed * (age - delay);
    opacity = opacity > 0.0f ? (opacity < 1.0f ? opacity : 1.0f) : 0.0f;
    if (withAlpha && opacity == 0.0f) continue;

    // Direction of motion, y up.
    float dx = fixedDx;
    float dy = fixedDy;
    if (directionDrawn) {
      const float degrees = directionDegrees - pDirectionRange / 2.0f + uD * pDirectionRange;
      dx = std::cos(degrees * kDegToRad);
      dy = std::sin(degrees * kDegToRad);
    }

    // Base position.
    float baseX = fbx;
    float baseY = fby;
    if (field) {
      const float reach = fieldReach * uJ * (1.0f - pEmitterRandomness);
      const float angle = aI * kDegToRad;
      baseX = grid.pointX(i) + reach * std::cos(angle);
      baseY = grid.pointY(i) + reach * std::sin(angle);
    } else if (burstOffset) {
      const float reach = burstReach * uL;
      const float angle = aK * kDegToRad;
      baseX = fbx + reach * std::cos(angle);
      baseY = fby + reach * std::sin(angle);
    }

    // Motion along the direction, with a sideways wobble (sin - 0.5: the
    // wobble is not centred on the path).
    const float speed = spread(pSpeed, pSpeedRange, uM);
    float wobblePhase = age * 0.1f * pWobbleSpeed;
    if (wobbleDrawn) wobblePhase += uN * pWobbleWidth * pWobbleRandomness / pWobbleSpeed;
    const float sideways = (std::sin(kTwoPi * wobblePhase) - 0.5f) * pWobbleWidth;
    const float travel = age * speed;
    float x = baseX + travel * dx + sideways * dy;
    float y = baseY - travel * dy - sideways * dx;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (field) {
      x = FieldGrid::wrap(x, grid.aw, grid.mx);
      y = FieldGrid::wrap(y, grid.ah, grid.my);
    }
    const float px = static_cast<float>(qb::saturatingInt(x + 0.5f));
    const float py = static_cast<float>(qb::saturatingInt(y + 0.5f));

    // Scale grows with the age; the angle turns with the absolute time.
    const float scale =
        std::max(0.0f, (1.0f - pScaleStartRange / 2.0f + uF * pScaleStartRange) +
                           age * spread(pScaleSpeed, pScaleSpeedRange, uE));
    const float theta =
        std::fmod((uO * pRotationStartRange - pRotationStartRange / 2.0f) +
                      t * spread(pRotationSpeed, pRotationSpeedRange, uP),
                  360.0f);
    if (!std::isfinite(scale) || !std::isfinite(theta)) continue;

    // Forward transform: (u, v) -> (px - ox, py - oy) + scale R(theta) (u + ox, v + oy),
    // the content turned and scaled about the image centre, then moved.
    const float cosT = std::cos(theta * kDegToRad);
    const float sinT = std::sin(theta * kDegToRad);
    MatrixOld forward;
    forward.m[0] = scale * cosT;
    forward.m[1] = scale * sinT;
    forward.m[4] = -(scale * sinT);
    forward.m[5] = scale * cosT;
    forward.m[12] = (px - ox) + (forward.m[0] * ox + forward.m[4] * oy);
    forward.m[13] = (py - oy) + (forward.m[1] * ox + forward.m[5] * oy);

    // Destination rectangle from the four mapped corners.
    const MatrixPoint c0 = forward.mapPoint(boxLeft, boxTop, 0.0f);
    const MatrixPoint c1 = forward.mapPoint(boxRight, boxTop, 0.0f);
    const MatrixPoint c2 = forward.mapPoint(boxRight, boxBottom, 0.0f);
    const MatrixPoint c3 = forward.mapPoint(boxLeft, boxBottom, 0.0f);
    const float minX = std::min(std::min(c0.x, c1.x), std::min(c2.x, c3.x));
    const float maxX = std::max(std::max(c0.x, c1.x), std::max(c2.x, c3.x));
    const float minY = std::min(std::min(c0.y, c1.y), std::min(c2.y, c3.y));
    const float maxY = std::max(std::max(c0.y, c1.y), std::max(c2.y, c3.y));
    PlacedParticle placed;
    placed.x0 = std::max(qb::saturatingInt(minX), 0);
    placed.x1 = std::min(qb::saturatingInt(maxX), W);
    placed.y0 = std::max(qb::saturatingInt(minY), 0);
    placed.y1 = std::min(qb::saturatingInt(maxY), H);
    if (placed.x1 <= placed.x0 || placed.y1 <= placed.y0) continue;

    placed.inverse = forward;
    placed.inverse.invert();
    bool finite = true;
    for (float e : placed.inverse.m) finite = finite && std::isfinite(e);
    if (!finite) continue;
    placed.opacity = opacity;

    ++counts.drawn;
    counts.pixelsVisited += int64_t(placed.x1 - placed.x0) * int64_t(placed.y1 - placed.y0);
    batch.push_back(placed);
    if (batch.size() >= batchSize) {
      drawPlaced(*image, sprite, batch, clipColumns, vectorRows, bandStart, bandList);
      batch.clear();
    }
  }
  drawPlaced(*image, sprite, batch, clipColumns, vectorRows, bandStart, bandList);
  randomState = chain.state();
  lastCounts = counts;
}
