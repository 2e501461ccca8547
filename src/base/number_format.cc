// The program's number formats.
#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string formatNumber(double value) {
  if (value == 0) return "0";  // both zeros
  // %.6g already rounds to six significant digits, chooses the plain or the
  // exponent form from the rounded exponent and drops trailing zeros; only
  // the exponent needs widening to three digits.
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  std::string s = text;
  size_t e = s.find('e');
  if (e == std::string::npos || !std::isfinite(value)) return s;
  size_t digits = e + 2;  // after the exponent's sign
  while (s.size() - digits < 3) s.insert(digits, "0");
  return s;
}

std::string formatShortest(double value) {
  // The spellings that R, Python and spreadsheets all read as numbers.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  // to_chars without a format gives the shortest text that round-trips.
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}
