// The number fields' calculator: a number, an operator and a number become
// the result; anything else is left alone.
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "fuzz/FuzzTarget.h"
#include "interface/widgets/NumericLineEdit.h"

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the field takes it: an optional sign, then digits, or digits
// (possibly none), a point and digits.
bool readNumberAt(const std::string& s, size_t& pos, double& value) {
  const size_t start = pos;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  size_t digits = 0;
  while (pos < s.size() && isDigit(s[pos])) ++pos, ++digits;
  if (pos < s.size() && s[pos] == '.') {
    size_t fraction = 0;
    ++pos;
    while (pos < s.size() && isDigit(s[pos])) ++pos, ++fraction;
    if (fraction == 0) return false;
  } else if (digits == 0) {
    return false;
  }
  value = std::strtod(s.substr(start, pos - start).c_str(), nullptr);
  return true;
}

// The result the field must show, or false when the text is no calculation.
bool expected(const std::string& s, std::string& result) {
  if (s.size() > qtLineMathFilter::kMaxExpressionLength) return false;
  size_t pos = 0;
  double a, b;
  while (pos < s.size() && isSpace(s[pos])) ++pos;
  if (!readNumberAt(s, pos, a)) return false;
  while (pos < s.size() && isSpace(s[pos])) ++pos;
  if (pos >= s.size()) return false;
  const char op = s[pos++];
  if (op != '+' && op != '-' && op != '*' && op != '/') return false;
  while (pos < s.size() && isSpace(s[pos])) ++pos;
  if (!readNumberAt(s, pos, b)) return false;
  while (pos < s.size() && isSpace(s[pos])) ++pos;
  if (pos != s.size()) return false;
  if (op == '/' && b == 0.0) return false;
  const double r = op == '+' ? a + b : op == '-' ? a - b : op == '*' ? a * b : a / b;
  if (!std::isfinite(r)) return false;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << r;
  result = out.str();
  return true;
}

}  // namespace

QB_FUZZ_HARNESS(calculator) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string text = input;
  std::string result;
  const bool ok = qtLineMathFilter::evaluateExpression(text);
  QB_FUZZ_CHECK(ok == expected(input, result));
  QB_FUZZ_CHECK(text == (ok ? result : input));
}
