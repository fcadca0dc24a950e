#include "effects/ImageEffectMirror.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/AlphaScale.h"
#include "std_core/CompositeKernels.h"

namespace {

const char* const kAxis = "axis";
const char* const kAxisLabel = "Mirror From";

// n 8-bit RGBA pixels from src to dst, dst stepping right (or left when
// `backwards`, dst then being the first pixel's target), each alpha scaled as
// qb::scaledAlpha does: trunc of the float product, clamped to 0..255 (a NaN
// product gives 0, as max_ps returns its second operand for it). The tail
// goes through the scalar table of the same function.
QB_AVX2_FMA void copyRunRgba8Avx2(uint8_t* dst, const uint8_t* src, int64_t n, bool backwards,
                                  float opacity, const uint8_t* table) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256 factor = _mm256_set1_ps(opacity);
  const __m256 full = _mm256_set1_ps(255.0f);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    const __m256 a = _mm256_mul_ps(factor, _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)));
    const __m256 c = _mm256_min_ps(_mm256_max_ps(a, _mm256_setzero_ps()), full);
    v = _mm256_or_si256(_mm256_and_si256(v, colour),
                        _mm256_slli_epi32(_mm256_cvttps_epi32(c), 24));
    if (backwards) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst - (i + 7) * 4),
                          _mm256_permutevar8x32_epi32(v, reverse));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), v);
    }
  }
  for (; i < n; ++i) {
    uint8_t p[4];
    std::memcpy(p, src + i * 4, 4);
    p[3] = table[p[3]];
    std::memcpy(backwards ? dst - i * 4 : dst + i * 4, p, 4);
  }
}

// Copies whole pixels of any format and depth and scales the alpha of
// four-channel copies: alpha' = trunc(alpha x opacity) in single precision,
// clamped to the sample range (qb::scaledAlpha). The 8-bit results are a table
// filled by the same function.
class PixelCopier {
 public:
  PixelCopier(const IntImage& image, float opacity)
      : opacity_(opacity),
        depth16_(image.bitDepth == IntImage::INT_IMG_16),
        alpha_(image.channels == 4),
        pixelBytes_(static_cast<size_t>(image.channels) * (depth16_ ? 2 : 1)) {
    for (int a = 0; a < 256; ++a) table_[a] = qb::scaledAlpha(static_cast<uint8_t>(a), opacity);
  }

  uint8_t* pixel(IntImage& image, int x, int y) const {
    return image.data + image.sampleOffset(x, y) * (depth16_ ? 2 : 1);
  }

  void copy(uint8_t* dst, const uint8_t* src) const {
    if (dst != src) std::memcpy(dst, src, pixelBytes_);
    if (!alpha_) return;
    if (depth16_) {
      uint16_t* a = reinterpret_cast<uint16_t*>(dst) + 3;
      *a = qb::scaledAlpha(*a, opacity_);
    } else {
      dst[3] = table_[dst[3]];
    }
  }

  // Pixel i of a run of n source pixels from src goes to pixel targets[i] of
  // the row at dstRow (none when negative), i ascending. Source and
  // destination may be the same row: each pixel is read when its turn comes.
  void copyRun(uint8_t* dstRow, const uint8_t* src, const int32_t* targets, int64_t n) const {
    if (alpha_ && !depth16_) {
      // A reflection's targets step by one column, left or right: unless the
      // run's targets meet its own sources (then later pixels would read
      // earlier writes), eight pixels go at a time.
      if (avx2_ && n >= 8) {
        const int64_t step = int64_t(targets[1]) - targets[0];
        const int64_t first = targets[0];
        const int64_t last = first + step * (n - 1);
        bool stepsByOne = step == 1 || step == -1;
        for (int64_t i = 0; stepsByOne && i < n; ++i) stepsByOne = targets[i] == first + step * i;
        if (stepsByOne) {
          const uint8_t* lo = dstRow + size_t(std::min(first, last)) * 4;
          const uint8_t* hi = dstRow + size_t(std::max(first, last) + 1) * 4;
          if (hi <= src || lo >= src + size_t(n) * 4) {
            copyRunRgba8Avx2(dstRow + size_t(first) * 4, src, n, step < 0, opacity_, table_);
            return;
          }
        }
      }
      for (int64_t i = 0; i < n; ++i, src += 4) {
        const int32_t t = targets[i];
        if (t < 0) continue;
        uint8_t p[4];
        std::memcpy(p, src, 4);
        p[3] = table_[p[3]];
        std::memcpy(dstRow + size_t(t) * 4, p, 4);
      }
      return;
    }
    for (int64_t i = 0; i < n; ++i, src += pixelBytes_)
      if (targets[i] >= 0) copy(dstRow + size_t(targets[i]) * pixelBytes_, src);
  }

