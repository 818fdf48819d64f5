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

// What is at a path and the folders and entries themselves: the looks at a path (those that answer whatever they find,
// for callers that only ask: a folder there? known to be gone? the same folder by another name?), and made, renamed,
// removed and listed entries. Every job that can be kept from its work says no with an EntryResult.

namespace {

using namespace file_jobs;
namespace disk = ostrel::disk_entries;

TEST(DiskEntries, LooksThatAlwaysAnswerTellAFolderAKnownAbsenceAndTheSameEntry) {
    TempDir tmp;
    writeFile(tmp / "folder" / "file.txt", "x");
    fs::create_directory_symlink(tmp / "folder", tmp / "linkToFolder");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    fs::create_symlink("loop", tmp / "loop");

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
        EXPECT_EQ(disk::isFolder(c.path.string()), c.folder);
        EXPECT_EQ(disk::isMissing(c.path.string()), c.missing);
    }

    EXPECT_TRUE(disk::sameEntry((tmp / "folder").string(), (tmp / "linkToFolder").string()));
    EXPECT_TRUE(disk::sameEntry((tmp / "folder").string(), (tmp / "folder" / "." / "").string()));
    EXPECT_FALSE(disk::sameEntry((tmp / "folder").string(), (tmp / "folder" / "file.txt").string()));
    EXPECT_FALSE(disk::sameEntry((tmp / "missing").string(), (tmp / "missing").string()));
}

// Whether the path names something, links followed; a status that cannot be queried is a failure naming the path.
bool existsAt(const fs::path& path) {
    bool exists = true;
    const EntryResult looked = disk::pathExists(path.string(), exists);
    EXPECT_TRUE(looked.ok()) << path << ": " << looked.message();
    return exists;
}

TEST(DiskEntries, ExistenceFollowsLinks) {
    TempDir tmp;
    writeFile(tmp / "five", "12345");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    fs::create_symlink(tmp / "five", tmp / "alias");

    EXPECT_TRUE(existsAt(tmp / "five"));
    EXPECT_TRUE(existsAt(tmp.path()));
    EXPECT_TRUE(existsAt(tmp / "alias"));
    EXPECT_FALSE(existsAt(tmp / "dangling"));
    EXPECT_FALSE(existsAt(tmp / "missing"));
    EXPECT_FALSE(existsAt(tmp / "five" / "under-a-file"));

    // A name too long for the file system cannot be looked at: that is said, never taken for "nothing there".
    const std::string unusable = (tmp / std::string(300, 'n')).string();
    bool exists = true;
    const EntryResult looked = disk::pathExists(unusable, exists);
    EXPECT_TRUE(looked.failed());
    EXPECT_FALSE(exists);
    EXPECT_EQ(looked.code(), std::errc::filename_too_long);
    EXPECT_EQ(looked.reason(), systemWords(std::errc::filename_too_long));
    EXPECT_NE(looked.message().find(looked.reason()), std::string::npos) << looked.message();
    EXPECT_NE(looked.message().find(unusable), std::string::npos) << looked.message();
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
    for (const Case& c : cases) {
        std::string folder;
        EXPECT_TRUE(disk::getDirectoryPath(c.path, folder).ok()) << c.path;
        EXPECT_EQ(folder, c.expected) << c.path;
    }
}

TEST(DiskEntries, ModificationTimeIsTheFileSystemsOnTheSystemClock) {
    TempDir tmp;
    writeFile(tmp / "f", "x");
    const auto when = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14} +
                      std::chrono::minutes{7} + std::chrono::seconds{9} + std::chrono::milliseconds{250};
    fs::last_write_time(tmp / "f", std::chrono::file_clock::from_sys(when));
    FileTimePoint read;
    ASSERT_TRUE(disk::getFileModificationTime((tmp / "f").string(), read).ok());
    EXPECT_LE(std::chrono::abs(read - when), std::chrono::milliseconds{1});

    const std::string missing = (tmp / "missing").string();
    const EntryResult looked = disk::getFileModificationTime(missing, read);
    EXPECT_TRUE(looked.failed());
    EXPECT_EQ(looked.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(looked.message().find(missing), std::string::npos) << looked.message();
}

