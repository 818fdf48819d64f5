/*
 * Builds a device registry over a simulated bus, with the project services and the load and
 * discovery controllers wired around it. A test changes the bus, calls poll, then looks up the
 * unit or reads what the fake navigation and the recording explorer received. Discovery works with
 * the load controller's own plug manager, so both see the same bus.
 */
#pragma once

#include "core/ResourceCache.h"
#include "device/Device.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "device/discovery/DeviceDiscoveryController.h"
#include "device/discovery/DeviceLoadController.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "platform/SimulatedBus.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "support/ManualAssetManager.h"
#include "support/ProjectStack.h"
#include "support/RecordingExplorerPresenter.h"
#include "support/TempDir.h"
#include "ui/tabs/TabBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel_test {

// The navigation as unit removal sees it: the shown path, the welcome tab and the tab cache.
struct FakeNavigation {
    std::vector<std::string> getCurrentPath() const { return currentPath; }
    void navigateToWelcome() {
        ++welcomeShown;
        // The path is emptied as well as the jump counted, so a test can check either.
        currentPath.clear();
    }
    ResourceCache<TabBase>& getTabCache() { return tabCache; }

    std::vector<std::string> currentPath;
    int welcomeShown = 0;
    ResourceCache<TabBase> tabCache;
};

// The registry of units over a simulated bus, with the services around it.
class DeviceRegistryFixture : public ::testing::Test, public ostrel_test::ProjectStack {
protected:
    DeviceRegistryFixture() {
        // Loaded first, because the load controller is handed this configuration next.
        configController.load();
        loadController =
            std::make_unique<DeviceLoadController>(deviceService, explorer, navigation, configController, bus);
        loadController->setFifoCapacity(1 << 22);
        discovery =
            std::make_unique<DeviceDiscoveryController>(1.0, loadController->getPlugManager(), assets, *loadController);
    }
    ~DeviceRegistryFixture() override {
        // Discovery was given a reference to the load controller, so it goes first. The units are
        // cleared here because the registry is declared before the bus and would otherwise be
        // destroyed after it.
        discovery.reset();
        loadController.reset();
        units.devices.clear();
    }

    // A poll of the bus followed by a discovery tick.
    void poll() {
        loadController->getPlugManager().enumerate();
        discovery->discoverOnce();
    }
    // The registry keeps ownership; the pointer is null for an unknown serial number.
    Device* device(const std::string& serial) { return units.getDevice(serial); }
    std::string configPath() const { return (dir / "app_cfg.yml").string(); }

    // Declared before configController, whose initializer calls configPath and so reads dir.
    TempDir dir;
    DeviceRegistry units;
    DeviceService deviceService{units, projectService};
    ApplicationConfigController configController{resourceService, configPath(), ""};
    RecordingExplorerPresenter explorer;
    FakeNavigation navigation;
    ManualAssetManager assets;
    ostrel::platform::SimulatedBus bus;
    std::unique_ptr<DeviceLoadController> loadController;
    std::unique_ptr<DeviceDiscoveryController> discovery;
};

} // namespace ostrel_test