 private:
  float opacity_;
  bool avx2_ = qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;
  bool depth16_;
  bool alpha_;
  size_t pixelBytes_;
  uint8_t table_[256];
};

// A reflection with translation: x -> kx - x when flipX, y -> ky - y when flipY.
MatrixOld reflection(bool flipX, float kx, bool flipY, float ky) {
  MatrixOld m;
  if (flipX) {
    m.m[0] = -1.0f;
    m.m[12] = kx;
  }
  if (flipY) {
    m.m[5] = -1.0f;
    m.m[13] = ky;
  }
  return m;
}

// The source rectangle of the version-2 mirror, before clamping.
struct Region {
  int64_t x = 0, width = 0, y = 0, height = 0;
};

int64_t truncated(double v) { return qb::saturatingInt(v); }

// Target column of each region column and target row of each region row
// under map m; -1 outside the image. A reflection keeps x apart from y (the
// products by the zero elements add exact zeros), so the targets of a pixel
// are (columns[x], rows[y]).
void targetsOf(const MatrixOld& m, const Region& r, int width, int height,
               std::vector<int32_t>* columns, std::vector<int32_t>* rows) {
  columns->assign(static_cast<size_t>(r.width), -1);
  rows->assign(static_cast<size_t>(r.height), -1);
  const float x0 = static_cast<float>(r.x);
  const float y0 = static_cast<float>(r.y);
  for (int64_t i = 0; i < r.width; ++i) {
    const int32_t t = qb::saturatingInt(m.mapPoint(static_cast<float>(r.x + i), y0, 0.0f).x);
    if (t >= 0 && t < width) (*columns)[size_t(i)] = t;
  }
  for (int64_t j = 0; j < r.height; ++j) {
    const int32_t t = qb::saturatingInt(m.mapPoint(x0, static_cast<float>(r.y + j), 0.0f).y);
    if (t >= 0 && t < height) (*rows)[size_t(j)] = t;
  }
}

// Runs one map over the region, rows from the top and columns from the left,
// reading sources from the image as it changes. A map that keeps every row
// touches one row at a time, so rows run in parallel; one that moves rows runs
// in parallel only when no target row lies inside the region and no two rows
// share a target (then no task reads what another writes).
void applyMap(IntImage& image, const MatrixOld& m, const Region& r, const PixelCopier& copier) {
  std::vector<int32_t> columns, rows;
  targetsOf(m, r, image.width, image.height, &columns, &rows);
  const bool keepsRows = m.m[5] == 1.0f && m.m[13] == 0.0f;
  // Targets move monotonically with x, so the columns that land inside the
  // image are one run; the others would be skipped one by one.
  int64_t iBegin = 0, iEnd = r.width;
  while (iBegin < iEnd && columns[size_t(iBegin)] < 0) ++iBegin;
  while (iEnd > iBegin && columns[size_t(iEnd - 1)] < 0) --iEnd;
  if (iBegin == iEnd) return;
  auto row = [&](int j) {
    const int32_t ty = rows[size_t(j)];
    if (ty < 0) return;
    const int y = static_cast<int>(r.y + j);
    copier.copyRun(copier.pixel(image, 0, ty), copier.pixel(image, static_cast<int>(r.x + iBegin), y),
                   columns.data() + iBegin, iEnd - iBegin);
  };
  bool parallel = keepsRows;
  if (!keepsRows) {
    std::vector<char> hit(static_cast<size_t>(image.height), 0);
    parallel = true;
    for (int32_t ty : rows) {
      if (ty < 0) continue;
      if (hit[size_t(ty)] || (ty >= r.y && ty < r.y + r.height)) parallel = false;
      hit[size_t(ty)] = 1;
    }
  }
  if (parallel) {
    qb::parallelForRows(static_cast<int>(r.height), row);
  } else {
    for (int j = 0; j < r.height; ++j) row(j);
  }
}

}  // namespace

