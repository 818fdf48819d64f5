// Other programs (version control, an editor, a sync tool) change, add and remove a project's files while the studio
// runs. A save never writes over a change it did not read, and the project's registry and spec follow the folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/files/FileLooks.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/Configuration.h"
#include "model/resources/Project.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProjectService.h"
#include "project/ResourceListChange.h"
#include "support/FileClock.h"
#include "support/LogCapture.h"
#include "support/LoopDisk.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Segments = std::vector<std::string>;
using ostrel_test::readFile;
using ostrel_test::writeFile;

class DocumentsFollowTheirFilesTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    DocumentsFollowTheirFilesTest() {
        projectService.resourceListChanges().addCallback(
            [this](const ResourceListChange& change) { told.push_back(change); });
    }

    DesignItem item(const std::string& type, const std::string& name) {
        auto made = circuitFactory.createItem(type);
        EXPECT_NE(made, nullptr) << type;
        DesignItem placed = made ? *made : DesignItem{};
        placed.attributes["Name"] = name;
        return placed;
    }

    std::string circuitBytes(const std::vector<DesignItem>& items, bool isMain = false) {
        Circuit circuit;
        circuit.is_main = isMain;
        for (const DesignItem& placed : items) {
            circuit.items[placed.attributes.at("Name")] = placed;
        }
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        return std::string(bytes.begin(), bytes.end());
    }

    fs::path loadDemo() {
        const fs::path folder = dir / "demo";
        writeFile(folder / "circuit" / "main.yml", circuitBytes({item("Resistor", "R1")}, true));
        writeFile(folder / "configuration" / "run.yml", "gain: '2'\n");
        EXPECT_TRUE(projectService.loadProject(folder.string()));
        return folder;
    }

    static Segments resource(const std::string& kind, const std::string& name) {
        return {"projects", "demo", kind, name};
    }

    std::unique_ptr<ResourceDTO> load(const Segments& path) {
        std::unique_ptr<ResourceDTO> loaded = projectService.loadResource(path);
        EXPECT_TRUE(loaded && loaded->resource) << path.back();
        return loaded;
    }

    ostrel_test::TempDir dir;
    std::vector<ResourceListChange> told;
};

} // namespace

// The document read, then the file changed by another program before the save: nothing is written over the change,
// whichever way the program wrote it, and the refusal says so. Read again, the same document saves, and each save
// says how it left the file, so that the next save of it goes through and a change after it is caught again.
TEST_F(DocumentsFollowTheirFilesTest, ASaveOfWhatWasReadBeforeAnotherProgramChangedTheFileWritesNothing) {
    const fs::path folder = loadDemo();
    const fs::path file = folder / "circuit" / "main.yml";
    const std::string theirs = circuitBytes({item("Resistor", "R1"), item("Capacitor", "C9")}, true);
    struct Case {
        const char* how;
        std::function<void()> change;
        const char* refusal;
    };
    for (const Case& c : std::vector<Case>{
             {"written in place", [&] { writeFile(file, theirs); }, "another program changed the file"},
             {"replaced by a rename",
              [&] {
                  writeFile(folder / "circuit" / ".main.yml.new", theirs);
                  fs::rename(folder / "circuit" / ".main.yml.new", file);
              },
              "another program changed the file"},
             {"written again with the same bytes", [&] { writeFile(file, readFile(file)); },
              "another program changed the file"},
             {"removed", [&] { fs::remove(file); }, "another program removed the file"},
         }) {
        SCOPED_TRACE(c.how);
        writeFile(file, circuitBytes({item("Resistor", "R1")}, true));
        std::unique_ptr<ResourceDTO> ours = load(resource("circuit", "main"));
        ASSERT_EQ(ours->readFrom.path, file.string());
        dynamic_cast<Circuit&>(*ours->resource).items.erase("R1");
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
        c.change();
        const std::string before = fs::exists(file) ? readFile(file) : std::string();

        std::string refusal;
        FileLooks::Look savedAs;
        ostrel_test::LogCapture quiet;
        EXPECT_FALSE(projectService.saveResource(resource("circuit", "main"), *ours, &refusal, &savedAs));
        EXPECT_EQ(refusal, "Cannot save " + file.string() + ": " + c.refusal +
                               " after it was read here. Nothing was written, so its change is kept.");
        EXPECT_TRUE(savedAs.path.empty());
        EXPECT_EQ(fs::exists(file) ? readFile(file) : std::string(), before);
        EXPECT_EQ(fs::exists(file), std::string(c.how) != "removed");
    }

    // Read again: saved, and the save says how it left the file.
    writeFile(file, theirs);
    std::unique_ptr<ResourceDTO> fresh = load(resource("circuit", "main"));
    dynamic_cast<Circuit&>(*fresh->resource).items.erase("C9");
    FileLooks::Look savedAs;
    ASSERT_TRUE(projectService.saveResource(resource("circuit", "main"), *fresh, nullptr, &savedAs));
    EXPECT_TRUE(savedAs.tellsSameAs(FileLooks::lookAt(file.string())));
    // The next save of the same document starts from what the last one left.
    fresh->readFrom = savedAs;
    dynamic_cast<Circuit&>(*fresh->resource).items.erase("R1");
    ASSERT_TRUE(projectService.saveResource(resource("circuit", "main"), *fresh, nullptr, &savedAs));
    EXPECT_TRUE(dynamic_cast<Circuit&>(*load(resource("circuit", "main"))->resource).items.empty());
    // A document that was not read from the file (made by the studio itself) is written as before.
    EXPECT_TRUE(projectService.saveResource(resource("circuit", "main"), ResourceDTO(std::make_shared<Circuit>())));
}

