/*
 * Formats a measured value for a lane's panel and holds the list of wave colours. waveColorIndex
 * searches the list that waveColorNames returns, so its result is a valid index into it.
 */
#include "waveviewer/LaneTexts.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace wave_viewer {

std::string measurementText(const std::string& name, const std::string& valueText) {
    std::istringstream in(valueText);
    // The classic locale on both streams keeps the decimal point a point: "2.5 V" reads as 2.5 and
    // is written 2.5000.
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value) || !std::isfinite(value)) {
        return {};
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << name << ":  ";
    if (value >= 0.0) {
        out << ' ';
    }
    out << std::fixed << std::setprecision(4) << value;
    return out.str();
}

const std::vector<std::string>& waveColorNames() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = {"wave_studio_red",    "wave_studio_blue",   "wave_studio_green",
                                                   "wave_studio_orange", "wave_studio_purple", "wave_studio_yellow",
                                                   "wave_studio_white"};
    return names;
}

std::size_t waveColorIndex(const std::string& name) {
    const auto& names = waveColorNames();
    const auto found = std::find(names.begin(), names.end(), name);
    return found != names.end() ? static_cast<std::size_t>(found - names.begin()) : 0;
}

} // namespace wave_viewer
