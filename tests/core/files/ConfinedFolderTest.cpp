/*
 * Runs ConfinedFolder on a real temporary directory with two sibling folders: one it is opened on,
 * and one beside it that must come out of the tests unchanged. Several tests share a table of
 * things planted at a name. For each entry they plant it, take a snapshot of the entries, make the
 * call, then expect a Refused error naming the path and the reason, with the snapshots still
 * equal. The tests that open or replace a file run the refused calls under a guard, because
 * opening a pipe can block. The rest cover failed writes, clean-up, sub-folders and moves between
 * folders.
 */
#include "core/files/ConfinedFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "support/PipeBound.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// The folder under test starts empty while the one beside it already holds files, so a test can
// compare all of what is inside with an exact set of entries.
class ConfinedFolderTest : public testing::Test {
protected:
    ConfinedFolderTest() {
        ostrel_test::writeFile(outside / "marker.txt", "outside");
        ostrel_test::writeFile(outside / "deeper" / "kept.txt", "outside too");
        fs::create_directories(inside);
    }

    // Must stay declared before the two paths: members are initialised in declaration order, and
    // both paths are built from this one before the constructor body writes any file.
    ostrel_test::TempDir dir;
    fs::path inside = dir / "inside";
    fs::path outside = dir / "outside";
};

// What someone may put at a name before the folder writes there.
struct Planted {
    const char* what;
    // Called with the full path to occupy and the neighbouring folder to point at; the path must
    // be free, since creating a link, pipe or folder fails on a taken name.
    std::function<void(const fs::path& at, const fs::path& outside)> plant;
    // A fragment expected in the refusal's message. For links it stops after "to ", so the target
    // need not be spelled out.
    const char* reason;
};

// The order matters: the replacement test erases the entry at index 3, the hard link, by position.
// A new entry belongs at the end, or that index has to move with it.
std::vector<Planted> plantedThings() {
    return {
        {"a link to an outside file",
         [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "marker.txt", at); }, "is a link to "},
        {"a dangling link", [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "made.txt", at); },
         "is a link to "},
        {"a link to an outside folder",
         [](const fs::path& at, const fs::path& o) { fs::create_directory_symlink(o / "deeper", at); },
         "is a link to "},
        {"a hard link to an outside file",
         [](const fs::path& at, const fs::path& o) { fs::create_hard_link(o / "marker.txt", at); }, "is a hard link"},
        {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is not a plain file"},
    };
}

