/*
 * Drives FileSystemInterface against the real disk and checks both its answers and what it leaves
 * behind: path text, queries, folder changes, reads, writes, the program's own folders and time
 * text. Tests that write work inside a TempDir and look at the result through std::filesystem or
 * the test helpers, not through the class under test alone. The helper classes below change state
 * shared by the whole process (logger, environment, working folder) and put it back in their
 * destructors, so their scope decides how long a change lasts. Many tests are tables: a new rule
 * is usually one more row.
 */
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

#include "core/FileSystemInterface.h"
#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "support/PipeBound.h"
#include "support/RefusingFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ostrel_test::readFile;
using ostrel_test::TempDir;
using ostrel_test::writeFile;

namespace {

// What the studio says for the error: the system's words, in English whatever the locale.
std::string systemWords(std::errc error) {
    // On POSIX the std::errc values equal the errno numbers, so the generic code made here stands
    // for the same failure that a system call would report.
    return ostrel::system_error_text::reasonOf(std::make_error_code(error));
}

// Captures every log line, DEBUG included, and restores the logger afterwards.
class LogCapture {
public:
    // The old threshold is read before the body lowers it to DEBUG. The logger is given the
    // address of out_, so the capture must stay alive and in place while anything logs.
    LogCapture() : saved_(ostrel::log.threshold()) {
        ostrel::log.setThreshold(ostrel::DEBUG);
        ostrel::log.setOutput(&out_);
    }
    ~LogCapture() {
        // The logger lets go of out_ here, while the stream still exists: members are destroyed
        // after the destructor's body has run.
        ostrel::log.setOutput(nullptr);
        ostrel::log.setThreshold(saved_);
    }
    std::string text() const { return out_.str(); }
    // Looks through everything captured so far, so a line from an earlier call in the same scope
    // counts as well. Tests that need a clean slate open a new block with its own capture.
    bool has(const std::string& piece) const { return text().find(piece) != std::string::npos; }

private:
    int saved_;
    std::ostringstream out_;
};

// Sets or unsets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the tests
    // pass literals. A null value means unset, which is a different state from a variable that is
    // set to nothing.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied at once, because the text getenv points to may change or go when the variable
            // is set below.
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        // An empty optional means that the variable did not exist before, so it is removed again
        // instead of being left behind with some value.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs a test from another working folder and comes back.
class WorkingFolder {
public:
    // The old folder is taken in the initializer, before the body moves away. Declared after a
    // TempDir, the object is destroyed first, so the process has left the temporary folder by the
    // time that one goes.
    explicit WorkingFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// fs::status follows links, so for a link this tells the permissions of what it leads to. The mask
// keeps the twelve permission bits, 07777, so that an unexpected set-user-ID or sticky bit would
// make a comparison fail too.
fs::perms permissionsOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

// Sorted, since a directory_iterator promises no order. Hidden names and folders are listed as
// well, so comparing the whole list also shows up temporary files that a write left in the folder.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each char is converted to its unsigned value, so '\xff' becomes 255 whether or not char is
// signed on the platform.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A project folder p holding src/x.v beside a folder q holding x.v, with a link to p (a way into the project) and one
// in p to q (a way out of it).
struct ProjectBesideAnother {
    // Both x.v files hold the same text, so the tests that use this layout tell them apart by path
    // and not by content. The link "out" lies in p by its name while its files lie in q, and
    // "link" is the reverse: outside by name, inside by target.
    ProjectBesideAnother() {
        writeFile(tmp / "p" / "src" / "x.v", "module x;");
        writeFile(tmp / "q" / "x.v", "module x;");
        fs::create_directory_symlink(tmp / "p", tmp / "link");
        fs::create_directory_symlink(tmp / "q", tmp / "p" / "out");
    }

