#include "std_core/IntImage.h"
#include "std_core/ContentBounds.h"
#include "std_core/IntImageBlockCopy.h"

#include "platform/ParallelFor.h"

#include <QImage>
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "std_core/AlphaScale.h"
#include "std_core/ImageLimits.h"
#include "std_core/QbAssert.h"

namespace {

// ---- the wide pixel -------------------------------------------------------
// An 8-bit sample v widens to v x 257 (the byte in both halves, so 255 gives
// 65535) and a wide value narrows to its high byte, without rounding.

inline uint16_t widen(uint8_t v) { return static_cast<uint16_t>(v * 257); }
inline uint16_t widen(uint16_t v) { return v; }

template <typename T>
inline T narrow(uint16_t v);
template <>
inline uint8_t narrow<uint8_t>(uint16_t v) {
  return static_cast<uint8_t>(v >> 8);
}
template <>
inline uint16_t narrow<uint16_t>(uint16_t v) {
  return v;
}

// n pixels of C samples -> n wide RGBA pixels. Grey reads as R = G = B, a
// pixel without alpha as opaque.
template <typename T, int C>
void readWide(const T* s, int n, uint16_t* w) {
  for (int i = 0; i < n; ++i, s += C, w += 4) {
    if constexpr (C == 4) {
      w[0] = widen(s[0]);
      w[1] = widen(s[1]);
      w[2] = widen(s[2]);
      w[3] = widen(s[3]);
    } else if constexpr (C == 3) {
      w[0] = widen(s[0]);
      w[1] = widen(s[1]);
      w[2] = widen(s[2]);
      w[3] = 65535;
    } else {
      const uint16_t g = widen(s[0]);
      w[0] = g;
      w[1] = g;
      w[2] = g;
      w[3] = 65535;
    }
  }
}

// n wide RGBA pixels -> n pixels of C samples. Grey keeps R, RGB drops alpha.
template <typename T, int C>
void writeWide(const uint16_t* w, int n, T* d) {
  for (int i = 0; i < n; ++i, d += C, w += 4) {
    d[0] = narrow<T>(w[0]);
    if constexpr (C >= 3) {
      d[1] = narrow<T>(w[1]);
      d[2] = narrow<T>(w[2]);
    }
    if constexpr (C == 4) d[3] = narrow<T>(w[3]);
  }
}

template <typename T>
void readWideSamples(const T* s, int channels, int n, uint16_t* w) {
  switch (channels) {
    case 4: readWide<T, 4>(s, n, w); break;
    case 1: readWide<T, 1>(s, n, w); break;
    default: readWide<T, 3>(s, n, w); break;
  }
}

template <typename T>
void writeWideSamples(const uint16_t* w, int channels, int n, T* d) {
  switch (channels) {
    case 4: writeWide<T, 4>(w, n, d); break;
    case 1: writeWide<T, 1>(w, n, d); break;
    default: writeWide<T, 3>(w, n, d); break;
  }
}

// Pixels converted per step when a row goes through the wide pixel; the wide
// buffer lives on the stack of the row task.
constexpr int kWideChunk = 256;

// A floating-point sample value stored by truncation toward zero. Going through
// int32 keeps out-of-range callers' values from being undefined behaviour.
template <typename T>
inline T truncSample(double v) {
  return static_cast<T>(static_cast<int32_t>(v));
}

// Every pixel gets the first N of its C samples set to v[0..N-1]. A whole-pixel
// fill writes the first row and copies it into the others.
template <typename T, int C, int N>
void fillRows(T* samples, int width, int height, const T (&v)[4]) {
  const size_t rowSamples = static_cast<size_t>(width) * C;
  auto fillRow = [&](T* p) {
    for (int x = 0; x < width; ++x, p += C) {
      for (int k = 0; k < N; ++k) p[k] = v[k];
    }
  };
  if constexpr (N == C) {
    fillRow(samples);
    qb::parallelForRows(height - 1, [&](int y) {
      std::memcpy(samples + static_cast<size_t>(y + 1) * rowSamples, samples,
                  rowSamples * sizeof(T));
    });
  } else {
    qb::parallelForRows(height, [&](int y) { fillRow(samples + static_cast<size_t>(y) * rowSamples); });
  }
}

template <typename T>
void fillSamples(T* samples, int width, int height, int channels, int n, const T (&v)[4]) {
  if (channels == 4 && n == 4) {
    fillRows<T, 4, 4>(samples, width, height, v);
  } else if (channels == 4) {
    fillRows<T, 4, 3>(samples, width, height, v);
  } else if (channels == 1) {
    fillRows<T, 1, 1>(samples, width, height, v);
  } else {
    fillRows<T, 3, 3>(samples, width, height, v);
  }
}

// Alpha sample of every pixel of a 4-channel image becomes trunc(factor x
// alpha) in single precision, clamped to 0..M (a NaN product stores 0).
template <typename T>
void multiplyAlphaRows(T* samples, int width, int height, float factor) {
  const size_t rowSamples = static_cast<size_t>(width) * 4;
  qb::parallelForRows(height, [&](int y) {
    T* p = samples + static_cast<size_t>(y) * rowSamples + 3;
    for (int x = 0; x < width; ++x, p += 4) *p = qb::scaledAlpha(*p, factor);
  });
}

// The alpha samples of the pixels held by one 64-bit word of RGBA samples of
// type T (two 8-bit pixels or one 16-bit pixel), as a mask built byte by byte
// so that it does not depend on the byte order.
template <typename T>
uint64_t alphaWordMask() {
  uint8_t bytes[8] = {};
  for (size_t i = 0; i < 8; ++i)
    if ((i / sizeof(T)) % 4 == 3) bytes[i] = 0xFF;
  uint64_t mask;
  std::memcpy(&mask, bytes, 8);
  return mask;
}

// Finds visible pixels (alpha above 0) in one row, several at a time.
template <typename T>
class AlphaRowScan {
 public:
  // stride: pixels from one row to the next.
  AlphaRowScan(const T* samples, int stride)
      : samples_(samples),
        stride_(stride),
        mask_(_mm_set1_epi64x(static_cast<long long>(alphaWordMask<T>()))) {}

