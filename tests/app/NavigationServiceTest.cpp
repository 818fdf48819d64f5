/*
 * Drives the navigation service over a core with recording fakes and checks how a path becomes a
 * visible tab. A request goes first to the tab cache; on a miss a tab is made for the kind of
 * path, cached under that path and shown, and the explorer selection and current path follow. A
 * path that yields no tab leaves all of these as they were. The welcome tab and the waiting pages
 * are shown without entering the cache. Many checks compare running totals kept by the fakes, so
 * the order of the requests within a test matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/AppCoreHarness.h"
#include "support/LogCapture.h"
#include "support/RecordingTabs.h"

namespace {

using Segments = std::vector<std::string>;

// Each test gets a fresh fixture from the test framework, so the cache, the shown tabs and the
// factories' counts start anew and can be compared with plain numbers.
class NavigationServiceTest : public testing::Test {
protected:
    // The two files are on disk before the project is opened, the two resources are created
    // through the service afterwards. This gives the tests four different states: a registered
    // file that does not parse, a file in a folder that is no resource kind, and two readable
    // resources of different kinds.
    void SetUp() override {
        core.writeProject("demo", {{"circuit/broken.yml", "items: [unclosed\n"}, {"build/x.yml", "x: 1\n"}});
        ASSERT_TRUE(core.openProject("demo"));
        ASSERT_TRUE(core.projectService.createResource({"projects", "demo", "circuit", "main"}));
        ASSERT_TRUE(core.projectService.createResource({"projects", "demo", "monitor", "panel"}));
    }

    // Nothing shown, selected or remembered: the request changed nothing.
    void expectUnchanged(std::size_t shownBefore, const Segments& pathBefore) {
        // The number of showings is compared, not the current tab: showing the same tab again also
        // adds an entry, so a needless reshow would be caught here.
        EXPECT_EQ(core.tabLayout.shown.size(), shownBefore);
        EXPECT_EQ(core.navigation.getCurrentPath(), pathBefore);
    }

    ostrel_test::AppCoreHarness core;
};

} // namespace

TEST_F(NavigationServiceTest, ProjectTabIsMadeOnceThenShownFromTheCacheAndReshownWhenAlreadyShown) {
    const Segments path{"projects", "demo"};
    {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath(path);
        EXPECT_TRUE(log.contains("Nav request to:\n"));
        // The path is one whole entry: no time stamp cuts into it.
        EXPECT_TRUE(log.contains("[INFO] projects/demo/\n")) << log.text();
        EXPECT_TRUE(log.contains("Tab cache miss!"));
        EXPECT_TRUE(log.contains("Creating project tab"));
    }
    ASSERT_EQ(core.factories.projectTabs.size(), 1u);
    auto* tab = core.factories.projectTabs[0];
    EXPECT_EQ(tab->project.path.segments, path);
    // A file that does not parse is still listed in the project; its fault comes to light when its
    // tab is asked for.
    EXPECT_EQ(tab->project.resources.at("circuit"), (std::set<std::string>{"broken", "main"}));
    EXPECT_EQ(core.tabLayout.current(), tab);
    EXPECT_EQ(tab->loadedCount, 1u);
    EXPECT_EQ(core.explorer.selected, path);
    EXPECT_EQ(core.navigation.getCurrentPath(), path);
    // The cache holds the very object that is on screen, which is why the second request below can
    // reuse it.
    EXPECT_EQ(core.tabCache.get(path).get(), tab);

    // The same path again: a cache hit, and the shown tab is hidden and shown again.
    ostrel_test::LogCapture log(ostrel::INFO);
    core.navigation.navigateToPath(path);
    EXPECT_TRUE(log.contains("Tab cache hit!"));
    EXPECT_EQ(core.factories.projectTabs.size(), 1u);
    // The tab was loaded once by the first request. Reshowing it unloads it once and loads it
    // again, so the counts are 1 unload and 2 loads, with 2 entries in the layout's list for a
    // single tab.
    EXPECT_EQ(tab->unloadCount, 1u);
    EXPECT_EQ(tab->loadedCount, 2u);
    EXPECT_EQ(core.tabLayout.shown.size(), 2u);
}

TEST_F(NavigationServiceTest, AKindFolderSharesItsProjectsCachedTabButOnlyOneWay) {
    // Project first: the kind folder finds it under the project's key and is cached under its own key too.
    core.navigation.navigateToPath({"projects", "demo"});
    core.navigation.navigateToPath({"projects", "demo", "circuit"});
    // Still one tab made: two cache keys now lead to the same object, while the current path and
    // the selection name the folder and not the project.
    ASSERT_EQ(core.factories.projectTabs.size(), 1u);
    EXPECT_EQ(core.tabCache.get({"projects", "demo", "circuit"}).get(), core.factories.projectTabs[0]);
    EXPECT_EQ(core.navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit"}));
    EXPECT_EQ(core.explorer.selected, (Segments{"projects", "demo", "circuit"}));

    // Kind folder first: its new project tab is cached under the folder's key only, so the project path later
    // misses and makes a second tab.
    core.tabCache.entries.clear();
    core.navigation.navigateToPath({"projects", "demo", "monitor"});
    // Clearing the cache does not reset the factory's list, so the count goes on from 1: the
    // folder's miss makes the second tab, and the project path after it makes the third.
    ASSERT_EQ(core.factories.projectTabs.size(), 2u);
    EXPECT_FALSE(core.tabCache.contains({"projects", "demo"}));
    EXPECT_TRUE(core.tabCache.contains({"projects", "demo", "monitor"}));
    core.navigation.navigateToPath({"projects", "demo"});
    EXPECT_EQ(core.factories.projectTabs.size(), 3u);
}

TEST_F(NavigationServiceTest, ResourceTabsByKindAndTheErrorTabForAnUnreadableFile) {
    {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath({"projects", "demo", "circuit", "main"});
        EXPECT_TRUE(log.contains("Creating circuit tab"));
    }
    ASSERT_EQ(core.factories.resourceTabs.size(), 1u);
    EXPECT_EQ(core.factories.resourceTabs[0]->kind, "circuit");
    ASSERT_NE(core.factories.resourceTabs[0]->resource, nullptr);
    EXPECT_NE(core.factories.resourceTabs[0]->resource->resource, nullptr);
    EXPECT_EQ(core.tabLayout.current(), core.factories.resourceTabs[0]);

    {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath({"projects", "demo", "monitor", "panel"});
        EXPECT_TRUE(log.contains("Creating monitor tab"));
    }
    EXPECT_EQ(core.factories.resourceTabs.back()->kind, "monitor");

    // A registered file that does not parse opens the error tab, which is cached like any other.
    const Segments broken{"projects", "demo", "circuit", "broken"};
    {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath(broken);
        // The circuit message must be absent even though the path names a circuit: the failed read
        // leads to the error tab before a circuit tab is begun.
        EXPECT_FALSE(log.contains("Creating circuit tab"));
    }
    ASSERT_EQ(core.factories.resourceTabs.size(), 3u);
    {
        auto* errorTab = core.factories.resourceTabs.back();
        EXPECT_EQ(errorTab->kind, "error");
        ASSERT_NE(errorTab->resource, nullptr);
        // Two pointers are involved. The outer one is set, so the error tab still has an entry to
        // describe, and the inner one is null because nothing could be read from the file.
        EXPECT_EQ(errorTab->resource->resource, nullptr);
        EXPECT_EQ(core.tabCache.get(broken).get(), errorTab);
        EXPECT_EQ(core.tabLayout.current(), errorTab);
        EXPECT_EQ(core.navigation.getCurrentPath(), broken);
    }
}

TEST_F(NavigationServiceTest, PathsWithoutATabChangeNothing) {
    // A real tab is shown first, so that an unchanged path and layout can be told apart from ones
    // that were emptied.
    core.navigation.navigateToPath({"projects", "demo"});
    const std::size_t shown = core.tabLayout.shown.size();
    const Segments current = core.navigation.getCurrentPath();
    const std::size_t selections = core.explorer.count("setSelectedItem");

    const std::vector<Segments> paths{
        {},
        {"projects"},
        {"projects", "other"},                        // not loaded
        {"projects", "other", "circuit"},             // not loaded
        {"projects", "demo", "build", "x"},           // a file, but no registered resource
        {"projects", "demo", "circuit", "missing"},   // not registered
        {"projects", "demo", "circuit", "main", "x"}, // too long
        {"devices"},
        {"devices", "SIM00009"}, // not registered
        {"elsewhere", "demo"},
    };
    for (const Segments& path : paths) {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath(path);
        EXPECT_TRUE(log.contains("Tab cache miss!")) << testing::PrintToString(path);
        expectUnchanged(shown, current);
        // Asking for the tab directly gives null as well, so the refusal lies in making the tab
        // and navigation merely passes it on.
        EXPECT_EQ(core.navigation.createTab(path), nullptr) << testing::PrintToString(path);
    }
    // Counting the calls also catches a selection that was set again to the same item, which
    // comparing the selected path would miss.
    EXPECT_EQ(core.explorer.count("setSelectedItem"), selections);
    // The one tab made is the project tab from the start of the test; none of the refused paths
    // reached a factory.
    EXPECT_EQ(core.factories.made(), 1u);
    EXPECT_EQ(core.tabCache.entries.size(), 1u);
    // The unregistered unit in the list must not become the control bar's unit either.
    EXPECT_TRUE(core.controlBar.getCurrentDevice().empty());
}

TEST_F(NavigationServiceTest, AUnitsTabMakesItTheControlBarsUnit) {
    core.addDevice("SIM00001", "bench unit");
    {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath({"devices", "SIM00001"});
        EXPECT_TRUE(log.contains("Creating device tab"));
    }
    ASSERT_EQ(core.factories.deviceTabs.size(), 1u);
    EXPECT_EQ(core.factories.deviceTabs[0]->device.serialNumber, "SIM00001");
    EXPECT_EQ(core.factories.deviceTabs[0]->device.name, "bench unit");
    EXPECT_EQ(core.tabLayout.current(), core.factories.deviceTabs[0]);
    EXPECT_EQ(core.controlBar.getCurrentDevice(), "SIM00001");

    // An unknown unit leaves the control bar's unit as it was.
    core.navigation.navigateToPath({"devices", "SIM00002"});
    EXPECT_EQ(core.controlBar.getCurrentDevice(), "SIM00001");
}

TEST_F(NavigationServiceTest, WelcomeTabIsShownWithoutTouchingCacheOrCurrentPath) {
    core.navigation.navigateToPath({"projects", "demo"});
    core.navigation.navigateToWelcome();
    EXPECT_EQ(core.tabLayout.current(), core.factories.welcome.get());
    EXPECT_EQ(core.factories.welcome->loadedCount, 1u);
    EXPECT_EQ(core.factories.projectTabs[0]->unloadCount, 1u);
    EXPECT_EQ(core.explorer.count("unselectItems"), 1u);
    EXPECT_EQ(core.tabCache.entries.size(), 1u);
    // The current path goes on naming the project although the welcome tab is on screen, so this
    // path does not tell which tab is visible here.
    EXPECT_EQ(core.navigation.getCurrentPath(), (Segments{"projects", "demo"}));
}

TEST_F(NavigationServiceTest, EveryResourceKindOpensItsOwnTab) {
    ASSERT_TRUE(core.projectService.createResource({"projects", "demo", "configuration", "cfg"}));
    ASSERT_TRUE(core.projectService.createResource({"projects", "demo", "logsetup", "ls"}));
    // A log with a header and no records: 8 bytes for the signal count, low byte first and here 1,
    // then the name "t" and its closing zero, 10 bytes together. The length has to be passed,
    // since a string made from the bare literal would end at the first zero, after 1 byte.
    ostrel_test::writeFile(core.dir / "demo" / "log" / "run.oslog", std::string("\x01\0\0\0\0\0\0\0t\0", 10));
    // The log was written after the project had been opened, so it is opened through the service
    // before navigation asks for it.
    ASSERT_TRUE(core.projectService.openResource({"projects", "demo", "log", "run"}));

    const std::vector<std::pair<Segments, std::string>> cases{
        {{"projects", "demo", "circuit", "main"}, "Creating circuit tab"},
        {{"projects", "demo", "configuration", "cfg"}, "Creating configuration tab"},
        {{"projects", "demo", "monitor", "panel"}, "Creating monitor tab"},
        {{"projects", "demo", "logsetup", "ls"}, "Creating log setup tab"},
        {{"projects", "demo", "log", "run"}, "Creating log tab"},
    };
    for (const auto& [path, message] : cases) {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath(path);
        EXPECT_TRUE(log.contains(message)) << message;
        ASSERT_FALSE(core.factories.resourceTabs.empty());
        // The third segment of a resource path is its kind, and the fake tab reports the same
        // word, so one comparison serves all the cases.
        EXPECT_EQ(core.factories.resourceTabs.back()->kind, path[2]);
        EXPECT_EQ(core.navigation.getCurrentPath(), path);
    }
    // One new tab for each case: no path was answered with a tab cached for another.
    EXPECT_EQ(core.factories.resourceTabs.size(), cases.size());
}

TEST_F(NavigationServiceTest, ATabDroppedFromInsideItsOwnHandlerLivesUntilTheNextTurn) {
    using Harness = ostrel_test::AppCoreHarness;
    const Segments circuit{"projects", "demo", "circuit", "main"};
    const Segments unit{"devices", "SIM00001"};
    // The flag tells whether the tab under test is on screen when its handler runs. If so, the
    // handler must also navigate away, because dropping the cache entry alone would leave the tab
    // on screen.
    struct Case {
        const char* what;
        Segments tabPath;
        bool shown;
        std::function<void(Harness&)> handler;
    };
    const std::vector<Case> cases{
        {"its resource is removed and the project shown", circuit, true,
         [&](Harness& h) {
             h.tabCache.removeByPrefix(circuit);
             h.navigation.navigateToPath({"projects", "demo"});
         }},
        {"its project is closed", circuit, true,
         [](Harness& h) {
             // The two-segment prefix covers the circuit's path below it, so closing the project
             // drops the resource's tab without naming it.
             h.tabCache.removeByPrefix({"projects", "demo"});
             h.navigation.navigateToWelcome();
         }},
        {"its unit is unplugged while another tab is shown", unit, false,
         [&](Harness& h) { h.tabCache.removeByKeyPrefix(ResourceCache<TabBase>::pathToHash(unit)); }},
        {"another tab is cached in its place", circuit, false,
         [&](Harness& h) { h.tabCache.put(circuit, std::make_shared<ostrel_test::RecordingTab>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness& h = core;
        auto tab = std::make_shared<ostrel_test::HandlerTab>([&h, &c] { c.handler(h); });
        // The record is taken out before the tab is handed over. It has to outlive the tab, since
        // its destruction is read from it at the end.
        const auto record = tab->record;
        ostrel_test::HandlerTab* handler = tab.get();
        // Moving the pointer leaves the test with no share in the tab; a kept copy would hold it
        // alive and the last check could not pass. The planted entry also makes the navigation
        // below a cache hit, so this tab is shown and not one from the factory.
        core.tabCache.put(c.tabPath, std::move(tab));
        core.navigation.navigateToPath(c.shown ? c.tabPath : Segments{"projects", "demo"});
        ASSERT_EQ(core.tabLayout.current() == handler, c.shown);

        handler->handle();
        EXPECT_TRUE(record->aliveWhenHandlerReturned);
        // The raw pointer may be compared but not followed from here on. The entry may be empty
        // or, in the last case, hold the tab put in its place.
        EXPECT_FALSE(core.tabCache.get(c.tabPath).get() == handler);
        EXPECT_NE(core.tabController.getCurrentTab().get(), handler);
        // Running the due work stands for the next turn of the event loop. The tab must survive
        // until its handler has returned, yet be gone after this, or dropped tabs would pile up.
        core.assets.runDue();
        EXPECT_TRUE(record->destroyed);
    }
}

// A resource whose file is waited for stands as its loading page, saying why, out of the tab cache: the tab made from
// the file once it answers takes the page's place, a page let go gives the tab shown before back, and a page the user
// has left behind is replaced by nothing.
TEST_F(NavigationServiceTest, AWaitingPageStandsInForAResourceUntilItsFileAnswers) {
    const Segments project{"projects", "demo"};
    const Segments main{"projects", "demo", "circuit", "main"};
    const Segments panel{"projects", "demo", "monitor", "panel"};
    NavigationService& navigation = core.navigation;
    navigation.navigateToPath(project);
    const std::shared_ptr<TabBase> projectTab = core.tabController.getCurrentTab();

    // Its file answers: the circuit's own tab takes the page's place.
    ASSERT_TRUE(navigation.showWaiting(main, "The disk does not answer."));
    ASSERT_EQ(core.factories.loadingPages.size(), 1u);
    EXPECT_EQ(core.factories.loadingPages[0]->progress->note(), "The disk does not answer.");
    EXPECT_NE(core.tabController.getCurrentTab(), projectTab);
    EXPECT_EQ(navigation.getCurrentPath(), main);
    EXPECT_EQ(core.explorer.selected, main);
    // The page stays out of the cache, so a later request for this path cannot be answered with a
    // page that is still waiting.
    EXPECT_EQ(core.tabCache.get(main), nullptr);
    // Asked again while it is in sight (a second click): the same page stays.
    ASSERT_TRUE(navigation.showWaiting(main, "The disk does not answer."));
    EXPECT_EQ(core.factories.loadingPages.size(), 1u);
    // The resource is prepared first and handed over afterwards as a finished result, in place of
    // a plain navigation to the path.
    navigation.navigateToPrepared(main, NavigationService::prepareResource(core.projectService, main));
    ASSERT_EQ(core.factories.resourceTabs.size(), 1u);
    EXPECT_EQ(core.factories.resourceTabs[0]->kind, "circuit");
    EXPECT_EQ(core.tabController.getCurrentTab(), core.tabCache.get(main));
    EXPECT_EQ(navigation.getCurrentPath(), main);

    // Let go (the file is gone, or another row was chosen): the tab shown before is back.
    navigation.navigateToPath(project);
    ASSERT_TRUE(navigation.showWaiting(panel, "The disk does not answer."));
    navigation.dropWaiting();
    // The same tab object returns, not a new one for the same project, and the path and the
    // selection go back with it.
    EXPECT_EQ(core.tabController.getCurrentTab(), projectTab);
    EXPECT_EQ(navigation.getCurrentPath(), project);
    EXPECT_EQ(core.explorer.selected, project);

    // Left behind: the user went elsewhere while the file was waited for, and stays there.
    ASSERT_TRUE(navigation.showWaiting(panel, "The disk does not answer."));
    navigation.navigateToPath(main);
    navigation.navigateToPrepared(panel, NavigationService::prepareResource(core.projectService, panel));
    EXPECT_EQ(core.tabController.getCurrentTab(), core.tabCache.get(main));
    EXPECT_EQ(navigation.getCurrentPath(), main);
    // The count stays at 1, the circuit's tab from the first part, which was shown again from the
    // cache. The late answer for the panel makes no tab and caches none, so it cannot pull the
    // user away.
    EXPECT_EQ(core.factories.resourceTabs.size(), 1u);
    EXPECT_EQ(core.tabCache.get(panel), nullptr);
}
