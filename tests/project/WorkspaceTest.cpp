/*
 * Checks that a workspace begins without projects and that putting a new project under a used key
 * leaves nothing of the former one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "project/Workspace.h"

TEST(Workspace, StartsEmpty) {
    Workspace workspace;
    EXPECT_TRUE(workspace.projects.empty());
}

TEST(Workspace, ReplacingAProjectDestroysTheOldOne) {
    Workspace workspace;
    workspace.projects["demo"] = std::make_unique<Project>(ResourcePath({"projects", "demo"}, "/home/u", ""));
    auto record = std::make_unique<ProjectResource>();
    record->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/home/u", "yml");
    workspace.projects["demo"]->resources["circuit"]["main"] = std::move(record);

    // The base moves from /home/u to /work, so the url tells the two projects apart, and the empty
    // resources show that "circuit" went with the first.
    workspace.projects["demo"] = std::make_unique<Project>(ResourcePath({"projects", "demo"}, "/work", ""));
    EXPECT_EQ(workspace.projects.size(), 1u);
    EXPECT_EQ(workspace.projects["demo"]->path.getUrl(), "/work/demo");
    EXPECT_TRUE(workspace.projects["demo"]->resources.empty());
}
