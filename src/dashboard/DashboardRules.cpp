/*
 * Converts values to the lengths and positions that widgets draw, and knob positions and typed
 * text back to values. Bar and knob share one order of tests: NaN and the low end first, then the
 * high end, then the proportion.
 */
#include "dashboard/DashboardRules.h"

#include <algorithm>
#include <cmath>

#include "core/NumberText.h"

namespace dashboard {

double clampToRange(double value, double min, double max) {
    if (value <= min) {
        return min;
    }
    if (value >= max) {
        return max;
    }
    return value;
}

double barFillUnits(double value, double min, double max) {
    double units = kBarUnits / 2.0;
    if (std::isnan(value) || value <= min) {
        units = 0.0;
    } else if (value >= max) {
        units = kBarUnits;
    } else if (max > min) {
        // For 5 in a range of 0 to 20 this gives 30 x 5 / 20 = 7.5 units.
        units = kBarUnits * (value - min) / (max - min);
    }
    // An infinite bound makes the proportion meaningless; show the bar empty rather than pass a NaN on.
    return std::isfinite(units) ? units : 0.0;
}

double knobFraction(double value, double min, double max) {
    double fraction = 0.5;
    if (std::isnan(value) || value <= min) {
        fraction = 0.0;
    } else if (value >= max) {
        fraction = 1.0;
    } else if (max > min) {
        fraction = (value - min) / (max - min);
    }
    // With both bounds infinite the division is infinity by infinity, a NaN, which becomes 0 here.
    return std::isfinite(fraction) ? fraction : 0.0;
}

int toPixels(double length) {
    if (!std::isfinite(length)) {
        return 0;
    }
    // Far beyond any screen; keeps the conversion defined.
    constexpr double kLimit = 1.0e9;
    return static_cast<int>(std::trunc(std::clamp(length, -kLimit, kLimit)));
}

double knobValueAt(int x, double mPx, double min, double max) {
    // With mPx at 10, x = 150 gives (150 - 15) / 270 = 0.5, the middle of the range.
    return min + (x - 1.5 * mPx) / (kKnobTravelUnits * mPx) * (max - min);
}

bool showsOn(double value) {
    return value >= 0.5;
}

ostrel::number_text::TypedNumber typedActuatorValue(const std::string& text, const std::string& units) {
    std::string number = text;
    const std::size_t end = number.find_last_not_of(" \t");
    // Text of blanks alone has no last character to keep and becomes empty.
    number.erase(end == std::string::npos ? 0 : end + 1);
    // The unit must match exactly and have something before it: text that is just the unit goes to
    // the reader whole. With unit "V", "12 V" becomes "12 ", its blank left to readTypedNumber.
    if (!units.empty() && number.size() > units.size() &&
        number.compare(number.size() - units.size(), units.size(), units) == 0) {
        number.erase(number.size() - units.size());
    }
    return ostrel::number_text::readTypedNumber(number);
}

} // namespace dashboard
