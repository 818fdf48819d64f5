#include "app/tabs/ResourceTabController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/ControllerFixture.h"
#include "app/tabs/ChangeTelling.h"
#include "model/resources/Circuit.h"
#include "support/FileClock.h"

namespace fs = std::filesystem;
using controller_fixture::Segments;
using testing::HasSubstr;

namespace {

// Every path under the folder, so that a test sees nothing was added or removed.
std::set<std::string> entriesUnder(const fs::path& folder) {
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        entries.insert(entry.path().string());
    }
    return entries;
}

class ResourceTabControllerTest : public controller_fixture::NavigationTest {
protected:
    void SetUp() override {
        folder = loadProject("demo");
        writeGroundedResistor(folder / "circuit" / "other.yml");
        ASSERT_TRUE(projectService.loadProject(folder.string()));
    }

    fs::path folder;
    ResourceTabController controller{projectService, navigation, accessories};
};

TEST_F(ResourceTabControllerTest, SavesTheDocumentUnderItsOwnPath) {
    std::unique_ptr<ResourceDTO> opened = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(opened && opened->resource);
    auto& circuit = dynamic_cast<Circuit&>(*opened->resource);
    circuit.items.erase("R1");
    const std::string otherBefore = ostrel_test::readFile(folder / "circuit" / "other.yml");

    EXPECT_TRUE(controller.saveResource({"projects", "demo", "circuit", "other"}, opened->resource));
    EXPECT_TRUE(accessories.messages.empty());

    EXPECT_EQ(ostrel_test::readFile(folder / "circuit" / "other.yml"), otherBefore);
    std::unique_ptr<ResourceDTO> reread = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(reread && reread->resource);
    EXPECT_EQ(dynamic_cast<Circuit&>(*reread->resource).items.count("R1"), 0u);
    // The project's spec is read again after a save.
    EXPECT_EQ(controller.getProjectSpec({"projects", "demo"})->circuits.at("main")->items.count("R1"), 0u);

    // No document: nothing is written, and the user is told.
    EXPECT_FALSE(controller.saveResource({"projects", "demo", "circuit", "main"}, nullptr));
    EXPECT_EQ(ostrel_test::readFile(folder / "circuit" / "other.yml"), otherBefore);
    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].kind, MessageKind::Error);
    EXPECT_THAT(accessories.messages[0].text, HasSubstr("\"main\""));
}

TEST_F(ResourceTabControllerTest, AFailedWriteIsToldOnceAndChangesNothingOnDisk) {
    std::unique_ptr<ResourceDTO> opened = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(opened && opened->resource);
    dynamic_cast<Circuit&>(*opened->resource).items.erase("R1");
    // The circuit folder becomes a plain file: the document's file cannot be written, even by root.
    fs::rename(folder / "circuit", folder / "circuits-aside");
    ostrel_test::writeFile(folder / "circuit", "in the way\n");
    const std::string mainBefore = ostrel_test::readFile(folder / "circuits-aside" / "main.yml");
    const std::set<std::string> entriesBefore = entriesUnder(folder);

    EXPECT_FALSE(controller.saveResource({"projects", "demo", "circuit", "main"}, opened->resource));

    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].kind, MessageKind::Error);
    EXPECT_THAT(accessories.messages[0].text, HasSubstr((folder / "circuit" / "main.yml").string()));
    EXPECT_EQ(ostrel_test::readFile(folder / "circuit"), "in the way\n");
    EXPECT_EQ(ostrel_test::readFile(folder / "circuits-aside" / "main.yml"), mainBefore);
    EXPECT_EQ(entriesUnder(folder), entriesBefore);

    // Once the folder is back, the same document saves.
    fs::remove(folder / "circuit");
    fs::rename(folder / "circuits-aside", folder / "circuit");
    EXPECT_TRUE(controller.saveResource({"projects", "demo", "circuit", "main"}, opened->resource));
    EXPECT_EQ(accessories.messages.size(), 1u);
}

TEST_F(ResourceTabControllerTest, BrowsesOnlyToRegisteredResources) {
    controller.browseToResource({"projects", "demo", "circuit", "other"});
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit", "other"}));
    const std::size_t shown = tabLayout.shown.size();

    resourceLoad.removeResource({"projects", "demo", "circuit", "main"});
    assets.advance(1);
    const std::size_t afterRemoval = tabLayout.shown.size();
    ASSERT_GT(afterRemoval, shown);
    for (const Segments& path : {Segments{"projects", "demo", "circuit", "main"}, Segments{"projects", "demo"},
                                 Segments{"projects", "demo", "build", "x"}, Segments{}}) {
        controller.browseToResource(path);
    }
    EXPECT_EQ(tabLayout.shown.size(), afterRemoval);
}

