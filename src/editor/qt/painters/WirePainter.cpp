/*
 * Turns each highlight state of a wire into a boundary width, a line colour and a line width,
 * which showLine applies to both pens in one go.
 */
#include "editor/qt/painters/WirePainter.h"

void WirePainter::showLine(double boundaryWidth, const std::string& lineColor, double lineWidth) {
    setBoundaryPen("transparent", boundaryWidth);
    setLinePen(lineColor, lineWidth);
}

void WirePainter::highlight() {
    showLine(4, "circuit_highlight", 4);
}

void WirePainter::unhighlight() {
    showLine(4, "circuit_line", 4);
}

void WirePainter::hoover() {
    showLine(4, "circuit_line", 6);
}

void WirePainter::setHint() {
    showLine(6, "circuit_highlight", 6);
}

void WirePainter::removeHint() {
    showLine(4, "circuit_line", 4);
}
