#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "FileJobsHelpers.h"
#include "core/Logger.h"
#include "core/files/FileWriting.h"
#include "support/PipeBound.h"
#include "support/RefusingFolder.h"
#include "support/TempDir.h"

// The one door every file is written through: atomic replacement, the permissions it keeps or gives, and what it
// refuses to write through or over.

namespace {

using namespace file_jobs;

TEST(FileWriting, CopyReplacesTheTargetOnlyWhenTheCopySucceeds) {
    TempDir tmp;
    writeFile(tmp / "source.yml", "new content");
    writeFile(tmp / "target.yml", "old content");
    fs::permissions(tmp / "source.yml", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_TRUE(ostrel::file_writing::copyFile((tmp / "source.yml").string(), (tmp / "target.yml").string()).ok());
    EXPECT_EQ(readFile(tmp / "target.yml"), "new content");
    EXPECT_EQ(readFile(tmp / "source.yml"), "new content");
    EXPECT_EQ(permissionsOf(tmp / "target.yml"), permissionsOf(tmp / "source.yml"));

    writeFile(tmp / "target.yml", "old content");
    {
        LogCapture log;
        const std::string missing = (tmp / "missing.yml").string();
        const std::string target = (tmp / "target.yml").string();
        EXPECT_FALSE(ostrel::file_writing::copyFile(missing, target).ok());
        EXPECT_TRUE(log.has("[ERROR] Error copying file from " + missing + " to " + target + ": " +
                            systemWords(std::errc::no_such_file_or_directory) + "\n"))
            << log.text();
    }
    EXPECT_EQ(readFile(tmp / "target.yml"), "old content");
    EXPECT_EQ(namesIn(tmp.path()), (std::vector<std::string>{"source.yml", "target.yml"}));

    // A folder is not copied, and that is no error.
    fs::create_directory(tmp / "folder");
    EXPECT_TRUE(ostrel::file_writing::copyFile((tmp / "folder").string(), (tmp / "folderCopy").string()).ok());
    EXPECT_FALSE(fs::exists(tmp / "folderCopy"));
    // Nor is a folder ever replaced by a file.
    writeFile(tmp / "folder" / "inside.txt", "kept");
    EXPECT_FALSE(ostrel::file_writing::copyFile((tmp / "source.yml").string(), (tmp / "folder").string()).ok());
    EXPECT_EQ(readFile(tmp / "folder" / "inside.txt"), "kept");
}

TEST(FileWriting, CopyCanMakeAnOwnerOnlyFile) {
    TempDir tmp;
    writeFile(tmp / "legacy.yml", "token: secret");
    fs::permissions(tmp / "legacy.yml", fs::perms(0644));

    fs::create_directory(tmp / "cfg");
    ASSERT_TRUE(ostrel::file_writing::copyFile((tmp / "legacy.yml").string(), (tmp / "cfg" / "app.yml").string(),
                                               ostrel::file_writing::Access::OwnerOnly)
                    .ok());
    EXPECT_EQ(permissionsOf(tmp / "cfg" / "app.yml"), fs::perms(0600));
    EXPECT_EQ(readFile(tmp / "cfg" / "app.yml"), "token: secret");
}

TEST(FileWriting, WriteCreatesAndReplacesWithoutLeavingTemporaryFiles) {
    TempDir tmp;
    const std::string target = (tmp / "design.yml").string();
    {
        LogCapture log;
        EXPECT_TRUE(ostrel::file_writing::writeFile(target, std::string("first")).ok());
        EXPECT_TRUE(log.has("[DEBUG] Writing to:" + target + "\n")) << log.text();
    }
    EXPECT_EQ(readFile(target), "first");
    EXPECT_TRUE(ostrel::file_writing::writeFile(target, std::vector<char>{'2', 'n', 'd'}).ok());
    EXPECT_EQ(readFile(target), "2nd");
    EXPECT_TRUE(ostrel::file_writing::writeFile(target, std::string()).ok());
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"design.yml"});

