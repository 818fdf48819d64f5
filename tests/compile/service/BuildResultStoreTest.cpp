// A received result that the system cannot store (no descriptor left, at whatever step of unpacking and swapping it
// in) is kept nowhere with the system's reason, and the project's build folder is the previous build or the new one,
// whole, never a mix; what a failed attempt left in the scratch folder does not stop the next one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "ZipArchive.h"
#include "compile/DescriptorLimit.h"
#include "compile/service/BuildFolders.h"
#include "compile/service/BuildResultStore.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using testing::HasSubstr;
using testing::StartsWith;
namespace fs = std::filesystem;

namespace {

TEST(BuildResultStoreTest, AResultTheSystemCannotStoreAtAnyStepLeavesThePreviousBuildWholeAndGivesTheSystemsReason) {
    if (ostrel_test::checkersNeedDescriptors) {
        GTEST_SKIP() << "the checkers take sound objects for broken ones with fewer than two descriptors left";
    }
    ostrel_test::LogCapture log{ostrel::DEBUG};
    ostrel_test::TempDir dir;
    const fs::path project = dir / "demo";
    ostrel_test::writeFile(project / "build" / "Ostrel.bin", "previous image");
    ostrel_test::writeFile(project / "build" / "interface.yml", "previous interface");
    BuildFolders folders(project.string());
    folders.project(); // held from the build's start, as a build holds it
    BuildResultStore store(folders);
    const std::string payload =
        build_service::ZipArchive::write({{"Ostrel.bin", "new image"}, {"interface.yml", "new interface"}});
    const std::string noDescriptor = std::string(": ") + std::strerror(EMFILE) + ".";

    // One more descriptor each time, until there are enough to keep the result.
    int refused = 0;
    bool kept = false;
    for (int spare = 0; spare <= 32; ++spare) {
        SCOPED_TRACE("descriptors left: " + std::to_string(spare));
        BuildResultStore::Outcome outcome;
        {
            ostrel_test::DescriptorLimit limit(spare);
            outcome = store.store(payload);
        }
        kept = outcome.kept;
        if (kept) {
            EXPECT_EQ(outcome.reason, "");
            EXPECT_EQ(ostrel_test::readFile(project / "build" / "Ostrel.bin"), "new image");
            EXPECT_EQ(ostrel_test::readFile(project / "build" / "interface.yml"), "new interface");
            break;
        }
        ++refused;
        EXPECT_FALSE(outcome.archiveRefused) << "the archive is sound";
        EXPECT_THAT(outcome.reason,
                    StartsWith(std::string(BuildResultStore::resultNotKept) + "the result could not be stored: "));
        EXPECT_THAT(outcome.reason, HasSubstr(noDescriptor));
        EXPECT_EQ(ostrel_test::readFile(project / "build" / "Ostrel.bin"), "previous image");
        EXPECT_EQ(ostrel_test::readFile(project / "build" / "interface.yml"), "previous interface");
    }
    EXPECT_TRUE(kept) << "kept once descriptors are left";
    EXPECT_GE(refused, 2) << "refused at several steps on the way";

    // Whatever the attempts left on the way is cleared by the next result, which is kept whole.
    const std::string next =
        build_service::ZipArchive::write({{"Ostrel.bin", "next image"}, {"interface.yml", "next interface"}});
    EXPECT_TRUE(store.store(next).kept);
    EXPECT_EQ(ostrel_test::entriesBelow(project / "build"),
              (std::map<std::string, std::string>{{"Ostrel.bin", "next image"}, {"interface.yml", "next interface"}}));
    EXPECT_FALSE(fs::exists(project / "tmp" / "build.new"));
    EXPECT_FALSE(fs::exists(project / "tmp" / "build.old"));
}

} // namespace
