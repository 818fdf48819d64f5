#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "FileJobsHelpers.h"
#include "core/files/DiskEntries.h"
#include "support/FileClock.h"
#include "support/PipeBound.h"
#include "support/RefusingFolder.h"
#include "support/TempDir.h"

// What is at a path and the folders and entries themselves: the looks at a path (those that never raise, for callers
// that only ask: a folder there? known to be gone? the same folder by another name?), and made, renamed, removed and
// listed entries.

namespace {

using namespace file_jobs;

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

TEST(DiskEntries, ExistenceFollowsLinks) {
    TempDir tmp;
    writeFile(tmp / "five", "12345");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    fs::create_symlink(tmp / "five", tmp / "alias");
    const DiskEntries files;

    EXPECT_TRUE(files.pathExists((tmp / "five").string()));
    EXPECT_TRUE(files.pathExists(tmp.str()));
    EXPECT_TRUE(files.pathExists((tmp / "alias").string()));
    EXPECT_FALSE(files.pathExists((tmp / "dangling").string()));
    EXPECT_FALSE(files.pathExists((tmp / "missing").string()));
    EXPECT_FALSE(files.pathExists((tmp / "five" / "under-a-file").string()));
}

TEST(DiskEntries, DirectoryPathLooksAtTheDisk) {
    TempDir tmp;
    writeFile(tmp / "proj" / "circuit" / "main.yml", "x");
    const std::string proj = (tmp / "proj").string();
    struct Case {
        std::string path, expected;
    };
    const std::vector<Case> cases = {
        {proj + "/circuit/", proj + "/circuit/"},
        {proj + "/circuit", proj + "/circuit"},
        {proj + "/circuit/main.yml", proj + "/circuit"},
        {proj + "/circuit/new.yml", proj + "/circuit"},
        {proj + "/newfolder", proj + "/newfolder"},
        {proj + "/circuit/main.yml/inner.yml", proj + "/circuit/main.yml"}, // under a file: missing
        {"", ""},
        {"/dev/null", "/dev/null"}, // neither file nor folder
    };
    const DiskEntries files;
    for (const Case& c : cases) {
        EXPECT_EQ(files.getDirectoryPath(c.path), c.expected) << c.path;
    }
}

TEST(DiskEntries, ModificationTimeIsTheFileSystemsOnTheSystemClock) {
    TempDir tmp;
    writeFile(tmp / "f", "x");
    const auto when = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14} +
                      std::chrono::minutes{7} + std::chrono::seconds{9} + std::chrono::milliseconds{250};
    fs::last_write_time(tmp / "f", std::chrono::file_clock::from_sys(when));
    const DiskEntries files;
    const auto read = files.getFileModificationTime((tmp / "f").string());
    EXPECT_LE(std::chrono::abs(read - when), std::chrono::milliseconds{1});
    EXPECT_THROW(files.getFileModificationTime((tmp / "missing").string()), fs::filesystem_error);
}