  // The first visible pixel of row y at or after `from` and before `to`; `to`
  // when there is none.
  int first(int y, int from, int to) const {
    const T* row = rowOf(y);
    int x = from;
    while (x + kStep <= to && !visible(row, x)) x += kStep;
    while (x < to && row[static_cast<size_t>(x) * 4 + 3] == 0) ++x;
    return x;
  }
  // The last visible pixel of row y before `to` and at or after `from`;
  // from - 1 when there is none.
  int last(int y, int from, int to) const {
    const T* row = rowOf(y);
    int end = to;  // one past the pixel looked for
    while (end - kStep >= from && !visible(row, end - kStep)) end -= kStep;
    while (end > from && row[static_cast<size_t>(end - 1) * 4 + 3] == 0) --end;
    return end - 1;
  }

 private:
  // A step reads 64 bytes, a cache line's worth, in four 16-byte vectors.
  static constexpr int kStep = 8 * static_cast<int>(8 / (4 * sizeof(T)));

  const T* rowOf(int y) const { return samples_ + static_cast<size_t>(y) * stride_ * 4; }
  bool visible(const T* row, int x) const {  // pixels x .. x + kStep - 1
    const __m128i* p = reinterpret_cast<const __m128i*>(row + static_cast<size_t>(x) * 4);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    const __m128i zero = _mm_cmpeq_epi8(_mm_and_si128(any, mask_), _mm_setzero_si128());
    return _mm_movemask_epi8(zero) != 0xFFFF;
  }

