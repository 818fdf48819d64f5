#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ControlBarController.h"
#include "app/DocumentOpener.h"
#include "app/NavigationService.h"
#include "app/loading/BackgroundResourceLoader.h"
#include "app/loading/ProjectOperations.h"
#include "app/loading/ResourceLoadController.h"
#include "app/saving/DocumentSaves.h"
#include "app/tabs/TabController.h"
#include "core/ResourceCache.h"
#include "core/system/LookingThread.h"
#include "device/Device.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceRunConfigurator.h"
#include "device/DeviceService.h"
#include "device/HILDeviceDataApplication.h"
#include "device/controller/HILDeviceController.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "support/ManualAssetManager.h"
#include "support/ProjectStack.h"
#include "support/RecordingExplorerPresenter.h"
#include "support/RecordingTabFactories.h"
#include "support/RecordingTabs.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/TempDir.h"
#include "ui/BackgroundResourceServiceBase.h"

namespace ostrel_test {

// The device configuration service as the control bar sees it: records what it is asked, queues the request
// "set execution index" on the unit as the real service does, and answers the checked configuration it is given.
class RecordingRunConfigurator : public DeviceRunConfigurator {
public:
    explicit RecordingRunConfigurator(DeviceService& deviceService) : deviceService(deviceService) {}

    std::string loadLogConfiguration(const std::string& serial) override {
        calls.push_back("log " + serial);
        return {};
    }
    void loadMonitorConfiguration(const std::string& serial) override { calls.push_back("monitor " + serial); }
    void setExecutionIndex(const std::string& serial) override {
        calls.push_back("index " + serial);
        if (HILDeviceController* unit = deviceService.getDevice(serial).controller) {
            unit->addRequest(
                [unit, writes = executionIndexWrites, stateSeen = stateAtIndexWrite]() {
                    stateSeen->store(unit->getDeviceState().state);
                    ++*writes;
                },
                "set execution index");
        }
    }
    DeviceConfiguration getCheckedConfiguration(const std::string& serial) override {
        calls.push_back("check " + serial);
        return checked;
    }

    DeviceService& deviceService;
    std::vector<std::string> calls;
    DeviceConfiguration checked;
    // Counted on the unit's write thread; shared, so that a request running late never outlives it.
    std::shared_ptr<std::atomic<int>> executionIndexWrites = std::make_shared<std::atomic<int>>(0);
    // The unit's state when the last execution index was written.
    std::shared_ptr<std::atomic<int>> stateAtIndexWrite = std::make_shared<std::atomic<int>>(-1);
};

struct PendingLog {
    std::string device;
    std::string project;
    std::string log;
};

class RecordingBackgroundService : public BackgroundResourceServiceBase {
public:
    void loadLogWhenDeviceStopped(std::string device, std::string project, std::string log) override {
        logs.push_back({std::move(device), std::move(project), std::move(log)});
    }
    std::vector<PendingLog> logs;
};

// The application core over a temporary folder with the user interface replaced by recording doubles. Projects are
// made with writeProject and opened with openProject; units are registered with addDevice.
struct AppCoreHarness : ProjectStack {
    using Segments = std::vector<std::string>;

    // With `looksInline`, the looks at the projects' files answer as they are asked: the hand-driven timer would wait
    // for no thread. Without, they run on the projects' looking threads, and a test moves the timer until they answer.
    explicit AppCoreHarness(bool looksInline = true) {
        if (looksInline) {
            projectService.runLooksInline();
        }
        navigation.setBackgroundLoader(&loader);
        navigation.setDocumentOpener(&documents);
    }
    ~AppCoreHarness() { navigation.setDocumentOpener(nullptr); }

    // A project folder with the given files (kind folder/name.ext -> content).
    std::filesystem::path writeProject(const std::string& name,
                                       const std::vector<std::pair<std::string, std::string>>& files) {
        const std::filesystem::path folder = dir / name;
        std::filesystem::create_directories(folder);
        for (const auto& [file, content] : files) {
            writeFile(folder / file, content);
        }
        return folder;
    }
    bool openProject(const std::string& name) { return projectService.loadProject((dir / name).string()); }

    // A unit record without a controller, enough for a device tab.
    Device& addDevice(const std::string& serial, const std::string& name) {
        auto device = std::make_unique<Device>();
        device->serialNumber = serial;
        device->name = name;
        Device& registered = *device;
        units.devices[serial] = std::move(device);
        return registered;
    }

    TempDir dir;
    DeviceRegistry units;
    DeviceService deviceService{units, projectService};

    ManualAssetManager assets;
    // Dialogs with scripted answers; records the messages shown to the user.
    ScriptedAccessoryBuilder accessories;
    // The documents' saves, written as they are asked (the looks run inline).
    DocumentSaves saves{projectService, assets};
    RecordingExplorerPresenter explorer;
    RecordingTabLayout tabLayout;
    RecordingTabFactories factories;
    TabController tabController{tabLayout, assets};
    ResourceCache<TabBase> tabCache;
    RecordingRunConfigurator runConfigurator{deviceService};
    RecordingBackgroundService background;
    ControlBarController controlBar{assets, runConfigurator, deviceService, background};
    NavigationService navigation{tabController, tabCache,  resourceService, projectService, deviceService, controlBar,
                                 explorer,      factories, factories,       factories,      factories};
    // Resources opened by path have their files read beside the window, as in the studio.
    DocumentOpener documents{assets, navigation, projectService, accessories};
    ProjectOperations operations{assets, navigation, projectService, accessories};
    ResourceLoadController resources{assets, navigation, explorer, projectService, operations, accessories};
    // Last: its workers are joined before anything they read goes.
    BackgroundResourceLoader loader{assets, projectService, accessories};
};

} // namespace ostrel_test