TEST_F(ConfinedFolderTest, NothingIsWrittenThroughOrOverWhatIsInTheWay) {
    // A plain file and a folder are added here only, because creating a file refuses every
    // occupied name, while other calls may replace or remove those two.
    std::vector<Planted> cases = plantedThings();
    cases.push_back(
        {"a file", [](const fs::path& at, const fs::path&) { ostrel_test::writeFile(at, "earlier"); }, "is a file"});
    cases.push_back({"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "is a folder"});
    const ConfinedFolder folder(inside.string());
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous round planted. A link is removed itself, not its target, and a
        // missing name in the first round is no error.
        fs::remove_all(inside / "result.zip");
        c.plant(inside / "result.zip", outside);
        // Taken after planting, so the planted entry is part of the expected state and a refusal
        // that removed it would show up as a difference.
        const auto outsideBefore = ostrel_test::entriesBelow(outside);
        const auto insideBefore = ostrel_test::entriesBelow(inside);
        try {
            folder.createFile("result.zip", "the result");
            ADD_FAILURE() << "written";
        } catch (const ConfinedFolder::Refused& refused) {
            // The space after the path makes sure the message names exactly this entry and not a
            // longer name beginning with it.
            EXPECT_THAT(refused.what(), HasSubstr((inside / "result.zip").string() + " "));
            EXPECT_THAT(refused.what(), HasSubstr(c.reason));
        }
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        EXPECT_EQ(ostrel_test::entriesBelow(inside), insideBefore);
        // Making a folder is refused for the same names, even where a folder already stands there.
        EXPECT_THROW(folder.createFolder("result.zip"), ConfinedFolder::Refused);
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
    }
    // With the last planted folder gone, the same call succeeds, which shows that the refusals
    // came from what stood at the name.
    fs::remove_all(inside / "result.zip");
    folder.createFile("result.zip", "the result");
    EXPECT_EQ(ostrel_test::readFile(inside / "result.zip"), "the result");
}

// A file opened to be written over time (a recording): made new, or a plain file already there emptied when that is
// allowed; never a link, a pipe (whose opening would wait for a reader) or anything else planted at its name.
TEST_F(ConfinedFolderTest, AFileOpenedForWritingIsNeverReachedThroughWhatWasPlanted) {
    const ConfinedFolder folder(inside.string());
    const fs::path at = inside / "run.oslog";
    for (const Planted& c : plantedThings()) {
        // Permission to replace must not weaken the check: each of the five planted things is
        // tried both ways, ten rounds in all.
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (replace ? ", replacing" : ", made new"));
            fs::remove_all(at);
            c.plant(at, outside);
            const auto outsideBefore = ostrel_test::entriesBelow(outside);
            const auto insideBefore = ostrel_test::entriesBelow(inside);
            // Opening a pipe for writing blocks until a reader appears, so a wrong open would hang
            // the test; the guard turns that into a failed expectation.
            EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(at, [&] {
                try {
                    ::close(folder.openFileForWriting("run.oslog", replace));
                    ADD_FAILURE() << "opened";
                } catch (const ConfinedFolder::Refused& refused) {
                    EXPECT_THAT(refused.what(), HasSubstr(at.string() + " "));
                    EXPECT_THAT(refused.what(), HasSubstr(c.reason));
                }
            })) << "waited on the pipe";
            EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
            EXPECT_EQ(ostrel_test::entriesBelow(inside), insideBefore);
        }
    }

    // A plain file is refused when the file must be new; when it may be replaced, a new file takes its name, and
    // whoever still has the old one open (a log on show maps it) keeps it as it was.
    fs::remove_all(at);
    ostrel_test::writeFile(at, "an earlier recording");
    EXPECT_THROW(folder.openFileForWriting("run.oslog", false), ConfinedFolder::Refused);
    EXPECT_EQ(ostrel_test::readFile(at), "an earlier recording");
    // Gives 0 when the path cannot be queried, so the number taken before the replacement is
    // meaningful only while the file is there.
    const auto inodeOf = [](const fs::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto before = inodeOf(at);
    // Holding the old file open does two jobs: its bytes stay readable after the name passes on,
    // and its inode cannot be freed and handed to the new file, which would make the inode
    // comparison below fail by chance.
    const int old = ::open(at.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    int file = folder.openFileForWriting("run.oslog", true);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "new", 3), 3);
    ::close(file);
    EXPECT_EQ(ostrel_test::readFile(at), "new");
    EXPECT_NE(inodeOf(at), before) << "the old file was written over";
    // Zero-filled and longer than the text: the 20 bytes of "an earlier recording" are followed by
    // zeros, so the buffer can be compared as a C string.
    char kept[64] = {};
    EXPECT_EQ(::pread(old, kept, sizeof kept, 0), 20);
    EXPECT_STREQ(kept, "an earlier recording");
    ::close(old);
    EXPECT_EQ(ostrel_test::entriesBelow(inside).size(), 1u) << "a temporary file was left behind";

    // Nothing there: made, with the mode asked for.
    fs::remove(at);
    // The mode 0600 has no group or other bits, so a usual umask takes nothing from it and the
    // permissions can be compared exactly.
    file = folder.openFileForWriting("run.oslog", false, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    EXPECT_EQ(fs::status(at).permissions(), fs::perms(0600));
}

