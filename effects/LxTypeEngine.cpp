#include "effects/LxTypeEngine.h"

#include "effects/EffectMath.h"
#include "std_core/CompositeKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <immintrin.h>

namespace {

// FreeType's lengths are 26.6 fixed point; one unit is 1/64 pixel.
constexpr float kUnit26_6 = 0.015625f;

// A computed sample of either depth, truncated and clamped to its range.
template <typename Sample>
Sample storeSample(double v) {
  if constexpr (sizeof(Sample) == 1)
    return qb::storeByte(v);
  else
    return qb::storeSample16(v);
}

double unitClamp(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

bool sameName(const char* faceName, const std::string& wanted) {
  // FreeType may report no name; it then compares as the empty string.
  const char* name = faceName ? faceName : "";
  return std::strlen(name) == wanted.size() && std::memcmp(name, wanted.data(), wanted.size()) == 0;
}

// The outline metrics of one character at the face's current size, as
// measuring needs them.
struct GlyphMetrics {
  bool loaded = false;
  FT_Pos advanceX = 0;
  FT_Pos bearingX = 0;
  FT_Pos bearingY = 0;
  FT_Pos width = 0;
  FT_Pos height = 0;
};

GlyphMetrics loadMetrics(FT_Face face, char32_t c) {
  GlyphMetrics m;
  if (!face || FT_Load_Char(face, c, FT_LOAD_NO_BITMAP) != 0) return m;
  const FT_GlyphSlot g = face->glyph;
  m.loaded = true;
  m.advanceX = g->advance.x;
  m.bearingX = g->metrics.horiBearingX;
  m.bearingY = g->metrics.horiBearingY;
  m.width = g->metrics.width;
  m.height = g->metrics.height;
  return m;
}

// The running measure of a line, one character after another: the advances
// summed left to right from 0 in single precision, the highest top and lowest
// bottom of the ink, and the last glyph that loaded. Because the sum only
// grows at the end, the state after the first k characters is bit for bit the
// measure of those k characters alone.
class LineMeasure {
 public:
  void add(const GlyphMetrics& g) {
    if (!g.loaded) return;
    advance_ += float(g.advanceX) * kUnit26_6;
    top_ = std::max(top_, float(g.bearingY) * kUnit26_6);
    bottom_ = std::min(bottom_, float(g.bearingY - g.height) * kUnit26_6);
    last_ = g;
  }
  // The width ends at the ink of the last glyph: its right-side bearing,
  // advance - (left bearing + ink width), comes off. Nothing comes off when no
  // glyph loaded (the slot would hold whatever the failed load left).
  float width() const {
    if (!last_.loaded) return advance_;
    return advance_ - float(last_.advanceX - (last_.bearingX + last_.width)) * kUnit26_6;
  }
  float height() const { return top_ - bottom_; }

 private:
  float advance_ = 0.0f;
  float top_ = 0.0f;
  float bottom_ = 0.0f;
  GlyphMetrics last_;
};

// Metrics of each code point loaded once per layout (same face, same size).
class MetricsCache {
 public:
  explicit MetricsCache(LxTypeEngine& engine) : engine_(engine) {}
  const GlyphMetrics& get(char32_t c) {
    if (!prepared_) {
      prepared_ = true;
      ready_ = engine_.prepareFace();
    }
    auto found = cache_.find(c);
    if (found != cache_.end()) return found->second;
    return cache_.emplace(c, ready_ ? loadMetrics(engine_.face, c) : GlyphMetrics()).first->second;
  }

 private:
  LxTypeEngine& engine_;
  bool prepared_ = false;
  bool ready_ = false;
  std::unordered_map<char32_t, GlyphMetrics> cache_;
};

// Whether any pixel's alpha differs from maxValue, read a whole pixel word at a
// time for four channels and stopping at the first block that differs.
template <typename Sample>
bool anyAlphaDiffers(const Sample* pixels, size_t pixelCount, int channels, unsigned maxValue) {
  if (maxValue > std::numeric_limits<Sample>::max()) return pixelCount > 0;
  const Sample full = static_cast<Sample>(maxValue);
  size_t i = 0;
  if (channels == 4) {
    using Word = std::conditional_t<sizeof(Sample) == 1, uint32_t, uint64_t>;
    constexpr int shift = 3 * 8 * int(sizeof(Sample));
    const Word alphaMask = Word(std::numeric_limits<Sample>::max()) << shift;
    const Word fullAlpha = Word(full) << shift;
    constexpr size_t kBlock = 256;
    for (; i + kBlock <= pixelCount; i += kBlock) {
      Word diff = 0;
      for (size_t k = 0; k < kBlock; ++k) {
        Word w;
        std::memcpy(&w, pixels + (i + k) * 4, sizeof(Word));
        diff |= (w & alphaMask) ^ fullAlpha;
      }
      if (diff) return true;
    }
  }
  for (; i < pixelCount; ++i)
    if (pixels[i * size_t(channels) + 3] != full) return true;
  return false;
}

template <typename Sample>
int64_t countAlphaDiffers(const Sample* pixels, int width, int height, int channels,
                          unsigned maxValue) {
  if (!pixels || width <= 0 || height <= 0 || channels < 4) return 0;
  const size_t pixelCount = size_t(width) * size_t(height);
  if (maxValue > std::numeric_limits<Sample>::max()) return int64_t(pixelCount);
  const Sample full = static_cast<Sample>(maxValue);
  int64_t count = 0;
  if (channels == 4) {
    // A constant stride lets the compiler vectorise the count.
    for (size_t i = 0; i < pixelCount; ++i) count += pixels[i * 4 + 3] != full;
  } else {
    for (size_t i = 0; i < pixelCount; ++i) count += pixels[i * size_t(channels) + 3] != full;
  }
  return count;
}

// One character rendered by FreeType at one pen position: whether it loaded,
// its advance, and its bitmap as coverage samples 0..255 (a 1-bit bitmap as
// 0 and 255), rows from the top, with its corner relative to the pen's whole
// pixel (bitmap_left - floor(pen.x / 64), bitmap_top - floor(pen.y / 64)).
struct RenderedGlyph {
  bool loaded = false;
  FT_Vector advance{0, 0};
  int64_t left = 0;
  int64_t top = 0;
  int64_t rows = 0;  // 0 when there is nothing to blend
  int64_t cols = 0;
  std::vector<uint8_t> samples;
  // Per row, the columns [begin, end) outside which every sample is 0, and
  // those outside which every sample is at most 127 (4 values a row): blending
  // a 0 sample, or a weak one with hard edges, leaves the pixel as it is.
  std::vector<int32_t> spans;
};

// Sets the transform with the pen and loads and renders the character, as
// drawing always has; fills glyph.
void renderGlyph(FT_Face face, FT_Matrix matrix, FT_Vector pen, char32_t c,
                 RenderedGlyph& glyph) {
  FT_Set_Transform(face, &matrix, &pen);
  glyph.loaded = FT_Load_Char(face, c, FT_LOAD_RENDER) == 0;
  glyph.rows = glyph.cols = 0;
  glyph.samples.clear();
  if (!glyph.loaded) return;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.advance = slot->advance;
  glyph.left = int64_t(slot->bitmap_left) - int64_t(pen.x >> 6);
  glyph.top = int64_t(slot->bitmap_top) - int64_t(pen.y >> 6);
  const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!(bitmap.rows > 0 && bitmap.width > 0 && (gray || mono) && bitmap.buffer)) return;
  glyph.rows = bitmap.rows;
  glyph.cols = bitmap.width;
  const int64_t pitch = bitmap.pitch;
  glyph.samples.resize(size_t(glyph.rows) * size_t(glyph.cols));
  for (int64_t i = 0; i < glyph.rows; ++i) {
    // Rows follow the pitch; a negative pitch stores them bottom-up.
    const unsigned char* row =
        bitmap.buffer + (pitch >= 0 ? i * pitch : (glyph.rows - 1 - i) * -pitch);
    uint8_t* out = glyph.samples.data() + size_t(i) * size_t(glyph.cols);
    for (int64_t j = 0; j < glyph.cols; ++j)
      out[j] = mono ? uint8_t(((row[j >> 3] >> (7 - (j & 7))) & 1u) * 255u) : row[j];
  }
  glyph.spans.resize(size_t(glyph.rows) * 4);
  for (int64_t i = 0; i < glyph.rows; ++i) {
    const uint8_t* row = glyph.samples.data() + size_t(i) * size_t(glyph.cols);
    int32_t* span = glyph.spans.data() + size_t(i) * 4;
    span[0] = span[2] = int32_t(glyph.cols);
    span[1] = span[3] = 0;
    for (int64_t j = 0; j < glyph.cols; ++j) {
      if (row[j] != 0) {
        span[0] = std::min(span[0], int32_t(j));
        span[1] = int32_t(j + 1);
      }
      if (row[j] > 127) {
        span[2] = std::min(span[2], int32_t(j));
        span[3] = int32_t(j + 1);
      }
    }
  }
}

// For each glyph sample 0..255, the same doubles the per-pixel formulas give:
// the text's opacity a, and for the opaque mix 1 - a and a M colour_k. For
// hard edges over 8-bit samples, the opaque mix of each colour channel as two
// byte tables, by opacity 0 (a sample up to 127) and full (above), and
// whether the full one is a single value.
struct BlendTables {
  struct Coverage {
    double a;
    double keep;
    double add[3];
  };
  std::array<Coverage, 256> coverage;
  uint8_t hardMix[2][3][256];
  bool hardConstant = false;