    // Must stay the first member: p and q are initialized from it, and members are initialized in
    // the order of their declaration.
    TempDir tmp;
    const std::string p = (tmp / "p").string();
    const std::string q = (tmp / "q").string();
};

} // namespace

// --- Path text

TEST(FileSystemInterface, ExtensionStemAndParentFollowThePathRules) {
    // The last dot of the last name splits it, so "b.tar.gz" gives "b.tar" and ".gz". A dot that
    // starts the name does not split it: ".profile" is all stem. In "..data" the second dot is the
    // last one, which leaves "." as the stem and ".data" as the extension.
    struct Case {
        std::string path, extension, stem, parent;
    };
    const std::vector<Case> cases = {
        {"a/b.tar.gz", ".gz", "b.tar", "a"},
        {"a/.profile", "", ".profile", "a"},
        {"a/b/", "", "", "a/b"},
        {".", "", ".", ""},
        {"..", "", "..", ""},
        {"a", "", "a", ""},
        {"/a", "", "a", "/"},
        {"/", "", "", "/"},
        {"", "", "", ""},
        {"x.v", ".v", "x", ""},
        {"a/b.", ".", "b", "a"},
        {"/p/circuit/main.yml", ".yml", "main", "/p/circuit"},
        {"a/..data", ".data", ".", "a"},
    };
    FileSystemInterface files;
    for (const Case& c : cases) {
        EXPECT_EQ(files.getFileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(files.getFileName(c.path), c.stem) << c.path;
        EXPECT_EQ(files.getParentPath(c.path), c.parent) << c.path;
    }
}

// Joining works piece by piece as std::filesystem::path appends: an absolute piece drops what came
// before it, so "a" and "/b" give "/b". Backslashes become slashes, but nothing is collapsed:
// "a//" and "./b" keep both the double slash and the dot. Normalizing changes the separators in
// the same way and no more.
TEST(FileSystemInterface, JoinAndNormalizeFollowTheAppendRule) {
    struct Case {
        std::vector<std::string> pieces;
        std::string joined;
    };
    const std::vector<Case> cases = {
        {{"a", "/b"}, "/b"},
        {{"a", ""}, "a/"},
        {{}, ""},
        {{"p", "src\\x.v"}, "p/src/x.v"},
        {{"a/", "b"}, "a/b"},
        {{"", "b"}, "b"},
        {{"/r", "projects", "main.yml"}, "/r/projects/main.yml"},
        {{"a//", "./b"}, "a//./b"},
    };
    FileSystemInterface files;
    for (const Case& c : cases) {
        EXPECT_EQ(files.joinPaths(c.pieces), c.joined) << ::testing::PrintToString(c.pieces);
    }
    EXPECT_EQ(files.normalizePath("a\\b"), "a/b");
    EXPECT_EQ(files.normalizePath("..\\x\\\\y"), "../x//y");
    EXPECT_EQ(files.normalizePath("./a//b"), "./a//b");
}

// A path inside the project becomes relative to it; one that leads outside comes back exactly as
// it was given. Links count by their target: "link/src/x.v" shortens to "src/x.v", while p's own
// "out/x.v" stays whole, as its own text and not as q's. A relative path is returned unchanged.
TEST(FileSystemInterface, RelativizeKeepsOnlyPathsInsideTheProject) {
    ProjectBesideAnother folders;
    const TempDir& tmp = folders.tmp;
    const std::string& p = folders.p;
    const std::string& q = folders.q;

    struct Case {
        std::string path, folder, expected;
    };
    const std::vector<Case> cases = {
        {p + "/src/x.v", p, "src/x.v"},
        {p + "/src/x.v", p + "/", "src/x.v"},
        {p + "/./src//x.v", p, "src/x.v"},
        {p + "/src/new/y.v", p, "src/new/y.v"}, // need not exist
        {q + "/x.v", p, q + "/x.v"},
        {p, p, "."},
        {p + "/../q/x.v", p, p + "/../q/x.v"},
        {p + "/..data/x.v", p, p + "/..data/x.v"},
        {"src/x.v", p, "src/x.v"},
        {p + "/src/x.v", "", p + "/src/x.v"},
        {"", p, ""},
        {(tmp / "link" / "src" / "x.v").string(), p, "src/x.v"},
        {p + "/out/x.v", p, p + "/out/x.v"},
    };
    FileSystemInterface files;
    for (const Case& c : cases) {
        EXPECT_EQ(files.relativizeToProject(c.path, c.folder), c.expected) << c.path << " against " << c.folder;
    }
}

// Whether a file lies inside a folder is decided on the file that opening it reaches: links followed, ".." applied.
TEST(FileSystemInterface, InsideMeansWhereTheFileReallyIs) {
    ProjectBesideAnother folders;
    const TempDir& tmp = folders.tmp;
    const std::string& p = folders.p;
    const std::string& q = folders.q;
    fs::create_symlink(tmp / "q" / "x.v", tmp / "p" / "src" / "leak.v");
    // From the project's "src" up to the root, wherever the temporary folder lies: one ".." for every folder on the
    // way.
    const fs::path below = fs::canonical(p).relative_path();
    // The "src/.." at the start steps into a folder and back to p. For a p at /t/d/p the loop then
    // adds three "/..", one each for p, d and t, which ends at the root.
    std::string upToRoot = "/src/..";
    for (auto folder = below.begin(); folder != below.end(); ++folder) {
        upToRoot += "/..";
    }

    struct Case {
        std::string path, folder;
        bool inside;
        std::string resolved;
    };
    // The expected texts are built from the temporary folder's path as TempDir gives it, so they
    // match as long as that path has no link in it. The row "px.v" has p's path as a plain prefix:
    // a comparison of text without a separator would take it as inside.
    const std::vector<Case> cases = {
        {p + "/src/x.v", p, true, p + "/src/x.v"},
        {p + "/./src//x.v", p + "/", true, p + "/src/x.v"},
        {p + "/src/new/y.v", p, true, p + "/src/new/y.v"}, // need not exist
        {p + "/..data/x.v", p, true, p + "/..data/x.v"},   // a folder of that name, inside
        {(tmp / "link" / "src" / "x.v").string(), p, true, p + "/src/x.v"},
        {q + "/x.v", p, false, q + "/x.v"},
        {p + "/../q/x.v", p, false, q + "/x.v"},
        {p + upToRoot + "/etc/passwd", p, false, "/etc/passwd"},
        {p + "/out/x.v", p, false, q + "/x.v"},
        {p + "/src/leak.v", p, false, q + "/x.v"},
        {tmp.str() + "/px.v", p, false, tmp.str() + "/px.v"}, // shares the folder's name as text only
        {"", p, false, ""},
        {p + "/src/x.v", "", false, p + "/src/x.v"},
    };
    FileSystemInterface files;
    for (const Case& c : cases) {
        EXPECT_EQ(files.liesInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
        // The row without a path is there for liesInside alone; resolvedPath is not asked about
        // it.
        if (!c.path.empty()) {
            EXPECT_EQ(files.resolvedPath(c.path), c.resolved) << c.path;
        }
    }
}

// The project folder is put in front of a relative path, after its backslashes have become
// slashes, and one slash joins the two even when the folder already ends in one: "/p/" and "x.v"
// give "/p/x.v". An absolute path such as "/q/x.v" ignores the folder. Nothing here looks at the
// disk, so /p need not exist.
TEST(FileSystemInterface, ResolveJoinsOnlyRelativePathsOntoTheProject) {
    struct Case {
        std::string path, folder, expected;
    };
    const std::vector<Case> cases = {
        {"src/x.v", "/p", "/p/src/x.v"}, {"src\\x.v", "/p", "/p/src/x.v"}, {"/q/x.v", "/p", "/q/x.v"}, {"", "/p", ""},
        {"src/x.v", "", "src/x.v"},      {"x.v", "/p/", "/p/x.v"},
    };
    FileSystemInterface files;
    for (const Case& c : cases) {
        EXPECT_EQ(files.resolveFromProject(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
    }
}

// An existing folder is its own answer and an existing file gives its parent. For a name that is
// not there the extension decides: "new.yml" is taken as a file and gives its folder, "newfolder"
// is taken as a folder and comes back itself. A trailing slash is kept.
TEST(FileSystemInterface, DirectoryPathLooksAtTheDisk) {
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
    FileSystemInterface files;
    for (const Case& c : cases) {
        EXPECT_EQ(files.getDirectoryPath(c.path), c.expected) << c.path;
    }
}

// --- Queries

TEST(FileSystemInterface, ExistenceFollowsLinksAndSizeComesFromTheFile) {
    TempDir tmp;
    writeFile(tmp / "five", "12345");
    writeFile(tmp / "empty", "");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    fs::create_symlink(tmp / "five", tmp / "alias");
    FileSystemInterface files;

    EXPECT_TRUE(files.pathExists((tmp / "five").string()));
    EXPECT_TRUE(files.pathExists(tmp.str()));
    EXPECT_TRUE(files.pathExists((tmp / "alias").string()));
    EXPECT_FALSE(files.pathExists((tmp / "dangling").string()));
    EXPECT_FALSE(files.pathExists((tmp / "missing").string()));
    EXPECT_FALSE(files.pathExists((tmp / "five" / "under-a-file").string()));

    EXPECT_EQ(files.getFileSize((tmp / "five").string()), 5);
    EXPECT_EQ(files.getFileSize((tmp / "empty").string()), 0);
    EXPECT_EQ(files.getFileSize((tmp / "missing").string()), -1);
    EXPECT_EQ(files.getFileSize(tmp.str()), -1);
}

TEST(FileSystemInterface, ModificationTimeIsTheFileSystemsOnTheSystemClock) {
    TempDir tmp;
    writeFile(tmp / "f", "x");
    // 5 March 2024, 14:07:09.250 UTC. The quarter second would show a time that had been cut to
    // whole seconds.
    const auto when = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14} +
                      std::chrono::minutes{7} + std::chrono::seconds{9} + std::chrono::milliseconds{250};
    fs::last_write_time(tmp / "f", std::chrono::file_clock::from_sys(when));
    FileSystemInterface files;
    const auto read = files.getFileModificationTime((tmp / "f").string());
    // The absolute difference allows a millisecond either way, for what rounding in the file
    // system and between the two clocks may take off. A lost fraction would be 250 ms out and
    // fail.
    EXPECT_LE(std::chrono::abs(read - when), std::chrono::milliseconds{1});
    // A missing file has no time to give, so this query throws, where getFileSize answers -1 and
    // getFileStamp gives an empty optional.
    EXPECT_THROW(files.getFileModificationTime((tmp / "missing").string()), fs::filesystem_error);
}

TEST(FileSystemInterface, StampsTellTimeAndSizeWithoutOpeningAnything) {
    TempDir tmp;
    writeFile(tmp / "five", "12345");
    // The nanoseconds end in 789, so that a stamp kept in milliseconds or microseconds would lose
    // part of the time.
    const auto when = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::seconds{9} +
                      std::chrono::nanoseconds{123456789};
    fs::last_write_time(tmp / "five", std::chrono::file_clock::from_sys(when));
    fs::create_symlink(tmp / "five", tmp / "alias");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    const fs::path pipe = tmp / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    FileSystemInterface files;

    const std::optional<FileSystemInterface::FileStamp> five = files.getFileStamp((tmp / "five").string());
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->size, 5);
    EXPECT_TRUE(five->regular);
    // Compared exactly, without a tolerance: a stamp and the time query must give the same value
    // for the same file, or a caller that mixes them would see a change where there is none.
    EXPECT_EQ(five->modified, files.getFileModificationTime((tmp / "five").string()));
    // The link has the stamp of the file it leads to, not one of its own.
    EXPECT_EQ(files.getFileStamp((tmp / "alias").string()), five);

    // Nothing there, in every way a path can name nothing.
    for (const char* name : {"missing", "dangling", "five/under-a-file"}) {
        // An empty optional, not an exception, is the answer for absence, also where a plain file
        // stands in the middle of the path.
        EXPECT_FALSE(files.getFileStamp((tmp / name).string()).has_value()) << name;
    }
    // A folder and a pipe have stamps too; the pipe is not opened, which would wait for a writer.
    ASSERT_TRUE(files.getFileStamp(tmp.str()).has_value());
    EXPECT_FALSE(files.getFileStamp(tmp.str())->regular);
    ASSERT_TRUE(files.getFileStamp(pipe.string()).has_value());
    EXPECT_FALSE(files.getFileStamp(pipe.string())->regular);

    // The same length written again at another time gives another stamp.
    writeFile(tmp / "five", "54321");
    // The time is set after the write, because the write itself sets it to the present. The size
    // is 5 both times and the times lie one nanosecond apart, so the two stamps differ just in the
    // finest digit of the time.
    fs::last_write_time(tmp / "five", std::chrono::file_clock::from_sys(when + std::chrono::nanoseconds{1}));
    const std::optional<FileSystemInterface::FileStamp> rewritten = files.getFileStamp((tmp / "five").string());
    ASSERT_TRUE(rewritten.has_value());
    EXPECT_EQ(rewritten->size, 5);
    EXPECT_NE(rewritten, five);
}

// --- Folders and files

TEST(FileSystemInterface, CreateDirectoryMakesMissingParentsAndNeverTouchesWhatExists) {
    TempDir tmp;
    writeFile(tmp / "file", "keep");
    fs::create_directory(tmp / "a");
    FileSystemInterface files;

    EXPECT_TRUE(files.createDirectory((tmp / "a" / "b" / "c").string()));
    EXPECT_TRUE(fs::is_directory(tmp / "a" / "b" / "c"));
    EXPECT_FALSE(files.createDirectory((tmp / "a" / "b").string()));
    EXPECT_FALSE(files.createDirectory((tmp / "file").string()));
    EXPECT_EQ(readFile(tmp / "file"), "keep");
    EXPECT_THROW(files.createDirectory((tmp / "file" / "sub").string()), fs::filesystem_error);
}

// False has two meanings here, told apart by the reason and the log: a missing path leaves the
// reason empty and logs at DEBUG, while a real failure fills the reason and, as the long name
// shows, logs an ERROR with the same words.
TEST(FileSystemInterface, DeleteRecursivelyRemovesTreesAndReportsFailureByResult) {
    TempDir tmp;
    writeFile(tmp / "tree" / "a" / "b.txt", "x");
    writeFile(tmp / "tree" / "c.txt", "y");
    writeFile(tmp / "single", "z");
    writeFile(tmp / "kept" / "inside.txt", "stays");
    fs::create_directory_symlink(tmp / "kept", tmp / "linkToKept");
    FileSystemInterface files;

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
        // 300 characters are more than the 255 bytes that the common Linux file systems allow for
        // one name, so the lookup fails with ENAMETOOLONG instead of finding nothing.
        const std::string unusable = (tmp / std::string(300, 'n')).string();
        std::string reason;
        EXPECT_FALSE(files.deleteRecursively(unusable, &reason));
        EXPECT_EQ(reason, systemWords(std::errc::filename_too_long));
        EXPECT_TRUE(log.has("[ERROR] Error deleting path: " + unusable + ": " + reason + "\n")) << log.text();
    }
    {
        // A file in a folder that refuses changes stays, and the caller learns why.
        writeFile(tmp / "kept" / "held.txt", "held");
        // Made after held.txt is written, since the folder takes no new file once it refuses
        // changes. Where the refusal does not hold for the user running the tests, the checks are
        // left out. The block's end destroys the object before the next step.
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
TEST(FileSystemInterface, DeleteRecursivelyRemovesAnyEntryByItsNameAndSaysSoOnlyWhenItWent) {
    TempDir tmp;
    writeFile(tmp / "kept.yml", "kept");
    const fs::path pipe = tmp / "pipe.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(tmp / "kept.yml", tmp / "link.yml");
    fs::create_symlink(tmp / "gone.yml", tmp / "dangling.yml");
    fs::create_symlink(pipe, tmp / "pipeLink.yml");
    const fs::path socketPath = tmp / "s.yml";
    // Binding a Unix socket to a path is what makes its entry in the folder; nobody has to listen
    // or connect. Closing the descriptor does not remove that entry, so the test's own delete has
    // to.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so the closing zero that strcpy writes fits as well. Temporary paths can be
    // long and sun_path is a small fixed array, 108 bytes on Linux.
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    FileSystemInterface files;

    // The order matters: pipeLink.yml goes while its pipe is still there, and the next round can
    // remove pipe.yml only if deleting the link left the pipe alone. In the same way link.yml goes
    // before the last look at kept.yml.
    for (const char* name : {"pipeLink.yml", "pipe.yml", "s.yml", "link.yml", "dangling.yml"}) {
        SCOPED_TRACE(name);
        std::string reason;
        // Set by the lambda. It starts false, so a call that did not finish cannot pass for a
        // removal.
        bool removed = false;
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(
            pipe, [&] { removed = files.deleteRecursively((tmp / name).string(), &reason); }));
        EXPECT_TRUE(removed);
        EXPECT_EQ(reason, "");
        // symlink_status looks at the name itself. A plain fs::exists follows links and would call
        // dangling.yml gone before it was ever deleted.
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / name)));
    }
    ::close(listening);
    EXPECT_EQ(readFile(tmp / "kept.yml"), "kept");

