// A build works inside its project's folder and nowhere else: a spec that names no folder (an empty spec, the spec
// of a project that is not open) or one that is gone is refused, with the reason, before anything is made, deleted
// or sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CircuitFixture.h"
#include "compile/service/CloudDesignImplementer.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "support/BuildPollThreads.h"
#include "support/LocalBuildService.h"
#include "support/LogCapture.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

using build_service::RequestKind;
using ostrel_test::LocalBuildService;
using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

class BuildProjectFolderTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    BuildProjectFolderTest() {
        ostrel_test::writeFile(outside / "marker.txt", "still here");
        Circuit circuit;
        circuit_fixture::add(circuit, circuit_fixture::item("Resistor", "R1", 10, 0));
        circuit_fixture::add(circuit, circuit_fixture::item("Ground", "G1", 0, 5));
        circuit_fixture::add(circuit, circuit_fixture::item("Ground", "G2", 20, 5));
        const std::vector<char> text = StudioCircuitSerializer().serialize(circuit);
        ostrel_test::writeFile(folder / "circuit" / "main.yml", std::string(text.begin(), text.end()));
        EXPECT_TRUE(projectService.loadProject(folder.string()));
    }

    std::unique_ptr<CloudDesignImplementer> make(std::shared_ptr<const ProjectSpec> spec) {
        return std::make_unique<CloudDesignImplementer>(std::move(spec), nullptr, service.url(),
                                                        LocalBuildService::token, "", service.caFile());
    }

    void expectOutsideUntouched() {
        EXPECT_EQ(ostrel_test::readFile(outside / "marker.txt"), "still here");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    }

    ostrel_test::LogCapture log{ostrel::DEBUG};
    LocalBuildService service;
    // Both inside the system's folder for temporary files, where a build without a folder would clear up.
    ostrel_test::TempDir dir;
    fs::path outside = dir / "outside";
    fs::path folder = dir / "demo";
};

TEST_F(BuildProjectFolderTest, ABuildWithoutAProjectFolderIsRefusedBeforeItTouchesAnything) {
    const std::string noFolder = "the build names no project folder to work in";

    // First where nothing could be deleted anyway (the service does not answer): a build that got past the folder
    // check here would clear the system's temporary folder below.
    service->setNoAnswer({RequestKind::Check});
    auto unanswered = make(std::make_shared<const ProjectSpec>());
    unanswered->start();
    ostrel_test::takeAnswer(*unanswered);
    ASSERT_EQ(unanswered->getStatus().state, 6);
    ASSERT_THAT(unanswered->getStatus().message, HasSubstr(noFolder));
    service->setNoAnswer({});
    ASSERT_TRUE(service->requests().empty());

    const std::shared_ptr<const ProjectSpec> read = projectService.getProjectSpec({"projects", "demo"});
    ASSERT_EQ(read->projectUrl, folder.string());
    struct Case {
        const char* name;
        std::shared_ptr<const ProjectSpec> spec;
        std::function<void()> before;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"an empty spec", std::make_shared<const ProjectSpec>(), nullptr, noFolder},
        {"the spec of a project that is not open", projectService.getProjectSpec({"projects", "elsewhere"}), nullptr,
         noFolder},
        {"the spec of a project whose folder was removed", read, [this] { fs::remove_all(folder); },
         "the project folder " + folder.string() + " does not exist any more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            c.before();
        }
        auto build = make(c.spec);
        build->start();
        ostrel_test::takeAnswer(*build);
        const ImplementationStatus status = build->getStatus();
        EXPECT_EQ(status.state, 6);
        EXPECT_THAT(status.message, HasSubstr("Nothing was built"));
        EXPECT_THAT(status.message, HasSubstr(c.reason));
        EXPECT_FALSE(build->isPollOutstanding());
        // Nothing was deleted, made or sent; a folder that had gone was not made again.
        expectOutsideUntouched();
        EXPECT_TRUE(service->requests().empty());
        EXPECT_TRUE(log.contains("Build refused: "));
    }
    EXPECT_FALSE(fs::exists(folder));
}

// A scratch folder in the project that leads elsewhere through a link is not used: the build would fill the folder
// it leads to.
TEST_F(BuildProjectFolderTest, AScratchFolderThatLeadsOutOfTheProjectIsNotUsed) {
    fs::create_directory_symlink(outside, folder / "tmp");
    auto build = make(projectService.getProjectSpec({"projects", "demo"}));
    build->start();
    ostrel_test::takeAnswer(*build);
    const ImplementationStatus status = build->getStatus();
    EXPECT_EQ(status.state, 6);
    EXPECT_THAT(status.message, HasSubstr("lies outside the project folder " + folder.string()));
    expectOutsideUntouched();
    EXPECT_TRUE(fs::is_symlink(folder / "tmp"));
    EXPECT_FALSE(build->isPollOutstanding());
}

} // namespace
