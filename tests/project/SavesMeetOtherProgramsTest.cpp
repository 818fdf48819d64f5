// A save and another program's write at the same time, or within one tick of the disk's clock: nothing the other
// program wrote before the save's new file took the name is replaced, and nothing it wrote after is taken for the
// save's own. Each race is driven by the save's own steps, as the folder's watchers see them.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/resources/Configuration.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProjectService.h"
#include "support/FileEventWatch.h"
#include "support/HeldOpens.h"
#include "support/LogCapture.h"
#include "support/LoopDisk.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ostrel_test::readFile;
using ostrel_test::writeFile;

const std::vector<std::string> kRun{"projects", "demo", "configuration", "run"};
const std::string kOurs = "gain: '2'\n";
// What the other program writes: the same length as ours, or longer.
const std::string kSameLength = "gain: '5'\n";
const std::string kLonger = "gain: '5'\noffset: '1'\n";

std::string changedText(const fs::path& file, const char* what = "changed") {
    return "Cannot save " + file.string() + ": another program " + what +
           " the file after it was read here. Nothing was written, so its change is kept.";
}

class SavesMeetOtherProgramsTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    // The project "demo" in `root`, with a configuration holding kOurs.
    fs::path loadDemo(const fs::path& root) {
        const fs::path folder = root / "demo";
        writeFile(folder / "configuration" / "run.yml", kOurs);
        EXPECT_TRUE(projectService.loadProject(folder.string()));
        return folder / "configuration" / "run.yml";
    }

    std::unique_ptr<ResourceDTO> load() {
        std::unique_ptr<ResourceDTO> loaded = projectService.loadResource(kRun);
        EXPECT_TRUE(loaded && loaded->resource);
        return loaded;
    }

    static void edit(ResourceDTO& document, const std::string& gain) {
        dynamic_cast<Configuration&>(*document.resource).signals["gain"] = gain;
    }

    // The names in the file's folder other than its own: a save leaves none behind.
    static std::vector<std::string> besides(const fs::path& file) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
            if (entry.path().filename() != file.filename()) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    ostrel_test::TempDir dir;
};

// Another program writes the file while the save writes its new one: between the save's first look and its rename.
// The save's temporary file is held as it is made until the other program has done its write, so the write lands
// there every time. The save is refused, whatever the program did, and the file keeps what it left.
TEST_F(SavesMeetOtherProgramsTest, AWriteWhileTheSaveWritesItsNewFileIsKept) {
    const fs::path file = loadDemo(dir.path());
    struct Case {
        const char* how;
        std::function<void()> change;
        const char* what;
    };
    for (const Case& c : std::vector<Case>{
             {"written in place to the same length", [&] { writeFile(file, kSameLength); }, "changed"},
             {"written in place, longer", [&] { writeFile(file, kLonger); }, "changed"},
             {"replaced by a rename",
              [&] {
                  writeFile(file.parent_path() / "theirs.part", kLonger);
                  fs::rename(file.parent_path() / "theirs.part", file);
              },
              "changed"},
             {"removed", [&] { fs::remove(file); }, "removed"},
         }) {
        SCOPED_TRACE(c.how);
        writeFile(file, kOurs);
        std::unique_ptr<ResourceDTO> ours = load();
        edit(*ours, "3");
        ostrel_test::HeldOpens otherProgram(
            file.parent_path(), [](const std::string& name) { return name.rfind(".run.yml.tmp-", 0) == 0; }, c.change);
        if (!otherProgram.whyNot().empty()) {
            GTEST_SKIP() << otherProgram.whyNot();
        }
        std::string refusal;
        FileLooks::Look savedAs;
        ostrel_test::LogCapture quiet;
        EXPECT_FALSE(projectService.saveResource(kRun, *ours, &refusal, &savedAs));
        EXPECT_EQ(otherProgram.held(), 1) << "the save made no new file";
        EXPECT_EQ(refusal, changedText(file, c.what));
        EXPECT_TRUE(savedAs.path.empty());
        const bool removed = std::string(c.what) == "removed";
        EXPECT_EQ(fs::exists(file), !removed);
        if (!removed) {
            EXPECT_NE(readFile(file), kOurs) << "written over";
        }
        EXPECT_EQ(besides(file), std::vector<std::string>{});
    }
}

// Another program writes the file in place just after the save's rename, before anything else happens: the save tells
// the file as its own write left it, so that its next save, and the look of a tab that follows the file, find the other
// program's write. Driven by the rename as the folder's watch sees it, a few times over.
TEST_F(SavesMeetOtherProgramsTest, AWriteJustAfterTheSavesRenameIsNotTakenForTheSaves) {
    const fs::path file = loadDemo(dir.path());
    std::unique_ptr<ResourceDTO> ours = load();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        FileLooks::Look savedAs;
        {
            ostrel_test::FileEventWatch renames({file.parent_path()}, IN_MOVED_TO);
            std::thread otherProgram([&] {
                ASSERT_TRUE(renames.awaitName("run.yml", std::chrono::seconds(30)));
                writeFile(file, kLonger + "scale: '" + std::to_string(round) + "'\n");
            });
            edit(*ours, std::to_string(round + 10));
            ours->readFrom = ours->resource->origin;
            const bool saved = projectService.saveResource(kRun, *ours, nullptr, &savedAs);
            otherProgram.join();
            ASSERT_TRUE(saved);
        }
        const std::string theirs = readFile(file);
        ASSERT_NE(theirs.find("offset"), std::string::npos);
        EXPECT_FALSE(savedAs.stillHeld(FileLooks::lookAt(file.string()))) << "their write taken for the save's";

        edit(*ours, "99");
        ours->readFrom = savedAs;
        std::string refusal;
        ostrel_test::LogCapture quiet;
        EXPECT_FALSE(projectService.saveResource(kRun, *ours, &refusal));
        EXPECT_EQ(refusal, changedText(file));
        EXPECT_EQ(readFile(file), theirs);
        // Read again, as a tab shown anew reads it, for the next round.
        ours = load();
    }
}