  const T* samples_;
  int stride_;
  __m128i mask_;
};

// The content box. The first and last rows with a visible pixel are found
// from each end at the same time (one task from the top, one from the
// bottom, so that two threads read at once without waiting for each other
// band after band), a band of rows at a time (the rows of a band in
// parallel when more threads are free), each row scanned from the left up
// to its first visible pixel and from the right down to its last. The two
// take bands from a shared range of rows not yet read, so no row is read
// twice; a task stops at its first band holding a visible row (the other
// then reads on until it finds one or no row is left). Between the two a
// row can only widen the box: it is scanned from the left up to the box's
// left edge and from the right down to its right edge as known so far, so
// the inside of the box is not read.
//
// samples is the top-left pixel of the region scanned, stride the width of
// the image holding it in pixels; the box is relative to that pixel.
template <typename T>
IntImage::Bounds alphaBounds(const T* samples, int stride, int width, int height) {
  const AlphaRowScan<T> scan(samples, stride);
  constexpr int band = 64;
  // What one end's task found: the first and last visible rows of the band
  // where it stopped (-1: none) and the columns of the rows it read.
  struct EndScan {
    std::vector<int> rowMin = std::vector<int>(static_cast<size_t>(band));
    std::vector<int> rowMax = std::vector<int>(static_cast<size_t>(band));
    int first = -1, last = -1;
    int minX = 0, maxX = -1;
  };
  std::mutex claim;
  int top = 0, bottom = height;  // rows top .. bottom - 1 are not taken yet
  // Rows y0 .. y0 + n - 1 in full: their first and last visible rows into
  // end (when there is one), and the box widened.
  auto fullRows = [&](EndScan& end, int y0, int n) {
    qb::parallelForRows(n, [&](int i) {
      const int lo = scan.first(y0 + i, 0, width);
      end.rowMin[size_t(i)] = lo;
      end.rowMax[size_t(i)] = lo < width ? scan.last(y0 + i, lo, width) : -1;
    });
    for (int i = 0; i < n; ++i) {
      if (end.rowMax[size_t(i)] < 0) continue;
      end.minX = std::min(end.minX, end.rowMin[size_t(i)]);
      end.maxX = std::max(end.maxX, end.rowMax[size_t(i)]);
      if (end.first < 0) end.first = y0 + i;
      end.last = y0 + i;
    }
  };
  auto scanFrom = [&](EndScan& end, bool fromTop) {
    end.minX = width;
    while (end.first < 0) {
      int y0 = 0, n = 0;
      {
        std::lock_guard<std::mutex> lock(claim);
        n = std::min(band, bottom - top);
        if (n <= 0) return;
        if (fromTop) {
          y0 = top;
          top += n;
        } else {
          bottom -= n;
          y0 = bottom;
        }
      }
      fullRows(end, y0, n);
    }
  };
  EndScan fromTop, fromBottom;
  {
    qb::TaskGroup tasks;
    tasks.run([&] { scanFrom(fromBottom, false); });
    scanFrom(fromTop, true);
    tasks.wait();
  }
  // A task that found nothing read every row up to the other's band, so the
  // other's band holds both the first and the last visible row.
  if (fromTop.first < 0 && fromBottom.first < 0) return {};
  const int minY = fromTop.first >= 0 ? fromTop.first : fromBottom.first;
  const int maxY = fromBottom.last >= 0 ? fromBottom.last : fromTop.last;
  int minX = std::min(fromTop.minX, fromBottom.minX);
  int maxX = std::max(fromTop.maxX, fromBottom.maxX);
  // Rows top .. bottom - 1 lie between visible rows: only pixels outside the
  // box so far can widen it.
  if (bottom > top) {
    const int seedMin = minX, seedMax = maxX;
    std::atomic<int> left{seedMin}, right{seedMax};
    qb::parallelForRows(bottom - top, [&](int i) {
      const int y = top + i;
      const int lo = scan.first(y, 0, left.load(std::memory_order_relaxed));
      if (lo < seedMin) {
        int seen = left.load(std::memory_order_relaxed);
        while (lo < seen && !left.compare_exchange_weak(seen, lo, std::memory_order_relaxed)) {}
      }
      const int hi = scan.last(y, right.load(std::memory_order_relaxed) + 1, width);
      if (hi > seedMax) {
        int seen = right.load(std::memory_order_relaxed);
        while (hi > seen && !right.compare_exchange_weak(seen, hi, std::memory_order_relaxed)) {}
      }
    });
    minX = left.load();
    maxX = right.load();
  }
  return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

inline uint32_t argbWord(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// QImage formats whose pixels are 32-bit (A << 24) | (R << 16) | (G << 8) | B words.
bool holdsArgbWords(QImage::Format f) {
  return f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

// One image row as ARGB words: 16-bit samples give their high bytes, grey gives
// R = G = B and a format without alpha A = 255.
template <typename T, int C>
void rowToArgb(const T* s, int width, uint32_t* out) {
  for (int x = 0; x < width; ++x, s += C) {
    const uint32_t r = narrow<uint8_t>(widen(s[0]));
    if constexpr (C == 1) {
      out[x] = argbWord(r, r, r, 255);
    } else {
      const uint32_t g = narrow<uint8_t>(widen(s[1]));
      const uint32_t b = narrow<uint8_t>(widen(s[2]));
      const uint32_t a = C == 4 ? narrow<uint8_t>(widen(s[3])) : 255u;
      out[x] = argbWord(r, g, b, a);
    }
  }
}

// Straight RGBA bytes to ARGB words (B, G, R, A in memory): red and blue
// trade places in each 32-bit pixel, four pixels at a time.
void rgba8RowToArgb(const uint8_t* s, int width, uint32_t* out) {
  int x = 0;
  const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  for (; x + 4 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(x) * 4));
    const __m128i ga = _mm_and_si128(v, greenAlpha);
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 16), low);
    const __m128i red = _mm_slli_epi32(_mm_and_si128(v, low), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(ga, _mm_or_si128(blue, red)));
  }
  for (; x < width; ++x) {
    const uint8_t* p = s + size_t(x) * 4;
    out[x] = argbWord(p[0], p[1], p[2], p[3]);
  }
}

