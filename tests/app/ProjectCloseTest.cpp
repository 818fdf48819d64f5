#include <gtest/gtest.h>

#include <filesystem>

#include "ControllerFixture.h"

namespace {

using ProjectCloseTest = controller_fixture::ServicesTest;

TEST_F(ProjectCloseTest, ClosingForgetsTheProjectAndItsSpecButKeepsTheFolder) {
    const std::filesystem::path folder = loadProject("demo");
    EXPECT_EQ(projectService.getProjectSpec({"projects", "demo"})->circuits.size(), 1u);

    EXPECT_TRUE(projectService.closeProject("demo"));
    EXPECT_EQ(workspace.projects.count("demo"), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder / "circuit" / "main.yml"));
    // No stale spec is handed out for the closed name.
    EXPECT_TRUE(projectService.getProjectSpec({"projects", "demo"})->circuits.empty());
    EXPECT_FALSE(projectService.closeProject("demo"));

    // Opened again, it is read from disk afresh.
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    EXPECT_EQ(projectService.getProjectSpec({"projects", "demo"})->circuits.size(), 1u);
}

} // namespace