ImageEffectMirror::ImageEffectMirror(bool enabled) : ImageEffect(enabled) {
  axisIndex_ = -1;
  opacityIndex_ = -1;
  offsetIndex_ = -1;
  version = 2;
  setVersion(2);
}

const char* ImageEffectMirror::getName() const {
  return getVersion() <= 1 ? "Mirror Legacy" : "Mirror";
}

int ImageEffectMirror::getVersion() const { return version; }

void ImageEffectMirror::setVersion(int newVersion) {
  keyframes.clear();
  EffectKeyframe first;
  first.frame = 0;
  first.enabled = true;
  keyframes.push_back(std::move(first));
  axisIndex_ = opacityIndex_ = offsetIndex_ = -1;
  if (newVersion >= 2) {
    axisIndex_ = addChoiceParam(kAxis, kAxisLabel,
                                {"Document Left", "Document Right", "Document Top",
                                 "Document Bottom", "Document Top Left", "Content Left",
                                 "Content Right", "Content Top", "Content Bottom",
                                 "Content Top Left"},
                                0);
    offsetIndex_ = addIntParam("offset", "Offset", IntValData{});
    opacityIndex_ = addDoubleParam("opacity", "Opacity", DoubleValData{1.0, true, true, 0.0, 1.0}, 2);
  } else {
    axisIndex_ = addChoiceParam(kAxis, kAxisLabel,
                                {"Document Left", "Document Right", "Document Top",
                                 "Document Bottom", "Document Top Left", "Layer Left",
                                 "Layer Right", "Layer Top", "Layer Bottom", "Layer Top Left"},
                                0);
  }
  version = newVersion;
}

int ImageEffectMirror::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectMirror::createNew() const {
  return new ImageEffectMirror(isEnabledAtFrame(0));
}

void ImageEffectMirror::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  if (!image || !params || !image->data) return;
  if (!isEnabledAtFrame(params->frame.frame)) return;
  if (getVersion() <= 1) {
    mirrorLegacy(image, params);
  } else {
    mirrorImage(image, params->frame.frame);
  }
}

