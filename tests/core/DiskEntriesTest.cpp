#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/DiskEntries.h"
#include "support/TempDir.h"

// The looks at a path that never raise, for callers that only ask (a folder there? known to be gone? the same folder
// by another name?), and the files below a folder.

namespace {

namespace fs = std::filesystem;
using ostrel_test::TempDir;
using ostrel_test::writeFile;

TEST(DiskEntries, LooksThatNeverRaiseTellAFolderAKnownAbsenceAndTheSameEntry) {
    TempDir tmp;
    writeFile(tmp / "folder" / "file.txt", "x");
    fs::create_directory_symlink(tmp / "folder", tmp / "linkToFolder");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    fs::create_symlink("loop", tmp / "loop");
    const DiskEntries disk;

    const struct {
        fs::path path;
        bool folder;
        bool missing;
    } cases[] = {
        {tmp / "folder", true, false},
        {tmp / "linkToFolder", true, false},
        {tmp / "folder" / "file.txt", false, false},
        {tmp / "missing", false, true},
        {tmp / "folder" / "file.txt" / "under", false, true}, // a file on the way
        {tmp / "dangling", false, true},
        {tmp / "loop", false, false}, // cannot be told
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(disk.isFolder(c.path.string()), c.folder);
        EXPECT_EQ(disk.isMissing(c.path.string()), c.missing);
    }

    EXPECT_TRUE(disk.sameEntry((tmp / "folder").string(), (tmp / "linkToFolder").string()));
    EXPECT_TRUE(disk.sameEntry((tmp / "folder").string(), (tmp / "folder" / "." / "").string()));
    EXPECT_FALSE(disk.sameEntry((tmp / "folder").string(), (tmp / "folder" / "file.txt").string()));
    EXPECT_FALSE(disk.sameEntry((tmp / "missing").string(), (tmp / "missing").string()));
}

// A file reached through a link to a folder is named by the way it is reached: two ways to one file give two names,
// never one name twice (an archive made of them would refuse the second).
TEST(DiskEntries, FilesBelowAFolderAreNamedTheWayTheyAreReached) {
    TempDir tmp;
    writeFile(tmp / "src" / "a.v", "a");
    writeFile(tmp / "src" / "sub" / "b.v", "b");
    fs::create_directory_symlink(tmp / "src" / "sub", tmp / "src" / "linked");
    const DiskEntries disk;

    std::vector<std::pair<std::string, std::string>> files = disk.filesBelow((tmp / "src").string());
    std::sort(files.begin(), files.end());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a.v", (tmp / "src" / "a.v").string()},
        {"linked/b.v", (tmp / "src" / "linked" / "b.v").string()},
        {"sub/b.v", (tmp / "src" / "sub" / "b.v").string()},
    };
    EXPECT_EQ(files, expected);
    EXPECT_THROW(disk.filesBelow((tmp / "missing").string()), fs::filesystem_error);
}

} // namespace
