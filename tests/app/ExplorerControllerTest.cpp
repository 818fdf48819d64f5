/*
 * Drives an ExplorerController through a recording tree, scripted menus and dialogs and a
 * hand-moved clock, and checks what reaches the project's files, the settings file, the units and
 * the tabs. A typical test right-clicks a row, chooses a menu label and, for a rename, confirms
 * the row's editor. Clicks take a path that starts with "root", while the editors, the navigation
 * and the tab cache take the same path without it. Resource and project changes are checked after
 * the clock has moved by 1 ms, and the periodic looks at units and folders run on that same clock.
 */
#include "app/ExplorerController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "app/loading/ProjectLoadController.h"
#include "device/Device.h"
#include "device/HILDeviceStateDTO.h"
#include "device/UnitStack.h"
#include "device/controller/HILDeviceController.h"
#include "support/FileClock.h"
#include "support/TempDir.h"
#include "ui/MessageKind.h"

namespace fs = std::filesystem;
using controller_fixture::Segments;
using testing::ElementsAre;

namespace {

// Each test starts with the project demo loaded, which holds the one circuit main, and with a live
// controller.
class ExplorerControllerTest : public controller_fixture::NavigationTest {
protected:
    void SetUp() override {
        folder = loadProject("demo");
        // Held by pointer and built after the project is loaded: a test can destroy it early to
        // see what the tree and the clock do without it.
        explorerController =
            std::make_unique<ExplorerController>(assets, explorer, navigation, projectService, deviceService,
                                                 resourceLoad, projectLoad, appConfig, accessories);
    }

    // Puts the name into both places that hold it, the registered Device and the settings'
    // deviceNames. This changes memory only: a test that compares the settings file calls
    // appConfig.save() afterwards.
    void registerUnit(const std::string& serial, const std::string& name) {
        auto unit = std::make_unique<Device>();
        unit->serialNumber = serial;
        unit->name = name;
        units.devices[serial] = std::move(unit);
        appConfig.config->deviceNames[serial] = name;
    }

    // Compares the number of menus before and after the click. Without that, a row that opens no
    // menu would return the labels of the menu opened before it.
    std::vector<std::string> menuFor(const Segments& fromRoot) {
        const std::size_t before = accessories.menus.size();
        explorer.rightClick(fromRoot);
        return accessories.menus.size() == before ? std::vector<std::string>{} : accessories.lastMenuLabels();
    }