// Version 2. With o = offset / 2 and u = ceil(o), each choice reflects a
// region about a line: the image's middle (W - 1 + 2o is twice the line's
// position for "Left"), or the content box's edge (2 (bx + bw) - 1 + 2o).
// Map constants are single precision; the region sums are double for the
// Document choices and Content Top Left, single for the other Content ones.
void ImageEffectMirror::mirrorImage(IntImage* image, int32_t frame) {
  if (!image || !image->data || image->channels < 1) return;
  const int count = parameterCount();
  if (axisIndex_ < 0 || offsetIndex_ < 0 || opacityIndex_ < 0 || axisIndex_ >= count ||
      offsetIndex_ >= count || opacityIndex_ >= count)
    return;
  const int32_t axis = getParamAtFrame(axisIndex_, frame).getChoiceValIndex();
  const int32_t offset = getParamAtFrame(offsetIndex_, frame).getIntVal();
  const float opacity = static_cast<float>(getParamAtFrame(opacityIndex_, frame).getDoubleVal());

  const int64_t W = image->width;
  const int64_t H = image->height;
  // Only the Content choices look at the content box.
  const IntImage::Bounds b = axis >= 5 ? image->getContentBounds() : IntImage::Bounds{};
  const float o = static_cast<float>(static_cast<double>(offset) * 0.5);
  const float u = std::ceil(o);
  const double od = o;
  const double ud = u;
  const float Wf = static_cast<float>(W);
  const float Hf = static_cast<float>(H);
  const double halfW = static_cast<double>(W) / 2.0;
  const double halfH = static_cast<double>(H) / 2.0;
  const float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
  const float bw = static_cast<float>(b.width), bh = static_cast<float>(b.height);
  const float twiceRight = 2.0f * static_cast<float>(b.x + b.width);
  const float twiceBottom = 2.0f * static_cast<float>(b.y + b.height);

  std::vector<MatrixOld> maps;
  Region r;
  r.width = W;
  r.height = H;
  switch (axis) {
    case 0:  // Document Left
      maps.push_back(reflection(true, Wf - 1.0f + 2.0f * o, false, 0.0f));
      r.width = truncated(std::ceil(halfW) + od);
      break;
    case 1:  // Document Right
      maps.push_back(reflection(true, Wf - 1.0f - 2.0f * o, false, 0.0f));
      r.x = truncated(std::floor(halfW) - od);
      r.width = W - r.x;
      break;
    case 2:  // Document Top
      maps.push_back(reflection(false, 0.0f, true, Hf - 1.0f + 2.0f * o));
      r.height = truncated(std::ceil(halfH) + od);
      break;
    case 3:  // Document Bottom
      maps.push_back(reflection(false, 0.0f, true, Hf - 1.0f - 2.0f * o));
      r.y = truncated(std::floor(halfH) - od);
      r.height = H - r.y;
      break;
    case 4: {  // Document Top Left
      const float kx = Wf - 1.0f + 2.0f * o;
      const float ky = Hf - 1.0f + 2.0f * o;
      maps.push_back(reflection(true, kx, false, 0.0f));
      maps.push_back(reflection(false, 0.0f, true, ky));
      maps.push_back(reflection(true, kx, true, ky));
      r.width = truncated(std::ceil(halfW) + ud);
      r.height = truncated(std::ceil(halfH) + ud);
      break;
    }
    case 5:  // Content Left
      maps.push_back(reflection(true, twiceRight - 1.0f + 2.0f * o, false, 0.0f));
      r.width = truncated(u + bx + bw);
      r.y = b.y;
      r.height = b.height;
      break;
    case 6:  // Content Right
      maps.push_back(reflection(true, 2.0f * bx - 1.0f - 2.0f * o, false, 0.0f));
      r.x = truncated(bx - u);
      r.width = W - r.x;
      r.y = b.y;
      r.height = b.height;
      break;
    case 7:  // Content Top
      maps.push_back(reflection(false, 0.0f, true, twiceBottom - 1.0f + 2.0f * o));
      r.x = b.x;
      r.width = b.width;
      r.height = truncated(u + by + bh);
      break;
    case 8:  // Content Bottom
      maps.push_back(reflection(false, 0.0f, true, 2.0f * by - 1.0f - 2.0f * o));
      r.x = b.x;
      r.width = b.width;
      r.y = truncated(by - u);
      r.height = H - r.y;
      break;
    case 9: {  // Content Top Left
      const float kx = twiceRight - 1.0f + 2.0f * o;
      const float ky = twiceBottom - 1.0f + 2.0f * o;
      maps.push_back(reflection(true, kx, false, 0.0f));
      maps.push_back(reflection(false, 0.0f, true, ky));
      maps.push_back(reflection(true, kx, true, ky));
      r.x = b.x;
      r.width = truncated(static_cast<double>(b.width) + ud);
      r.y = b.y;
      r.height = truncated(static_cast<double>(b.height) + ud);
      break;
    }
    default:
      return;
  }
  if (r.width < 0 || r.height < 0) return;
  r.x = std::clamp<int64_t>(r.x, 0, W - 1);
  r.width = std::min(r.width, W - r.x);
  r.y = std::clamp<int64_t>(r.y, 0, H - 1);
  r.height = std::min(r.height, H - r.y);
  if (r.width < 1 || r.height < 1) return;

  const PixelCopier copier(*image, opacity);
  for (const MatrixOld& m : maps) applyMap(*image, m, r, copier);
}

