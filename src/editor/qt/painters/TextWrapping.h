#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Texts laid out on several lines in the schematic font, for a message that must stay within a box.
namespace painting {

// The heights of a line of the schematic font, in design units.
struct LineHeights {
    double ascent = 0.0;  // from the baseline up
    double descent = 0.0; // from the baseline down
    double pitch = 0.0;   // from one baseline to the next
};
LineHeights lineHeights(double mPx);

// The lines of a UTF-8 text, none wider than `width` design units: broken at spaces, and within a word only where the
// word alone is wider; line breaks in the text are kept. At most `maxLines` (at least one): when the text goes on
// past them, the last ends in an ellipsis. An empty text gives no line.
std::vector<std::string> wrapText(const std::string& text, double width, std::size_t maxLines, double mPx);

} // namespace painting
