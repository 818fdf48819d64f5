#pragma once

#include "device/DeviceDTO.h"
#include "ui/device/DeviceTab.h"
#include "ui/device/DeviceTabStatusDTO.h"
#include "widgets/qt/tabs/QtUntitledTab.h"

#include <memory>
#include <vector>

class AssetManager;
class DeviceScreenBase;
class DeviceTabControllerBase;
class QtCenteredWidget;
class QtDeviceConfigurationScreen;
class QtDeviceMonitorScreen;
class QtDeviceScopeScreen;
class QtHighlightPicker;
class QtSeparatorWidget;
class UIGraphicsAccesoryBuilder;

// The page of one connected unit: a picker over its screens, one of which shows at a time. The tab owns its
// controller, which owns the screens' controllers; the screens go first.
class QtDeviceTab : public QtUntitledTab, public DeviceTab {
public:
    QtDeviceTab(const DeviceDTO& device, std::unique_ptr<DeviceTabControllerBase> controller,
                UIGraphicsAccesoryBuilder& builder, AssetManager* assets);
    ~QtDeviceTab() override;

    void* getShowable() override;
    // The tab became current again: only the chosen screen wakes up.
    void loaded() override;
    // Another tab became current: every screen goes idle.
    void unload() override;
    void setStatus(DeviceTabStatusDTO status) override;

    void showConfiguration();
    void showMonitor();
    void showScope();

    DeviceDTO device;
    std::unique_ptr<DeviceTabControllerBase> controller;
    std::unique_ptr<QtSeparatorWidget> separator;
    std::unique_ptr<QtDeviceConfigurationScreen> configurationScreen;
    std::unique_ptr<QtDeviceMonitorScreen> monitorScreen;
    std::unique_ptr<QtDeviceScopeScreen> scopeScreen;
    AssetManager* assets;
    QtCenteredWidget* pickerFrame = nullptr;
    QtHighlightPicker* picker = nullptr;
    DeviceTabStatusDTO status;

private:
    // The three screens, in the picker's order.
    std::vector<DeviceScreenBase*> screens() const;
    // Shows the chosen screen and wakes it; hides the others and lets them go idle.
    void showOnly(DeviceScreenBase* chosen);
};