// A file given new content in one step (a saved document, a key): a plain file there is replaced, a hard link under
// this name only; a link, a folder or a pipe at the name is refused and left, and a failed write keeps the old file.
TEST_F(ConfinedFolderTest, AReplacedFileTakesOnlyItsOwnName) {
    const ConfinedFolder folder(inside.string());
    const fs::path at = inside / "key.pem";
    // Builds the callback that writes the content: it is handed an open descriptor and returns 0
    // for success or an error number. A short write counts as EIO. Only the pointer is captured,
    // so the text must outlive the callback, as string literals do.
    const auto fill = [](const char* text) {
        return [text](int file) {
            const std::string content(text);
            return ::write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size()) ? 0 : EIO;
        };
    };
    std::vector<Planted> refused = plantedThings();
    refused.erase(refused.begin() + 3); // the hard link, replaced below
    // A folder joins the refused things, but a plain file does not, because replacing one is what
    // this call is for.
    refused.push_back(
        {"a folder", [](const fs::path& path, const fs::path&) { fs::create_directory(path); }, "is a folder"});
    for (const Planted& c : refused) {
        SCOPED_TRACE(c.what);
        fs::remove_all(at);
        c.plant(at, outside);
        const auto outsideBefore = ostrel_test::entriesBelow(outside);
        const auto insideBefore = ostrel_test::entriesBelow(inside);
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(at, [&] {
            try {
                folder.replaceFile("key.pem", fill("new key"), 0600);
                ADD_FAILURE() << "written";
            } catch (const ConfinedFolder::Refused& refusal) {
                // Path and reason are matched as one piece here, so the reason has to follow the
                // path directly.
                EXPECT_THAT(refusal.what(), HasSubstr(at.string() + " " + c.reason));
                EXPECT_THAT(refusal.what(), HasSubstr("; nothing is written through it or over it."));
            }
        })) << "waited on the pipe";
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        EXPECT_EQ(ostrel_test::entriesBelow(inside), insideBefore);
    }

    // A hard link: this name gets a new file, the other keeps its bytes.
    fs::remove_all(at);
    // The marker now has two names for one inode. Writing in place would change both; a new file
    // under this name leaves the marker's text alone and brings its link count from 2 back to 1.
    fs::create_hard_link(outside / "marker.txt", at);
    folder.replaceFile("key.pem", fill("new key"), 0600);
    EXPECT_EQ(ostrel_test::readFile(at), "new key");
    EXPECT_EQ(ostrel_test::readFile(outside / "marker.txt"), "outside");
    EXPECT_EQ(fs::hard_link_count(outside / "marker.txt"), 1u);
    EXPECT_EQ(fs::status(at).permissions(), fs::perms(0600));

    // A write that fails keeps the old file and leaves nothing beside it.
    try {
        // Stands in for a disk that fills up midway: four bytes really are written, then the
        // callback reports ENOSPC, which must come back as the code of the system_error.
        folder.replaceFile("key.pem", [](int file) { return ::write(file, "half", 4) == 4 ? ENOSPC : errno; });
        ADD_FAILURE() << "written";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
        EXPECT_THAT(error.what(), HasSubstr("Could not write " + at.string()));
    }
    // Comparing the whole folder checks two things at once: the earlier content survived, and no
    // half-written temporary file stayed beside it.
    EXPECT_EQ(ostrel_test::entriesBelow(inside), (std::map<std::string, std::string>{{"key.pem", "new key"}}));
    // Nothing there: made.
    fs::remove(at);
    folder.replaceFile("key.pem", fill("first"));
    EXPECT_EQ(ostrel_test::entriesBelow(inside), (std::map<std::string, std::string>{{"key.pem", "first"}}));
}

TEST_F(ConfinedFolderTest, AFileWhoseContentCannotBeWrittenIsRemovedAgain) {
    const ConfinedFolder folder(inside.string());
    try {
        folder.createFile("copy.yml", [](int file) { return ::write(file, "half", 4) == 4 ? ENOSPC : errno; });
        ADD_FAILURE() << "written";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
        EXPECT_THAT(error.what(), HasSubstr("Could not write " + (inside / "copy.yml").string()));
    }
    // The half-written file must be gone, or the next call would be refused because its name is
    // taken.
    EXPECT_TRUE(ostrel_test::entriesBelow(inside).empty());
    folder.createFile("copy.yml", [](int file) { return ::write(file, "whole", 5) == 5 ? 0 : errno; });
    EXPECT_EQ(ostrel_test::readFile(inside / "copy.yml"), "whole");
}

TEST_F(ConfinedFolderTest, LeftoversAreRemovedAndWhatWasPlantedIsRefusedAndLeft) {
    const ConfinedFolder folder(inside.string());
    // One snapshot serves the whole test, since planting only ever points at this folder: even the
    // hard link adds a name inside, not an entry here.
    const auto outsideBefore = ostrel_test::entriesBelow(outside);
    for (const Planted& c : plantedThings()) {
        SCOPED_TRACE(c.what);
        // No clearing is needed first, because each round ends with removeAll freeing the name for
        // the next.
        c.plant(inside / "build.old", outside);
        const auto insideBefore = ostrel_test::entriesBelow(inside);
        try {
            // The cautious removal: it looks at what holds the name and refuses planted things,
            // whereas removeAll below takes the same entries away.
            folder.removeLeftover("build.old");
            ADD_FAILURE() << "removed";
        } catch (const ConfinedFolder::Refused& refused) {
            EXPECT_THAT(refused.what(), HasSubstr((inside / "build.old").string() + " "));
            EXPECT_THAT(refused.what(), HasSubstr(c.reason));
        }
        EXPECT_EQ(ostrel_test::entriesBelow(inside), insideBefore);
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        // Taken away on purpose, a link goes and what it leads to stays.
        EXPECT_TRUE(folder.removeAll("build.old"));
        EXPECT_FALSE(folder.has("build.old"));
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
    }

    // A folder of one's own goes with everything in it, links inside it removed, not followed.
    ostrel_test::writeFile(inside / "build.old" / "Ostrel.bin", "old image");
    fs::create_directory_symlink(outside, inside / "build.old" / "elsewhere");
    // A hard link is refused only as the leftover itself. Deeper in the folder it is just one more
    // name to remove, and the marker outside keeps its own.
    fs::create_hard_link(outside / "marker.txt", inside / "build.old" / "linked.txt");
    folder.removeLeftover("build.old");
    EXPECT_FALSE(fs::exists(inside / "build.old"));
    ostrel_test::writeFile(inside / "build.zip", "old archive");
    folder.removeLeftover("build.zip");
    EXPECT_FALSE(fs::exists(inside / "build.zip"));
    EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
    // With nothing there, removeAll answers false and removeLeftover returns quietly, so clean-up
    // can be repeated.
    EXPECT_FALSE(folder.removeAll("build.old"));
    EXPECT_NO_THROW(folder.removeLeftover("build.old"));
}

