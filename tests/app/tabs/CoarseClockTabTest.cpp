// A circuit's tab on a disk whose file times count whole seconds (ext4 made with small inodes, as FAT, exFAT and some
// network servers keep them): another program's rewrite of the same length within the second of the tab's read, or
// of its save, leaves the file's status as it was, and the tab sees it all the same and never writes over it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/ControllerFixture.h"
#include "app/tabs/ResourceTabController.h"
#include "model/resources/Circuit.h"
#include "support/LoopDisk.h"

namespace {

namespace fs = std::filesystem;
using controller_fixture::kNotSaved;
using controller_fixture::kSaved;
using controller_fixture::saveNow;
using controller_fixture::Segments;

class CoarseClockTabTest : public controller_fixture::NavigationTest {
protected:
    void SetUp() override {
        if (!disk.whyNot().empty()) {
            GTEST_SKIP() << disk.whyNot();
        }
        const fs::path folder = disk.folder() / "demo";
        file = folder / "circuit" / "main.yml";
        writeGroundedResistor(file);
        ASSERT_TRUE(projectService.loadProject(folder.string()));
        ASSERT_EQ(statusOf().st_mtim.tv_nsec, 0) << "the disk keeps finer times than seconds";
    }

    struct stat statusOf() const {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status;
    }

    // Opens the circuit's tab as the user does, followed by a controller of its own, as the studio follows it.
    std::unique_ptr<ResourceTabController> openFollowed() {
        tabCache.removeByPrefix(path);
        navigation.navigateToPath(path);
        const ResourceDTO& read = *factories.resourceTabs.back()->resource;
        auto controller = std::make_unique<ResourceTabController>(projectService, navigation, accessories, saves);
        controller->followFile(read.segments, read.readFrom, assets);
        controller->tabShown(true);
        assets.advance(0);
        return controller;
    }

    // Another program renames the resistor in place, the file keeping its length; false when the disk's second ran out
    // meanwhile, so that the file's status tells the change (the round is tried again).
    bool renameResistorUnseen() {
        const struct stat before = statusOf();
        std::string bytes = ostrel_test::readFile(file);
        for (std::size_t at = 0; (at = bytes.find("R1", at)) != std::string::npos;) {
            bytes.replace(at, 2, "R7");
        }
        ostrel_test::writeFile(file, bytes);
        theirs = bytes;
        const struct stat after = statusOf();
        return before.st_ino == after.st_ino && before.st_size == after.st_size &&
               before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_ctim.tv_sec == after.st_ctim.tv_sec;
    }

    std::set<std::string> shownItems() {
        std::set<std::string> names;
        const auto* circuit = dynamic_cast<const Circuit*>(factories.resourceTabs.back()->resource->resource.get());
        for (const auto& [name, item] : circuit != nullptr ? circuit->items : Circuit().items) {
            names.insert(name);
        }
        return names;
    }

    ostrel_test::LoopDisk disk{64 << 20, {"-I", "128"}};
    const Segments path{"projects", "demo", "circuit", "main"};
    fs::path file;
    std::string theirs;
};

// Within the second of the tab's read: the tab's next look finds the rewrite, says so and shows the file as it is.
TEST_F(CoarseClockTabTest, ARewriteWithinTheSecondOfTheReadIsSeen) {
    bool met = false;
    for (int attempt = 0; attempt < 20 && !met; ++attempt) {
        writeGroundedResistor(file);
        std::unique_ptr<ResourceTabController> followed = openFollowed();
        const std::size_t tabs = factories.resourceTabs.size();
        if (!renameResistorUnseen()) {
            continue;
        }
        met = true;
        accessories.messages.clear();
        assets.advance(ResourceTabController::kFollowMilliseconds);
        ASSERT_EQ(factories.resourceTabs.size(), tabs + 1) << "the tab was not shown anew";
        EXPECT_EQ(shownItems(), (std::set<std::string>{"G1", "G2", "R7"}));
        ASSERT_EQ(accessories.messages.size(), 1u);
        EXPECT_EQ(accessories.messages[0].title, ResourceTabController::kChangedTitle);
        EXPECT_EQ(ostrel_test::readFile(file), theirs);
    }
    EXPECT_TRUE(met) << "no rewrite landed within the second of the read";
}

// Within the second of the tab's save: the next edit, saved before the tab looked again, is refused and the file keeps
// the other program's bytes; the tab shows them.
TEST_F(CoarseClockTabTest, ARewriteWithinTheSecondOfTheSaveIsNotWrittenOver) {
    bool met = false;
    for (int attempt = 0; attempt < 20 && !met; ++attempt) {
        writeGroundedResistor(file);
        std::unique_ptr<ResourceTabController> followed = openFollowed();
        auto edited =
            std::make_shared<Circuit>(dynamic_cast<const Circuit&>(*factories.resourceTabs.back()->resource->resource));
        edited->items.erase("G2");
        ASSERT_EQ(saveNow(*followed, path, edited), kSaved);
        if (!renameResistorUnseen()) {
            continue;
        }
        met = true;
        accessories.messages.clear();
        edited->items.erase("G1");
        EXPECT_EQ(saveNow(*followed, path, edited), kNotSaved);
        EXPECT_EQ(ostrel_test::readFile(file), theirs);
        ASSERT_EQ(accessories.messages.size(), 1u);
        EXPECT_EQ(accessories.messages[0].text,
                  "Cannot save " + file.string() +
                      ": another program changed the file after it was read here. Nothing was written, so its change "
                      "is kept. The tab now shows the file as it is: make the edit again there.");
        assets.advance(0);
        EXPECT_EQ(shownItems(), (std::set<std::string>{"G1", "R7"}));
    }
    EXPECT_TRUE(met) << "no rewrite landed within the second of the save";
}

} // namespace
