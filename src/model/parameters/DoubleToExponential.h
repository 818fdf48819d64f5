#pragma once

#include <string>

// A number in engineering notation, the exponent written as a suffix ("1.50e3", "47.0e-9", "0.50"). Negative numbers
// and numbers below 1e-12 are written plainly. Independent of the process locale.
std::string doubleToExponential(double x);
