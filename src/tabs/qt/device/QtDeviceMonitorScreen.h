#pragma once

#include "core/LifetimeGuard.h"
#include "tabs/qt/device/QtDeviceScreenFrame.h"
#include "ui/device/DeviceMonitorScreenBase.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class AssetManager;
class DeviceMonitorScreenControllerBase;
class QLabel;
class QtSelectorWidget;
class QWidget;

// The monitor screen of a unit's device tab: a selector over the unit's monitors above the live view of the chosen
// one, or, when the chosen one's file was not read, why in the view's place. While shown it asks its controller for a
// refresh every 50 ms.
class QtDeviceMonitorScreen : public DeviceMonitorScreenBase, public QtDeviceScreenFrame {
public:
    static constexpr int kRefreshMilliseconds = 50;

    QtDeviceMonitorScreen(DeviceMonitorScreenControllerBase& controller, AssetManager& assets);
    ~QtDeviceMonitorScreen() override;

    void* getShowable() override;
    // Starts the refresh.
    void loaded() override;
    // Stops the refresh; a tick already armed runs nothing.
    void unload() override;
    void setState(MonitorScreenState& state) override;
    // Replaces the view with one of this monitor and hands its names to the controller.
    void setMonitor(Monitor& monitor) override;
    MonitorScreenState getState() override;

    DeviceMonitorScreenControllerBase* controller;
    AssetManager* assets;
    std::unique_ptr<QtSelectorWidget> monitorSelector;
    MonitorScreenState state;
    bool active = false;
    // In the view's place while the chosen monitor's file is refused: which monitor, and the reader's reason.
    QPointer<QWidget> refusalNote;
    QPointer<QLabel> refusalTitle;
    QPointer<QLabel> refusalText;

private:
    void buildRefusalNote();
    // Shows the note for the refusal in place of the view's holder, or, for none, the holder in place of the note.
    void showRefusal(const std::string& monitor, const std::string& refusal);
    void monitorChosen();
    void armRefresh();
    void tick(std::uint64_t chain);

    // Each loaded() starts a new chain of ticks; a tick of an earlier chain ends it, so that hiding and showing the
    // screen within one period never leaves two chains running.
    std::uint64_t refreshChain = 0;
    // Last member: the armed ticks hold it weakly and run nothing once the screen is gone.
    LifetimeGuard guard;
};
