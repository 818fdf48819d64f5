#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/AppCoreHarness.h"
#include "support/LogCapture.h"
#include "support/RefusingFolder.h"

namespace fs = std::filesystem;
using ostrel_test::readFile;
using ostrel_test::writeFile;

namespace {

using Segments = std::vector<std::string>;

Segments circuit(const std::string& name) {
    return {"projects", "demo", "circuit", name};
}

const Segments CIRCUITS{"projects", "demo", "circuit"};

class ResourceLoadControllerTest : public testing::Test {
protected:
    void SetUp() override {
        core.writeProject("demo", {});
        ASSERT_TRUE(core.openProject("demo"));
    }

    fs::path fileOf(const std::string& kind, const std::string& name, const std::string& extension = "yml") {
        return core.dir / "demo" / kind / (name + "." + extension);
    }

    void create(const std::string& name) { ASSERT_TRUE(core.projectService.createResource(circuit(name))); }

    ostrel_test::AppCoreHarness core;
};

} // namespace

TEST_F(ResourceLoadControllerTest, NewResourcesTakeTheFirstFreeNameAndOpen) {
    {
        ostrel_test::LogCapture log;
        EXPECT_EQ(core.resources.createAndNameResource(CIRCUITS, "circuit"), circuit("circuit"));
        EXPECT_TRUE(log.contains("Getting new name for: circuit"));
        EXPECT_TRUE(log.contains("Got: circuit"));
    }
    EXPECT_EQ(core.resources.createAndNameResource(CIRCUITS, "circuit"), circuit("circuit1"));
    EXPECT_EQ(core.resources.createAndNameResource(CIRCUITS, "circuit"), circuit("circuit2"));
    for (const char* name : {"circuit", "circuit1", "circuit2"}) {
        EXPECT_TRUE(fs::exists(fileOf("circuit", name))) << name;
        EXPECT_TRUE(core.projectService.resourceExists(circuit(name))) << name;
    }
    const auto added = core.explorer.callsOf("addResource");
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[2].path, circuit("circuit2"));
    // Each new resource's tab opened.
    ASSERT_EQ(core.factories.resourceTabs.size(), 3u);
    EXPECT_EQ(core.factories.resourceTabs[2]->kind, "circuit");
    EXPECT_EQ(core.navigation.getCurrentPath(), circuit("circuit2"));

    // The first gap is reused; names match exactly.
    ASSERT_TRUE(fs::remove(fileOf("circuit", "circuit1")));
    core.resources.removeResource(circuit("circuit1"));
    core.assets.advance(1);
    EXPECT_EQ(core.resources.getValidName(CIRCUITS, "circuit"), "circuit1");
    EXPECT_EQ(core.resources.getValidName(CIRCUITS, "Circuit"), "Circuit");
    EXPECT_EQ(core.resources.getValidName({"projects", "demo", "monitor"}, "monitor"), "monitor");
}

// A project's first circuit is its main circuit, written so: a Build makes it whatever circuits are added after it.
// Only a project without a circuit gets one marked; a monitor has no such mark.
TEST_F(ResourceLoadControllerTest, TheFirstCircuitOfAProjectIsWrittenAsItsMainCircuit) {
    const std::string marked = "is_main: true\nwidgets:\n  []";
    const std::string unmarked = "is_main: false\nwidgets:\n  []";
    EXPECT_EQ(core.resources.createAndNameResource(CIRCUITS, "circuit"), circuit("circuit"));
    EXPECT_EQ(core.resources.createAndNameResource(CIRCUITS, "adc"), circuit("adc"));
    EXPECT_EQ(core.resources.createAndNameResource({"projects", "demo", "monitor"}, "monitor").size(), 4u);
    EXPECT_EQ(readFile(fileOf("circuit", "circuit")), marked);
    EXPECT_EQ(readFile(fileOf("circuit", "adc")), unmarked);
    EXPECT_EQ(readFile(fileOf("monitor", "monitor")), "widgets:\n  []");
    // What the spec makes of them: the first one is built, though "adc" comes first by name.
    EXPECT_EQ(core.projectService.getProjectSpec({"projects", "demo"})->topSheet, "circuit");

    // Every circuit removed from the explorer: the next one is the first again.
    core.resources.removeResource(circuit("circuit"));
    core.resources.removeResource(circuit("adc"));
    core.assets.advance(1);
    ASSERT_FALSE(fs::exists(fileOf("circuit", "adc")));
    EXPECT_EQ(core.resources.createAndNameResource(CIRCUITS, "filter"), circuit("filter"));
    EXPECT_EQ(readFile(fileOf("circuit", "filter")), marked);
}

