#pragma once

#include "dashboard/SingleSignalWidget.h"
#include "device/controller/StopTimer.h"
#include "ui/device/DeviceMonitorViewBase.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class AssetManager;
class DeviceMonitorScreenControllerBase;
class Monitor;
class MonitorPlotWidget;

// A monitor's dashboard running live on a unit: one widget per item, at the item's place. Measurements and
// actuators are keyed by their signal, plots by their item name. A widget the user has just written to ignores the
// unit's values for 2.0 s, so that the unit's stale value does not snap it back before the write has landed.
class QtDeviceMonitorView : public DeviceMonitorViewBase {
public:
    static constexpr double kWriteLockSeconds = 2.0;

    struct LockableWidget {
        explicit LockableWidget(StopTimer::Now clock) : timer(std::move(clock)) {}

        StopTimer timer;
        double lockTime = 0.0;
        bool locked = false;
        std::unique_ptr<SingleSignalWidget> widget;
    };

    // May fit the sizes stored in the monitor's resizable items into their kinds' limits. The clock times the
    // write locks; tests move theirs by hand.
    QtDeviceMonitorView(
        Monitor& monitor, DeviceMonitorScreenControllerBase& controller, AssetManager& assets,
        StopTimer::Now clock = [] { return StopTimer::Clock::now(); });
    // Releases the kit widgets; the scroll area stays with whoever placed it (every item's toolkit widget is inside
    // it).
    ~QtDeviceMonitorView() override;

    QtDeviceMonitorView(const QtDeviceMonitorView&) = delete;
    QtDeviceMonitorView& operator=(const QtDeviceMonitorView&) = delete;

    void* getShowable() override;
    std::vector<std::string> getSignalNames() override;
    std::vector<std::string> getBufferNames() override;
    void configureSingleSignalWidget(SingleSignalWidget& widget, DesignItem& item) override;
    void setSignalValue(std::string name, double value) override;
    void setSignalBuffer(std::string name, TimedSignalBuffer& buffer) override;

    AssetManager* assets;
    DeviceMonitorScreenControllerBase* controller;
    QPointer<QScrollArea> scrollArea;
    QPointer<QWidget> content;
    std::vector<QWidget*> widgets;
    std::unordered_map<std::string, std::vector<std::unique_ptr<LockableWidget>>> lockables;
    std::unordered_map<std::string, std::unique_ptr<MonitorPlotWidget>> plots;

private:
    QWidget* buildWidget(DesignItem& item);
    void userWrote(const std::string& signal, LockableWidget& record, double value);

    StopTimer::Now clock;
};