// A document read from the file carries what it was read from, whoever saves it and however: a handle made anew for
// it (as a tab's save makes one) saves only while the file holds what was read or last saved, and a document the studio
// made itself is written as before.
TEST_F(SavesMeetOtherProgramsTest, ADocumentReadFromTheFileNeverSavesBlind) {
    const fs::path file = loadDemo(dir.path());
    std::shared_ptr<Resource> document = load()->resource;
    dynamic_cast<Configuration&>(*document).signals["gain"] = "3";
    ASSERT_TRUE(projectService.saveResource(kRun, ResourceDTO(document)));
    dynamic_cast<Configuration&>(*document).signals["gain"] = "4";
    ASSERT_TRUE(projectService.saveResource(kRun, ResourceDTO(document))) << "its own save taken for a change";
    const auto copy = std::make_shared<Configuration>(dynamic_cast<const Configuration&>(*document));

    writeFile(file, kLonger);
    std::string refusal;
    ostrel_test::LogCapture quiet;
    for (const std::shared_ptr<Resource>& stale : std::vector<std::shared_ptr<Resource>>{document, copy}) {
        EXPECT_FALSE(projectService.saveResource(kRun, ResourceDTO(stale), &refusal));
        EXPECT_EQ(refusal, changedText(file));
        EXPECT_EQ(readFile(file), kLonger);
    }

    auto made = std::make_shared<Configuration>();
    made->signals["gain"] = "7";
    EXPECT_TRUE(projectService.saveResource(kRun, ResourceDTO(made)));
    EXPECT_EQ(dynamic_cast<const Configuration&>(*load()->resource).signals.at("gain"), "7");
}

// On a disk whose file times count whole seconds, another program rewrites the file in place to the same length
// within the second of the document's read, and again within the second of its save: the file's status tells nothing
// new either time, and the save is refused all the same, the file keeping the other program's bytes.
TEST_F(SavesMeetOtherProgramsTest, ARewriteOfTheSameLengthWithinTheDisksSecondIsNotWrittenOver) {
    ostrel_test::LoopDisk disk(64 << 20, {"-I", "128"});
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const fs::path file = loadDemo(disk.folder());
    const auto statusOf = [&file] {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status;
    };
    ASSERT_EQ(statusOf().st_mtim.tv_nsec, 0) << "the disk keeps finer times than seconds";
    const auto sameStatus = [](const struct stat& a, const struct stat& b) {
        return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec;
    };
    // Rewrites the file to `theirs` in place; false when the disk's second ran out meanwhile (the round is tried
    // again).
    const auto rewriteUnseen = [&](const std::string& theirs) {
        const struct stat before = statusOf();
        writeFile(file, theirs);
        return sameStatus(before, statusOf());
    };
    ostrel_test::LogCapture quiet;

    // Within the second of the read.
    bool met = false;
    for (int attempt = 0; attempt < 20 && !met; ++attempt) {
        writeFile(file, kOurs);
        std::unique_ptr<ResourceDTO> ours = load();
        edit(*ours, "3");
        if (!rewriteUnseen(kSameLength)) {
            continue;
        }
        met = true;
        std::string refusal;
        EXPECT_FALSE(projectService.saveResource(kRun, *ours, &refusal));
        EXPECT_EQ(refusal, changedText(file));
        EXPECT_EQ(readFile(file), kSameLength);
    }
    EXPECT_TRUE(met) << "no rewrite landed within the second of the read";

    // Within the second of the save.
    met = false;
    for (int attempt = 0; attempt < 20 && !met; ++attempt) {
        writeFile(file, kOurs);
        std::unique_ptr<ResourceDTO> ours = load();
        edit(*ours, "4");
        FileLooks::Look savedAs;
        ASSERT_TRUE(projectService.saveResource(kRun, *ours, nullptr, &savedAs));
        ASSERT_EQ(dynamic_cast<const Configuration&>(*load()->resource).signals.at("gain"), "4");
        std::string theirs = readFile(file);
        theirs[theirs.rfind('4')] = '6';
        if (!rewriteUnseen(theirs)) {
            continue;
        }
        met = true;
        ASSERT_TRUE(savedAs.tellsSameAs(FileLooks::lookAt(file.string()))) << "the status told the rewrite after all";
        EXPECT_FALSE(savedAs.stillHeld(FileLooks::lookAt(file.string())));
        edit(*ours, "8");
        ours->readFrom = savedAs;
        std::string refusal;
        EXPECT_FALSE(projectService.saveResource(kRun, *ours, &refusal));
        EXPECT_EQ(refusal, changedText(file));
        EXPECT_EQ(readFile(file), theirs);
    }
    EXPECT_TRUE(met) << "no rewrite landed within the second of the save";
}

} // namespace
