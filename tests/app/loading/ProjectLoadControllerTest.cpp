/*
 * Exercises loading, creating, removing and renaming projects through the controller, with real
 * folders under dir and scripted answers in place of a user. Answers are queued in accessories
 * before a call; afterwards the tests compare places that have to agree: the workspace, the
 * explorer's recorded calls, the current path and tabs, the settings file, the disk and the
 * messages shown. Loading and creating take effect within the call, whereas removing and renaming
 * are scheduled on assets and need an advance of 1 ms before their effect can be checked. Refusals
 * are mainly tested against a baseline taken beforehand.
 */
#include "app/loading/ProjectLoadController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ControllerFixture.h"
#include "app/tabs/WelcomeTabController.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;
using controller_fixture::Segments;
using testing::HasSubstr;

namespace {

class ProjectLoadControllerTest : public controller_fixture::NavigationTest {
protected:
    // Makes a minimal project on disk, with one circuit named main, and returns its folder. It
    // does not open the project.
    fs::path writeProject(const std::string& name) {
        const fs::path folder = dir / "place" / name;
        writeGroundedResistor(folder / "circuit" / "main.yml");
        return folder;
    }

    // Reads the file through a second controller, so a change made only in appConfig's memory and
    // not saved would show up as a difference.
    std::vector<std::string> configuredProjects() {
        // What the settings file holds, read back as the next start would.
        ApplicationConfigController reread(resourceService, appConfig.getConfigPath(), "");
        reread.load();
        return reread.config->projects;
    }

    ProjectLoadController controller{navigation, projectService, operations,  appConfig,
                                     assets,     explorer,       accessories, &units};
};

TEST_F(ProjectLoadControllerTest, LoadingAFolderShowsItOpensItsTabAndListsIt) {
    // The dot matters: the project is named after the whole folder name, so nothing may cut ".v2"
    // off as if it were a file extension.
    const fs::path folder = writeProject("demo.v2");
    std::vector<std::string> shownProjects;
    explorer.onAddProject = [&](const ProjectDTO& dto) {
        shownProjects.push_back(dto.path.getUrl());
        return true;
    };
    // The trailing slash must not survive. The shown and the saved path are both expected without
    // it, and the project name would otherwise come from an empty last path part.
    controller.loadProjectFromUrl(folder.string() + "/");
    ASSERT_EQ(workspace.projects.count("demo.v2"), 1u);
    EXPECT_THAT(shownProjects, testing::ElementsAre(folder.string()));
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "demo.v2"}));
    EXPECT_THAT(configuredProjects(), testing::ElementsAre(folder.string()));

    // Nothing at the url: nothing happens and nothing is said.
    controller.loadProjectFromUrl((dir / "missing").string());
    EXPECT_EQ(explorer.callsOf("addProject").size(), 1u);
    EXPECT_EQ(configuredProjects().size(), 1u);
    EXPECT_TRUE(accessories.messages.empty());
}

TEST_F(ProjectLoadControllerTest, RefusedImportsTellTheUserOnceAndChangeNothing) {
    const fs::path open = writeProject("demo");
    controller.loadProjectFromUrl(open.string());
    // Projects are keyed by folder name, so a second folder called demo collides with the open one
    // although its path differs.
    const fs::path sameName = dir / "elsewhere" / "demo";
    writeGroundedResistor(sameName / "circuit" / "main.yml");
    const fs::path plainFile = dir / "place" / "notes.txt";
    ostrel_test::writeFile(plainFile, "not a project\n");
    // Baselines taken after the one good load; every refusal below has to leave them as they are.
    const std::vector<std::string> listed = configuredProjects();
    const std::size_t rows = explorer.count("addProject");
    const Segments shown = navigation.getCurrentPath();

    for (const fs::path& refused : {sameName, plainFile}) {
        SCOPED_TRACE(refused.string());
        const std::size_t before = accessories.messages.size();
        accessories.dirAnswers = {refused.string()};
        controller.loadProjectWithDialog();
        // Exactly one more message: a refusal reported at two levels would fail here.
        ASSERT_EQ(accessories.messages.size(), before + 1);
        EXPECT_EQ(accessories.messages.back().kind, MessageKind::Error);
        EXPECT_THAT(accessories.messages.back().text, HasSubstr(refused.string()));
        ASSERT_EQ(workspace.projects.size(), 1u);
        // Compares the folder and not just the name, since a wrongly accepted sameName would
        // replace the entry and still leave one project called demo.
        EXPECT_EQ(workspace.projects.at("demo")->path.getUrl(), open.string());
        EXPECT_EQ(explorer.count("addProject"), rows);
        EXPECT_EQ(navigation.getCurrentPath(), shown);
        EXPECT_EQ(configuredProjects(), listed);
    }
    EXPECT_EQ(ostrel_test::readFile(plainFile), "not a project\n");
}

