#pragma once

#include <memory>

#include "dashboard/qt/AnalogWidgets.h"
#include "dashboard/qt/DigitalWidgets.h"
#include "dashboard/qt/MonitorPlotWidget.h"
#include "editor/qt/MonitorGraphics.h"
#include "editor/qt/painters/FrameWidgetPainter.h"
#include "model/items/DesignItem.h"

// The painters of the monitor editor: a frame on the board with an inert preview of the dashboard widget inside.
// No callback is registered on a preview, and the frame's content layer lies over it, so presses and drags reach
// the frame (and through it the editor), never the preview's controls. Each paint replaces frame and preview.
//
// A painter takes its frame off the board when it goes, erased or not: the preview's widgets call back into the
// preview object, so they must not stay on the board after it.

// The four single-signal kinds: a preview at (2, 2) px named after the item's "Signal" attribute (kept from the
// copy of the item taken at construction); the analog previews stand at 0.5 in [0, 1].
template <typename Preview> class SingleSignalPainter : public FrameWidgetPainter {
public:
    SingleSignalPainter(AssetManager& assetManager, DesignBoardFrame& board, double mPx, const DesignItem& item)
        : FrameWidgetPainter(board, assetManager, mPx), itemCopy(item) {}
    ~SingleSignalPainter() override { erase(); }

    void paint() override;

    Preview* preview() const { return widget.get(); }

private:
    std::unique_ptr<Preview> widget;
    DesignItem itemCopy;
};

extern template class SingleSignalPainter<DigitalMeasurementWidget>;
extern template class SingleSignalPainter<DigitalActuatorWidget>;
extern template class SingleSignalPainter<AnalogMeasurementWidget>;
extern template class SingleSignalPainter<AnalogActuatorWidget>;

class DigitalMeasurementPainter final : public SingleSignalPainter<DigitalMeasurementWidget> {
public:
    using SingleSignalPainter::SingleSignalPainter;
};

class DigitalActuatorPainter final : public SingleSignalPainter<DigitalActuatorWidget> {
public:
    using SingleSignalPainter::SingleSignalPainter;
};

class AnalogMeasurementPainter final : public SingleSignalPainter<AnalogMeasurementWidget> {
public:
    using SingleSignalPainter::SingleSignalPainter;
};

class AnalogActuatorPainter final : public SingleSignalPainter<AnalogActuatorWidget> {
public:
    using SingleSignalPainter::SingleSignalPainter;
};

// The plot: a card of the placed item's size at (0, 0), titled "...", with the grid of [0, 1] and no labels.
class MonitorPlotWidgetPainter : public FrameWidgetPainter {
public:
    MonitorPlotWidgetPainter(AssetManager& assetManager, DesignBoardFrame& board, double mPx)
        : FrameWidgetPainter(board, assetManager, mPx) {}
    ~MonitorPlotWidgetPainter() override { erase(); }

    void paint() override;

    MonitorPlotWidget* preview() const { return widget.get(); }

private:
    std::unique_ptr<MonitorPlotWidget> widget;
};

// The makers of the five dashboard painters, for the monitor graphics.
MonitorPainterMakers dashboardPainterMakers();
