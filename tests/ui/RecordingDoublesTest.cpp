#include "support/MemoryWidgets.h"
#include "support/RecordingExplorerPresenter.h"
#include "support/RecordingMenuBar.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ostrel_test::MemorySelectWidget;
using ostrel_test::RecordingExplorerPresenter;
using ostrel_test::RecordingMenuBar;

TEST(RecordingMenuBarTest, ActionsAreFoundByMenuTitleAndExactText) {
    RecordingMenuBar bar;
    std::string ran;
    EXPECT_THROW(bar.addAction("File", "Settings", [] {}), std::logic_error);

    bar.addMenu("File");
    bar.addAction("File", "Settings", [&] { ran = "first"; });
    bar.addAction("File", "Settings", [&] { ran = "second"; });
    bar.addAction("File", "settings", [&] { ran = "lower"; });
    EXPECT_EQ(bar.actionTexts("File"), (std::vector<std::string>{"Settings", "settings"}));
    EXPECT_TRUE(bar.trigger("File", "Settings"));
    EXPECT_EQ(ran, "second");

    bar.modifyActionCallback("File", "Settings", [&] { ran = "modified"; });
    bar.modifyActionCallback("File", "Missing", [&] { ran = "wrong"; });
    bar.modifyActionCallback("Missing", "Settings", [&] { ran = "wrong"; });
    EXPECT_TRUE(bar.trigger("File", "Settings"));
    EXPECT_EQ(ran, "modified");
    EXPECT_FALSE(bar.trigger("File", "Missing"));
    EXPECT_FALSE(bar.trigger("Help", "About"));

    // A second menu of the same title hides the first one from later calls.
    bar.addMenu("File");
    bar.addAction("File", "Open", [] {});
    EXPECT_EQ(bar.menuTitles(), (std::vector<std::string>{"File", "File"}));
    EXPECT_EQ(bar.actionTexts("File"), (std::vector<std::string>{"Open"}));
    EXPECT_FALSE(bar.trigger("File", "Settings"));
}

TEST(RecordingExplorerPresenterTest, EntryKeepsItsFirstCallbackAndEndsOnce) {
    RecordingExplorerPresenter explorer;
    const std::vector<std::string> row{"projects", "P", "circuit", "a"};
    std::vector<std::string> names;
    explorer.startEntry(row, [&](const std::string& name) { names.push_back("first:" + name); });
    explorer.startEntry(row, [&](const std::string& name) { names.push_back("second:" + name); });

    EXPECT_TRUE(explorer.editing(row));
    EXPECT_TRUE(explorer.confirmEntry(row, "b"));
    EXPECT_FALSE(explorer.confirmEntry(row, "c"));
    EXPECT_EQ(names, (std::vector<std::string>{"first:b"}));

    explorer.startEntry(row, [&](const std::string& name) { names.push_back("third:" + name); });
    EXPECT_TRUE(explorer.cancelEntry(row));
    EXPECT_FALSE(explorer.confirmEntry(row, "d"));
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(explorer.count("startEntry"), 3u);
}

TEST(RecordingExplorerPresenterTest, RemovingARowDropsASelectionBelowIt) {
    RecordingExplorerPresenter explorer;
    explorer.setSelectedItem({"projects", "P", "circuit", "a"});
    explorer.removeNode({"projects", "Q"});
    EXPECT_FALSE(explorer.selected.empty());
    explorer.removeNode({"projects", "P"});
    EXPECT_TRUE(explorer.selected.empty());
}

TEST(MemorySelectWidgetTest, SelectionFollowsTheListAndOnlyPicksCallBack) {
    MemorySelectWidget select;
    int changes = 0;
    select.changeCallback = [&] { ++changes; };
    select.setValueList({});
    EXPECT_EQ(select.getIndex(), -1);
    EXPECT_EQ(select.getValue(), "");

    select.setValueList({"A", "B"});
    EXPECT_EQ(select.getValue(), "A");
    for (int outside : {2, -1}) {
        select.setItem(outside);
        EXPECT_EQ(select.getIndex(), 0) << outside;
    }
    select.setItem(1);
    select.pick(1);
    EXPECT_EQ(changes, 0);
    select.pick(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(select.getValue(), "A");
}

} // namespace
