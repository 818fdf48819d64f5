/*
 * Checks that a file name is stored with forward slashes and, when it lies inside the project
 * folder, without that folder's path. Absolute names elsewhere are kept whole, and empty text is
 * refused with the earlier name left in place.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/parameters/text/FileName.h"
#include "support/TempDir.h"

TEST(FileName, StoredWithForwardSlashesRelativeToTheProject) {
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "proj" / "src" / "block.v", "module m; endmodule\n");
    ProjectSpec spec;
    spec.projectUrl = (dir / "proj").string();

    // Joins the project's native path to a backslashed tail, so the prefix must match despite
    // mixed separators.
    const std::string inside = spec.projectUrl + "\\src\\block.v";
    const struct {
        std::string text;
        bool ok;
        std::string stored;
    } cases[] = {
        {inside, true, "src/block.v"},
        {"lib\\x.v", true, "lib/x.v"},
        {"/elsewhere/x.v", true, "/elsewhere/x.v"},
        {"", false, "old.v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ostrel::FileName file(spec);
        EXPECT_EQ(file.getString(), "");
        ASSERT_TRUE(file.setAndCheck("old.v").ok);
        EXPECT_EQ(file.setAndCheck(c.text), (ParameterCheckResult{c.ok ? "" : "Invalid name string", c.ok}));
        EXPECT_EQ(file.getString(), c.stored);
        EXPECT_EQ(file.getDouble(), 0.0);
        EXPECT_TRUE(file.getOptions().empty());
    }
}