// Rows of the image from (sx, sy), w x h pixels, into the ARGB rows of bits
// from (dx, dy). Rows in parallel.
template <typename T, int C>
void imageToArgb(const IntImage& image, int sx, int sy, int w, int h, uchar* bits,
                 qsizetype bytesPerLine, int dx, int dy) {
  const T* samples = reinterpret_cast<const T*>(image.data);
  const size_t rowSamples = static_cast<size_t>(image.width) * C;
  qb::parallelForRows(h, [&](int row) {
    const T* from = samples + static_cast<size_t>(sy + row) * rowSamples + static_cast<size_t>(sx) * C;
    uint32_t* to = reinterpret_cast<uint32_t*>(bits + static_cast<qsizetype>(dy + row) * bytesPerLine) + dx;
    if constexpr (sizeof(T) == 1 && C == 4) {
      rgba8RowToArgb(from, w, to);
    } else {
      rowToArgb<T, C>(from, w, to);
    }
  });
}

// The setPixel rule for a row of ARGB words: C samples stored, 16-bit as b x 257.
template <typename T, int C>
void argbToRow(const uint32_t* in, int width, T* d) {
  for (int x = 0; x < width; ++x, d += C) {
    const uint32_t p = in[x];
    const uint8_t rgba[4] = {static_cast<uint8_t>((p >> 16) & 255),
                             static_cast<uint8_t>((p >> 8) & 255), static_cast<uint8_t>(p & 255),
                             static_cast<uint8_t>(p >> 24)};
    for (int k = 0; k < C; ++k) d[k] = sizeof(T) == 1 ? rgba[k] : static_cast<T>(rgba[k] * 257);
  }
}

template <typename T>
void argbToImage(IntImage& image, const QImage& qimage) {
  T* samples = reinterpret_cast<T*>(image.data);
  const size_t rowSamples = static_cast<size_t>(image.width) * image.channels;
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(qimage.constScanLine(y));
    T* d = samples + static_cast<size_t>(y) * rowSamples;
    switch (image.channels) {
      case 4: argbToRow<T, 4>(in, image.width, d); break;
      case 1: argbToRow<T, 1>(in, image.width, d); break;
      default: argbToRow<T, 3>(in, image.width, d); break;
    }
  }
}

}  // namespace

// ---- construction and reshaping -------------------------------------------

IntImage::IntImage(int w, int h, int format, int depth) { create(w, h, format, depth); }

