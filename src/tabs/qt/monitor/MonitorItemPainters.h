#pragma once

#include <memory>

#include "model/items/DesignItem.h"
#include "tabs/qt/monitor/AnalogWidgets.h"
#include "tabs/qt/monitor/DashboardFramePainter.h"
#include "tabs/qt/monitor/DigitalWidgets.h"
#include "tabs/qt/monitor/MonitorPlotWidget.h"

// The painters of the monitor editor: a frame on the board with an inert preview of the dashboard widget inside.
// No callback is registered on a preview, and the frame's content layer lies over it, so presses and drags reach
// the frame (and through it the editor), never the preview's controls. Each paint replaces frame and preview.

// The four single-signal kinds: a preview at (2, 2) px named after the item's "Signal" attribute (kept from the
// copy of the item taken at construction); the analog previews stand at 0.5 in [0, 1].
template <typename Preview> class SingleSignalPainter : public DashboardFramePainter {
public:
    SingleSignalPainter(AssetManager& assetManager, DesignBoardFrame& board, double mPx, const DesignItem& item)
        : DashboardFramePainter(assetManager, board, mPx), itemCopy(item) {}
    ~SingleSignalPainter() override = default;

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
class MonitorPlotWidgetPainter : public DashboardFramePainter {
public:
    MonitorPlotWidgetPainter(AssetManager& assetManager, DesignBoardFrame& board, double mPx)
        : DashboardFramePainter(assetManager, board, mPx) {}
    ~MonitorPlotWidgetPainter() override = default;

    void paint() override;

    MonitorPlotWidget* preview() const { return widget.get(); }

private:
    std::unique_ptr<MonitorPlotWidget> widget;
};