    // A relative path writes into the working folder.
    WorkingFolder here(tmp.path());
    EXPECT_TRUE(ostrel::file_writing::writeFile("relative.yml", std::string("r")).ok());
    EXPECT_EQ(readFile(tmp / "relative.yml"), "r");
}

TEST(FileWriting, FailedWriteKeepsTheOldContentAndReportsFailure) {
    TempDir tmp;
    writeFile(tmp / "parent.yml", "old content");
    fs::create_directory(tmp / "folder");

    struct Case {
        std::string path;
        const char* why;
        std::errc error; // told in the system's own words
    };
    std::vector<Case> cases = {
        {(tmp / "parent.yml" / "child.yml").string(), "the parent is a regular file", std::errc::not_a_directory},
        {(tmp / "missing" / "child.yml").string(), "the parent is missing", std::errc::no_such_file_or_directory},
        {(tmp / "folder").string(), "the target is a folder", std::errc::is_a_directory},
        {(tmp / "folder").string() + "/", "the path names no file", std::errc::is_a_directory},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const WriteResult written = ostrel::file_writing::writeFile(c.path, std::string("new content"));
        EXPECT_TRUE(log.has("[DEBUG] Error writing file:" + c.path + ": " + systemWords(c.error) + "\n"))
            << c.why << "\n"
            << log.text();
        EXPECT_TRUE(written.failed()) << c.why;
        EXPECT_TRUE(written.code() == c.error) << c.why << ": " << written.reason();
        EXPECT_EQ(written.reason(), systemWords(c.error)) << c.why;
    }
    EXPECT_EQ(readFile(tmp / "parent.yml"), "old content");
    EXPECT_TRUE(fs::is_directory(tmp / "folder"));
    EXPECT_TRUE(fs::is_empty(tmp / "folder"));
    EXPECT_EQ(namesIn(tmp.path()), (std::vector<std::string>{"folder", "parent.yml"}));
}

// The folder stays writable, so the atomic replace could rename over the file; the file's own mode says no. The
// modes are checked as such, so that this holds for a privileged user too.
TEST(FileWriting, AFileNoOneMayWriteIsNeverReplaced) {
    TempDir tmp;
    writeFile(tmp / "source.yml", "new content");

    struct Case {
        fs::perms mode;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {fs::perms(0444), false}, {fs::perms(0400), false},
        {fs::perms(0464), false}, // the owner took away their own write permission
        {fs::perms(0644), true},  {fs::perms(0600), true},
    };
    for (const Case& c : cases) {
        const std::string mode = std::to_string(static_cast<int>(c.mode));
        SCOPED_TRACE("mode " + mode);
        const fs::path target = tmp / ("circuit" + mode + ".yml");
        writeFile(target, "old content");
        fs::permissions(target, c.mode);
        // Written directly and by a copy; a symbolic link to it is never written through, whatever the mode.
        fs::create_symlink(target, tmp / ("link" + mode + ".yml"));
        EXPECT_EQ(ostrel::file_writing::mayWrite(target.string()), c.replaced);
        EXPECT_TRUE(
            ostrel::file_writing::writeFile((tmp / ("link" + mode + ".yml")).string(), std::string("through the link"))
                .refused());
        EXPECT_EQ(readFile(target), "old content");
        const WriteResult direct = ostrel::file_writing::writeFile(target.string(), std::string("new content"));
        const bool copied = ostrel::file_writing::copyFile((tmp / "source.yml").string(), target.string()).ok();
        if (c.replaced) {
            EXPECT_TRUE(direct.ok()) << direct.reason();
            EXPECT_TRUE(copied);
            EXPECT_EQ(readFile(target), "new content");
        } else {
            EXPECT_TRUE(direct.failed());
            EXPECT_EQ(direct.code(), std::errc::permission_denied) << direct.reason();
            EXPECT_EQ(direct.reason(), "Permission denied");
            EXPECT_FALSE(copied);
            EXPECT_EQ(readFile(target), "old content");
            EXPECT_EQ(permissionsOf(target), c.mode);
        }
    }
    // No temporary file is left behind.
    for (const std::string& name : namesIn(tmp.path())) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }

    // A folder is read the same way: what may be made in it.
    fs::create_directory(tmp / "folder");
    EXPECT_TRUE(ostrel::file_writing::mayWrite((tmp / "folder").string()));
    fs::permissions(tmp / "folder", fs::perms(0555));
    EXPECT_FALSE(ostrel::file_writing::mayWrite((tmp / "folder").string()));
    fs::permissions(tmp / "folder", fs::perms(0755));
    EXPECT_FALSE(ostrel::file_writing::mayWrite((tmp / "missing").string()));
}

