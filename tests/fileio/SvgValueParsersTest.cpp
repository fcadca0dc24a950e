// SVG attribute and style values, and path data, read into numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fileio/SvgPathData.h"
#include "fileio/SvgValueParsers.h"

namespace {

using svgvalue::NumberForm;

// Each case runs readNumber over a pointer range that ends at the string's end, in one NumberForm.
// On success the pointer must sit just past the number; on failure neither the pointer nor the
// output may move. For example, "-.5," reads as -0.5 and consumes 3 characters, leaving the comma
// for the caller.
TEST(SvgValueParsers, NumbersStopWhereTheirFormEnds) {
  struct Case {
    const char* text;
    NumberForm form;
    bool ok;
    double value;
    size_t consumed;
  };
  // Worked cases: "12.5e+1" is 12.5 × 10 = 125 over all 7 characters. "4em" stops after 1
  // character because "e" has no integer after it. The 21-digit case keeps 17 digits, and the 4
  // digits after them multiply by 1e4, so the expected value is exactly double(12345678901234567)
  // * 1e4. "4e400" is beyond the double range and fails, while "1e308" still fits.
  const Case cases[] = {
      {"12", NumberForm::kPathData, true, 12.0, 2},
      {"-.5,", NumberForm::kPathData, true, -0.5, 3},
      {"+7", NumberForm::kAttribute, true, 7.0, 2},
      {"0.1", NumberForm::kAttribute, true, 0.1, 3},
      {"12.5e+1", NumberForm::kPathData, true, 125.0, 7},
      {"1E-2", NumberForm::kPathData, true, 0.01, 4},
      // An "e" without an integer after it is left for what follows.
      {"2e", NumberForm::kPathData, true, 2.0, 1},
      {"4em", NumberForm::kAttribute, true, 4.0, 1},
      // Style values have no exponent.
      {"1e2", NumberForm::kStyle, true, 1.0, 1},
      // A trailing dot only in point lists.
      {"3.", NumberForm::kPathData, false, 0.0, 0},
      {"3. ", NumberForm::kPoints, true, 3.0, 2},
      // Integer digits past the seventeenth only scale.
      {"123456789012345678901", NumberForm::kAttribute, true, double(12345678901234567ULL) * 1e4,
       21},
      {"1e308", NumberForm::kPathData, true, 1e308, 5},
      {"4e400", NumberForm::kPathData, false, 0.0, 0},
      {"inf", NumberForm::kPathData, false, 0.0, 0},
      {"nan", NumberForm::kAttribute, false, 0.0, 0},
      {".", NumberForm::kPoints, false, 0.0, 0},
      {"-", NumberForm::kPathData, false, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the end pointer text.data() + text.size() bounds the read, so "3." and "3. " differ
    // solely by the character that end allows.
    const std::string text = c.text;
    const char* p = text.data();
    // A value of -99 that survives a failed read shows that readNumber left its output alone.
    double value = -99.0;
    EXPECT_EQ(svgvalue::readNumber(&p, text.data() + text.size(), c.form, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
      // The count consumed is measured as pointer distance, so a number that stops early, such as
      // "1e2" as a style value, is caught.
      EXPECT_EQ(size_t(p - text.data()), c.consumed);
    } else {
      EXPECT_EQ(p, text.data());
      EXPECT_EQ(value, -99.0);
    }
  }
}

// The viewport of 200 × 100 fixes what percentages mean, and the expected values fix the rest. px
// and a bare number are taken as written. Each of 1in, 2.54cm, 72pt and 6pc gives 1, and 3em gives
// 30. Blanks before the number or between number and unit, and an unknown unit, all fail.
TEST(SvgValueParsers, LengthsAtOneDotPerInchAndPercentagesOfTheViewport) {
  svgvalue::LengthUnits units;
  units.setViewport(200.0, 100.0);
  struct Case {
    const char* text;
    bool style;
    svgvalue::LengthUnits::Axis axis;
    bool ok;
    double value;
  };
  // A percentage on no single axis uses sqrt((w² + h²) / 2). Here that is sqrt(25000) ≈ 158.11, so
  // 50% ≈ 79.06.
  const double diagonal = std::sqrt((200.0 * 200.0 + 100.0 * 100.0) / 2) * 0.01 * 50;
  const Case cases[] = {
      {"7", false, svgvalue::LengthUnits::kOther, true, 7.0},
      {"7px", false, svgvalue::LengthUnits::kOther, true, 7.0},
      {"1in", false, svgvalue::LengthUnits::kOther, true, 1.0},
      {"2.54cm", false, svgvalue::LengthUnits::kOther, true, 1.0},
      {"254mm", false, svgvalue::LengthUnits::kOther, true, 10.0},
      {"72pt", false, svgvalue::LengthUnits::kOther, true, 1.0},
      {"6pc", false, svgvalue::LengthUnits::kOther, true, 1.0},
      {"3em", false, svgvalue::LengthUnits::kOther, true, 30.0},
      {"50%", false, svgvalue::LengthUnits::kWidth, true, 100.0},
      {"50%", false, svgvalue::LengthUnits::kHeight, true, 50.0},
      {"50%", false, svgvalue::LengthUnits::kOther, true, diagonal},
      // Units are read without regard to case only in a style.
      {"5PX", false, svgvalue::LengthUnits::kOther, false, 0.0},
      {"5PX", true, svgvalue::LengthUnits::kOther, true, 5.0},
      {" 5", false, svgvalue::LengthUnits::kOther, false, 0.0},
      {"5 px", false, svgvalue::LengthUnits::kOther, false, 0.0},
      {"5qq", false, svgvalue::LengthUnits::kOther, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -1.0;
    EXPECT_EQ(units.parse(c.text, c.style, c.axis, &value), c.ok);
    // The tolerance allows for division in unit conversions such as 254mm / 25.4.
    if (c.ok) EXPECT_NEAR(value, c.value, 1e-12);
  }
}

// parseColor must leave the output at 7 whenever it fails. For percentages, "50%" gives 0x7F here.
// A trailing icc-color is rejected by parseColor but accepted by parseColorWithIcc, which keeps
// the plain colour.
TEST(SvgValueParsers, ColoursAndPaints) {
  struct ColorCase {
    const char* text;
    bool style;
    bool ok;
    uint32_t rgb;
  };
  const ColorCase colors[] = {
      {"#f00", false, true, 0xFF0000},
      {"#123456", false, true, 0x123456},
      {"rgb(10, 20,30)", false, true, 0x0A141E},
      {"rgb( 100% ,50%,0%)", false, true, 0xFF7F00},
      {"RED", false, true, 0xFF0000},
      {"lightgoldenrodyellow", false, true, 0xFAFAD2},
      {"transparent", false, false, 0},
      {"#12345", false, false, 0},
      {"rgb(256,0,0)", false, false, 0},
      {"RGB(1,2,3)", false, false, 0},
      {"RGB(1,2,3)", true, true, 0x010203},
      {" red", false, false, 0},
  };
  for (const ColorCase& c : colors) {
    SCOPED_TRACE(c.text);
    uint32_t rgb = 7;
    EXPECT_EQ(svgvalue::parseColor(c.text, c.style, &rgb), c.ok);
    EXPECT_EQ(rgb, c.ok ? c.rgb : 7u);
  }
  uint32_t rgb = 0;
  EXPECT_FALSE(svgvalue::parseColor("red icc-color(p, 0.5)", false, &rgb));
  EXPECT_TRUE(svgvalue::parseColorWithIcc("red icc-color(p, 0.5)", false, &rgb));
  EXPECT_EQ(rgb, 0xFF0000u);

  struct PaintCase {
    const char* text;
    bool style;
    bool ok;
    svgvalue::Paint::Kind kind;
    const char* fragment;
    svgvalue::Paint::Kind fallback;
  };
  using P = svgvalue::Paint;
  // A url() paint keeps the part after "#" as its fragment, and an optional following colour or
  // currentColor becomes its fallback. A url naming another file gives kOtherReference with an
  // empty fragment. An unclosed url or an unknown trailing word fails the whole value.
  const PaintCase paints[] = {
      {"none", false, true, P::kNone, "", P::kNone},
      {"NONE", false, false, P::kNone, "", P::kNone},
      {"NONE", true, true, P::kNone, "", P::kNone},
      {"currentColor", false, true, P::kCurrentColor, "", P::kNone},
      {"inherit", false, true, P::kInherit, "", P::kNone},
      {"#0f0", false, true, P::kColor, "", P::kNone},
      {"url(#a)", false, true, P::kReference, "a", P::kNone},
      {"url(#a) blue", false, true, P::kReference, "a", P::kColor},
      {"url(#a) currentColor", false, true, P::kReference, "a", P::kCurrentColor},
      {"url(x.svg#a)", false, true, P::kOtherReference, "", P::kNone},
      {"url(#a", false, false, P::kNone, "", P::kNone},
      {"url(#a) nonsense", false, false, P::kNone, "", P::kNone},
  };
  for (const PaintCase& c : paints) {
    SCOPED_TRACE(c.text);
    svgvalue::Paint paint;
    ASSERT_EQ(svgvalue::parsePaint(c.text, c.style, &paint), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(paint.kind, c.kind);
    EXPECT_EQ(paint.fragment, c.fragment);
    EXPECT_EQ(paint.fallback, c.fallback);
  }
}

// The six values act as x' = m0·x + m2·y + m4 and y' = m1·x + m3·y + m5, so the sums checked below
// are the image of (1, 1). The rightmost transform acts first: "translate(1,2) scale(2)" takes (1,
// 1) to (2, 2) and then to (3, 4). "rotate(90 1 0)" turns (0, 1), taken relative to (1, 0), into
// (-1, 0), which lands at (0, 0).
TEST(SvgValueParsers, TransformListsBecomeOneMatrix) {
  struct Case {
    const char* text;
    bool ok;
    double x, y;  // where (1, 1) goes
  };
  const Case cases[] = {
      {"", true, 1, 1},
      {"translate(5)", true, 6, 1},
      {"translate(1,2) scale(2)", true, 3, 4},
      {"scale(2 3)", true, 2, 3},
      {"rotate(90)", true, -1, 1},
      {"rotate(90 1 0)", true, 0, 0},
      {"skewX(45)", true, 2, 1},
      {"skewY(45)", true, 1, 2},
      {" matrix(1 0 0 1 4 5) ,, translate( 1 ) ", true, 6, 6},
      // Arguments need a comma or a blank between them; unknown names and a
      // partly readable list give nothing.
      {"translate(1-2)", false, 0, 0},
      {"bogus(1)", false, 0, 0},
      {"scale(2) bogus", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only m[0] is checked after a failure, as a sign that a rejected list wrote nothing.
    double m[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(svgvalue::parseTransform(c.text, m), c.ok);
    if (!c.ok) {
      EXPECT_EQ(m[0], 9.0);
      continue;
    }
    EXPECT_NEAR(m[0] + m[2] + m[4], c.x, 1e-12);
    EXPECT_NEAR(m[1] + m[3] + m[5], c.y, 1e-12);
  }
}

// A view box needs exactly four numbers, separated by commas or blanks, and no leading blank.
TEST(SvgValueParsers, ViewBoxesAspectRatiosAndPointLists) {
  double box[4] = {};
  EXPECT_TRUE(svgvalue::parseViewBox("0,5 10 20", box));
  EXPECT_EQ(box[1], 5.0);
  EXPECT_EQ(box[3], 20.0);
  EXPECT_FALSE(svgvalue::parseViewBox(" 0 0 1 1", box));
  EXPECT_FALSE(svgvalue::parseViewBox("0 0 1", box));

  struct Aspect {
    const char* text;
    bool ok;
    int align;
    bool slice;
  };
  // Alignments are numbered as none = 0, xMinYMin = 1, xMidYMid = 5 and xMaxYMax = 9. A leading
  // "defer" is accepted only as a separate word.
  const Aspect aspects[] = {{"none", true, 0, false},         {"xMinYMin slice", true, 1, true},
                            {"defer xMaxYMax meet", true, 9, false}, {"xMidYMid", true, 5, false},
                            {"deferxMinYMin", false, 0, false},      {"bogus", false, 0, false}};
  for (const Aspect& a : aspects) {
    SCOPED_TRACE(a.text);
    int align = -1;
    bool slice = false;
    ASSERT_EQ(svgvalue::parseAspectRatio(a.text, &align, &slice), a.ok);
    if (!a.ok) continue;
    EXPECT_EQ(align, a.align);
    EXPECT_EQ(slice, a.slice);
  }
  // A 10 x 10 box in a 40 x 20 viewport.
  struct Fit {
    int align;
    bool slice;
    double tx, ty, sx, sy;
  };
  const double square[4] = {0, 0, 10, 10};
  // For the 10 × 10 box in 40 × 20: with meet at 5, the scale is min(4, 2) = 2 and tx = (40 − 20)
  // / 2 = 10. With 0 the box is stretched to 4 × 2. With slice at 1, the scale is max = 4, pinned
  // at the origin. With meet at 9, tx = 40 − 20 = 20. With slice at 5, the scale is 4 and ty = (20
  // − 40) / 2 = −10.
  const Fit fits[] = {{5, false, 10, 0, 2, 2}, {0, false, 0, 0, 4, 2}, {1, true, 0, 0, 4, 4},
                      {9, false, 20, 0, 2, 2}, {5, true, 0, -10, 4, 4}};
  for (const Fit& f : fits) {
    double tx, ty, sx, sy;
    svgvalue::viewBoxTransform(40, 20, square, f.align, f.slice, &tx, &ty, &sx, &sy);
    EXPECT_EQ(tx, f.tx) << f.align;
    EXPECT_EQ(ty, f.ty) << f.align;
    EXPECT_EQ(sx, f.sx) << f.align;
    EXPECT_EQ(sy, f.sy) << f.align;
  }

  // Each call replaces the vector's contents. "1-2" splits at the minus sign into one pair. An odd
  // count returns false but keeps the complete pairs before it. A blank list succeeds with no
  // points.
  std::vector<std::pair<double, double>> points;
  EXPECT_TRUE(svgvalue::parsePoints(" 0,0 3,0\n3 , 3 ", &points));
  EXPECT_EQ(points.size(), 3u);
  EXPECT_TRUE(svgvalue::parsePoints("1-2", &points));
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].second, -2.0);
  // An odd number keeps the pairs before it.
  EXPECT_FALSE(svgvalue::parsePoints("0,0 1,1 3", &points));
  EXPECT_EQ(points.size(), 2u);
  EXPECT_TRUE(svgvalue::parsePoints("  ", &points));
  EXPECT_TRUE(points.empty());
}

// Names and values are trimmed, but inner blanks such as "light blue" stay. Declarations are
// dropped when their name or value is empty or when they hold a second colon. Names keep their
// case, so "fill" and "Fill" both appear, in order.
TEST(SvgValueParsers, StyleDeclarationsAreTrimmedAndBrokenOnesLeftOut) {
  const auto declarations =
      svgvalue::styleDeclarations(" fill : red ;stroke:light blue;;x:y:z; :a; b: ;Fill:#00f");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"fill", "red"}, {"stroke", "light blue"}, {"Fill", "#00f"}};
  EXPECT_EQ(declarations, expected);
}

// Records the commands as text.
class RecordingSink : public SvgPathSink {
 public:
  // Commands are joined by blanks, with each command's numbers after its letter, separated by
  // commas.
  std::string log;
  void moveTo(double x, double y) override { add("M", {x, y}); }
  void lineTo(double x, double y) override { add("L", {x, y}); }
  void cubicTo(double x1, double y1, double x2, double y2, double x, double y) override {
    add("C", {x1, y1, x2, y2, x, y});
  }
  void arcTo(double rx, double ry, double rotation, bool large, bool sweep, double x,
             double y) override {
    // The two arc flags are logged as 0 or 1.
    add("A", {rx, ry, rotation, double(large), double(sweep), x, y});
  }
  void closePath() override { add("Z", {}); }

 private:
  void add(const char* name, std::vector<double> values) {
    if (!log.empty()) log += ' ';
    log += name;
    for (size_t i = 0; i < values.size(); ++i) {
      char text[32];
      // %g prints whole values without decimals, so 15 appears as "15" and the expected logs stay
      // short.
      std::snprintf(text, sizeof text, "%s%g", i == 0 ? "" : ",", values[i]);
      log += text;
    }
  }
};

// Relative commands and h/v are turned into absolute lines. Q3 3 6 0 from (0, 0) becomes the cubic
// with controls (0,0) + ⅔(3,3) = (2,2) and (6,0) + ⅔((3,3) − (6,0)) = (4,2). T reflects (3,3)
// about (6,0) to (9,−3), which gives controls (8,−2) and (10,−2). In "104" the flags are read one
// digit each, with no separator. A negative radius, or a path that does not begin with a move,
// stops the parse.
TEST(SvgPathData, CommandsBecomeAbsoluteLinesCubicsAndArcs) {
  struct Case {
    const char* text;
    bool whole;
    const char* log;
  };
  const Case cases[] = {
      {"M10 10 h5 v5 H0 V0 z", true, "M10,10 L15,10 L15,15 L0,15 L0,0 Z"},
      // Pairs after a move are lines, relative after "m"; "m" after a close
      // is relative to the closed subpath's start.
      {"m1 1 2 2 z m1 0 l1-1", true, "M1,1 L3,3 Z M2,1 L3,0"},
      // A quadratic as its cubic; T mirrors the last quadratic control point.
      {"M0 0 Q3 3 6 0 T12 0", true, "M0,0 C2,2,4,2,6,0 C8,-2,10,-2,12,0"},
      {"M0 0 C1 1 2 1 3 0 s2 -1 3 0", true, "M0,0 C1,1,2,1,3,0 C4,-1,5,-1,6,0"},
      // S after a line starts at the current point.
      {"M0 0 L3 0 S5 1 6 0", true, "M0,0 L3,0 C3,0,5,1,6,0"},
      {"M1 1 a2 3 30 1 0 4 0", true, "M1,1 A2,3,30,1,0,5,1"},
      {"M1 1 A2 3 0 104 0", true, "M1,1 A2,3,0,1,0,4,0"},
      // A fault keeps what came before it.
      {"M0 0 L1 1 L2 junk", false, "M0,0 L1,1"},
      {"M0 0 A-1 1 0 0 1 2 2", false, "M0,0"},
      {"L1 1", false, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingSink sink;
    // The return value is true only when the whole text was read, and the sink still holds every
    // command read before a fault.
    EXPECT_EQ(parseSvgPathData(c.text, &sink), c.whole);
    EXPECT_EQ(sink.log, c.log);
  }
}

}  // namespace