    fs::path folder;
    // Declared before explorerController, which is handed it, and so destroyed after it.
    ProjectLoadController projectLoad{navigation, projectService, operations, appConfig, assets, explorer, accessories};
    std::unique_ptr<ExplorerController> explorerController;
};

TEST_F(ExplorerControllerTest, EveryRowKindGetsItsMenuInOrder) {
    struct Case {
        Segments path;
        std::vector<std::string> labels;
    };
    // Apart from demo and its circuit main, the named items do not exist here, not even the unit
    // SIM00001. They get their menus all the same, so a menu follows from the length of the path
    // and its kind. Log files are the one resource kind without "Duplicate".
    const std::vector<Case> cases = {
        {{"root"}, {"New Project", "Import Project", "Configuration"}},
        {{"root", "projects", "demo"}, {"Rename", "Remove"}},
        {{"root", "devices", "SIM00001"}, {"Rename", "Info"}},
        {{"root", "projects", "demo", "circuit"}, {"New Circuit"}},
        {{"root", "projects", "demo", "configuration"}, {"New Configuration"}},
        {{"root", "projects", "demo", "monitor"}, {"New Monitor"}},
        {{"root", "projects", "demo", "logsetup"}, {"New Log Setup"}},
        {{"root", "projects", "demo", "log"}, {"New Log"}},
        {{"root", "projects", "demo", "circuit", "main"}, {"Rename", "Duplicate", "Remove"}},
        {{"root", "projects", "demo", "configuration", "c"}, {"Rename", "Duplicate", "Remove"}},
        {{"root", "projects", "demo", "monitor", "m"}, {"Rename", "Duplicate", "Remove"}},
        {{"root", "projects", "demo", "logsetup", "l"}, {"Rename", "Duplicate", "Remove"}},
        {{"root", "projects", "demo", "log", "run"}, {"Rename", "Remove"}},
        // No menu: branch rows, foreign kinds, other shapes.
        {{"root", "projects"}, {}},
        {{"root", "devices"}, {}},
        {{"root", "other", "x"}, {}},
        {{"root", "projects", "demo", "build"}, {}},
        {{"root", "devices", "SIM00001", "x"}, {}},
        {{"root", "projects", "demo", "build", "x"}, {}},
        {{"root", "devices", "a", "b", "c"}, {}},
        {{"root", "projects", "demo", "circuit", "main", "x"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // Adds the path to a failure message, since one assertion serves all the cases.
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(menuFor(c.path), c.labels);
    }
}

TEST_F(ExplorerControllerTest, SelectingARowOpensItsTab) {
    explorer.leftClick({"root", "projects", "demo", "circuit", "main"});
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit", "main"}));
    // A kind folder shows the project's tab, cached under the folder's path too.
    explorer.leftClick({"root", "projects", "demo", "circuit"});
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit"}));
    EXPECT_TRUE(tabCache.contains({"projects", "demo", "circuit"}));
    // Taken after the two clicks that do open tabs: the three branch rows below must leave the
    // count as it is.
    const std::size_t shown = tabLayout.shown.size();
    for (const Segments& path : {Segments{"root"}, Segments{"root", "projects"}, Segments{"root", "devices"}}) {
        explorer.leftClick(path);
    }
    EXPECT_EQ(tabLayout.shown.size(), shown);
}

TEST_F(ExplorerControllerTest, MenuActionsReachTheLoadControllers) {
    explorer.rightClick({"root", "projects", "demo", "circuit"});
    ASSERT_TRUE(accessories.choose("New Circuit"));
    // The new circuit is named after its kind, without any name being typed.
    EXPECT_TRUE(projectService.resourceExists({"projects", "demo", "circuit", "circuit"}));

    explorer.rightClick({"root", "projects", "demo", "circuit", "main"});
    ASSERT_TRUE(accessories.choose("Duplicate"));
    // The copy of main gets the first number appended, main1, and the next steps rename and remove
    // that copy.
    EXPECT_TRUE(projectService.resourceExists({"projects", "demo", "circuit", "main1"}));

    explorer.rightClick({"root", "projects", "demo", "circuit", "main1"});
    ASSERT_TRUE(accessories.choose("Rename"));
    // Choosing "Rename" only opens the editor on the row. The name changes when confirmEntry
    // delivers the typed text.
    ASSERT_TRUE(explorer.editing({"projects", "demo", "circuit", "main1"}));
    explorer.confirmEntry({"projects", "demo", "circuit", "main1"}, "copy");
    // Lets work that the rename put off run before the file is looked for.
    assets.advance(1);
    EXPECT_TRUE(fs::exists(folder / "circuit" / "copy.yml"));

    explorer.rightClick({"root", "projects", "demo", "circuit", "copy"});
    ASSERT_TRUE(accessories.choose("Remove"));
    assets.advance(1);
    EXPECT_FALSE(fs::exists(folder / "circuit" / "copy.yml"));

    explorer.rightClick({"root"});
    // Has to be set before the entry is chosen: it stands for the user's typing in the window that
    // the choice opens.
    accessories.applicationConfigEdit = [](ApplicationConfig& config) { config.tokenId = "typed-token"; };
    ASSERT_TRUE(accessories.choose("Configuration"));
    EXPECT_EQ(accessories.applicationConfigWindows, 1u);
    EXPECT_THAT(settingsText(), testing::HasSubstr("typed-token"));

    // Removing the project comes last, because the resource steps above need it in the workspace.
    explorer.rightClick({"root", "projects", "demo"});
    ASSERT_TRUE(accessories.choose("Remove"));
    assets.advance(1);
    EXPECT_EQ(workspace.projects.count("demo"), 0u);
}

// The settings file became a link to nowhere: every entry that changes the settings makes nothing through it and tells
// the user that the change was not written, as File > Settings does.
TEST_F(ExplorerControllerTest, EntriesThatChangeTheSettingsSayWhenTheyCannotBeWritten) {
    registerUnit("SIM00001", "bench");
    const fs::path settings = dir / "settings" / "app_cfg.yml";
    const fs::path elsewhere = dir / "elsewhere.yml";
    fs::remove(settings);
    // The target does not exist, so a plain write through the path would create elsewhere.yml, and
    // replacing the file would destroy the link. The end of the loop rules out both.
    fs::create_symlink(elsewhere, settings);
    struct Entry {
        Segments row;
        const char* label;
    };
    // Three entries that reach the settings by different ways: the settings window, the unit's
    // window and the removal of a project.
    const std::vector<Entry> entries = {
        {{"root"}, "Configuration"},
        {{"root", "devices", "SIM00001"}, "Info"},
        {{"root", "projects", "demo"}, "Remove"},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.label);
        // Emptied for each entry, so that exactly one error can be demanded below.
        accessories.messages.clear();
        explorer.rightClick(entry.row);
        ASSERT_TRUE(accessories.choose(entry.label));
        assets.advance(1);
        const std::vector<ostrel_test::ShownMessage> errors = accessories.messagesOf(MessageKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].title, "Cannot save the settings");
        EXPECT_THAT(errors[0].text, testing::HasSubstr(settings.string() + " is a link to " + elsewhere.string() +
                                                       ", which leads nowhere"));
        EXPECT_FALSE(fs::exists(elsewhere));
        // read_symlink looks at the link itself, whereas exists would follow it and report false
        // for a link to nowhere.
        EXPECT_EQ(fs::read_symlink(settings), elsewhere);
    }
}

// Another program wrote the settings file since the studio read it (a second studio, a dotfile manager): a unit renamed
// now writes nothing over it; the user is told, and the unit and its row keep the name the file gives it. Renamed
// again, on the settings as the file has them, the name is saved with the other program's settings.
TEST_F(ExplorerControllerTest, AUnitRenameWritesNothingOverSettingsAnotherProgramChanged) {
    registerUnit("SIM00001", "bench");
    // Puts the settings on disk as the studio knows them, so that the text written below counts as
    // a change by someone else.
    ASSERT_TRUE(appConfig.save());
    const fs::path settings = dir / "settings" / "app_cfg.yml";
    // Differs from the studio's settings in the unit's name and adds a token, which shows later
    // whether a save kept the foreign content.
    const std::string theirs = "projects: []\ntokenId: their-token\ndeviceNames:\n  SIM00001: shelf\n";
    // Waits until the file clock has moved past the settings file's time, so that the write below
    // gets a later one even where that clock is coarse.
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(settings));
    ostrel_test::writeFile(settings, theirs);