TEST(FileWriting, WriteThatFailsHalfwayKeepsTheOldContent) {
    TempDir tmp;
    const std::string target = (tmp / "app_cfg.yml").string();
    writeFile(target, "old content");

    // A file-size limit makes the write fail after its first bytes, as a full disk would; it binds root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteResult written =
        ostrel::file_writing::writeFile(target, std::string("new content, longer than the limit"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(written.code(), std::errc::file_too_large) << written.reason();
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"app_cfg.yml"});
}

TEST(FileWriting, WritePermissionsKeepSecretsPrivate) {
    TempDir tmp;
    const mode_t savedMask = ::umask(022);

    const fs::path fresh = tmp / "fresh.yml";
    EXPECT_TRUE(ostrel::file_writing::writeFile(fresh.string(), std::string("x")).ok());
    EXPECT_EQ(permissionsOf(fresh), fs::perms(0644));

    const fs::path secret = tmp / "secret.yml";
    EXPECT_TRUE(
        ostrel::file_writing::writeFile(secret.string(), std::string("token"), ostrel::file_writing::Access::OwnerOnly)
            .ok());
    EXPECT_EQ(permissionsOf(secret), fs::perms(0600));
    // An ordinary rewrite of a private file leaves it private.
    EXPECT_TRUE(ostrel::file_writing::writeFile(secret.string(), std::string("token 2")).ok());
    EXPECT_EQ(permissionsOf(secret), fs::perms(0600));
    EXPECT_EQ(readFile(secret), "token 2");

    // An owner-only write of a readable file makes it private.
    const fs::path shared = tmp / "shared.yml";
    writeFile(shared, "x");
    fs::permissions(shared, fs::perms(0664));
    EXPECT_TRUE(
        ostrel::file_writing::writeFile(shared.string(), std::string("token"), ostrel::file_writing::Access::OwnerOnly)
            .ok());
    EXPECT_EQ(permissionsOf(shared), fs::perms(0600));
    // And a default rewrite of a readable file keeps its permissions.
    fs::permissions(shared, fs::perms(0640));
    EXPECT_TRUE(ostrel::file_writing::writeFile(shared.string(), std::string("y")).ok());
    EXPECT_EQ(permissionsOf(shared), fs::perms(0640));

    ::umask(savedMask);
}

