#pragma once

#include "device/DeviceDTO.h"
#include "model/signals/SignalBuffers.h"
#include "ui/ScreenLink.h"
#include "ui/device/DeviceMonitorScreenBase.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class DeviceConfigService;
class DeviceService;
class ProjectService;
struct HILDeviceStateDTO;

// The logic behind a unit's monitor screen: loads the chosen monitor's read
// list and plot buffers into the unit, keeps a cache of the latest values and
// buffers that the unit's write thread fills, pushes the cache into the
// screen's view on every refresh tick and queues the user's writes.
//
// The cache lives in a record shared with the queued reads: a read still queued
// when the controller is destroyed is dropped, and one that is running keeps
// the record alive until it returns. The screen is reached only while it
// exists.
class DeviceMonitorScreenController : public DeviceMonitorScreenControllerBase {
public:
    DeviceMonitorScreenController(const DeviceDTO& device, DeviceService& deviceService,
                                  DeviceConfigService& configService, ProjectService& projectService);
    ~DeviceMonitorScreenController() override;

    void setScreen(DeviceMonitorScreenBase* newScreen) override { screen = newScreen; }
    // Refreshes the unit's record, chooses the first monitor that can be read
    // when the unit has none chosen, loads the monitor configuration when the
    // choice or its file changed, and sends the state to the screen (with why
    // the chosen monitor's file was not read, when it was not).
    void updateState() override;
    // One refresh tick: pushes the cached values and buffers into the view and
    // queues the next read. Does nothing while the previous read is still queued.
    void updateGraphics() override;
    // Stores the monitor as the unit's choice; updateState when it is not the loaded one.
    void selectMonitor(const std::string& monitor) override;
    // Takes the view's names and clears cacheReady.
    void setViewNames(std::vector<std::string> signalNames, std::vector<std::string> bufferNames) override;
    // Resets the cache to these names.
    void prepareCache(std::vector<std::string> signalNames, std::vector<std::string> bufferNames);
    // Queues writing a value, in the signal's unit, into the unit.
    void writeSignal(const std::string& signal, double value) override;
    virtual void onUpdate(const HILDeviceStateDTO& state);

    // Makes the next updateState load the monitor configuration again (after a
    // project was loaded).
    void forgetLoadedMonitor() { loadedMonitor.clear(); }
    const std::string& getLoadedMonitor() const { return loadedMonitor; }

    // Set by the device tab through setScreen when it builds the screen.
    ScreenLink<DeviceMonitorScreenBase> screen;
    // Set by the screen through setViewNames whenever it builds a view: the
    // view's signal and plot names, and cacheReady cleared.
    std::vector<std::string> signalNames;
    std::vector<std::string> bufferNames;
    bool cacheReady = false;

private:
    struct Cache {
        std::atomic<bool> readPending{false};
        std::unordered_map<std::string, double> signalValues;
        std::unordered_map<std::string, std::unique_ptr<TimedSignalBuffer>> signalBuffers;
    };

    DeviceDTO device;
    DeviceConfigService& configService;
    ProjectService& projectService;
    std::string loadedMonitor;
    std::int64_t loadedMonitorTime = 0;
    std::shared_ptr<Cache> cache = std::make_shared<Cache>();
    // The controller of the unit that the pending read was queued on.
    std::weak_ptr<void> pendingOn;
};
