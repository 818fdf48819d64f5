/*
 * Puts together what a device test needs, from build files on disk to a simulated unit that can
 * boot. The constructor writes a build and loads it as a project, then hands the stack's
 * controller to a registered device, through which the accessors reach it from then on. Tests save
 * documents through the project service and select them by name in the device's configuration.
 * Controller work runs as queued requests, so a test that reads the unit's registers first waits
 * with flush or waitFor.
 */
#pragma once

#include "TestDesign.h"
#include "UnitStack.h"
#include "device/Device.h"
#include "device/DeviceConfigService.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "device/scope/HILDeviceScopeApplication.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/Configuration.h"
#include "model/resources/LogSetup.h"
#include "model/resources/Monitor.h"
#include "platform/SimulatedImageUnit.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel_test {

// A project folder built for the test design, the services over it, and one
// simulated unit registered in the workspace with its controller and data
// application, its selections naming the project.
class DeviceBench {
public:
    static constexpr const char* kProject = "proj";

    // A stepped unit unless told otherwise; the unit's run-time clock is the system clock unless runClock is given.
    explicit DeviceBench(
        ostrel::platform::SimulatedImageUnit::Clock clock = ostrel::platform::SimulatedImageUnit::Clock::Stepped,
        StopTimer::Now runClock = {})
        : stack(testImage().encode(), clock, std::move(runClock)) {
        // The build files must be on disk before loadProject runs. The folder is named kProject
        // because resource paths and the device's selection find the project by that name.
        folder = dir / kProject;
        std::filesystem::create_directories(folder / "build");
        ostrel_test::writeFile(folder / "build" / "Ostrel.bin", testImage().encode());
        std::string interface = "translators:\n";
        for (const TestSignal& signal : testSignals()) {
            // Gain alone gets a default other than 0, so a test can tell that defaults really come
            // from this file: Gain must come out as 3.
            interface += "  - name: " + signal.name + "\n    type: " + signal.type +
                         "\n    address: " + std::to_string(signal.address) +
                         "\n    default_value: " + (signal.name == "Gain" ? "3" : "0") +
                         "\n    w: true\n    public: true\n";
        }
        writeFile(folder / "build" / "interface.yml", interface);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and does not compile
        // in a constructor. A failed load is reported and construction goes on.
        EXPECT_TRUE(projects.loadProject(folder.string()));

        // The application takes its reference while the stack still holds the controller. The move
        // below empties the stack's pointer but leaves the controller where it is, so the
        // reference stays good; from then on use controller(), not stack.controller.
        auto application = std::make_unique<HILDeviceScopeApplication>(*stack.controller);
        auto registered = std::make_unique<Device>(UnitStack::kSerial, "device1", std::move(stack.controller),
                                                   std::move(application));
        device = registered.get();
        device->configuration.projectName = kProject;
        units.devices[UnitStack::kSerial] = std::move(registered);
    }

    // Destroys the device while the services and the stack still exist. Left to the reverse order
    // of the members, the services would go before it.
    ~DeviceBench() { units.devices.clear(); }

    HILDeviceController& controller() { return *device->controller; }
    HILDeviceScopeApplication& application() { return *HILDeviceScopeApplication::of(device->application.get()); }
    DeviceConfiguration& configuration() { return device->configuration; }

    // Loads the design's signal tables and boots the unit; false when it never
    // gets ready.
    bool bootAndLoad() {
        // The tables go in before the image boots. The second request returning does not mean the
        // unit is ready, hence the wait on its state.
        controller().runSyncRequest([this] { controller().changeSignalTables(fillTranslator); }, "load tables");
        controller().runSyncRequest([this] { controller().bootImage((folder / "build" / "Ostrel.bin").string()); },
                                    "load project");
        return waitFor([this] { return controller().getDeviceState().state == 2; });
    }
    void sync(const std::function<void()>& function) { controller().runSyncRequest(function, "test"); }
    // Waits until every queued request has run and every queued frame has reached
    // the unit.
    bool flush() {
        // The lambda writes to a local by reference, which relies on sync returning only after the
        // function has run.
        return waitFor([this] {
            bool empty = false;
            sync([&] { empty = controller().getStreamController().queuedBytes() == 0; });
            return empty;
        });
    }

    std::vector<std::string> resource(const std::string& kind, const std::string& name) const {
        return {"projects", kProject, kind, name};
    }
    // Values stay text, so a test can also save ones that are no numbers, such as "abc".
    void saveConfiguration(const std::string& name, std::map<std::string, std::string> values) {
        auto document = std::make_shared<Configuration>();
        document->signals = std::move(values);
        save("configuration", name, document);
    }
    void saveLogSetup(const std::string& name, std::map<std::string, std::string> values) {
        auto document = std::make_shared<LogSetup>();
        document->signals = std::move(values);
        save("logsetup", name, document);
    }
    // A monitor of items given as (kind, name, signal, extra attributes).
    struct Widget {
        std::string kind;
        std::string name;
        std::string signal;
        std::map<std::string, std::string> attributes;
    };
    void saveMonitor(const std::string& name, const std::vector<Widget>& widgets) {
        auto document = std::make_shared<Monitor>();
        for (const Widget& widget : widgets) {
            auto item = monitorFactory.createItem(widget.kind);
            // An unknown kind fails the test here, and an empty item stands in so that null is not
            // dereferenced.
            EXPECT_NE(item, nullptr) << widget.kind;
            DesignItem placed = item ? *item : DesignItem{};
            placed.attributes["Name"] = widget.name;
            placed.attributes["Signal"] = widget.signal;
            // Applied last, so an extra attribute called Name or Signal replaces the one set
            // above.
            for (const auto& [key, value] : widget.attributes) {
                placed.attributes[key] = value;
            }
            // Keyed by name: of two widgets with the same name only the later one is kept.
            document->items[widget.name] = placed;
        }
        save("monitor", name, document);
    }
    // Creates the resource on its first save and writes over it on later ones. A failed ASSERT
    // leaves only this function; the calling test carries on with the failure recorded.
    void save(const std::string& kind, const std::string& name, std::shared_ptr<Resource> document) {
        if (!projects.resourceExists(resource(kind, name))) {
            ASSERT_TRUE(projects.createResource(resource(kind, name)));
        }
        ASSERT_TRUE(projects.saveResource(resource(kind, name), ResourceDTO(std::move(document))));
    }

    // The stack first: the registered unit's controller is moved out of it, and
    // its bus outlives the unit.
    UnitStack stack;
    TempDir dir;
    std::filesystem::path folder;
    // Members are initialized in the order they are declared: the references below are taken from
    // reading, and each service needs the objects above it, so keep this order.
    std::shared_ptr<ProjectReading> reading = std::make_shared<ProjectReading>();
    ResourceService& resourceService = reading->resources();
    CircuitItemFactory& circuitFactory = reading->circuitItems();
    MonitorItemFactory& monitorFactory = reading->monitorItems();
    Workspace workspace;
    ProjectService projects{workspace, reading};
    DeviceRegistry units;
    DeviceService devices{units, projects};
    DeviceConfigService service{devices, projects};
    Device* device = nullptr;
};

} // namespace ostrel_test
