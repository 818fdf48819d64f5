#include "app/loading/ProjectOperations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/BesideWindow.h"
#include "app/loading/ProjectLoadController.h"
#include "project/ApplicationConfigController.h"
#include "support/AppCoreHarness.h"
#include "support/HeldLooks.h"

// The user's operations on a project's files with their disk parts on the projects' own looking threads, one of which
// the test holds as a disk that stops answering holds it: what waits for it waits in the order asked and says so on
// the page after the patience, and another project's operations go on meanwhile.

namespace fs = std::filesystem;
using ostrel_test::HeldLooks;
using ostrel_test::readFile;
using ostrel_test::writeFile;

namespace {

using Segments = std::vector<std::string>;

constexpr auto kPatienceMs = BesideWindow<bool>::kPatience.count();

Segments circuit(const std::string& project, const std::string& name) {
    return {"projects", project, "circuit", name};
}

class ProjectOperationsTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* project : {"demo", "other"}) {
            core.writeProject(project, {{"circuit/main.yml", "is_main: true\nwidgets: []\n"}});
            ASSERT_TRUE(core.openProject(project));
        }
    }

    // Moves the window's timer on, a little at a time, until the condition holds (the looks answer on their threads);
    // false once a generous bound has passed.
    bool turnUntil(const std::function<bool()>& condition) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            core.assets.advance(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    fs::path fileOf(const std::string& project, const std::string& name) {
        return core.dir / project / "circuit" / (name + ".yml");
    }

    // The note of the loading page in sight; empty while none is.
    std::string noteShown() const {
        const auto& pages = core.factories.loadingPages;
        return pages.empty() || !core.navigation.waitingInSight() ? std::string() : pages.back()->progress->note();
    }

    std::string stalled(const std::string& what) const {
        return "The disk of " + (core.dir / "demo").string() + " does not answer: " + what;
    }

    ostrel_test::AppCoreHarness core{false};
};

} // namespace

// A rename and a duplicate of the renamed circuit wait for the held disk in the order asked, while a new circuit of
// another project is made and opens at once.
TEST_F(ProjectOperationsTest, OneProjectsOperationsRunInTheOrderAskedAndAnothersDoNotWaitForThem) {
    const std::string content = readFile(fileOf("demo", "main"));
    HeldLooks held(core.projectService, "demo");
    core.resources.renameResource(circuit("demo", "main"), "top");
    core.assets.advance(1);
    core.resources.duplicateResource(circuit("demo", "top"));

    EXPECT_TRUE(core.resources.createAndNameResource({"projects", "other", "circuit"}, "circuit").empty())
        << "not made by the time the call returns";
    ASSERT_TRUE(turnUntil([&] { return core.navigation.getCurrentPath() == circuit("other", "circuit"); }))
        << "another project's new circuit waited for the held disk";
    EXPECT_TRUE(fs::is_regular_file(fileOf("other", "circuit")));
    EXPECT_TRUE(core.projectService.resourceExists(circuit("demo", "main")));
    EXPECT_TRUE(fs::exists(fileOf("demo", "main")));
    EXPECT_EQ(core.explorer.count("renameNode"), 0u);

    held.release();
    ASSERT_TRUE(turnUntil([&] { return core.projectService.resourceExists(circuit("demo", "top1")); }));
    // The copy is of the renamed circuit, made once the rename had ended.
    EXPECT_EQ(readFile(fileOf("demo", "top")), content);
    EXPECT_EQ(readFile(fileOf("demo", "top1")), content);
    EXPECT_FALSE(fs::exists(fileOf("demo", "main")));
    EXPECT_FALSE(core.projectService.resourceExists(circuit("demo", "main")));
    const auto renamed = core.explorer.callsOf("renameNode");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].text, "top");
    EXPECT_EQ(core.explorer.callsOf("addResource").back().path, circuit("demo", "top1"));
    EXPECT_TRUE(core.accessories.messages.empty()) << core.accessories.messages.front().text;
}

