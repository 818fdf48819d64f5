#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "JournalingDriver.h"
#include "app/NavigationService.h"
#include "app/StartUpController.h"
#include "device/DeviceService.h"
#include "device/discovery/DeviceDiscoveryController.h"
#include "device/discovery/DeviceLoadController.h"
#include "model/resources/ApplicationConfig.h"
#include "platform/SimulatedBus.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectService.h"
#include "studio/qt/Builder.h"
#include "support/RecordingUIBuilder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"

namespace {

using ostrel_test::RecordingUIBuilder;

// Waits for a state that other threads bring about; gives up after a generous bound so that a fault fails the test
// instead of hanging it.
bool waitFor(const std::function<bool()>& reached) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reached()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

std::size_t indexOf(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<std::size_t>(std::find(events.begin(), events.end(), event) - events.begin());
}

class BuilderTest : public testing::Test {
protected:
    BuilderTest() {
        std::filesystem::create_directories(dir / "alpha");
        ostrel_test::writeFile(configPath(), ostrel_test::studioSettings({dir / "alpha", dir / "gone"}));
    }

    std::filesystem::path configPath() const { return dir / "settings" / "app_cfg.yml"; }

    void build() {
        auto ui = std::make_unique<RecordingUIBuilder>(journal);
        recording = ui.get();
        assets = ui->assets;
        Builder::Options options;
        options.driver = &driver;
        options.pollPeriodMs = 10;
        options.configPath = configPath().string();
        builder = std::make_unique<Builder>(std::move(ui), options);
        // The hand-driven timer would wait for no thread: the looks at the projects' files answer as they are asked.
        builder->getProjectService().runLooksInline();
    }

    // Runs the discovery as the program does, once the bus polling has listed the bus.
    void discover() {
        FT601PlugManager& plug = builder->getDeviceLoadController().getPlugManager();
        ASSERT_TRUE(waitFor([&] { return plug.getEnumerationCount() >= 1; }));
        builder->getDeviceDiscoveryController().periodicDiscovery();
    }

    ostrel_test::TempDir dir;
    ostrel_test::Journal journal = std::make_shared<ostrel_test::EventJournal>();
    ostrel::platform::SimulatedBus bus;
    builder_test::JournalingDriver driver{bus, journal};
    RecordingUIBuilder* recording = nullptr;
    std::shared_ptr<ostrel_test::ManualAssetManager> assets;
    std::unique_ptr<Builder> builder;
};

TEST_F(BuilderTest, StartUpReopensTheListedProjectsDropsTheMissingOneAndShowsTheWelcomeTab) {
    build();
    EXPECT_NE(recording->circuitFactory, nullptr);
    EXPECT_NE(recording->monitorFactory, nullptr);
    // The control bar shows its controller's state from the start.
    EXPECT_NE(recording->controlBar.getController(), nullptr);
    EXPECT_FALSE(recording->controlBar.states.empty());

    builder->getStartUpController().run();

    ApplicationConfig& config = *builder->getApplicationConfigController().config;
    EXPECT_EQ(config.projects, std::vector<std::string>{(dir / "alpha").string()});
    EXPECT_EQ(recording->explorer.count("addProject"), 1u);
    // A folder that has gone is dropped without a word.
    EXPECT_TRUE(recording->accessories.messages.empty());

    // The welcome tab is shown last, with nothing selected, and it is the one tab of the run.
    std::shared_ptr<WelcomeTab> welcome = builder->getWelcomeTab();
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome, builder->getWelcomeTab());
    EXPECT_EQ(recording->tabLayout.current(), static_cast<UIShowable*>(welcome.get()));
    EXPECT_TRUE(recording->explorer.selected.empty());
    EXPECT_GE(recording->explorer.count("unselectItems"), 1u);
    builder->getNavigationService().navigateToWelcome();
    EXPECT_EQ(recording->tabLayout.current(), static_cast<UIShowable*>(welcome.get()));
}

