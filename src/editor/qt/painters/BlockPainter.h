#pragma once

#include <cstdint>
#include <string>

#include "editor/qt/painters/CanvasWidgetPainter.h"

// Draws a Verilog or C block: a plain box with a stub and a name for each port, the source file's name as its title
// ("..." when no file is chosen) and, in red at its centre, the last error of reading that file, wrapped within the
// box as drawn (cut short with an ellipsis when the box has no room for all of it; the block's tip holds all). The
// title, the pin names and the error stand in the box's unturned place whatever the orientation. While the source is
// being read the message says so, in the colour of lines in the background: nothing is wrong yet.
class BlockPainter : public CanvasWidgetPainter {
public:
    // The message of a block whose source is being read.
    static constexpr const char* kReadingSource = "Reading its source\u2026";

    using CanvasWidgetPainter::CanvasWidgetPainter;
    ~BlockPainter() override = default;

    void paint() override;
    // Replaces the item's drawing texts: the error's lines (one empty text when there is none), the title, then the
    // pin names.
    void updateSpecTexts();
    // The text's advance in the schematic font in whole design units.
    std::int32_t getTextWidth(const std::string& text);

private:
    // The error's lines, wrapped within the box under its title.
    void appendMessage();
};
