#include "document/render/RenderCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "document/render/FrameRenderer.h"
#include "document/LayerTree.h"
#include "document/render/LeafPixelKernels.h"
#include "platform/ParallelFor.h"
#include "platform/SystemMemory.h"
#include "std_core/AlphaScale.h"
#include "std_core/CompositeKernels.h"

// Why a cached render equals a render from scratch.
//
// Compositing at a level (a layer on the way from the master to the focus)
// is, per pixel: the level's image "below" (its own pixels and the children
// under the focus's branch), then the branch blended with its mode, then each
// child above the branch blended with its mode, in order. Below and the
// children above do not change when only the focus changed, so per pixel:
//  - pass: no child above writes the pixel (alpha 0 there) and none uses
//    Darken, Lighten or Opacity Mask. Outside those three modes a source pixel
//    of alpha 0 leaves the destination as it is (the blend code does nothing
//    else with it), so the result is below with the branch blended on.
//  - fixed: a child above composited at "Standard" has alpha 255 there. A
//    "Standard" source of alpha 255 replaces the destination, so from that
//    child on nothing depends on what lay under it: the cached result stands.
//  - fold: anything else. The children above are blended again, one by one
//    in their order with their own modes. Compositing is not associative in
//    the truncating arithmetic, so they are never combined into one image
//    beforehand.
// Nothing else about the blend code is assumed. Outside the rectangles the
// branch covered before and covers now, the branch is (0, 0, 0, 0) in both
// renders, so the level's result can only change inside them, unless the
// branch is (or was) blended with Darken, Lighten or Opacity Mask, which
// change the destination under a transparent source: then the whole level
// is redone. One level up, the layer's finished image differs from the
// cached one only where its result did (opacity, the composite onto a
// cleared image and the parent mask work pixel by pixel), so the same
// rectangle carries up; effects that apply to a layer's children are not
// pixel by pixel, so they run again on the layer's whole image and every
// level above is redone whole.
//
// Within those rectangles, a level's result at a pixel is a function of
// below, the branch's pixel, how the branch is blended (mode, mask) and the
// children above, and only the branch can change. So where the branch's
// bytes equal those of the last render's branch (kept) and it is blended as
// before, the result keeps its bytes and is not worked out; and a result
// worked out is written only where its bytes differ from the cached one, so
// the rectangle carried one level up shrinks to the pixels that did change
// (one level up, the child's finished image is a function of this level's
// result pixel by pixel, unless effects run over it). The output is the
// master's result pixel by pixel as well, so where that kept its bytes the
// output does too.
//
// The region form (only the focus's own pixels changed, inside a rectangle
// of its frame image): the bitmap draw samples one source pixel per target
// pixel, so a target pixel whose sample lies outside the changed rectangle
// keeps its bytes; the box of the rectangle's mapped corners, widened by one
// pixel on each side, holds every target pixel whose sample lies inside (the
// margin absorbs the float rounding of the mapped corners). Content bounds
// that grew or shrank between the renders only add or drop samples of alpha
// 0, which leave the target as it is. Compositing the focus's children onto
// it, masks, opacity and blend modes are per pixel, so within that box the
// branch is redone exactly and outside it nothing changed. Effects are not
// per pixel: with an effect running on the focus, in its subtree or on an
// ancestor, the whole branch is redone instead.

namespace {

constexpr uint8_t kPass = 0, kFold = 1, kFixed = 2;
constexpr int kMaxImages = 8;

bool changesUnderTransparent(int mode) { return mode == 8 || mode == 9 || mode == 11; }

size_t imageBytes(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h) * 4; }

bool inside(const PixelRect& r, int x, int y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

uint8_t* pixelAt(IntImage& image, int x, int y) { return image.data + image.sampleOffset(x, y); }
const uint8_t* pixelAt(const IntImage& image, int x, int y) {
  return image.data + image.sampleOffset(x, y);
}

// Row buffers per worker thread.
uint8_t* rowBuffer(int slot, int pixels) {
  thread_local std::vector<uint8_t> buffers[4];
  std::vector<uint8_t>& b = buffers[slot];
  const size_t bytes = static_cast<size_t>(pixels) * 4;
  if (b.size() < bytes) b.resize(bytes);
  return b.data();
}


// Raises each of n class bytes to what the pixel of a child composited above
// the branch says there: fixed where it is opaque and composited at
// "Standard", fold where it is not transparent, pass elsewhere. Sets
// [*first, *last) to the columns from the first to the last pixel that is not
// transparent (both 0 when all are). With kPass 0, kFold 1 and kFixed 2 the
// class of a pixel of alpha a is (a != 0) + (standard && a == 255).
// Sets, in groups (bit g: columns 16 g .. 16 g + 15 counted from column
// -base of the row), the bit of each group holding a pixel of class fold.
// With keep, the pixels are also stored there in the same pass, past the
// processor's caches: nothing reads them before a later render.
void classifyRow(uint8_t* __restrict classes, const uint8_t* __restrict pixels, int n,
                 bool standard, int* first, int* last, uint64_t* __restrict groups, int base,
                 uint8_t* __restrict keep = nullptr) {
  static_assert(kPass == 0 && kFold == 1 && kFixed == 2, "classes as counted above");
  int lo = -1, hi = -1;  // first and last column that is not transparent
  int x = 0;
  auto setGroup = [&](int i) {
    const int g = (base + i) / 16;
    groups[g / 64] |= uint64_t(1) << (g % 64);
  };
  auto onePixel = [&](int i) {
    const uint8_t a = pixels[4 * i + 3];
    const uint8_t v = static_cast<uint8_t>((a != 0) + (standard && a == 255));
    classes[i] = classes[i] > v ? classes[i] : v;
    if (keep) std::memcpy(keep + 4 * i, pixels + 4 * i, 4);
    if (v == kFold) setGroup(i);
    if (a != 0) {
      if (lo < 0) lo = i;
      hi = i;
    }
  };
#ifdef __SSE2__
  // Streaming stores need 16-byte aligned addresses: up to three pixels
  // first, one by one.
  if (keep) {
    while (x < n && (reinterpret_cast<uintptr_t>(keep + 4 * x) & 15u) != 0) onePixel(x++);
  }
  // Sixteen pixels a step: their alpha bytes gathered (shifted down in each
  // 32-bit pixel, then packed twice without saturating anything: 0 .. 255),
  // compared, and raised into the classes with an unsigned maximum.
  const __m128i one = _mm_set1_epi8(1);
  const __m128i fixedExtra = standard ? one : _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= n; x += 16) {
    const __m128i* p = reinterpret_cast<const __m128i*>(pixels + 4 * x);
    const __m128i p0 = _mm_loadu_si128(p), p1 = _mm_loadu_si128(p + 1);
    const __m128i p2 = _mm_loadu_si128(p + 2), p3 = _mm_loadu_si128(p + 3);
    if (keep) {
      __m128i* k = reinterpret_cast<__m128i*>(keep + 4 * x);
      _mm_stream_si128(k, p0);
      _mm_stream_si128(k + 1, p1);
      _mm_stream_si128(k + 2, p2);
      _mm_stream_si128(k + 3, p3);
    }
    const __m128i a0 = _mm_srli_epi32(p0, 24), a1 = _mm_srli_epi32(p1, 24);
    const __m128i a2 = _mm_srli_epi32(p2, 24), a3 = _mm_srli_epi32(p3, 24);
    const __m128i a = _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
    const __m128i transparent = _mm_cmpeq_epi8(a, zero);
    const __m128i opaque = _mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(0xFF)));
    const __m128i v = _mm_add_epi8(_mm_andnot_si128(transparent, one),
                                   _mm_and_si128(opaque, fixedExtra));
    __m128i* c = reinterpret_cast<__m128i*>(classes + x);
    _mm_storeu_si128(c, _mm_max_epu8(_mm_loadu_si128(c), v));
    const unsigned covered = ~static_cast<unsigned>(_mm_movemask_epi8(transparent)) & 0xFFFFu;
    if (covered) {
      if (lo < 0) lo = x + __builtin_ctz(covered);
      hi = x + 31 - __builtin_clz(covered);
      // The sixteen pixels lie in at most two groups: the first and the
      // last pixel of class fold name them.
      const unsigned folded = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, one)));
      if (folded) {
        setGroup(x + __builtin_ctz(folded));
        setGroup(x + 31 - __builtin_clz(folded));
      }
    }
  }
  // The streamed pixels are seen by every thread before anything later.
  if (keep) _mm_sfence();
