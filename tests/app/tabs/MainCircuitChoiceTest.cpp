#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ControllerFixture.h"
#include "app/tabs/MainCircuitChoice.h"
#include "app/tabs/ProjectTabController.h"
#include "app/tabs/ResourceTabController.h"
#include "model/resources/Circuit.h"
#include "support/FileClock.h"

namespace fs = std::filesystem;
using controller_fixture::Segments;
using namespace std::chrono_literals;

namespace {

// A project of three circuits that may each be the top, none marked at first: "adc", empty, as a circuit is before its
// sheet is drawn; "circuit" and "zeta", each a grounded resistor. Its page's controller, as the project tab has it.
class MainCircuitChoiceTest : public controller_fixture::NavigationTest {
protected:
    void SetUp() override {
        folder = loadProject("demo");
        fs::rename(folder / "circuit" / "main.yml", fileOf("circuit"));
        circuits.writeCircuit(fileOf("adc"), {});
        writeGroundedResistor(fileOf("zeta"));
        ASSERT_TRUE(projectService.loadProject(folder.string()));
        page = std::make_unique<ProjectTabController>(projectService.getProject("demo"), projectService,
                                                      resourceService, appConfig, assets, accessories, saves);
        page->setTab(&tab);
        page->guiLoaded();
        ASSERT_TRUE(readCircuits());
    }

    fs::path fileOf(const std::string& circuit) const { return folder / "circuit" / (circuit + ".yml"); }
    static Segments pathOf(const std::string& circuit) { return {"projects", "demo", "circuit", circuit}; }
    // The mark the circuit's file holds: its first line.
    std::string markOf(const std::string& circuit) const {
        const std::string text = ostrel_test::readFile(fileOf(circuit));
        return text.substr(0, text.find('\n'));
    }
    // Marks the circuit's file as another program would.
    void markAside(const std::string& circuit, bool main) {
        const std::string text = ostrel_test::readFile(fileOf(circuit));
        ostrel_test::writeFile(fileOf(circuit),
                               (main ? "is_main: true" : "is_main: false") + text.substr(text.find('\n')));
    }

    // Lets the circuits be read as in the studio: the reader's worker runs on its own, the timer hands what it read to
    // the page. False when that does not happen within a generous bound.
    bool readCircuits() {
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (page->getStatus().readingCircuits && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
            assets.advance(ProjectSpecReader::kPollMilliseconds);
        }
        return !page->getStatus().readingCircuits;
    }

    // The user's choice on the page, and the circuits read again once it has been written.
    bool choose(const std::string& circuit) {
        page->chooseTopCircuit(circuit);
        assets.advance(0);
        return readCircuits() && !tab.last.choosingTopCircuit;
    }

