/*
 * Checks that a clipboard for design items stores them moved around the origin and hands them out
 * again unchanged on each request. Items go in through copy, which replaces what was held, and
 * come out through get, which leaves the contents in place. The tests compare positions, the other
 * item data, and the independence of the lists handed out.
 */
#include "editor/DesignClipboard.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The default name matters: the last test expects to read "R1" back.
DesignItem itemAt(double x, double y, const std::string& name = "R1") {
    DesignItem item;
    item.x = x;
    item.y = y;
    item.attributes["Name"] = name;
    return item;
}

// Keeps the order of the items, so comparing the result also checks that copying did not reorder
// them.
std::vector<std::pair<double, double>> positions(const std::vector<DesignItem>& items) {
    std::vector<std::pair<double, double>> result;
    for (const DesignItem& item : items) {
        result.emplace_back(item.x, item.y);
    }
    return result;
}

TEST(DesignClipboardTest, CopyCentresTheItemsBoundingBoxOnTheOriginRoundedToWholeUnits) {
    using Points = std::vector<std::pair<double, double>>;
    struct Case {
        const char* what;
        Points in;
        Points out;
    };
    const std::vector<Case> cases = {
        {"halves round away from zero", {{3, 4}, {8, 10}}, {{-3, -3}, {2, 3}}},
        {"one item on whole units", {{7, -3}}, {{0, 0}}},
        {"one item off the grid", {{2.5, -2.5}}, {{-0.5, 0.5}}},
        {"negative half rounds down", {{-1, 0}, {-2, 0}}, {{1, 0}, {0, 0}}},
        {"inner items do not move the centre", {{0, 0}, {5, 1}, {10, 2}}, {{-5, -1}, {0, 0}, {5, 1}}},
        {"far out on the board", {{2.0e7, 3.0e7}, {2.0e7 + 4, 3.0e7}}, {{-2, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DesignItem> items;
        for (const auto& [x, y] : c.in) {
            items.push_back(itemAt(x, y));
        }
        DesignClipboard clipboard;
        clipboard.copy(items);
        EXPECT_EQ(positions(clipboard.get()), c.out);
    }
}

TEST(DesignClipboardTest, OnlyPositionsChange) {
    DesignItem item = itemAt(4, 6, "C7");
    item.orientation = {0.0, 1.0};
    item.attributes["Value"] = "10u";
    item.spec.typeName = "Capacitor";
    item.error = "kept";
    DesignClipboard clipboard;
    clipboard.copy({item});
    const std::vector<DesignItem> pasted = clipboard.get();
    ASSERT_EQ(pasted.size(), 1u);
    // Starts from the original and changes just the position, so an altered name, value,
    // orientation, type or error text is meant to show up as a difference.
    DesignItem expected = item;
    expected.x = 0;
    expected.y = 0;
    EXPECT_EQ(pasted[0], expected);
}

TEST(DesignClipboardTest, CopyReplacesTheContentsAndGetKeepsThem) {
    DesignClipboard clipboard;
    EXPECT_TRUE(clipboard.get().empty());
    clipboard.copy({itemAt(0, 0, "A"), itemAt(2, 0, "B")});
    clipboard.copy({itemAt(5, 5, "C")});
    for (int paste = 0; paste < 3; ++paste) {
        const std::vector<DesignItem> items = clipboard.get();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].attributes.at("Name"), "C");
        EXPECT_EQ(positions(items), (std::vector<std::pair<double, double>>{{0, 0}}));
    }
    // An empty copy also replaces the contents: it clears the clipboard instead of being ignored.
    clipboard.copy({});
    EXPECT_TRUE(clipboard.get().empty());
}

TEST(DesignClipboardTest, ChangingAPastedCopyLeavesTheClipboardAlone) {
    DesignClipboard clipboard;
    clipboard.copy({itemAt(1, 1)});
    std::vector<DesignItem> first = clipboard.get();
    first[0].x = 99;
    first[0].attributes["Name"] = "changed";
    // Fetched after the edits to the first list, so shared items or attributes would show here as
    // 99 or "changed".
    const std::vector<DesignItem> second = clipboard.get();
    EXPECT_EQ(second[0].x, 0);
    EXPECT_EQ(second[0].attributes.at("Name"), "R1");
}

} // namespace