IntImage::IntImage(const IntImage& other) {
  setShape(other.width, other.height, other.pixelFormat, other.bitDepth);
  allocate();
  if (data && other.data) std::memcpy(data, other.data, byteCount());
}

IntImage::IntImage(IntImage&& other) noexcept
    : width(other.width),
      height(other.height),
      channels(other.channels),
      colorChannels(other.colorChannels),
      data(std::exchange(other.data, nullptr)),
      bitDepth(other.bitDepth),
      pixelFormat(other.pixelFormat) {
  other.width = 0;
  other.height = 0;
}

IntImage::~IntImage() { releaseBuffer(); }

IntImage& IntImage::operator=(const IntImage& other) {
  if (&other == this) return *this;
  if (width != other.width || height != other.height || bitDepth != other.bitDepth ||
      pixelFormat != other.pixelFormat) {
    releaseBuffer();
    setShape(other.width, other.height, other.pixelFormat, other.bitDepth);
    allocate();
  }
  if (data && other.data) std::memcpy(data, other.data, byteCount());
  return *this;
}

IntImage& IntImage::operator=(IntImage&& other) noexcept {
  if (&other == this) return *this;
  releaseBuffer();
  width = std::exchange(other.width, 0);
  height = std::exchange(other.height, 0);
  channels = other.channels;
  colorChannels = other.colorChannels;
  data = std::exchange(other.data, nullptr);
  bitDepth = other.bitDepth;
  pixelFormat = other.pixelFormat;
  return *this;
}

void IntImage::setShape(int w, int h, int format, int depth) {
  width = w;
  height = h;
  pixelFormat = format;
  bitDepth = depth;
  channels = format == INT_IMG_RGBA ? 4 : (format == INT_IMG_MONO ? 1 : 3);
  colorChannels = format == INT_IMG_MONO ? 1 : 3;
}

size_t IntImage::byteCount() const {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels) *
         (bitDepth == INT_IMG_16 ? 2u : 1u);
}

// Allocates the buffer for the current shape. A size beyond the project-wide
// limit, or one the allocator cannot satisfy, throws std::bad_alloc and leaves
// the image empty (0 x 0, no buffer).
void IntImage::allocate() {
  data = nullptr;
  if (width < 1 || height < 1 || (bitDepth != INT_IMG_8 && bitDepth != INT_IMG_16)) return;
  if (!imageSizeAllowed(width, height)) {
    width = 0;
    height = 0;
    throw std::bad_alloc();
  }
  try {
    data = static_cast<uint8_t*>(::operator new(byteCount()));
  } catch (...) {
    width = 0;
    height = 0;
    throw;
  }
}

void IntImage::releaseBuffer() {
  ::operator delete(data);
  data = nullptr;
}

void IntImage::create(int w, int h, int format, int depth) {
  QB_DEBUG_ASSERT(data == nullptr);
  setShape(w, h, format, depth);
  allocate();
}

void IntImage::recreate(int w, int h, int format, int depth) {
  if (w == width && h == height && format == pixelFormat && depth == bitDepth) return;
  releaseBuffer();
  create(w, h, format, depth);
}

void IntImage::resize(int w, int h) {
  if (w == width && h == height) return;
  releaseBuffer();
  create(w, h, pixelFormat, bitDepth);
}

void IntImage::freePixels() {
  releaseBuffer();
  width = 0;
  height = 0;
}

// ---- conversion -------------------------------------------------------------

void IntImage::getRowWide(int x, int y, int count, uint16_t* wide) const {
  if (!data || count < 1) return;
  const size_t o = sampleOffset(x, y);
  if (bitDepth == INT_IMG_8) {
    readWideSamples(data + o, channels, count, wide);
  } else {
    readWideSamples(data16() + o, channels, count, wide);
  }
}

void IntImage::setRowWide(int x, int y, int count, const uint16_t* wide) {
  if (!data || count < 1) return;
  const size_t o = sampleOffset(x, y);
  if (bitDepth == INT_IMG_8) {
    writeWideSamples(wide, channels, count, data + o);
  } else {
    writeWideSamples(wide, channels, count, data16() + o);
  }
}