    // A pipe in a folder that refuses changes stays, and the caller learns why instead of hearing it went.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The loop above removed the first pipe, so a new one was made, and before this object makes
    // the folder refuse. Being declared after tmp, it is destroyed before tmp.
    ostrel_test::RefusingFolder refusing(tmp.path());
    if (refusing.holds()) {
        std::string reason;
        EXPECT_FALSE(files.deleteRecursively(pipe.string(), &reason));
        EXPECT_EQ(reason, refusing.reason());
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    }
}

// A taken target and a missing source both give false and leave the disk as it was. Files and
// whole folders move through the same call.
TEST(FileSystemInterface, RenameMovesButNeverOverwrites) {
    TempDir tmp;
    writeFile(tmp / "a.yml", "a");
    writeFile(tmp / "b.yml", "b");
    writeFile(tmp / "folder" / "inside.txt", "i");
    FileSystemInterface files;

    {
        LogCapture log;
        EXPECT_FALSE(files.renameFile((tmp / "a.yml").string(), (tmp / "b.yml").string()));
        EXPECT_FALSE(files.renameFile((tmp / "missing").string(), (tmp / "c.yml").string()));
        // A refused rename writes nothing to the log, not even at DEBUG, so the result is all the
        // caller has to go by.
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

TEST(FileSystemInterface, CopyReplacesTheTargetOnlyWhenTheCopySucceeds) {
    TempDir tmp;
    writeFile(tmp / "source.yml", "new content");
    writeFile(tmp / "target.yml", "old content");
    // Mode 0640. A new file under the common umask 022 gets 0644, so equal permissions after the
    // copy show that they were taken from the source and not from a default.
    fs::permissions(tmp / "source.yml", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    FileSystemInterface files;

    // A copy over an existing file brings the source's permissions with it. That differs from
    // writeFile, which keeps those of the file it replaces.
    EXPECT_TRUE(files.copyFile((tmp / "source.yml").string(), (tmp / "target.yml").string()).ok());
    EXPECT_EQ(readFile(tmp / "target.yml"), "new content");
    EXPECT_EQ(readFile(tmp / "source.yml"), "new content");
    EXPECT_EQ(permissionsOf(tmp / "target.yml"), permissionsOf(tmp / "source.yml"));

    // The old text is put back, so that the failed copy below has something to lose.
    writeFile(tmp / "target.yml", "old content");
    {
        LogCapture log;
        const std::string missing = (tmp / "missing.yml").string();
        const std::string target = (tmp / "target.yml").string();
        EXPECT_FALSE(files.copyFile(missing, target).ok());
        EXPECT_TRUE(log.has("[ERROR] Error copying file from " + missing + " to " + target + ": " +
                            systemWords(std::errc::no_such_file_or_directory) + "\n"))
            << log.text();
    }
    EXPECT_EQ(readFile(tmp / "target.yml"), "old content");
    // Compares the whole folder: after one copy that worked and one that failed, no temporary file
    // may be left beside the two documents.
    EXPECT_EQ(namesIn(tmp.path()), (std::vector<std::string>{"source.yml", "target.yml"}));

    // A folder is not copied, and that is no error.
    fs::create_directory(tmp / "folder");
    EXPECT_TRUE(files.copyFile((tmp / "folder").string(), (tmp / "folderCopy").string()).ok());
    // The answer ok() above means no more than that nothing failed; no folder is made, so a caller
    // who wants a tree copied must walk it.
    EXPECT_FALSE(fs::exists(tmp / "folderCopy"));
    // Nor is a folder ever replaced by a file.
    writeFile(tmp / "folder" / "inside.txt", "kept");
    EXPECT_FALSE(files.copyFile((tmp / "source.yml").string(), (tmp / "folder").string()).ok());
    EXPECT_EQ(readFile(tmp / "folder" / "inside.txt"), "kept");
}

// With OwnerOnly the source's permissions are not carried over: the source is 0644 and the new
// file 0600, so a setting that others could read at the old place is private at the new one.
TEST(FileSystemInterface, CopyCanMakeAnOwnerOnlyFile) {
    TempDir tmp;
    writeFile(tmp / "legacy.yml", "token: secret");
    fs::permissions(tmp / "legacy.yml", fs::perms(0644));
    FileSystemInterface files;

    fs::create_directory(tmp / "cfg");
    ASSERT_TRUE(files
                    .copyFile((tmp / "legacy.yml").string(), (tmp / "cfg" / "app.yml").string(),
                              FileSystemInterface::Access::OwnerOnly)
                    .ok());
    EXPECT_EQ(permissionsOf(tmp / "cfg" / "app.yml"), fs::perms(0600));
    EXPECT_EQ(readFile(tmp / "cfg" / "app.yml"), "token: secret");
}

TEST(FileSystemInterface, RestrictToOwnerReplacesEveryPermissionBit) {
    TempDir tmp;
    writeFile(tmp / "app_cfg.yml", "x");
    // 0755 has execute bits for everyone, the owner too. The expected 0600 shows that the mode is
    // set outright; taking away just the rights of group and others would leave 0700.
    fs::permissions(tmp / "app_cfg.yml", fs::perms(0755));
    FileSystemInterface files;

    files.restrictToOwner((tmp / "app_cfg.yml").string());
    EXPECT_EQ(permissionsOf(tmp / "app_cfg.yml"), fs::perms(0600));

    // Opened after the call that works and kept for both refusals below. The method returns
    // nothing, so a WARNING is how a failure can be seen.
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

// Asking for a folder that is not there makes it and gives an empty list. Otherwise the names come
// back without their last extension, from the folder itself and not from those below it.
TEST(FileSystemInterface, ListFilesTakesDirectRegularFilesOfTheExtension) {
    TempDir tmp;
    const fs::path folder = tmp / "circuit";
    FileSystemInterface files;

    EXPECT_TRUE(files.listFiles(folder.string(), "yml").empty());
    EXPECT_TRUE(fs::is_directory(folder));

    // Each name tries one rule. "A.YML" shows that case counts, "c.yml.bak" that the last
    // extension decides, and "sub.yml/inner.yml" makes a folder with a matching name, which is not
    // listed and not entered.
    for (const char* name : {"a.yml", "b.yml", "A.YML", "c.yml.bak", "a.txt", "sub.yml/inner.yml"}) {
        writeFile(folder / name, "x");
    }
    fs::create_symlink(folder / "b.yml", folder / "linked.yml");
    fs::create_symlink(folder / "gone.yml", folder / "dangling.yml");
    // Links whose status cannot be read at all are skipped too, each named in a WARNING.
    fs::create_symlink("looping.yml", folder / "looping.yml");
    // These two lead to each other and "looping.yml" to itself, so following any of the three ends
    // in ELOOP. That is an error, unlike the missing target of "dangling.yml", which is skipped
    // too.
    fs::create_symlink("pong.yml", folder / "ping.yml");
    fs::create_symlink("ping.yml", folder / "pong.yml");
    LogCapture log;

    auto yml = files.listFiles(folder.string(), "yml");
    std::sort(yml.begin(), yml.end());
    EXPECT_EQ(yml, (std::vector<std::string>{"a", "b", "linked"}));

    auto all = files.listFiles(folder.string(), "");
    std::sort(all.begin(), all.end());
    // Without an extension to match, every plain file is listed, and names can repeat: "a.yml" and
    // "a.txt" both give "a". "c.yml.bak" loses one extension and gives "c.yml". Capitals sort
    // first, by their byte values.
    EXPECT_EQ(all, (std::vector<std::string>{"A", "a", "a", "b", "c.yml", "linked"}));
    for (const char* looping : {"looping.yml", "ping.yml", "pong.yml"}) {
        EXPECT_TRUE(log.has("[WARNING] Skipping " + (folder / looping).string() + ": " +
                            systemWords(std::errc::too_many_symbolic_link_levels) + "\n"))
            << looping << "\n"
            << log.text();
    }
}

// Two DEBUG lines with different forms are expected: the extension found on the file with its dot
// and in quotes, as a std::filesystem::path prints to a stream, and the wanted one as the caller
// wrote it.
TEST(FileSystemInterface, ListFilesLogsEachExtensionQuotedThenTheOneAskedFor) {
    TempDir tmp;
    writeFile(tmp / "only.yml", "x");
    FileSystemInterface files;
    LogCapture log;
    files.listFiles(tmp.str(), "yml");
    EXPECT_TRUE(log.has("[DEBUG] \".yml\"\n")) << log.text();
    EXPECT_TRUE(log.has("[DEBUG] yml\n")) << log.text();
}

// --- Contents

TEST(FileSystemInterface, ReadsGiveEveryByteUnchanged) {
    TempDir tmp;
    // The length is given because the text has a zero as its second byte; built without it, the
    // string would stop after "a". The eight bytes also hold a CR LF pair and two values above
    // 127, which a read in text form or through signed chars could change.
    const std::string binary("a\0b\r\n\xff\x80z", 8);
    writeFile(tmp / "bin", binary);
    writeFile(tmp / "empty", "");
    FileSystemInterface files;

    EXPECT_EQ(files.readFile((tmp / "bin").string()), binary);
    EXPECT_EQ(files.readBinFile((tmp / "bin").string()), bytesOf(binary));
    EXPECT_TRUE(files.readBinFile((tmp / "empty").string()).empty());
    EXPECT_EQ(files.readFile((tmp / "empty").string()), "");

    // The stream is a third way to the same bytes. istreambuf_iterator takes them raw, where >>
    // would skip white space.
    auto stream = files.getFileStream((tmp / "bin").string());
    ASSERT_TRUE(stream);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()), binary);
}

// The two whole-file reads throw, with a fixed prefix before the reason. getFileStream gives a
// null pointer instead and puts the bare reason into the string it was handed. The reason itself
// is the same in all three.
TEST(FileSystemInterface, ReadsOfWhatCannotBeOpenedFailClearly) {
    TempDir tmp;
    FileSystemInterface files;
    const std::string missing = (tmp / "missing").string();
    const std::string folder = tmp.str();
    for (const auto& [path, reason] :
         {std::pair{missing, missing + ": " + systemWords(std::errc::no_such_file_or_directory)},
          std::pair{folder, folder + " is a folder, not a plain file"}}) {
        try {
            files.readBinFile(path);
            // Reached just when no exception came, which the catch block alone would let pass
            // unnoticed.
            ADD_FAILURE() << "readBinFile gave bytes for " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Failed to open file: " + reason);
        }
        try {
            files.readFile(path);
            ADD_FAILURE() << "readFile gave text for " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Failed to open file: " + reason);
        }
        std::string refusal;
        EXPECT_FALSE(files.getFileStream(path, &refusal)) << path;
        EXPECT_EQ(refusal, reason);
    }
}

// A document that became a pipe, a device or a socket is never waited on: every read refuses it at once and says
// what it is, in the words the writers use; a link to one is refused under the link's own name.
TEST(FileSystemInterface, ReadsRefuseAnythingButAPlainFileAtOnce) {
    // The pipe has no writer. An ordinary open for reading would block until one came, so a read
    // that opens first and looks afterwards would hang here.
    TempDir tmp;
    const fs::path pipe = tmp / "c.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, tmp / "link.yml");
    const fs::path socketPath = tmp / "s.yml";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    FileSystemInterface files;

    std::vector<std::pair<std::string, std::string>> cases = {
        {pipe.string(), pipe.string() + " is not a plain file (a pipe); nothing is read from it"},
        {(tmp / "link.yml").string(),
         (tmp / "link.yml").string() + " is not a plain file (a pipe); nothing is read from it"},
        {socketPath.string(), socketPath.string() + " is not a plain file (a socket); nothing is read from it"},
    };
    // Added where the system has it. Reading this device has no end, so a read to the end of file
    // would not come back.
    if (fs::exists("/dev/zero")) {
        cases.push_back({"/dev/zero", "/dev/zero is not a plain file (a device); nothing is read from it"});
    }
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        // The starting values are the opposite of what is expected: size must become -1 and
        // streamed must become false, so both have to be set by the calls below.
        std::int64_t size = 0;
        std::string textFailure;
        std::string bytesFailure;
        std::string refusal;
        bool streamed = true;
        // All four reads run inside the helper, which tells whether they came back without waiting
        // on the pipe. They leave their results in captured variables, and these are compared
        // afterwards, outside the guarded call.
        EXPECT_TRUE(ostrel_test::readsWithoutWaitingOn(pipe, [&] {
            size = files.getFileSize(path);
            try {
                files.readFile(path);
            } catch (const std::runtime_error& error) {
                textFailure = error.what();
            }
            try {
                files.readBinFile(path);
            } catch (const std::runtime_error& error) {
                bytesFailure = error.what();
            }
            streamed = files.getFileStream(path, &refusal) != nullptr;
        })) << "a read waited on the pipe";
        EXPECT_EQ(size, -1);
        EXPECT_EQ(textFailure, "Failed to open file: " + reason);
        EXPECT_EQ(bytesFailure, "Failed to open file: " + reason);
        EXPECT_FALSE(streamed);
        EXPECT_EQ(refusal, reason);
    }
    ::close(listening);
    // The refused reads left the pipe at its name, neither removed nor replaced.
    EXPECT_TRUE(fs::is_fifo(pipe));

    // Through a link, a plain file is read as ever.
    writeFile(tmp / "real.yml", "real");
    fs::create_symlink(tmp / "real.yml", tmp / "alias.yml");
    EXPECT_EQ(files.readFile((tmp / "alias.yml").string()), "real");
    EXPECT_EQ(files.getFileSize((tmp / "alias.yml").string()), 4);
}

// --- Writes

TEST(FileSystemInterface, WriteCreatesAndReplacesWithoutLeavingTemporaryFiles) {
    // Writes the same name three times, through both the text and the byte overload. The last
    // write has no content and must leave an empty file, not the old text and not a missing file.
    TempDir tmp;
    const std::string target = (tmp / "design.yml").string();
    FileSystemInterface files;
    {
        LogCapture log;
        EXPECT_TRUE(files.writeFile(target, std::string("first")).ok());
        EXPECT_TRUE(log.has("[DEBUG] Writing to:" + target + "\n")) << log.text();
    }
    EXPECT_EQ(readFile(target), "first");
    EXPECT_TRUE(files.writeFile(target, std::vector<char>{'2', 'n', 'd'}).ok());
    EXPECT_EQ(readFile(target), "2nd");
    EXPECT_TRUE(files.writeFile(target, std::string()).ok());
    EXPECT_EQ(readFile(target), "");
    // The list has to hold the document and nothing else, so a temporary file from any of the
    // three writes would show.
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"design.yml"});

    // A relative path writes into the working folder.
    WorkingFolder here(tmp.path());
    EXPECT_TRUE(files.writeFile("relative.yml", std::string("r")).ok());
    EXPECT_EQ(readFile(tmp / "relative.yml"), "r");
}

