#pragma once

#include <string>

#include "editor/qt/painters/CanvasWidgetPainter.h"

// Draws a placed wire: its one straight line, without name or texts, on a strip of the wire's length and half a unit
// across. Its highlight states show on the line itself: under the cursor it grows thicker, selected it takes the
// highlight colour, hinted it does both; the strip stays transparent.
class WirePainter : public CanvasWidgetPainter {
public:
    using CanvasWidgetPainter::CanvasWidgetPainter;
    ~WirePainter() override = default;

    void highlight() override;
    void unhighlight() override;
    void hoover() override;
    void setHint() override;
    void removeHint() override;
    void paintName() override {}
    void paintTexts() override {}

private:
    void showLine(double boundaryWidth, const std::string& lineColor, double lineWidth);
};
