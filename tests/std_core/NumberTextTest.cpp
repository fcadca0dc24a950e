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

}  // namespace