  void build(const double colour[3], double alpha, bool antiAliasing, double M, bool bytes) {
    for (unsigned s = 0; s < 256; ++s) {
      double cov = double(s) / 255.0;
      if (!antiAliasing) cov = cov > 0.5 ? 1.0 : 0.0;
      Coverage& c = coverage[s];
      c.a = alpha * cov;
      c.keep = 1.0 - c.a;
      for (int k = 0; k < 3; ++k) c.add[k] = c.a * M * colour[k];
    }
    hardConstant = bytes && !antiAliasing;
    if (!hardConstant) return;
    for (int strong = 0; strong < 2; ++strong) {
      const Coverage& cv = coverage[strong ? 255 : 0];
      for (int k = 0; k < 3; ++k)
        for (unsigned d = 0; d < 256; ++d)
          hardMix[strong][k][d] = qb::storeByte(cv.keep * double(d) + cv.add[k]);
    }
    for (int k = 0; k < 3; ++k)
      for (unsigned d = 1; d < 256; ++d)
        hardConstant = hardConstant && hardMix[1][k][d] == hardMix[1][k][0];
  }
};

// Hard edges in one colour over 8-bit RGBA: the pixels of the samples above
// 127 among row[j, to) take colourWord in their first three bytes, 32 samples
// a step while 32 remain. Returns where it stopped.
QB_AVX2_FMA int64_t writeStrongAvx2(const uint8_t* row, int64_t j, int64_t to, uint8_t* out,
                                    uint32_t colourWord) {
  const __m256i colour = _mm256_set1_epi32(int(colourWord));
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i laneBits = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
  for (; j + 32 <= to; j += 32, out += 32 * 4) {
    const uint32_t strong = uint32_t(
        _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j))));
    for (int q = 0; q < 4; ++q) {
      const uint32_t bits = (strong >> (8 * q)) & 0xFFu;
      if (bits == 0) continue;
      const __m256i lanes =
          _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(bits)), laneBits), laneBits);
      const __m256i mask = _mm256_and_si256(lanes, rgb);
      __m256i* at = reinterpret_cast<__m256i*>(out + 32 * q);
      const __m256i px = _mm256_loadu_si256(at);
      _mm256_storeu_si256(at, _mm256_or_si256(_mm256_andnot_si256(mask, px),
                                              _mm256_and_si256(mask, colour)));
    }
  }
  return j;
}

}  // namespace