void IntImage::copyFrom(const IntImage& src, bool useSourceFormat, bool useSourceDepth) {
  if (&src == this) return;
  const int format = useSourceFormat ? src.pixelFormat : pixelFormat;
  const int depth = useSourceDepth ? src.bitDepth : bitDepth;
  if (width != src.width || height != src.height || format != pixelFormat || depth != bitDepth) {
    releaseBuffer();
    create(src.width, src.height, format, depth);
  }
  if (!data || !src.data) return;

  if (bitDepth == src.bitDepth && channels == src.channels) {
    // Same samples: each row is one block copy.
    const size_t rowBytes = byteCount() / static_cast<size_t>(height);
    qb::parallelForRows(height, [&](int y) {
      const size_t o = static_cast<size_t>(y) * rowBytes;
      std::memcpy(data + o, src.data + o, rowBytes);
    });
    return;
  }
  // Anything else goes through the wide pixel; at equal depths that leaves the
  // values unscaled (v x 257 narrows back to v).
  qb::parallelForRows(height, [&](int y) {
    uint16_t wide[kWideChunk * 4];
    for (int x = 0; x < width; x += kWideChunk) {
      const int n = std::min(kWideChunk, width - x);
      src.getRowWide(x, y, n, wide);
      setRowWide(x, y, n, wide);
    }
  });
}

// ---- pixels -------------------------------------------------------------------

void IntImage::setPixel(int x, int y, const uint8_t rgba[4]) {
  if (!data) return;
  QB_DEBUG_ASSERT(x >= 0 && x < width && y >= 0 && y < height);
  const size_t o = sampleOffset(x, y);
  if (bitDepth == INT_IMG_8) {
    for (int k = 0; k < channels; ++k) data[o + k] = rgba[k];
  } else {
    // b x 257.0f is exact in single precision.
    uint16_t* p = data16() + o;
    for (int k = 0; k < channels; ++k) p[k] = static_cast<uint16_t>(rgba[k] * 257.0f);
  }
}

void IntImage::fill(const DoubleColor& color, bool colorChannelsOnly) {
  if (!data) return;
  const int n = colorChannelsOnly ? colorChannels : channels;
  const double c[4] = {color.r, color.g, color.b, color.a};
  if (bitDepth == INT_IMG_8) {
    uint8_t v[4] = {};
    for (int k = 0; k < n; ++k) v[k] = truncSample<uint8_t>(c[k] * 255.0);
    fillSamples(data, width, height, channels, n, v);
  } else {
    uint16_t v[4] = {};
    for (int k = 0; k < n; ++k) v[k] = truncSample<uint16_t>(c[k] * 65535.0);
    fillSamples(data16(), width, height, channels, n, v);
  }
}

void IntImage::clearAlpha() {
  if (!data || channels != 4) return;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (bitDepth == INT_IMG_8) {
    for (size_t i = 0; i < pixels; ++i) data[i * 4 + 3] = 0;
  } else {
    uint16_t* p = data16();
    for (size_t i = 0; i < pixels; ++i) p[i * 4 + 3] = 0;
  }
}

void IntImage::multiplyAlpha(float factor) {
  if (!data || channels != 4) return;
  if (bitDepth == INT_IMG_8) {
    multiplyAlphaRows(data, width, height, factor);
  } else {
    multiplyAlphaRows(data16(), width, height, factor);
  }
}

// Per pixel, read wide: a = alpha x (1/65535) in single precision, each colour
// value becomes trunc(a x value), written back wide. Without alpha a is
// exactly 1 (65535 x 1.5259022e-5f == 1.0f) and nothing changes, so only
// four-channel images are visited.
void IntImage::premultiplyAlpha() {
  if (!data || channels != 4) return;
  qb::parallelForRows(height, [&](int y) {
    uint16_t wide[kWideChunk * 4];
    for (int x = 0; x < width; x += kWideChunk) {
      const int n = std::min(kWideChunk, width - x);
      getRowWide(x, y, n, wide);
      for (int i = 0; i < n; ++i) {
        uint16_t* p = wide + i * 4;
        const float a = static_cast<float>(p[3]) * 1.5259022e-5f;
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint16_t>(a * static_cast<float>(p[k]));
      }
      setRowWide(x, y, n, wide);
    }
  });
}