    fs::path folder;
    controller_fixture::LastStatusTab tab;
    std::unique_ptr<ProjectTabController> page;
};

// The chosen circuit's file is marked, every other marked one unmarked, the rest left as they were; the page reads
// them again and names the chosen one, without the note of a top taken by name.
TEST_F(MainCircuitChoiceTest, TheChosenCircuitAloneIsMarkedAndThePageReadsItAgain) {
    EXPECT_EQ(tab.last.topCircuit, "adc");
    EXPECT_EQ(tab.last.topCandidates, (std::vector<std::string>{"adc", "circuit", "zeta"}));
    EXPECT_EQ(tab.last.topCircuitNote, "No circuit is marked as the main circuit: a Build makes adc, the first by "
                                       "name of adc, circuit and zeta.");

    // Told once written, never within the choice: until then the page says it is being written.
    page->chooseTopCircuit("circuit");
    EXPECT_TRUE(tab.last.choosingTopCircuit);
    EXPECT_EQ(tab.last.topCircuit, "adc");
    page->chooseTopCircuit("zeta"); // while the first is written: ignored
    assets.advance(0);
    ASSERT_TRUE(readCircuits());
    EXPECT_FALSE(tab.last.choosingTopCircuit);
    EXPECT_EQ(tab.last.topChoiceRefusal, "");
    EXPECT_EQ(tab.last.topCircuit, "circuit");
    EXPECT_EQ(tab.last.topCircuitNote, "");
    EXPECT_EQ(markOf("circuit"), "is_main: true");
    EXPECT_EQ(markOf("zeta"), "is_main: false");

    // The circuit named by name alone is marked when chosen; the one marked before is unmarked, the other untouched.
    const std::string zetaBefore = ostrel_test::readFile(fileOf("zeta"));
    ASSERT_TRUE(choose("adc"));
    EXPECT_EQ(tab.last.topCircuit, "adc");
    EXPECT_EQ(markOf("adc"), "is_main: true");
    EXPECT_EQ(markOf("circuit"), "is_main: false");
    EXPECT_EQ(ostrel_test::readFile(fileOf("zeta")), zetaBefore);
    EXPECT_EQ(projectService.getProjectSpec({"projects", "demo"})->topSheet, "adc");

    // Several marked by another program: once the page has looked at its files (every second while it is shown), it
    // says which it takes; the choice leaves one.
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(fileOf("zeta")));
    markAside("zeta", true);
    page->guiFollowFiles();
    ASSERT_TRUE(readCircuits());
    EXPECT_EQ(tab.last.topCircuitNote, "Several circuits are marked as the main circuit (adc and zeta): a Build makes "
                                       "adc, the first of them by name.");
    ASSERT_TRUE(choose("zeta"));
    EXPECT_EQ(tab.last.topCircuit, "zeta");
    EXPECT_EQ(tab.last.topCircuitNote, "");
    EXPECT_EQ(markOf("adc"), "is_main: false");
    EXPECT_EQ(markOf("zeta"), "is_main: true");

    // Chosen again: nothing to write.
    const auto written = fs::last_write_time(fileOf("zeta"));
    ASSERT_TRUE(choose("zeta"));
    EXPECT_EQ(fs::last_write_time(fileOf("zeta")), written);
    EXPECT_EQ(tab.last.topChoiceRefusal, "");
    EXPECT_TRUE(accessories.messages.empty());
}

