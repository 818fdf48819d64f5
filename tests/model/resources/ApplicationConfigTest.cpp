/*
 * Checks that removing a project goes by the folder a path leads to, not by its spelling, and
 * drops every entry that leads there. Entries for folders that don't exist must be compared too,
 * without stopping the removal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/resources/ApplicationConfig.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(ApplicationConfig, DefaultsAreEmpty) {
    const ApplicationConfig config;
    EXPECT_TRUE(config.projects.empty());
    EXPECT_TRUE(config.deviceNames.empty());
    EXPECT_TRUE(config.tokenId.empty());
    EXPECT_FALSE(config.darkMode);
    EXPECT_TRUE(config.path.segments.empty());
}

TEST(ApplicationConfig, RemoveProjectMatchesTheFolderHoweverSpelled) {
    ostrel_test::TempDir dir;
    const fs::path demo = dir / "demo";
    const fs::path other = dir / "other";
    fs::create_directories(demo);
    fs::create_directories(other);
    // Gives demo a second name that no tidying of the text could match; the link has to be
    // followed on disk.
    fs::create_directory_symlink(demo, dir / "link");

    const std::vector<std::string> spellings = {
        demo.string() + "/",
        (dir / "link").string(),
        (dir / "other" / ".." / "demo").string(),
        fs::relative(demo, fs::current_path()).string(),
    };
    for (const std::string& spelling : spellings) {
        // Each spelling needs a full list, since removal changes it. Four of the five entries that
        // are not other or missing folders would be too many: only three lead to demo, and all
        // three must go.
        ApplicationConfig config;
        config.projects = {demo.string(), other.string(), demo.string() + "/", (dir / "link").string(), "/nowhere/x"};
        config.removeProject(spelling);
        EXPECT_EQ(config.projects, (std::vector<std::string>{other.string(), "/nowhere/x"})) << spelling;
    }
}

TEST(ApplicationConfig, RemoveProjectOfAVanishedFolder) {
    ostrel_test::TempDir dir;
    // This folder is never created, so nothing on disk identifies it; a trailing slash and
    // kept/../gone must still be matched to it.
    const fs::path gone = dir / "gone";
    const fs::path kept = dir / "kept";
    fs::create_directories(kept);

    ApplicationConfig config;
    config.projects = {kept.string(), gone.string(), gone.string() + "/", (dir / "kept" / ".." / "gone").string()};
    config.removeProject(gone.string());
    EXPECT_EQ(config.projects, std::vector<std::string>{kept.string()});

    // An empty path matches no entry.
    config.removeProject("");
    EXPECT_EQ(config.projects, std::vector<std::string>{kept.string()});
}