struct LxTypeEngine::GlyphCache {
  // What the glyphs were rendered with; anything else empties the cache.
  FT_Face face = nullptr;
  int32_t charSize = 0;
  FT_Matrix matrix{0, 0, 0, 0};
  size_t bytes = 0;
  std::unordered_map<uint64_t, RenderedGlyph> glyphs;

  // A pen this far from the origin (26.6 units) is left to FreeType alone:
  // the cache must never load a glyph FreeType would refuse at that place.
  static constexpr FT_Pos kPenLimit = FT_Pos(1) << 26;
  static constexpr size_t kMaxBytes = size_t(32) << 20;

  void clear() {
    glyphs.clear();
    bytes = 0;
  }

  // The blend tables of the last colour, opacity, edges and depth drawn.
  const BlendTables& blendTables(const double colour[3], double alpha, bool antiAliasing,
                                 unsigned maxValue, bool bytes) {
    const bool same = tablesReady && tablesAlpha == alpha && tablesAntiAliasing == antiAliasing &&
                      tablesMaxValue == maxValue && tablesBytes == bytes &&
                      tablesColour[0] == colour[0] && tablesColour[1] == colour[1] &&
                      tablesColour[2] == colour[2];
    if (!same) {
      tables.build(colour, alpha, antiAliasing, double(maxValue), bytes);
      tablesReady = true;
      tablesAlpha = alpha;
      tablesAntiAliasing = antiAliasing;
      tablesMaxValue = maxValue;
      tablesBytes = bytes;
      for (int k = 0; k < 3; ++k) tablesColour[k] = colour[k];
    }
    return tables;
  }
  BlendTables tables;
  bool tablesReady = false;
  double tablesColour[3] = {0, 0, 0};
  double tablesAlpha = 0;
  bool tablesAntiAliasing = false;
  unsigned tablesMaxValue = 0;
  bool tablesBytes = false;
  void use(FT_Face f, int32_t size, const FT_Matrix& m) {
    if (f != face || size != charSize || m.xx != matrix.xx || m.xy != matrix.xy ||
        m.yx != matrix.yx || m.yy != matrix.yy) {
      clear();
      face = f;
      charSize = size;
      matrix = m;
    }
  }
  // The glyph of c at pen, rendered on first use.
  const RenderedGlyph& get(char32_t c, FT_Vector pen) {
    const uint64_t key = uint64_t(c) | uint64_t(pen.x & 63) << 32 | uint64_t(pen.y & 63) << 38;
    auto found = glyphs.find(key);
    if (found != glyphs.end()) return found->second;
    if (bytes > kMaxBytes) clear();
    RenderedGlyph& glyph = glyphs[key];
    renderGlyph(face, matrix, pen, c, glyph);
    bytes += glyph.samples.size() + sizeof(RenderedGlyph) + 32;
    return glyph;
  }
};

