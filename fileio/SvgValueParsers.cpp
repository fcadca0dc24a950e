/*
 * Turns the text of SVG attribute and style values into numbers, lengths, colours, paints,
 * transforms, view-box mappings and point lists. Every reader works on a pair of character
 * pointers and advances a cursor only after a whole item has been read. The entry points then
 * refuse a value unless its cursor has reached the end of the text. Numbers come from readNumber,
 * which gathers digits into a 64-bit integer and scales it once by a power of ten from a table
 * built on first use. The length, colour, transform, view-box and point readers all build on
 * readNumber and on shared blank and comma-wsp skippers.
 */
#include "fileio/SvgValueParsers.h"

#include <QColor>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace svgvalue {
namespace {

// Blanks here include vertical tab and form feed; styleDeclarations trims a narrower set.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

void skipBlanks(const char** p, const char* end) {
  while (*p < end && isBlank(**p)) ++*p;
}

// The literal at *p (in any case when caseless); advances past it.
bool readLiteral(const char** p, const char* end, const char* word, bool caseless) {
  // A prefix match only: "nonesuch" reads as "none" and leaves "such", so callers must check that
  // the cursor ends where the value ends.
  const size_t n = std::strlen(word);
  if (size_t(end - *p) < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = (*p)[i];
    if (caseless ? lower(c) != lower(word[i]) : c != word[i]) return false;
  }
  *p += n;
  return true;
}

// Exact powers of ten as doubles: the nearest double to each 10^k, the same
// value the literal 1eK has.
double powerOfTen(int k) {
  // Built once on the first call as a function-local static, with 309 entries for 10^0 to 10^308.
  // Out-of-range k gives infinity, but the callers here only ask for 0 to 308.
  static const std::vector<double> table = [] {
    std::vector<double> t(309);
    for (int i = 0; i <= 308; ++i) {
      const std::string literal = "1e" + std::to_string(i);
      t[size_t(i)] = std::strtod(literal.c_str(), nullptr);
    }
    return t;
  }();
  return k >= 0 && k <= 308 ? table[size_t(k)] : std::numeric_limits<double>::infinity();
}

// acc x 10^exponent with one rounding (two below 10^-307); false when the
// exponent is out of the double range.
bool scaleByPowerOfTen(long long exponent, uint64_t acc, double* out) {
  // Exponents above 308 are refused even when acc is 0, so "0e400" is not a number.
  if (exponent >= 0) {
    if (exponent > 308) return false;
    *out = double(acc) * powerOfTen(int(exponent));
    return true;
  }
  // Below 10^-307 the division happens in two steps, first by 10^307 and then by the rest. For
  // example, exponent -320 divides by 1e307 and then by 1e13. Anything below -614 is refused.
  if (exponent < -307) {
    double n = double((acc / 10) * 10);
    n += double(acc % 10);
    n /= powerOfTen(307);
    exponent += 307;
    if (exponent < -307) return false;
    *out = n / powerOfTen(int(-exponent));
    return true;
  }
  *out = double(acc) / powerOfTen(int(-exponent));
  return true;
}

// A signed decimal int (as an exponent); false on no digits or overflow.
bool readExponent(const char** cursor, const char* end, long long* value) {
  const char* p = *cursor;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p >= end || !isDigit(*p)) return false;
  long long v = 0;
  // The magnitude may reach the int range, so "-2147483648" reads and "2147483648" does not.
  // Adding excess and fraction digits to it later cannot overflow a long long.
  const long long limit = negative ? -(long long)std::numeric_limits<int>::min()
                                   : (long long)std::numeric_limits<int>::max();
  while (p < end && isDigit(*p)) {
    v = v * 10 + (*p - '0');
    if (v > limit) return false;
    ++p;
  }
  *value = negative ? -v : v;
  *cursor = p;
  return true;
}

// Radians per degree (pi / 180), for rotate and skew.
constexpr double kDegree = 0.017453292519943295769236907684886;

}  // namespace