// A project folder holding a plain file named like one of its kind folders opens from the dialog as any other: the
// explorer lists its other resources, its page comes to the front, the file is left as it was, and nothing asks the
// user anything (the page names the file).
TEST_F(ProjectLoadControllerTest, AFileNamedLikeAKindFolderLeavesOutOnlyThatKind) {
    for (const std::string kind : {"log", "monitor", "circuit"}) {
        SCOPED_TRACE(kind);
        // The folder name differs for each kind because projects opened in earlier rounds stay
        // open, and a repeated name would be refused.
        const fs::path folder = dir / "place" / ("with_" + kind);
        writeGroundedResistor(folder / "circuit" / "main.yml");
        ostrel_test::writeFile(folder / "monitor" / "panel.yml", "widgets: []\n");
        ostrel_test::writeFile(folder / "log" / "run.oslog", "");
        // All three kinds are written first, then the one under test is swapped for a plain file.
        // With "log", the folder and its run.oslog go, while circuit and monitor keep their files.
        fs::remove_all(folder / kind);
        ostrel_test::writeFile(folder / kind, "kept as it is\n");
        std::vector<ProjectDTO> listed;
        explorer.onAddProject = [&](const ProjectDTO& dto) {
            listed.push_back(dto);
            return true;
        };

        accessories.dirAnswers = {folder.string()};
        controller.loadProjectWithDialog();
        const std::string name = folder.filename().string();
        ASSERT_EQ(listed.size(), 1u);
        const std::map<std::string, std::set<std::string>> expected{
            {"circuit", {"main"}}, {"configuration", {}}, {"monitor", {"panel"}}, {"logsetup", {}}, {"log", {"run"}}};
        for (const auto& [other, names] : expected) {
            // For the round "log" this expects circuit {main}, monitor {panel} and an empty set
            // for log. Using at() also requires an entry for kinds that have no folder at all,
            // such as configuration.
            EXPECT_EQ(listed[0].resources.at(other), other == kind ? std::set<std::string>{} : names) << other;
        }
        // Only the kind blocked by a file is reported. The missing configuration and logsetup
        // folders are simply empty, not left out.
        EXPECT_EQ(listed[0].leftOutKinds,
                  (std::map<std::string, std::string>{{kind, (folder / kind).string() + " is a file, not a folder"}}));
        EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", name}));
        EXPECT_TRUE(accessories.messages.empty());
        EXPECT_EQ(ostrel_test::readFile(folder / kind), "kept as it is\n");
    }
}

TEST_F(ProjectLoadControllerTest, ImportingTheSameFolderTwiceReopensItAndListsItTwice) {
    const fs::path folder = writeProject("demo");
    // The answers are used up in order, one per dialog; the empty string stands for a cancelled
    // dialog.
    accessories.dirAnswers = {folder.string(), folder.string(), ""};
    WelcomeTabController welcome(controller);
    ostrel_test::LogCapture log{ostrel::DEBUG};
    welcome.ClickImportButton();
    welcome.ClickImportButton();
    welcome.ClickImportButton(); // cancelled
    EXPECT_TRUE(log.contains("Import Project"));
    ASSERT_EQ(accessories.dialogs.size(), 3u);
    EXPECT_EQ(accessories.dialogs[0].kind, "dir");
    EXPECT_EQ(accessories.dialogs[0].caption, "Choose the project location");
    EXPECT_EQ(accessories.dialogs[0].folder, "");
    EXPECT_EQ(workspace.projects.size(), 1u);
    // The workspace holds the project once, but each accepted import appends to the settings
    // without looking for an earlier entry. The cancelled one adds nothing.
    EXPECT_THAT(configuredProjects(), testing::ElementsAre(folder.string(), folder.string()));
}

