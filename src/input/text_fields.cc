// The shared pieces of the line-based readers: fields, numbers and words.
#include "input/text_fields.h"

#include <climits>

#include "base/char_class.h"

namespace {

// The bytes of a name that a message shows whole.
constexpr size_t kShownBytes = 39;

// The casts hand a byte above 127, negative as a plain char on many platforms, to the classifiers
// as its value 128 to 255.
bool fieldBlank(char c) { return isFieldBlank(static_cast<unsigned char>(c)); }
bool digit(char c) { return isDigit(static_cast<unsigned char>(c)); }

}  // namespace

std::string_view trimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && fieldBlank(s[b])) ++b;
  while (e > b && fieldBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool blankLine(std::string_view line) {
  for (char c : line)
    if (!fieldBlank(c)) return false;
  return true;
}

// The field ends at the first blank after it, where *at is left, so the next call skips the blanks
// between; for " ab  c" from 0 it gives "ab" (start 1, *at 3), then "c" (start 5), then empty.
std::string_view nextField(std::string_view line, size_t* at, size_t* start) {
  size_t i = *at;
  while (i < line.size() && fieldBlank(line[i])) ++i;
  const size_t from = i;
  while (i < line.size() && !fieldBlank(line[i])) ++i;
  *at = i;
  if (start) *start = from;
  return line.substr(from, i - from);
}

// Fields are never empty, so the first empty result is the end of the line.
size_t fieldCount(std::string_view line) {
  size_t at = 0, n = 0;
  while (!nextField(line, &at).empty()) ++n;
  return n;
}

std::string_view firstField(std::string_view line) {
  size_t at = 0;
  return nextField(line, &at);
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (!digit(c)) return false;
  return !s.empty();
}

bool signedWhole(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  return allDigits(s);
}

// The check after each digit keeps v at most INT32_MAX before the next step, so v * 10 + 9 cannot
// overflow int64_t; "2147483648" gives INT64_MAX while "0002147483647" fits. An empty word gives
// 0.
int64_t wholeValue(std::string_view digits) {
  int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return INT64_MAX;
  }
  return v;
}

std::string counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string listWords(const std::vector<std::string>& words) {
  std::string s;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) s += i + 1 == words.size() ? " and " : ", ";
    s += words[i];
  }
  return s;
}

std::string commaWords(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : ", ") + w;
  return s;
}

std::string shownWord(std::string_view s) {
  if (s.size() <= kShownBytes) return std::string(s);
  return std::string(s.substr(0, kShownBytes)) + "...";
}
