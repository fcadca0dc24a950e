#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "std_core/NumberText.h"

namespace {

// Runs body under the C numeric locale and under one that writes ',' as the
// decimal separator, restoring the previous locale afterwards.
template <typename Body>
void underBothLocales(Body body) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    SCOPED_TRACE(locale);
    body();
  }
  std::setlocale(LC_ALL, previous.c_str());
}

std::string printfC(const char* format, double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

TEST(NumberTextTest, FormatsLikePrintfInTheCLocale) {
  const double doubles[] = {0.5, -0.0, 1.0 / 30.0, 0.0000005, 0.0000015, -123.4567895, 1e20,
                            2.5e-7, DBL_MAX, -DBL_MAX, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  const long long ints[] = {0, -1, 100, INT32_MAX, INT32_MIN, LLONG_MIN};
  // Expected texts come from printf while the process is still in the C locale.
  std::setlocale(LC_ALL, "C");
  std::vector<std::string> expectedDoubles, expectedInts;
  for (double v : doubles) expectedDoubles.push_back(printfC("%f", v));
  for (long long v : ints) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lli", v);
    expectedInts.push_back(buffer);
  }
  underBothLocales([&] {
    for (size_t i = 0; i < std::size(doubles); ++i) {
      EXPECT_EQ(qb::formatDouble(doubles[i]), expectedDoubles[i]);
    }
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(qb::formatInt(ints[i]), expectedInts[i]);
  });
  EXPECT_EQ(expectedDoubles[0], "0.500000");
}

TEST(NumberTextTest, ParsesIntegersLikeStrtol) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"42", true, 42},      {" \t\n\v\f\r-7", true, -7}, {"+15", true, 15},
      {"12.9", true, 12},    {"3abc", true, 3},           {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"", false, 0},        {"   ", false, 0},           {"abc", false, 0},
      {"+", false, 0},       {"+-1", false, 0},           {"- 1", false, 0},
      {"2147483648", false, 0}, {"99999999999999999999", false, 0},
  };
  underBothLocales([&] {
    for (const Case& c : cases) {
      int value = -12345;
      EXPECT_EQ(qb::parseInt(c.text, value), c.ok) << c.text;
      EXPECT_EQ(value, c.ok ? c.value : -12345) << c.text;
    }
  });
}

TEST(NumberTextTest, ParsesFloatingPointWithAPointWhateverTheLocale) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"0.500000", true, 0.5},   {" -1e3", true, -1000.0},  {"+2.5abc", true, 2.5},
      {".25", true, 0.25},       {"7", true, 7.0},          {"0,5", true, 0.0},
      {"0.033333", true, 0.033333},
      {"", false, 0.0},          {"abc", false, 0.0},       {",5", false, 0.0},
      {"+-1", false, 0.0},       {"1e999", false, 0.0},
      // Hexadecimal as strtod reads it; "0x" without a hex digit reads the 0.
      {"0x10", true, 16.0},      {" -0X1.8p1z", true, -3.0}, {"+0xff", true, 255.0},
      {"0x", true, 0.0},         {"0xg", true, 0.0},        {"0x-1", true, 0.0},
      {"0x1p99999", false, 0.0},
  };
  underBothLocales([&] {
    for (const Case& c : cases) {
      double value = -12345.0;
      EXPECT_EQ(qb::parseDouble(c.text, value), c.ok) << c.text;
      EXPECT_EQ(value, c.ok ? c.value : -12345.0) << c.text;
    }
    double value = 0.0;
    EXPECT_TRUE(qb::parseDouble("-inf", value));
    EXPECT_TRUE(std::isinf(value) && value < 0);
    EXPECT_TRUE(qb::parseDouble("nan", value));
    EXPECT_TRUE(std::isnan(value));
  });
}

// Hexadecimal text gives exactly strtod's answer (in the C locale) wherever
// strtod finds a finite number: after "0x" only a hex digit, or a point and
// a hex digit, starts the digits; "inf" and "nan" there are not numbers, so
// the "0" before them is read.
TEST(NumberTextTest, HexadecimalTextReadsAsStrtodReadsIt) {
  const char* texts[] = {"0xinf", "0xINF", "-0xinfinity", "0xnan", "0XNaN(1)", "0x", "0x.",
                         "0x.8", "0x.p1", "0x1p", "0x1p+", "0x1P-2", " +0x1.8p1", "0xg",
                         "0x-1", "0x+1", "-0x0.0000000000001p-1022", "0x1.fffffffffffffp1023",
                         "0x10.8", "0x.1", "0xABCDEFp-4x"};
  for (const char* text : texts) {
    char* end = nullptr;
    const double expected = std::strtod(text, &end);
    ASSERT_TRUE(std::isfinite(expected)) << text;
    double value = -12345.0;
    EXPECT_EQ(qb::parseDouble(text, value), end != text) << text;
    if (end != text) {
      EXPECT_EQ(value, expected) << text;
    }
  }
}

TEST(NumberTextTest, WholeTextNumbers) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"1.5", true}, {"-3", true}, {" 2", true}, {"1e30", true}, {"inf", true},
               {"0x1p4", true}, {"0x", false},
               {"0 x", false}, {"1.5.", false}, {"2 ", false}, {"", false}, {"x", false}};
  for (const auto& c : cases) {
    double value = -7.0;
    EXPECT_EQ(qb::parseWholeDouble(c.text, value), c.ok) << c.text;
    if (!c.ok) EXPECT_EQ(value, -7.0) << c.text;
  }
}

