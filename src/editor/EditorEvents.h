#pragma once

#include <cstdint>

#include "model/items/Position.h"

// The editing mode asked for, and the values that carry input from the boards and the keyboard to the current mode.

// The editing mode: the key under which the tab registered the mode's controller. `itemIndex` names the catalogue
// entry to place; only the place mode reads it, every other request leaves it 0.
struct EditorState {
    std::int32_t mode = 0;
    std::uint32_t itemIndex = 0;

    bool operator==(const EditorState&) const = default;
};

// What happened on a board's background or on a dashboard resize marker.
enum class BoardEventType : std::int32_t {
    LeftPress = 0,
    RightPress = 1, // circuit board: any button but the left one; dashboard board: the right button
    LeftRelease = 2,
    RightRelease = 3,
    Wheel = 4, // circuit board only; the position is the scene point under the cursor before the zoom step
    Move = 5,  // with or without a button held
    MarkerPress = 6,
    MarkerRelease = 7,
    // A resize marker sends its own id on every move over it, button held or not.
    MarkerTopLeft = 8,
    MarkerTop = 9,
    MarkerTopRight = 10,
    MarkerRight = 11,
    MarkerBottomRight = 12,
    MarkerBottom = 13,
    MarkerBottomLeft = 14,
    MarkerLeft = 15,
};

// An input event on a board's background. The position is in pixels: on the circuit board the scene point under the
// cursor, on the dashboard board the point local to the canvas, for a marker's events the point local to the marker.
// The editing modes read the cursor from the board instead. `value` is the wheel's vertical angle delta in eighths
// of a degree (positive away from the user) for Wheel, 0 otherwise.
struct BoardEvent {
    BoardEventType type = BoardEventType::LeftPress;
    Position<double> position;
    double value = 0.0;

    bool operator==(const BoardEvent&) const = default;
};

// An input event on one placed widget. A double click arrives as press, release, DoubleClick, release: the press
// that the toolkit delivers as part of the double click is not reported. Values above Move are special requests
// that the move mode hands to the editor.
enum class WidgetEvent : std::int32_t {
    HoverEnter = 0,
    HoverLeave = 1,
    LeftPress = 2,
    RightPress = 3,
    LeftRelease = 4,
    RightRelease = 5,
    DoubleClick = 6, // any button
    Move = 7,        // dashboard frames only; no mode acts on it
    Special = 8,     // the corner of a hierarchical sheet: open the sheet's circuit
};

// One key press or release, in the editor's own codes (see KeyCode) and modifier bits (see KeyModifier).
struct KeyEvent {
    std::int32_t code = 0;
    std::uint32_t modifiers = 0;
    bool released = false;

    bool operator==(const KeyEvent&) const = default;
};

// Key codes. Digits and letters are their ASCII codes (capitals whatever the Shift state); every key not named here,
// the keypad's Enter among them, is 0. Codes 128 to 131 stand for two keys each.
namespace KeyCode {
inline constexpr std::int32_t Other = 0;
inline constexpr std::int32_t Backspace = 8;
inline constexpr std::int32_t Tab = 9;
inline constexpr std::int32_t Return = 13;
inline constexpr std::int32_t Escape = 27;
inline constexpr std::int32_t Digit0 = 48;
inline constexpr std::int32_t LetterA = 65;
inline constexpr std::int32_t F1 = 112;
inline constexpr std::int32_t Delete = 127;
inline constexpr std::int32_t HomeOrUp = 128;
inline constexpr std::int32_t EndOrDown = 129;
inline constexpr std::int32_t LeftOrPageUp = 130;
inline constexpr std::int32_t RightOrPageDown = 131;
inline constexpr std::int32_t Insert = 132;
inline constexpr std::int32_t Control = 133;
// The code of a letter, 'A' to 'Z' (or 'a' to 'z').
constexpr std::int32_t letter(char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + LetterA : c;
}
} // namespace KeyCode

namespace KeyModifier {
inline constexpr std::uint32_t Shift = 1;
inline constexpr std::uint32_t Control = 2;
inline constexpr std::uint32_t Alt = 4;
inline constexpr std::uint32_t Meta = 8;
} // namespace KeyModifier
