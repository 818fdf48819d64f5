#include "tabs/qt/monitor/MonitorItemPainters.h"

#include <type_traits>
#include <utility>

template <typename Preview> void SingleSignalPainter<Preview>::paint() {
    DashboardFramePainter::paint();
    widget = std::make_unique<Preview>(*assetManager);
    // The catalogue gives these kinds a Signal field; without one the preview keeps its default name.
    const auto signal = itemCopy.attributes.find("Signal");
    if (signal != itemCopy.attributes.end()) {
        widget->setSignalName(signal->second);
    }
    auto* root = static_cast<QWidget*>(widget->getShowable());
    root->setParent(boundary.data());
    root->move(2, 2);
    root->show();
    if constexpr (std::is_same_v<Preview, AnalogMeasurementWidget> || std::is_same_v<Preview, AnalogActuatorWidget>) {
        widget->setMin(0.0);
        widget->setMax(1.0);
        widget->setValue(0.5);
    }
    content->raise();
}

template class SingleSignalPainter<DigitalMeasurementWidget>;
template class SingleSignalPainter<DigitalActuatorWidget>;
template class SingleSignalPainter<AnalogMeasurementWidget>;
template class SingleSignalPainter<AnalogActuatorWidget>;

void MonitorPlotWidgetPainter::paint() {
    DashboardFramePainter::paint();
    auto attributes = std::make_unique<WidgetAttributes>();
    if (item != nullptr) {
        attributes->width = static_cast<float>(item->spec.width);
        attributes->height = static_cast<float>(item->spec.height);
    }
    widget = std::make_unique<MonitorPlotWidget>(*assetManager, std::move(attributes), false);
    auto* root = static_cast<QWidget*>(widget->getShowable());
    root->setParent(boundary.data());
    root->move(0, 0);
    root->show();
    widget->setMin(0.0);
    widget->setMax(1.0);
    content->raise();
}