// Version 1: exact copies, sequential (its reads can meet pixels it has
// written near the axis).
void ImageEffectMirror::mirrorLegacy(IntImage* image, const EffectApplyParameters* params) {
  if (axisIndex_ < 0 || axisIndex_ >= parameterCount() || image->channels < 1) return;
  const int32_t axis = getParamAtFrame(axisIndex_, params->frame.frame).getChoiceValIndex();
  const int W = image->width;
  const int H = image->height;
  const PixelCopier copier(*image, 1.0f);
  const size_t rowBytes = image->sampleOffset(0, 1) * (image->bitDepth == IntImage::INT_IMG_16 ? 2 : 1);
  // Pixel copies without alpha scaling: opacity 1 keeps alpha exactly.
  auto take = [&](int x, int y, int fromX, int fromY) {
    copier.copy(copier.pixel(*image, x, y), copier.pixel(*image, fromX, fromY));
  };
  auto documentLeft = [&] {
    for (int y = 0; y < H; ++y)
      for (int x = W / 2; x < W; ++x) take(x, y, W - 1 - x, y);
  };
  auto documentTop = [&] {
    if (H < 2) return;
    for (int y = 0; y < H / 2; ++y)
      std::memcpy(copier.pixel(*image, 0, H - 1 - y), copier.pixel(*image, 0, y), rowBytes);
  };
  // The Layer choices: pixel centres into the layer's own coordinates, tested
  // against the box from the image origin to the image size (the far corner
  // is the size itself), mirrored there and mapped back.
  auto layerPass = [&](int kind) {
    const DocumentLayerBase* layer = params->layer;
    if (!layer) return;
    const Float3 origin = layer->getImageOrigin();
    const Float3 size = layer->getImageSize();
    const float ox = origin.x, oy = origin.y, sx = size.x, sy = size.y;
    const float cx = (sx + ox) / 2.0f;
    const float cy = (sy + oy) / 2.0f;
    const MatrixOld& toImage = params->layerMatrix;
    MatrixOld toLayer = toImage;
    if (!toLayer.invert()) return;  // a layer scaled to nothing
    for (int j = 0; j < H; ++j)
      for (int i = 0; i < W; ++i) {
        const MatrixPoint l =
            toLayer.mapPoint(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f, 0.0f);
        const float lx = l.x, ly = l.y;
        bool inside = false;
        float mx = lx, my = ly;
        switch (kind) {
          case 5:
            inside = cx <= lx && lx < sx && oy <= ly && ly < sy;
            mx = ox + sx - lx;
            break;
          case 6:
            inside = ox <= lx && lx <= cx && oy <= ly && ly < sy;
            mx = ox + sx - lx;
            break;
          case 7:
            inside = ox <= lx && lx < sx && cy <= ly && ly < sy;
            my = oy + sy - ly;
            break;
          default:
            inside = ox <= lx && lx < sx && oy <= ly && ly <= cy;
            my = oy + sy - ly;
            break;
        }
        if (!inside) continue;
        const MatrixPoint t = toImage.mapPoint(mx, my, 0.0f);
        const int32_t tx = qb::saturatingInt(t.x);
        const int32_t ty = qb::saturatingInt(t.y);
        if (tx >= 0 && tx < W && ty >= 0 && ty < H) take(i, j, tx, ty);
      }
  };
  switch (axis) {
    case 0:
      documentLeft();
      break;
    case 1:
      for (int y = 0; y < H; ++y)
        for (int x = W / 2; x < W; ++x) take(W - 1 - x, y, x, y);
      break;
    case 2:
      documentTop();
      break;
    case 3:
      if (H < 2) break;
      for (int y = 0; y < H / 2; ++y)
        std::memcpy(copier.pixel(*image, 0, y), copier.pixel(*image, 0, H - 1 - y), rowBytes);
      break;
    case 4:
      documentLeft();
      documentTop();
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      layerPass(axis);
      break;
    case 9:
      layerPass(5);
      layerPass(7);
      break;
    default:
      break;
  }
}
