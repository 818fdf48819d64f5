/*
 * Lays out a monitor's items as live widgets on a scrollable board and carries values both ways
 * between them and the unit. The constructor does the building once: buildWidget picks a widget by
 * the item's kind and files it in lockables by signal or in plots by name, and the constructor
 * places it. Afterwards the unit's values come in through setSignalValue and setSignalBuffer,
 * which look up those maps, while a user's change to an actuator goes out through userWrote to the
 * controller. Both directions share the record's lock: a write sets it, and setSignalValue passes
 * over that widget until it has run out.
 */
#include "tabs/qt/device/QtDeviceMonitorView.h"

#include "core/NumberText.h"
#include "dashboard/qt/AnalogWidgets.h"
#include "dashboard/qt/DigitalWidgets.h"
#include "dashboard/qt/MonitorPlotWidget.h"
#include "model/AlgoConfig.h"
#include "model/items/DesignItem.h"
#include "model/resources/Monitor.h"
#include "model/signals/SignalBuffers.h"
#include "ui/AssetManager.h"
#include "ui/UIShowable.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"
#include "ui/widgets/WidgetAttributes.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::string attributeOf(const DesignItem& item, const std::string& key) {
    const auto found = item.attributes.find(key);
    return found == item.attributes.end() ? std::string() : found->second;
}

// Whole pixels up to a far edge, within what a widget may measure; a value that is not a number reaches nothing.
int reachedPixels(double edge) {
    // Negated so that a value that is not a number, for which every comparison is false, ends here
    // too. The answer is at least one pixel, so the rectangle made from it is not empty.
    if (!(edge > 0.0)) {
        return 1;
    }
    // Capped before the cast, as converting a double beyond the range of int is undefined. An edge
    // at 100.2 gives 101.
    return static_cast<int>(std::ceil(std::min(edge, static_cast<double>(QWIDGETSIZE_MAX))));
}

QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

} // namespace