IntImage::Bounds IntImage::getContentBounds() const {
  if (width < 1 || height < 1) return {};
  if (channels != 4) return {0, 0, width, height};
  if (!data) return {};
  if (bitDepth == INT_IMG_8) return alphaBounds(data, width, width, height);
  return alphaBounds(data16(), width, width, height);
}

IntImage::Bounds getContentBoundsIn(const IntImage& image, const IntImage::Bounds& rect) {
  const int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(rect.x) + rect.width, image.width);
  const int64_t y1 = std::min<int64_t>(int64_t(rect.y) + rect.height, image.height);
  if (x1 <= x0 || y1 <= y0) return {};
  const int w = int(x1 - x0), h = int(y1 - y0);
  if (image.channels != 4) return {int(x0), int(y0), w, h};
  if (!image.data) return {};
  const size_t first = image.sampleOffset(int(x0), int(y0));
  IntImage::Bounds b =
      image.bitDepth == IntImage::INT_IMG_8
          ? alphaBounds(image.data + first, image.width, w, h)
          : alphaBounds(image.data16() + first, image.width, w, h);
  if (b.width < 1) return {};
  b.x += int(x0);
  b.y += int(y0);
  return b;
}

// ---- QImage exchange --------------------------------------------------------

void copyToQImage(QImage& qimage, const IntImage& image) {
  const int w = std::max(image.width, 0);
  const int h = std::max(image.height, 0);
  if (!holdsArgbWords(qimage.format())) {
    qimage = QImage(w, h, QImage::Format_ARGB32);
  } else if (qimage.width() != w || qimage.height() != h) {
    qimage = QImage(w, h, qimage.format());
  }
  copyToQImage(qimage, image, 0, 0);
}

void copyToQImage(QImage& qimage, const IntImage& image, int x, int y) {
  if (!image.data || qimage.isNull() || !holdsArgbWords(qimage.format())) return;
  // The overlap of the image placed at (x, y) and the QImage, in 64 bits so
  // that no offset overflows.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t(x) + image.width, qimage.width());
  const int64_t bottom = std::min<int64_t>(int64_t(y) + image.height, qimage.height());
  if (left >= right || top >= bottom) return;
  const int sx = int(left - x), sy = int(top - y);
  const int w = int(right - left), h = int(bottom - top);
  const int dx = int(left), dy = int(top);

  // bits() detaches once here, so the row tasks below only write.
  uchar* bits = qimage.bits();
  const qsizetype bpl = qimage.bytesPerLine();
  if (image.bitDepth == IntImage::INT_IMG_8) {
    switch (image.channels) {
      case 4: imageToArgb<uint8_t, 4>(image, sx, sy, w, h, bits, bpl, dx, dy); break;
      case 1: imageToArgb<uint8_t, 1>(image, sx, sy, w, h, bits, bpl, dx, dy); break;
      default: imageToArgb<uint8_t, 3>(image, sx, sy, w, h, bits, bpl, dx, dy); break;
    }
  } else {
    switch (image.channels) {
      case 4: imageToArgb<uint16_t, 4>(image, sx, sy, w, h, bits, bpl, dx, dy); break;
      case 1: imageToArgb<uint16_t, 1>(image, sx, sy, w, h, bits, bpl, dx, dy); break;
      default: imageToArgb<uint16_t, 3>(image, sx, sy, w, h, bits, bpl, dx, dy); break;
    }
  }
}

void copyFromQImage(IntImage& image, const QImage& qimage) {
  if (qimage.format() != QImage::Format_ARGB32 && !qimage.isNull()) {
    copyFromQImage(image, qimage.convertToFormat(QImage::Format_ARGB32));
    return;
  }
  image.resize(qimage.width(), qimage.height());
  if (!image.data) return;
  if (image.bitDepth == IntImage::INT_IMG_8) {
    argbToImage<uint8_t>(image, qimage);
  } else {
    argbToImage<uint16_t>(image, qimage);
  }
}