TEST_F(ProjectLoadControllerTest, CreatingMakesTheFolderUnlessSomethingIsThere) {
    WelcomeTabController welcome(controller);
    const fs::path fresh = dir / "place" / "fresh";
    writeProject("existing");
    const std::string place = (dir / "place").string();
    // One answer per click: a new name, a name whose folder exists, and an empty result for a
    // closed window.
    accessories.newProjectAnswers = {{"fresh", place}, {"existing", place}, {}};
    ostrel_test::LogCapture log{ostrel::DEBUG};
    welcome.ClickCreateButton();
    EXPECT_TRUE(log.contains("Create Project"));
    EXPECT_TRUE(fs::is_directory(fresh / "circuit"));
    EXPECT_EQ(workspace.projects.count("fresh"), 1u);
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "fresh"}));

    welcome.ClickCreateButton(); // a folder of that name exists: not opened
    welcome.ClickCreateButton(); // window closed
    // The folder is a valid project, yet creating does not fall back to opening it.
    EXPECT_EQ(workspace.projects.count("existing"), 0u);
    EXPECT_THAT(configuredProjects(), testing::ElementsAre(fresh.string()));
    EXPECT_EQ(accessories.newProjectWindows, 3u);
    // A folder already there and a closed window are passed over in silence.
    EXPECT_TRUE(accessories.messages.empty());
}

TEST_F(ProjectLoadControllerTest, ANewProjectNameThatIsNotOneFolderNameIsRefusedBeforeAnythingIsMade) {
    controller.loadProjectFromUrl(writeProject("demo").string());
    const std::string place = (dir / "place").string();
    // Each entry breaks one rule: a path in place of a name, an empty name, a dot name, a
    // backslash, which some platforms would accept in a file name, an embedded zero character, a
    // missing parent, or a name already open.
    const std::vector<ProjectCreateWindowResult> refused = {
        {"../outside", place},
        {"a/b", place},
        {"", place},
        {"..", place},
        {".", place},
        {"a\\b", place},
        {std::string("a\0b", 3), place},
        {"fresh", ""},                          // no folder to make it in
        {"demo", (dir / "elsewhere").string()}, // an open project has that name
    };
    // Lists every path below dir, not just below place, so that a folder made by "../outside"
    // would be seen too. It compares names only, not file contents.
    const auto everything = [&] {
        std::set<std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
            entries.insert(entry.path().string());
        }
        return entries;
    };
    const std::set<std::string> onDisk = everything();
    const std::vector<std::string> listed = configuredProjects();
    const std::size_t rows = explorer.count("addProject");

    for (const ProjectCreateWindowResult& answer : refused) {
        SCOPED_TRACE("name \"" + answer.name + "\" in \"" + answer.parentFolder + "\"");
        const std::size_t messages = accessories.messages.size();
        accessories.newProjectAnswers = {answer};
        controller.createNewProjectWithDialog();
        ASSERT_EQ(accessories.messages.size(), messages + 1);
        const ostrel_test::ShownMessage& told = accessories.messages.back();
        EXPECT_EQ(told.kind, MessageKind::Error);
        // A raw zero character would cut the message short wherever it is handled as a C string.
        EXPECT_EQ(told.text.find('\0'), std::string::npos);
        // The empty name has nothing to quote, and the one with the zero character is shown in
        // escaped form, checked after the loop.
        if (!answer.name.empty() && answer.name.find('\0') == std::string::npos) {
            EXPECT_THAT(told.text, HasSubstr("\"" + answer.name + "\""));
        }
        EXPECT_EQ(everything(), onDisk);
        EXPECT_EQ(workspace.projects.size(), 1u);
        EXPECT_EQ(explorer.count("addProject"), rows);
        EXPECT_EQ(configuredProjects(), listed);
    }
    EXPECT_FALSE(fs::exists(dir / "outside"));
    // Index 6 is the seventh refused answer, the name with the zero character: the first load left
    // no message and each refusal adds one.
    EXPECT_THAT(accessories.messages[6].text, HasSubstr("\"a\\x00b\""));

    // The same place takes a plain name.
    accessories.newProjectAnswers = {{"fresh", place}};
    // Shows that the refusals came from the names and not from the place, and that they left
    // nothing behind that blocks a later creation.
    controller.createNewProjectWithDialog();
    EXPECT_TRUE(fs::is_directory(dir / "place" / "fresh" / "circuit"));
    EXPECT_EQ(workspace.projects.count("fresh"), 1u);
}