bool readNumber(const char** cursor, const char* end, NumberForm form, double* value) {
  // The cursor and value are written only on success, so a failed read leaves both untouched.
  const char* p = *cursor;
  if (p >= end) return false;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Integer part: up to 17 digits counting leading zeros go into acc; the
  // digits after those only count towards a power of ten.
  uint64_t acc = 0;
  int leadingZeros = 0;
  // Leading zeros count toward the 17-digit budget but add nothing to acc.
  while (p < end && *p == '0' && leadingZeros < 17) {
    ++p;
    ++leadingZeros;
  }
  int digits = 0;
  // For "12345678901234567890", acc becomes 12345678901234567 and the three remaining digits
  // become excess. The result is then acc x 10^3.
  while (digits + leadingZeros < 17 && p < end && isDigit(*p)) {
    acc = acc * 10 + uint64_t(*p - '0');
    ++p;
    ++digits;
  }
  const bool gotInteger = digits + leadingZeros > 0;
  int excess = 0;
  if (gotInteger) {
    while (p < end && isDigit(*p)) {
      ++p;
      ++excess;
    }
  }
  int fractionDigits = 0;
  if (p < end && *p == '.') {
    ++p;
    // With excess digits, every fraction digit lies below the 17 kept digits, so they are skipped
    // unread.
    if (excess != 0) {
      while (p < end && isDigit(*p)) ++p;
    } else if (p < end && isDigit(*p)) {
      const uint64_t maximum = std::numeric_limits<uint64_t>::max();
      while (p < end && isDigit(*p)) {
        const uint64_t digit = uint64_t(*p - '0');
        // Stops before acc * 10 + digit would pass the uint64 maximum. The remaining fraction
        // digits are then skipped.
        if (acc > maximum / 10 || acc * 10 > maximum - digit) break;
        acc = acc * 10 + digit;
        ++p;
        ++fractionDigits;
      }
      while (p < end && isDigit(*p)) ++p;
    } else if (!gotInteger || form != NumberForm::kPoints) {
      return false;
    }
  } else if (!gotInteger) {
    return false;
  }
  // The exponent.
  const char* beforeExponent = p;
  bool exponentMark = false;
  long long exponent = 0;
  // kStyle never takes an exponent. kAttribute looks ahead and takes the "e" only when an integer
  // follows. kPathData always takes the "e" and backs off below when no integer follows.
  if (form != NumberForm::kStyle && p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    long long e = 0;
    if (form == NumberForm::kAttribute) {
      if (readExponent(&q, end, &e)) {
        exponentMark = true;
        p += 1;
      }
    } else {
      exponentMark = true;
      p += 1;
    }
  }
  double n = 0.0;
  if (exponentMark) {
    if (readExponent(&p, end, &exponent)) {
      // The three scales combine into one exponent. For "1.5e3", acc is 15 with one fraction
      // digit, so the result is 15 x 10^(3 - 1) = 1500.
      if (!scaleByPowerOfTen(exponent + excess - fractionDigits, acc, &n)) return false;
    } else {
      // An "e" not followed by an integer is not part of the number (and the
      // integer digits past the seventeenth are then not counted either).
      p = beforeExponent;
      // The result is not checked because fractionDigits is at most 20, the digit count of the
      // uint64 maximum, and that scale is always in range.
      scaleByPowerOfTen(-fractionDigits, acc, &n);
    }
  } else if (fractionDigits != 0) {
    scaleByPowerOfTen(-fractionDigits, acc, &n);
  } else if (excess != 0) {
    // For example, 20 integer digits give acc x 10^3, one rounding of the kept 17 digits.
    if (!scaleByPowerOfTen(excess, acc, &n)) return false;
  } else {
    // At most 17 digits, converted to double with one rounding.
    n = double(acc);
  }
  *value = negative ? -n : n;
  *cursor = p;
  return true;
}

// Blanks before or after the number make the value fail.
bool parseNumber(const std::string& text, NumberForm form, double* value) {
  const char* p = text.data();
  const char* end = p + text.size();
  double v = 0.0;
  if (!readNumber(&p, end, form, &v) || p != end) return false;
  *value = v;
  return true;
}