#endif
  for (; x < n; ++x) onePixel(x);
  *first = lo < 0 ? 0 : lo;
  *last = lo < 0 ? 0 : hi + 1;
}

// Copies n bytes to dst past the processor's caches (dst is not read before
// a later render), in the same order of bytes as memcpy.
void streamCopy(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  const size_t head = std::min(n, (16u - (reinterpret_cast<uintptr_t>(dst) & 15u)) & 15u);
  std::memcpy(dst, src, head);
  i = head;
  for (; i + 64 <= n; i += 64) {
    const __m128i* s = reinterpret_cast<const __m128i*>(src + i);
    __m128i* d = reinterpret_cast<__m128i*>(dst + i);
    const __m128i v0 = _mm_loadu_si128(s), v1 = _mm_loadu_si128(s + 1);
    const __m128i v2 = _mm_loadu_si128(s + 2), v3 = _mm_loadu_si128(s + 3);
    _mm_stream_si128(d, v0);
    _mm_stream_si128(d + 1, v1);
    _mm_stream_si128(d + 2, v2);
    _mm_stream_si128(d + 3, v3);
  }
  for (; i + 16 <= n; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  }
  _mm_sfence();
#endif
  std::memcpy(dst + i, src + i, n - i);
}

// The first column in [from, to) whose class is (isFixed) or is not
// (!isFixed) fixed, else to; sixteen or eight class bytes at a time.
int nextClassChange(const uint8_t* row, int from, int to, bool isFixed) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const uint64_t fixedBytes = kOnes * kFixed;
  int x = from;
#ifdef __SSE2__
  // Sixteen class bytes a step.
  const __m128i fixedClass = _mm_set1_epi8(static_cast<char>(kFixed));
  while (x + 16 <= to) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    unsigned fixedMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, fixedClass)));
    if (!isFixed) fixedMask = ~fixedMask & 0xFFFFu;
    if (fixedMask) return x + __builtin_ctz(fixedMask);
    x += 16;
  }
#endif
  while (x + 8 <= to) {
    uint64_t word;
    std::memcpy(&word, row + x, 8);
    // Zero bytes of word ^ fixedBytes are the fixed pixels; the lowest byte
    // flagged by the usual zero-byte test is exact (only bytes above a zero
    // byte can be flagged wrongly).
    const uint64_t diff = word ^ fixedBytes;
    const uint64_t fixedFlags = (diff - kOnes) & ~diff & kHigh;
    if (isFixed) {
      if (fixedFlags) return x + __builtin_ctzll(fixedFlags) / 8;
    } else if (diff) {
      return x + __builtin_ctzll(diff) / 8;
    }
    x += 8;
  }
  while (x < to && (row[x] == kFixed) != isFixed) ++x;
  return x;
}

// One past the last column in [from, to) whose class is not fixed, else
// from.
int lastNotFixedEnd(const uint8_t* row, int from, int to) {
  int x = to;
  while (x - 8 >= from) {
    uint64_t word;
    std::memcpy(&word, row + x - 8, 8);
    if (word != 0x0101010101010101ull * kFixed) break;
    x -= 8;
  }
  while (x > from && row[x - 1] == kFixed) --x;
  return x;
}

// Each of n pixels of src whose class is (whereFixed) or is not
// (!whereFixed) fixed, copied over dst; dst keeps the others.
void selectPixels(uint8_t* __restrict dst, const uint8_t* __restrict src,
                  const uint8_t* __restrict classes, int n, bool whereFixed) {
  int x = 0;
#ifdef __SSE2__
  // Four pixels a step: their class bytes spread over the four lanes.
  const __m128i fixedClass = _mm_set1_epi32(kFixed);
  const __m128i zero = _mm_setzero_si128();
  const __m128i flip = whereFixed ? zero : _mm_set1_epi32(-1);
  for (; x + 4 <= n; x += 4) {
    int32_t four;
    std::memcpy(&four, classes + x, 4);
    const __m128i c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    const __m128i take = _mm_xor_si128(_mm_cmpeq_epi32(c, fixedClass), flip);
    __m128i* d = reinterpret_cast<__m128i*>(dst + 4 * x);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
    const __m128i kept = _mm_andnot_si128(take, _mm_loadu_si128(d));
    _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(take, s), kept));
  }
#endif
  for (; x < n; ++x) {
    if ((classes[x] == kFixed) == whereFixed) std::memcpy(dst + 4 * x, src + 4 * x, 4);
  }
}

// Fixed pixels between two stretches that are not, fewer than this, are
// blended with them (see rerender).
constexpr int kFixedGap = 16;

// Groups of sixteen pixels without a pixel of class fold between two runs
// of groups with one, fewer than this, are blended with them: one call of a
// row kernel costs more than a few pixels of it.
constexpr int kGroupGap = 4;

// One past the end of a run that starts at `from` (a member) and takes in
// every later run that follows it after fewer than `gap` non-members, up to
// end; next(x, member) is the first position from x on that is (member) or
// is not (!member) a member, else end.
template <typename Next>
int mergedRunEnd(Next&& next, int from, int end, int gap) {
  int to = next(from, false);
  for (;;) {
    const int resume = next(to, true);
    if (resume >= end || resume - to >= gap) return to;
    to = next(resume, false);
  }
}

// The first group from g on, before end, whose bit is set (set) or clear
// (!set) in the bits of groups, else end.
int nextGroup(const uint64_t* groups, int g, int end, bool set) {
  while (g < end) {
    uint64_t word = groups[g / 64];
    if (!set) word = ~word;
    word &= ~uint64_t(0) << (g % 64);
    if (word) return std::min(end, (g / 64) * 64 + __builtin_ctzll(word));
    g = (g / 64 + 1) * 64;
  }
  return end;
}