// A file another program changed after the page read it is not written over: the choice stops there, and the page
// says why beside the row, then shows the circuits as they are.
TEST_F(MainCircuitChoiceTest, AChoiceOverAFileAnotherProgramChangedIsRefusedOnThePage) {
    struct Case {
        std::string what;
        std::string changedFile; // changed by another program after the page read it
        std::string refusal;
        std::string circuitMark; // what the files hold afterwards
        std::string zetaMark;
        std::string note; // as the page says once it has read them again
    };
    const std::string changed = ": another program changed the file after it was read here. Nothing was written, so "
                                "its change is kept.";
    const std::vector<Case> cases{
        {"the chosen circuit's file", "circuit",
         std::string(MainCircuitChoice::kNotChanged) + "Cannot save " + fileOf("circuit").string() + changed,
         "is_main: false", "is_main: true", ""},
        {"the file of the circuit to unmark", "zeta",
         "circuit is now marked as the main circuit, but zeta is still marked too: Cannot save " +
             fileOf("zeta").string() + changed,
         "is_main: true", "is_main: true",
         "Several circuits are marked as the main circuit (circuit and zeta): a Build makes circuit, the first of them "
         "by name."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        markAside("circuit", false);
        markAside("zeta", true);
        projectService.invalidateProjectSpecCache("demo");
        page->guiLoaded();
        ASSERT_TRUE(readCircuits());
        ASSERT_EQ(tab.last.topCircuit, "zeta");

        ASSERT_TRUE(ostrel_test::awaitFileClockPast(fileOf(test.changedFile)));
        circuits.writeCircuit(fileOf(test.changedFile), {circuits.item("Capacitor", "C9", 30, 0)});
        markAside(test.changedFile, test.changedFile == "zeta");
        const std::string theirs = ostrel_test::readFile(fileOf(test.changedFile));
        ASSERT_TRUE(choose("circuit"));

        EXPECT_EQ(tab.last.topChoiceRefusal, test.refusal);
        EXPECT_EQ(ostrel_test::readFile(fileOf(test.changedFile)), theirs);
        EXPECT_EQ(markOf("circuit"), test.circuitMark);
        EXPECT_EQ(markOf("zeta"), test.zetaMark);
        // Shown as read again, the other program's change with it; the refusal stays beside the row.
        EXPECT_EQ(tab.last.topCircuitNote, test.note);
        EXPECT_EQ(tab.last.topCircuit, test.changedFile == "zeta" ? "circuit" : "zeta");
    }
    EXPECT_TRUE(accessories.messages.empty()) << "told where the choice was made, not in a message";
}

// A circuit open in a tab is changed in the tab's own document and saved as the tab saves: the tab's next save keeps
// the mark and is not refused, and nothing takes the file for another program's change.
TEST_F(MainCircuitChoiceTest, ACircuitOpenInATabIsMarkedThroughItsTab) {
    markAside("zeta", true);
    projectService.invalidateProjectSpecCache("demo");
    page->guiLoaded();
    ASSERT_TRUE(readCircuits());
    ASSERT_EQ(tab.last.topCircuit, "zeta");
    // Both open in their tabs, each tab's controller following its file and holding its document.
    struct Open {
        std::shared_ptr<Circuit> document;
        std::unique_ptr<ResourceTabController> controller;
    };
    std::vector<Open> tabs;
    for (const char* name : {"circuit", "zeta"}) {
        navigation.navigateToPath(pathOf(name));
        const ResourceDTO& opened = *factories.resourceTabs.back()->resource;
        tabs.push_back({std::dynamic_pointer_cast<Circuit>(opened.resource),
                        std::make_unique<ResourceTabController>(projectService, navigation, accessories, saves)});
        ASSERT_TRUE(tabs.back().document);
        tabs.back().controller->followFile(opened.segments, opened.readFrom, assets, opened.resource);
    }
    ASSERT_TRUE(tabs[1].document->is_main);
    const std::size_t tabsMade = factories.resourceTabs.size();

    ASSERT_TRUE(choose("circuit"));
    EXPECT_EQ(tab.last.topChoiceRefusal, "");
    EXPECT_TRUE(tabs[0].document->is_main);
    EXPECT_FALSE(tabs[1].document->is_main);
    EXPECT_EQ(markOf("circuit"), "is_main: true");
    EXPECT_EQ(markOf("zeta"), "is_main: false");

    // Each tab's next edit is saved with the mark as chosen, and each tab shown looks at a file that holds what it has.
    for (Open& open : tabs) {
        open.document->items.erase("G1");
        EXPECT_EQ(controller_fixture::saveNow(*open.controller, open.document->path.segments, open.document),
                  controller_fixture::kSaved);
        open.controller->tabShown(true);
        assets.advance(ResourceTabController::kFollowMilliseconds);
        open.controller->tabShown(false);
    }
    EXPECT_EQ(markOf("circuit"), "is_main: true");
    EXPECT_EQ(markOf("zeta"), "is_main: false");
    EXPECT_EQ(ostrel_test::readFile(fileOf("circuit")).find("G1"), std::string::npos);
    EXPECT_EQ(factories.resourceTabs.size(), tabsMade) << "a tab was read anew";
    EXPECT_TRUE(accessories.messages.empty()) << accessories.messages.front().text;

    // Refused through a tab whose file another program changed meanwhile: its document keeps the file's mark.
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(fileOf("zeta")));
    ostrel_test::writeFile(fileOf("zeta"), ostrel_test::readFile(fileOf("zeta")) + "\n");
    ASSERT_TRUE(choose("zeta"));
    EXPECT_THAT(tab.last.topChoiceRefusal, testing::StartsWith(MainCircuitChoice::kNotChanged));
    EXPECT_FALSE(tabs[1].document->is_main);
    EXPECT_TRUE(tabs[0].document->is_main);
    EXPECT_EQ(markOf("circuit"), "is_main: true");
}

} // namespace