// ---- Lengths ----

LengthUnits::LengthUnits() : inchesPerMillimetre_(1.0 * 5 / 127) { setViewport(500.0, 500.0); }

// The default 500 x 500 viewport gives 5 units per percent on each axis, and sqrt((500^2 + 500^2)
// / 2) x 0.01 = 5 for kOther as well.
void LengthUnits::setViewport(double width, double height) {
  widthPercent_ = width * 0.01;
  heightPercent_ = height * 0.01;
  otherPercent_ = std::sqrt((width * width + height * height) / 2) * 0.01;
}

bool LengthUnits::parse(const std::string& text, bool style, Axis axis, double* value) const {
  const char* p = text.data();
  const char* end = p + text.size();
  double number = 0.0;
  // Style values take no exponent, so "1e2px" in a style fails at the "e".
  if (!readNumber(&p, end, style ? NumberForm::kStyle : NumberForm::kAttribute, &number)) {
    return false;
  }
  // Absolute units through millimetres: the factor to millimetres as an
  // exact fraction, applied after the millimetre-to-inch factor.
  struct Unit {
    const char* name;
    int numerator;
    int denominator;
  };
  // Millimetres per unit as exact fractions: 127/5 per inch, 10 per cm, 127/360 per point (1/72
  // inch), 127/30 per pica (1/6 inch). With 5/127 inches per millimetre, 1in comes out as 1 and
  // "2.54cm" as 1.
  static const Unit kAbsolute[] = {
      {"in", 127, 5}, {"cm", 10, 1}, {"mm", 1, 1}, {"pt", 127, 360}, {"pc", 127, 30}};
  double result = 0.0;
  bool found = false;
  // em and ex are a fixed 10 user units, with no font size involved.
  if (readLiteral(&p, end, "em", style) || readLiteral(&p, end, "ex", style)) {
    result = number * 10.0;
    found = true;
  } else if (readLiteral(&p, end, "px", style)) {
    result = number * 1.0;
    found = true;
  }
  for (const Unit& unit : kAbsolute) {
    if (found) break;
    if (readLiteral(&p, end, unit.name, style)) {
      // For example, 1pt gives 1 x 5/127 x 127/360 = 1/72.
      result = number * inchesPerMillimetre_ * unit.numerator / unit.denominator;
      found = true;
    }
  }
  // "%" is tried only when no unit matched. Its factor depends on the axis.
  if (!found && p < end && *p == '%') {
    ++p;
    const double coefficient =
        axis == kWidth ? widthPercent_ : (axis == kHeight ? heightPercent_ : otherPercent_);
    result = coefficient * number;
    found = true;
  }
  // A bare number is in user units. An unknown unit such as "1foo", or a blank before the unit,
  // leaves p short of end and is refused.
  if (!found) result = number * 1.0;
  if (p != end) return false;
  *value = result;
  return true;
}

// ---- Colours ----