// An output-format image of w x h in fresh memory, its pixels not set. The
// first capture touches up to eight output-size images of it at once: large
// pages keep that from costing a page fault every 4 KiB.
IntImage freshImage(int w, int h) {
  IntImage image(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  qb::adviseLargePages(image.data, imageBytes(w, h));
  return image;
}

// The first of n pixels of a and b whose bytes differ, or n.
int firstDifference(const uint8_t* a, const uint8_t* b, int n) {
  int x = 0;
  while (x + 16 <= n && std::memcmp(a + 4 * x, b + 4 * x, 64) == 0) x += 16;
  while (x + 4 <= n && std::memcmp(a + 4 * x, b + 4 * x, 16) == 0) x += 4;
  while (x < n && std::memcmp(a + 4 * x, b + 4 * x, 4) == 0) ++x;
  return x;
}

// One past the last of n pixels of a and b whose bytes differ, or 0.
int lastDifferenceEnd(const uint8_t* a, const uint8_t* b, int n) {
  int x = n;
  while (x >= 16 && std::memcmp(a + 4 * (x - 16), b + 4 * (x - 16), 64) == 0) x -= 16;
  while (x >= 4 && std::memcmp(a + 4 * (x - 4), b + 4 * (x - 4), 16) == 0) x -= 4;
  while (x > 0 && std::memcmp(a + 4 * (x - 1), b + 4 * (x - 1), 4) == 0) --x;
  return x;
}

// Whether n pixels of a and b differ; if so, [*first, *last) runs from the
// first to one past the last pixel that does. A row that is all equal costs
// one memcmp.
bool differingPixels(const uint8_t* a, const uint8_t* b, int n, int* first, int* last) {
  if (std::memcmp(a, b, imageBytes(n, 1)) == 0) return false;
  *first = firstDifference(a, b, n);
  *last = lastDifferenceEnd(a, b, n);
  return true;
}

bool sameMatrix(const MatrixOld& a, const MatrixOld& b) {
  return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

}  // namespace

// ---- Capture ------------------------------------------------------------------

class RenderCache::Recorder : public RenderCapture {
 public:
  Recorder(RenderCache& cache, size_t budget) : cache_(cache), budget_(budget) {
    // A level of the capture before is built on only at the same depth, for
    // the same layer, and not when a child above composited in a mode that
    // changes pixels under transparent ones (every class is raised then).
    reuse_.resize(cache_.levels_.size());
    for (size_t d = 0; d < cache_.previous_.size(); ++d) {
      Level& prev = *cache_.previous_[d];
      if (d < reuse_.size() && prev.layer == cache_.levels_[d]->layer && !prev.underTransparent) {
        reuse_[d].prev = &prev;
      } else {
        cache_.releasePrevious(prev);
      }
    }
  }
  bool failed = false;

  void levelStart(int depth, const IntImage& image, const RenderRegion& region,
                  const std::vector<MatrixOld>& matrices) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    // Drawn twice (an ancestor with several draw matrices): nothing one
    // cached image could stand for.
    if (lv->started) {
      failed = true;
      return;
    }
    lv->started = true;
    lv->matrices = matrices;
    const bool focusParent = static_cast<size_t>(depth) + 2 == path.size();
    if (focusParent || path[static_cast<size_t>(depth) + 1]->parentMasked) {
      copy(lv->start, image, region);
    }
  }

  void below(int depth, const IntImage& image, const RenderRegion& region) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    lv->belowSeen = true;
    copy(lv->below, image, region);
  }

  void pathChild(int depth, const RenderRegion& region, int mode, bool masked) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    lv->childComposited = true;
    lv->childMode = mode;
    lv->childMasked = masked;
    lv->childRect = region.bounds();
  }

  void child(int depth, const IntImage& image, const RenderRegion& region, int mode,
             bool) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    const bool under = changesUnderTransparent(mode);
    // A transparent child blended in any other mode changes nothing.
    if (!under && region.bounds().empty()) return;
    lv->underTransparent = lv->underTransparent || under;
    const PixelRect r = intersect(region.bounds(), {0, 0, image.width, image.height});
    Sibling* sib = addSibling(depth, *lv, r, mode, nullptr);
    if (!sib || r.empty()) return;
    // Copied and classed in one pass over the rows.
    qb::parallelForRows(r.y1 - r.y0, [&](int i) {
      const int y = r.y0 + i;
      keepRow(depth, *lv, *sib, y, r.x0, pixelAt(image, r.x0, y), r.x1 - r.x0);
    });
  }

  bool keepChild(int depth, const PixelRect& rect, int mode, bool,
                 const LayerSamplingCache::Tag* source) override {
    Level* lv = levelAt(depth);
    if (!lv) return false;
    const PixelRect r = intersect(rect, {0, 0, cache_.key_.outWidth, cache_.key_.outHeight});
    // Only a rectangle inside the output is ever asked for; anything else is
    // not kept, and the capture is given up.
    if (r.empty() || r != rect) {
      failed = true;
      return false;
    }
    return addSibling(depth, *lv, r, mode, source) != nullptr;
  }

  void keptRow(int depth, int y, int x0, const uint8_t* pixels, int n) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    keepRow(depth, *lv, lv->siblings.back(), y, x0, pixels, n);
  }

  // The master's level is worked out straight in its final image.
  IntImage* masterImage() override {
    Level* lv = levelAt(0);
    const int w = cache_.key_.outWidth, h = cache_.key_.outHeight;
    if (!lv || !charge(imageBytes(w, h))) return nullptr;
    lv->final = cache_.takeImage(w, h);
    return &lv->final;
  }

  void levelEnd(int depth, const IntImage& image, const RenderRegion&) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    lv->ended = true;
    if (lv->final.data && lv->final.data == image.data) return;
    if (!charge(imageBytes(image.width, image.height))) return;
    lv->final = cache_.takeImage(image.width, image.height);
    qb::parallelForRows(image.height, [&](int y) {
      streamCopy(pixelAt(lv->final, 0, y), pixelAt(image, 0, y), imageBytes(image.width, 1));
    });
  }

  // A table of pass over the whole output; the largest table of the last
  // capture is reused (its pages are warm).
  bool makeClassTable(Level& lv, const PixelRect& whole) {
    const size_t cells = static_cast<size_t>(whole.x1) * static_cast<size_t>(whole.y1);
    if (!charge(cells)) return false;
    if (cache_.spareClasses_.capacity() > lv.classes.capacity()) lv.classes.swap(cache_.spareClasses_);
    if (lv.classes.capacity() < cells) {
      std::vector<uint8_t>().swap(lv.classes);
      lv.classes.reserve(cells);
      qb::adviseLargePages(lv.classes.data(), cells);
    }
    lv.classes.resize(cells);
    qb::parallelForRows(whole.y1, [&](int y) {
      std::memset(lv.classes.data() + static_cast<size_t>(y) * size_t(whole.x1), kPass,
                  size_t(whole.x1));
    });
    lv.classStride = whole.x1;
    return true;
  }

  // A level that took over the children of the capture before: its class
  // table, and the spans and groups of its children, worked out again for
  // the rows in which a child's pixels changed, or for every row when a
  // child is new (another rectangle or mode) or gone.
  void settle(size_t depth) {
    Reuse& ru = reuse_[depth];
    if (!ru.reusing) return;
    Level& lv = *cache_.levels_[depth];
    const bool all = ru.broken || lv.siblings.size() != ru.prev->siblings.size();
    const size_t stride = static_cast<size_t>(lv.classStride);
    qb::parallelForRows(cache_.key_.outHeight, [&](int y) {
      if (!all && !ru.changedRows[static_cast<size_t>(y)]) return;
      uint8_t* classRow = lv.classes.data() + static_cast<size_t>(y) * stride;
      std::memset(classRow, kPass, stride);
      for (Sibling& sib : lv.siblings) {
        const PixelRect& r = sib.image.rect;
        if (sib.spans.empty() || y < r.y0 || y >= r.y1) continue;
        uint64_t* groups = sib.groupRow(y);
        std::fill(groups, groups + sib.groupWords, uint64_t(0));
        int first = 0, last = 0;
        classifyRow(classRow + r.x0, sib.image.row(r.x0, y), r.x1 - r.x0, sib.mode == 0, &first,
                    &last, groups, 0);
        sib.spans[static_cast<size_t>(y - r.y0)] = {r.x0 + first, r.x0 + last};
      }
    });
  }

 private:
  RenderCache& cache_;
  size_t budget_;
  // Per depth: what the level builds on of the capture before.
  struct Reuse {
    Level* prev = nullptr;  // its level at this depth, until given up
    bool reusing = false;   // the first child matched: the class table is prev's
    bool broken = false;    // a later child did not match
    std::vector<uint8_t> changedRows;  // per output row, while reusing
  };
  std::vector<Reuse> reuse_;

  Level* levelAt(int depth) {
    if (failed || depth < 0 || static_cast<size_t>(depth) >= cache_.levels_.size()) return nullptr;
    return cache_.levels_[static_cast<size_t>(depth)].get();
  }

  bool charge(size_t bytes) {
    cache_.bytes_ += bytes;
    if (cache_.bytes_ > budget_) failed = true;
    return !failed;
  }

  // A sibling of lv composited with mode, holding rect (inside the output);
  // its image, and its spans and the class table unless the mode changes
  // pixels under transparent ones (see finishCapture). source: as given to
  // keepChild. Null when the budget is spent.
  Sibling* addSibling(int depth, Level& lv, const PixelRect& rect, int mode,
                      const LayerSamplingCache::Tag* source) {
    const bool classed = !rect.empty() && !changesUnderTransparent(mode);
    Sibling* before = claim(reuse_[static_cast<size_t>(depth)], lv, rect, mode);
    if (classed && lv.classStride == 0 &&
        !makeClassTable(lv, {0, 0, cache_.key_.outWidth, cache_.key_.outHeight}))
      return nullptr;
    const int w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    if (!rect.empty() && !charge(imageBytes(w, h))) return nullptr;
    const int groupWords = (w + 16 * 64 - 1) / (16 * 64);
    const size_t rowBytes = sizeof(Span) + sizeof(uint64_t) * static_cast<size_t>(groupWords);
    if (classed && !charge(static_cast<size_t>(h) * rowBytes)) return nullptr;
    lv.siblings.emplace_back();
    Sibling& sib = lv.siblings.back();
    if (before) {
      sib = std::move(*before);
      sib.same = source && sib.source.serial != 0 && sib.source == *source;
      sib.compared = !sib.same;
    }
    sib.source = source ? *source : LayerSamplingCache::Tag();
    if (before) return &sib;
    sib.mode = mode;
    sib.image.rect = rect;
    if (!rect.empty()) sib.image.pixels = cache_.takeImage(w, h);
    if (classed) {
      sib.spans.assign(static_cast<size_t>(h), Span());
      sib.groupWords = groupWords;
      sib.groups.assign(static_cast<size_t>(h) * static_cast<size_t>(groupWords), 0);
    }
    return &sib;
  }

  // The child at lv's next place in the capture before, when the child
  // about to be added there has the same rectangle and mode (its image,
  // spans and groups are then taken over); null otherwise. The first child
  // of a level decides whether the level builds on the one before (it takes
  // its class table over); a later child that does not match leaves the
  // level to be classed again whole.
  Sibling* claim(Reuse& ru, Level& lv, const PixelRect& rect, int mode) {
    if (!ru.prev || ru.broken) return nullptr;
    const size_t k = lv.siblings.size();
    std::vector<Sibling>& old = ru.prev->siblings;
    const bool same = k < old.size() && !rect.empty() && !changesUnderTransparent(mode) &&
                      old[k].mode == mode && old[k].image.pixels.data &&
                      old[k].image.rect == rect;
    const int w = cache_.key_.outWidth, h = cache_.key_.outHeight;
    if (k == 0) {
      const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
      if (!same || ru.prev->classStride != w || ru.prev->classes.size() != cells || !charge(cells)) {
        cache_.releasePrevious(*ru.prev);
        ru.prev = nullptr;
        return nullptr;
      }
      ru.reusing = true;
      lv.classes.swap(ru.prev->classes);
      lv.classStride = w;
      ru.changedRows.assign(static_cast<size_t>(h), 0);
    } else if (!same) {
      ru.broken = true;
      cache_.releasePrevious(*ru.prev, k);
      return nullptr;
    }
    return &old[k];
  }

  // Row y of sib: n pixels from column x0, kept and (classed siblings)
  // raised into the class table, its span found. Rows of one sibling may be
  // kept at once from several threads.
  void keepRow(int depth, Level& lv, Sibling& sib, int y, int x0, const uint8_t* pixels, int n) {
    if (sib.same) return;
    const PixelRect& r = sib.image.rect;
    uint8_t* keep = sib.image.pixels.data + sib.image.pixels.sampleOffset(x0 - r.x0, y - r.y0);
    Reuse& ru = reuse_[static_cast<size_t>(depth)];
    if (sib.compared) {
      // The same bytes as in the capture before: nothing derived from the
      // row changes. Reading them costs less than writing them.
      if (std::memcmp(keep, pixels, imageBytes(n, 1)) != 0) {
        streamCopy(keep, pixels, imageBytes(n, 1));
        ru.changedRows[static_cast<size_t>(y)] = 1;
      }
      return;
    }
    // A level that builds on the capture before is classed at its end.
    if (sib.spans.empty() || ru.reusing) {
      streamCopy(keep, pixels, imageBytes(n, 1));
      return;
    }
    uint8_t* classRow = lv.classes.data() + static_cast<size_t>(y) * size_t(lv.classStride);
    int first = 0, last = 0;
    classifyRow(classRow + x0, pixels, n, sib.mode == 0, &first, &last, sib.groupRow(y), x0 - r.x0,
                keep);
    sib.spans[static_cast<size_t>(y - r.y0)] = {x0 + first, x0 + last};
  }

  void copy(Crop& crop, const IntImage& image, const RenderRegion& region) {
    crop.rect = intersect(region.bounds(), {0, 0, image.width, image.height});
    crop.pixels = IntImage();
    if (crop.rect.empty()) return;
    const int w = crop.rect.x1 - crop.rect.x0, h = crop.rect.y1 - crop.rect.y0;
    if (!charge(imageBytes(w, h))) return;
    crop.pixels = cache_.takeImage(w, h);
    qb::parallelForRows(h, [&](int i) {
      streamCopy(crop.pixels.data + crop.pixels.sampleOffset(0, i),
                 pixelAt(image, crop.rect.x0, crop.rect.y0 + i), imageBytes(w, 1));
    });
  }
};