// Each row fails in another way, and each has to report it three times alike: in the log, as a
// code and as words. The folder row needs a clear refusal, since a rename over an empty folder
// must not take its place.
TEST(FileSystemInterface, FailedWriteKeepsTheOldContentAndReportsFailure) {
    TempDir tmp;
    writeFile(tmp / "parent.yml", "old content");
    fs::create_directory(tmp / "folder");
    FileSystemInterface files;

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
        // A capture for each row, so that a line logged for an earlier path cannot satisfy this
        // one. The line is logged at DEBUG and not as an error: the caller gets the WriteResult
        // and decides what the user is told.
        LogCapture log;
        const WriteResult written = files.writeFile(c.path, std::string("new content"));
        EXPECT_TRUE(log.has("[DEBUG] Error writing file:" + c.path + ": " + systemWords(c.error) + "\n"))
            << c.why << "\n"
            << log.text();
        EXPECT_TRUE(written.failed()) << c.why;
        // Comparing with a std::errc goes by meaning and not by category, so a code from the
        // system category matches as well.
        EXPECT_TRUE(written.code() == c.error) << c.why << ": " << written.reason();
        EXPECT_EQ(written.reason(), systemWords(c.error)) << c.why;
    }
    EXPECT_EQ(readFile(tmp / "parent.yml"), "old content");
    EXPECT_TRUE(fs::is_directory(tmp / "folder"));
    EXPECT_TRUE(fs::is_empty(tmp / "folder"));
    // Checked once after all rows: none of the failed writes made a file, a folder or a leftover
    // beside the two entries.
    EXPECT_EQ(namesIn(tmp.path()), (std::vector<std::string>{"folder", "parent.yml"}));
}

