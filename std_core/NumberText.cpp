#include "std_core/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace qb {
namespace {

bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text after leading whitespace and an optional '+'. A '-' stays in place
// because from_chars reads it itself; a '+' followed by a '-' is not a number
// and is left to fail there.
std::string_view numberStart(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-') ++i;
  return text.substr(i);
}

}  // namespace

std::string formatInt(long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatDouble(double value) {
  // The largest double has 309 digits before the point; with sign, point and
  // six decimals it needs 317 bytes.
  char buffer[330];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::string formatFloatExact(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatDoubleExact(double value) {
  if (!std::isfinite(value)) return formatDouble(value);
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatDoubleLossless(double value) {
  if (!std::isfinite(value)) return formatDouble(value);
  const std::string text = formatDouble(value);
  double back = 0.0;
  if (parseDouble(text, back) && back == value) return text;
  return formatDoubleExact(value);
}

std::string formatFloatLossless(float value) {
  if (!std::isfinite(value)) return formatDouble(value);
  const auto readsBack = [value](const std::string& text) {
    double back = 0.0;
    return parseDouble(text, back) && static_cast<float>(back) == value;
  };
  std::string text = formatDouble(value);
  if (readsBack(text)) return text;
  text = formatFloatExact(value);
  if (readsBack(text)) return text;
  // The shortest float text can lie so near the midpoint between two floats
  // that its double rounds to the other one (7.038531e-26); the double of
  // the float itself reads back exactly.
  return formatDoubleExact(value);
}

bool parseWholeFloat(std::string_view text, float& value) {
  float parsed = 0.0f;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, parsed);
  if (result.ec != std::errc() || result.ptr != end) return false;
  value = parsed;
  return true;
}

bool parseInt(std::string_view text, int& value) {
  const std::string_view number = numberStart(text);
  int parsed = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (result.ec != std::errc()) return false;
  value = parsed;
  return true;
}

namespace {

// Reads a double from the start of the number; false when there is none.
// `end` receives where the reading stopped.
// The hexadecimal form "0x" + hex digits with an optional point and binary
// exponent ("0x10" is 16, "-0x1.8p1" is -3), read after the sign. False when
// the text has no such number; "0x" without a hex digit after it is left to
// the decimal reading, which takes the "0".
bool readHexDouble(std::string_view number, double& value, const char*& end) {
  size_t i = 0;
  const bool negative = !number.empty() && number[0] == '-';
  if (negative) ++i;
  if (number.size() < i + 2 || number[i] != '0' || (number[i + 1] != 'x' && number[i + 1] != 'X'))
    return false;
  i += 2;
  // The digits must start at once: a hex digit, or a point and a hex digit.
  // from_chars would take a sign of its own here ("0x-1") and read "inf" and
  // "nan" in any format ("0xinf"); strtod takes none of them after "0x".
  const auto isHexDigit = [&number](size_t at) {
    if (at >= number.size()) return false;
    const char c = number[at];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (!isHexDigit(i) && !(i < number.size() && number[i] == '.' && isHexDigit(i + 1))) return false;
  double parsed = 0.0;
  const auto result = std::from_chars(number.data() + i, number.data() + number.size(), parsed,
                                      std::chars_format::hex);
  if (result.ec == std::errc::invalid_argument) return false;
  if (result.ec != std::errc()) {
    // Out of range: no number, as for the decimal form. The "0x" prefix has
    // been seen, so the decimal reading must not take the "0" instead.
    end = nullptr;
    return true;
  }
  value = negative ? -parsed : parsed;
  end = result.ptr;
  return true;
}

bool readDouble(std::string_view text, double& value, const char*& end) {
  const std::string_view number = numberStart(text);
  double hex = 0.0;
  if (readHexDouble(number, hex, end)) {
    if (!end) return false;
    value = hex;
    return true;
  }
  double parsed = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed,
                                      std::chars_format::general);
  if (result.ec != std::errc()) return false;
  value = parsed;
  end = result.ptr;
  return true;
}

}  // namespace

bool parseDouble(std::string_view text, double& value) {
  const char* end = nullptr;
  return readDouble(text, value, end);
}

bool parseWholeDouble(std::string_view text, double& value) {
  double parsed = 0.0;
  const char* end = nullptr;
  if (!readDouble(text, parsed, end) || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

}  // namespace qb