// A circuit's tab, opened as the user opens it, whose controller follows its file while the tab is shown: what
// another program does to the file reaches the tab within a second, and the tab's own saves are not taken for it.
class FollowedTabTest : public ResourceTabControllerTest {
protected:
    void SetUp() override {
        ResourceTabControllerTest::SetUp();
        file = folder / "circuit" / "main.yml";
        navigation.navigateToPath(path);
        ASSERT_EQ(factories.resourceTabs.size(), 1u);
        opened = factories.resourceTabs.back()->resource.get();
        followed.followFile(opened->segments, opened->readFrom, assets);
        followed.tabShown(true);
        assets.advance(0);
    }

    // The items of the document the tab shown last holds.
    std::set<std::string> shownItems() {
        EXPECT_EQ(navigation.getCurrentPath(), path);
        std::set<std::string> names;
        const auto* circuit = dynamic_cast<const Circuit*>(factories.resourceTabs.back()->resource->resource.get());
        EXPECT_NE(circuit, nullptr);
        for (const auto& [name, item] : circuit != nullptr ? circuit->items : Circuit().items) {
            names.insert(name);
        }
        return names;
    }

    // Another program writes the circuit: a resistor and a capacitor.
    void writeTheirs() {
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
        circuits.writeCircuit(file, {circuits.item("Resistor", "R1", 10, 0), circuits.item("Capacitor", "C7", 30, 0)});
        theirs = ostrel_test::readFile(file);
    }

    // Whether the tab's document is still what its file holds, as its controller answers once its look has told
    // (looks run at once here); none when no answer came.
    static std::optional<bool> documentCurrent(ResourceTabController& controller) {
        std::optional<bool> answer;
        controller.askDocumentCurrent([&answer](bool current) { answer = current; });
        return answer;
    }

    const Segments path{"projects", "demo", "circuit", "main"};
    fs::path file;
    ResourceDTO* opened = nullptr;
    ResourceTabController followed{projectService, navigation, accessories};
    std::string theirs;
};

TEST_F(FollowedTabTest, AShownTabShowsTheFileAnotherProgramWroteWithinASecondAndSaysSo) {
    EXPECT_EQ(assets.advance(3 * ResourceTabController::kFollowMilliseconds), 3u) << "one look a second";
    ASSERT_EQ(factories.resourceTabs.size(), 1u) << "an unchanged file was read again";

    ASSERT_NO_FATAL_FAILURE(writeTheirs());
    assets.advance(ResourceTabController::kFollowMilliseconds);
    ASSERT_EQ(factories.resourceTabs.size(), 2u) << "the tab was not shown anew";
    EXPECT_EQ(shownItems(), (std::set<std::string>{"C7", "R1"}));
    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(accessories.messages[0].title, ResourceTabController::kChangedTitle);
    EXPECT_EQ(accessories.messages[0].text, file.string() +
                                                " was changed by another program. Its tab now shows the file as it "
                                                "is; what was done in the tab before can no longer be undone.");
    // The replaced controller looks no more, and the file keeps what the other program wrote.
    assets.advance(3 * ResourceTabController::kFollowMilliseconds);
    EXPECT_EQ(factories.resourceTabs.size(), 2u);
    EXPECT_EQ(ostrel_test::readFile(file), theirs);
}

// Another program writes the file again and again (a sync tool catching up): each tab made anew from it, followed as
// the studio follows it, finds the next change. The user is told once while the changes go on, and again for a change
// after a quiet while.
TEST_F(FollowedTabTest, AStreamOfChangesIsToldOnceAndAChangeAfterAQuietWhileAgain) {
    std::vector<std::unique_ptr<ResourceTabController>> successors;
    const auto writeAndLook = [&](int change) {
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
        circuits.writeCircuit(file, {circuits.item("Resistor", "R1", 10, 0),
                                     circuits.item("Capacitor", "C" + std::to_string(change), 30, 0)});
        const std::size_t tabs = factories.resourceTabs.size();
        assets.advance(ResourceTabController::kFollowMilliseconds);
        ASSERT_EQ(factories.resourceTabs.size(), tabs + 1) << "change " << change << " was not shown";
        EXPECT_EQ(shownItems(), (std::set<std::string>{"C" + std::to_string(change), "R1"}));
        const ResourceDTO& read = *factories.resourceTabs.back()->resource;
        successors.push_back(std::make_unique<ResourceTabController>(projectService, navigation, accessories));
        successors.back()->followFile(read.segments, read.readFrom, assets);
        successors.back()->tabShown(true);
        assets.advance(0);
    };
    for (int change = 1; change <= 6; ++change) {
        ASSERT_NO_FATAL_FAILURE(writeAndLook(change));
    }
    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].title, ResourceTabController::kChangedTitle);

    assets.advance(ChangeTelling::kQuietMilliseconds);
    ASSERT_NO_FATAL_FAILURE(writeAndLook(7));
    ASSERT_EQ(accessories.messages.size(), 2u);
    EXPECT_EQ(accessories.messages[1].title, ResourceTabController::kChangedTitle);
}

