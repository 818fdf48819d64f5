#pragma once

#include <string>

#include "editor/qt/painters/CanvasWidgetPainter.h"

// Draws a port of the unit (analog or digital, input or output), labelled with the unit port it uses instead of its
// name: the kind's short name, " : " and the port, "Disabled" while none is chosen.
class IOPortPainter : public CanvasWidgetPainter {
public:
    using CanvasWidgetPainter::CanvasWidgetPainter;
    ~IOPortPainter() override = default;

    std::string getName() override;
};