TEST(DiskEntries, StampsTellTimeAndSizeWithoutOpeningAnything) {
    TempDir tmp;
    writeFile(tmp / "five", "12345");
    const auto when = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::seconds{9} +
                      std::chrono::nanoseconds{123456789};
    fs::last_write_time(tmp / "five", std::chrono::file_clock::from_sys(when));
    fs::create_symlink(tmp / "five", tmp / "alias");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    const fs::path pipe = tmp / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const DiskEntries files;

    const std::optional<DiskEntries::FileStamp> five = files.getFileStamp((tmp / "five").string());
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->size, 5);
    EXPECT_TRUE(five->regular);
    EXPECT_EQ(five->modified, files.getFileModificationTime((tmp / "five").string()));
    EXPECT_EQ(files.getFileStamp((tmp / "alias").string()), five);

    // Nothing there, in every way a path can name nothing.
    for (const char* name : {"missing", "dangling", "five/under-a-file"}) {
        EXPECT_FALSE(files.getFileStamp((tmp / name).string()).has_value()) << name;
    }
    // A folder and a pipe have stamps too; the pipe is not opened, which would wait for a writer.
    ASSERT_TRUE(files.getFileStamp(tmp.str()).has_value());
    EXPECT_FALSE(files.getFileStamp(tmp.str())->regular);
    ASSERT_TRUE(files.getFileStamp(pipe.string()).has_value());
    EXPECT_FALSE(files.getFileStamp(pipe.string())->regular);

    // The same length written again at another time gives another stamp.
    writeFile(tmp / "five", "54321");
    fs::last_write_time(tmp / "five", std::chrono::file_clock::from_sys(when + std::chrono::nanoseconds{1}));
    const std::optional<DiskEntries::FileStamp> rewritten = files.getFileStamp((tmp / "five").string());
    ASSERT_TRUE(rewritten.has_value());
    EXPECT_EQ(rewritten->size, 5);
    EXPECT_NE(rewritten, five);

    // Written again in place, to the same length, and given back its very time (as a copy that keeps times does):
    // its status change time has moved, so its stamp differs.
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(tmp / "five"));
    writeFile(tmp / "five", "13579");
    fs::last_write_time(tmp / "five", std::chrono::file_clock::from_sys(when + std::chrono::nanoseconds{1}));
    const std::optional<DiskEntries::FileStamp> timeSetBack = files.getFileStamp((tmp / "five").string());
    ASSERT_TRUE(timeSetBack.has_value());
    EXPECT_EQ(timeSetBack->size, rewritten->size);
    EXPECT_EQ(timeSetBack->modified, rewritten->modified);
    EXPECT_EQ(timeSetBack->inode, rewritten->inode);
    EXPECT_NE(timeSetBack, rewritten);

    // Another file of the same length and time put in its place, as a save through a temporary file does, is another
    // file: its stamp differs.
    writeFile(tmp / "saved", "12345");
    fs::last_write_time(tmp / "saved", std::chrono::file_clock::from_sys(when + std::chrono::nanoseconds{1}));
    fs::rename(tmp / "saved", tmp / "five");
    const std::optional<DiskEntries::FileStamp> replaced = files.getFileStamp((tmp / "five").string());
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->size, rewritten->size);
    EXPECT_EQ(replaced->modified, rewritten->modified);
    EXPECT_NE(replaced, rewritten);
}

TEST(DiskEntries, CreateDirectoryMakesMissingParentsAndNeverTouchesWhatExists) {
    TempDir tmp;
    writeFile(tmp / "file", "keep");
    fs::create_directory(tmp / "a");
    const DiskEntries files;

    EXPECT_TRUE(files.createDirectory((tmp / "a" / "b" / "c").string()));
    EXPECT_TRUE(fs::is_directory(tmp / "a" / "b" / "c"));
    EXPECT_FALSE(files.createDirectory((tmp / "a" / "b").string()));
    EXPECT_FALSE(files.createDirectory((tmp / "file").string()));
    EXPECT_EQ(readFile(tmp / "file"), "keep");
    EXPECT_THROW(files.createDirectory((tmp / "file" / "sub").string()), fs::filesystem_error);
}