// The folder stays writable, so the atomic replace could rename over the file; the file's own mode says no. The
// modes are checked as such, so that this holds for a privileged user too.
TEST(FileSystemInterface, AFileNoOneMayWriteIsNeverReplaced) {
    TempDir tmp;
    writeFile(tmp / "source.yml", "new content");
    FileSystemInterface files;

    struct Case {
        fs::perms mode;
        bool replaced;
    };
    // In these rows the owner's write bit decides. With 0464 the group may write and the owner may
    // not, and the file is still kept; a test for any write bit at all would wrongly replace it.
    const std::vector<Case> cases = {
        {fs::perms(0444), false}, {fs::perms(0400), false},
        {fs::perms(0464), false}, // the owner took away their own write permission
        {fs::perms(0644), true},  {fs::perms(0600), true},
    };
    for (const Case& c : cases) {
        // The number is printed in decimal, so the file with mode 0444 is called circuit292.yml
        // and the one with 0644 circuit420.yml. It just has to give each row its own name.
        const std::string mode = std::to_string(static_cast<int>(c.mode));
        SCOPED_TRACE("mode " + mode);
        const fs::path target = tmp / ("circuit" + mode + ".yml");
        writeFile(target, "old content");
        // Set after the old content is written, since an ordinary user could not open a file with
        // mode 0444 for writing.
        fs::permissions(target, c.mode);
        // Written directly and by a copy; a symbolic link to it is never written through, whatever the mode.
        fs::create_symlink(target, tmp / ("link" + mode + ".yml"));
        // mayWrite has to agree with what the write and the copy below really do, so that a caller
        // can ask first and get the same answer.
        EXPECT_EQ(files.mayWrite(target.string()), c.replaced);
        EXPECT_TRUE(
            files.writeFile((tmp / ("link" + mode + ".yml")).string(), std::string("through the link")).refused());
        EXPECT_EQ(readFile(target), "old content");
        const WriteResult direct = files.writeFile(target.string(), std::string("new content"));
        const bool copied = files.copyFile((tmp / "source.yml").string(), target.string()).ok();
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
            // The refusal must not loosen the mode on the way, not even for a file that keeps its
            // content.
            EXPECT_EQ(permissionsOf(target), c.mode);
        }
    }
    // No temporary file is left behind.
    for (const std::string& name : namesIn(tmp.path())) {
        // Names with ".tmp-" in them are those of the temporary files that a replacing write goes
        // through.
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }

    // A folder is read the same way: what may be made in it.
    fs::create_directory(tmp / "folder");
    EXPECT_TRUE(files.mayWrite((tmp / "folder").string()));
    fs::permissions(tmp / "folder", fs::perms(0555));
    // For a folder with mode 0555 the answer is no, though it can be read and entered: new entries
    // need the write bit. A missing path, below, gives no as well, so mayWrite does not answer
    // whether a new file could be made there.
    EXPECT_FALSE(files.mayWrite((tmp / "folder").string()));
    fs::permissions(tmp / "folder", fs::perms(0755));
    EXPECT_FALSE(files.mayWrite((tmp / "missing").string()));
}

