/*
 * Compares x with descending thresholds to pick a power of ten, scales x by it and appends the
 * exponent to the fixed-point text.
 */
#include "model/parameters/DoubleToExponential.h"

#include <cmath>

#include "core/NumberText.h"

std::string doubleToExponential(double x) {
    double m = x;
    const char* suffix = "";
    if (x >= 1e12) {
        m = x / 1e12;
        suffix = "e12";
    } else if (x >= 1e9) {
        m = x / 1e9;
        suffix = "e9";
    } else if (x >= 1e6) {
        m = x / 1e6;
        suffix = "e6";
    } else if (x >= 1000) {
        m = x / 1000;
        suffix = "e3";
    } else if (x >= 0.1) {
        // Values from 0.1 up to 1000 stay unscaled, so 0.5 gives 0.50.
        m = x;
    } else if (x >= 0.001) {
        m = 1000 * x;
        suffix = "e-3";
    } else if (x >= 1e-6) {
        m = 1e6 * x;
        suffix = "e-6";
    } else if (x >= 1e-9) {
        m = 1e9 * x;
        suffix = "e-9";
    } else if (x >= 1e-12) {
        m = 1e12 * x;
        suffix = "e-12";
    }
    // A scaled value within 1e-6 of a whole number gets one decimal: 47000 gives 47.0e3, 1500
    // gives 1.50e3.
    const int decimals = std::fabs(m - std::round(m)) < 1e-6 ? 1 : 2;
    return ostrel::number_text::fixed(m, decimals) + suffix;
}
