// Number formats shared by every face of the program: the dialogue's
// six-digit general notation, and the shortest text that reads back as the
// same double, for machine-readable output.
#pragma once

#include <string>

// General notation with six significant digits and a three-digit exponent:
// 0.5, 1234.57, 1e+006, 1.23457e+006, 1e-005.  Both zeros are "0"; a value
// that is not a number or infinite is written as printf's %g writes it.
std::string formatNumber(double value);

// The shortest decimal text that strtod reads back as exactly `value`
// (1.1510401964187622, 0.5, 1e-05).  Not a number and infinities as "NaN",
// "Inf", "-Inf".
std::string formatShortest(double value);