// The same guard for the documents of the signal tables: a configuration edited in a tab, rewritten meanwhile.
TEST_F(DocumentsFollowTheirFilesTest, AConfigurationRewrittenMeanwhileIsNotWrittenOver) {
    const fs::path folder = loadDemo();
    const fs::path file = folder / "configuration" / "run.yml";
    std::unique_ptr<ResourceDTO> ours = load(resource("configuration", "run"));
    dynamic_cast<Configuration&>(*ours->resource).signals["gain"] = "3";
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
    writeFile(file, "gain: '5'\noffset: '1'\n");
    ostrel_test::LogCapture quiet;
    EXPECT_FALSE(projectService.saveResource(resource("configuration", "run"), *ours));
    EXPECT_EQ(readFile(file), "gain: '5'\noffset: '1'\n");
}

// Files another program adds to the project's document folders, or takes away, come into its registry and leave it
// at the next look, each told once to whoever follows the project; a spec asked for meanwhile reads the circuit
// folder as it is, without waiting for that look. Logs come in through their recording only.
TEST_F(DocumentsFollowTheirFilesTest, TheRegistryAndTheSpecFollowWhatAnotherProgramAddsAndRemoves) {
    const fs::path folder = loadDemo();
    projectService.followFolders("demo");
    EXPECT_TRUE(told.empty()) << "nothing changed";
    ASSERT_EQ(projectService.getProjectSpec({"projects", "demo"})->circuits.count("filter"), 0u);

    writeFile(folder / "circuit" / "filter.yml", circuitBytes({item("Capacitor", "C1")}));
    writeFile(folder / "monitor" / "panel.yml", "widgets:\n  []\n");
    fs::remove(folder / "configuration" / "run.yml");
    writeFile(folder / "log" / "copied.oslog", "not read");
    // The spec sees the new circuit at once, as a Verify or a Build asks for it.
    const std::shared_ptr<const ProjectSpec> spec = projectService.getProjectSpec({"projects", "demo"});
    EXPECT_EQ(spec->circuits.count("filter"), 1u);
    EXPECT_TRUE(spec->matchesDisk());

    projectService.followFolders("demo");
    std::sort(told.begin(), told.end(),
              [](const ResourceListChange& a, const ResourceListChange& b) { return a.segments < b.segments; });
    EXPECT_EQ(told, (std::vector<ResourceListChange>{{resource("circuit", "filter"), true},
                                                     {resource("configuration", "run"), false},
                                                     {resource("monitor", "panel"), true}}));
    const ProjectDTO dto = projectService.getProject("demo");
    EXPECT_EQ(dto.resources.at("circuit"), (std::set<std::string>{"filter", "main"}));
    EXPECT_TRUE(dto.resources.at("configuration").empty());
    EXPECT_TRUE(dto.resources.at("log").empty());
    told.clear();
    projectService.followFolders("demo");
    EXPECT_TRUE(told.empty()) << "told twice";

    // A circuit removed: the cached spec no longer holds, and the next one lacks it.
    fs::remove(folder / "circuit" / "filter.yml");
    EXPECT_EQ(projectService.findProjectSpec({"projects", "demo"}), nullptr);
    EXPECT_EQ(projectService.getProjectSpec({"projects", "demo"})->circuits.count("filter"), 0u);
    projectService.followFolders("demo");
    EXPECT_EQ(told, (std::vector<ResourceListChange>{{resource("circuit", "filter"), false}}));

    // A folder gone with the project's is not listed, and what it held stays until it is back; a spec of the files
    // as they are is kept meanwhile, not read again and again.
    told.clear();
    fs::rename(folder, dir / "elsewhere");
    projectService.followFolders("demo");
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(projectService.getProject("demo").resources.at("circuit"), (std::set<std::string>{"main"}));
    ostrel_test::LogCapture quiet;
    const std::shared_ptr<const ProjectSpec> away = projectService.getProjectSpec({"projects", "demo"});
    EXPECT_TRUE(away->matchesDisk());
    EXPECT_EQ(projectService.findProjectSpec({"projects", "demo"}), away);
    EXPECT_FALSE(fs::exists(folder)) << "the folder was made again";
}