// What can stand at a document's name when it is saved. A symbolic link is never written through nor replaced,
// wherever it leads, so a project that came with a link at a document's name cannot make a save write outside it. A
// hard link is replaced under this name only: the rename writes nothing into the file the other name keeps.
TEST(FileWriting, ASaveNeverFollowsALinkAtTheNameItWrites) {
    TempDir tmp;
    const fs::path outside = tmp / "outside";
    const fs::path project = tmp / "project";
    writeFile(outside / "notes.yml", "the user's own notes");
    writeFile(project / "source.yml", "copied content");
    const fs::path at = project / "main.yml";

    const struct {
        const char* what;
        std::function<void()> plant;
        std::optional<std::string> linkTo; // a link is kept, leading where it led
    } cases[] = {
        {"a link to an outside file", [&] { fs::create_symlink(outside / "notes.yml", at); },
         (outside / "notes.yml").string()},
        {"a link to nowhere", [&] { fs::create_symlink(outside / "made.yml", at); }, (outside / "made.yml").string()},
        {"a link to a folder", [&] { fs::create_directory_symlink(outside, at); }, outside.string()},
        {"a relative link", [&] { fs::create_symlink("../outside/notes.yml", at); }, "../outside/notes.yml"},
        {"a hard link to an outside file", [&] { fs::create_hard_link(outside / "notes.yml", at); }, std::nullopt},
        {"a plain file", [&] { writeFile(at, "earlier"); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two ways to replace what is at the name: a write and a copy. Each tells by its answer alone.
        const std::vector<std::function<WriteResult()>> writes = {
            [&] {
                return ostrel::file_writing::writeFile(at.string(), std::vector<char>{'s', 'a', 'v', 'e', 'd'});
            },
            [&] {
                fs::remove(project / "source.yml");
                writeFile(project / "source.yml", "saved");
                return ostrel::file_writing::copyFile((project / "source.yml").string(), at.string());
            },
        };
        for (std::size_t way = 0; way < writes.size(); ++way) {
            SCOPED_TRACE("way " + std::to_string(way));
            fs::remove(at);
            c.plant();
            const auto outsideBefore = ostrel_test::entriesBelow(outside);
            const WriteResult written = writes[way]();
            EXPECT_EQ(readFile(outside / "notes.yml"), "the user's own notes");
            EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
            for (const std::string& name : namesIn(project)) {
                EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            }
            if (c.linkTo) {
                ASSERT_TRUE(fs::is_symlink(at));
                EXPECT_EQ(fs::read_symlink(at).string(), *c.linkTo);
                ASSERT_TRUE(written.refused()) << "written: " << written.reason();
                EXPECT_EQ(written.reason(),
                          at.string() + " is a link to " + *c.linkTo + "; nothing is written through it or over it");
            } else {
                EXPECT_TRUE(written.ok()) << written.reason();
                EXPECT_EQ(readFile(at), "saved");
                EXPECT_EQ(fs::hard_link_count(at), 1u);
            }
        }
    }
    EXPECT_EQ(fs::hard_link_count(outside / "notes.yml"), 1u);

    // The folders on the way may be links: a project kept on another disk is saved where it is.
    fs::remove(at);
    fs::create_directory_symlink(project, tmp / "linked-project");
    EXPECT_TRUE(ostrel::file_writing::writeFile((tmp / "linked-project" / "main.yml").string(),
                                                std::string("through the folder"))
                    .ok());
    EXPECT_EQ(readFile(at), "through the folder");
    EXPECT_TRUE(fs::is_symlink(tmp / "linked-project"));
}

// A document's name that came to be a pipe, a device or a socket: a save refuses at once, without opening it (a pipe
// would hold the save until a reader came, and one with a reader would take the document), and leaves it as it is.
TEST(FileWriting, ASaveOverAPipeOrADeviceIsRefusedAtOnce) {
    TempDir tmp;
    const fs::path pipe = tmp / "circuit.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, tmp / "link.yml");
    writeFile(tmp / "source.yml", "a document");
    const std::string notAPipe = "it is a pipe, not a regular file, so nothing is written into it";
    const std::string notADevice = "it is a device, not a regular file, so nothing is written into it";

    struct Case {
        std::string path;
        const char* why;
        std::string reason;
    };
    std::vector<Case> cases = {
        {pipe.string(), "a pipe no one reads", notAPipe},
    };
    for (const char* device : {"/dev/null", "/dev/full"}) {
        if (fs::exists(device)) {
            cases.push_back({device, "a device", notADevice});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteResult written;
        bool copied = true;
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(pipe, [&] {
            written = ostrel::file_writing::writeFile(c.path, std::string("new content"));
            copied = ostrel::file_writing::copyFile((tmp / "source.yml").string(), c.path).ok();
        })) << "waited on the pipe";
        EXPECT_TRUE(written.refused());
        EXPECT_EQ(written.reason(), c.reason);
        EXPECT_FALSE(copied);
    }
    // A link to the pipe is refused as a link, without a look at what it leads to.
    EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(pipe, [&] {
        EXPECT_TRUE(ostrel::file_writing::writeFile((tmp / "link.yml").string(), std::string("new content")).refused());
        EXPECT_FALSE(ostrel::file_writing::copyFile((tmp / "source.yml").string(), (tmp / "link.yml").string()).ok());
    })) << "waited on the pipe";

    // With a reader waiting, nothing reaches it either.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const WriteResult through = ostrel::file_writing::writeFile(pipe.string(), std::string("through"));
    EXPECT_TRUE(through.refused());
    EXPECT_EQ(through.reason(), notAPipe);
    char received[16] = {};
    EXPECT_LE(::read(reader, received, sizeof received), 0);
    ::close(reader);

    // A pipe as the source of a copy is not waited on either, and the refusal names the source in the reader's
    // words: the copy is not what is at fault.
    WriteResult copied;
    WriteResult madeNew;
    EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(pipe, [&] {
        copied = ostrel::file_writing::copyFile(pipe.string(), (tmp / "copy.yml").string());
        madeNew = ostrel::file_writing::createCopy(pipe.string(), (tmp / "copy.yml").string());
    }));
    const std::string unread = pipe.string() + " is not a plain file (a pipe); nothing is read from it";
    EXPECT_TRUE(copied.refused());
    EXPECT_EQ(copied.reason(), unread);
    EXPECT_TRUE(madeNew.refused());
    EXPECT_EQ(madeNew.reason(), unread);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(namesIn(tmp.path()), (std::vector<std::string>{"circuit.yml", "link.yml", "source.yml"}));
}

