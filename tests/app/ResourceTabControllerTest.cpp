/*
 * Checks that a save goes to the path the document was opened from, even when the caller names
 * another, and that browsing shows a tab only for a registered resource. The fixture puts a second
 * circuit beside "main", so a misdirected save would show up in that file. Saves are judged by
 * files and specs read again, browsing by the number of tabs the layout has shown.
 */
#include "app/ResourceTabController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ControllerFixture.h"
#include "model/resources/Circuit.h"

namespace fs = std::filesystem;
using controller_fixture::Segments;

namespace {

class ResourceTabControllerTest : public controller_fixture::NavigationTest {
protected:
    void SetUp() override {
        folder = loadProject("demo");
        writeGroundedResistor(folder / "circuit" / "other.yml");
        // Loaded a second time because other.yml was written after the first load.
        ASSERT_TRUE(projectService.loadProject(folder.string()));
    }

    fs::path folder;
    ResourceTabController controller{projectService, navigation};
};

TEST_F(ResourceTabControllerTest, SavesTheDocumentUnderItsOwnPath) {
    std::unique_ptr<ResourceDTO> opened = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(opened && opened->resource);
    // A reference into the opened document, so the erase below changes what is saved; a resource
    // of another type throws std::bad_cast.
    auto& circuit = dynamic_cast<Circuit&>(*opened->resource);
    circuit.items.erase("R1");
    const std::string otherBefore = ostrel_test::readFile(folder / "circuit" / "other.yml");

    // The mismatch is deliberate: the document came from "main", the path says "other".
    controller.saveResource({"projects", "demo", "circuit", "other"}, opened->resource);

    EXPECT_EQ(ostrel_test::readFile(folder / "circuit" / "other.yml"), otherBefore);
    // Loaded anew, since `opened` lost R1 in memory whether or not the save worked.
    std::unique_ptr<ResourceDTO> reread = projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(reread && reread->resource);
    EXPECT_EQ(dynamic_cast<Circuit&>(*reread->resource).items.count("R1"), 0u);
    // The project's spec is read again after a save.
    EXPECT_EQ(controller.getProjectSpec({"projects", "demo"}).circuits.at("main").items.count("R1"), 0u);

    // No document: nothing is written.
    controller.saveResource({"projects", "demo", "circuit", "main"}, nullptr);
    EXPECT_EQ(ostrel_test::readFile(folder / "circuit" / "other.yml"), otherBefore);
}

TEST_F(ResourceTabControllerTest, BrowsesOnlyToRegisteredResources) {
    controller.browseToResource({"projects", "demo", "circuit", "other"});
    EXPECT_EQ(navigation.getCurrentPath(), (Segments{"projects", "demo", "circuit", "other"}));
    const std::size_t shown = tabLayout.shown.size();

    resourceLoad.removeResource({"projects", "demo", "circuit", "main"});
    // Lets the removal's own tab change happen before the new baseline is counted, or it would be
    // blamed on the browsing below.
    assets.advance(1);
    const std::size_t afterRemoval = tabLayout.shown.size();
    ASSERT_GT(afterRemoval, shown);
    // In turn: a circuit just removed, a path that stops at the project, an unregistered resource
    // and an empty path.
    for (const Segments& path : {Segments{"projects", "demo", "circuit", "main"}, Segments{"projects", "demo"},
                                 Segments{"projects", "demo", "build", "x"}, Segments{}}) {
        controller.browseToResource(path);
    }
    EXPECT_EQ(tabLayout.shown.size(), afterRemoval);
}

} // namespace