// The stamp of what the path names, as one look at it gives it; none for nothing there.
std::optional<disk::FileStamp> stampOf(const fs::path& path) {
    std::optional<disk::FileStamp> stamp;
    const EntryResult looked = disk::getFileStamp(path.string(), stamp);
    EXPECT_TRUE(looked.ok()) << path << ": " << looked.message();
    return stamp;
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

    const std::optional<disk::FileStamp> five = stampOf(tmp / "five");
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->size, 5);
    EXPECT_TRUE(five->regular);
    FileTimePoint modified;
    ASSERT_TRUE(disk::getFileModificationTime((tmp / "five").string(), modified).ok());
    EXPECT_EQ(five->modified, modified);
    EXPECT_EQ(stampOf(tmp / "alias"), five);

    // Nothing there, in every way a path can name nothing.
    for (const char* name : {"missing", "dangling", "five/under-a-file"}) {
        EXPECT_FALSE(stampOf(tmp / name).has_value()) << name;
    }
    // A folder and a pipe have stamps too; the pipe is not opened, which would wait for a writer.
    ASSERT_TRUE(stampOf(tmp.path()).has_value());
    EXPECT_FALSE(stampOf(tmp.path())->regular);
    ASSERT_TRUE(stampOf(pipe).has_value());
    EXPECT_FALSE(stampOf(pipe)->regular);

    // The same length written again at another time gives another stamp.
    writeFile(tmp / "five", "54321");
    fs::last_write_time(tmp / "five", std::chrono::file_clock::from_sys(when + std::chrono::nanoseconds{1}));
    const std::optional<disk::FileStamp> rewritten = stampOf(tmp / "five");
    ASSERT_TRUE(rewritten.has_value());
    EXPECT_EQ(rewritten->size, 5);
    EXPECT_NE(rewritten, five);

    // Written again in place, to the same length, and given back its very time (as a copy that keeps times does):
    // its status change time has moved, so its stamp differs.
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(tmp / "five"));
    writeFile(tmp / "five", "13579");
    fs::last_write_time(tmp / "five", std::chrono::file_clock::from_sys(when + std::chrono::nanoseconds{1}));
    const std::optional<disk::FileStamp> timeSetBack = stampOf(tmp / "five");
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
    const std::optional<disk::FileStamp> replaced = stampOf(tmp / "five");
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->size, rewritten->size);
    EXPECT_EQ(replaced->modified, rewritten->modified);
    EXPECT_NE(replaced, rewritten);

    // A status the system will not give is a failure, and no stamp.
    std::optional<disk::FileStamp> stamp = five;
    const EntryResult looked = disk::getFileStamp((tmp / std::string(300, 'n')).string(), stamp);
    EXPECT_TRUE(looked.failed());
    EXPECT_EQ(looked.code(), std::errc::filename_too_long);
    EXPECT_FALSE(stamp.has_value());
}

TEST(DiskEntries, CreateDirectoryMakesMissingParentsAndNeverTouchesWhatExists) {
    TempDir tmp;
    writeFile(tmp / "file", "keep");
    fs::create_directory(tmp / "a");

    EXPECT_TRUE(disk::createDirectory((tmp / "a" / "b" / "c").string()).ok());
    EXPECT_TRUE(fs::is_directory(tmp / "a" / "b" / "c"));
    EXPECT_TRUE(disk::createDirectory((tmp / "a" / "b").string()).refused());
    EXPECT_TRUE(disk::createDirectory((tmp / "file").string()).refused());
    EXPECT_EQ(readFile(tmp / "file"), "keep");

    const EntryResult underAFile = disk::createDirectory((tmp / "file" / "sub").string());
    EXPECT_TRUE(underAFile.failed());
    EXPECT_EQ(underAFile.code(), std::errc::not_a_directory);
    EXPECT_EQ(underAFile.reason(), systemWords(std::errc::not_a_directory));
    EXPECT_FALSE(fs::exists(tmp / "file" / "sub"));
}

