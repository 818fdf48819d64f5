// The circuit, configuration and log-setup tabs are drawn from the project's spec. Opened while the project tab is
// reading the project's circuits, they say so and the window goes on answering; they fill in once the read is over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/loading/ProjectSpecReader.h"
#include "app/tabs/ResourceTabController.h"
#include "editor/DesignClipboard.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "project/GatedCircuitFile.h"
#include "support/AppCoreHarness.h"
#include "tabs/SignalTablesFixture.h"
#include "tabs/qt/SpecReadingNote.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/config/QtConfigurationTab.h"
#include "tabs/qt/config/QtLogSetupTab.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/ThemedClockManager.h"

namespace fs = std::filesystem;
using ostrel_test::lightTheme;

namespace {

// The labels of the widget that say the circuits are being read and are shown.
int shownReadingNotes(QWidget& root) {
    int shown = 0;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        shown += label->text() == spec_reading_note::kText && label->isVisible() ? 1 : 0;
    }
    return shown;
}

class SpecReadingTabsTest : public testing::Test {
protected:
    // The text of a circuit of `count` resistors, as the studio writes it.
    std::string resistors(int count) {
        Circuit circuit;
        for (int i = 0; i < count; ++i) {
            DesignItem resistor = *core.circuitFactory.createItem("Resistor");
            resistor.attributes["Name"] = "R" + std::to_string(i);
            resistor.x = 40.0 * i;
            circuit.items.emplace(resistor.attributes.at("Name"), std::move(resistor));
        }
        const std::vector<char> text = StudioCircuitSerializer().serialize(circuit);
        return std::string(text.begin(), text.end());
    }

    void SetUp() override {
        folder = core.writeProject("demo", {{"circuit/main.yml", resistors(3)},
                                            {"configuration/c1.yml", "signals: {}\n"},
                                            {"logsetup/l1.yml", "signals: {}\n"},
                                            {"build/interface.yml", signal_tables::INTERFACE}});
        ASSERT_TRUE(core.openProject("demo"));
        gate = std::make_unique<ostrel_test::GatedCircuitFile>(core.repository, folder / "circuit" / "large.yml",
                                                               resistors(2000));
        ASSERT_TRUE(core.projectService.openResource({"projects", "demo", "circuit", "large"}));
    }

    void TearDown() override {
        gate.reset(); // lets a read still waiting through, so that its reader can be joined
        projectRead.reset();
    }

    // The project tab's read of the circuits, under way and held inside the large circuit.
    void startProjectRead() {
        core.projectService.invalidateProjectSpecCache("demo");
        gate->touch();
        projectRead = std::make_unique<ProjectSpecReader>(lightTheme(), core.projectService,
                                                          std::vector<std::string>{"projects", "demo"});
        projectReadOver = false;
        projectRead->request([this](std::shared_ptr<const ProjectSpec>) { projectReadOver = true; });
        ASSERT_TRUE(gate->awaitReader());
        gate->serveIfForgotten();
    }