TEST_F(ResourceLoadControllerTest, ANewResourceThatCannotBeCreatedIsNeitherShownNorOpenedAndTheUserIsTold) {
    // A log has no empty document; an unknown project has no folder; a full folder takes no file.
    EXPECT_TRUE(core.resources.createAndNameResource({"projects", "demo", "log"}, "log").empty());
    EXPECT_TRUE(core.resources.createAndNameResource({"projects", "ghost", "circuit"}, "circuit").empty());
    EXPECT_EQ(core.explorer.count("addResource"), 0u);
    EXPECT_EQ(core.factories.made(), 0u);
    EXPECT_TRUE(core.tabLayout.shown.empty());

    const std::vector<ostrel_test::ShownMessage> told = core.accessories.messagesOf(MessageKind::Error);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].title, "Cannot create");
    EXPECT_EQ(told[0].text, "No log was created: a log is recorded from a unit (with the scope, or a monitor's "
                            "recording), and never starts empty. The logs of \"demo\" are as they were.");
    EXPECT_EQ(told[1].text, "Cannot create \"circuit\": there is no such kind folder in an open project.");
    EXPECT_FALSE(fs::exists(fileOf("log", "log", "oslog")));
}

TEST_F(ResourceLoadControllerTest, DuplicateCopiesTheContentUnderTheNextFreeNameAndLeavesTabsAlone) {
    create("main");
    create("main1");
    writeFile(fileOf("circuit", "main"), readFile(fileOf("circuit", "main")) + "# edited\n");
    core.navigation.navigateToPath(circuit("main"));
    const std::size_t shown = core.tabLayout.shown.size();

    core.resources.duplicateResource(circuit("main"));

    EXPECT_TRUE(core.projectService.resourceExists(circuit("main2")));
    EXPECT_EQ(readFile(fileOf("circuit", "main2")), readFile(fileOf("circuit", "main")));
    const auto added = core.explorer.callsOf("addResource");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].path, circuit("main2"));
    EXPECT_EQ(core.tabLayout.shown.size(), shown);
    EXPECT_TRUE(core.tabCache.contains(circuit("main")));

    // The duplicate of main1 is main11.
    core.resources.duplicateResource(circuit("main1"));
    EXPECT_TRUE(core.projectService.resourceExists(circuit("main11")));
}

TEST_F(ResourceLoadControllerTest, DuplicateOfARecordedLogAndOfAnUnregisteredRow) {
    const std::string bytes("\x01\0\0\0\0\0\0\0t\0", 10);
    writeFile(fileOf("log", "run", "oslog"), bytes);
    ASSERT_TRUE(core.projectService.openResource({"projects", "demo", "log", "run"}));

    core.resources.duplicateResource({"projects", "demo", "log", "run"});
    EXPECT_TRUE(core.projectService.resourceExists({"projects", "demo", "log", "run1"}));
    EXPECT_EQ(readFile(fileOf("log", "run1", "oslog")), bytes);

    // A row the registry does not know is not copied: its name is free, so it gets the kind's empty document.
    core.resources.duplicateResource(circuit("ghost"));
    EXPECT_TRUE(core.projectService.resourceExists(circuit("ghost")));
    EXPECT_TRUE(fs::exists(fileOf("circuit", "ghost")));
    EXPECT_EQ(core.explorer.callsOf("addResource").back().path, circuit("ghost"));
}