// On a disk whose file times count whole seconds (ext4 with 128-byte inodes, as FAT, exFAT and some servers), a file
// added to a folder within the second of its listing leaves the folder's status as it was: the folder is listed again
// all the same while its time lies within the disk's clock tick of its listing, and the file is found.
TEST_F(DocumentsFollowTheirFilesTest, AFileAddedWithinTheFolderClockTickOfItsListingIsFound) {
    ostrel_test::LoopDisk disk(std::uint64_t{64} << 20, {"-I", "128"});
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk with whole-second file times: " << disk.whyNot();
    }
    // Each try lists a fresh project and adds a circuit at once; one whose adding crossed into the next second (a busy
    // machine) moved the folder's time, and tells nothing: another is made.
    bool hidden = false;
    for (int attempt = 0; attempt < 20 && !hidden; ++attempt) {
        const std::string name = "tick" + std::to_string(attempt);
        const fs::path circuits = disk.folder() / name / "circuit";
        writeFile(circuits / "main.yml", circuitBytes({item("Resistor", "R1")}, true));
        // Just after the second turns, so that the listing and the adding fall within it.
        const auto turned = [] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            return now - std::chrono::duration_cast<std::chrono::seconds>(now) < std::chrono::milliseconds(100);
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!turned() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(projectService.loadProject((disk.folder() / name).string()));
        writeFile(circuits / "late.yml", circuitBytes({item("Capacitor", "C1")}));
        FileLooks::Look listed;
        {
            auto lock = projectService.lockRegistry();
            listed = workspace.projects.at(name)->listedFolders.at("circuit").look;
        }
        hidden = listed.tellsSameAs(FileLooks::lookAt(circuits.string()));
        if (!hidden) {
            projectService.closeProject(name);
            continue;
        }
        projectService.followFolders(name);
        EXPECT_EQ(told, (std::vector<ResourceListChange>{{{"projects", name, "circuit", "late"}, true}}));
        EXPECT_TRUE(projectService.resourceExists({"projects", name, "circuit", "late"}));
    }
    ASSERT_TRUE(hidden) << "no file could be added within the second of a listing";
}
