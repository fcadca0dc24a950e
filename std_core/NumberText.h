#pragma once

#include <string>
#include <string_view>

// Numbers as text in files. Every number the program writes into or reads from
// a file goes through these functions, never through printf/strtod: Qt
// applications set the process locale from the environment, and under many
// locales "%f" writes "0,500000" and strtod stops at the '.'. These always use
// the C conventions ('.' as decimal separator, no grouping) whatever the
// process or thread locale.
namespace qb {

// The integer as printf's "%i" writes it: decimal, '-' for negatives.
std::string formatInt(long long value);

// The double as printf's "%f" writes it: fixed notation with six decimals,
// rounded to nearest ("0.500000", "-2.000000", "0.033333"); infinities and
// NaN as "inf", "-inf", "nan", "-nan".
std::string formatDouble(double value);

// Reads a decimal integer the way strtol does in base 10: leading whitespace
// (space, TAB, LF, VT, FF, CR) is skipped, an optional '+' or '-' follows, then
// the digits up to the first non-digit; anything after them is ignored.
// Returns false, leaving value alone, when there is no digit or the number is
// out of range.
bool parseInt(std::string_view text, int& value);

// Reads a floating-point number the way strtod does in the C locale: leading
// whitespace skipped, optional sign, then a decimal number with optional
// exponent, a hexadecimal one ("0x10" is 16, "0x1.8p1" is 3), or
// "inf"/"infinity"/"nan" in any letter case; anything after it
// is ignored. Returns false, leaving value alone, when there is no number or
// it is out of the range of a double.
bool parseDouble(std::string_view text, double& value);

// The shortest text that reads back as exactly this float (parseWholeFloat),
// as std::to_chars writes it: "0.5", "0.1", "-0", "3e+38". Meant for finite
// values; infinities and NaN come out as "inf", "-inf" and "nan".
std::string formatFloatExact(float value);

// The shortest text that parseDouble reads back as exactly this double, as
// std::to_chars writes it: "0.5", "0.07058823529411765", "1e-07". Meant for
// finite values; infinities and NaN come out as formatDouble writes them.
std::string formatDoubleExact(double value);

// A value written so that it reads back whole: formatDouble's six decimals
// where parseDouble reads them back as this very double (0.5, 0.25, 0, 1 and
// every value stored before keep their text), otherwise formatDoubleExact.
// Infinities and NaN as formatDouble writes them.
std::string formatDoubleLossless(double value);

// The same for a value held as a float and read back as the nearest float
// to parseDouble's double: six decimals where that gives this very float
// back (every integer, 0.5, and any float of 16 or more), otherwise the
// shortest text that does (formatFloatExact, or, for the rare float whose
// shortest text the double in between rounds away, formatDoubleExact).
// Infinities and NaN as formatDouble writes them.
std::string formatFloatLossless(float value);

// A float written whole, read straight to the nearest float (no rounding
// through double): an optional '-', then a decimal number with optional
// exponent, or "inf"/"nan". False, leaving value alone, when the text is not
// exactly one such number or it is beyond the float range.
bool parseWholeFloat(std::string_view text, float& value);

// parseDouble that also requires the number to run to the end of the text:
// "1.5" and " 2" read, "0 x", "1.5." and "" do not.
bool parseWholeDouble(std::string_view text, double& value);

}  // namespace qb