    // A failed ASSERT inside the lambda leaves only the lambda. The calls are therefore wrapped in
    // ASSERT_NO_FATAL_FAILURE, which ends the test as well.
    const auto rename = [&](const std::string& name) {
        explorer.rightClick({"root", "devices", "SIM00001"});
        ASSERT_TRUE(accessories.choose("Rename"));
        ASSERT_TRUE(explorer.confirmEntry({"devices", "SIM00001"}, name));
    };
    ASSERT_NO_FATAL_FAILURE(rename("Bench"));
    EXPECT_EQ(settingsText(), theirs);
    // Neither the old "bench" nor the typed "Bench": the settings were read again from the file,
    // and the unit took "shelf" from there.
    EXPECT_EQ(units.devices.at("SIM00001")->name, "shelf");
    // Guards the call of back() below, which is undefined on an empty list.
    ASSERT_FALSE(explorer.callsOf("renameDevice").empty());
    EXPECT_EQ(explorer.callsOf("renameDevice").back().text, "shelf");
    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(accessories.messages[0].title, "Settings not saved");
    EXPECT_EQ(accessories.messages[0].text,
              "The settings were not written to " + settings.string() +
                  ": another program changed the file after the studio read it. Nothing was written, so its change "
                  "is kept, and the studio now holds the settings as the file has them: make the change again.");