// ---- RenderCache ----------------------------------------------------------------

bool RenderCache::FocusLook::operator==(const FocusLook& o) const {
  if (mode != o.mode || opacity != o.opacity || masked != o.masked ||
      reference != o.reference || visible != o.visible || fxToChildren != o.fxToChildren ||
      bitmap != o.bitmap || matrices.size() != o.matrices.size())
    return false;
  for (size_t i = 0; i < matrices.size(); ++i) {
    if (!sameMatrix(matrices[i], o.matrices[i])) return false;
  }
  return true;
}

bool RenderCache::Key::operator==(const Key& o) const {
  return document == o.document && generation == o.generation && frame == o.frame &&
         time == o.time && outWidth == o.outWidth && outHeight == o.outHeight &&
         applyEffects == o.applyEffects && only == o.only && focus == o.focus &&
         width == o.width && height == o.height && pixelWidth == o.pixelWidth &&
         pixelHeight == o.pixelHeight && palette == o.palette;
}

RenderCache::RenderCache() = default;
RenderCache::~RenderCache() = default;

void RenderCache::invalidateAll() { pendingAll_ = true; }

void RenderCache::invalidateFocus() { pendingFocus_ = true; }

void RenderCache::invalidateFocus(const IntImage::Bounds& imageRect) {
  if (imageRect.width <= 0 || imageRect.height <= 0) {
    pendingFocus_ = true;
    return;
  }
  if (!pendingRect_) {
    rect_ = imageRect;
    pendingRect_ = true;
    return;
  }
  // The bounding box of both, in 64 bits so that far-off rectangles cannot
  // overflow.
  const int64_t x0 = std::min<int64_t>(rect_.x, imageRect.x);
  const int64_t y0 = std::min<int64_t>(rect_.y, imageRect.y);
  const int64_t x1 = std::max<int64_t>(int64_t(rect_.x) + rect_.width,
                                       int64_t(imageRect.x) + imageRect.width);
  const int64_t y1 = std::max<int64_t>(int64_t(rect_.y) + rect_.height,
                                       int64_t(imageRect.y) + imageRect.height);
  if (x1 - x0 > INT32_MAX || y1 - y0 > INT32_MAX) {
    pendingFocus_ = true;
    return;
  }
  rect_ = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
           static_cast<int32_t>(y1 - y0)};
}

size_t RenderCache::memoryBytes() const {
  size_t held = bytes_;
  for (const IntImage* image : {&branch_, &effectsScratch_, &keptBranch_}) {
    if (image->data) held += imageBytes(image->width, image->height);
  }
  return held;
}

void RenderCache::clear(bool keepBuffers) {
  valid_ = false;
  if (keepBuffers) {
    // The next capture most likely needs images of the same sizes (fresh
    // memory is slow to touch for the first time), and most of the children
    // above the branch hold the same pixels as now.
    for (const auto& lv : levels_) {
      for (Crop* c : {&lv->start, &lv->below}) spares_.push_back(std::move(c->pixels));
      spares_.push_back(std::move(lv->final));
    }
    previous_ = std::move(levels_);
  } else {
    previous_.clear();
    spares_.clear();
    std::vector<uint8_t>().swap(spareClasses_);
    branch_ = IntImage();
    effectsScratch_ = IntImage();
    keptBranch_ = IntImage();
    keptRect_ = PixelRect();
  }
  levels_.clear();
  focus_ = nullptr;
  look_ = FocusLook();
  bytes_ = 0;
  outHolds_ = false;
}

void RenderCache::releasePrevious(Level& level, size_t from) {
  for (size_t k = from; k < level.siblings.size(); ++k) {
    spares_.push_back(std::move(level.siblings[k].image.pixels));
  }
  if (from == 0 && level.classes.capacity() > spareClasses_.capacity()) {
    spareClasses_.swap(level.classes);
  }
}

IntImage RenderCache::takeImage(int w, int h) {
  for (size_t i = 0; i < spares_.size(); ++i) {
    if (spares_[i].data && spares_[i].width == w && spares_[i].height == h) {
      IntImage image = std::move(spares_[i]);
      spares_[i] = std::move(spares_.back());
      spares_.pop_back();
      return image;
    }
  }
  return freshImage(w, h);
}