TEST(FileSystemInterface, WriteThatFailsHalfwayKeepsTheOldContent) {
    TempDir tmp;
    const std::string target = (tmp / "app_cfg.yml").string();
    writeFile(target, "old content");
    FileSystemInterface files;

    // A file-size limit makes the write fail after its first bytes, as a full disk would; it binds root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG, the file_too_large expected below. This must come before the limit is
    // lowered.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The first four bytes, "new ", fit and the rest of the 34 do not. Just the soft limit is
    // lowered, so it can be raised again without privileges.
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteResult written = files.writeFile(target, std::string("new content, longer than the limit"));
    // Limit and signal are put back before anything is checked. The limit holds for the whole
    // process, so a test report written to a file would run into it, and a fatal check placed
    // earlier could return with it still on.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(written.code(), std::errc::file_too_large) << written.reason();
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"app_cfg.yml"});
}

TEST(FileSystemInterface, WritePermissionsKeepSecretsPrivate) {
    TempDir tmp;
    // The umask decides the mode of new files and belongs to the whole process, so it is fixed
    // here and put back at the end. With 022 a file asked for as 0666 becomes 0644, which is what
    // the first check expects. The checks in between are not fatal, so the end is reached when one
    // fails.
    const mode_t savedMask = ::umask(022);
    FileSystemInterface files;

    const fs::path fresh = tmp / "fresh.yml";
    EXPECT_TRUE(files.writeFile(fresh.string(), std::string("x")).ok());
    EXPECT_EQ(permissionsOf(fresh), fs::perms(0644));

    const fs::path secret = tmp / "secret.yml";
    // OwnerOnly gives 0600 whatever the umask would leave. The later rewrite without it shows that
    // the mode belongs to the file once it is there: a replacement takes over the old permissions,
    // not the default ones.
    EXPECT_TRUE(files.writeFile(secret.string(), std::string("token"), FileSystemInterface::Access::OwnerOnly).ok());
    EXPECT_EQ(permissionsOf(secret), fs::perms(0600));
    // An ordinary rewrite of a private file leaves it private.
    EXPECT_TRUE(files.writeFile(secret.string(), std::string("token 2")).ok());
    EXPECT_EQ(permissionsOf(secret), fs::perms(0600));
    EXPECT_EQ(readFile(secret), "token 2");

    // An owner-only write of a readable file makes it private.
    const fs::path shared = tmp / "shared.yml";
    writeFile(shared, "x");
    // Set by hand, because the umask would have taken the group's write bit away from a file made
    // in the usual manner.
    fs::permissions(shared, fs::perms(0664));
    EXPECT_TRUE(files.writeFile(shared.string(), std::string("token"), FileSystemInterface::Access::OwnerOnly).ok());
    EXPECT_EQ(permissionsOf(shared), fs::perms(0600));
    // And a default rewrite of a readable file keeps its permissions.
    fs::permissions(shared, fs::perms(0640));
    // 0640 is neither the default 0644 nor the private 0600, so finding it afterwards shows that
    // it was carried over from the file being replaced.
    EXPECT_TRUE(files.writeFile(shared.string(), std::string("y")).ok());
    EXPECT_EQ(permissionsOf(shared), fs::perms(0640));

    ::umask(savedMask);
}