TEST_F(ProjectLoadControllerTest, RemovingClosesItsTabsShowsWelcomeAndKeepsTheFolder) {
    const fs::path folder = writeProject("demo");
    const fs::path other = writeProject("other");
    controller.loadProjectFromUrl(folder.string());
    controller.loadProjectFromUrl(other.string());
    // Visits the circuit and the project page so that both are cached, then ends on the other
    // project, so the removed project is not the one in sight.
    navigation.navigateToPath({"projects", "demo", "circuit", "main"});
    navigation.navigateToPath({"projects", "demo"});
    navigation.navigateToPath({"projects", "other"});
    ASSERT_TRUE(tabCache.contains({"projects", "demo", "circuit", "main"}));

    controller.removeProject({"projects", "demo"});
    EXPECT_EQ(workspace.projects.count("demo"), 1u); // 1 ms later
    // The removal was scheduled, not carried out in the call; this turn of the timer runs it.
    assets.advance(1);
    EXPECT_EQ(workspace.projects.count("demo"), 0u);
    EXPECT_FALSE(tabCache.contains({"projects", "demo"}));
    EXPECT_FALSE(tabCache.contains({"projects", "demo", "circuit", "main"}));
    EXPECT_TRUE(tabCache.contains({"projects", "other"}));
    // Welcome comes to the front even though a page of the other, still open project was showing.
    EXPECT_EQ(tabLayout.current(), factories.welcome.get());
    EXPECT_EQ(explorer.callsOf("removeNode").back().path, (Segments{"projects", "demo"}));
    // Removing closes the project and takes it off the list; its files stay on disk.
    EXPECT_TRUE(fs::exists(folder / "circuit" / "main.yml"));
    EXPECT_THAT(configuredProjects(), testing::ElementsAre(other.string()));

    // A project that is not open: logged, the rest still runs.
    ostrel_test::LogCapture log{ostrel::DEBUG};
    // The same project again, now closed. The message is logged when the scheduled part runs, so
    // the capture has to span the advance below.
    controller.removeProject({"projects", "demo"});
    assets.advance(1);
    EXPECT_TRUE(log.contains("Project not found in workspace: demo"));
}

TEST_F(ProjectLoadControllerTest, RenamingMovesTheFolderAndEverythingThatShowsIt) {
    const fs::path folder = writeProject("demo");
    const fs::path other = writeProject("other");
    controller.loadProjectFromUrl(folder.string());
    controller.loadProjectFromUrl(other.string());
    // Opens a tab under the old path, which the rename has to drop because that path stops
    // existing.
    navigation.navigateToPath({"projects", "demo", "circuit", "main"});

    controller.renameProject({"projects", "demo"}, "renamed");
    assets.advance(1);
    EXPECT_TRUE(fs::exists(dir / "place" / "renamed" / "circuit" / "main.yml"));
    EXPECT_FALSE(fs::exists(folder));
    // The explorer is told the old path together with the new name, so it can still find the node
    // to change.
    EXPECT_EQ(explorer.callsOf("renameNode").back().path, (Segments{"projects", "demo"}));
    EXPECT_EQ(explorer.callsOf("renameNode").back().text, "renamed");
    EXPECT_FALSE(tabCache.contains({"projects", "demo", "circuit", "main"}));
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "renamed"}));
    // The renamed folder goes to the end of the list: demo stood before other, and now comes after
    // it.
    EXPECT_THAT(configuredProjects(), testing::ElementsAre(other.string(), (dir / "place" / "renamed").string()));
}

