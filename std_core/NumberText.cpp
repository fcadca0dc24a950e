#include "std_core/NumberText.h"

#include <charconv>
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
bool readDouble(std::string_view text, double& value, const char*& end) {
  const std::string_view number = numberStart(text);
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
