#pragma once

#include <QLabel>

class AssetManager;

// What a tab shows in place of what it draws from the project's spec while the project's circuits are being read
// for it in the background: the words the project tab's port use shows meanwhile.
namespace spec_reading_note {

inline constexpr const char* kText = "Reading the circuits...";
// How long a wait for the spec lasts before a note over a board says so.
inline constexpr int kWaitShownAfterMilliseconds = 300;

// A parentless label saying so, centred, in the theme's text font and colour.
QLabel* make(const AssetManager& assets);

} // namespace spec_reading_note