    // The same rename now starts from the settings as the file has them, so the save holds "Bench"
    // and "their-token" together, and no second message appears.
    ASSERT_NO_FATAL_FAILURE(rename("Bench"));
    EXPECT_EQ(units.devices.at("SIM00001")->name, "Bench");
    EXPECT_THAT(settingsText(), testing::HasSubstr("Bench"));
    EXPECT_THAT(settingsText(), testing::HasSubstr("their-token"));
    EXPECT_EQ(accessories.messages.size(), 1u);
}

TEST_F(ExplorerControllerTest, TypedResourceAndProjectNamesThatCannotBeNamesAreRefused) {
    // The empty name, the two dot names and names with a separator of either kind: joined to the
    // circuit folder, "../x" would lead out of it.
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("../x"),
                                    std::string("a/b"), std::string("a\\b")}) {
        SCOPED_TRACE(name);
        explorer.rightClick({"root", "projects", "demo", "circuit", "main"});
        ASSERT_TRUE(accessories.choose("Rename"));
        explorer.confirmEntry({"projects", "demo", "circuit", "main"}, name);
        explorer.rightClick({"root", "projects", "demo"});
        ASSERT_TRUE(accessories.choose("Rename"));
        explorer.confirmEntry({"projects", "demo"}, name);
        // Counted after both editors were confirmed but before the clock moves. The refusals come
        // with the step of 1 ms, so exactly two messages must be added by it.
        const std::size_t messages = accessories.messages.size();
        assets.advance(1);
        EXPECT_TRUE(fs::exists(folder / "circuit" / "main.yml"));
        EXPECT_TRUE(projectService.resourceExists({"projects", "demo", "circuit", "main"}));
        // Counts over all the names tried so far, so one relabelled row would fail the later
        // rounds too.
        EXPECT_EQ(explorer.count("renameNode"), 0u);
        // One error for the resource, one for the project.
        ASSERT_EQ(accessories.messages.size(), messages + 2);
        // The messages are not cleared between rounds, so the ones for earlier names are covered
        // as well.
        EXPECT_EQ(accessories.messagesOf(MessageKind::Error).size(), accessories.messages.size());
    }
}

