#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Texts and names of the lanes' panels.
namespace wave_viewer {

// A measured value as a lane's panel shows it: the name, a colon, two spaces, one more space for a value not below
// 0 (so that the numbers line up with negative ones), and the value in fixed notation with 4 decimals, never in
// exponent form. The value is read from the start of `valueText` (leading blanks skipped, anything after the number
// ignored); a text that does not start with a finite number gives an empty text.
std::string measurementText(const std::string& name, const std::string& valueText);

// The theme colours a wave can be drawn in, in the order the lane configuration offers them.
const std::vector<std::string>& waveColorNames();

// The place of a colour in waveColorNames(); 0 (the first colour) for a name that is not there.
std::size_t waveColorIndex(const std::string& name);

} // namespace wave_viewer
