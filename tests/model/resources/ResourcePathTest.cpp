/*
 * Checks how a path's segments decide what it addresses. Of the shapes tested, only two or four
 * segments under projects and two under devices name something; for the others the getters return
 * empty strings instead of failing. Answers depend on segments, root and extension together, so
 * the tests compare whole tables of paths and also edit a copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/resources/ResourceKinds.h"
#include "model/resources/ResourcePath.h"

namespace {

// The first three fields go to the constructor; the rest are what the getters must return.
struct PathCase {
    std::vector<std::string> segments;
    std::string root;
    std::string extension;
    std::string name;
    std::string projectName;
    std::string kind;
    std::string url;
};

} // namespace

// A file's address is root/project/kind/name.extension, with the leading projects segment left
// out: root /home/u and the segments projects, demo, circuit, main give
// /home/u/demo/circuit/main.yml. A project's address is root/project, with no dot added for its
// empty extension, and the dot in demo.old stays part of the name. A device has a name but no
// address.
TEST(ResourcePath, GettersForEveryShape) {
    const std::vector<PathCase> cases = {
        // resource file
        {{"projects", "demo", "circuit", "main"},
         "/home/u",
         "yml",
         "main",
         "demo",
         "circuit",
         "/home/u/demo/circuit/main.yml"},
        {{"projects", "demo", "log", "run 1"}, "/data", "oslog", "run 1", "demo", "log", "/data/demo/log/run 1.oslog"},
        // joined without normalisation: empty extension ends in a dot, empty root starts with the separator
        {{"projects", "demo", "circuit", "main"},
         "/home/u",
         "",
         "main",
         "demo",
         "circuit",
         "/home/u/demo/circuit/main."},
        {{"projects", "demo", "circuit", "main"}, "", "yml", "main", "demo", "circuit", "/demo/circuit/main.yml"},
        {{"projects", "demo", "circuit", "main"},
         "/home/u/",
         "yml",
         "main",
         "demo",
         "circuit",
         "/home/u//demo/circuit/main.yml"},
        // project
        {{"projects", "demo"}, "/home/u", "", "demo", "demo", "", "/home/u/demo"},
        {{"projects", "demo.old"}, "/w", "", "demo.old", "demo.old", "", "/w/demo.old"},
        // kind folder addresses nothing on its own
        {{"projects", "demo", "log"}, "/home/u", "", "", "", "", ""},
        // unit
        {{"devices", "A1B2"}, "", "", "A1B2", "", "", ""},
        // nothing
        {{}, "/home/u", "yml", "", "", "", ""},
        {{"projects"}, "/home/u", "", "", "", "", ""},
        {{"devices"}, "", "", "", "", "", ""},
        {{"projects", "demo", "circuit", "main", "extra"}, "/home/u", "yml", "", "", "", ""},
        {{"devices", "A1B2", "screen"}, "", "", "", "", "", ""},
        {{"elsewhere", "demo"}, "/home/u", "", "", "", "", ""},
        {{"elsewhere", "demo", "circuit", "main"}, "/home/u", "yml", "", "", "", ""},
        // root words are case-sensitive
        {{"Projects", "demo"}, "/home/u", "", "", "", "", ""},
    };
    for (const PathCase& c : cases) {
        const ResourcePath path(c.segments, c.root, c.extension);
        std::string label;
        for (const std::string& s : c.segments) {
            // Brackets keep the segment borders visible in a failure message, since a segment may
            // hold a space.
            label += "[" + s + "]";
        }
        SCOPED_TRACE(label + " root=" + c.root + " ext=" + c.extension);
        EXPECT_EQ(path.getName(), c.name);
        EXPECT_EQ(path.getProjectName(), c.projectName);
        EXPECT_EQ(path.getResourceKind(), c.kind);
        EXPECT_EQ(path.getUrl(), c.url);
    }
}

TEST(ResourcePath, ConstructorKeepsPartsAndDefaultIsEmpty) {
    const ResourcePath path({"projects", "demo"}, "/root", "ext");
    EXPECT_EQ(path.root, "/root");
    EXPECT_EQ(path.extension, "ext");

    const ResourcePath empty;
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_TRUE(empty.root.empty());
    EXPECT_TRUE(empty.extension.empty());
    // With no segments to look at, the getter has to answer with an empty string rather than index
    // into the list.
    EXPECT_EQ(empty.getUrl(), "");
}

// The address reflects the current fields, so changing a segment or the root of the copy moves its
// address and leaves the original's alone. Because the fields can be edited directly, an address
// stored at construction would go stale.
TEST(ResourcePath, CopiesAreIndependent) {
    ResourcePath original({"projects", "demo", "circuit", "main"}, "/a", "yml");
    ResourcePath copy = original;
    copy.segments[1] = "other";
    copy.root = "/b";
    EXPECT_EQ(original.getUrl(), "/a/demo/circuit/main.yml");
    EXPECT_EQ(copy.getUrl(), "/b/other/circuit/main.yml");
}

// The match is exact: Log with a capital and an empty kind get yml like the other kinds listed, so
// text that names no kind still has an extension.
TEST(ResourceKinds, OnlyLogsUseTheLogExtension) {
    EXPECT_EQ(resource_kind::extensionOf("log"), "oslog");
    for (const char* kind : {"circuit", "configuration", "monitor", "logsetup", "Log", ""}) {
        EXPECT_EQ(resource_kind::extensionOf(kind), "yml") << kind;
    }
}