LxTypeEngine::LxTypeEngine(const std::string& path, const std::string& family,
                           const std::string& style)
    : path(path), family(family), style(style) {}

LxTypeEngine::~LxTypeEngine() {
  closeFace();
  if (library) FT_Done_FreeType(library);
}

void LxTypeEngine::closeFace() {
  if (glyphCache_) glyphCache_->clear();
  if (face) FT_Done_Face(face);
  face = nullptr;
  faceReady = false;
}

void LxTypeEngine::setFont(const std::string& newPath, const std::string& newFamily,
                           const std::string& newStyle) {
  if (newPath != path || newFamily != family || newStyle != style) {
    path = newPath;
    family = newFamily;
    style = newStyle;
    closeFace();
  } else if (face) {
    FT_Set_Transform(face, nullptr, nullptr);
  }
}

void LxTypeEngine::loadFont() {
  if (!libraryReady) {
    if (FT_Init_FreeType(&library) == 0) {
      libraryReady = true;
    } else {
      library = nullptr;
      std::printf("LxTypeEngine couldn't initialize library\n");
    }
  }
  if (faceReady) return;

  FT_Face probe = nullptr;
  if (!library || FT_New_Face(library, path.c_str(), -1, &probe) != 0) {
    std::printf("LxTypeEngine couldn't initialize font %s\n", path.c_str());
    return;
  }
  const FT_Long faceCount = probe->num_faces;
  FT_Done_Face(probe);
  if (faceCount < 1) return;

  // The last face whose names match wins the search from the end; with no
  // match the loop ends holding face 0.
  for (FT_Long k = faceCount - 1; k >= 0; --k) {
    closeFace();
    if (FT_New_Face(library, path.c_str(), k, &face) != 0) {
      // A face that does not open leaves none: nothing is measured or drawn.
      face = nullptr;
      return;
    }
    if (sameName(face->style_name, style) && sameName(face->family_name, family)) break;
  }
  faceReady = true;
}

