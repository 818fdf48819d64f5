/*
 * Puts a unit's three screens and the picker that chooses among them on one tab page. The
 * constructor ties each screen to its controller in both directions, adds the screens to the page
 * and shows the first. A click on the picker runs one of the show methods, which go through
 * showOnly() to set visibility and to wake or idle the screens. Leaving the tab and coming back
 * only idles and wakes; visibility stays as it was.
 */
#include "tabs/qt/device/QtDeviceTab.h"

#include "tabs/qt/device/QtDeviceConfigurationScreen.h"
#include "tabs/qt/device/QtDeviceMonitorScreen.h"
#include "tabs/qt/device/QtDeviceScopeScreen.h"
#include "tabs/qt/device/QtHighlightPicker.h"
#include "ui/device/DeviceConfigurationScreenControllerBase.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"
#include "ui/device/DeviceScopeScreenControllerBase.h"
#include "ui/device/DeviceTabControllerBase.h"
#include "widgets/qt/layout/QtCenteredWidget.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtSeparatorWidget.h"

#include <QWidget>

#include <utility>
#include <vector>

QtDeviceTab::QtDeviceTab(const DeviceDTO& device, std::unique_ptr<DeviceTabControllerBase> controller,
                         UIGraphicsAccesoryBuilder& builder, AssetManager* assets)
    : QtUntitledTab(assets), device(device), controller(std::move(controller)), assets(assets) {
    // Read through this->, since the parameter of the same name has been moved from and is null.
    this->controller->setTab(this);

    separator = std::make_unique<QtSeparatorWidget>(assets);
    DeviceConfigurationScreenControllerBase& configurationController =
        *this->controller->getConfigurationScreenController();
    configurationScreen = std::make_unique<QtDeviceConfigurationScreen>(configurationController, *assets);
    // The screen needs its controller to be built, so the controller learns of the screen only
    // afterwards.
    configurationController.setScreen(configurationScreen.get());
    DeviceMonitorScreenControllerBase& monitorController = *this->controller->getMonitorScreenController();
    monitorScreen = std::make_unique<QtDeviceMonitorScreen>(monitorController, *assets);
    monitorController.setScreen(monitorScreen.get());
    DeviceScopeScreenControllerBase& scopeController = *this->controller->getScopeScreenController();
    scopeScreen = std::make_unique<QtDeviceScopeScreen>(scopeController, builder, *assets);
    scopeController.setScreen(scopeScreen.get());

    std::vector<QtHighlightPicker::PickOption> options;
    // loaded() compares the picker's chosen name with these texts, so a name changed here must
    // change there too.
    options.push_back({"Configuration", [this](int) { showConfiguration(); }});
    options.push_back({"Monitor", [this](int) { showMonitor(); }});
    options.push_back({"Scope", [this](int) { showScope(); }});
    picker = new QtHighlightPicker(*assets, std::move(options), nullptr);
    pickerFrame = new QtCenteredWidget(picker);

    contentLayout->addWidget(pickerFrame);
    contentLayout->addWidget(static_cast<QWidget*>(separator->getShowable()));
    for (DeviceScreenBase* screen : screens()) {
        contentLayout->addWidget(static_cast<QWidget*>(screen->getShowable()));
    }
    // The picker lights its first option without running its action, so the matching screen is
    // shown from here.
    showConfiguration();
}

QtDeviceTab::~QtDeviceTab() {
    // The scope screen keeps a plain pointer to its controller, which goes with the tab controller
    // at the end.
    scopeScreen.reset();
    monitorScreen.reset();
    configurationScreen.reset();
    separator.reset();
    controller.reset();
}

std::vector<DeviceScreenBase*> QtDeviceTab::screens() const {
    return {configurationScreen.get(), monitorScreen.get(), scopeScreen.get()};
}

void* QtDeviceTab::getShowable() {
    return QtUntitledTab::getShowable();
}

// Goes through the screens in their fixed order, not the old one first: choosing Monitor idles
// Configuration, wakes Monitor and then idles Scope. Choosing the screen that already shows wakes
// it again.
void QtDeviceTab::showOnly(DeviceScreenBase* chosen) {
    for (DeviceScreenBase* screen : screens()) {
        auto* widget = static_cast<QWidget*>(screen->getShowable());
        if (widget != nullptr) {
            widget->setVisible(screen == chosen);
        }
        if (screen == chosen) {
            screen->loaded();
        } else {
            screen->unload();
        }
    }
}

void QtDeviceTab::showConfiguration() {
    showOnly(configurationScreen.get());
}

void QtDeviceTab::showMonitor() {
    showOnly(monitorScreen.get());
}

void QtDeviceTab::showScope() {
    showOnly(scopeScreen.get());
}

void QtDeviceTab::loaded() {
    const std::string& chosen = picker->getSelectedName();
    if (chosen == "Configuration") {
        configurationScreen->loaded();
    } else if (chosen == "Monitor") {
        monitorScreen->loaded();
    } else if (chosen == "Scope") {
        scopeScreen->loaded();
    }
}

void QtDeviceTab::unload() {
    for (DeviceScreenBase* screen : screens()) {
        // The scope screen's unload() does nothing, so a capture under way goes on being polled
        // while another tab is current.
        screen->unload();
    }
}

// The unit's state reaches the screens through their controllers; the record only names the unit.
void QtDeviceTab::setStatus(DeviceTabStatusDTO given) {
    status = std::move(given);
}