TEST(DiskEntries, DeleteRecursivelyRemovesTreesAndReportsFailureByResult) {
    TempDir tmp;
    writeFile(tmp / "tree" / "a" / "b.txt", "x");
    writeFile(tmp / "tree" / "c.txt", "y");
    writeFile(tmp / "single", "z");
    writeFile(tmp / "kept" / "inside.txt", "stays");
    fs::create_directory_symlink(tmp / "kept", tmp / "linkToKept");
    const DiskEntries files;

    EXPECT_TRUE(files.deleteRecursively((tmp / "tree").string()));
    EXPECT_FALSE(fs::exists(tmp / "tree"));
    EXPECT_TRUE(files.deleteRecursively((tmp / "single").string()));
    EXPECT_FALSE(fs::exists(tmp / "single"));
    // A link to a folder goes; what it points at stays.
    EXPECT_TRUE(files.deleteRecursively((tmp / "linkToKept").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "linkToKept")));
    EXPECT_EQ(readFile(tmp / "kept" / "inside.txt"), "stays");

    {
        LogCapture log;
        const std::string missing = (tmp / "missing").string();
        EXPECT_FALSE(files.deleteRecursively(missing));
        EXPECT_TRUE(log.has("[DEBUG] Path does not exist: " + missing + "\n")) << log.text();
        EXPECT_FALSE(log.has("[ERROR]"));
    }
    {
        // A name too long for the file system makes the status query itself fail: the system's reason is logged and
        // handed to the caller, who tells the user why the file stays.
        LogCapture log;
        const std::string unusable = (tmp / std::string(300, 'n')).string();
        std::string reason;
        EXPECT_FALSE(files.deleteRecursively(unusable, &reason));
        EXPECT_EQ(reason, systemWords(std::errc::filename_too_long));
        EXPECT_TRUE(log.has("[ERROR] Error deleting path: " + unusable + ": " + reason + "\n")) << log.text();
    }
    {
        // A file in a folder that refuses changes stays, and the caller learns why.
        writeFile(tmp / "kept" / "held.txt", "held");
        ostrel_test::RefusingFolder refusing(tmp / "kept");
        if (refusing.holds()) {
            std::string reason;
            EXPECT_FALSE(files.deleteRecursively((tmp / "kept" / "held.txt").string(), &reason));
            EXPECT_EQ(reason, refusing.reason());
            EXPECT_EQ(readFile(tmp / "kept" / "held.txt"), "held");
        }
    }
    {
        // A missing path is no failure to tell: the reason stays empty.
        std::string reason;
        EXPECT_FALSE(files.deleteRecursively((tmp / "missing").string(), &reason));
        EXPECT_EQ(reason, "");
    }
}

// What took a document's name (a pipe, a socket, a link leading nowhere) is removed by its name, never opened; the
// answer says whether it went. A link goes, what it leads to stays.
TEST(DiskEntries, DeleteRecursivelyRemovesAnyEntryByItsNameAndSaysSoOnlyWhenItWent) {
    TempDir tmp;
    writeFile(tmp / "kept.yml", "kept");
    const fs::path pipe = tmp / "pipe.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(tmp / "kept.yml", tmp / "link.yml");
    fs::create_symlink(tmp / "gone.yml", tmp / "dangling.yml");
    fs::create_symlink(pipe, tmp / "pipeLink.yml");
    const fs::path socketPath = tmp / "s.yml";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const DiskEntries files;

    for (const char* name : {"pipeLink.yml", "pipe.yml", "s.yml", "link.yml", "dangling.yml"}) {
        SCOPED_TRACE(name);
        std::string reason;
        bool removed = false;
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(
            pipe, [&] { removed = files.deleteRecursively((tmp / name).string(), &reason); }));
        EXPECT_TRUE(removed);
        EXPECT_EQ(reason, "");
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / name)));
    }
    ::close(listening);
    EXPECT_EQ(readFile(tmp / "kept.yml"), "kept");

    // A pipe in a folder that refuses changes stays, and the caller learns why instead of hearing it went.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ostrel_test::RefusingFolder refusing(tmp.path());
    if (refusing.holds()) {
        std::string reason;
        EXPECT_FALSE(files.deleteRecursively(pipe.string(), &reason));
        EXPECT_EQ(reason, refusing.reason());
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    }
}

