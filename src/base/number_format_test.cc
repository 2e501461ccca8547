// Tests of the number formats.
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The expected texts show %.6g's six significant digits with the exponent widened to three digits:
// 1234567 rounds to 1.23457, and its "e+06" becomes "e+006".
TEST(FormatNumber, GeneralNotationWithThreeDigitExponent) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {3, "3"},
      {1234.5678, "1234.57"},
      {123456.7, "123457"},
      {999999.7, "1e+006"},
      {1234567, "1.23457e+006"},
      {0.0001, "0.0001"},
      {0.000123456789, "0.000123457"},
      {0.00001, "1e-005"},
      // Rounding to six digits decides the form.
      {999999.4, "999999"},
      {999999.5, "1e+006"},
      {0.0000999995, "9.99995e-005"},
      {0.00009999995, "0.0001"},
      {0.00009999994, "9.99999e-005"},
      {-1234.5678, "-1234.57"},
      {-0.00001, "-1e-005"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e100, "1e+100"},
      {1.5e-300, "1.5e-300"},
      // The estimate of the worked example, widened from single precision.
      {static_cast<double>(1.15104020f), "1.15104"},
      {static_cast<double>(0.00001f), "1e-005"},
  };
  // The value is streamed on failure, so a wrong text names the input that produced it.
  for (const auto& c : cases)
    EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, NotANumberAndInfinity) {
  // Infinities keep printf's lowercase spelling, because formatNumber returns before widening when
  // the value is not finite.
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(formatNumber(-std::numeric_limits<double>::infinity()), "-inf");
  // The square root of a negative variance.
  EXPECT_EQ(formatNumber(std::sqrt(-2.5)), "-nan");
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), "nan");
}

// Each text is also read back with strtod and must give the same double; the widened float needs
// seventeen digits for that.
TEST(FormatShortest, ReadsBackAsTheSameDouble) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {static_cast<double>(1.15104020f), "1.1510401964187622"},
      {1e-05, "1e-05"},
      {10000, "10000"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatShortest(c.value), c.text);
    EXPECT_EQ(std::strtod(formatShortest(c.value).c_str(), nullptr), c.value);
  }
  // Unlike formatNumber, not-a-number and infinities take the capitalised spellings that R, Python
  // and spreadsheets read as numbers.
  EXPECT_EQ(formatShortest(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(formatShortest(-std::numeric_limits<double>::infinity()), "-Inf");
}

}  // namespace
