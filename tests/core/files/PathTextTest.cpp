/*
 * Pins down how the functions of ostrel::path_text read, join, shorten and resolve paths, each
 * test running a table of inputs against exact expected strings. The first tests work on text
 * alone, so the paths they name need not exist. The tests on relative forms and on containment
 * build two neighbouring folders with links between them, because there the answer depends on the
 * disk. Each failure prints the input that caused it, so a table can grow without naming its rows.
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

#include "FileJobsHelpers.h"
#include "core/Logger.h"
#include "core/files/PathText.h"
#include "support/PipeBound.h"
#include "support/RefusingFolder.h"
#include "support/TempDir.h"

// Paths as text: the path rules, the project-relative forms and where a file really is.

namespace {

using namespace file_jobs;

TEST(PathText, ExtensionStemAndParentFollowThePathRules) {
    struct Case {
        std::string path, extension, stem, parent;
    };
    // The last component is what follows the final slash, so "a/b/" has an empty stem and the
    // parent "a/b", not "a". The extension starts at the last dot unless that dot opens the name:
    // ".profile" is all stem, while "..data" splits at its second dot into "." and ".data". The
    // names "." and ".." have no extension.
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
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::path_text::getFileExtension(c.path), c.extension) << c.path;
        // getFileName gives the name without its extension: "b.tar" for "a/b.tar.gz". The name
        // with its extension comes from getLastComponent.
        EXPECT_EQ(ostrel::path_text::getFileName(c.path), c.stem) << c.path;
        EXPECT_EQ(ostrel::path_text::getParentPath(c.path), c.parent) << c.path;
    }
}

TEST(PathText, LastComponentRootAndNormalFormAreTextAlone) {
    struct Case {
        std::string path, last;
        bool absolute, root;
        std::string normal;
    };
    // An empty path counts as root although it is not absolute, so isRoot does not imply
    // isAbsolute. The normal form drops "." and folds "b/.." away, turning "/a/./b/../c" into
    // "/a/c", but keeps a leading ".." that has nothing before it to cancel, and keeps a trailing
    // slash.
    const std::vector<Case> cases = {
        {"a/b.tar.gz", "b.tar.gz", false, false, "a/b.tar.gz"},
        {"/a/./b/../c", "c", true, false, "/a/c"},
        {"a/b/", "", false, false, "a/b/"},
        {"a//b", "b", false, false, "a/b"},
        {"/", "", true, true, "/"},
        {"", "", false, true, ""},
        {".", ".", false, false, "."},
        {"../x", "x", false, false, "../x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::path_text::getLastComponent(c.path), c.last) << c.path;
        EXPECT_EQ(ostrel::path_text::isAbsolute(c.path), c.absolute) << c.path;
        EXPECT_EQ(ostrel::path_text::isRoot(c.path), c.root) << c.path;
        EXPECT_EQ(ostrel::path_text::lexicallyNormal(c.path), c.normal) << c.path;
    }
}

// The folder a project is opened from: its last component is its name, whatever the text around it.
TEST(PathText, AbsoluteFolderEndsInTheFoldersOwnName) {
    // Relative inputs are expected under the process's current folder, read here so that the test
    // passes wherever it is started.
    const std::string here = fs::current_path().string();
    struct Case {
        std::string path;
        std::optional<std::string> folder;
    };
    // Trailing slashes and dots must go, or the last component would be empty or "." instead of
    // the folder's name; "/" alone keeps its slash. An empty path gives no folder at all, not the
    // current one.
    const std::vector<Case> cases = {
        {"/r/p/", "/r/p"},  {"/r/./p/../q", "/r/q"},  {"/r/p/.", "/r/p"}, {"/", "/"},
        {"p", here + "/p"}, {"p/../q/", here + "/q"}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::path_text::absoluteFolder(c.path), c.folder) << c.path;
    }
}

TEST(PathText, JoinAndNormalizeFollowTheAppendRule) {
    struct Case {
        std::vector<std::string> pieces;
        std::string joined;
    };
    // An absolute piece discards what came before it, so "a" and "/b" give "/b", and an empty last
    // piece leaves a trailing slash. Backslashes become slashes, but nothing is folded: "a//" and
    // "./b" stay "a//./b".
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
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::path_text::joinPaths(c.pieces), c.joined) << ::testing::PrintToString(c.pieces);
    }
    // Only the separators change, one for one: two backslashes in a row become two slashes, and
    // "." and ".." stay where they are.
    EXPECT_EQ(ostrel::path_text::normalizePath("a\\b"), "a/b");
    EXPECT_EQ(ostrel::path_text::normalizePath("..\\x\\\\y"), "../x//y");
    EXPECT_EQ(ostrel::path_text::normalizePath("./a//b"), "./a//b");
}

TEST(PathText, RelativizeKeepsOnlyPathsInsideTheProject) {
    ProjectBesideAnother folders;
    const TempDir& tmp = folders.tmp;
    const std::string& p = folders.p;
    const std::string& q = folders.q;

    struct Case {
        std::string path, folder, expected;
    };
    // A path that gets no relative form must come back exactly as given, with even its ".." left
    // in place, so that it still names the same file. That holds for "..data" too, which keeps its
    // full path here although liesInside counts it as inside. "link" leads to the project and
    // "out" leads away from it, so the first is shortened and the second is not.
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
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::path_text::relativizeToProject(c.path, c.folder), c.expected)
            << c.path << " against " << c.folder;
    }
}

// Whether a file lies inside a folder is decided on the file that opening it reaches: links followed, ".." applied.
TEST(PathText, InsideMeansWhereTheFileReallyIs) {
    ProjectBesideAnother folders;
    const TempDir& tmp = folders.tmp;
    const std::string& p = folders.p;
    const std::string& q = folders.q;
    // By its text this link sits in the project's "src", but opening it reaches the other folder's
    // file, so it must count as outside.
    fs::create_symlink(tmp / "q" / "x.v", tmp / "p" / "src" / "leak.v");
    // From the project's "src" up to the root, wherever the temporary folder lies: one ".." for every folder on the
    // way.
    const fs::path below = fs::canonical(p).relative_path();
    // "/src/.." leads back to the project itself, and the loop then climbs from there. For a
    // project at /tmp/t/p it adds three "/..", passing /tmp/t and /tmp to end at the root, where
    // "/etc/passwd" can be appended.
    std::string upToRoot = "/src/..";
    for (auto folder = below.begin(); folder != below.end(); ++folder) {
        upToRoot += "/..";
    }

    struct Case {
        std::string path, folder;
        bool inside;
        std::string resolved;
    };
    // The resolved paths are spelled with p and q as they stand, so these rows rely on both
    // folders being free of links themselves. An empty path or an empty folder is never inside.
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
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::path_text::liesInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
        // For the empty path only the verdict of liesInside is checked; its resolved column is not
        // compared.
        if (!c.path.empty()) {
            EXPECT_EQ(ostrel::path_text::resolvedPath(c.path), c.resolved) << c.path;
        }
    }
}

TEST(PathText, ResolveJoinsOnlyRelativePathsOntoTheProject) {
    struct Case {
        std::string path, folder, expected;
    };
    // An absolute path ignores the folder, an empty path stays empty instead of turning into the
    // project folder, and an empty folder leaves the path relative. A folder ending in a slash
    // gets no second one.
    const std::vector<Case> cases = {
        {"src/x.v", "/p", "/p/src/x.v"}, {"src\\x.v", "/p", "/p/src/x.v"}, {"/q/x.v", "/p", "/q/x.v"}, {"", "/p", ""},
        {"src/x.v", "", "src/x.v"},      {"x.v", "/p/", "/p/x.v"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::path_text::resolveFromProject(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
    }
}

} // namespace
