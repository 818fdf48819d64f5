#pragma once

#include "editor/qt/painters/CanvasWidgetPainter.h"

// Net labels and the pins of a sheet are drawn as a flag pointing at their single pin, as long as their text needs.
// Each paint rewrites the item's drawing lines and its one text from the text and the orientation; the flag's own
// text is its label, so no name is drawn.

// A net label: the flag of its "Net".
class LabelPainter : public CanvasWidgetPainter {
public:
    using CanvasWidgetPainter::CanvasWidgetPainter;
    ~LabelPainter() override = default;

    void paintBoundary() override;
    void paintName() override {}
};

// The pin of a sheet: the flag of its "Name", with a bar across the base of the flag's point.
class HierarchicalPinPainter : public CanvasWidgetPainter {
public:
    using CanvasWidgetPainter::CanvasWidgetPainter;
    ~HierarchicalPinPainter() override = default;

    void paintBoundary() override;
    void paintName() override {}
};