    // Shows the tab's widget in a window of its own, as the tab area would show it.
    static void showInWindow(ResourceTab& tab, std::unique_ptr<QWidget>& window) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(static_cast<QWidget*>(tab.getShowable()));
        window->resize(900, 500);
        ASSERT_NO_FATAL_FAILURE(ostrel_test::showActive(*window));
    }

    std::unique_ptr<ResourceDTO> load(const std::string& kind, const std::string& name) {
        std::unique_ptr<ResourceDTO> loaded = core.projectService.loadResource({"projects", "demo", kind, name});
        EXPECT_TRUE(loaded && loaded->resource);
        return loaded;
    }

    std::unique_ptr<ResourceTabController> controller() {
        return std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories,
                                                       core.saves);
    }

    // Each kind of tab drawn from the spec: how it opens, whether it still waits for the spec, and its content.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ResourceTab>()> open;
        std::function<bool(ResourceTab&)> reading;
        std::function<void(ResourceTab&)> expectContent;
    };

    std::vector<Case> cases() {
        return {
            {"circuit",
             [this] {
                 return std::make_shared<QtCircuitTab>(controller(), &lightTheme(), load("circuit", "main"), clipboard,
                                                       &core.accessories, core.circuitFactory);
             },
             [](ResourceTab& tab) { return static_cast<QtCircuitTab&>(tab).isReadingSpec(); },
             [](ResourceTab& tab) {
                 auto& circuitTab = static_cast<QtCircuitTab&>(tab);
                 EXPECT_EQ(circuitTab.getGraphics()->getWidgets().size(), 3u);
                 EXPECT_TRUE(circuitTab.getBoardRow()->isVisible());
                 EXPECT_TRUE(circuitTab.getBoard()->isVisible());
             }},
            {"configuration",
             [this] {
                 return std::make_shared<QtConfigurationTab>(controller(), &lightTheme(), load("configuration", "c1"),
                                                             &core.accessories);
             },
             [](ResourceTab& tab) { return static_cast<QtConfigurationTab&>(tab).isReadingSpec(); },
             [](ResourceTab& tab) {
                 auto& configurationTab = static_cast<QtConfigurationTab&>(tab);
                 ASSERT_NE(configurationTab.table, nullptr);
                 // The header and the five writable public signals of the build.
                 EXPECT_EQ(configurationTab.table->rows.size(), 6u);
                 EXPECT_TRUE(configurationTab.table->isVisible());
             }},
            {"log setup",
             [this] {
                 return std::make_shared<QtLogSetupTab>(controller(), &lightTheme(), load("logsetup", "l1"),
                                                        &core.accessories);
             },
             [](ResourceTab& tab) { return static_cast<QtLogSetupTab&>(tab).isReadingSpec(); },
             [](ResourceTab& tab) {
                 auto& logSetupTab = static_cast<QtLogSetupTab&>(tab);
                 ASSERT_NE(logSetupTab.table, nullptr);
                 // The header and the six public signals of the build.
                 EXPECT_EQ(logSetupTab.table->rows.size(), 7u);
                 EXPECT_TRUE(logSetupTab.table->isVisible());
             }},
        };
    }

    ostrel_test::AppCoreHarness core;
    fs::path folder;
    std::unique_ptr<ostrel_test::GatedCircuitFile> gate;
    std::unique_ptr<ProjectSpecReader> projectRead;
    bool projectReadOver = false;
    DesignClipboard clipboard;
};

TEST_F(SpecReadingTabsTest, ATabOpenedWhileTheCircuitsAreReadSaysSoAndTheWindowGoesOnAnswering) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startProjectRead());

        std::shared_ptr<ResourceTab> tab = c.open();
        // Opened at once: the read is still held.
        EXPECT_FALSE(gate->isServed());
        EXPECT_TRUE(c.reading(*tab));
        std::unique_ptr<QWidget> window;
        ASSERT_NO_FATAL_FAILURE(showInWindow(*tab, window));
        EXPECT_EQ(shownReadingNotes(*window), 1);

        // The window answers meanwhile: a timer set now goes off while the read still waits.
        bool fired = false;
        bool servedWhenFired = true;
        QTimer::singleShot(0, window.get(), [&] {
            fired = true;
            servedWhenFired = gate->isServed();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 30000));
        EXPECT_FALSE(servedWhenFired);
        EXPECT_TRUE(c.reading(*tab));
        EXPECT_FALSE(projectReadOver);

        // The read goes on and ends: the tab shows its content in place of the note.
        gate->serve();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.reading(*tab); }, 30000));
        EXPECT_EQ(shownReadingNotes(*window), 0);
        c.expectContent(*tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return projectReadOver; }, 30000));

        // The tab goes first, as the tab cache drops it first; its widget then belongs to the window.
        tab.reset();
        window.reset();
        projectRead.reset();
    }
}

// With the spec at hand, as when the project's circuits were read before, a tab opens with its content.
TEST_F(SpecReadingTabsTest, ATabOpenedWithTheSpecAtHandShowsItsContentAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startProjectRead());
    gate->serve();
    ASSERT_TRUE(QTest::qWaitFor([&] { return projectReadOver; }, 30000));
    ASSERT_NE(core.projectService.findProjectSpec({"projects", "demo"}), nullptr);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ResourceTab> tab = c.open();
        EXPECT_FALSE(c.reading(*tab));
        std::unique_ptr<QWidget> window;
        ASSERT_NO_FATAL_FAILURE(showInWindow(*tab, window));
        EXPECT_EQ(shownReadingNotes(*window), 0);
        c.expectContent(*tab);
        tab.reset();
        window.reset();
    }
}

} // namespace
