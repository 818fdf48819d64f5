// A project whose circuit has blocks over a 15 MB source: the user presses Build on the project's page, and the
// window keeps answering while the build is checked and started, as without the source.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tabs/ProjectTabController.h"
#include "compile/service/DesignImplementer.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "project/ApplicationConfigController.h"
#include "support/AppCoreHarness.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "widgets/qt/LightThemeManager.h"

namespace build_large_source_test {

namespace fs = std::filesystem;

// Comfortably above what the window may wait on a loaded machine, and far below what reading the source there takes.
constexpr std::chrono::milliseconds kWindowBound{250};

// A C source near the largest one read: macro definitions, the densest text for its reader, then the ports.
std::string largeSource() {
    std::string text;
    const std::size_t size = std::size_t{15} << 20;
    text.reserve(size + 64);
    char line[64];
    for (int i = 0; text.size() < size; ++i) {
        const int length = std::snprintf(line, sizeof line, "#define SIGNAL_%07d %d\n", i, i);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text + "typedef enum { SPEED, LOAD } AnalogInputs;\n";
}

// A build that starts and finishes at once, as a service that is quick would, counting its starts.
class QuickBuild : public DesignImplementer {
public:
    QuickBuild(std::shared_ptr<const ProjectSpec> spec, int& starts)
        : DesignImplementer(std::move(spec)), starts(starts) {}
    void start() override {
        ++starts;
        status = {1, 0.0, ""};
    }
    void stop() override { status = {5, 0.0, ""}; }
    void update() override { status = {3, 100.0, ""}; }

private:
    int& starts;
};

class BuildLargeSourceTest : public testing::Test {
protected:
    void SetUp() override {
        Circuit main;
        for (const char* name : {"B1", "B2"}) {
            DesignItem block = *core.circuitFactory.createItem("CBlock");
            block.attributes["Name"] = name;
            block.attributes["FileName"] = "blocks/big.c";
            main.items[name] = block;
        }
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(main);
        const fs::path folder = core.writeProject(
            "demo", {{"circuit/main.yml", std::string(bytes.begin(), bytes.end())}, {"blocks/big.c", largeSource()}});
        ASSERT_TRUE(core.openProject("demo"));
        appConfig.load();

        auto made = std::make_unique<ProjectTabController>(
            core.projectService.getProject("demo"), core.projectService, core.resourceService, appConfig,
            ostrel_test::lightTheme(), core.accessories, core.saves,
            [this](std::shared_ptr<const ProjectSpec> spec, const std::string&, const std::string&) {
                return std::make_unique<QuickBuild>(std::move(spec), starts);
            });
        controller = made.get();
        tab = std::make_unique<QtProjectTab>(core.projectService.getProject("demo"), std::move(made),
                                             &ostrel_test::lightTheme());
        page.reset(static_cast<QWidget*>(tab->getShowable()));
        page->resize(1000, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // Opened as the studio opens it: the page reads the project's circuits beside the window.
        static_cast<TabBase&>(static_cast<ProjectTab&>(*tab)).loaded();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->getStatus().readingCircuits; }, 60000));
        ASSERT_TRUE(window_ticks::waitForPicture(*page));
    }

    void TearDown() override {
        tab.reset();
        page.reset();
    }

    ostrel_test::AppCoreHarness core;
    ostrel_test::TempDir settings;
    ApplicationConfigController appConfig{core.resourceService, (settings.path() / "app_cfg.yml").string(), ""};
    int starts = 0;
    ProjectTabController* controller = nullptr;
    std::unique_ptr<QtProjectTab> tab;
    std::unique_ptr<QWidget> page;
};

TEST_F(BuildLargeSourceTest, TheWindowAnswersWhileABuildOfALargeSourceStarts) {
    const window_ticks::WindowTicks ticks;
    QTest::mouseClick(tab->buildButton->label, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller->getStatus().buildStatus == 3; }, 60000))
        << QtProjectTab::statusLine(controller->getStatus());
    const std::chrono::milliseconds longest = ticks.longestGap();
    std::printf("[ window ] longest wait while Build started: %lld ms\n", static_cast<long long>(longest.count()));
    EXPECT_LT(longest, kWindowBound) << "Build read the block sources on the window's thread";
    if (const char* shots = std::getenv("OSTREL_TEST_SHOTS")) {
        page->grab().save(QString::fromStdString(std::string(shots) + "/build-large-source.png"));
    }
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(core.accessories.messages.empty());
    EXPECT_TRUE(core.accessories.confirmations.empty());
}

} // namespace build_large_source_test