TEST(DiskEntries, DeleteRecursivelyRemovesTreesAndReportsFailureByResult) {
    TempDir tmp;
    writeFile(tmp / "tree" / "a" / "b.txt", "x");
    writeFile(tmp / "tree" / "c.txt", "y");
    writeFile(tmp / "single", "z");
    writeFile(tmp / "kept" / "inside.txt", "stays");
    fs::create_directory_symlink(tmp / "kept", tmp / "linkToKept");

    EXPECT_TRUE(disk::deleteRecursively((tmp / "tree").string()).ok());
    EXPECT_FALSE(fs::exists(tmp / "tree"));
    EXPECT_TRUE(disk::deleteRecursively((tmp / "single").string()).ok());
    EXPECT_FALSE(fs::exists(tmp / "single"));
    // A link to a folder goes; what it points at stays.
    EXPECT_TRUE(disk::deleteRecursively((tmp / "linkToKept").string()).ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "linkToKept")));
    EXPECT_EQ(readFile(tmp / "kept" / "inside.txt"), "stays");

    {
        // A missing path is no failure to tell: it is refused, with no code of the system's.
        LogCapture log;
        const std::string missing = (tmp / "missing").string();
        const EntryResult removal = disk::deleteRecursively(missing);
        EXPECT_TRUE(removal.refused());
        EXPECT_FALSE(removal.code());
        EXPECT_EQ(removal.reason(), missing + " is not there");
        EXPECT_EQ(log.text(), "");
    }
    {
        // A name too long for the file system makes the status query itself fail: the system's reason is handed to
        // the caller, who tells the user why the file stays.
        const std::string unusable = (tmp / std::string(300, 'n')).string();
        const EntryResult removal = disk::deleteRecursively(unusable);
        EXPECT_TRUE(removal.failed());
        EXPECT_EQ(removal.reason(), systemWords(std::errc::filename_too_long));
    }
    {
        // A file in a folder that refuses changes stays, and the caller learns why.
        writeFile(tmp / "kept" / "held.txt", "held");
        ostrel_test::RefusingFolder refusing(tmp / "kept");
        if (refusing.holds()) {
            const EntryResult removal = disk::deleteRecursively((tmp / "kept" / "held.txt").string());
            EXPECT_TRUE(removal.failed());
            EXPECT_EQ(removal.reason(), refusing.reason());
            EXPECT_EQ(readFile(tmp / "kept" / "held.txt"), "held");
        }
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

    for (const char* name : {"pipeLink.yml", "pipe.yml", "s.yml", "link.yml", "dangling.yml"}) {
        SCOPED_TRACE(name);
        std::optional<EntryResult> removal;
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(
            pipe, [&] { removal = disk::deleteRecursively((tmp / name).string()); }));
        ASSERT_TRUE(removal.has_value());
        EXPECT_TRUE(removal->ok()) << removal->message();
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / name)));
    }
    ::close(listening);
    EXPECT_EQ(readFile(tmp / "kept.yml"), "kept");

    // A pipe in a folder that refuses changes stays, and the caller learns why instead of hearing it went.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ostrel_test::RefusingFolder refusing(tmp.path());
    if (refusing.holds()) {
        const EntryResult removal = disk::deleteRecursively(pipe.string());
        EXPECT_TRUE(removal.failed());
        EXPECT_EQ(removal.reason(), refusing.reason());
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    }
}

