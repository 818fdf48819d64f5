#include <gtest/gtest.h>

#include <memory>

#include "device/Device.h"
#include "project/Workspace.h"

TEST(Workspace, StartsEmpty) {
    Workspace workspace;
    EXPECT_TRUE(workspace.projects.empty());
    EXPECT_TRUE(workspace.devices.empty());
    EXPECT_EQ(workspace.getDevice("SIM00001"), nullptr);
}

TEST(Workspace, UnitsAreFoundByExactSerialNumber) {
    Workspace workspace;
    auto unit = std::make_unique<Device>();
    unit->serialNumber = "SIM00001";
    unit->name = "bench";
    Device* registered = unit.get();
    workspace.devices["SIM00001"] = std::move(unit);

    EXPECT_EQ(workspace.getDevice("SIM00001"), registered);
    EXPECT_EQ(workspace.getDevice("sim00001"), nullptr);
    EXPECT_EQ(workspace.getDevice("SIM0000"), nullptr);
    EXPECT_EQ(workspace.getDevice(""), nullptr);

    workspace.devices.erase("SIM00001");
    EXPECT_EQ(workspace.getDevice("SIM00001"), nullptr);
}

TEST(Workspace, ReplacingAProjectDestroysTheOldOne) {
    Workspace workspace;
    workspace.projects["demo"] = std::make_unique<Project>(ResourcePath({"projects", "demo"}, "/home/u", ""));
    auto record = std::make_unique<ProjectResource>();
    record->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/home/u", "yml");
    workspace.projects["demo"]->resources["circuit"]["main"] = std::move(record);

    workspace.projects["demo"] = std::make_unique<Project>(ResourcePath({"projects", "demo"}, "/work", ""));
    EXPECT_EQ(workspace.projects.size(), 1u);
    EXPECT_EQ(workspace.projects["demo"]->path.getUrl(), "/work/demo");
    EXPECT_TRUE(workspace.projects["demo"]->resources.empty());
}