TEST_F(ExplorerControllerTest, UnitRenameRules) {
    registerUnit("SIM00001", "bench");
    registerUnit("SIM00002", "desk");
    ASSERT_TRUE(appConfig.save());
    // The text that each refused rename must leave unchanged, character for character.
    const std::string saved = settingsText();

    auto rename = [&](const std::string& serial, const std::string& name) {
        explorer.rightClick({"root", "devices", serial});
        ASSERT_TRUE(accessories.choose("Rename"));
        // Unlike a resource or project rename, a unit rename is complete when this call returns:
        // the checks in this test do not move the clock.
        ASSERT_TRUE(explorer.confirmEntry({"devices", serial}, name));
    };

    // The one label the row was given by the rename; empty when it was given none or several.
    auto relabelledTo = [&](std::size_t before) {
        const auto calls = explorer.callsOf("renameDevice");
        // Demands exactly one new call: with 3 before, there must be 4 now. The empty text
        // returned otherwise equals no expected name, so the comparison at the caller fails.
        if (calls.size() != before + 1) {
            return std::string();
        }
        EXPECT_EQ(calls.back().path, (Segments{"devices", "SIM00001"}));
        return calls.back().text;
    };

    // Its own name changes nothing, silently; another unit's name, or a name that could not be a file name, is
    // refused and the user told why and what the unit keeps. The row is set back either way.
    const std::string rule = "a name must be one plain file or folder name: not empty, not \".\" or \"..\", valid "
                             "UTF-8, and without \"/\", \"\\\" or control characters.";
    struct Case {
        std::string name;
        std::string told;
    };
    // An empty told marks the case that must stay silent. The name of another unit is refused with
    // that unit's serial number, the others with the common rule.
    const std::vector<Case> cases = {
        {"bench", ""},
        {"desk", "Cannot rename the unit \"bench\" to \"desk\": the unit SIM00002 has that name already. It keeps "
                 "the name \"bench\"."},
        {"", "Cannot rename the unit \"bench\" to \"\": " + rule + " It keeps the name \"bench\"."},
        {"a/b", "Cannot rename the unit \"bench\" to \"a/b\": " + rule + " It keeps the name \"bench\"."},
        {"..", "Cannot rename the unit \"bench\" to \"..\": " + rule + " It keeps the name \"bench\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The explorer and the accessories keep the calls of earlier cases, so each case compares
        // with the counts taken just before it.
        const std::size_t before = explorer.count("renameDevice");
        const std::size_t told = accessories.messages.size();
        rename("SIM00001", c.name);
        EXPECT_EQ(relabelledTo(before), "bench");
        EXPECT_EQ(units.devices.at("SIM00001")->name, "bench");
        EXPECT_EQ(settingsText(), saved);
        if (c.told.empty()) {
            EXPECT_EQ(accessories.messages.size(), told);
        } else {
            ASSERT_EQ(accessories.messages.size(), told + 1);
            EXPECT_EQ(accessories.messages.back().kind, MessageKind::Error);
            EXPECT_EQ(accessories.messages.back().title, "Cannot rename the unit");
            EXPECT_EQ(accessories.messages.back().text, c.told);
        }
    }

    // Accepted: the row shows the new name.
    std::size_t before = explorer.count("renameDevice");
    rename("SIM00001", "Bench"); // case counts
    EXPECT_EQ(units.devices.at("SIM00001")->name, "Bench");
    // An accepted name must reach the unit, the settings in memory and the settings file, or the
    // three would disagree after the next start.
    EXPECT_EQ(appConfig.config->deviceNames.at("SIM00001"), "Bench");
    EXPECT_THAT(settingsText(), testing::HasSubstr("Bench"));
    EXPECT_EQ(relabelledTo(before), "Bench");

    // Refused after that: the row is set back to the name it has now.
    before = explorer.count("renameDevice");
    rename("SIM00001", "desk");
    EXPECT_EQ(relabelledTo(before), "Bench");
    EXPECT_EQ(units.devices.at("SIM00001")->name, "Bench");

    // A unit unplugged while its row was edited: nothing changes, and its row (gone with it) is not relabelled.
    explorer.rightClick({"root", "devices", "SIM00002"});
    ASSERT_TRUE(accessories.choose("Rename"));
    // Takes the unit away while its editor is still open, which leaves the confirmation below
    // without a unit to rename.
    units.devices.erase("SIM00002");
    const std::string settingsBefore = settingsText();
    before = explorer.count("renameDevice");
    explorer.confirmEntry({"devices", "SIM00002"}, "gone");
    EXPECT_EQ(settingsText(), settingsBefore);
    EXPECT_EQ(explorer.count("renameDevice"), before);
    // The message still gives the old name although the Device is gone, so that name cannot be
    // read from the registry at the time of the answer.
    EXPECT_EQ(accessories.messages.back().text,
              "Cannot rename the unit \"desk\" to \"gone\": the unit was unplugged meanwhile. It keeps the name "
              "\"desk\".");

    explorer.rightClick({"root", "devices", "SIM00001"});
    ASSERT_TRUE(accessories.choose("Info"));
    EXPECT_THAT(accessories.deviceConfigWindows, ElementsAre("SIM00001"));
}

TEST_F(ExplorerControllerTest, UnitStatesArePushedEvery300Ms) {
    registerUnit("SIM00001", "bench");
    // deviceStates is a log of pushes and not one entry per unit: the same serial number appears
    // once for each tick.
    auto pushed = [&] {
        std::vector<std::string> serials;
        for (const auto& [serial, state] : explorer.deviceStates) {
            serials.push_back(serial);
        }
        return serials;
    };
    assets.advance(299);
    EXPECT_TRUE(pushed().empty());
    assets.advance(1);
    EXPECT_THAT(pushed(), ElementsAre("SIM00001"));
    // 299 + 1 + 600 makes 900 ms, which is three periods and so three pushes for the single unit.
    assets.advance(600);
    EXPECT_EQ(pushed().size(), 3u);

    explorerController.reset();
    // Ten periods would have added ten pushes. That nothing is pending shows that the look at the
    // folders has ended along with the one at the units.
    assets.advance(3000);
    EXPECT_EQ(pushed().size(), 3u);
    EXPECT_EQ(assets.pending(), 0u);
}

TEST_F(ExplorerControllerTest, EachRowIsPushedItsOwnUnitsStateAndAUnitWithoutAControllerShowsIdle) {
    // A ready unit, which reports more than a default state would: its state, its serial number, its boot progress.
    ostrel_test::UnitStack stack;
    stack.loadTables();
    ASSERT_TRUE(stack.boot());
    // Taken before the controller moves into the Device, after which stack.controller is null. The
    // pointer stays good as long as the unit is registered.
    HILDeviceController* ready = stack.controller.get();
    units.devices[ostrel_test::UnitStack::kSerial] =
        std::make_unique<Device>(ostrel_test::UnitStack::kSerial, "bench", std::move(stack.controller), nullptr);
    // The unit's bus is the stack's: the unit goes before the stack does, even when an assertion ends the test.
    struct Unplug {
        // Declared after stack, and locals go in reverse order, so this destructor runs while the
        // bus still exists.
        DeviceRegistry& units;
        ~Unplug() { units.devices.erase(ostrel_test::UnitStack::kSerial); }
    } unplug{units};
    registerUnit("SIM00002", "desk"); // no controller

    // Emptied so that the entries counted below come from a single tick.
    explorer.deviceStates.clear();
    assets.advance(ExplorerController::devicePeriodMs);
    ASSERT_EQ(explorer.deviceStates.size(), 2u);
    // The order of the pushes does not matter here: the map finds each state by the serial number
    // it was pushed under, and at() throws if one is missing.
    std::map<std::string, HILDeviceStateDTO> pushed(explorer.deviceStates.begin(), explorer.deviceStates.end());

    // The clock does not move between the push and this read, so both should describe the same
    // moment.
    const HILDeviceStateDTO expected = ready->getDeviceState();
    const HILDeviceStateDTO& shown = pushed.at(ostrel_test::UnitStack::kSerial);
    // The fixed value keeps the comparison below from passing on two default states, since a unit
    // without a controller shows 0. The check that the progress is above zero does the same for
    // that field.
    EXPECT_EQ(shown.state, 2);
    EXPECT_EQ(shown.state, expected.state);
    EXPECT_EQ(shown.serialNumber, ostrel_test::UnitStack::kSerial);
    EXPECT_EQ(shown.progress, expected.progress);
    EXPECT_GT(shown.progress, 0.0);

    const HILDeviceStateDTO& idle = pushed.at("SIM00002");
    EXPECT_EQ(idle.state, 0);
    // No controller could supply the serial number, yet the idle state carries it, so it comes
    // from the registered unit.
    EXPECT_EQ(idle.serialNumber, "SIM00002");
    EXPECT_EQ(idle.progress, 0.0);
    EXPECT_EQ(idle.elapsedTime, 0.0);
    EXPECT_FALSE(idle.scopeRunning || idle.logging);
}

} // namespace

