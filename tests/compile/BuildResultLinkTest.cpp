// A link planted in the project while the service builds cannot lead the build's result outside the project folder:
// nothing outside is written or made, the build fails, and its message names what was in the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "BuildFixture.h"
#include "HoldingRelay.h"

using ostrel_test::LocalBuildService;
using testing::HasSubstr;
using testing::StartsWith;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class BuildResultLinkTest : public ostrel_test::BuildFixture {
protected:
    // A project with a previous build, and beside it an outside folder with a file of its own.
    void freshFolders() {
        fs::remove_all(project);
        fs::remove_all(outside);
        ostrel_test::writeFile(project / "build" / "Ostrel.bin", "previous image");
        ostrel_test::writeFile(project / "build" / "interface.yml", "previous interface");
        ostrel_test::writeFile(outside / "marker.txt", "outside, not to be touched");
    }

    // Starts a build whose first status poll the relay holds: the service is building while the test acts.
    std::unique_ptr<CloudDesignImplementer> startHeld(ostrel_test::HoldingRelay& relay) {
        auto build = std::make_unique<CloudDesignImplementer>(
            std::make_shared<const ProjectSpec>(spec), [this](const std::string& name) { invalidated.push_back(name); },
            "https://127.0.0.1:" + std::to_string(relay.port()), LocalBuildService::token, "", service.caFile());
        build->start();
        ostrel_test::takeAnswer(*build);
        EXPECT_EQ(build->getStatus().state, 1) << build->getStatus().message;
        EXPECT_TRUE(relay.waitUntilHeld(30s));
        return build;
    }

    // Lets the held poll through once the service has finished, and takes in its answer.
    ImplementationStatus finish(CloudDesignImplementer& build, ostrel_test::HoldingRelay& relay) {
        service.advance(30s);
        relay.release();
        return consume(build);
    }

    fs::path outside = dir / "outside";
    std::vector<std::string> invalidated;
};

TEST_F(BuildResultLinkTest, ALinkPlantedWhileTheServiceBuildsLeadsNothingOutsideAndTheBuildSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& project, const fs::path& outside)> plant;
        std::string planted; // below the project folder
        std::string reason;  // what the message says about it
        bool buildKept;      // the previous build is still in place
    };
    const std::vector<Case> cases{
        {"the received archive's name links to an outside file",
         [](const fs::path& p, const fs::path& o) { fs::create_symlink(o / "marker.txt", p / "tmp" / "build.zip"); },
         "tmp/build.zip", "is a link to " + outside.string() + "/marker.txt", true},
        {"the received archive's name is a dangling link",
         [](const fs::path& p, const fs::path& o) { fs::create_symlink(o / "made.txt", p / "tmp" / "build.zip"); },
         "tmp/build.zip", "is a link to " + outside.string() + "/made.txt", true},
        {"the received archive's name is a hard link to an outside file",
         [](const fs::path& p, const fs::path& o) { fs::create_hard_link(o / "marker.txt", p / "tmp" / "build.zip"); },
         "tmp/build.zip", "is a hard link", true},
        {"the scratch folder leads outside",
         [](const fs::path& p, const fs::path& o) {
             fs::remove_all(p / "tmp");
             fs::create_directory_symlink(o, p / "tmp");
         },
         "tmp", "leads to " + outside.string() + ", outside the project folder", true},
        {"the unpacking folder leads outside",
         [](const fs::path& p, const fs::path& o) { fs::create_directory_symlink(o, p / "tmp" / "build.new"); },
         "tmp/build.new", "is a link to " + outside.string(), true},
        {"the previous build's place leads outside",
         [](const fs::path& p, const fs::path& o) { fs::create_directory_symlink(o, p / "tmp" / "build.old"); },
         "tmp/build.old", "is a link to " + outside.string(), true},
        {"the build folder leads outside",
         [](const fs::path& p, const fs::path& o) {
             fs::remove_all(p / "build");
             fs::create_directory_symlink(o, p / "build");
         },
         "build", "leads to " + outside.string() + ", outside the project folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshFolders();
        invalidated.clear();
        const std::map<std::string, std::string> outsideBefore = ostrel_test::entriesBelow(outside);
        // Connections: token check, submission, then the first poll, held.
        ostrel_test::HoldingRelay relay(service->port(), 3);
        auto build = startHeld(relay);
        c.plant(project, outside);

        testing::internal::CaptureStderr();
        const ImplementationStatus status = finish(*build, relay);
        testing::internal::GetCapturedStderr();

        EXPECT_EQ(status.state, 6);
        EXPECT_THAT(
            status.message,
            StartsWith("The service finished the build and its files were received, but the result was not kept: " +
                       (project / c.planted).string() + " "));
        EXPECT_THAT(status.message, HasSubstr(c.reason));
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        std::error_code gone;
        EXPECT_TRUE(fs::is_symlink(project / c.planted, gone) || fs::hard_link_count(project / c.planted, gone) == 2)
            << "what was planted is left for the user to see";
        if (c.buildKept) {
            EXPECT_EQ(ostrel_test::readFile(project / "build" / "Ostrel.bin"), "previous image");
            EXPECT_EQ(ostrel_test::readFile(project / "build" / "interface.yml"), "previous interface");
        }
        EXPECT_TRUE(invalidated.empty());
        EXPECT_TRUE(log.contains("Build result refused, previous build kept: "));
    }

    // Nothing planted: the same road ends with the result in the build folder.
    freshFolders();
    ostrel_test::HoldingRelay relay(service->port(), 3);
    auto build = startHeld(relay);
    const ImplementationStatus status = finish(*build, relay);
    EXPECT_EQ(status.state, 3) << status.message;
    EXPECT_NE(ostrel_test::readFile(project / "build" / "Ostrel.bin"), "previous image");
    EXPECT_FALSE(fs::exists(project / "tmp" / "build.old"));
    EXPECT_FALSE(fs::exists(project / "tmp" / "build.new"));
    EXPECT_EQ(invalidated, std::vector<std::string>{"demo"});
}

