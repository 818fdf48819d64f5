#pragma once

#include "device/discovery/FT601PlugManager.h"
#include "platform/Ft60xDriver.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ApplicationConfigController;
class DeviceService;
class ExplorerPresenter;

// What taking a unit out needs of the studio's navigation: the shown path, the way back to the welcome tab, and the
// dropping of cached tabs by key prefix.
class DeviceNavigation {
public:
    virtual ~DeviceNavigation() = default;
    virtual std::vector<std::string> currentPath() const = 0;
    virtual void navigateToWelcome() = 0;
    virtual void dropCachedTabs(const std::string& keyPrefix) = 0;
};

// The navigation service seen through DeviceNavigation (anything with getCurrentPath, navigateToWelcome and a tab
// cache with removeByKeyPrefix).
template <typename Navigation> class DeviceNavigationOf : public DeviceNavigation {
public:
    explicit DeviceNavigationOf(Navigation& navigation) : navigation(navigation) {}
    std::vector<std::string> currentPath() const override { return navigation.getCurrentPath(); }
    void navigateToWelcome() override { navigation.navigateToWelcome(); }
    void dropCachedTabs(const std::string& keyPrefix) override {
        navigation.getTabCache().removeByKeyPrefix(keyPrefix);
    }

private:
    Navigation& navigation;
};

// Owns the bus polling with the driver-wide mutex that enumeration and every unit's transport share, builds the
// whole stack of a newly plugged unit and takes unplugged units out of the registry. Its destructor stops and joins
// the polling thread.
class DeviceLoadController {
public:
    template <typename Navigation>
    DeviceLoadController(DeviceService& deviceService, ExplorerPresenter& explorerPresenter,
                         Navigation& navigationService, ApplicationConfigController& applicationConfigController,
                         ostrel::platform::Ft60xDriver& driver = ostrel::platform::defaultFt60xDriver(),
                         std::int32_t pollPeriodMs = FT601PlugManager::kDefaultPeriodMs)
        : DeviceLoadController(deviceService, explorerPresenter,
                               std::make_unique<DeviceNavigationOf<Navigation>>(navigationService),
                               applicationConfigController, driver, pollPeriodMs) {}

    DeviceLoadController(DeviceService& deviceService, ExplorerPresenter& explorerPresenter,
                         std::unique_ptr<DeviceNavigation> navigation,
                         ApplicationConfigController& applicationConfigController,
                         ostrel::platform::Ft60xDriver& driver, std::int32_t pollPeriodMs);
    virtual ~DeviceLoadController();

    DeviceLoadController(const DeviceLoadController&) = delete;
    DeviceLoadController& operator=(const DeviceLoadController&) = delete;

    // Builds, names and registers the unit behind the serial number and shows it in the explorer. False, with
    // nothing registered, when a unit of that serial number is registered already.
    bool addDevice(const std::string& serial);
    // Takes the unit out: leaves its tab, drops its cached tabs, removes its explorer row and destroys it. Its name
    // stays in the configuration for when it comes back.
    void removeDevice(std::string serial);

    // Whether the registered unit needs a fresh link, judged by a listing taken after the unit was built: its link
    // broke, or its bridge is listed as open by nobody (unplugged and plugged back since: the unit's handle is dead).
    bool needsFreshLink(const std::string& serial, const FT601PlugManager::Listing& listing) const;
    // Takes the unit out and builds it again on a fresh link, under the same name.
    void renewDevice(const std::string& serial);

    FT601PlugManager& getPlugManager() { return *plugManager; }
    // Ring size of the units built from now on (tests keep it small).
    void setFifoCapacity(std::uint64_t bytes) { fifoCapacity = bytes; }

private:
    std::string chooseName(const std::string& serial) const;

    DeviceService& deviceService;
    ExplorerPresenter& explorerPresenter;
    std::unique_ptr<DeviceNavigation> navigation;
    ApplicationConfigController& applicationConfigController;
    std::mutex d3xxMutex;
    ostrel::platform::Ft60xDriver& driver;
    std::uint64_t fifoCapacity;
    std::unique_ptr<FT601PlugManager> plugManager;
    // Per registered unit, the enumerations begun before its link was opened; only later listings judge its link.
    std::unordered_map<std::string, std::uint64_t> enumerationsBeforeBuild;
};
