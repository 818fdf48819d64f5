#pragma once

// The whole studio built in the test's own process, over a simulated bus, with its settings in the test's folder: for
// the tests that drive its real window and look into its parts while it runs.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/StartUpController.h"
#include "platform/SimulatedBus.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/TempDir.h"
#include "support/qt/ListedProjects.h"
#include "widgets/theme/AssetsLoader.h"

namespace studio_test {

class StudioOnBusTest : public testing::Test {
protected:
    ~StudioOnBusTest() override { builder.reset(); }

    // Builds the studio on the bus, reading the settings of configFile(), and runs its start-up. `options` gives
    // what else differs from the program's defaults.
    void start(Builder::Options options = {}) {
        auto ui = std::make_unique<QtUIBuilder>(1, argv, loader);
        toolkit = ui.get();
        options.driver = &bus;
        options.configPath = configFile().string();
        builder = std::make_unique<Builder>(std::move(ui), options);
        builder->getStartUpController().run();
        // The listed projects open beside the window: their rows come in before a test's first click lands on one.
        ASSERT_TRUE(QTest::qWaitFor([this] { return ostrel_test::listedProjectsOpen(*builder); }, 30000))
            << "the listed projects did not open";
    }

    std::filesystem::path configFile() const { return projects / "settings" / "app_cfg.yml"; }
    QMainWindow& window() { return toolkit->getMainWindow(); }

    ostrel_test::TempDir projects;
    ostrel::platform::SimulatedBus bus;
    AssetsLoader loader{"light"};
    std::string argument = "studio";
    char* argv[2] = {argument.data(), nullptr};
    QtUIBuilder* toolkit = nullptr;
    std::unique_ptr<Builder> builder;
};

} // namespace studio_test