RenderCache::Key RenderCache::keyOf(DocumentLayersManager& document,
                                    const DocumentLayersManager::DocumentParameters& parameters,
                                    const IntImage& out, bool applyEffects,
                                    DocumentLayer::FrameParameters frame,
                                    DocumentLayer* only) const {
  Key key;
  key.document = &document;
  key.generation = document.renderGeneration;
  key.frame = frame.frame;
  key.time = frame.time;
  key.outWidth = out.width;
  key.outHeight = out.height;
  key.applyEffects = applyEffects;
  key.only = only;
  key.focus = document.currentLayerInTree();
  key.width = parameters.width;
  key.height = parameters.height;
  key.pixelWidth = parameters.pixelWidth;
  key.pixelHeight = parameters.pixelHeight;
  for (int i = 0; i < parameters.palette.count; ++i) key.palette.push_back(parameters.palette[i]);
  return key;
}

bool RenderCache::treeUnchanged() const {
  for (size_t d = 0; d < levels_.size(); ++d) {
    const Level& lv = *levels_[d];
    const GrowArray<DocumentLayer*>& now = lv.layer->children;
    if (static_cast<size_t>(now.count) != lv.children.size()) return false;
    for (int i = 0; i < now.count; ++i) {
      if (now[i] != lv.children[static_cast<size_t>(i)]) return false;
    }
  }
  return true;
}

RenderCache::FocusLook RenderCache::lookOf(
    DocumentLayersManager& document, const DocumentLayersManager::DocumentParameters& parameters,
    const Key& key) const {
  FocusLook look;
  DocumentLayer* focus = key.focus;
  look.mode = focus->blendMode;
  look.opacity = focus->opacity;
  look.masked = focus->parentMasked;
  look.reference = focus->reference;
  look.visible = focus->visibilityInForce(layerRenderFrame(focus, key.frame));
  look.fxToChildren = focus->fxToChildren;
  look.bitmap = true;
  for (const MatrixOld& parent : levels_.back()->matrices) {
    bool bitmap = true;
    const std::vector<MatrixOld> list = FrameRenderer::imageMatrices(
        document, key.outWidth, key.outHeight, key.applyEffects, parameters,
        {key.frame, key.time}, focus, parent, &bitmap);
    look.bitmap = look.bitmap && bitmap;
    look.matrices.insert(look.matrices.end(), list.begin(), list.end());
  }
  return look;
}

void RenderCache::render(DocumentLayersManager& document,
                         const DocumentLayersManager::DocumentParameters& parameters,
                         IntImage* out, bool applyEffects, DocumentLayer::FrameParameters frame,
                         DocumentLayer* only) {
  if (only == &document.master) only = nullptr;
  const Key key = keyOf(document, parameters, *out, applyEffects, frame, only);
  const GrowArray<LayerSubstitute>& subs = document.previewSubstitutes;
  const bool hover = key.focus && subs.count == 1 && subs[0].replaced == key.focus;
  const bool usable = key.focus && key.focus != &document.master && out->data;
  if ((subs.count > 0 && !hover) || !usable) {
    // Nothing the cache keeps is used or changed; `out` no longer holds
    // what the cache made.
    ++fullRenders_;
    document.renderer().render(document, out, true, applyEffects, parameters, frame, only);
    changed_ = {0, 0, out->width, out->height};
    outHolds_ = false;
    return;
  }
  const bool sameKey = key == key_;
  if (!valid_ || pendingAll_ || !sameKey || !treeUnchanged()) {
    // A capture that failed is not tried again until something changes.
    const bool capture = !(refused_ && !pendingAll_ && sameKey);
    renderFromScratch(document, parameters, out, key, capture);
    // The branch the re-renders keep stays only within the bound.
    if (keptBranch_.data &&
        memoryBytes() > kMaxImages * imageBytes(out->width, out->height)) {
      keptBranch_ = IntImage();
      keptRect_ = PixelRect();
    }
  } else {
    if (out != outImage_ || out->data != outData_) outHolds_ = false;
    rerender(document, parameters, out, key, hover);
    document.lastRenderedFrame = frame.frame;
  }
  lastHover_ = hover;
  pendingAll_ = pendingFocus_ = pendingRect_ = false;
}

void RenderCache::renderFromScratch(DocumentLayersManager& document,
                                    const DocumentLayersManager::DocumentParameters& parameters,
                                    IntImage* out, const Key& key, bool capture) {
  ++fullRenders_;
  clear(true);
  key_ = key;
  changed_ = {0, 0, out->width, out->height};
  const DocumentLayer::FrameParameters frame{key.frame, key.time};
  if (!capture) {
    clear(false);
    document.renderer().render(document, out, true, key.applyEffects, parameters, frame,
                               key.only);
    return;
  }
  refused_ = false;
  const GrowArray<int> indices = getLayerIndexPath(&document.master, key.focus);
  std::vector<DocumentLayer*> path(1, &document.master);
  for (int i = 0; i < indices.count; ++i) path.push_back(path.back()->children[indices[i]]);
  for (size_t d = 0; d + 1 < path.size(); ++d) {
    levels_.emplace_back(new Level());
    Level& lv = *levels_.back();
    lv.layer = path[d];
    for (int i = 0; i < path[d]->children.count; ++i) lv.children.push_back(path[d]->children[i]);
  }
  // The branch image is held as well.
  const size_t limit = kMaxImages * imageBytes(out->width, out->height);
  Recorder recorder(*this, limit - imageBytes(out->width, out->height));
  recorder.path = path;
  document.renderer().render(document, out, true, key.applyEffects, parameters, frame, key.only,
                             false, &recorder);
  spares_.clear();
  const bool captured = finishCapture(recorder, *out);
  previous_.clear();
  std::vector<uint8_t>().swap(spareClasses_);
  if (!captured) {
    clear(false);
    refused_ = true;
    return;
  }
  valid_ = true;
  focus_ = key.focus;
  look_ = lookOf(document, parameters, key);
  outImage_ = out;
  outData_ = out->data;
  outHolds_ = true;
  // Whether an ancestor will need an image for its effects.
  const LayerRenderContext context = renderContextOf(parameters, key.applyEffects, frame);
  bool effects = false;
  for (const auto& lv : levels_) {
    effects = effects || (lv->layer->fxToChildren && layerEffectsRun(context, lv->layer));
  }
  if (effects && bytes_ + 2 * imageBytes(out->width, out->height) > limit) {
    clear(false);
    refused_ = true;
  }
}

bool RenderCache::finishCapture(Recorder& recorder, const IntImage& out) {
  if (recorder.failed || levels_.empty()) return false;
  const PixelRect whole{0, 0, out.width, out.height};
  for (size_t d = 0; d < levels_.size(); ++d) {
    Level& lv = *levels_[d];
    if (!lv.started || !lv.belowSeen || !lv.ended) return false;
    recorder.settle(d);
    // The class of each pixel (see the top of this file): the largest of
    // what the children above say there, raised into the table as each was
    // captured. A child in Darken, Lighten or Opacity Mask makes every pixel
    // at least fold (the largest is taken in any order).
    PixelRect k;
    for (const Sibling& s : lv.siblings) k = unite(k, s.image.rect);
    lv.classRect = intersect(k, whole);
    if (lv.underTransparent) {
      lv.classRect = whole;
      if (lv.classStride == 0 && !recorder.makeClassTable(lv, whole)) return false;
      const size_t w = static_cast<size_t>(lv.classStride);
      qb::parallelForRows(whole.y1, [&](int y) {
        uint8_t* row = lv.classes.data() + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) row[x] = row[x] > kFold ? row[x] : kFold;
      });
    }
  }
  if (bytes_ + imageBytes(out.width, out.height) > kMaxImages * imageBytes(out.width, out.height))
    return false;
  // Kept (0, 0, 0, 0) between renders.
  if (!branch_.data || branch_.width != out.width || branch_.height != out.height) {
    branch_ = freshImage(out.width, out.height);
    std::memset(branch_.data, 0, imageBytes(out.width, out.height));
  }
  return true;
}

