#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/loading/BackgroundResourceLoader.h"
#include "app/tabs/ResourceLoadingTab.h"
#include "core/LoadProgress.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/AppCoreHarness.h"
#include "support/LogCapture.h"

namespace {

using Segments = std::vector<std::string>;
using Loader = BackgroundResourceLoader;

constexpr std::chrono::seconds WAIT_LIMIT(60);
const std::int64_t LARGE = Loader::kBackgroundLoadBytes + 512 * 1024;

// A signal log of one signal "t", cut to exactly `size` bytes (a log may end inside a record).
std::string logOf(std::int64_t size) {
    std::string bytes("\x01\0\0\0\0\0\0\0t\0", 10);
    bytes.reserve(static_cast<std::size_t>(size) + 16);
    for (std::uint64_t i = 0; static_cast<std::int64_t>(bytes.size()) < size; ++i) {
        const double time = static_cast<double>(i);
        const double value = static_cast<double>(i % 100);
        bytes.append(reinterpret_cast<const char*>(&time), 8);
        bytes.append(reinterpret_cast<const char*>(&value), 8);
    }
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

// A log that declares more signals than any log may have, padded to `size` bytes.
std::string damagedLogOf(std::int64_t size) {
    std::string bytes("\xff\0\0\0\0\0\0\0", 8);
    bytes.resize(static_cast<std::size_t>(size), 'x');
    return bytes;
}

class BackgroundNavigationTest : public testing::Test {
protected:
    void SetUp() override {
        core.writeProject("demo", {{"log/big.oslog", logOf(LARGE)},
                                   {"log/broken.oslog", damagedLogOf(LARGE)},
                                   {"circuit/big.yml", largeCircuit()}});
        ASSERT_TRUE(core.openProject("demo"));
    }

    // A valid circuit of one resistor, made long by a comment.
    std::string largeCircuit() {
        Circuit circuit;
        auto resistor = core.circuitFactory.createItem("Resistor");
        EXPECT_NE(resistor, nullptr);
        resistor->attributes["Name"] = "R1";
        circuit.items["R1"] = *resistor;
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        return std::string(bytes.begin(), bytes.end()) + "# " + std::string(static_cast<std::size_t>(LARGE), 'c') +
               "\n";
    }

    // The loading tab standing under the path in the tab cache; null when something else stands there.
    std::shared_ptr<ResourceLoadingTab> loadingTabOf(const Segments& path) {
        return std::dynamic_pointer_cast<ResourceLoadingTab>(core.tabCache.get(path));
    }

    // Waits for the load's worker to end, noting the fraction done now and then, then lets the GUI thread's timer
    // poll once.
    std::vector<double> finishLoad(const std::shared_ptr<const LoadProgress>& progress) {
        std::vector<double> seen{progress->fraction()};
        const auto limit = std::chrono::steady_clock::now() + WAIT_LIMIT;
        while (!progress->waitUntilFinished(std::chrono::milliseconds(2)) && std::chrono::steady_clock::now() < limit) {
            seen.push_back(progress->fraction());
        }
        EXPECT_TRUE(progress->isFinished());
        seen.push_back(progress->fraction());
        core.assets.advance(Loader::kPollMilliseconds);
        return seen;
    }

    // The resource tabs made for a path.
    std::size_t resourceTabsFor(const Segments& path) const {
        std::size_t made = 0;
        for (const ostrel_test::FakeResourceTab* tab : core.factories.resourceTabs) {
            if (tab->resource && tab->resource->resource && tab->resource->resource->path.segments == path) {
                ++made;
            }
        }
        return made;
    }

    ostrel_test::AppCoreHarness core;
    const Segments bigLog{"projects", "demo", "log", "big"};
    const Segments bigCircuit{"projects", "demo", "circuit", "big"};
    const Segments brokenLog{"projects", "demo", "log", "broken"};
};

} // namespace

TEST_F(BackgroundNavigationTest, ALargeLogIsReadOnAWorkerAndItsTabTakesTheLoadingTabsPlace) {
    {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.navigation.navigateToPath(bigLog);
        EXPECT_FALSE(log.contains("Creating log tab"));
    }
    std::shared_ptr<ResourceLoadingTab> loading = loadingTabOf(bigLog);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(core.tabLayout.current(), loading.get());
    EXPECT_EQ(core.navigation.getCurrentPath(), bigLog);
    EXPECT_EQ(core.explorer.selected, bigLog);
    EXPECT_EQ(loading->getPath(), bigLog);
    ASSERT_EQ(core.factories.loadingPages.size(), 1u);
    ostrel_test::FakeLoadingPage* page = core.factories.loadingPages[0];
    EXPECT_EQ(page->path, bigLog);
    EXPECT_EQ(loading->getShowable(), page);
    EXPECT_EQ(page->loadedCount, 1u);
    EXPECT_TRUE(core.factories.resourceTabs.empty());

    const std::shared_ptr<const LoadProgress> progress = page->progress;
    ASSERT_TRUE(progress->waitUntilFinished(WAIT_LIMIT));
    EXPECT_EQ(loading->getProgress(), 1.0);
    EXPECT_TRUE(loading->isFinished());
    // Read, but not handed over: the GUI side has not run.
    EXPECT_TRUE(core.factories.resourceTabs.empty());
    EXPECT_EQ(core.tabLayout.current(), loading.get());

    {
        ostrel_test::LogCapture log(ostrel::INFO);
        core.assets.advance(Loader::kPollMilliseconds);
        EXPECT_TRUE(log.contains("Creating log tab"));
    }
    ASSERT_EQ(core.factories.resourceTabs.size(), 1u);
    ostrel_test::FakeResourceTab* tab = core.factories.resourceTabs[0];
    EXPECT_EQ(tab->kind, "log");
    ASSERT_NE(tab->resource, nullptr);
    ASSERT_NE(tab->resource->resource, nullptr);
    EXPECT_EQ(tab->resource->resource->path.segments, bigLog);
    EXPECT_EQ(core.tabCache.get(bigLog).get(), tab);
    EXPECT_EQ(core.tabLayout.current(), tab);
    EXPECT_EQ(tab->loadedCount, 1u);
    EXPECT_EQ(page->unloadCount, 1u);
    EXPECT_EQ(core.navigation.getCurrentPath(), bigLog);
    EXPECT_TRUE(core.accessories.messages.empty());

    // Nothing holds the loading tab any more once the event loop has turned.
    EXPECT_EQ(*core.factories.loadingPagesDestroyed, 0u);
    const std::weak_ptr<ResourceLoadingTab> gone = loading;
    loading.reset();
    core.assets.runDue();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(*core.factories.loadingPagesDestroyed, 1u);
    EXPECT_EQ(core.loader.runningCount(), 0u);
}

TEST_F(BackgroundNavigationTest, ProgressRisesToOneAndALoadNotShownFillsTheCacheOnly) {
    core.navigation.navigateToPath(bigCircuit);
    ASSERT_NE(loadingTabOf(bigCircuit), nullptr);
    const std::shared_ptr<const LoadProgress> progress = core.factories.loadingPages.at(0)->progress;
    // The user moves on while the circuit is read.
    core.navigation.navigateToPath({"projects", "demo"});
    ASSERT_EQ(core.factories.projectTabs.size(), 1u);
    const std::size_t shown = core.tabLayout.shown.size();

    const std::vector<double> seen = finishLoad(progress);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1]) << i;
    }
    EXPECT_EQ(seen.back(), 1.0);

    ASSERT_EQ(core.factories.resourceTabs.size(), 1u);
    ostrel_test::FakeResourceTab* tab = core.factories.resourceTabs[0];
    EXPECT_EQ(tab->kind, "circuit");
    EXPECT_EQ(core.tabCache.get(bigCircuit).get(), tab);
    // The tab area is left alone: the project tab stays in front.
    EXPECT_EQ(core.tabLayout.shown.size(), shown);
    EXPECT_EQ(core.tabLayout.current(), core.factories.projectTabs[0]);
    EXPECT_EQ(core.navigation.getCurrentPath(), (Segments{"projects", "demo"}));

    // Coming back finds the read circuit in the cache.
    core.navigation.navigateToPath(bigCircuit);
    EXPECT_EQ(core.tabLayout.current(), tab);
    EXPECT_EQ(core.factories.resourceTabs.size(), 1u);
    EXPECT_EQ(core.factories.loadingPages.size(), 1u);
}