namespace {

TEST_F(ExplorerControllerTest, TheTreeOutlivingItsControllerReachesNothing) {
    registerUnit("SIM00001", "bench");
    ASSERT_TRUE(appConfig.save());
    const std::string saved = settingsText();
    // Opens three editors, one each for a circuit, a project and a unit, and leaves them
    // unanswered. Their answers are what could reach back into the controller later.
    explorer.rightClick({"root", "projects", "demo", "circuit", "main"});
    ASSERT_TRUE(accessories.choose("Rename"));
    explorer.rightClick({"root", "projects", "demo"});
    ASSERT_TRUE(accessories.choose("Rename"));
    explorer.rightClick({"root", "devices", "SIM00001"});
    ASSERT_TRUE(accessories.choose("Rename"));
    // This path and the number of menus are noted before the controller goes, so that the clicks
    // after it can be shown to have had no effect.
    const Segments shownBefore = navigation.getCurrentPath();
    const std::size_t menus = accessories.menus.size();

    explorerController.reset();
    // The editors answer, and the tree is clicked, after the controller has gone.
    EXPECT_TRUE(explorer.confirmEntry({"projects", "demo", "circuit", "main"}, "top"));
    // The confirmation still returns true because the tree has an open editor for the row. What
    // must not happen is that the typed name takes effect.
    EXPECT_TRUE(explorer.confirmEntry({"projects", "demo"}, "renamed"));
    EXPECT_TRUE(explorer.confirmEntry({"devices", "SIM00001"}, "desk"));
    explorer.leftClick({"root", "projects", "demo", "circuit", "main"});
    explorer.rightClick({"root", "projects", "demo"});
    // More than three periods of the unit states, enough for a leftover task to show itself.
    assets.advance(1000);

    EXPECT_EQ(assets.pending(), 0u);
    EXPECT_TRUE(fs::exists(folder / "circuit" / "main.yml"));
    EXPECT_EQ(workspace.projects.count("demo"), 1u);
    EXPECT_EQ(units.devices.at("SIM00001")->name, "bench");
    EXPECT_EQ(settingsText(), saved);
    EXPECT_EQ(navigation.getCurrentPath(), shownBefore);
    EXPECT_EQ(accessories.menus.size(), menus);
}

} // namespace