TEST_F(ConfinedFolderTest, SubFoldersAreOpenedOnlyWhenTheyAreFoldersAndStayTheFoldersOpened) {
    const ConfinedFolder folder(inside.string());
    // The folder is still empty here, so opening a missing sub-folder also makes it.
    const ConfinedFolder scratch = folder.openFolder("tmp");
    EXPECT_TRUE(fs::is_directory(inside / "tmp"));
    EXPECT_EQ(scratch.path(), (inside / "tmp").string());
    fs::create_directory_symlink(outside, inside / "linked");
    EXPECT_THROW(folder.openFolder("linked"), ConfinedFolder::Refused);
    fs::create_directory(inside / "real");
    // A link is refused for being a link, even when its target lies within the confined folder.
    fs::create_directory_symlink(inside / "real", inside / "linkedWithin");
    EXPECT_THROW(folder.openFolder("linkedWithin"), ConfinedFolder::Refused);
    ostrel_test::writeFile(inside / "plain", "a file");
    EXPECT_THROW(folder.openFolder("plain"), ConfinedFolder::Refused);
    EXPECT_THROW(folder.createFolder("real"), ConfinedFolder::Refused);
    // A name that climbs out is a bad argument, not a refusal, although a folder does exist at
    // that path.
    EXPECT_THROW(folder.openFolder("../outside"), std::invalid_argument);

    // The scratch folder swapped for a link after it was opened: what is written still goes into the folder opened.
    fs::rename(inside / "tmp", inside / "moved");
    // From here the old path leads outside, so a write that looked the path up again would land
    // there.
    fs::create_directory_symlink(outside, inside / "tmp");
    const auto outsideBefore = ostrel_test::entriesBelow(outside);
    scratch.createFile("netlist.yml", "netlist");
    EXPECT_EQ(ostrel_test::readFile(inside / "moved" / "netlist.yml"), "netlist");
    EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
}

TEST_F(ConfinedFolderTest, MovesNeverReplaceAndMoveALinkItself) {
    const ConfinedFolder folder(inside.string());
    const ConfinedFolder scratch = folder.openFolder("tmp");
    // Both builds hold a file of the same name with different text, so reading it tells which
    // folder stands where.
    ostrel_test::writeFile(inside / "tmp" / "build.new" / "Ostrel.bin", "new image");
    ostrel_test::writeFile(inside / "build" / "Ostrel.bin", "old image");
    EXPECT_THROW(scratch.move("build.new", folder, "build"), ConfinedFolder::Refused);
    EXPECT_EQ(ostrel_test::readFile(inside / "build" / "Ostrel.bin"), "old image");

    // The old build has to leave first, since a move onto a taken name is refused; between the two
    // moves there is no build folder at all.
    folder.move("build", scratch, "build.old");
    scratch.move("build.new", folder, "build");
    EXPECT_EQ(ostrel_test::readFile(inside / "build" / "Ostrel.bin"), "new image");
    EXPECT_EQ(ostrel_test::readFile(inside / "tmp" / "build.old" / "Ostrel.bin"), "old image");

    fs::create_directory_symlink(outside, inside / "linked");
    const auto outsideBefore = ostrel_test::entriesBelow(outside);
    folder.move("linked", scratch, "linked");
    // Still a link after the move, so the entry itself was renamed and the folder it leads to was
    // neither copied nor moved.
    EXPECT_TRUE(fs::is_symlink(inside / "tmp" / "linked"));
    EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
}

} // namespace
