#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "model/files/signalmaps/SignalMapFile.h"
#include "model/resources/ResourceDTO.h"
#include "support/AppCoreHarness.h"

namespace signal_tables {

// The build of the project "demo": writable and public signals of several kinds, and signals that the tabs leave
// out (read-only, private).
inline const char* const INTERFACE = R"(translators:
  - name: a
    type: Voltage
    address: 1
    default_value: 1
    w: true
    public: true
  - name: B
    type: Voltage
    address: 2
    default_value: 0.5
    w: true
    public: true
  - name: ab
    type: Integer
    address: 3
    default_value: 7
    w: true
    public: true
  - name: enable
    type: BoolParameter
    address: 4
    default_value: true
    w: true
    public: true
  - name: cap
    type: Capacitance
    address: 5
    default_value: 47e-9
    w: true
    public: true
  - name: meter
    type: Current
    address: 6
    default_value: 1
    w: false
    public: true
  - name: hidden
    type: Voltage
    address: 7
    default_value: 2
    w: true
    public: false
)";

// A project on disk, opened in the application core, with a real resource-tab controller over it: saves reach the
// files, and a failed save is told through the recording accessory builder.
class SignalTablesTest : public testing::Test {
protected:
    using Segments = std::vector<std::string>;

    // Writes the project with the build above and the given configuration and log-setup files, and opens it.
    void openProject(const std::string& configuration, const std::string& logSetup,
                     const std::string& interface = INTERFACE) {
        std::vector<std::pair<std::string, std::string>> files{{"configuration/c1.yml", configuration},
                                                               {"logsetup/l1.yml", logSetup}};
        if (!interface.empty()) {
            files.emplace_back("build/interface.yml", interface);
        }
        folder = core.writeProject("demo", files);
        ASSERT_TRUE(core.openProject("demo"));
    }

    std::unique_ptr<ResourceDTO> load(const std::string& kind, const std::string& name) {
        std::unique_ptr<ResourceDTO> dto = core.projectService.loadResource({"projects", "demo", kind, name});
        EXPECT_TRUE(dto && dto->resource) << kind << "/" << name;
        return dto;
    }

    std::unique_ptr<ResourceTabController> controller() {
        return std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories,
                                                       core.saves);
    }

    std::filesystem::path file(const std::string& kind, const std::string& name) const {
        return folder / kind / (name + ".yml");
    }
    std::string text(const std::string& kind, const std::string& name) const {
        return ostrel_test::readFile(file(kind, name));
    }
    // The entries of a configuration or log-setup file as the studio reads them back.
    std::map<std::string, std::string> entries(const std::string& kind, const std::string& name) const {
        std::istringstream stream(text(kind, name));
        std::optional<std::map<std::string, std::string>> read = ostrel::signal_map_file::read(stream);
        EXPECT_TRUE(read.has_value());
        return read.value_or(std::map<std::string, std::string>{});
    }

    // The kind folder becomes a plain file: no document of that kind can be written, even by root.
    void blockWrites(const std::string& kind) {
        std::filesystem::rename(folder / kind, folder / (kind + "-aside"));
        ostrel_test::writeFile(folder / kind, "in the way\n");
    }

    ostrel_test::AppCoreHarness core;
    std::filesystem::path folder;
};

} // namespace signal_tables
