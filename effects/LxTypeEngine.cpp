#include "effects/LxTypeEngine.h"

#include "effects/EffectMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>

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

}  // namespace

LxTypeEngine::LxTypeEngine(const std::string& path, const std::string& family,
                           const std::string& style)
    : path(path), family(family), style(style) {}

LxTypeEngine::~LxTypeEngine() {
  closeFace();
  if (library) FT_Done_FreeType(library);
}

void LxTypeEngine::closeFace() {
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

  // Everything that depends only on the glyph sample, computed once per call
  // as the same doubles the per-pixel formulas give: the text's opacity a,
  // and for the opaque mix 1 - a and a M colour_k.
  struct Coverage {
    double a;
    double keep;
    double add[3];
  };
  std::array<Coverage, 256> coverage;
  for (unsigned s = 0; s < 256; ++s) {
    double cov = double(s) / 255.0;
    if (!antiAliasing) cov = cov > 0.5 ? 1.0 : 0.0;
    Coverage& c = coverage[s];
    c.a = alpha * cov;
    c.keep = 1.0 - c.a;
    for (int k = 0; k < 3; ++k) c.add[k] = c.a * M * colour[k];
  }

  // Hard edges over an opaque 8-bit image know two opacities only, 0 (below
  // one half) and alpha: each colour channel then maps through one of two
  // tables made from the formula above, so the results are the formula's own
  // (the table of opacity 0 maps every byte to itself).
  const bool hardTables = sizeof(Sample) == 1 && opaque && !antiAliasing;
  uint8_t hardMix[2][3][256];
  if (hardTables)
    for (int strong = 0; strong < 2; ++strong) {
      const Coverage& cv = coverage[strong ? 255 : 0];
      for (int k = 0; k < 3; ++k)
        for (unsigned d = 0; d < 256; ++d)
          hardMix[strong][k][d] = qb::storeByte(cv.keep * double(d) + cv.add[k]);
    }

  for (char32_t c : chars) {
    FT_Set_Transform(face, &matrix, &pen);
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (bitmap.rows > 0 && bitmap.width > 0 && (gray || mono) && bitmap.buffer) {
      const int64_t left = slot->bitmap_left;
      const int64_t top = int64_t(height) - slot->bitmap_top;
      const int64_t rows = bitmap.rows;
      const int64_t cols = bitmap.width;
      const int64_t pitch = bitmap.pitch;
      const int64_t i0 = std::max<int64_t>(0, -top);
      const int64_t i1 = std::min<int64_t>(rows, int64_t(height) - top);
      const int64_t j0 = std::max<int64_t>(0, -left);
      const int64_t j1 = std::min<int64_t>(cols, int64_t(width) - left);
      for (int64_t i = i0; i < i1; ++i) {
        // Rows follow the pitch; a negative pitch stores them bottom-up.
        const unsigned char* row =
            bitmap.buffer + (pitch >= 0 ? i * pitch : (rows - 1 - i) * -pitch);
        Sample* out = pixels + (size_t(top + i) * size_t(width) + size_t(left + j0)) *
                                   size_t(channels);
        auto sampleAt = [&](int64_t j) -> unsigned {
          return mono ? ((row[j >> 3] >> (7 - (j & 7))) & 1u) * 255u : row[j];
        };
        if (hardTables) {
          for (int64_t j = j0; j < j1;) {
            // Eight weak samples in a row leave their pixels as they are.
            uint64_t eight;
            if (!mono && j + 8 <= j1 &&
                (std::memcpy(&eight, row + j, 8), (eight & 0x8080808080808080ull) == 0)) {
              j += 8;
              out += 8 * channels;
              continue;
            }
            const auto& mix = hardMix[sampleAt(j) > 127];
            for (int k = 0; k < colourSamples; ++k) out[k] = Sample(mix[k][out[k]]);
            ++j;
            out += channels;
          }
          continue;
        }
        for (int64_t j = j0; j < j1; ++j, out += channels) {
          const unsigned sample = sampleAt(j);
          const Coverage& cv = coverage[sample];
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
    pen.x += slot->advance.x;
    pen.y += slot->advance.y;
  }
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