TEST(DiskEntries, RenameMovesButNeverOverwrites) {
    TempDir tmp;
    writeFile(tmp / "a.yml", "a");
    writeFile(tmp / "b.yml", "b");
    writeFile(tmp / "folder" / "inside.txt", "i");
    const DiskEntries files;

    {
        LogCapture log;
        EXPECT_FALSE(files.renameFile((tmp / "a.yml").string(), (tmp / "b.yml").string()));
        EXPECT_FALSE(files.renameFile((tmp / "missing").string(), (tmp / "c.yml").string()));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(readFile(tmp / "a.yml"), "a");
    EXPECT_EQ(readFile(tmp / "b.yml"), "b");
    EXPECT_FALSE(fs::exists(tmp / "c.yml"));

    EXPECT_TRUE(files.renameFile((tmp / "a.yml").string(), (tmp / "c.yml").string()));
    EXPECT_FALSE(fs::exists(tmp / "a.yml"));
    EXPECT_EQ(readFile(tmp / "c.yml"), "a");
    EXPECT_TRUE(files.renameFile((tmp / "folder").string(), (tmp / "moved").string()));
    EXPECT_EQ(readFile(tmp / "moved" / "inside.txt"), "i");
}

TEST(DiskEntries, RestrictToOwnerReplacesEveryPermissionBit) {
    TempDir tmp;
    writeFile(tmp / "app_cfg.yml", "x");
    fs::permissions(tmp / "app_cfg.yml", fs::perms(0755));
    const DiskEntries files;

    files.restrictToOwner((tmp / "app_cfg.yml").string());
    EXPECT_EQ(permissionsOf(tmp / "app_cfg.yml"), fs::perms(0600));

    LogCapture log;
    const std::string missing = (tmp / "missing.yml").string();
    files.restrictToOwner(missing);
    EXPECT_TRUE(log.has("[WARNING] Could not restrict permissions on " + missing + ": ")) << log.text();

    // A link at the name is not followed: the file it leads to keeps its permissions.
    writeFile(tmp / "outside.yml", "y");
    fs::permissions(tmp / "outside.yml", fs::perms(0644));
    fs::create_symlink(tmp / "outside.yml", tmp / "link.yml");
    files.restrictToOwner((tmp / "link.yml").string());
    EXPECT_EQ(permissionsOf(tmp / "outside.yml"), fs::perms(0644));
    EXPECT_TRUE(log.has("[WARNING] Could not restrict permissions on " + (tmp / "link.yml").string() +
                        ": it is a link, which is not followed\n"))
        << log.text();
}

TEST(DiskEntries, ListFilesTakesDirectRegularFilesOfTheExtension) {
    TempDir tmp;
    const fs::path folder = tmp / "circuit";
    const DiskEntries files;

    EXPECT_TRUE(files.listFiles(folder.string(), "yml").empty());
    EXPECT_TRUE(fs::is_directory(folder));

    for (const char* name : {"a.yml", "b.yml", "A.YML", "c.yml.bak", "a.txt", "sub.yml/inner.yml"}) {
        writeFile(folder / name, "x");
    }
    fs::create_symlink(folder / "b.yml", folder / "linked.yml");
    fs::create_symlink(folder / "gone.yml", folder / "dangling.yml");
    // Links whose status cannot be read at all are skipped too, each named in a WARNING.
    fs::create_symlink("looping.yml", folder / "looping.yml");
    fs::create_symlink("pong.yml", folder / "ping.yml");
    fs::create_symlink("ping.yml", folder / "pong.yml");
    LogCapture log;

    auto yml = files.listFiles(folder.string(), "yml");
    std::sort(yml.begin(), yml.end());
    EXPECT_EQ(yml, (std::vector<std::string>{"a", "b", "linked"}));

    auto all = files.listFiles(folder.string(), "");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"A", "a", "a", "b", "c.yml", "linked"}));
    for (const char* looping : {"looping.yml", "ping.yml", "pong.yml"}) {
        EXPECT_TRUE(log.has("[WARNING] Skipping " + (folder / looping).string() + ": " +
                            systemWords(std::errc::too_many_symbolic_link_levels) + "\n"))
            << looping << "\n"
            << log.text();
    }
}

TEST(DiskEntries, ListFilesLogsEachExtensionQuotedThenTheOneAskedFor) {
    TempDir tmp;
    writeFile(tmp / "only.yml", "x");
    const DiskEntries files;
    LogCapture log;
    files.listFiles(tmp.str(), "yml");
    EXPECT_TRUE(log.has("[DEBUG] \".yml\"\n")) << log.text();
    EXPECT_TRUE(log.has("[DEBUG] yml\n")) << log.text();
}

} // namespace
