#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplicationConfigController.h"
#include "app/FileSystemInterface.h"
#include "app/ProjectService.h"
#include "app/ResourceRepository.h"
#include "app/ResourceService.h"
#include "app/Workspace.h"
#include "app/resources/Circuit.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/StudioCircuitSerializer.h"
#include "support/ManualAssetManager.h"
#include "support/TempDir.h"

namespace controller_fixture {

using Segments = std::vector<std::string>;

// The services that the application's controllers stand on, over a temporary folder, with a hand-driven timer and
// the settings file inside the folder.
class ServicesTest : public testing::Test {
protected:
    ServicesTest() {
        std::filesystem::create_directories(dir / "settings");
        appConfig.load();
    }

    DesignItem item(const std::string& type, const std::string& name, double x = 0, double y = 0,
                    const std::string& port = "") {
        auto made = circuitFactory.createItem(type);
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

    // Writes a project folder with one circuit and loads it.
    std::filesystem::path loadProject(const std::string& name) {
        const std::filesystem::path folder = dir / name;
        writeGroundedResistor(folder / "circuit" / "main.yml");
        EXPECT_TRUE(projectService.loadProject(folder.string()));
        return folder;
    }

    std::string settingsText() const { return ostrel_test::readFile(dir / "settings" / "app_cfg.yml"); }

    ostrel_test::TempDir dir;
    FileSystemInterface fileSystem;
    ResourceRepository repository{fileSystem};
    ResourceService resourceService{repository};
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue, &fileSystem};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    Workspace workspace;
    ProjectService projectService{fileSystem, workspace, resourceService, circuitFactory, monitorFactory};
    ApplicationConfigController appConfig{resourceService, fileSystem, (dir / "settings" / "app_cfg.yml").string(), ""};
    ostrel_test::ManualAssetManager assets;
};

} // namespace controller_fixture