TEST(DiskEntries, RenameMovesButNeverOverwrites) {
    TempDir tmp;
    writeFile(tmp / "a.yml", "a");
    writeFile(tmp / "b.yml", "b");
    writeFile(tmp / "folder" / "inside.txt", "i");

    {
        LogCapture log;
        const EntryResult taken = disk::renameFile((tmp / "a.yml").string(), (tmp / "b.yml").string());
        EXPECT_TRUE(taken.refused());
        EXPECT_EQ(taken.reason(), (tmp / "b.yml").string() + " is there already");
        const EntryResult missing = disk::renameFile((tmp / "missing").string(), (tmp / "c.yml").string());
        EXPECT_TRUE(missing.failed());
        EXPECT_EQ(missing.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(readFile(tmp / "a.yml"), "a");
    EXPECT_EQ(readFile(tmp / "b.yml"), "b");
    EXPECT_FALSE(fs::exists(tmp / "c.yml"));

    EXPECT_TRUE(disk::renameFile((tmp / "a.yml").string(), (tmp / "c.yml").string()).ok());
    EXPECT_FALSE(fs::exists(tmp / "a.yml"));
    EXPECT_EQ(readFile(tmp / "c.yml"), "a");
    EXPECT_TRUE(disk::renameFile((tmp / "folder").string(), (tmp / "moved").string()).ok());
    EXPECT_EQ(readFile(tmp / "moved" / "inside.txt"), "i");
}

TEST(DiskEntries, RestrictToOwnerReplacesEveryPermissionBit) {
    TempDir tmp;
    writeFile(tmp / "app_cfg.yml", "x");
    fs::permissions(tmp / "app_cfg.yml", fs::perms(0755));

    EXPECT_TRUE(disk::restrictToOwner((tmp / "app_cfg.yml").string()).ok());
    EXPECT_EQ(permissionsOf(tmp / "app_cfg.yml"), fs::perms(0600));

    LogCapture log;
    const EntryResult missing = disk::restrictToOwner((tmp / "missing.yml").string());
    EXPECT_TRUE(missing.failed());
    EXPECT_EQ(missing.reason(), systemWords(std::errc::no_such_file_or_directory));

    // A link at the name is not followed: the file it leads to keeps its permissions.
    writeFile(tmp / "outside.yml", "y");
    fs::permissions(tmp / "outside.yml", fs::perms(0644));
    fs::create_symlink(tmp / "outside.yml", tmp / "link.yml");
    const EntryResult link = disk::restrictToOwner((tmp / "link.yml").string());
    EXPECT_TRUE(link.refused());
    EXPECT_EQ(link.reason(), "it is a link, which is not followed");
    EXPECT_EQ(permissionsOf(tmp / "outside.yml"), fs::perms(0644));
    EXPECT_EQ(log.text(), "");
}

// The stems the folder lists, sorted.
std::vector<std::string> listed(const fs::path& folder, const std::string& extension) {
    std::vector<std::string> stems;
    const EntryResult listing = disk::listFiles(folder.string(), extension, stems);
    EXPECT_TRUE(listing.ok()) << listing.message();
    std::sort(stems.begin(), stems.end());
    return stems;
}

TEST(DiskEntries, ListFilesTakesDirectRegularFilesOfTheExtension) {
    TempDir tmp;
    const fs::path folder = tmp / "circuit";

    EXPECT_TRUE(listed(folder, "yml").empty());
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

    EXPECT_EQ(listed(folder, "yml"), (std::vector<std::string>{"a", "b", "linked"}));
    EXPECT_EQ(listed(folder, ""), (std::vector<std::string>{"A", "a", "a", "b", "c.yml", "linked"}));
    for (const char* looping : {"looping.yml", "ping.yml", "pong.yml"}) {
        EXPECT_TRUE(log.has("[WARNING] Skipping " + (folder / looping).string() + ": " +
                            systemWords(std::errc::too_many_symbolic_link_levels) + "\n"))
            << looping << "\n"
            << log.text();
    }

    // A folder that is a file cannot be listed, and says so; nothing is listed from it.
    std::vector<std::string> stems{"stale"};
    const EntryResult aFile = disk::listFiles((folder / "a.yml").string(), "yml", stems);
    EXPECT_TRUE(aFile.failed());
    EXPECT_EQ(aFile.code(), std::errc::not_a_directory);
    EXPECT_TRUE(stems.empty());
}

} // namespace