namespace {

// Exactly three hexadecimal digits.
bool readHex3(const char** p, const char* end, unsigned* value) {
  // Needs three hex digits in a row. Nothing is consumed unless all three are present.
  if (end - *p < 3) return false;
  unsigned v = 0;
  for (int i = 0; i < 3; ++i) {
    const char c = (*p)[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + unsigned(d);
  }
  *p += 3;
  *value = v;
  return true;
}

// An integer colour component: one to three digits (leading zeros count),
// at most 255.
bool readComponent(const char** cursor, const char* end, unsigned* value) {
  const char* p = *cursor;
  int zeros = 0;
  // Leading zeros share the three-digit limit. "0255" reads only "025", and the leftover "5" makes
  // the integer form fail.
  while (p < end && *p == '0' && zeros < 3) {
    ++p;
    ++zeros;
  }
  unsigned v = 0;
  int count = 0;
  while (count + zeros < 3 && p < end && isDigit(*p)) {
    v = v * 10 + unsigned(*p - '0');
    // "256" or higher fails the integer form, and the caller then retries as percentages.
    if (v > 255) return false;
    ++p;
    ++count;
  }
  if (count + zeros == 0) return false;
  *cursor = p;
  *value = v;
  return true;
}

// Blanks are allowed on both sides of the comma, but the comma itself is required.
bool readColorComma(const char** p, const char* end) {
  skipBlanks(p, end);
  if (*p >= end || **p != ',') return false;
  ++*p;
  skipBlanks(p, end);
  return true;
}

unsigned char percentToByte(double c) {
  if (c > 100) c = 100;
  else if (c < 0) c = 0;
  // Clamped to 0..100, then scaled by 2.55 and truncated after adding 0.0049. For example, 100%
  // gives 255.0049 → 255 and 50% gives 127.5049 → 127.
  return static_cast<unsigned char>(c * 2.55 + 0.0049);
}

bool readColor(const char** cursor, const char* end, bool style, uint32_t* rgb) {
  const char* p = *cursor;
  if (p < end && *p == '#') {
    ++p;
    unsigned first = 0;
    if (!readHex3(&p, end, &first)) return false;
    unsigned second = 0;
    uint32_t r, g, b;
    // Six digits are read as two groups of three. Any other count falls to the short form, so
    // "#abcd" reads "#abc" and the caller's end check refuses the rest.
    if (readHex3(&p, end, &second)) {
      r = first >> 4;
      g = ((first & 0x0F) << 4) | (second >> 8);
      b = second & 0xFF;
    } else {
      // Each nibble is doubled, so "#abc" becomes 0xAABBCC.
      r = ((first & 0xF00) >> 8) | ((first & 0xF00) >> 4);
      g = ((first & 0x0F0) >> 4) | (first & 0x0F0);
      b = ((first & 0x00F) << 4) | (first & 0x00F);
    }
    *rgb = (r << 16) | (g << 8) | b;
    *cursor = p;
    return true;
  }
  // "rgb(" is caseless only in a style.
  if (readLiteral(&p, end, "rgb(", style)) {
    skipBlanks(&p, end);
    const char* start = p;
    uint32_t value = 0;
    bool ok = false;
    unsigned c[3];
    // All-integer components are tried first. Any failure restarts from the first component as
    // three percentages, so integers and percentages cannot be mixed.
    if (readComponent(&p, end, &c[0]) && readColorComma(&p, end) &&
        readComponent(&p, end, &c[1]) && readColorComma(&p, end) &&
        readComponent(&p, end, &c[2])) {
      value = (c[0] << 16) | (c[1] << 8) | c[2];
      ok = true;
    } else {
      p = start;
      double q[3];
      ok = true;
      for (int i = 0; i < 3 && ok; ++i) {
        if (i > 0) ok = readColorComma(&p, end);
        // Percentages are read with kStyle, so they never carry an exponent, even in an attribute.
        ok = ok && readNumber(&p, end, NumberForm::kStyle, &q[i]) && p < end && *p == '%';
        if (ok) ++p;
      }
      if (ok) {
        value = (uint32_t(percentToByte(q[0])) << 16) | (uint32_t(percentToByte(q[1])) << 8) |
                uint32_t(percentToByte(q[2]));
      }
    }
    if (!ok) return false;
    skipBlanks(&p, end);
    if (p >= end || *p != ')') return false;
    ++p;
    *rgb = value;
    *cursor = p;
    return true;
  }
  // A keyword: the run of letters, looked up among the SVG colour keywords
  // (Qt's named colours are those, plus "transparent", which SVG lacks).
  const char* q = p;
  while (q < end && ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z'))) ++q;
  if (q == p) return false;
  // Lowered before lookup, so keywords match in any case, in attributes too.
  const QString name = QString::fromLatin1(p, int(q - p)).toLower();
  if (name == QLatin1String("transparent")) return false;
  QColor color;
  color.setNamedColor(name);
  if (!color.isValid()) return false;
  *rgb = uint32_t(color.red() << 16) | uint32_t(color.green() << 8) | uint32_t(color.blue());
  *cursor = q;
  return true;
}

// comma-wsp: a comma then blanks, or blanks then an optional comma and
// blanks.
bool readCommaBlank(const char** cursor, const char* end) {
  // Succeeds only on a comma or a blank. At the end of text, or before any other character, it
  // fails and leaves the cursor where it was.
  const char* p = *cursor;
  if (p < end && *p == ',') {
    ++p;
    skipBlanks(&p, end);
    *cursor = p;
    return true;
  }
  if (p >= end || !isBlank(*p)) return false;
  skipBlanks(&p, end);
  if (p < end && *p == ',') {
    ++p;
    skipBlanks(&p, end);
  }
  *cursor = p;
  return true;
}

// " icc-color(name, n, ...)" after a colour; advances only when whole.
void skipIccColor(const char** cursor, const char* end, bool style) {
  const char* p = *cursor;
  // The icc-color part must follow a blank. Otherwise nothing is consumed and the caller's end
  // check refuses the extra text.
  if (p >= end || !isBlank(*p)) return;
  skipBlanks(&p, end);
  if (!readLiteral(&p, end, "icc-color(", style)) return;
  const char* name = p;
  while (p < end && *p != ',' && *p != '(' && *p != ')' && !isBlank(*p)) ++p;
  if (p == name) return;
  int components = 0;
  for (;;) {
    const char* q = p;
    double v = 0.0;
    if (!readCommaBlank(&q, end) ||
        !readNumber(&q, end, style ? NumberForm::kStyle : NumberForm::kAttribute, &v)) {
      break;
    }
    p = q;
    ++components;
  }
  // It needs at least one number and the closing ")". An incomplete specification leaves the
  // cursor before it, so the whole value fails.
  if (components == 0 || p >= end || *p != ')') return;
  *cursor = p + 1;
}

bool readColorIcc(const char** cursor, const char* end, bool style, uint32_t* rgb) {
  if (!readColor(cursor, end, style, rgb)) return false;
  skipIccColor(cursor, end, style);
  return true;
}

// The whole of text read by readColor or readColorIcc; rgb is left alone
// unless it all reads.
using ColorReader = bool (*)(const char**, const char*, bool, uint32_t*);
bool parseWholeColor(const std::string& text, bool style, uint32_t* rgb, ColorReader read) {
  const char* p = text.data();
  const char* end = p + text.size();
  uint32_t v = 0;
  // The output is only written once the reader succeeds and has consumed all of the text.
  if (!read(&p, end, style, &v) || p != end) return false;
  *rgb = v;
  return true;
}

}  // namespace

bool parseColor(const std::string& text, bool style, uint32_t* rgb) {
  return parseWholeColor(text, style, rgb, readColor);
}

bool parseColorWithIcc(const std::string& text, bool style, uint32_t* rgb) {
  return parseWholeColor(text, style, rgb, readColorIcc);
}

bool parsePaint(const std::string& text, bool style, Paint* paint) {
  const char* p = text.data();
  const char* end = p + text.size();
  Paint out;
  // Keywords are tried before colours, and url( is tried last. Each is a prefix match, so a
  // trailing remainder is refused at the end check.
  if (readLiteral(&p, end, "none", style)) {
    out.kind = Paint::kNone;
  } else if (readLiteral(&p, end, "currentColor", style)) {
    out.kind = Paint::kCurrentColor;
  } else if (readLiteral(&p, end, "inherit", style)) {
    out.kind = Paint::kInherit;
  } else if (readColorIcc(&p, end, style, &out.rgb)) {
    out.kind = Paint::kColor;
  } else if (readLiteral(&p, end, "url(", style)) {
    const char* iri = p;
    while (p < end && *p != ')') ++p;
    if (p == iri || p >= end) return false;
    const std::string reference(iri, p);
    ++p;
    // A fallback after blanks.
    const char* q = p;
    // A fallback is looked for only after a blank. An unrecognised fallback leaves p before it, so
    // the end check refuses the paint.
    if (q < end && isBlank(*q)) {
      skipBlanks(&q, end);
      if (readLiteral(&q, end, "none", style)) {
        out.fallback = Paint::kNone;
        p = q;
      } else if (readLiteral(&q, end, "currentColor", style)) {
        out.fallback = Paint::kCurrentColor;
        p = q;
      } else if (readColorIcc(&q, end, style, &out.fallbackRgb)) {
        out.fallback = Paint::kColor;
        p = q;
      }
    }
    // The reference is known to be non-empty here. Anything not starting with "#" becomes
    // kOtherReference with an empty fragment.
    if (reference[0] == '#') {
      out.kind = Paint::kReference;
      out.fragment = reference.substr(1);
    } else {
      out.kind = Paint::kOtherReference;
    }
  } else {
    return false;
  }
  if (p != end) return false;
  *paint = out;
  return true;
}

bool isKeyword(const std::string& text, bool style, const char* word) {
  const char* p = text.data();
  const char* end = p + text.size();
  // The word must be the whole text. It is case-sensitive outside a style.
  return readLiteral(&p, end, word, style) && p == end;
}

// ---- Transforms ----

void multiplyMatrix(const double m[6], const double n[6], double out[6]) {
  // Matrices are stored column by column as (a, b, c, d, e, f). The result is built in r and
  // copied last, so out may be m or n. For example, translate(10,0) times scale(2) gives {2, 0, 0,
  // 2, 10, 0}: points are scaled first, then moved.
  double r[6];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) r[i + j * 2] = m[i] * n[j * 2] + m[i + 2] * n[j * 2 + 1];
    r[i + 4] += m[i + 4];
  }
  for (int i = 0; i < 6; ++i) out[i] = r[i];
}

