#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/system/LookingThread.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "support/AppCoreHarness.h"
#include "support/ManualAssetManager.h"
#include "support/ProjectStack.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/TempDir.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"

namespace controller_fixture {

using Segments = std::vector<std::string>;

// The answer of a save through a tab's controller where it came within the call, as it does while the looks run
// where they are asked; none otherwise.
inline std::optional<bool> saveNow(ResourceTabControllerBase& controller, Segments path,
                                   std::shared_ptr<Resource> document) {
    std::optional<bool> answer;
    controller.saveResource(std::move(path), std::move(document), [&answer](bool saved) { answer = saved; });
    return answer;
}
inline const std::optional<bool> kSaved{true};
inline const std::optional<bool> kNotSaved{false};

// A project page that keeps the last status its controller showed.
class LastStatusTab : public ProjectTab {
public:
    void* getShowable() override { return this; }
    void setStatus(ProjectTabStatusDTO status) override { last = std::move(status); }
    std::string getBuildConfiguration() override { return "Default"; }

    ProjectTabStatusDTO last;
};

// Circuit files written as the studio writes them, from items made by the factory.
class CircuitWriter {
public:
    explicit CircuitWriter(CircuitItemFactory& factory) : factory(factory) {}

    DesignItem item(const std::string& type, const std::string& name, double x = 0, double y = 0,
                    const std::string& port = "") {
        auto made = factory.createItem(type);
        EXPECT_NE(made, nullptr) << type;
        DesignItem placed = made ? *made : DesignItem{};
        placed.attributes["Name"] = name;
        if (!port.empty()) {
            placed.attributes["Port"] = port;
        }
        placed.x = x;
        placed.y = y;
        return placed;
    }

    void writeCircuit(const std::filesystem::path& file, const std::vector<DesignItem>& items) {
        Circuit circuit;
        for (const DesignItem& placed : items) {
            circuit.items[placed.attributes.at("Name")] = placed;
        }
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        ostrel_test::writeFile(file, std::string(bytes.begin(), bytes.end()));
    }

    // A resistor between two ground symbols: passes the circuit checks.
    void writeGroundedResistor(const std::filesystem::path& file) {
        writeCircuit(file, {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("Ground", "G2", 20, 5)});
    }

private:
    CircuitItemFactory& factory;
};

// The services that the application's controllers stand on, over a temporary folder, with a hand-driven timer and
// the settings file inside the folder.
class ServicesTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    ServicesTest() {
        // The hand-driven timer would wait for no thread: the looks at the project's files answer as they are asked.
        projectService.runLooksInline();
        std::filesystem::create_directories(dir / "settings");
        appConfig.load();
    }

    DesignItem item(const std::string& type, const std::string& name, double x = 0, double y = 0,
                    const std::string& port = "") {
        return circuits.item(type, name, x, y, port);
    }
    void writeCircuit(const std::filesystem::path& file, const std::vector<DesignItem>& items) {
        circuits.writeCircuit(file, items);
    }
    void writeGroundedResistor(const std::filesystem::path& file) { circuits.writeGroundedResistor(file); }

    // Writes a project folder with one circuit and loads it.
    std::filesystem::path loadProject(const std::string& name) {
        const std::filesystem::path folder = dir / name;
        writeGroundedResistor(folder / "circuit" / "main.yml");
        EXPECT_TRUE(projectService.loadProject(folder.string()));
        return folder;
    }

    std::string settingsText() const { return ostrel_test::readFile(dir / "settings" / "app_cfg.yml"); }

    ostrel_test::TempDir dir;
    ApplicationConfigController appConfig{resourceService, (dir / "settings" / "app_cfg.yml").string(), ""};
    ostrel_test::ManualAssetManager assets;
    DocumentSaves saves{projectService, assets};
    CircuitWriter circuits{circuitFactory};
};

// The whole application core with recording doubles for the user interface, a settings file and scripted dialogs.
class NavigationTest : public testing::Test {
protected:
    NavigationTest() {
        std::filesystem::create_directories(dir / "settings");
        appConfig.load();
    }

    void writeGroundedResistor(const std::filesystem::path& file) { circuits.writeGroundedResistor(file); }

    std::filesystem::path loadProject(const std::string& name) {
        const std::filesystem::path folder = dir / name;
        writeGroundedResistor(folder / "circuit" / "main.yml");
        EXPECT_TRUE(projectService.loadProject(folder.string()));
        return folder;
    }

    std::string settingsText() const { return ostrel_test::readFile(dir / "settings" / "app_cfg.yml"); }

    ostrel_test::AppCoreHarness core;
    ostrel_test::TempDir& dir = core.dir;
    ResourceService& resourceService = core.resourceService;
    Workspace& workspace = core.workspace;
    DeviceRegistry& units = core.units;
    ProjectService& projectService = core.projectService;
    DeviceService& deviceService = core.deviceService;
    ostrel_test::ManualAssetManager& assets = core.assets;
    ostrel_test::RecordingExplorerPresenter& explorer = core.explorer;
    ostrel_test::RecordingTabLayout& tabLayout = core.tabLayout;
    ostrel_test::RecordingTabFactories& factories = core.factories;
    ResourceCache<TabBase>& tabCache = core.tabCache;
    NavigationService& navigation = core.navigation;
    ResourceLoadController& resourceLoad = core.resources;
    ProjectOperations& operations = core.operations;
    ApplicationConfigController appConfig{resourceService, (dir / "settings" / "app_cfg.yml").string(), ""};
    ostrel_test::ScriptedAccessoryBuilder& accessories = core.accessories;
    DocumentSaves& saves = core.saves;
    CircuitWriter circuits{core.circuitFactory};
};

} // namespace controller_fixture