bool RenderCache::effectsInBranchOrAbove(const Key& key) const {
  LayerRenderContext context;
  context.applyEffects = key.applyEffects;
  context.frame = {key.frame, key.time};
  for (const auto& lv : levels_) {
    if (layerEffectsRun(context, lv->layer)) return true;
  }
  const GrowArray<DocumentLayer*> subtree = collectLayerAndDescendants(key.focus);
  for (int i = 0; i < subtree.count; ++i) {
    if (layerEffectsRun(context, subtree[i])) return true;
  }
  return false;
}

bool RenderCache::regionOf(DocumentLayersManager& document,
                           const DocumentLayersManager::DocumentParameters& parameters,
                           const Key& key, const IntImage::Bounds& rect,
                           PixelRect* region) const {
  const FocusLook look = lookOf(document, parameters, key);
  if (!look.bitmap) return false;
  const double x0 = rect.x, y0 = rect.y;
  const double x1 = x0 + rect.width, y1 = y0 + rect.height;
  PixelRect box;
  for (const MatrixOld& m : look.matrices) {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int c = 0; c < 4; ++c) {
      const double x = corners[c][0], y = corners[c][1];
      const double X = double(m.m[0]) * x + double(m.m[4]) * y + double(m.m[12]);
      const double Y = double(m.m[1]) * x + double(m.m[5]) * y + double(m.m[13]);
      if (!std::isfinite(X) || !std::isfinite(Y)) return false;
      if (c == 0 || X < minX) minX = X;
      if (c == 0 || X > maxX) maxX = X;
      if (c == 0 || Y < minY) minY = Y;
      if (c == 0 || Y > maxY) maxY = Y;
    }
    // Widened by a pixel on each side, clamped before the conversion.
    auto clampTo = [](double v, int hi) {
      return static_cast<int32_t>(std::min<double>(std::max<double>(v, 0.0), hi));
    };
    const PixelRect r{clampTo(std::floor(minX) - 1.0, key.outWidth),
                      clampTo(std::floor(minY) - 1.0, key.outHeight),
                      clampTo(std::ceil(maxX) + 1.0, key.outWidth),
                      clampTo(std::ceil(maxY) + 1.0, key.outHeight)};
    if (!r.empty()) box = unite(box, r);
  }
  *region = box;
  return true;
}

// Columns x0 .. x1 - 1 of row y of a level, none of them fixed: dst holds
// below with the branch blended on, and takes each child above the branch in
// turn over the part of the segment its pixels of that row that are not
// transparent span (outside it the child is (0, 0, 0, 0), which changes
// nothing in its mode; pass pixels inside it are such pixels too); a child
// composited with Darken, Lighten or Opacity Mask over the whole segment,
// (0, 0, 0, 0) outside what it holds.
void RenderCache::foldSegment(const Level& lv, const std::vector<qb::BlendRowRGBA8>& siblingBlend,
                              int y, int x0, int x1, uint8_t* dst) {
  auto at = [&](int x) { return dst + 4 * (x - x0); };
  for (size_t k = 0; k < lv.siblings.size(); ++k) {
    const Sibling& sib = lv.siblings[k];
    const PixelRect& r = sib.image.rect;
    const bool rowInside = y >= r.y0 && y < r.y1;
    if (!changesUnderTransparent(sib.mode)) {
      if (!rowInside) continue;
      const Span& span = sib.spans[static_cast<size_t>(y - r.y0)];
      const int a0 = std::max(x0, span.x0), a1 = std::min(x1, span.x1);
      if (a0 >= a1) continue;
      // Only runs of groups holding a pixel of class fold: elsewhere the
      // child's pixels are transparent, or opaque at "Standard", which makes
      // the pixel fixed (the caller keeps the final's bytes there).
      const uint64_t* groups = sib.groupRow(y);
      const int gEnd = (a1 - 1 - r.x0) / 16 + 1;
      int g = (a0 - r.x0) / 16;
      auto nextOf = [&](int at, bool set) { return nextGroup(groups, at, gEnd, set); };
      while ((g = nextOf(g, true)) < gEnd) {
        const int runEnd = mergedRunEnd(nextOf, g, gEnd, kGroupGap);
        const int b0 = std::max(a0, r.x0 + 16 * g), b1 = std::min(a1, r.x0 + 16 * runEnd);
        siblingBlend[k](at(b0), sib.image.row(b0, y), b1 - b0);
        g = runEnd;
      }
      continue;
    }
    const int a0 = rowInside ? std::max(x0, r.x0) : x1;
    const int a1 = rowInside ? std::min(x1, r.x1) : x1;
    if (a0 < a1) siblingBlend[k](at(a0), sib.image.row(a0, y), a1 - a0);
    uint8_t* zeros = rowBuffer(2, x1 - x0);
    std::memset(zeros, 0, imageBytes(x1 - x0, 1));
    if (a0 >= a1) {
      siblingBlend[k](dst, zeros, x1 - x0);
      continue;
    }
    if (x0 < a0) siblingBlend[k](dst, zeros, a0 - x0);
    if (a1 < x1) siblingBlend[k](at(a1), zeros, x1 - a1);
  }
}