// Floats written shortest and read straight back to the same bits, in any
// locale; anything but one whole number is refused.
TEST(NumberTextTest, ExactFloatsReadBackToTheSameBits) {
  underBothLocales([] {
    const struct {
      float value;
      const char* text;
    } cases[] = {{0.5f, "0.5"},       {0.1f, "0.1"},         {-0.0f, "-0"},
                 {2.5f, "2.5"},       {1e10f, "1e+10"},      {16777216.0f, "16777216"},
                 {0.3f, "0.3"},       {FLT_MAX, "3.4028235e+38"}, {FLT_MIN, "1.1754944e-38"},
                 {1e-45f, "1e-45"}};
    for (const auto& c : cases) {
      const std::string text = qb::formatFloatExact(c.value);
      EXPECT_EQ(text, c.text);
      float read = 7.0f;
      ASSERT_TRUE(qb::parseWholeFloat(text, read)) << text;
      EXPECT_EQ(std::memcmp(&read, &c.value, sizeof read), 0) << text;
    }
    // Every float between 0 and 1 on a coarse walk, and a few large ones.
    for (float v = 1e-6f; v < 1.0f; v = std::nextafter(v * 1.001f, 2.0f)) {
      float read = 0.0f;
      ASSERT_TRUE(qb::parseWholeFloat(qb::formatFloatExact(v), read));
      ASSERT_EQ(read, v);
    }
    for (const char* bad : {"", " 1", "1 ", "+1", "1.5.", "x", "1e39", "0x10"}) {
      float read = 7.0f;
      EXPECT_FALSE(qb::parseWholeFloat(bad, read)) << bad;
      EXPECT_EQ(read, 7.0f) << bad;
    }
  });
}

// Values kept whole through their text: six decimals where they read back
// as the same value, the shortest text that does otherwise, in any locale.
TEST(NumberTextTest, LosslessTextKeepsSixDecimalsWhereTheyReadBack) {
  underBothLocales([] {
    const struct {
      double value;
      const char* text;
    } doubles[] = {{0.5, "0.500000"},         {0.25, "0.250000"},
                   {0.0, "0.000000"},         {1.0, "1.000000"},
                   {-0.0, "-0.000000"},       {255.0, "255.000000"},
                   {0.033333, "0.033333"},    {18.0 / 255.0, "0.07058823529411765"},
                   {224.0 / 255.0, "0.8784313725490196"}, {1e-7, "1e-07"},
                   {-1e-7, "-1e-07"},         {1.0 / 3.0, "0.3333333333333333"}};
    for (const auto& d : doubles) {
      EXPECT_EQ(qb::formatDoubleLossless(d.value), d.text) << d.text;
      double back = 7.0;
      ASSERT_TRUE(qb::parseDouble(d.text, back));
      EXPECT_EQ(std::signbit(back), std::signbit(d.value)) << d.text;
      EXPECT_EQ(back, d.value) << d.text;
    }
    // Every 8-bit level on the 0..1 scale comes back as the same double.
    for (int level = 0; level <= 255; ++level) {
      const double value = level / 255.0;
      double back = -1.0;
      ASSERT_TRUE(qb::parseDouble(qb::formatDoubleLossless(value), back));
      ASSERT_EQ(back, value) << level;
    }

    const struct {
      float value;
      const char* text;
    } floats[] = {{255.0f, "255.000000"}, {0.5f, "0.500000"}, {-0.0f, "-0.000000"},
                  {20.3f, "20.299999"},   {1.0f / 3.0f, "0.33333334"},
                  // Six decimals would give 2 and 8: a level up.
                  {std::nextafter(2.0f, 0.0f), "1.9999999"},
                  {std::nextafter(8.0f, 0.0f), "7.9999995"},
                  // Its shortest text "7.038531e-26" rounds, through the
                  // double, to the float above it.
                  {0x1.5c87fap-84f, "7.038530691851209e-26"}};
    for (const auto& f : floats) {
      EXPECT_EQ(qb::formatFloatLossless(f.value), f.text) << f.text;
      double back = 7.0;
      ASSERT_TRUE(qb::parseDouble(f.text, back));
      EXPECT_EQ(static_cast<float>(back), f.value) << f.text;
    }
    // Below 16 a float may need more than six decimals; from 16 on six
    // decimals always give it back.
    for (float v = 1e-6f; v < 16.0f; v = std::nextafter(v * 1.0001f, 20.0f)) {
      double back = 0.0;
      ASSERT_TRUE(qb::parseDouble(qb::formatFloatLossless(v), back));
      ASSERT_EQ(static_cast<float>(back), v);
    }
    for (float v = 16.0f; v < 16777216.0f; v = std::nextafter(v * 1.0001f, FLT_MAX))
      ASSERT_EQ(qb::formatFloatLossless(v), qb::formatDouble(v)) << v;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, inf, -inf}) {
      EXPECT_EQ(qb::formatDoubleLossless(v), qb::formatDouble(v));
      EXPECT_EQ(qb::formatDoubleExact(v), qb::formatDouble(v));
      EXPECT_EQ(qb::formatFloatLossless(float(v)), qb::formatDouble(v));
    }
  });
}

}  // namespace