// A name that something on disk holds already, whatever it is, is passed over for the next free one by New and by
// Duplicate: a stray file, a folder, or a link (a received project can hold one, pointing anywhere or nowhere). What
// is there stays as it was, nothing is written through a link, and the new resource opens under its own name.
TEST_F(ResourceLoadControllerTest, NamesTakenOnDiskAreSkippedAndWhatHoldsThemIsLeftAlone) {
    create("main");
    const fs::path outside = core.dir / "outside";
    writeFile(outside / "notes.txt", "outside");
    const auto outsideBefore = ostrel_test::entriesBelow(outside);
    const struct {
        const char* what;
        std::function<void(const fs::path&)> put;
    } takers[] = {
        {"a link to nowhere", [&](const fs::path& at) { fs::create_symlink(outside / "planted.yml", at); }},
        {"a link to a file outside", [&](const fs::path& at) { fs::create_symlink(outside / "notes.txt", at); }},
        {"a link round in a loop", [](const fs::path& at) { fs::create_symlink(at, at); }},
        {"a stray file", [](const fs::path& at) { writeFile(at, "stray\n"); }},
        {"a folder", [](const fs::path& at) { fs::create_directories(at); }},
    };
    for (const auto& taker : takers) {
        SCOPED_TRACE(taker.what);
        for (const char* name : {"circuit", "circuit1", "main1", "main2"}) {
            taker.put(fileOf("circuit", name));
        }
        const auto demoBefore = ostrel_test::entriesBelow(core.dir / "demo");
        core.explorer.calls.clear();

        // New circuit: "circuit" and "circuit1" are taken, "circuit2" is free.
        EXPECT_EQ(core.resources.createAndNameResource(CIRCUITS, "circuit"), circuit("circuit2"));
        // Duplicate of main: "main1" and "main2" are taken, "main3" is free.
        core.resources.duplicateResource(circuit("main"));

        ASSERT_TRUE(core.accessories.messages.empty()) << core.accessories.messages.front().text;
        EXPECT_EQ(readFile(fileOf("circuit", "main3")), readFile(fileOf("circuit", "main")));
        EXPECT_TRUE(core.projectService.resourceExists(circuit("circuit2")));
        EXPECT_TRUE(core.projectService.resourceExists(circuit("main3")));
        const auto added = core.explorer.callsOf("addResource");
        ASSERT_EQ(added.size(), 2u);
        EXPECT_EQ(added[0].path, circuit("circuit2"));
        EXPECT_EQ(added[1].path, circuit("main3"));
        auto demoAfter = ostrel_test::entriesBelow(core.dir / "demo");
        demoAfter.erase("circuit/circuit2.yml");
        demoAfter.erase("circuit/main3.yml");
        EXPECT_EQ(demoAfter, demoBefore) << "what held a name was changed";
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore) << "written outside the project";

        // Cleared for the next taker, and the project read again.
        for (const char* name : {"circuit", "circuit1", "main1", "main2", "circuit2", "main3"}) {
            fs::remove_all(fileOf("circuit", name));
        }
        ASSERT_TRUE(core.projectService.closeProject("demo"));
        ASSERT_TRUE(core.openProject("demo"));
    }
}

TEST_F(ResourceLoadControllerTest, RenameRunsLaterMovesFileRegistryRowAndTab) {
    create("main");
    core.navigation.navigateToPath(circuit("main"));
    auto* oldTab = core.factories.resourceTabs.back();
    const std::string content = readFile(fileOf("circuit", "main"));

    core.resources.renameResource(circuit("main"), "top");
    EXPECT_TRUE(fs::exists(fileOf("circuit", "main")));
    EXPECT_EQ(core.explorer.count("renameNode"), 0u);
    core.assets.advance(1);

    EXPECT_FALSE(fs::exists(fileOf("circuit", "main")));
    EXPECT_EQ(readFile(fileOf("circuit", "top")), content);
    EXPECT_FALSE(core.projectService.resourceExists(circuit("main")));
    EXPECT_TRUE(core.projectService.resourceExists(circuit("top")));
    const auto renamed = core.explorer.callsOf("renameNode");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].path, circuit("main"));
    EXPECT_EQ(renamed[0].text, "top");
    EXPECT_FALSE(core.tabCache.contains(circuit("main")));
    // The tab of the new name opened in place of the old one, which nothing holds any more.
    EXPECT_NE(core.factories.resourceTabs.back(), oldTab);
    EXPECT_EQ(*core.factories.resourceTabsDestroyed, 1u);
    EXPECT_EQ(core.tabLayout.current(), core.factories.resourceTabs.back());
    EXPECT_EQ(core.navigation.getCurrentPath(), circuit("top"));
    EXPECT_TRUE(core.tabCache.contains(circuit("top")));
}