// A previous build folder that is a link within the project is replaced as before: the link goes, what it leads to
// stays.
TEST_F(BuildResultLinkTest, ABuildFolderLinkedWithinTheProjectIsReplacedAndItsTargetKept) {
    freshFolders();
    fs::rename(project / "build", project / "kept");
    fs::create_directory_symlink(project / "kept", project / "build");
    ostrel_test::HoldingRelay relay(service->port(), 3);
    auto build = startHeld(relay);
    const ImplementationStatus status = finish(*build, relay);
    EXPECT_EQ(status.state, 3) << status.message;
    EXPECT_FALSE(fs::is_symlink(project / "build"));
    EXPECT_NE(ostrel_test::readFile(project / "build" / "Ostrel.bin"), "previous image");
    EXPECT_EQ(ostrel_test::readFile(project / "kept" / "Ostrel.bin"), "previous image");
}

} // namespace

// The project folder is moved away while the service builds, and another folder, or a link to one, is left at its
// path. The build holds the folder it started in and writes only there; as that folder is not the project's any
// more, the result goes nowhere: neither into the folder now at the project's path (its own build folder untouched)
// nor into the moved one. The build fails and says where each folder is.
TEST_F(BuildResultLinkTest, AProjectFolderMovedWhileTheServiceBuildsGetsNothingAndNeitherDoesWhatTookItsPlace) {
    const fs::path moved = dir / "moved";
    const fs::path other = dir / "other";
    for (const bool leftALink : {true, false}) {
        SCOPED_TRACE(leftALink ? "a link to another folder at the project's path" : "another folder in its place");
        freshFolders();
        fs::remove_all(moved);
        fs::remove_all(other);
        ostrel_test::writeFile(other / "build" / "Ostrel.bin", "the other folder's own image");
        ostrel_test::writeFile(other / "build" / "marker.txt", "the other folder's own build");
        invalidated.clear();
        ostrel_test::HoldingRelay relay(service->port(), 3);
        auto build = startHeld(relay);
        ASSERT_TRUE(fs::exists(project / "tmp" / "netlist" / "netlist.yml")) << "the build has started";

        fs::rename(project, moved);
        fs::path atProjectPath = project;
        if (leftALink) {
            fs::create_directory_symlink(other, project);
            atProjectPath = other;
        } else {
            fs::rename(other, project);
        }
        const std::map<std::string, std::string> atPathBefore = ostrel_test::entriesBelow(atProjectPath);
        const std::map<std::string, std::string> movedBefore = ostrel_test::entriesBelow(moved);

        const ImplementationStatus status = finish(*build, relay);
        EXPECT_EQ(status.state, 6);
        EXPECT_EQ(status.progress, 0.0);
        EXPECT_THAT(status.message, StartsWith("The service finished the build and its files were received, but the "
                                               "result was not kept: the project folder " +
                                               project.string() + " is not the folder this build started in any more"));
        if (leftALink) {
            EXPECT_THAT(status.message, HasSubstr(": it now leads to " + other.string() + ". "));
        } else {
            EXPECT_THAT(status.message, testing::Not(HasSubstr("leads to")));
        }
        EXPECT_THAT(status.message, HasSubstr("; the one the build started in is now " + moved.string() + ". "));
        EXPECT_THAT(status.message, HasSubstr("Nothing was written to either"));
        EXPECT_EQ(ostrel_test::entriesBelow(atProjectPath), atPathBefore);
        EXPECT_EQ(ostrel_test::entriesBelow(moved), movedBefore);
        EXPECT_EQ(ostrel_test::readFile(moved / "build" / "Ostrel.bin"), "previous image");
        EXPECT_TRUE(invalidated.empty());
    }
}
