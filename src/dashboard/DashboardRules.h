#pragma once

#include <optional>
#include <string>

#include "core/NumberText.h"

// The arithmetic of the dashboard widgets, apart from the toolkit: clamping, the bar's fill, the knob's place and
// the value a knob position stands for, and which typed values an actuator takes. Lengths are in mPx.
namespace dashboard {

// Full length of a bar, and how far the knob's left edge travels.
inline constexpr double kBarUnits = 30.0;
inline constexpr double kKnobTravelUnits = 27.0;

// v at or below min gives min; otherwise v at or above max gives max; otherwise v. With min > max every v at or
// below min gives min and every other v max. A NaN fails both tests and passes unchanged.
double clampToRange(double value, double min, double max);

// Length of a bar's fill (0 to 30): empty at or below min, full at or above max, proportional inside a proper range,
// half for an empty range. A value that is not a number shows an empty bar.
double barFillUnits(double value, double min, double max);

// Where the knob sits along its travel, 0 to 1, by the bar's rules; 0 for a value that is not a number.
double knobFraction(double value, double min, double max);

// A length in pixels truncated toward zero, as the toolkit takes it; 0 for a length that is not a finite number.
int toPixels(double length);

// The value a knob dragged to x pixels (from the widget's left edge) stands for: the knob's centre runs from
// 1.5 mPx (min) to 28.5 mPx (max). Not clamped.
double knobValueAt(int x, double mPx, double min, double max);

// An indicator or switch shows "on" for a value of at least 0.5; a NaN shows "off".
bool showsOn(double value);

// A value typed for a unit: the text must be wholly one number written with a point, the signal's own unit after it
// allowed (a confirmed shown value comes back with it); anything else ("2,5", "2.5x", "nan", "inf", a number out of a
// double's range) is refused with the reason, so that nothing the user did not type ever reaches the unit.
ostrel::number_text::TypedNumber typedActuatorValue(const std::string& text, const std::string& units);

} // namespace dashboard