// What can stand at a document's name when it is saved. A symbolic link is never written through nor replaced,
// wherever it leads, so a project that came with a link at a document's name cannot make a save write outside it. A
// hard link is replaced under this name only: the rename writes nothing into the file the other name keeps.
TEST(FileSystemInterface, ASaveNeverFollowsALinkAtTheNameItWrites) {
    TempDir tmp;
    const fs::path outside = tmp / "outside";
    const fs::path project = tmp / "project";
    writeFile(outside / "notes.yml", "the user's own notes");
    writeFile(project / "source.yml", "copied content");
    const fs::path at = project / "main.yml";
    FileSystemInterface files;

    const struct {
        const char* what;
        std::function<void()> plant;
        // Also chooses the outcome: with a value the save must be refused and the link must still
        // hold this very text, a relative one staying relative; without one the save must succeed.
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
                return files.writeFile(at.string(), std::vector<char>{'s', 'a', 'v', 'e', 'd'});
            },
            [&] {
                // The source is made again with the text "saved", so that both ways must leave the
                // same content and the checks below need not know which one ran.
                fs::remove(project / "source.yml");
                writeFile(project / "source.yml", "saved");
                return files.copyFile((project / "source.yml").string(), at.string());
            },
        };
        for (std::size_t way = 0; way < writes.size(); ++way) {
            SCOPED_TRACE("way " + std::to_string(way));
            // Removes the entry itself, so a link goes and its target stays; it is no error when
            // nothing is there. Each way of writing then starts from a freshly planted entry.
            fs::remove(at);
            c.plant();
            // Taken after planting, so that the comparison covers the write alone. For the link to
            // nowhere it would show a new "made.yml", the file that a write through the link
            // creates.
            const auto outsideBefore = ostrel_test::entriesBelow(outside);
            const WriteResult written = writes[way]();
            EXPECT_EQ(readFile(outside / "notes.yml"), "the user's own notes");
            EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
            for (const std::string& name : namesIn(project)) {
                EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            }
            if (c.linkTo) {
                // Fatal, because read_symlink throws on anything that is not a link, and that
                // would hide the plainer message that the link was replaced.
                ASSERT_TRUE(fs::is_symlink(at));
                EXPECT_EQ(fs::read_symlink(at).string(), *c.linkTo);
                ASSERT_TRUE(written.refused()) << "written: " << written.reason();
                EXPECT_EQ(written.reason(),
                          at.string() + " is a link to " + *c.linkTo + "; nothing is written through it or over it");
            } else {
                EXPECT_TRUE(written.ok()) << written.reason();
                EXPECT_EQ(readFile(at), "saved");
                // For the hard link the count is 2 before the save. A new file renamed over the
                // name has a count of 1, while writing in place would leave 2 and change notes.yml
                // too.
                EXPECT_EQ(fs::hard_link_count(at), 1u);
            }
        }
    }
    EXPECT_EQ(fs::hard_link_count(outside / "notes.yml"), 1u);

    // The folders on the way may be links: a project kept on another disk is saved where it is.
    fs::remove(at);
    fs::create_directory_symlink(project, tmp / "linked-project");
    EXPECT_TRUE(
        files.writeFile((tmp / "linked-project" / "main.yml").string(), std::string("through the folder")).ok());
    EXPECT_EQ(readFile(at), "through the folder");
    // The rule is about the last name of the path. The link on the way is followed, the file lands
    // in the real project folder and the link itself is still there.
    EXPECT_TRUE(fs::is_symlink(tmp / "linked-project"));
}