QtDeviceMonitorView::QtDeviceMonitorView(Monitor& monitor, DeviceMonitorScreenControllerBase& controller,
                                         AssetManager& assets, StopTimer::Now clock)
    : assets(&assets), controller(&controller), clock(std::move(clock)) {
    scrollArea = new QScrollArea(nullptr);
    content = new QWidget(nullptr);
    const double mPx = assets.getmPx();
    // Everything the items cover, from the board's corner: the content is never smaller, so that the scroll area
    // offers what lies beyond its view (the screen shows less of the board than the editor, whose extent the items
    // were kept within) instead of cutting it off.
    QRect covered(0, 0, 1, 1);

    for (auto& [key, item] : monitor.items) {
        if (item.spec.resizable) {
            // A size outside the kind's limits, or one that is not a number, keeps the stored size.
            item.spec.setWidthWithinLimits(ostrel_algo::getDoubleConfig(item.attributes, "dim_x", item.spec.width));
            item.spec.setHeightWithinLimits(ostrel_algo::getDoubleConfig(item.attributes, "dim_y", item.spec.height));
        }
        // An item of a kind buildWidget does not know yields null and takes no room on the board.
        QWidget* built = buildWidget(item);
        if (built == nullptr) {
            continue;
        }
        widgets.push_back(built);
        built->setParent(content);
        // An item's x and y are its centre, so half its size is taken off to get the corner. With
        // mPx 4, x 50 and width 20 the left edge is 4 * (50 - 10) = 160 and the right edge,
        // counted below, 240.
        built->move(static_cast<int>(mPx * (item.x - item.spec.width / 2.0)),
                    static_cast<int>(mPx * (item.y - item.spec.height / 2.0)));
        built->show();
        // The widget's real geometry counts as well as the item's nominal size, since the two may
        // differ.
        covered |= built->geometry();
        covered |= QRect(0, 0, reachedPixels(mPx * (item.x + item.spec.width / 2.0)),
                         reachedPixels(mPx * (item.y + item.spec.height / 2.0)));
    }
    // QRect::right() is the last pixel inside, one less than the extent: 240 pixels from 0 end at
    // 239.
    content->setMinimumSize(covered.right() + 1, covered.bottom() + 1);

    scrollArea->setWidget(content);
    // The content grows with the viewport but does not shrink below the minimum size set above;
    // from there on the area scrolls.
    scrollArea->setWidgetResizable(true);
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The scroll area, and with it every item's toolkit widget, belongs to the widget tree it was placed in.
QtDeviceMonitorView::~QtDeviceMonitorView() {
    plots.clear();
    lockables.clear();
    widgets.clear();
}

// Cast to QWidget* before it becomes void*, because widgetOf casts back to exactly that type.
void* QtDeviceMonitorView::getShowable() {
    return static_cast<QWidget*>(scrollArea.data());
}

// One name per signal, however many widgets show it, in no particular order.
std::vector<std::string> QtDeviceMonitorView::getSignalNames() {
    std::vector<std::string> names;
    names.reserve(lockables.size());
    for (const auto& entry : lockables) {
        names.push_back(entry.first);
    }
    return names;
}

// These are the plots' item names, not their signals; setSignalBuffer expects the same names back.
std::vector<std::string> QtDeviceMonitorView::getBufferNames() {
    std::vector<std::string> names;
    names.reserve(plots.size());
    for (const auto& entry : plots) {
        names.push_back(entry.first);
    }
    return names;
}

QWidget* QtDeviceMonitorView::buildWidget(DesignItem& item) {
    const std::string& kind = item.spec.typeName;
    if (kind == "Plot") {
        auto look = std::make_unique<WidgetAttributes>();
        look->width = static_cast<float>(item.spec.width);
        look->height = static_cast<float>(item.spec.height);
        auto plot = std::make_unique<MonitorPlotWidget>(*assets, std::move(look), true);
        configureSingleSignalWidget(*plot, item);
        QWidget* built = widgetOf(*plot);
        // Indexing creates an empty entry for a new name, so stored is null unless an earlier plot
        // had this name.
        std::unique_ptr<MonitorPlotWidget>& stored = plots[attributeOf(item, "Name")];
        if (stored) {
            // Two plots under one name: the later one wins, and the earlier card leaves the dashboard with it.
            QWidget* replaced = widgetOf(*stored);
            // The raw pointer has to leave the list before the widget is deleted, or it would
            // dangle there.
            std::erase(widgets, replaced);
            stored.reset();
            delete replaced;
        }
        stored = std::move(plot);
        return built;
    }

    std::unique_ptr<SingleSignalWidget> widget;
    bool analog = false;
    bool actuator = false;
    if (kind == "AnalogMeasurement") {
        widget = std::make_unique<AnalogMeasurementWidget>(*assets);
        analog = true;
    } else if (kind == "AnalogActuator") {
        widget = std::make_unique<AnalogActuatorWidget>(*assets);
        analog = true;
        actuator = true;
    } else if (kind == "DigitalMeasurement") {
        widget = std::make_unique<DigitalMeasurementWidget>(*assets);
    } else if (kind == "DigitalActuator") {
        widget = std::make_unique<DigitalActuatorWidget>(*assets);
        actuator = true;
    } else {
        return nullptr;
    }

    const std::string signal = attributeOf(item, "Signal");
    auto record = std::make_unique<LockableWidget>(clock);
    record->timer.start();
    if (analog) {
        configureSingleSignalWidget(*widget, item);
    }
    if (actuator) {
        // A plain pointer is enough: the record lives on the heap, so growth of its vector moves
        // only the owning pointer, and the record owns the widget that holds this callback.
        LockableWidget* written = record.get();
        widget->registerCallback([this, signal, written](double value) { userWrote(signal, *written, value); });
    }
    // Digital widgets skip the configuration above, so this is where they get their signal.
    widget->setSignalName(signal);
    QWidget* built = widgetOf(*widget);
    record->widget = std::move(widget);
    lockables[signal].push_back(std::move(record));
    return built;
}

void QtDeviceMonitorView::configureSingleSignalWidget(SingleSignalWidget& widget, DesignItem& item) {
    widget.setSignalName(attributeOf(item, "Signal"));
    widget.setSignalUnits("");
    widget.setValue(0.0);

    // "min/max": a bad minimum sets neither limit, a bad maximum keeps the minimum just set.
    const std::string limits = attributeOf(item, "Min/Max");
    // "-5/10" sets a minimum of -5 and a maximum of 10; a text without a slash sets no limits.
    const std::size_t slash = limits.find('/');
    if (!limits.empty() && slash != std::string::npos) {
        if (const std::optional<double> min = ostrel::number_text::toDouble(limits.substr(0, slash))) {
            widget.setMin(*min);
            if (const std::optional<double> max = ostrel::number_text::toDouble(limits.substr(slash + 1))) {
                widget.setMax(*max);
            }
        }
    }

    widget.setTimeSpan(ostrel_algo::getDoubleConfig(item.attributes, "TimeSpan", 1.0));
}

void QtDeviceMonitorView::userWrote(const std::string& signal, LockableWidget& record, double value) {
    if (signal.empty()) {
        return;
    }
    // Locked before the controller is called, so a value that came back during writeSignal would
    // already be ignored. Only the widget written to is locked; others on the same signal keep
    // following the unit. A widget without a signal neither locks nor writes.
    record.lockTime = kWriteLockSeconds;
    record.timer.start();
    record.locked = true;
    controller->writeSignal(signal, value);
}

void QtDeviceMonitorView::setSignalValue(std::string name, double value) {
    const auto found = lockables.find(name);
    if (found == lockables.end()) {
        return;
    }
    for (const std::unique_ptr<LockableWidget>& record : found->second) {
        if (record->locked) {
            // The lock ends lazily, with the first value to arrive after it: one at exactly 2.0 s
            // is still dropped, one at 2.1 s clears the flag and is shown.
            if (record->timer.getTimeElapsed() <= record->lockTime) {
                continue;
            }
            record->locked = false;
        }
        record->widget->setValue(value);
    }
}

void QtDeviceMonitorView::setSignalBuffer(std::string name, TimedSignalBuffer& buffer) {
    const auto found = plots.find(name);
    if (found != plots.end()) {
        found->second->setBuffer(buffer);
    }
}