bool LxTypeEngine::prepareFace() {
  loadFont();
  if (!faceReady || !std::isfinite(size)) return false;
  // FreeType would quietly take 1 pt for a size of 0 or below, and render
  // glyphs of a huge em into bitmaps beyond any image the program allows.
  const int32_t charSize = qb::saturatingInt(size * 64.0f);
  if (charSize < 1 || double(size) * 100.0 / 72.0 > kMaxTextEmPixels) return false;
  return FT_Set_Char_Size(face, 0, charSize, 100, 0) == 0;
}

LxTypeEngine::VerticalBounds LxTypeEngine::glyphVerticalBounds() const {
  if (!face || !face->size) return {};
  const FT_Fixed scale = face->size->metrics.y_scale;
  return {float(FT_MulFix(face->bbox.yMax, scale)) * kUnit26_6,
          float(FT_MulFix(face->bbox.yMin, scale)) * kUnit26_6};
}

LxTypeEngine::Extent LxTypeEngine::measureText(const std::u32string& text) {
  if (text.empty() || !prepareFace()) return {};
  LineMeasure line;
  for (char32_t c : text) line.add(loadMetrics(face, c));
  return {line.width(), line.height()};
}

std::vector<std::string> LxTypeEngine::layoutLines(const std::string& text,
                                                   std::vector<float>* widths,
                                                   float maxWidth) {
  const std::u32string chars = utf8ToUtf32(text);
  const size_t n = chars.size();
  std::vector<std::string> lines;
  auto emit = [&](size_t begin, size_t end, float w) {
    lines.push_back(utf32ToUtf8(chars.substr(begin, end - begin)));
    if (widths) widths->push_back(w);
  };

  // The candidate line is measured incrementally: `line` holds the measure of
  // chars[lineStart, measuredTo), which equals measuring the candidate afresh
  // (see LineMeasure), so each break point costs only the characters since the
  // previous one.
  MetricsCache metrics(*this);
  LineMeasure line;
  size_t measuredTo = 0;
  size_t lineStart = 0;
  size_t lastBreak = 0;  // just after the latest break at which the line still fitted
  float lastWidth = 0.0f;
  auto startLine = [&](size_t start) {
    lineStart = start;
    line = LineMeasure();
    measuredTo = start;
  };

  size_t i = 0;
  while (i <= n) {
    const char32_t c = i < n ? chars[i] : 0;  // the end reads as code 0
    const bool lineBreak = i < n && (c == U'\n' || c == U'\r');
    const bool wrapPoint = c == U' ' || c == U'\t' || (c == 0 && i < n);
    if (!lineBreak && !wrapPoint && i < n) {
      ++i;
      continue;
    }
    for (; measuredTo < i; ++measuredTo) line.add(metrics.get(chars[measuredTo]));
    const float w = line.width();
    // CR LF is one break: the scan goes on after the LF.
    const size_t next = (c == U'\r' && i + 1 < n && chars[i + 1] == U'\n') ? i + 2 : i + 1;

    if (w <= maxWidth || lastBreak <= lineStart) {
      if (wrapPoint && w <= maxWidth) {
        lastBreak = i + 1;
        lastWidth = w;
        ++i;
      } else {
        // A line break, the end, or one word too wide for any line.
        emit(lineStart, i, w);
        lastWidth = w;
        startLine(next);
        lastBreak = next;
        i = next;
      }
    } else {
      // Too wide after an earlier break: the line ends there, and the scan
      // resumes at the first character after it.
      emit(lineStart, lastBreak - 1, lastWidth);
      startLine(lastBreak);
      i = lastBreak;
    }
  }
  return lines;
}