TEST_F(ProjectLoadControllerTest, AUnitThatHasTheProjectLoadedFollowsItsRename) {
    controller.loadProjectFromUrl(writeProject("demo").string());
    controller.loadProjectFromUrl(writeProject("other").string());
    // Two units have the project loaded, so stopping at the first match would fail; one has
    // another project and one has none, and both must stay untouched.
    const std::vector<std::pair<std::string, std::string>> loaded = {
        {"SIM00001", "demo"}, {"SIM00002", "other"}, {"SIM00003", ""}, {"SIM00004", "demo"}};
    for (const auto& [serial, project] : loaded) {
        core.addDevice(serial, "unit " + serial).configuration.projectName = project;
    }
    // Collects the pairs in the same order as loaded, so the two vectors can be compared directly.
    auto loadedNow = [&] {
        std::vector<std::pair<std::string, std::string>> now;
        for (const auto& [serial, project] : loaded) {
            now.emplace_back(serial, deviceService.getDevice(serial).configuration.projectName);
        }
        return now;
    };

    // A refused rename leaves every unit where it was.
    controller.renameProject({"projects", "demo"}, "other");
    assets.advance(1);
    EXPECT_EQ(loadedNow(), loaded);

    controller.renameProject({"projects", "demo"}, "renamed");
    assets.advance(1);
    EXPECT_EQ(loadedNow(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"SIM00001", "renamed"}, {"SIM00002", "other"}, {"SIM00003", ""}, {"SIM00004", "renamed"}}));
}

TEST_F(ProjectLoadControllerTest, RefusedRenamesChangeNothing) {
    const fs::path folder = writeProject("demo");
    controller.loadProjectFromUrl(folder.string());
    controller.loadProjectFromUrl(writeProject("other").string());
    // A folder that exists on disk but is no open project, so a check against the workspace alone
    // would miss it.
    fs::create_directories(dir / "place" / "taken");
    const std::vector<std::string> before = configuredProjects();
    const std::size_t renames = explorer.count("renameNode");
    // In order: its own name, an open project, an existing folder, an empty name, the parent
    // folder, and a name with a separator.
    for (const std::string& name : {std::string("demo"), std::string("other"), std::string("taken"), std::string(""),
                                    std::string(".."), std::string("a/b")}) {
        SCOPED_TRACE(name);
        const std::size_t messages = accessories.messages.size();
        controller.renameProject({"projects", "demo"}, name);
        // Run before the checks, so that a rename wrongly scheduled would have done its damage by
        // now.
        assets.advance(1);
        EXPECT_TRUE(fs::exists(folder / "circuit" / "main.yml"));
        EXPECT_EQ(workspace.projects.count("demo"), 1u);
        EXPECT_EQ(explorer.count("renameNode"), renames);
        EXPECT_EQ(configuredProjects(), before);
        if (name == "demo") {
            EXPECT_EQ(accessories.messages.size(), messages); // its own name: nothing to tell
            continue;
        }
        // Each refusal is told once, naming the project and the name refused.
        ASSERT_EQ(accessories.messages.size(), messages + 1);
        EXPECT_EQ(accessories.messages.back().kind, MessageKind::Error);
        EXPECT_THAT(accessories.messages.back().text, HasSubstr("\"demo\""));
        // For the empty name this looks for a bare pair of quotes, so the message has to quote
        // even that.
        EXPECT_THAT(accessories.messages.back().text, HasSubstr("\"" + name + "\""));
    }
}

TEST_F(ProjectLoadControllerTest, DeferredWorkFindsTheControllerGone) {
    const fs::path folder = writeProject("demo");
    {
        // Shares the fixture's workspace but has its own lifetime. The last constructor argument,
        // the units, may be left out.
        ProjectLoadController shortLived{navigation, projectService, operations, appConfig,
                                         assets,     explorer,       accessories};
        shortLived.loadProjectFromUrl(folder.string());
        shortLived.removeProject({"projects", "demo"});
        // Removal and rename are both still scheduled when the block ends and the controller is
        // destroyed.
        shortLived.renameProject({"projects", "demo"}, "x");
    }
    // Well past the 1 ms delay, so both callbacks come due. They have to notice that their
    // controller is gone instead of using it.
    assets.advance(10);
    // Neither operation took effect: the project is still open under its old name and its folder
    // has not moved.
    EXPECT_EQ(workspace.projects.count("demo"), 1u);
    EXPECT_TRUE(fs::exists(folder));
}

} // namespace
