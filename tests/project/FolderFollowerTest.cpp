// The follower of a project's kind folders, apart from the project service: it is handed the registry it keeps (the
// lock, the open projects, the registering of a file), shares the names it last listed with its looks, and brings back
// only what came and went.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/files/FileLooks.h"
#include "model/resources/Project.h"
#include "model/resources/ProjectResource.h"
#include "project/FolderFollower.h"
#include "project/ResourceListChange.h"
#include "support/FileClock.h"
#include "support/TempDir.h"

namespace folder_follower_test {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

class FolderFollowerTest : public testing::Test {
protected:
    FolderFollowerTest() {
        follower.changes().addCallback([this](const ResourceListChange& change) { told.push_back(change); });
    }

    // A project record as its owner keeps it once it has listed the folders: every file registered, each folder's
    // look and names kept. `withinTick` says whether a folder is listed again even while its look tells the same.
    Project& open(const std::string& name, bool withinTick = false) {
        auto project = std::make_unique<Project>(ResourcePath({"projects", name}, dir.str(), ""));
        for (const char* kind : {"circuit", "log"}) {
            const fs::path folder = dir / name / kind;
            fs::create_directories(folder);
            auto names = std::make_shared<Names>();
            project->resources[kind];
            for (const auto& entry : fs::directory_iterator(folder)) {
                names->insert(entry.path().stem().string());
                project->resources[kind][entry.path().stem().string()] = std::make_unique<ProjectResource>();
            }
            project->listedFolders[kind] = {FileLooks::lookAt(folder.string()), names, withinTick};
        }
        Project& opened = *project;
        projects[name] = std::move(project);
        return opened;
    }

    void write(const std::string& file) { ostrel_test::writeFile(dir / file, "widgets: []\n"); }

    // The folder's clock moves past its last change: a change from now on gives it another look.
    void clockPast(const std::string& folder) { ASSERT_TRUE(ostrel_test::awaitFileClockPast(dir / folder)); }

    static Names namesOf(const Project& project, const std::string& kind) {
        Names names;
        for (const auto& [name, record] : project.resources.at(kind)) {
            names.insert(name);
        }
        return names;
    }

    ostrel_test::TempDir dir;
    std::recursive_mutex mutex;
    std::map<std::string, std::unique_ptr<Project>> projects;
    std::vector<std::string> registered;
    FolderFollower follower{{mutex,
                             [this](const std::string& name) {
                                 const auto found = projects.find(name);
                                 return found == projects.end() ? nullptr : found->second.get();
                             },
                             [this](Project& project, const std::string& kind, const std::string& name) {
                                 registered.push_back(kind + "/" + name);
                                 project.resources[kind][name] = std::make_unique<ProjectResource>();
                             }}};
    std::vector<ResourceListChange> told;
};

// What another program adds is registered through the hand-over and what it removes is dropped, each told once; a
// log folder is left to the recording that writes it.
TEST_F(FolderFollowerTest, WhatCameIsRegisteredThroughTheRegistryHandedOverAndWhatWentIsDroppedEachToldOnce) {
    write("demo/circuit/main.yml");
    write("demo/circuit/filter.yml");
    Project& demo = open("demo");
    ASSERT_NO_FATAL_FAILURE(clockPast("demo/circuit"));
    ASSERT_NO_FATAL_FAILURE(clockPast("demo/log"));
    write("demo/circuit/added.yml");
    fs::remove(dir / "demo/circuit/filter.yml");
    write("demo/log/recorded.oslog");

    follower.relist("demo");
    EXPECT_EQ(registered, (std::vector<std::string>{"circuit/added"}));
    EXPECT_EQ(namesOf(demo, "circuit"), (Names{"added", "main"}));
    EXPECT_EQ(*demo.listedFolders.at("circuit").names, (Names{"added", "main"}));
    EXPECT_TRUE(namesOf(demo, "log").empty());
    EXPECT_TRUE(told.empty()) << "told before announce";

    follower.announce();
    EXPECT_EQ(told, (std::vector<ResourceListChange>{{{"projects", "demo", "circuit", "added"}, true},
                                                     {{"projects", "demo", "circuit", "filter"}, false}}));
    told.clear();
    follower.relist("demo");
    follower.announce();
    EXPECT_TRUE(told.empty()) << "told twice";
    EXPECT_EQ(registered.size(), 1u);
}

// A round shares the names last listed rather than copying them, and a look brings back only what came and went: a
// folder listed again unchanged (within its clock tick) brings back the very names the round shared.
TEST_F(FolderFollowerTest, ARoundSharesTheNamesListedAndALookBringsBackOnlyWhatChanged) {
    write("demo/circuit/main.yml");
    write("demo/circuit/old.yml");
    Project& demo = open("demo", true);
    const std::optional<FolderFollower::Round> round = follower.roundOf("demo");
    ASSERT_TRUE(round);
    ASSERT_EQ(round->folders.size(), 1u) << "the log folder is not followed";
    EXPECT_EQ(round->folders[0].second.names.get(), demo.listedFolders.at("circuit").names.get());

    const std::vector<FolderFollower::Found> unchanged = FolderFollower::look(*round);
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_TRUE(unchanged[0].listed);
    EXPECT_TRUE(unchanged[0].came.empty());
    EXPECT_TRUE(unchanged[0].went.empty());
    EXPECT_EQ(unchanged[0].names.get(), round->folders[0].second.names.get());

    ASSERT_NO_FATAL_FAILURE(clockPast("demo/circuit"));
    write("demo/circuit/new.yml");
    fs::remove(dir / "demo/circuit/old.yml");
    const std::vector<FolderFollower::Found> changed = FolderFollower::look(*round);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].came, (std::vector<std::string>{"new"}));
    EXPECT_EQ(changed[0].went, (std::vector<std::string>{"old"}));
    EXPECT_EQ(*changed[0].names, (Names{"main", "new"}));
    EXPECT_EQ(*round->folders[0].second.names, (Names{"main", "old"})) << "the names shared were changed";
}

// What a look found is not applied over what happened meanwhile: another listing of the folder (even one whose look
// tells the same), the project opened again from another folder, or closed.
TEST_F(FolderFollowerTest, ALookIsNotAppliedOverAListingMadeMeanwhileNorToAProjectOpenedAgainOrClosed) {
    write("demo/circuit/main.yml");
    Project& demo = open("demo");
    const std::optional<FolderFollower::Round> round = follower.roundOf("demo");
    ASSERT_TRUE(round);
    ASSERT_NO_FATAL_FAILURE(clockPast("demo/circuit"));
    write("demo/circuit/added.yml");
    const std::vector<FolderFollower::Found> found = FolderFollower::look(*round);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].came, (std::vector<std::string>{"added"}));

    // Listed again by another thread, its look as it was: its names stand.
    const auto meanwhile = std::make_shared<const Names>(Names{"main", "added"});
    demo.listedFolders.at("circuit").names = meanwhile;
    follower.apply(*round, found);
    EXPECT_EQ(demo.listedFolders.at("circuit").names, meanwhile);

    // Opened again from another folder of the same name, then closed.
    auto elsewhere = std::make_unique<Project>(ResourcePath({"projects", "demo"}, (dir / "other").string(), ""));
    elsewhere->listedFolders = demo.listedFolders;
    projects["demo"] = std::move(elsewhere);
    follower.apply(*round, found);
    projects.clear();
    follower.apply(*round, found);
    EXPECT_FALSE(follower.roundOf("demo"));

    follower.announce();
    EXPECT_TRUE(registered.empty());
    EXPECT_TRUE(told.empty());
}

} // namespace folder_follower_test