// An edit made on what the tab read before another program wrote the file, saved before the tab looked again: refused,
// told, and the tab shown anew from the file, which keeps the other program's bytes.
TEST_F(FollowedTabTest, AnEditOfTheOldReadingIsNotWrittenOverTheNewFile) {
    auto edited = std::make_shared<Circuit>(dynamic_cast<const Circuit&>(*opened->resource));
    edited->items.erase("G1");
    ASSERT_NO_FATAL_FAILURE(writeTheirs());
    EXPECT_FALSE(followed.saveResource(path, edited));
    EXPECT_EQ(ostrel_test::readFile(file), theirs);
    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(accessories.messages[0].title, "Cannot save");
    EXPECT_EQ(accessories.messages[0].text,
              "Cannot save " + file.string() +
                  ": another program changed the file after it was read here. Nothing was written, so its change is "
                  "kept. The tab now shows the file as it is: make the edit again there.");
    assets.advance(0);
    ASSERT_EQ(factories.resourceTabs.size(), 2u);
    EXPECT_EQ(shownItems(), (std::set<std::string>{"C7", "R1"}));
    EXPECT_EQ(accessories.messages.size(), 1u) << "told twice";
}

// The tab's own saves leave the file as the tab has it: nothing is read again, however many follow.
TEST_F(FollowedTabTest, TheTabsOwnSavesAreNotTakenForAnotherProgramsChange) {
    auto edited = std::make_shared<Circuit>(dynamic_cast<const Circuit&>(*opened->resource));
    for (const char* gone : {"G1", "G2"}) {
        edited->items.erase(gone);
        ASSERT_TRUE(followed.saveResource(path, edited));
        assets.advance(ResourceTabController::kFollowMilliseconds);
    }
    EXPECT_EQ(documentCurrent(followed), std::optional<bool>(true));
    EXPECT_EQ(factories.resourceTabs.size(), 1u);
    EXPECT_TRUE(accessories.messages.empty());
}

// A hidden tab, and one under a window that holds the input (its item window, a menu), is not replaced; once shown
// or free, it is, and a tab used meanwhile finds out at once.
TEST_F(FollowedTabTest, AHiddenOrHeldTabIsShownAnewOnceItIsShownOrUsed) {
    followed.tabShown(false);
    ASSERT_NO_FATAL_FAILURE(writeTheirs());
    assets.advance(3 * ResourceTabController::kFollowMilliseconds);
    EXPECT_EQ(factories.resourceTabs.size(), 1u);

    accessories.inputHeld = true;
    followed.tabShown(true);
    assets.advance(3 * ResourceTabController::kFollowMilliseconds);
    EXPECT_EQ(factories.resourceTabs.size(), 1u) << "replaced under a window";

    accessories.inputHeld = false;
    EXPECT_EQ(documentCurrent(followed), std::optional<bool>(false));
    assets.advance(0);
    ASSERT_EQ(factories.resourceTabs.size(), 2u);
    EXPECT_EQ(shownItems(), (std::set<std::string>{"C7", "R1"}));
}

// A file another program removed closes its tab, saying so, whether a look finds it gone or an edit's save does: the
// project's page shows instead, and no save makes the file again.
TEST_F(FollowedTabTest, ARemovedFileClosesItsTab) {
    const auto expectClosed = [&] {
        EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit"}));
        EXPECT_EQ(tabCache.get(path), nullptr);
        EXPECT_FALSE(fs::exists(file));
    };
    fs::remove(file);
    assets.advance(ResourceTabController::kFollowMilliseconds);
    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].title, ResourceTabController::kRemovedTitle);
    EXPECT_EQ(accessories.messages[0].text, file.string() + " was removed by another program. Its tab is closed.");
    expectClosed();

    // Put back, opened again, removed again, and met by an edit's save before a look.
    circuits.writeGroundedResistor(file);
    navigation.navigateToPath(path);
    ResourceDTO* again = factories.resourceTabs.back()->resource.get();
    ResourceTabController editing{projectService, navigation, accessories};
    editing.followFile(again->segments, again->readFrom, assets);
    editing.tabShown(true);
    auto document = std::make_shared<Circuit>(dynamic_cast<const Circuit&>(*again->resource));
    document->items.erase("G1");
    fs::remove(file);
    EXPECT_FALSE(editing.saveResource(path, document));
    assets.advance(0);
    ASSERT_EQ(accessories.messages.size(), 2u);
    EXPECT_EQ(accessories.messages[1].title, "Cannot save");
    EXPECT_EQ(accessories.messages[1].text, "Cannot save " + file.string() +
                                                ": another program removed the file after it was read here. Nothing "
                                                "was written, so its change is kept. Its tab is closed.");
    expectClosed();
}

} // namespace
