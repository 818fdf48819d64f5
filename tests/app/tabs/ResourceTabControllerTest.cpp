#include "app/tabs/ResourceTabController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/ControllerFixture.h"
#include "model/resources/Circuit.h"

namespace fs = std::filesystem;
using controller_fixture::Segments;
using testing::HasSubstr;

namespace {

// Every path under the folder, so that a test sees nothing was added or removed.
std::set<std::string> entriesUnder(const fs::path& folder) {
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        entries.insert(entry.path().string());
    }
    return entries;
}

class ResourceTabControllerTest : public controller_fixture::NavigationTest {
protected:
    void SetUp() override {
        folder = loadProject("demo");
        writeGroundedResistor(folder / "circuit" / "other.yml");
        ASSERT_TRUE(projectService.loadProject(folder.string()));
    }

    fs::path folder;
    ResourceTabController controller{projectService, navigation, accessories};
};

TEST_F(ResourceTabControllerTest, SavesTheDocumentUnderItsOwnPath) {
    std::unique_ptr<ResourceDTO> opened = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(opened && opened->resource);
    auto& circuit = dynamic_cast<Circuit&>(*opened->resource);
    circuit.items.erase("R1");
    const std::string otherBefore = ostrel_test::readFile(folder / "circuit" / "other.yml");

    EXPECT_TRUE(controller.saveResource({"projects", "demo", "circuit", "other"}, opened->resource));
    EXPECT_TRUE(accessories.messages.empty());

    EXPECT_EQ(ostrel_test::readFile(folder / "circuit" / "other.yml"), otherBefore);
    std::unique_ptr<ResourceDTO> reread = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(reread && reread->resource);
    EXPECT_EQ(dynamic_cast<Circuit&>(*reread->resource).items.count("R1"), 0u);
    // The project's spec is read again after a save.
    EXPECT_EQ(controller.getProjectSpec({"projects", "demo"})->circuits.at("main")->items.count("R1"), 0u);

    // No document: nothing is written, and the user is told.
    EXPECT_FALSE(controller.saveResource({"projects", "demo", "circuit", "main"}, nullptr));
    EXPECT_EQ(ostrel_test::readFile(folder / "circuit" / "other.yml"), otherBefore);
    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].kind, MessageKind::Error);
    EXPECT_THAT(accessories.messages[0].text, HasSubstr("\"main\""));
}

TEST_F(ResourceTabControllerTest, AFailedWriteIsToldOnceAndChangesNothingOnDisk) {
    std::unique_ptr<ResourceDTO> opened = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(opened && opened->resource);
    dynamic_cast<Circuit&>(*opened->resource).items.erase("R1");
    // The circuit folder becomes a plain file: the document's file cannot be written, even by root.
    fs::rename(folder / "circuit", folder / "circuits-aside");
    ostrel_test::writeFile(folder / "circuit", "in the way\n");
    const std::string mainBefore = ostrel_test::readFile(folder / "circuits-aside" / "main.yml");
    const std::set<std::string> entriesBefore = entriesUnder(folder);

    EXPECT_FALSE(controller.saveResource({"projects", "demo", "circuit", "main"}, opened->resource));

    ASSERT_EQ(accessories.messages.size(), 1u);
    EXPECT_EQ(accessories.messages[0].kind, MessageKind::Error);
    EXPECT_THAT(accessories.messages[0].text, HasSubstr((folder / "circuit" / "main.yml").string()));
    EXPECT_EQ(ostrel_test::readFile(folder / "circuit"), "in the way\n");
    EXPECT_EQ(ostrel_test::readFile(folder / "circuits-aside" / "main.yml"), mainBefore);
    EXPECT_EQ(entriesUnder(folder), entriesBefore);

    // Once the folder is back, the same document saves.
    fs::remove(folder / "circuit");
    fs::rename(folder / "circuits-aside", folder / "circuit");
    EXPECT_TRUE(controller.saveResource({"projects", "demo", "circuit", "main"}, opened->resource));
    EXPECT_EQ(accessories.messages.size(), 1u);
}

TEST_F(ResourceTabControllerTest, BrowsesOnlyToRegisteredResources) {
    controller.browseToResource({"projects", "demo", "circuit", "other"});
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit", "other"}));
    const std::size_t shown = tabLayout.shown.size();

    resourceLoad.removeResource({"projects", "demo", "circuit", "main"});
    assets.advance(1);
    const std::size_t afterRemoval = tabLayout.shown.size();
    ASSERT_GT(afterRemoval, shown);
    for (const Segments& path : {Segments{"projects", "demo", "circuit", "main"}, Segments{"projects", "demo"},
                                 Segments{"projects", "demo", "build", "x"}, Segments{}}) {
        controller.browseToResource(path);
    }
    EXPECT_EQ(tabLayout.shown.size(), afterRemoval);
}

} // namespace