void RenderCache::rerender(DocumentLayersManager& document,
                           const DocumentLayersManager::DocumentParameters& parameters,
                           IntImage* out, const Key& key, bool hover) {
  const int W = key.outWidth, H = key.outHeight;
  const PixelRect whole{0, 0, W, H};
  const DocumentLayer::FrameParameters frame{key.frame, key.time};
  const LayerRenderContext context = renderContextOf(parameters, key.applyEffects, frame);
  const qb::KernelLevel kernels = qb::bestBlendKernelLevel();
  DocumentLayer* focus = key.focus;
  const int k = static_cast<int>(levels_.size());
  Level& focusLevel = *levels_.back();
  const bool visible = focus->visibilityInForce(layerRenderFrame(focus, key.frame));

  bool wholeBranch = pendingFocus_ || hover || lastHover_;
  PixelRect rows;  // the region form's rectangle
  if (!wholeBranch && pendingRect_) {
    if (!(lookOf(document, parameters, key) == look_) || effectsInBranchOrAbove(key) ||
        !regionOf(document, parameters, key, rect_, &rows)) {
      wholeBranch = true;
    }
  }
  const bool regionForm = !wholeBranch && pendingRect_ && !rows.empty();

  // The path child of the first level as the last render composited it.
  const PixelRect oldChild = focusLevel.childComposited ? focusLevel.childRect : PixelRect();
  const bool oldComposited = focusLevel.childComposited, oldMasked = focusLevel.childMasked;
  const int oldMode = focusLevel.childMode;
  // A branch blended (before or now) with a mode that changes the
  // destination under a transparent source: the whole level is redone.
  const bool underTransparent =
      wholeBranch && ((focusLevel.childComposited && changesUnderTransparent(focusLevel.childMode)) ||
                      (visible && changesUnderTransparent(focus->blendMode)));
  if (wholeBranch) {
    focusLevel.childComposited = visible;
    focusLevel.childMode = focus->blendMode;
    focusLevel.childMasked = visible && focus->parentMasked && focus != key.only;
    look_ = lookOf(document, parameters, key);
  }

  const DocumentLayer& master = *levels_.front()->layer;
  const bool masterEffects = master.fxToChildren && layerEffectsRun(context, &master);
  const qb::BlendRowRGBA8 blendMaster = qb::compositeRowRGBA8(kernels, master.blendMode);
  // After a change of the whole branch that changed most of the level, the
  // next one most likely does too: then the results are worked out in the
  // final itself and count as changed, and the output takes them, without
  // comparing (it would not pay). Every eighth such render compares anyway,
  // to find out whether that still holds.
  const bool direct = wholeBranch && !hover && branchChanges_ == kMostChanged &&
                      directRenders_ < kDirectRenders;
  directRenders_ = direct ? directRenders_ + 1 : 0;
  // The master's opacity and its mode onto the cleared output, for row y of
  // its finished image from column x0 on.
  // After any other change of the whole branch (a hover above all), most of
  // the branch's box often keeps its bytes: only the pixels that differ from
  // what the output holds are written, so that changedRect() (what the
  // canvas converts for the screen) shrinks to them.
  const bool narrow = wholeBranch && outHolds_;
  std::vector<Span> outChanges(narrow ? static_cast<size_t>(H) : 0);
  auto writeOut = [&](const uint8_t* finishedRow, int x0, int n, int y) {
    uint8_t* target = pixelAt(*out, x0, y);
    const bool compareOut = narrow && !direct;
    uint8_t* dst = compareOut ? rowBuffer(0, n) : target;
    finishOntoClearedRow(kernels, master.blendMode, blendMaster, master.opacity, finishedRow, dst,
                         rowBuffer(1, n), n);
    if (narrow && !compareOut) outChanges[static_cast<size_t>(y)] = {x0, x0 + n};
    int first = 0, last = 0;
    if (!compareOut || !differingPixels(dst, target, n, &first, &last)) return;
    std::memcpy(target + 4 * first, dst + 4 * first, imageBytes(last - first, 1));
    outChanges[static_cast<size_t>(y)] = {x0 + first, x0 + last};
  };
  // At the master, when no effect runs over its children, the output holds
  // what the master's final gives pixel by pixel: each changed row goes on to
  // the output as soon as it is done, and nothing else of it changes.
  auto toOutAt = [&](int j) { return j == 0 && outHolds_ && !masterEffects; };

  // Redoes the rows of region at level j, `source` being the image of the
  // path child as the level blends it (the branch at the first level, the
  // level below's final or its effects' result above). The row is worked out
  // aside and only the pixels whose bytes change are written into the final
  // (each goes to the output with toOut). Returns a rectangle holding every
  // changed pixel: one level up, nothing else can change.
  // At the first level, what becomes of the branch (branch_) and the kept
  // branch of the last render (keptBranch_) over region, row by row (kNone
  // elsewhere, and where no branch was drawn):
  //  - kDrop: nothing is kept; the branch is cleared.
  //  - kUpdate: the kept branch takes the branch's pixels, which are cleared.
  //  - kSwap: the kept branch is cleared: the two images change roles after.
  // With compare, the columns of a row from the first to the last pixel
  // where the two branches differ are all that is redone. With direct, every
  // result goes into the final without comparing.
  std::vector<Span> rowChanges(static_cast<size_t>(H));
  enum KeptBranch { kNone, kDrop, kUpdate, kSwap };
  auto foldLevel = [&](int j, const PixelRect& region, const IntImage& source, bool toOut,
                       KeptBranch kept, bool compare) -> PixelRect {
    if (region.empty()) return PixelRect();
    Level& lv = *levels_[static_cast<size_t>(j)];
    const bool firstLevel = j == k - 1;
    const DocumentLayer* childLayer = firstLevel ? focus : levels_[static_cast<size_t>(j) + 1]->layer;
    const float childOpacity = firstLevel ? 1.0f : childLayer->opacity;
    const qb::BlendRowRGBA8 blendChild = qb::compositeRowRGBA8(kernels, lv.childMode);
    std::vector<qb::BlendRowRGBA8> siblingBlend;
    for (const Sibling& s : lv.siblings) siblingBlend.push_back(qb::compositeRowRGBA8(kernels, s.mode));
    auto redo = [&](int y, int a0, int a1) -> Span {
      const int n = a1 - a0;
      const uint8_t* child = nullptr;
      if (lv.childComposited) {
        child = pixelAt(source, a0, y);
        if (!firstLevel || lv.childMasked) {
          uint8_t* copy = rowBuffer(1, n);
          std::memcpy(copy, child, imageBytes(n, 1));
          child = copy;
        }
        if (!firstLevel) {
          // The child's finished image: its opacity, then "Standard" onto
          // the cleared image its parent visits it into.
          opacityOntoClearedRow(kernels, rowBuffer(1, n), n, childOpacity);
        }
        if (lv.childMasked) {
          uint8_t* masked = rowBuffer(1, n);
          for (int x = a0; x < a1; ++x) {
            const bool keep = inside(lv.start.rect, x, y) && lv.start.row(x, y)[3] != 0;
            if (!keep) masked[4 * (x - a0) + 3] = 0;
          }
        }
      }
      uint8_t* work = rowBuffer(3, n);
      uint8_t* finalRow = pixelAt(lv.final, a0, y);
      int changedFrom = a1, changedTo = a0;
      // Columns x0 .. x1 - 1: below ((0, 0, 0, 0) outside what it holds),
      // the branch, then (with the row's classes) the children above, after
      // which the fixed pixels take the final's bytes again (nothing of the
      // branch reaches them); the pixels that differ from the final are
      // written into it (with direct, all of them).
      auto segment = [&](int x0, int x1, const uint8_t* classRow) {
        const bool fold = classRow != nullptr;
        uint8_t* held = finalRow + 4 * (x0 - a0);
        uint8_t* dst = direct && !fold ? held : work + 4 * (x0 - a0);
        const PixelRect b = intersect(lv.below.rect, {x0, y, x1, y + 1});
        if (b.empty()) {
          std::memset(dst, 0, imageBytes(x1 - x0, 1));
        } else {
          std::memset(dst, 0, imageBytes(b.x0 - x0, 1));
          std::memcpy(dst + 4 * (b.x0 - x0), lv.below.row(b.x0, y), imageBytes(b.x1 - b.x0, 1));
          std::memset(dst + 4 * (b.x1 - x0), 0, imageBytes(x1 - b.x1, 1));
        }
        if (child && !fold) blendChild(dst, child + 4 * (x0 - a0), x1 - x0);
        if (child && fold) {
          // Over the stretches that are not fixed (fixed pixels get the
          // final's bytes back below): stretches apart by fewer than
          // kFixedGap fixed pixels go together.
          auto nextOf = [&](int at, bool notFixed) {
            return nextClassChange(classRow, at, x1, !notFixed);
          };
          for (int from = x0; from < x1;) {
            const int to = mergedRunEnd(nextOf, from, x1, kFixedGap);
            blendChild(dst + 4 * (from - x0), child + 4 * (from - a0), to - from);
            from = nextOf(to, true);
          }
        }
        if (fold) {
          foldSegment(lv, siblingBlend, y, x0, x1, dst);
          // Fixed pixels keep the final's bytes.
          if (direct) {
            selectPixels(held, dst, classRow + x0, x1 - x0, false);
          } else {
            selectPixels(dst, held, classRow + x0, x1 - x0, true);
          }
        }
        if (direct) {
          changedFrom = std::min(changedFrom, x0);
          changedTo = std::max(changedTo, x1);
          return;
        }
        int first = 0, last = 0;
        if (!differingPixels(dst, held, x1 - x0, &first, &last)) return;
        std::memcpy(held + 4 * first, dst + 4 * first, imageBytes(last - first, 1));
        changedFrom = std::min(changedFrom, x0 + first);
        changedTo = std::max(changedTo, x0 + last);
      };
      const PixelRect& cr = lv.classRect;
      if (y < cr.y0 || y >= cr.y1) {
        // A row without classes is all pass.
        segment(a0, a1, nullptr);
      } else {
        // From the first to the last pixel that is not fixed (none beyond
        // the classes' columns), in one segment: the fixed pixels among them
        // are worked out too and then given back the final's bytes, which
        // costs less than a segment for each stretch between them.
        const uint8_t* classRow =
            lv.classes.data() + static_cast<size_t>(y) * static_cast<size_t>(lv.classStride);
        const int c0 = std::max(a0, cr.x0), c1 = std::min(a1, cr.x1);
        int x0 = a0, x1 = a1;
        if (c0 < c1) {
          if (x0 >= c0) x0 = nextClassChange(classRow, x0, c1, false);
          if (x0 >= c1) x0 = c1 < a1 ? c1 : a1;
          if (x1 <= c1) x1 = std::max(x0, lastNotFixedEnd(classRow, std::max(x0, c0), c1));
        }
        if (x0 < x1) segment(x0, x1, classRow);
      }
      return changedFrom < changedTo ? Span{changedFrom, changedTo} : Span();
    };
    qb::parallelForRows(region.y1 - region.y0, [&](int i) {
      const int y = region.y0 + i;
      const int n = region.x1 - region.x0;
      int a0 = region.x0, a1 = region.x1;
      uint8_t* now = kept != kNone ? pixelAt(branch_, region.x0, y) : nullptr;
      uint8_t* was = kept == kUpdate || kept == kSwap ? pixelAt(keptBranch_, region.x0, y) : nullptr;
      int first = 0, last = 0;
      if (compare) {
        if (differingPixels(now, was, n, &first, &last)) {
          a0 = region.x0 + first;
          a1 = region.x0 + last;
        } else {
          a1 = a0;
        }
      }
      if (kept == kUpdate && a0 < a1) {
        std::memcpy(was + 4 * (a0 - region.x0), now + 4 * (a0 - region.x0), imageBytes(a1 - a0, 1));
      }
      // The rows are used: cleared while they are in cache.
      if (kept == kSwap) std::memset(was, 0, imageBytes(n, 1));
      const Span changed = a0 < a1 ? redo(y, a0, a1) : Span();
      if (kept == kDrop || kept == kUpdate) std::memset(now, 0, imageBytes(n, 1));
      rowChanges[static_cast<size_t>(y)] = changed;
      if (toOut && changed.x0 < changed.x1) {
        writeOut(pixelAt(lv.final, changed.x0, y), changed.x0, changed.x1 - changed.x0, y);
      }
    });
    PixelRect changed;
    for (int y = region.y0; y < region.y1; ++y) {
      const Span& c = rowChanges[static_cast<size_t>(y)];
      if (c.x1 > c.x0) changed = unite(changed, {c.x0, y, c.x1, y + 1});
    }
    return changed;
  };

  // `reach` holds what the change can reach (the region form's rectangle
  // carried up); `region` the pixels of the level last redone whose bytes
  // changed.
  PixelRect reach, region;
  if (visible && (wholeBranch || regionForm)) {
    // The branch of the last render, kept, tells which columns of a row can
    // change at all: the level's result at a pixel depends only on below,
    // the children above (unchanged), the branch and how it is blended. It
    // is kept while one more output-size image stays within the bound, and
    // used when it is the last render's branch (no render from scratch
    // since, none that drew the branch without keeping it) and the branch
    // is blended as it was. After a change of the whole branch, the image
    // the branch was drawn into (exact everywhere) becomes the kept one, and
    // the kept one, cleared as it is compared, the next image to draw into;
    // the region form draws only some rows, and the kept branch takes them.
    // A change of the whole branch keeps it for a hover preview (drawn again
    // and again, mostly as it was) and after a compared change that left at
    // least three quarters of the level as it was; after one that changed
    // more (a move, a new opacity), or before any, keeping is not known to
    // pay.
    const size_t image = imageBytes(W, H);
    const size_t held = bytes_ + image + (effectsScratch_.data ? image : 0);
    const bool fits = held + image <= kMaxImages * image;
    const bool keptUsable = keptValid_ && keptRenders_ == fullRenders_ && keptBranch_.data &&
                            keptBranch_.width == W && keptBranch_.height == H;
    // Whether the kept branch is the last render's, blended as now.
    const bool usable = keptUsable && oldComposited && oldMode == focus->blendMode &&
                        oldMasked == focusLevel.childMasked;
    // The region form draws only some rows: it cannot make a kept branch.
    const bool keep = fits && (wholeBranch ? hover || branchChanges_ == kFewChanged : usable);
    const bool compare = keep && usable;
    if (!fits) {
      keptBranch_ = IntImage();
      keptRect_ = PixelRect();
    } else if (keep && (!keptBranch_.data || keptBranch_.width != W || keptBranch_.height != H)) {
      keptBranch_ = freshImage(W, H);
      keptRect_ = whole;
    }
    // Not kept now, the image stays for a later render (it holds nothing but
    // (0, 0, 0, 0) outside keptRect_).
    const KeptBranch kept = !keep ? kDrop : wholeBranch ? kSwap : kUpdate;

    const RenderRegion written =
        document.renderer().renderBranch(document, &branch_, true, key.applyEffects, parameters,
                                         frame, key.only, focus, k, focusLevel.matrices,
                                         regionForm ? &rows : nullptr);
    // Outside what the branch covered before and covers now, it is (0, 0, 0,
    // 0) in both renders: only the pixels of both rectangles can change
    // (every pixel when the mode changes the destination under transparent
    // pixels).
    const PixelRect drawn = intersect(written.bounds(), whole);
    reach = !wholeBranch ? rows : underTransparent ? whole : unite(oldChild, drawn);
    region = foldLevel(k - 1, reach, branch_, toOutAt(k - 1), kept, compare);
    if (wholeBranch && !direct) {
      int64_t redone = 0;
      for (int y = std::max(reach.y0, 0); y < reach.y1; ++y) {
        const Span& c = rowChanges[static_cast<size_t>(y)];
        redone += c.x1 - c.x0;
      }
      const int64_t area = int64_t(reach.x1 - reach.x0) * int64_t(reach.y1 - reach.y0);
      // Comparing pays only when it spares most of the work: a quarter of
      // the level redone already costs more with the comparisons than
      // without them.
      branchChanges_ = 4 * redone <= area ? kFewChanged : kMostChanged;
    }
    auto clearOutside = [&](IntImage& target, const PixelRect& r) {
      const PixelRect c = intersect(r, whole);
      if (c.empty() || (c.x0 >= reach.x0 && c.x1 <= reach.x1 && c.y0 >= reach.y0 && c.y1 <= reach.y1))
        return;
      qb::parallelForRows(c.y1 - c.y0, [&](int i) {
        std::memset(pixelAt(target, c.x0, c.y0 + i), 0, imageBytes(c.x1 - c.x0, 1));
      });
    };
    if (kept == kSwap) {
      // The branch is kept as drawn: the image cleared over reach (and the
      // rest of what it held) is the next one to draw into.
      clearOutside(keptBranch_, keptRect_);
      std::swap(branch_, keptBranch_);
      keptRect_ = drawn;
    } else {
      // The branch goes back to (0, 0, 0, 0) where the fold did not clear it.
      for (const PixelRect& w : written.rects()) clearOutside(branch_, w);
      if (keep) keptRect_ = unite(keptRect_, reach);
    }
    focusLevel.childRect = wholeBranch ? drawn : unite(focusLevel.childRect, rows);
    keptValid_ = keep;
    keptRenders_ = fullRenders_;
  } else {
    // Nothing of the focus is drawn.
    if (wholeBranch || regionForm) keptValid_ = false;
    reach = !wholeBranch ? rows : underTransparent ? whole : oldChild;
    region = foldLevel(k - 1, reach, branch_, toOutAt(k - 1), kNone, false);
    if (wholeBranch) focusLevel.childRect = PixelRect();
  }

  // Level by level up to the master. `finished` is the image of the child on
  // the path as its parent blends it: each level's final (or its effects'
  // result).
  const IntImage* finished = &focusLevel.final;
  for (int j = k - 1; j >= 0; --j) {
    Level& lv = *levels_[static_cast<size_t>(j)];
    if (j < k - 1) region = foldLevel(j, region, *finished, toOutAt(j), kNone, false);
    // Effects over the layer and its children run on its whole image; every
    // level above is then redone whole.
    finished = &lv.final;
    const bool needed = !region.empty() || (j == 0 && !outHolds_);
    if (needed && lv.layer->fxToChildren && layerEffectsRun(context, lv.layer)) {
      effectsScratch_ = lv.final;
      applyLayerEffects(context, &effectsScratch_, lv.layer);
      finished = &effectsScratch_;
      region = whole;
      reach = whole;
    }
  }

  const PixelRect outRect = outHolds_ ? region : whole;
  if (!toOutAt(0) && !outRect.empty()) {
    const int n = outRect.x1 - outRect.x0;
    const IntImage& source = *finished;
    qb::parallelForRows(outRect.y1 - outRect.y0, [&](int i) {
      const int y = outRect.y0 + i;
      writeOut(pixelAt(source, outRect.x0, y), outRect.x0, n, y);
    });
  }
  changed_ = outHolds_ ? reach : whole;
  if (narrow) {
    changed_ = PixelRect();
    for (int y = 0; y < H; ++y) {
      const Span& c = outChanges[static_cast<size_t>(y)];
      if (c.x1 > c.x0) changed_ = unite(changed_, {c.x0, y, c.x1, y + 1});
    }
  }
  outImage_ = out;
  outData_ = out->data;
  outHolds_ = true;
}