// A file made new (a new document, a copy of one) goes nowhere but to its own name: whatever is there already, a link
// put there between the caller's look and the write above all, is refused and left as it is.
TEST(FileWriting, NewFilesAreMadeNewAndNeverWrittenThroughWhatIsAtTheirName) {
    TempDir tmp;
    writeFile(tmp / "outside" / "notes.txt", "outside");
    writeFile(tmp / "project" / "source.yml", "a document");
    fs::permissions(tmp / "project" / "source.yml", fs::perms(0640));
    const fs::path at = tmp / "project" / "new.yml";

    const struct {
        const char* what;
        std::function<void()> plant;
        const char* reason;
    } cases[] = {
        {"a link to an outside file", [&] { fs::create_symlink(tmp / "outside" / "notes.txt", at); }, "is a link to "},
        {"a link to nowhere", [&] { fs::create_symlink(tmp / "outside" / "made.yml", at); }, "is a link to "},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "is not a plain file"},
        {"a file", [&] { writeFile(at, "earlier"); }, "is a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(at);
        c.plant();
        const auto before = ostrel_test::entriesBelow(tmp.path());
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(at, [&] {
            for (int way = 0; way < 2; ++way) {
                const WriteResult made =
                    way == 0 ? ostrel::file_writing::createFile(at.string(), std::vector<char>{'n', 'e', 'w'})
                             : ostrel::file_writing::createCopy((tmp / "project" / "source.yml").string(), at.string());
                ASSERT_TRUE(made.refused()) << "written (" << way << "): " << made.reason();
                EXPECT_EQ(made.reason().find(at.string() + " " + c.reason), 0u) << made.reason();
            }
        })) << "waited on the pipe";
        EXPECT_EQ(ostrel_test::entriesBelow(tmp.path()), before);
    }

    // Nothing there: made, private when asked; a copy keeps the source's permissions.
    fs::remove_all(at);
    EXPECT_TRUE(ostrel::file_writing::createFile(at.string(), std::vector<char>{'n', 'e', 'w'},
                                                 ostrel::file_writing::Access::OwnerOnly)
                    .ok());
    EXPECT_EQ(readFile(at), "new");
    EXPECT_EQ(permissionsOf(at), fs::perms(0600));
    const fs::path copy = tmp / "project" / "copy.yml";
    EXPECT_TRUE(ostrel::file_writing::createCopy((tmp / "project" / "source.yml").string(), copy.string()).ok());
    EXPECT_EQ(readFile(copy), "a document");
    EXPECT_EQ(permissionsOf(copy), fs::perms(0640));
    // Other failures are the system's.
    EXPECT_EQ(ostrel::file_writing::createFile((tmp / "missing" / "x.yml").string(), std::string()).code(),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(
        ostrel::file_writing::createCopy((tmp / "missing.yml").string(), (tmp / "project" / "x.yml").string()).code(),
        std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(tmp / "project" / "x.yml"));
}

} // namespace
