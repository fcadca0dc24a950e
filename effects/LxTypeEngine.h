#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "std_core/DoubleColor.h"

// The text renderer of the Text effect: one face of one font file opened with
// FreeType, measuring, word-wrapped line splitting and drawing of one line of
// text straight into an image buffer.
//
// The owner may change path, family, style, size and color at any time; after
// changing the font strings it must close the face (closeFace, or setFont which
// does both). Text is UTF-32 inside; the interfaces take UTF-8 except
// measureText.
//
// Sizes: `size` is in points at 100 dpi, so one em is size x 100 / 72 pixels.
// A size that is not finite, whose 26.6 value truncates below 1, or whose em
// exceeds kMaxTextEmPixels measures and draws nothing.
//
// One thread at a time per engine; engines share no FreeType object.
class LxTypeEngine {
 public:
  // Largest em in pixels that is drawn: a glyph bitmap of a larger em could
  // exceed the image limit of the program (16,384 x 16,384 pixels).
  static constexpr double kMaxTextEmPixels = 16384.0;

  struct Extent {
    float width = 0.0f;
    float height = 0.0f;
  };

  bool libraryReady = false;
  bool faceReady = false;
  std::string path;
  std::string family;
  std::string style;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  double rotation = 0.0;  // degrees, applied to glyphs and to the pen's advance
  float size = 50.0f;     // points at 100 dpi
  // Red, green and blue of the text on 0..1; alpha is its opacity factor.
  // Components outside 0..1 are clamped (NaN as 0) when drawing.
  DoubleColor color{1.0, 1.0, 1.0, 1.0};
  // Drawing renders each character at each position within a pixel once and
  // reuses the glyph (a whole-pixel move of the pen moves FreeType's bitmap by
  // as many pixels and changes nothing else), blends only the columns of each
  // glyph row that hold ink and writes one colour in vectors. False renders
  // every glyph anew, as FreeType gives it, and blends sample by sample: the
  // plain form the tests compare with.
  bool reuseGlyphs = true;

  LxTypeEngine(const std::string& path, const std::string& family, const std::string& style);
  ~LxTypeEngine();
  LxTypeEngine(const LxTypeEngine&) = delete;
  LxTypeEngine& operator=(const LxTypeEngine&) = delete;

  // Makes sure the library exists and a face is open: the last face of the file,
  // counting down to 0, whose family and style names equal `family` and `style`
  // byte for byte, else face 0. Prints a console line when the library or the
  // file cannot be opened; the next call tries again.
  void loadFont();

  // Closes the open face; the next operation opens it afresh.
  void closeFace();

  // Points the engine at a font. Changed strings close the face; unchanged ones
  // keep it open and only clear the glyph transform the last drawing left, so
  // that the face behaves as if freshly opened.
  void setFont(const std::string& path, const std::string& family, const std::string& style);

  // Opens the face and sets the character size; false when there is no face
  // or the size is not drawable (see above).
  bool prepareFace();

  // How far ink of any glyph of the face can reach above (positive) and below
  // (negative) the baseline, in pixels at the size last set: the face's
  // global box scaled. Unrotated text only; hinting may add up to a pixel.
  // Zero when there is no face.
  struct VerticalBounds {
    float above = 0.0f;
    float below = 0.0f;
  };
  VerticalBounds glyphVerticalBounds() const;

  // The extent of one line in pixels at the current size: the width ends at the
  // ink of the last glyph rather than at its advance. Empty text is (0, 0).
  Extent measureText(const std::u32string& text);

  // The lines of a UTF-8 text with word wrap at maxWidth, each without its
  // line-break characters; when `widths` is not null each line's measured width
  // is appended. LF, CR and CR LF break lines; spaces, tabs and NULs are where
  // a line may wrap. An empty text is one empty line.
  std::vector<std::string> layoutLines(const std::string& text, std::vector<float>* widths,
                                       float maxWidth);

  // Draws one line of UTF-8 text with its baseline starting at (x, y), y
  // counted downward from the top row. `pixels` holds `height` rows of `width`
  // pixels of `channels` interleaved samples; maxValue is full intensity and
  // full opacity. With four or more channels an image any of whose alphas
  // differs from maxValue takes a straight-alpha "over"; otherwise the colour
  // samples are mixed and alpha is left alone.
  //
  // nonOpaquePixels, when given, is the number of pixels whose alpha differs
  // from maxValue (countNonOpaquePixels): it replaces the scan of the image
  // and is kept exact as pixels are written, so a caller drawing several lines
  // counts once.
  void drawTextRGBA8(uint8_t* pixels, int width, int height, int channels, unsigned maxValue,
                     const std::string& text, bool antiAliasing, float x, float y,
                     int64_t* nonOpaquePixels = nullptr);
  void drawTextRGBA16(uint16_t* pixels, int width, int height, int channels, unsigned maxValue,
                      const std::string& text, bool antiAliasing, float x, float y,
                      int64_t* nonOpaquePixels = nullptr);

  // Pixels whose alpha (the fourth sample) differs from maxValue; 0 with fewer
  // than four channels.
  static int64_t countNonOpaquePixels(const uint8_t* pixels, int width, int height,
                                      int channels, unsigned maxValue);
  static int64_t countNonOpaquePixels(const uint16_t* pixels, int width, int height,
                                      int channels, unsigned maxValue);

 private:
  struct GlyphCache;
  // Rendered glyphs by character and the pen's position within its pixel,
  // kept while the face, the size and the transform stay the same.
  std::unique_ptr<GlyphCache> glyphCache_;

  template <typename Sample>
  void drawText(Sample* pixels, int width, int height, int channels, unsigned maxValue,
                const std::string& text, bool antiAliasing, float x, float y,
                int64_t* nonOpaquePixels);
};

// UTF-8 to code points. Each byte that starts no well-formed sequence, and each
// complete sequence that is overlong, a surrogate or above U+10FFFF, gives
// U+FFFD. A byte-order mark is an ordinary character.
std::u32string utf8ToUtf32(const std::string& text);

// Code points to UTF-8; surrogates and values above U+10FFFF become U+FFFD.
std::string utf32ToUtf8(const std::u32string& text);