int64_t LxTypeEngine::countNonOpaquePixels(const uint8_t* pixels, int width, int height,
                                           int channels, unsigned maxValue) {
  return countAlphaDiffers(pixels, width, height, channels, maxValue);
}

int64_t LxTypeEngine::countNonOpaquePixels(const uint16_t* pixels, int width, int height,
                                           int channels, unsigned maxValue) {
  return countAlphaDiffers(pixels, width, height, channels, maxValue);
}

void LxTypeEngine::drawTextRGBA8(uint8_t* pixels, int width, int height, int channels,
                                 unsigned maxValue, const std::string& text, bool antiAliasing,
                                 float x, float y, int64_t* nonOpaquePixels) {
  drawText(pixels, width, height, channels, maxValue, text, antiAliasing, x, y, nonOpaquePixels);
}

void LxTypeEngine::drawTextRGBA16(uint16_t* pixels, int width, int height, int channels,
                                  unsigned maxValue, const std::string& text, bool antiAliasing,
                                  float x, float y, int64_t* nonOpaquePixels) {
  drawText(pixels, width, height, channels, maxValue, text, antiAliasing, x, y, nonOpaquePixels);
}

// Coverage c of a glyph sample s (0..255) is s / 255, or with hard edges 1 when
// above one half and 0 otherwise; the text's opacity at the pixel is
// a = alpha x c.
//
// Over a non-opaque image (straight alpha, M = maxValue, d = dst alpha / M):
//   outA = d + a - d a
//   colour_k = ((d (1 - a)) dst_k / M + a colour_k) M / outA
//   alpha = outA M
// i.e. the "over" operator on premultiplied values, divided back by outA; a = 0
// leaves the pixel and a = 1 writes the colour at full alpha.
// Over an opaque image the colour samples mix linearly,
//   dst_k = (1 - a) dst_k + a M colour_k,
// and alpha stays. Both are computed in double (the DoubleColor precision) and
// truncated toward zero.
template <typename Sample>
void LxTypeEngine::drawText(Sample* pixels, int width, int height, int channels,
                            unsigned maxValue, const std::string& text, bool antiAliasing,
                            float x, float y, int64_t* nonOpaquePixels) {
  if (!pixels || width <= 0 || height <= 0 || channels <= 0) return;
  const std::u32string chars = utf8ToUtf32(text);
  if (chars.empty() || !prepareFace()) return;

  FT_Vector pen;
  pen.x = qb::saturatingInt(x * 64.0f);
  pen.y = qb::saturatingInt((float(height) - y) * 64.0f);
  const double theta = rotation * (M_PI / 180.0);
  FT_Matrix matrix;
  matrix.xx = qb::saturatingInt(std::cos(theta) * 65536.0);
  matrix.xy = qb::saturatingInt(-std::sin(theta) * 65536.0);
  matrix.yx = qb::saturatingInt(std::sin(theta) * 65536.0);
  matrix.yy = qb::saturatingInt(std::cos(theta) * 65536.0);

  const size_t pixelCount = size_t(width) * size_t(height);
  bool opaque = true;
  if (channels >= 4)
    opaque = nonOpaquePixels ? *nonOpaquePixels <= 0
                             : !anyAlphaDiffers(pixels, pixelCount, channels, maxValue);

  const double M = double(maxValue);
  const double colour[3] = {unitClamp(color.r), unitClamp(color.g), unitClamp(color.b)};
  const double alpha = unitClamp(color.a);
  const int colourSamples = std::min(channels, 3);

  // Everything that depends only on the glyph sample, the colour and the
  // depth, kept from call to call while those stay the same.
  if (!glyphCache_) glyphCache_ = std::make_unique<GlyphCache>();
  const BlendTables& tables =
      glyphCache_->blendTables(colour, alpha, antiAliasing, maxValue, sizeof(Sample) == 1);
  const auto& coverage = tables.coverage;
  const auto& hardMix = tables.hardMix;
  // Hard edges over an opaque 8-bit image know two opacities only, 0 (below
  // one half) and alpha: each colour channel then maps through one of two
  // tables made from the formula above, so the results are the formula's own
  // (the table of opacity 0 maps every byte to itself).
  const bool hardTables = sizeof(Sample) == 1 && opaque && !antiAliasing;
  // Writing the colour in vectors, and skipping the samples each glyph row
  // holds no ink in, are left out of the plain form the tests compare with.
  const bool hardConstant = reuseGlyphs && hardTables && tables.hardConstant;
  const bool avx2 = hardConstant && qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;

  const int32_t charSize = qb::saturatingInt(size * 64.0f);
  if (reuseGlyphs) glyphCache_->use(face, charSize, matrix);
  RenderedGlyph direct;
  // The face's transform as the last character's load left it, restored at
  // the end when that character came from the cache.
  FT_Vector lastPen = pen;
  bool transformCurrent = true;
  for (char32_t c : chars) {
    const bool cached = reuseGlyphs && pen.x > -GlyphCache::kPenLimit &&
                        pen.x < GlyphCache::kPenLimit && pen.y > -GlyphCache::kPenLimit &&
                        pen.y < GlyphCache::kPenLimit;
    const size_t renderedBefore = cached ? glyphCache_->glyphs.size() : 0;
    const RenderedGlyph& glyph = cached ? glyphCache_->get(c, pen) : direct;
    if (!cached) renderGlyph(face, matrix, pen, c, direct);
    lastPen = pen;
    transformCurrent = !cached || glyphCache_->glyphs.size() != renderedBefore;
    if (!glyph.loaded) continue;
    if (glyph.rows > 0) {
      const int64_t left = glyph.left + int64_t(pen.x >> 6);
      const int64_t top = int64_t(height) - (glyph.top + int64_t(pen.y >> 6));
      const int64_t rows = glyph.rows;
      const int64_t cols = glyph.cols;
      const int64_t i0 = std::max<int64_t>(0, -top);
      const int64_t i1 = std::min<int64_t>(rows, int64_t(height) - top);
      const int64_t j0 = std::max<int64_t>(0, -left);
      const int64_t j1 = std::min<int64_t>(cols, int64_t(width) - left);
      for (int64_t i = i0; i < i1; ++i) {
        const uint8_t* row = glyph.samples.data() + size_t(i) * size_t(cols);
        const int32_t* span = glyph.spans.data() + size_t(i) * 4 + (hardTables ? 2 : 0);
        const int64_t from = reuseGlyphs ? std::max<int64_t>(j0, span[0]) : j0;
        const int64_t to = reuseGlyphs ? std::min<int64_t>(j1, span[1]) : j1;
        if (from >= to) continue;
        Sample* out = pixels + (size_t(top + i) * size_t(width) + size_t(left + from)) *
                                   size_t(channels);
        if (hardTables) {
          const int64_t j1 = to;
          int64_t j = from;
          if (hardConstant && channels == 4) {
            // Sixteen samples at a time: the strong ones (above 127, their
            // top bit set) take the colour in their pixel's first three
            // bytes; alpha and the weak ones stay.
            const uint32_t colourBytes = uint32_t(hardMix[1][0][0]) |
                                         uint32_t(hardMix[1][1][0]) << 8 |
                                         uint32_t(hardMix[1][2][0]) << 16;
            if (avx2) {
              const int64_t stop = writeStrongAvx2(row, j, j1, reinterpret_cast<uint8_t*>(out),
                                                   colourBytes);
              out += (stop - j) * 4;
              j = stop;
            }
            const __m128i colourWord = _mm_set1_epi32(int(colourBytes));
            const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
            const __m128i laneBits = _mm_set_epi32(8, 4, 2, 1);
            auto writeFour = [&](Sample* at, uint32_t bits) {
              const __m128i lanes = _mm_cmpeq_epi32(
                  _mm_and_si128(_mm_set1_epi32(int(bits)), laneBits), laneBits);
              const __m128i mask = _mm_and_si128(lanes, rgb);
              __m128i* word = reinterpret_cast<__m128i*>(at);
              const __m128i px = _mm_loadu_si128(word);
              _mm_storeu_si128(word, _mm_or_si128(_mm_andnot_si128(mask, px),
                                                  _mm_and_si128(mask, colourWord)));
            };
            for (; j + 16 <= j1; j += 16, out += 16 * 4) {
              const uint32_t strong = uint32_t(
                  _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j))));
              for (int q = 0; q < 4; ++q)
                if ((strong >> (4 * q)) & 15u) writeFour(out + 16 * q, (strong >> (4 * q)) & 15u);
            }
            if (j + 8 <= j1) {
              const uint32_t strong = uint32_t(
                  _mm_movemask_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j))));
              for (int q = 0; q < 2; ++q)
                if ((strong >> (4 * q)) & 15u) writeFour(out + 16 * q, (strong >> (4 * q)) & 15u);
              j += 8;
              out += 8 * 4;
            }
          }
          while (j < j1) {
            // Eight weak samples in a row leave their pixels as they are.
            uint64_t eight;
            if (j + 8 <= j1 &&
                (std::memcpy(&eight, row + j, 8), (eight & 0x8080808080808080ull) == 0)) {
              j += 8;
              out += 8 * channels;
              continue;
            }
            const auto& mix = hardMix[row[j] > 127];
            for (int k = 0; k < colourSamples; ++k) out[k] = Sample(mix[k][out[k]]);
            ++j;
            out += channels;
          }
          continue;
        }
        for (int64_t j = from; j < to; ++j, out += channels) {
          const unsigned sample = row[j];
          const BlendTables::Coverage& cv = coverage[sample];
          const double a = cv.a;
          // With a = 0 both blends give the destination back unchanged.
          if (a == 0.0) continue;
          if (opaque) {
            for (int k = 0; k < colourSamples; ++k)
              out[k] = storeSample<Sample>(cv.keep * double(out[k]) + cv.add[k]);
            continue;
          }
          const Sample oldAlpha = out[3];
          if (a == 1.0) {
            for (int k = 0; k < 3; ++k) out[k] = storeSample<Sample>(colour[k] * M);
            out[3] = storeSample<Sample>(M);
          } else {
            const double d = double(oldAlpha) / M;
            const double outA = d + a - d * a;
            for (int k = 0; k < 3; ++k)
              out[k] = storeSample<Sample>(((d * (1.0 - a)) * double(out[k]) / M + a * colour[k]) *
                                           M / outA);
            out[3] = storeSample<Sample>(outA * M);
          }
          if (nonOpaquePixels)
            *nonOpaquePixels += int64_t(out[3] != maxValue) - int64_t(oldAlpha != maxValue);
        }
      }
    }
    pen.x += glyph.advance.x;
    pen.y += glyph.advance.y;
  }
  if (!transformCurrent) FT_Set_Transform(face, &matrix, &lastPen);
}

// UTF-8 forms: 0xxxxxxx; 110xxxxx 10xxxxxx (U+80..U+7FF); 1110xxxx and two
// continuation bytes (U+800..U+FFFF); 11110xxx and three (U+10000..U+10FFFF).
std::u32string utf8ToUtf32(const std::string& text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0F;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
      smallest = 0x10000;
    }
    bool complete = length > 0 && i + size_t(length) <= n;
    for (int k = 1; complete && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
      if ((next & 0xC0) != 0x80)
        complete = false;
      else
        cp = (cp << 6) | (next & 0x3F);
    }
    if (!complete) {
      // A stray continuation byte, a byte that starts no form, or a sequence
      // cut short: this byte alone is replaced.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    const bool valid = cp >= smallest && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    out.push_back(valid ? cp : kReplacement);
    i += size_t(length);
  }
  return out;
}

std::string utf32ToUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