// A document's name that came to be a pipe, a device or a socket: a save refuses at once, without opening it (a pipe
// would hold the save until a reader came, and one with a reader would take the document), and leaves it as it is.
TEST(FileSystemInterface, ASaveOverAPipeOrADeviceIsRefusedAtOnce) {
    TempDir tmp;
    const fs::path pipe = tmp / "circuit.yml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, tmp / "link.yml");
    writeFile(tmp / "source.yml", "a document");
    FileSystemInterface files;
    // The writers' words for a refusal leave out the path, while those of the readers, expected
    // further down, begin with it. That difference tells which end of a copy was at fault.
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
    // /dev/full answers every write with "no space left", so a refusal in the device's words shows
    // that no write was tried on it. Both devices are left out where they do not exist.
    for (const char* device : {"/dev/null", "/dev/full"}) {
        if (fs::exists(device)) {
            cases.push_back({device, "a device", notADevice});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteResult written;
        // Starts true, so the false expected below must come from the copy.
        bool copied = true;
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(pipe, [&] {
            written = files.writeFile(c.path, std::string("new content"));
            copied = files.copyFile((tmp / "source.yml").string(), c.path).ok();
        })) << "waited on the pipe";
        EXPECT_TRUE(written.refused());
        EXPECT_EQ(written.reason(), c.reason);
        EXPECT_FALSE(copied);
    }
    // A link to the pipe is refused as a link, without a look at what it leads to.
    EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(pipe, [&] {
        EXPECT_TRUE(files.writeFile((tmp / "link.yml").string(), std::string("new content")).refused());
        EXPECT_FALSE(files.copyFile((tmp / "source.yml").string(), (tmp / "link.yml").string()).ok());
    })) << "waited on the pipe";

    // With a reader waiting, nothing reaches it either.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    // With O_NONBLOCK a pipe opens for reading at once, even though no one writes. From here on a
    // writer that did open the pipe would not block, so waiting can no longer give it away and the
    // bytes have to be checked.
    ASSERT_GE(reader, 0);
    const WriteResult through = files.writeFile(pipe.string(), std::string("through"));
    EXPECT_TRUE(through.refused());
    EXPECT_EQ(through.reason(), notAPipe);
    char received[16] = {};
    // Either result without data will do: 0 when no one has the pipe open for writing, -1 when
    // someone has and nothing was sent. A positive count would be document text in the pipe.
    EXPECT_LE(::read(reader, received, sizeof received), 0);
    ::close(reader);

    // A pipe as the source of a copy is not waited on either, and the refusal names the source in the reader's
    // words: the copy is not what is at fault.
    WriteResult copied;
    WriteResult madeNew;
    EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(pipe, [&] {
        // The target's name is free, so the refusal can come from the source alone. The list of
        // names at the end shows that neither call made copy.yml.
        copied = files.copyFile(pipe.string(), (tmp / "copy.yml").string());
        madeNew = files.createCopy(pipe.string(), (tmp / "copy.yml").string());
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
TEST(FileSystemInterface, NewFilesAreMadeNewAndNeverWrittenThroughWhatIsAtTheirName) {
    TempDir tmp;
    writeFile(tmp / "outside" / "notes.txt", "outside");
    writeFile(tmp / "project" / "source.yml", "a document");
    // A mode other than the usual 0644, so that the copy made at the end can show where its
    // permissions came from.
    fs::permissions(tmp / "project" / "source.yml", fs::perms(0640));
    const fs::path at = tmp / "project" / "new.yml";
    FileSystemInterface files;

    const struct {
        const char* what;
        // Returns nothing, because gtest's fatal ASSERT macros, used in the pipe row, can stand
        // only in functions that return void. A failure there ends the lambda, not the test.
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
        // Clears what the row before left, whichever kind it was; a link is removed without
        // touching its target, and a free name is no error.
        fs::remove_all(at);
        c.plant();
        const auto before = ostrel_test::entriesBelow(tmp.path());
        EXPECT_TRUE(ostrel_test::returnsWithoutWaitingOn(at, [&] {
            // Way 0 makes a file from bytes, way 1 copies a document. Both meet the same planted
            // entry: a refusal leaves it as it is, so it need not be planted again in between.
            for (int way = 0; way < 2; ++way) {
                const WriteResult made = way == 0
                                             ? files.createFile(at.string(), std::vector<char>{'n', 'e', 'w'})
                                             : files.createCopy((tmp / "project" / "source.yml").string(), at.string());
                ASSERT_TRUE(made.refused()) << "written (" << way << "): " << made.reason();
                // Position 0 means that the reason starts with the path and then says what is in
                // the way, for instance ".../new.yml is a file". The rest of the sentence is left
                // open.
                EXPECT_EQ(made.reason().find(at.string() + " " + c.reason), 0u) << made.reason();
            }
        })) << "waited on the pipe";
        EXPECT_EQ(ostrel_test::entriesBelow(tmp.path()), before);
    }

    // Nothing there: made, private when asked; a copy keeps the source's permissions.
    fs::remove_all(at);
    EXPECT_TRUE(
        files.createFile(at.string(), std::vector<char>{'n', 'e', 'w'}, FileSystemInterface::Access::OwnerOnly).ok());
    EXPECT_EQ(readFile(at), "new");
    // Private from the call that makes the file; no later restrictToOwner is needed.
    EXPECT_EQ(permissionsOf(at), fs::perms(0600));
    const fs::path copy = tmp / "project" / "copy.yml";
    EXPECT_TRUE(files.createCopy((tmp / "project" / "source.yml").string(), copy.string()).ok());
    EXPECT_EQ(readFile(copy), "a document");
    EXPECT_EQ(permissionsOf(copy), fs::perms(0640));
    // Other failures are the system's.
    EXPECT_EQ(files.createFile((tmp / "missing" / "x.yml").string(), std::string()).code(),
              std::errc::no_such_file_or_directory);
    // Here the source is missing. The code is the system's own, as for the missing folder above,
    // and no empty x.yml may be left at the target's name.
    EXPECT_EQ(files.createCopy((tmp / "missing.yml").string(), (tmp / "project" / "x.yml").string()).code(),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(tmp / "project" / "x.yml"));
}

// --- Places

TEST(FileSystemInterface, ExePathIsTheFolderOfTheRunningProgram) {
    FileSystemInterface files;
    const std::string folder = files.getExePath();
    // /proc/self/exe is Linux's link to the running program, so the expected folder does not
    // depend on the working folder or on how the tests were started.
    EXPECT_EQ(fs::path(folder), fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(FileSystemInterface, ConfigFolderComesFromTheEnvironment) {
    TempDir tmp;
    const std::string xdg = (tmp / "xdg").string();
    const std::string home = (tmp / "home").string();
    FileSystemInterface files;

    {
        // Both variables are set, and XDG_CONFIG_HOME wins. Its folder does not exist yet, so the
        // call has to make the missing parent too, and a second call must return the same path
        // instead of failing on what is there.
        EnvVar configHome("XDG_CONFIG_HOME", xdg.c_str());
        EnvVar homeVar("HOME", home.c_str());
        EXPECT_EQ(files.getConfigPath("OstrelStudio"), xdg + "/OstrelStudio");
        EXPECT_TRUE(fs::is_directory(xdg + "/OstrelStudio"));
        // An existing folder is taken as it is.
        EXPECT_EQ(files.getConfigPath("OstrelStudio"), xdg + "/OstrelStudio");
    }
    // The cast gives both entries one type; a braced list of a literal and a bare nullptr has no
    // common type to deduce. Either way XDG_CONFIG_HOME counts as not given and HOME with
    // ".config" takes over.
    for (const char* emptyOrUnset : {"", static_cast<const char*>(nullptr)}) {
        EnvVar configHome("XDG_CONFIG_HOME", emptyOrUnset);
        EnvVar homeVar("HOME", home.c_str());
        EXPECT_EQ(files.getConfigPath("OstrelStudio"), home + "/.config/OstrelStudio");
        EXPECT_TRUE(fs::is_directory(home + "/.config/OstrelStudio"));
    }
    {
        EnvVar configHome("XDG_CONFIG_HOME", nullptr);
        EnvVar homeVar("HOME", "");
        fs::create_directory(tmp / "work");
        // The expected path is relative, so its folder is made in whatever folder the process
        // works in. Moving into tmp keeps it there, and the check below uses the full path to show
        // where it landed.
        WorkingFolder here(tmp / "work");
        EXPECT_EQ(files.getConfigPath("OstrelStudio"), ".config/OstrelStudio");
        EXPECT_TRUE(fs::is_directory(tmp / "work" / ".config" / "OstrelStudio"));
    }
    // ".config" belongs to the route through HOME; below XDG_CONFIG_HOME the application's folder
    // comes directly.
    EXPECT_FALSE(fs::exists(tmp / "xdg" / ".config"));
}

// There are three ways to end at the program's own folder: no variable to go by, a base path that
// is a file, and an application name taken by a file. The first is a WARNING, the other two are an
// ERROR that names the folder. The call still gives a path, so callers notice a fallback by the
// log or by the path.
TEST(FileSystemInterface, ConfigFolderFallsBackToTheExecutableFolder) {
    TempDir tmp;
    writeFile(tmp / "plain-file", "x");
    FileSystemInterface files;
    {
        EnvVar configHome("XDG_CONFIG_HOME", nullptr);
        EnvVar homeVar("HOME", nullptr);
        LogCapture log;
        EXPECT_EQ(files.getConfigPath("OstrelStudio"), files.getExePath());
        EXPECT_TRUE(log.has("[WARNING] No per-user config location in the environment; falling back to the "
                            "executable directory\n"))
            << log.text();
    }
    {
        const std::string blocked = (tmp / "plain-file").string();
        // HOME is left as the test run has it: when the folder under XDG_CONFIG_HOME cannot be
        // made, the program's folder is expected whatever HOME says.
        EnvVar configHome("XDG_CONFIG_HOME", blocked.c_str());
        LogCapture log;
        EXPECT_EQ(files.getConfigPath("OstrelStudio"), files.getExePath());
        EXPECT_TRUE(log.has("[ERROR] Could not create config directory " + blocked + "/OstrelStudio: ")) << log.text();
    }
    {
        // A name taken by a file cannot hold the settings either.
        writeFile(tmp / "xdg" / "OstrelStudio", "not a folder");
        const std::string xdg = (tmp / "xdg").string();
        EnvVar configHome("XDG_CONFIG_HOME", xdg.c_str());
        LogCapture log;
        EXPECT_EQ(files.getConfigPath("OstrelStudio"), files.getExePath());
        EXPECT_TRUE(log.has("[ERROR] Could not create config directory ")) << log.text();
    }
}

// --- Time

TEST(FileSystemInterface, DateAndTimeAreLocalAndCutToWholeSeconds) {
    // The fields count from different starts: tm_year from 1900, so 124 here, and tm_mon from 0,
    // so 2 is March. mktime reads them as local time, which makes the expected texts hold in any
    // time zone.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    // Lets mktime work out itself whether summer time applies on that day.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // One nanosecond short of the next second: rounding would give 14:07:10, cutting gives
    // 14:07:09. The date is written day first, so "05/03/2024" is the fifth of March.
    const FileSystemInterface::TimePoint time =
        FileSystemInterface::TimePoint{std::chrono::seconds{seconds}} + std::chrono::nanoseconds{999'999'999};
    FileSystemInterface files;
    EXPECT_EQ(files.formatDate(time), "05/03/2024");
    EXPECT_EQ(files.formatTime(time), "14:07:09");
}