bool parseTransform(const std::string& text, double matrix[6]) {
  const char* p = text.data();
  const char* end = p + text.size();
  double result[6] = {1, 0, 0, 1, 0, 0};
  auto apply = [&](double a, double b, double c, double d, double e, double f) {
    const double n[6] = {a, b, c, d, e, f};
    // Each later transform in the text is multiplied on the right, so it acts on points first.
    // This matches SVG's right-to-left order.
    multiplyMatrix(result, n, result);
  };
  // A number after blanks.
  auto number = [&](const char** q, double* v) {
    skipBlanks(q, end);
    // Arguments use the path-data number form, with blanks skipped before each one.
    return readNumber(q, end, NumberForm::kPathData, v);
  };
  auto literal = [&](const char** q, const char* word) {
    skipBlanks(q, end);
    return readLiteral(q, end, word, false);
  };
  // ", " or " ," between arguments: straight after the number.
  auto separator = [&](const char** q) {
    // A comma, or blanks with an optional comma. Blanks after a comma are skipped by the next
    // number().
    const char* s = *q;
    if (s < end && *s == ',') {
      *q = s + 1;
      return true;
    }
    if (s >= end || !isBlank(*s)) return false;
    skipBlanks(&s, end);
    if (s < end && *s == ',') ++s;
    *q = s;
    return true;
  };
  // Reads one transform at *q; true when whole.
  auto one = [&](const char** q) {
    const char* s = *q;
    double v[6];
    if (literal(&s, "matrix")) {
      if (!literal(&s, "(")) return false;
      for (int i = 0; i < 6; ++i) {
        if (i > 0 && !separator(&s)) return false;
        if (!number(&s, &v[i])) return false;
      }
      if (!literal(&s, ")")) return false;
      apply(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if ((s = *q, literal(&s, "translate")) || (s = *q, literal(&s, "scale"))) {
      const bool translate = s[-1] == 'e' && s[-2] == 't';  // "translate", not "scale"
      if (!literal(&s, "(") || !number(&s, &v[0])) return false;
      const char* t = s;
      if (separator(&t) && number(&t, &v[1]) && literal(&t, ")")) {
        s = t;
      } else if (literal(&s, ")")) {
        // One-argument translate moves only along x. One-argument scale is uniform.
        v[1] = translate ? 0.0 : v[0];
      } else {
        return false;
      }
      if (translate) apply(1, 0, 0, 1, v[0], v[1]);
      else apply(v[0], 0, 0, v[1], 0, 0);
    } else if (s = *q, literal(&s, "rotate")) {
      if (!literal(&s, "(") || !number(&s, &v[0])) return false;
      const char* t = s;
      bool aboutPoint = false;
      if (separator(&t) && number(&t, &v[1]) && separator(&t) && number(&t, &v[2]) &&
          literal(&t, ")")) {
        s = t;
        aboutPoint = true;
      } else if (!literal(&s, ")")) {
        return false;
      }
      const double cosine = std::cos(v[0] * kDegree);
      const double sine = std::sin(v[0] * kDegree);
      // Rotating about (cx, cy) is translate(cx, cy), then rotate, then translate(-cx, -cy), in
      // the same right-multiplied order.
      if (aboutPoint) apply(1, 0, 0, 1, v[1], v[2]);
      apply(cosine, sine, -sine, cosine, 0, 0);
      if (aboutPoint) apply(1, 0, 0, 1, -v[1], -v[2]);
    } else if (s = *q, literal(&s, "skewX")) {
      if (!literal(&s, "(") || !number(&s, &v[0]) || !literal(&s, ")")) return false;
      // The skew angle is in degrees, through its tangent.
      apply(1, 0, std::tan(v[0] * kDegree), 1, 0, 0);
    } else if (s = *q, literal(&s, "skewY")) {
      if (!literal(&s, "(") || !number(&s, &v[0]) || !literal(&s, ")")) return false;
      apply(1, std::tan(v[0] * kDegree), 0, 1, 0, 0);
    } else {
      return false;
    }
    *q = s;
    return true;
  };
  // Transforms separated by any number of commas (and blanks); an empty list
  // is the identity.
  const char* s = p;
  // Blank text, or text holding only blanks, fails the first one(), skips to the end and gives the
  // identity.
  if (one(&s)) {
    for (;;) {
      const char* t = s;
      for (;;) {
        skipBlanks(&t, end);
        // Any run of commas and blanks may separate transforms, so "scale(2),,rotate(5)" reads. A
        // trailing comma leaves s before it and fails the end check.
        if (t < end && *t == ',') ++t;
        else break;
      }
      if (!one(&t)) break;
      s = t;
    }
  }
  skipBlanks(&s, end);
  // On failure, matrix is left unwritten.
  if (s != end) return false;
  for (int i = 0; i < 6; ++i) matrix[i] = result[i];
  return true;
}

// ---- View boxes ----

bool parseViewBox(const std::string& text, double box[4]) {
  const char* p = text.data();
  const char* end = p + text.size();
  double v[4];
  for (int i = 0; i < 4; ++i) {
    // The four numbers are separated by comma-wsp. Blanks before the first number or after the
    // last are refused.
    if (i > 0 && !readCommaBlank(&p, end)) return false;
    if (!readNumber(&p, end, NumberForm::kPathData, &v[i])) return false;
  }
  if (p != end) return false;
  for (int i = 0; i < 4; ++i) box[i] = v[i];
  return true;
}

bool parseAspectRatio(const std::string& text, int* align, bool* slice) {
  const char* p = text.data();
  const char* end = p + text.size();
  const char* q = p;
  // "defer" counts only when blanks follow it.
  if (readLiteral(&q, end, "defer", false) && q < end && isBlank(*q)) {
    skipBlanks(&q, end);
    p = q;
  }
  static const char* const kAligns[] = {"none",     "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid",
                                        "xMidYMid", "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
  int found = -1;
  // The index into this list is the align value, with none as 0.
  for (int i = 0; i < 10 && found < 0; ++i) {
    if (readLiteral(&p, end, kAligns[i], false)) found = i;
  }
  if (found < 0) return false;
  bool isSlice = false;
  q = p;
  // meet or slice is optional and only counts after a blank. Without either, the default is meet.
  if (q < end && isBlank(*q)) {
    skipBlanks(&q, end);
    if (readLiteral(&q, end, "meet", false)) {
      p = q;
    } else if (readLiteral(&q, end, "slice", false)) {
      isSlice = true;
      p = q;
    }
  }
  if (p != end) return false;
  *align = found;
  *slice = isSlice;
  return true;
}

void viewBoxTransform(double width, double height, const double box[4], int align, bool slice,
                      double* translateX, double* translateY, double* scaleX, double* scaleY) {
  // none stretches each axis on its own and ignores slice.
  if (align == 0) {
    *scaleX = width / box[2];
    *scaleY = height / box[3];
    *translateX = -box[0] * *scaleX;
    *translateY = -box[1] * *scaleY;
    return;
  }
  const double sx = width / box[2];
  const double sy = height / box[3];
  // meet fits the whole box with the smaller scale. slice covers the viewport with the larger
  // scale.
  const double scale = slice ? std::max(sx, sy) : std::min(sx, sy);
  *scaleX = *scaleY = scale;
  // Column (min, mid, max) and row of the alignment.
  const int column = (align - 1) % 3;
  const int row = (align - 1) / 3;
  // For a viewport of 200 x 100, box 0 0 100 100 and xMidYMid meet, the scale is 1 and translateX
  // = 100 - (0 + 50) = 50.
  auto translate = [scale](int where, double size, double offset, double boxSize) {
    if (where == 0) return -scale * offset;
    if (where == 1) return size / 2 - scale * (offset + boxSize / 2);
    return size - scale * (offset + boxSize);
  };
  *translateX = translate(column, width, box[0], box[2]);
  *translateY = translate(row, height, box[1], box[3]);
}

// ---- Point lists ----

bool parsePoints(const std::string& text, std::vector<std::pair<double, double>>* points) {
  const char* p = text.data();
  const char* end = p + text.size();
  // Cleared first. Each pair is appended only once both coordinates have read.
  points->clear();
  // One pair: x, a comma-wsp (or nothing before a minus sign), y.
  auto pair = [&](const char** q) {
    const char* s = *q;
    double x = 0.0, y = 0.0;
    if (!readNumber(&s, end, NumberForm::kPoints, &x)) return false;
    // x and y may touch with no separator only when y starts with a minus, as in "1-2".
    if (!readCommaBlank(&s, end) && !(s < end && *s == '-')) return false;
    if (!readNumber(&s, end, NumberForm::kPoints, &y)) return false;
    points->emplace_back(x, y);
    *q = s;
    return true;
  };
  skipBlanks(&p, end);
  // Blank text is an empty, successful list.
  if (p == end) return true;
  if (!pair(&p)) return false;
  for (;;) {
    const char* q = p;
    // A pair that fails to read ends the loop. Leftover text then makes the result false, with the
    // earlier points kept.
    if (!readCommaBlank(&q, end) || !pair(&q)) break;
    p = q;
  }
  skipBlanks(&p, end);
  return p == end;
}

// ---- Style attributes ----

std::vector<std::pair<std::string, std::string>> styleDeclarations(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // One declaration up to ';'.
    const char* stop = p;
    while (stop < end && *stop != ';') ++stop;
    const char* colon = p;
    while (colon < stop && *colon != ':') ++colon;
    // Trims only spaces, tabs, CR and LF.
    auto trimmed = [](const char* a, const char* b) {
      while (a < b && (*a == ' ' || *a == '\t' || *a == '\r' || *a == '\n')) ++a;
      while (b > a && (b[-1] == ' ' || b[-1] == '\t' || b[-1] == '\r' || b[-1] == '\n')) --b;
      return std::string(a, b);
    };
    if (colon < stop) {
      const std::string name = trimmed(p, colon);
      const std::string value = trimmed(colon + 1, stop);
      // The value is taken after the first colon. For example, "a:b:c" is dropped, as is "stroke:"
      // with an empty value.
      const bool secondColon = std::memchr(colon + 1, ':', size_t(stop - colon - 1)) != nullptr;
      if (!name.empty() && !value.empty() && !secondColon) out.emplace_back(name, value);
    }
    p = stop < end ? stop + 1 : end;
  }
  return out;
}

}  // namespace svgvalue
