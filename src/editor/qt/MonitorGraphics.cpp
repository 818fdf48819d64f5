/*
 * Turns dashboard items into framed widgets, keeps a resizable widget's size in step with its
 * attributes and gathers the items back into a Monitor. A new item's type name picks a maker,
 * whose painter goes to the base class's fileWidget; the widgets map is then the source that
 * getDesign reads. The board is held as a DesignBoardFrame because the makers and the frame
 * painter are handed that type.
 */
#include "editor/qt/MonitorGraphics.h"

#include "editor/qt/DesignBoardFrame.h"
#include "model/AlgoConfig.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/Monitor.h"

MonitorGraphics::MonitorGraphics(DesignBoardFrame& board, double* gridStep, AssetManager& assetManager,
                                 UIGraphicsAccesoryBuilder& accessoryBuilder, MonitorItemFactory& itemFactory,
                                 MonitorPainterMakers makers)
    : DesignGraphics(board, gridStep, assetManager, accessoryBuilder, itemFactory), frameBoard(&board),
      makers(std::move(makers)) {}

// Returns a reference into makers, which may be an empty function, so a caller has to test it
// before the call.
const FramePainterMaker& MonitorGraphics::makerFor(const std::string& typeName) const {
    if (typeName == "DigitalMeasurement") {
        return makers.digitalMeasurement;
    }
    if (typeName == "DigitalActuator") {
        return makers.digitalActuator;
    }
    if (typeName == "AnalogMeasurement") {
        return makers.analogMeasurement;
    }
    if (typeName == "AnalogActuator") {
        return makers.analogActuator;
    }
    return makers.plot;
}

WidgetBase* MonitorGraphics::buildWidgetFromItem(DesignItem& item) {
    const FramePainterMaker& maker = makerFor(item.spec.typeName);
    std::unique_ptr<FrameWidgetPainter> painter;
    if (maker) {
        painter = maker(*frameBoard, *assetManager, mPx(), item);
    }
    // Reached both when the kind has no maker and when its maker returned null.
    if (!painter) {
        painter = std::make_unique<FrameWidgetPainter>(frameBoard, assetManager, mPx());
    }
    // Previews may size themselves from the item before its size is taken, so both paints stay.
    return fileWidget(item, std::move(painter), true);
}

void MonitorGraphics::updateWidget(WidgetBase* widget) {
    DesignItemSpec& spec = widget->item.spec;
    // A kind of fixed size keeps its spec's width and height, whatever its attributes say.
    if (!spec.resizable) {
        return;
    }
    const auto& attributes = widget->item.attributes;
    spec.setWidthWithinLimits(ostrel_algo::getDoubleConfig(attributes, "dim_x", spec.width));
    spec.setHeightWithinLimits(ostrel_algo::getDoubleConfig(attributes, "dim_y", spec.height));
}

std::unique_ptr<Design> MonitorGraphics::getDesign() {
    auto monitor = std::make_unique<Monitor>();
    for (const auto& [key, widget] : widgets) {
        monitor->items.emplace(key, widget->item);
    }
    return monitor;
}

DesignBoard* MonitorGraphics::getBoard() {
    return frameBoard;
}

std::optional<BoardDimensions> MonitorGraphics::getBoardExtent() {
    const BoardDimensions extent = frameBoard->getDimensions();
    // Written as a negated test so that a NaN counts as no size too; 800 by 0 likewise gives none.
    if (!(extent.width > 0.0 && extent.height > 0.0)) {
        return std::nullopt;
    }
    return extent;
}
