/*
 * Computes grid steps, lines, labels and time texts from the arguments alone, with no shared
 * state. valueGridLines and valueLabelText work with the same kind of step, so a label can round
 * away the error that repeated addition leaves in a line's value. timeGridOrigin likewise takes a
 * decade as timeGridDecade numbers them.
 */
#include "waveviewer/Grid.h"

#include <cmath>
#include <sstream>

#include "core/NumberText.h"

namespace wave_viewer {

double valueGridStep(double visibleSpan, double viewportHeight, int mPx) {
    double r = visibleSpan == 0.0 || std::isnan(visibleSpan) ? 1.0 : std::abs(visibleSpan);
    const double n = viewportHeight / (15.0 * mPx);
    if (n > 1.0) {
        r = r / n;
    }
    const double l = std::log10(r);
    // Rounding down keeps f between 0 and 1 for negative logarithms too: r = 0.03 gives e = -2 and
    // f = 0.48, so the step is 0.02. The limits 0.3 and 0.7 lie close to the logarithms of 2 and
    // 5.
    const double e = std::floor(l);
    const double f = l - e;
    const double decade = std::pow(10.0, e);
    if (f < 0.3) {
        return decade;
    }
    if (f < 0.7) {
        return 2.0 * decade;
    }
    return 5.0 * decade;
}

std::vector<double> valueGridLines(double bottom, double top, double step) {
    std::vector<double> lines;
    if (!(std::isfinite(step) && step > 0.0 && std::isfinite(bottom) && std::isfinite(top))) {
        return lines;
    }
    // The remainder takes the sign of bottom, so the extra step is what puts start below a
    // negative bottom: with a step of 5, a bottom of 7 starts at 0 and one of -7 at -10.
    const double start = bottom - std::fmod(bottom, step) - step;
    const double end = top + step;
    for (double v = start; v <= end && lines.size() < MAX_GRID_LINES;) {
        lines.push_back(v);
        const double next = v + step;
        if (next == v) {
            break; // the step is below the resolution of the values: no further line would differ
        }
        v = next;
    }
    return lines;
}

std::string valueLabelText(double value, double step, const std::string& unit) {
    double shown = std::round(value / step) * step;
    if (shown == 0.0 || std::isnan(shown)) {
        shown = std::isnan(shown) ? value : 0.0; // no "-0"; a step of 0 shows the value itself
    }
    std::string text = "  ";
    if (shown >= 0.0) {
        text += ' ';
    }
    return text + ostrel::number_text::general(shown, 6) + unit;
}

int timeGridDecade(double spanAtZoomOne, double zoom) {
    // A span of 0.5 s at zoom 2 gives log10(2.5e7) = 7.4, so decade 7, with a spacing of 0.1 s.
    const double d = std::trunc(std::log10(spanAtZoomOne * 1e8 / zoom));
    if (std::isnan(d) || d < 0.0) {
        return 0;
    }
    return d > 10.0 ? 10 : static_cast<int>(d);
}

double timeGridOrigin(double time, int decade) {
    const double perSecond = 1e8 * std::pow(10.0, -decade);
    return std::round(time * perSecond) / perSecond;
}

std::string timeToStr(double seconds, bool showPlus) {
    std::ostringstream text;
    if (seconds * 1e8 == 0.0) {
        return "0s";
    }
    if (seconds < 0.0) {
        text << "-";
    } else if (showPlus) {
        text << "+";
    }
    // Such values must leave before the conversions to int below, which are undefined for them.
    if (!std::isfinite(seconds)) {
        text << (std::isnan(seconds) ? "nan" : "inf") << "s";
        return text.str();
    }
    double a = std::abs(seconds);
    const double whole = std::trunc(a);
    a -= whole;
    if (whole > 0.0) {
        text << ostrel::number_text::fixed(whole, 0) << "s";
    }
    // Each smaller part is nudged up a little, so that a time whose double lies just below a round value (0.3)
    // reads as that value; a remainder pushed below 0 by the nudge yields no further part.
    double x = a * 1000.0;
    // The three nudges, 1e-7 ms, 1e-4 us and 0.1 ns, are the same tenth of a nanosecond in each
    // unit.
    const int ms = static_cast<int>(std::trunc(x + 1e-7));
    a = x - ms;
    if (ms > 0) {
        text << ms << "ms";
    }
    x = a * 1000.0;
    const int us = static_cast<int>(std::trunc(x + 1e-4));
    a = x - us;
    if (us > 0) {
        text << us << "us";
    }
    x = a * 1000.0;
    const int ns = static_cast<int>(std::trunc(x + 0.1));
    if (ns > 0) {
        text << ns << "ns";
    }
    return text.str();
}

} // namespace wave_viewer