TEST_F(ResourceLoadControllerTest, RenameThatWouldClashOrNameAnotherPlaceChangesNothing) {
    create("main");
    create("other");
    core.navigation.navigateToPath(circuit("main"));
    const std::size_t shown = core.tabLayout.shown.size();

    for (const std::string name : {"other", "main", "", ".", "..", "a/b", "../escape", "sub\\dir"}) {
        const std::size_t messages = core.accessories.messages.size();
        core.resources.renameResource(circuit("main"), name);
        core.assets.advance(1);
        EXPECT_TRUE(fs::exists(fileOf("circuit", "main"))) << name;
        EXPECT_TRUE(core.projectService.resourceExists(circuit("main"))) << name;
        // A refusal is told once, naming the resource and the name; its own name is no refusal.
        ASSERT_EQ(core.accessories.messages.size(), messages + (name == "main" ? 0 : 1)) << name;
        if (name != "main") {
            EXPECT_EQ(core.accessories.messages.back().kind, MessageKind::Error);
            const std::string& text = core.accessories.messages.back().text;
            EXPECT_NE(text.find("\"main\""), std::string::npos) << text;
            EXPECT_NE(text.find("\"" + name + "\""), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(fs::exists(fileOf("circuit", "other")));
    EXPECT_FALSE(fs::exists(core.dir / "demo" / "escape.yml"));
    EXPECT_EQ(core.explorer.count("renameNode"), 0u);
    EXPECT_TRUE(core.tabCache.contains(circuit("main")));
    EXPECT_EQ(core.tabLayout.shown.size(), shown);

    // A row that the registry does not know is renamed in the tree only, but a bad name is refused there too.
    core.tabCache.put(circuit("ghost"), std::make_shared<ostrel_test::RecordingTab>());
    core.resources.renameResource(circuit("ghost"), "..");
    core.assets.advance(1);
    EXPECT_EQ(core.explorer.count("renameNode"), 0u);
    EXPECT_NE(core.accessories.messages.back().text.find("\"ghost\""), std::string::npos);
    core.resources.renameResource(circuit("ghost"), "spirit");
    core.assets.advance(1);
    ASSERT_EQ(core.explorer.count("renameNode"), 1u);
    EXPECT_FALSE(core.tabCache.contains(circuit("ghost")));
    EXPECT_FALSE(core.projectService.resourceExists(circuit("spirit")));
}

TEST_F(ResourceLoadControllerTest, RemoveRunsLaterDeletesTheFileAndShowsTheProject) {
    create("main");
    core.projectService.getProjectSpec({"projects", "demo"});
    core.navigation.navigateToPath(circuit("main"));
    core.tabCache.put({"projects", "demo", "circuit", "main", "inner"}, std::make_shared<ostrel_test::RecordingTab>());
    core.tabCache.put(circuit("main1"), std::make_shared<ostrel_test::RecordingTab>());

    core.resources.removeResource(circuit("main"));
    EXPECT_TRUE(fs::exists(fileOf("circuit", "main")));
    core.assets.advance(1);

    EXPECT_FALSE(fs::exists(fileOf("circuit", "main")));
    EXPECT_FALSE(core.projectService.resourceExists(circuit("main")));
    EXPECT_TRUE(core.projectService.getProject("demo").resources.at("circuit").empty());
    const auto removed = core.explorer.callsOf("removeNode");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].path, circuit("main"));
    EXPECT_FALSE(core.tabCache.contains(circuit("main")));
    EXPECT_FALSE(core.tabCache.contains({"projects", "demo", "circuit", "main", "inner"}));
    EXPECT_TRUE(core.tabCache.contains(circuit("main1")));
    // The kind folder's path shows the project's tab.
    EXPECT_EQ(core.navigation.getCurrentPath(), CIRCUITS);
    ASSERT_EQ(core.factories.projectTabs.size(), 1u);
    EXPECT_EQ(core.tabLayout.current(), core.factories.projectTabs[0]);
}

// A file the system does not let go (its folder refuses changes) stays, and so do its registration, its row and its
// tab: the user is told why, rather than shown a removal that the next start would undo.
TEST_F(ResourceLoadControllerTest, ARemovalTheSystemRefusesKeepsTheResourceAndSaysWhy) {
    create("main");
    core.navigation.navigateToPath(circuit("main"));
    const std::string content = readFile(fileOf("circuit", "main"));
    ostrel_test::RefusingFolder refusing(fileOf("circuit", "main").parent_path());
    if (!refusing.holds()) {
        GTEST_SKIP() << ostrel_test::RefusingFolder::kNotHeld;
    }

    ostrel_test::LogCapture log;
    core.resources.removeResource(circuit("main"));
    core.assets.advance(1);

    const std::string file = fileOf("circuit", "main").string();
    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(core.accessories.messages[0].title, "Cannot remove");
    const std::string told = "Cannot remove \"main\": " + file + " could not be deleted: " + refusing.reason() +
                             ". It stays in the project.";
    EXPECT_EQ(core.accessories.messages[0].text, told);
    EXPECT_TRUE(log.contains("[ERROR] " + told + "\n")) << log.text();
    EXPECT_EQ(readFile(file), content);
    EXPECT_TRUE(core.projectService.resourceExists(circuit("main")));
    EXPECT_EQ(core.explorer.count("removeNode"), 0u);
    EXPECT_TRUE(core.tabCache.contains(circuit("main")));
    EXPECT_EQ(core.navigation.getCurrentPath(), circuit("main"));
}

TEST_F(ResourceLoadControllerTest, DeferredRenameAndRemoveDoNothingOnceTheControllerIsGone) {
    create("main");
    create("spare");
    auto controller = std::make_unique<ResourceLoadController>(core.assets, core.navigation, core.explorer,
                                                               core.projectService, core.operations, core.accessories);
    controller->renameResource(circuit("main"), "top");
    controller->removeResource(circuit("spare"));
    controller.reset();
    EXPECT_EQ(core.assets.advance(10), 2u);

    EXPECT_TRUE(fs::exists(fileOf("circuit", "main")));
    EXPECT_TRUE(fs::exists(fileOf("circuit", "spare")));
    EXPECT_TRUE(core.projectService.resourceExists(circuit("main")));
    EXPECT_TRUE(core.explorer.calls.empty());
}
