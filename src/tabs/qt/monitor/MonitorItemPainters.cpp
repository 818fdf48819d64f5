/*
 * Paints the monitor editor's items as frames with a dashboard widget inside. Each paint lets the
 * base class make the frame, builds a new preview, puts the preview's root widget into the
 * boundary and raises the content layer over it. dashboardPainterMakers wraps the painters'
 * constructors in functions, so that the monitor graphics can create them without knowing their
 * classes.
 */
#include "tabs/qt/monitor/MonitorItemPainters.h"

#include <type_traits>
#include <utility>

template <typename Preview> void SingleSignalPainter<Preview>::paint() {
    FrameWidgetPainter::paint();
    widget = std::make_unique<Preview>(*assetManager);
    // The catalogue gives these kinds a Signal field; without one the preview keeps its default name.
    const auto signal = itemCopy.attributes.find("Signal");
    if (signal != itemCopy.attributes.end()) {
        widget->setSignalName(signal->second);
    }
    auto* root = static_cast<QWidget*>(widget->getShowable());
    root->setParent(boundary.data());
    root->move(2, 2);
    // A Qt widget is hidden when it changes its parent, so it has to be shown again.
    root->show();
    // The branch is dropped at compile time for the digital previews, so they need no setMin or
    // setMax.
    if constexpr (std::is_same_v<Preview, AnalogMeasurementWidget> || std::is_same_v<Preview, AnalogActuatorWidget>) {
        widget->setMin(0.0);
        widget->setMax(1.0);
        widget->setValue(0.5);
    }
    // Has to come after the preview is added: a new child lies on top of its older siblings and
    // would otherwise take the mouse.
    content->raise();
}

// The body of paint stands in this file alone, so a further preview type needs its line here and
// an extern one in the header, or it will not link.
template class SingleSignalPainter<DigitalMeasurementWidget>;
template class SingleSignalPainter<DigitalActuatorWidget>;
template class SingleSignalPainter<AnalogMeasurementWidget>;
template class SingleSignalPainter<AnalogActuatorWidget>;

void MonitorPlotWidgetPainter::paint() {
    FrameWidgetPainter::paint();
    auto attributes = std::make_unique<WidgetAttributes>();
    // The size is read from item at each paint, so item must be set before this runs.
    attributes->width = static_cast<float>(item->spec.width);
    attributes->height = static_cast<float>(item->spec.height);
    widget = std::make_unique<MonitorPlotWidget>(*assetManager, std::move(attributes), false);
    auto* root = static_cast<QWidget*>(widget->getShowable());
    root->setParent(boundary.data());
    root->move(0, 0);
    root->show();
    widget->setMin(0.0);
    widget->setMax(1.0);
    content->raise();
}

namespace {

template <typename Painter> FramePainterMaker singleSignalMaker() {
    return [](DesignBoardFrame& board, AssetManager& assetManager, double mPx, const DesignItem& item) {
        // The maker takes the board first, the painter the asset manager. The conversion to the
        // base pointer gives the makers one common return type.
        return std::unique_ptr<FrameWidgetPainter>(std::make_unique<Painter>(assetManager, board, mPx, item));
    };
}

} // namespace

MonitorPainterMakers dashboardPainterMakers() {
    MonitorPainterMakers makers;
    makers.digitalMeasurement = singleSignalMaker<DigitalMeasurementPainter>();
    makers.digitalActuator = singleSignalMaker<DigitalActuatorPainter>();
    makers.analogMeasurement = singleSignalMaker<AnalogMeasurementPainter>();
    makers.analogActuator = singleSignalMaker<AnalogActuatorPainter>();
    makers.plot = [](DesignBoardFrame& board, AssetManager& assetManager, double mPx, const DesignItem&) {
        return std::unique_ptr<FrameWidgetPainter>(
            std::make_unique<MonitorPlotWidgetPainter>(assetManager, board, mPx));
    };
    return makers;
}