TEST_F(BuilderTest, SettingsThatCannotBeReadAreKeptAsideAndTheUserIsToldAtStart) {
    const std::string damaged = "projects: [" + (dir / "alpha").string() + "\ntokenId: tok-7\n";
    ostrel_test::writeFile(configPath(), damaged);
    build();
    builder->getStartUpController().run();

    const std::string backup = configPath().string() + ".bak";
    EXPECT_EQ(ostrel_test::readFile(backup), damaged);
    EXPECT_EQ(recording->explorer.count("addProject"), 0u);
    const std::vector<ostrel_test::ShownMessage> told = recording->accessories.messagesOf(MessageKind::Error);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, "Settings not read");
    EXPECT_EQ(told[0].text, "The studio's settings " + configPath().string() +
                                " could not be read. The file was kept as " + backup +
                                ", and the studio starts from the default settings: no project is reopened, there is "
                                "no build token, and units take new names.");
}

TEST_F(BuilderTest, TheMenusOpenTheSettingsAndSaveThemAndOpenTheAboutWindow) {
    build();
    builder->getStartUpController().run();

    EXPECT_EQ(recording->menuBar.menuTitles(), (std::vector<std::string>{"File", "Help"}));
    EXPECT_EQ(recording->menuBar.actionTexts("File"), std::vector<std::string>{"Settings"});
    EXPECT_EQ(recording->menuBar.actionTexts("Help"), std::vector<std::string>{"About"});

    ASSERT_TRUE(recording->menuBar.trigger("Help", "About"));
    EXPECT_EQ(recording->aboutWindows, 1);

    recording->accessories.applicationConfigEdit = [](ApplicationConfig& edited) { edited.tokenId = "tok-51"; };
    ASSERT_TRUE(recording->menuBar.trigger("File", "Settings"));
    EXPECT_EQ(recording->accessories.applicationConfigWindows, 1u);
    const std::string saved = ostrel_test::readFile(configPath());
    EXPECT_NE(saved.find("tok-51"), std::string::npos);
    // The save also drops the project whose folder has gone.
    EXPECT_EQ(saved.find("gone"), std::string::npos);
    EXPECT_NE(saved.find("alpha"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(configPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(BuilderTest, APluggedUnitIsNamedShownAndRememberedAndItsTabOpens) {
    bus.addNumberedBridges(1);
    build();
    builder->getStartUpController().run();
    discover();

    ASSERT_EQ(recording->explorer.count("addDevice"), 1u);
    EXPECT_EQ(builder->getDeviceService().getDevice("SIM00001").name, "NewDevice");
    EXPECT_NE(ostrel_test::readFile(configPath()).find("NewDevice"), std::string::npos);

    builder->getNavigationService().navigateToPath({"devices", "SIM00001"});
    auto* shown = dynamic_cast<ostrel_test::DevicePage*>(recording->tabLayout.current());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name, "device tab SIM00001");

    // The discovery re-arms itself on the GUI thread's timer.
    EXPECT_GE(assets->pending(), 1u);
}

TEST_F(BuilderTest, DestructionLetsTheTabsGoBeforeTheUnitsAndStopsTheBusPollingFirst) {
    bus.addNumberedBridges(1);
    build();
    builder->getStartUpController().run();
    discover();
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> events = journal->copy();
        return std::find(events.begin(), events.end(), "open SIM00001") != events.end();
    }));
    // A project tab in the cache and the unit's tab shown.
    builder->getNavigationService().navigateToPath({"projects", "alpha"});
    builder->getNavigationService().navigateToPath({"devices", "SIM00001"});
    ASSERT_GE(assets->pending(), 1u);

    builder.reset();

    const std::vector<std::string> events = journal->copy();
    const std::size_t closed = indexOf(events, "close SIM00001");
    ASSERT_LT(closed, events.size());
    for (const std::string tab :
         {"project tab alpha destroyed", "device tab SIM00001 destroyed", "welcome tab destroyed"}) {
        EXPECT_LT(indexOf(events, tab), closed) << tab;
    }
    // The bus is not listed any more once a unit has gone.
    EXPECT_EQ(std::find(events.begin() + static_cast<std::ptrdiff_t>(closed), events.end(), "list"), events.end());

    // Every deferred call still pending belonged to something that has gone: none runs, so none of the periodic
    // tasks re-arms itself.
    assets->advance(60000);
    EXPECT_EQ(assets->pending(), 0u);
}

} // namespace