// A removal that waits for its disk says so on its page after the patience; once the disk answers, the removal ends as
// ever where the user still looks at the note, and leaves a user who went elsewhere meanwhile where they went.
TEST_F(ProjectOperationsTest, AWaitingOperationSaysSoOnItsPageAndEndsWhereTheUserLooks) {
    core.navigation.navigateToPath({"projects", "demo"});
    {
        HeldLooks held(core.projectService, "demo");
        core.resources.removeResource(circuit("demo", "main"));
        core.assets.advance(kPatienceMs - 10);
        EXPECT_EQ(noteShown(), "") << "told before the patience";
        core.assets.advance(20);
        EXPECT_EQ(noteShown(), stalled("the circuit \"main\" is removed once it answers."));
        EXPECT_EQ(core.navigation.getCurrentPath(), circuit("demo", "main"));
        EXPECT_TRUE(core.projectService.resourceExists(circuit("demo", "main")));

        held.release();
        ASSERT_TRUE(turnUntil([&] { return !core.projectService.resourceExists(circuit("demo", "main")); }));
        EXPECT_FALSE(fs::exists(fileOf("demo", "main")));
        EXPECT_EQ(core.navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit"}));
        EXPECT_EQ(core.tabLayout.current(), core.factories.projectTabs.back());
    }

    // Gone elsewhere while the note showed: the project's page of "other" stays in sight.
    ASSERT_TRUE(core.projectService.createResource(circuit("demo", "spare")));
    HeldLooks held(core.projectService, "demo");
    core.resources.removeResource(circuit("demo", "spare"));
    core.assets.advance(kPatienceMs + 10);
    ASSERT_EQ(noteShown(), stalled("the circuit \"spare\" is removed once it answers."));
    core.navigation.navigateToPath({"projects", "other"});
    const auto otherPage = core.tabLayout.current();
    held.release();
    ASSERT_TRUE(turnUntil([&] { return !core.projectService.resourceExists(circuit("demo", "spare")); }));
    EXPECT_EQ(core.explorer.callsOf("removeNode").back().path, circuit("demo", "spare"));
    EXPECT_EQ(core.tabLayout.current(), otherPage);
    EXPECT_EQ(core.navigation.getCurrentPath(), (Segments{"projects", "other"}));
}

// Projects listed in the settings open beside the window at start, each keeping its place in the list whatever order
// their disks answer in; one whose disk is held is listed once it answers, the others without waiting for it.
TEST_F(ProjectOperationsTest, ListedProjectsOpenInAnyOrderAndKeepTheirPlaceInTheSettings) {
    for (const char* project : {"first", "second"}) {
        core.writeProject(project, {{"circuit/main.yml", "is_main: true\nwidgets: []\n"}});
    }
    fs::create_directories(core.dir / "settings");
    ApplicationConfigController settings(core.resourceService, (core.dir / "settings" / "app_cfg.yml").string(), "");
    settings.load();
    const std::vector<std::string> listed = {(core.dir / "first").string(), (core.dir / "gone").string(),
                                             (core.dir / "second").string() + "/"};
    settings.config->projects = listed;
    ProjectLoadController loading(core.navigation, core.projectService, core.operations, settings, core.assets,
                                  core.explorer, core.accessories);

    std::vector<std::string> shown;
    core.explorer.onAddProject = [&shown](const ProjectDTO& project) {
        shown.push_back(project.path.getName());
        return true;
    };

    HeldLooks held(core.projectService, "first");
    for (const std::string& folder : listed) {
        loading.reopenListedProject(folder);
    }
    ASSERT_TRUE(turnUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0], "second");
    held.release();
    ASSERT_TRUE(turnUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(settings.config->projects,
              (std::vector<std::string>{(core.dir / "first").string(), (core.dir / "second").string()}));
    // None of their tabs opened, and nothing was said of the folder that has gone.
    EXPECT_TRUE(core.factories.projectTabs.empty());
    EXPECT_TRUE(core.accessories.messages.empty());
}

// A project removed while a look at its disk is stuck, and opened again under its name from another folder, opens
// without waiting for the old disk: its operations look on the thread its name has now.
TEST_F(ProjectOperationsTest, AProjectOpenedAgainUnderItsNameWaitsForNoLookAtTheOneRemoved) {
    fs::create_directories(core.dir / "settings");
    ApplicationConfigController settings(core.resourceService, (core.dir / "settings" / "app_cfg.yml").string(), "");
    settings.load();
    ProjectLoadController loading(core.navigation, core.projectService, core.operations, settings, core.assets,
                                  core.explorer, core.accessories);
    core.resources.duplicateResource(circuit("demo", "main"));
    ASSERT_TRUE(turnUntil([&] { return core.projectService.resourceExists(circuit("demo", "main1")); }));

    HeldLooks held(core.projectService, "demo");
    loading.removeProject({"projects", "demo"});
    ASSERT_TRUE(turnUntil([&] { return core.projectService.getProjectNames() == std::vector<std::string>{"other"}; }));
    const fs::path elsewhere = core.dir / "elsewhere" / "demo";
    writeFile(elsewhere / "circuit" / "top.yml", "is_main: true\nwidgets: []\n");
    loading.loadProjectFromUrl(elsewhere.string());
    ASSERT_TRUE(turnUntil([&] { return core.projectService.resourceExists(circuit("demo", "top")); }))
        << "the open waited for the removed project's disk";
    EXPECT_EQ(core.projectService.openFolderOf("demo"), elsewhere.string());
    EXPECT_FALSE(core.projectService.resourceExists(circuit("demo", "main")));
}
