// The look a project page has taken beside the window every second: it shares the specs it is asked about, never a
// copy of their files, and tells whether the files the port use was counted from still tell what they told, and how
// the page's own build stands against the circuits it was made from.
#include "app/tabs/ProjectFilesLook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/resources/BuildLayout.h"
#include "support/FileClock.h"
#include "support/TempDir.h"

namespace project_files_look_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProjectFilesLookTest : public testing::Test {
protected:
    ProjectFilesLookTest() {
        for (const char* name : {"main", "filter"}) {
            ostrel_test::writeFile(circuit(name), "widgets: []\n");
            fs::last_write_time(circuit(name), fs::file_time_type::clock::now() - 2h);
        }
        ostrel_test::writeFile(build_layout::imagePath(folder().string()), "image");
        fs::last_write_time(build_layout::imagePath(folder().string()), fs::file_time_type::clock::now() - 1h);
    }

    fs::path folder() const { return dir / "demo"; }
    fs::path circuit(const std::string& name) const { return folder() / "circuit" / (name + ".yml"); }

    // A spec as read now: the circuit folder and every circuit looked at.
    std::shared_ptr<const ProjectSpec> readSpec() const {
        auto spec = std::make_shared<ProjectSpec>();
        spec->circuitFolder.add((folder() / "circuit").string());
        for (const char* name : {"filter", "main"}) {
            spec->circuitFiles.add(circuit(name).string());
        }
        return spec;
    }

    ProjectFilesLook::Asked asked(std::shared_ptr<const ProjectSpec> counted) const {
        return {"demo", folder().string(), std::move(counted), std::nullopt, nullptr};
    }

    ostrel_test::TempDir dir;
};

// What another program does to the counted files is told, and the answer names the very spec it compared, shared.
TEST_F(ProjectFilesLookTest, ALookTellsAChangeToTheCountedFilesAndNamesTheSpecItShared) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"a circuit written, its time set back",
         [this] {
             ostrel_test::writeFile(circuit("filter"), "widgets:\n  []\n");
             fs::last_write_time(circuit("filter"), fs::file_time_type::clock::now() - 2h);
         },
         true},
        {"a circuit added",
         [this] {
             ASSERT_TRUE(ostrel_test::awaitFileClockPast(folder() / "circuit"));
             ostrel_test::writeFile(circuit("added"), "widgets: []\n");
             fs::last_write_time(circuit("added"), fs::file_time_type::clock::now() - 2h);
         },
         true},
        {"a circuit removed", [this] { fs::remove(circuit("filter")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<const ProjectSpec> counted = readSpec();
        c.change();
        const ProjectFilesLook look = ProjectFilesLook::take(asked(counted));
        EXPECT_EQ(look.counted, counted);
        EXPECT_EQ(look.countedChanged, c.changed);
        EXPECT_FALSE(look.folderGone);
        EXPECT_TRUE(look.buildChecked);
        EXPECT_EQ(look.lastBuildState, 0);
        ostrel_test::writeFile(circuit("filter"), "widgets: []\n");
        fs::last_write_time(circuit("filter"), fs::file_time_type::clock::now() - 2h);
        fs::remove(circuit("added"));
    }

    // Nothing counted yet, or the folder gone: nothing compared.
    const ProjectFilesLook uncounted = ProjectFilesLook::take(asked(nullptr));
    EXPECT_EQ(uncounted.counted, nullptr);
    EXPECT_FALSE(uncounted.countedChanged);
    const std::shared_ptr<const ProjectSpec> counted = readSpec();
    fs::rename(folder(), dir / "moved");
    const ProjectFilesLook gone = ProjectFilesLook::take(asked(counted));
    EXPECT_TRUE(gone.folderGone);
    EXPECT_EQ(gone.counted, nullptr);
}

// The page's own build is up to date only while the circuits it was made from tell what they told: a circuit whose
// time is set back before the image (a copy that keeps times) makes it older all the same.
TEST_F(ProjectFilesLookTest, ThePagesOwnBuildIsOlderOnceACircuitItWasMadeFromChangesWhateverItsTime) {
    const std::shared_ptr<const ProjectSpec> built = readSpec();
    ProjectFilesLook::Asked question = asked(built);
    question.builtImage = FileLooks::lookAt(build_layout::imagePath(folder().string()));
    question.builtFrom = built;
    EXPECT_EQ(ProjectFilesLook::take(question).lastBuildState, 0);

    ostrel_test::writeFile(circuit("main"), "is_main: true\nwidgets: []\n");
    fs::last_write_time(circuit("main"), fs::file_time_type::clock::now() - 3h);
    EXPECT_EQ(ProjectFilesLook::take(question).lastBuildState, 1);
    // Another build's image, not the page's: the circuits' times alone tell.
    question.builtImage.reset();
    EXPECT_EQ(ProjectFilesLook::take(question).lastBuildState, 0);
}

} // namespace project_files_look_test