TEST_F(BackgroundNavigationTest, ALoadWhoseTabWasClosedIsCancelledAndItsResultDropped) {
    using Harness = ostrel_test::AppCoreHarness;
    struct Case {
        const char* what;
        std::function<void(Harness&, const Segments&)> close;
    };
    const std::vector<Case> cases{
        {"its tab is dropped and the project shown",
         [](Harness& h, const Segments& path) {
             h.tabCache.removeByPrefix(path);
             h.navigation.navigateToPath({"projects", "demo"});
         }},
        {"its project is closed",
         [](Harness& h, const Segments&) {
             h.tabCache.removeByPrefix({"projects", "demo"});
             h.navigation.navigateToWelcome();
         }},
        {"the resource is renamed, and opened under its new name",
         [](Harness& h, const Segments& path) {
             h.resources.renameResource(path, "renamed");
             h.assets.advance(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostrel_test::AppCoreHarness& h = core;
        h.tabCache.entries.clear();
        h.navigation.navigateToWelcome();
        h.assets.runDue();
        const std::size_t tabsBefore = h.factories.resourceTabs.size();
        const std::size_t pagesBefore = h.factories.loadingPages.size();

        h.navigation.navigateToPath(bigLog);
        ASSERT_EQ(h.factories.loadingPages.size(), pagesBefore + 1);
        const std::shared_ptr<const LoadProgress> progress = h.factories.loadingPages.back()->progress;

        c.close(h, bigLog);
        // The closed tab goes on the event loop's next turn, and the load with it.
        h.assets.runDue();
        // A load started by the close is read from its page now: the page goes once that load is handed over, which
        // may happen while the closed one is awaited below.
        const std::size_t pagesAfterClose = h.factories.loadingPages.size();
        Segments newPagePath;
        std::shared_ptr<const LoadProgress> newProgress;
        if (pagesAfterClose > pagesBefore + 1) {
            newPagePath = h.factories.loadingPages.back()->path;
            newProgress = h.factories.loadingPages.back()->progress;
        }
        EXPECT_TRUE(progress->isCancelled());
        finishLoad(progress);
        EXPECT_EQ(resourceTabsFor(bigLog), 0u);
        EXPECT_TRUE(h.accessories.messages.empty());

        const Segments renamed{"projects", "demo", "log", "renamed"};
        if (h.projectService.resourceExists(renamed)) {
            // The renamed log is read anew under its own name, and arrives as usual.
            ASSERT_EQ(pagesAfterClose, pagesBefore + 2);
            EXPECT_EQ(newPagePath, renamed);
            finishLoad(newProgress);
            EXPECT_EQ(resourceTabsFor(renamed), 1u);
            EXPECT_EQ(h.tabLayout.current(), h.factories.resourceTabs.back());
        } else {
            EXPECT_EQ(h.factories.resourceTabs.size(), tabsBefore);
        }
        EXPECT_EQ(h.loader.runningCount(), 0u);
    }
}

TEST_F(BackgroundNavigationTest, AFailedLoadShowsTheErrorTabAndTellsTheUser) {
    const std::string brokenBytes = ostrel_test::readFile(core.dir / "demo" / "log" / "broken.oslog");

    // A damaged file, while its loading tab is in front.
    core.navigation.navigateToPath(brokenLog);
    ASSERT_NE(loadingTabOf(brokenLog), nullptr);
    finishLoad(core.factories.loadingPages.back()->progress);
    ASSERT_EQ(core.factories.resourceTabs.size(), 1u);
    EXPECT_EQ(core.factories.resourceTabs[0]->kind, "error");
    EXPECT_EQ(core.tabCache.get(brokenLog).get(), core.factories.resourceTabs[0]);
    EXPECT_EQ(core.tabLayout.current(), core.factories.resourceTabs[0]);
    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(core.accessories.messages[0].title, "Cannot open");
    EXPECT_EQ(core.accessories.messages[0].text,
              "Cannot open \"broken\" of the project \"demo\": its file is damaged or is not a log file (its header "
              "declares 255 signals, more than the 64 a log can hold).");
    // A failed read leaves the file as it was.
    EXPECT_EQ(ostrel_test::readFile(core.dir / "demo" / "log" / "broken.oslog"), brokenBytes);

    // A file that cannot be read at all, while the user looks elsewhere: the error tab waits in the cache, and the
    // message tells the user now.
    BackgroundResourceLoader unreadable(
        core.assets, core.projectService, core.accessories,
        [](const OpenedResource&, LoadProgress&) -> std::unique_ptr<ResourceDTO> { return nullptr; });
    core.navigation.setBackgroundLoader(&unreadable);
    core.navigation.navigateToPath(bigCircuit);
    core.navigation.navigateToPath({"projects", "demo"});
    finishLoad(core.factories.loadingPages.back()->progress);
    core.navigation.setBackgroundLoader(&core.loader);
    ASSERT_EQ(core.factories.resourceTabs.size(), 2u);
    EXPECT_EQ(core.factories.resourceTabs[1]->kind, "error");
    EXPECT_EQ(core.tabCache.get(bigCircuit).get(), core.factories.resourceTabs[1]);
    EXPECT_EQ(core.tabLayout.current(), core.factories.projectTabs.at(0));
    ASSERT_EQ(core.accessories.messages.size(), 2u);
    EXPECT_EQ(core.accessories.messages[1].text,
              "Cannot open \"big\" of the project \"demo\": its file could not be read.");
}

// A sound log that could not be read then (too large for the memory the studio may take now, changed while it was
// read) is told as not read, never as damaged, and its error tab is given the log's path to open it again.
TEST_F(BackgroundNavigationTest, ALogNotReadForNoFaultOfItsFileIsToldSoAndCanBeOpenedAgain) {
    const std::string tooLarge =
        "it is too large to open: it needs 8.0 GB of memory and the studio may take only 2.0 GB "
        "now (bounded by the memory limit of its control group)";
    BackgroundResourceLoader failing(core.assets, core.projectService, core.accessories,
                                     [&](const OpenedResource&, LoadProgress&) {
                                         auto failed = std::make_unique<ResourceDTO>();
                                         failed->refusal = tooLarge;
                                         failed->failed = true;
                                         return failed;
                                     });
    core.navigation.setBackgroundLoader(&failing);
    core.navigation.navigateToPath(bigCircuit);
    finishLoad(core.factories.loadingPages.back()->progress);
    core.navigation.setBackgroundLoader(&core.loader);
    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].text,
              "Cannot open \"big\" of the project \"demo\": its file could not be read (" + tooLarge + ").");
    ASSERT_EQ(core.factories.resourceTabs.size(), 1u);
    EXPECT_EQ(core.factories.resourceTabs[0]->kind, "error");
    ASSERT_NE(core.factories.resourceTabs[0]->resource, nullptr);
    EXPECT_EQ(core.factories.resourceTabs[0]->resource->failedPath, bigCircuit);
}

TEST_F(BackgroundNavigationTest, FilesUpToTheThresholdAreReadAtOnce) {
    core.writeProject("demo", {{"log/at.oslog", logOf(Loader::kBackgroundLoadBytes)},
                               {"log/above.oslog", logOf(Loader::kBackgroundLoadBytes + 1)},
                               {"log/small.oslog", logOf(1000)}});
    for (const char* name : {"at", "above", "small"}) {
        ASSERT_TRUE(core.projectService.openResource({"projects", "demo", "log", name}));
    }
    struct Case {
        const char* name;
        bool makePages;
        bool background;
    };
    const std::vector<Case> cases{
        {"small", true, false},
        {"at", true, false},
        {"above", true, true},
        // Without a page to show meanwhile, a large file is read at once too.
        {"big", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.tabCache.entries.clear();
        core.factories.makeLoadingPages = c.makePages;
        const Segments path{"projects", "demo", "log", c.name};
        const std::size_t tabsBefore = core.factories.resourceTabs.size();

        core.navigation.navigateToPath(path);
        EXPECT_EQ(core.loader.runningCount(), c.background ? 1u : 0u);
        EXPECT_EQ(loadingTabOf(path) != nullptr, c.background);
        if (c.background) {
            finishLoad(core.factories.loadingPages.back()->progress);
        }
        // Either way the log's own tab ends up in front.
        ASSERT_EQ(core.factories.resourceTabs.size(), tabsBefore + 1);
        EXPECT_EQ(core.factories.resourceTabs.back()->kind, "log");
        EXPECT_EQ(core.tabLayout.current(), core.factories.resourceTabs.back());
        EXPECT_EQ(core.loader.runningCount(), 0u);
    }
    EXPECT_EQ(core.factories.loadingPages.size(), 1u);
}