namespace {

// The tree follows the project's folders: a file another program adds gets its row within a second, and one it removes
// loses its row and the tab kept of it.
TEST_F(ExplorerControllerTest, RowsFollowWhatAnotherProgramAddsAndRemovesWithinASecond) {
    // The path without "root", as the navigation, the tab cache and the recorded explorer calls
    // use it.
    const Segments main{"projects", "demo", "circuit", "main"};
    navigation.navigateToPath(main);
    // Leaves main again, so that its tab is kept in the cache without being the one on show.
    navigation.navigateToPath({"projects", "demo"});
    ASSERT_NE(tabCache.get(main), nullptr);
    // Counts only the calls for exactly this path, so that calls for other rows do not disturb the
    // numbers.
    const auto callsNaming = [&](const std::string& operation, const Segments& path) {
        std::size_t count = 0;
        for (const ostrel_test::ExplorerCall& call : explorer.callsOf(operation)) {
            count += call.path == path ? 1 : 0;
        }
        return count;
    };

    // Both changes go straight to the disk, past the project service. The new file filter.yml
    // shows up as the resource "filter", without its extension.
    writeGroundedResistor(folder / "circuit" / "filter.yml");
    fs::remove(folder / "circuit" / "main.yml");
    // One millisecond short of the period: the new file is on disk but has no row yet.
    assets.advance(ExplorerController::folderPeriodMs - 1);
    EXPECT_EQ(callsNaming("addResource", {"projects", "demo", "circuit", "filter"}), 0u);
    assets.advance(1);
    EXPECT_EQ(callsNaming("addResource", {"projects", "demo", "circuit", "filter"}), 1u);
    EXPECT_EQ(callsNaming("removeNode", main), 1u);
    // The tab has to go with the row, or the cache would keep a page for a circuit whose file no
    // longer exists.
    EXPECT_EQ(tabCache.get(main), nullptr);
    EXPECT_TRUE(projectService.resourceExists({"projects", "demo", "circuit", "filter"}));

    // Told once.
    assets.advance(3 * ExplorerController::folderPeriodMs);
    EXPECT_EQ(callsNaming("addResource", {"projects", "demo", "circuit", "filter"}), 1u);
    EXPECT_EQ(callsNaming("removeNode", main), 1u);
}

} // namespace
