#include "model/resources/ApplicationConfig.h"
#include "support/MemoryWidgets.h"
#include "support/RecordingExplorerPresenter.h"
#include "support/RecordingMenuBar.h"
#include "support/ScriptedAccessoryBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ostrel_test::MemorySelectWidget;
using ostrel_test::RecordingExplorerPresenter;
using ostrel_test::RecordingMenuBar;
using ostrel_test::ScriptedAccessoryBuilder;

// An action needs its menu to exist first, otherwise addAction throws. Texts are matched with
// case, so "Settings" and "settings" are two actions, while adding "Settings" again replaces its
// callback and leaves one entry in the list.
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
    // Changing an action or menu that does not exist is silently ignored, and it must not create
    // one: triggering "Missing" below still answers false.
    bar.modifyActionCallback("File", "Missing", [&] { ran = "wrong"; });
    bar.modifyActionCallback("Missing", "Settings", [&] { ran = "wrong"; });
    EXPECT_TRUE(bar.trigger("File", "Settings"));
    EXPECT_EQ(ran, "modified");
    EXPECT_FALSE(bar.trigger("File", "Missing"));
    EXPECT_FALSE(bar.trigger("Help", "About"));

    // A second menu of the same title hides the first one from later calls.
    bar.addMenu("File");
    // This lands in the newer "File" menu, which is why "Open" is its only action and "Settings"
    // can no longer be triggered.
    bar.addAction("File", "Open", [] {});
    EXPECT_EQ(bar.menuTitles(), (std::vector<std::string>{"File", "File"}));
    EXPECT_EQ(bar.actionTexts("File"), (std::vector<std::string>{"Open"}));
    EXPECT_FALSE(bar.trigger("File", "Settings"));
}

// While a row is being edited, a further startEntry for it leaves the first callback in place.
// Confirming or cancelling closes the entry, and only then does a new startEntry bring in a new
// callback.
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
    // All three calls are counted, including the second one, which had no effect on the open
    // entry.
    EXPECT_EQ(explorer.count("startEntry"), 3u);
}

// Rows are named by their path from the root. Removing project Q leaves the selection under P
// alone, while removing P clears it, because the selected path begins with the removed one.
TEST(RecordingExplorerPresenterTest, RemovingARowDropsASelectionBelowIt) {
    RecordingExplorerPresenter explorer;
    explorer.setSelectedItem({"projects", "P", "circuit", "a"});
    explorer.removeNode({"projects", "Q"});
    EXPECT_FALSE(explorer.selected.empty());
    explorer.removeNode({"projects", "P"});
    EXPECT_TRUE(explorer.selected.empty());
}

// Setting the list or the item from code stays silent; only a pick that changes the index calls
// back. An empty list gives index -1 and an empty value, and a filled one starts at its first
// entry.
TEST(MemorySelectWidgetTest, SelectionFollowsTheListAndOnlyPicksCallBack) {
    MemorySelectWidget select;
    int changes = 0;
    select.changeCallback = [&] { ++changes; };
    select.setValueList({});
    EXPECT_EQ(select.getIndex(), -1);
    EXPECT_EQ(select.getValue(), "");

    select.setValueList({"A", "B"});
    EXPECT_EQ(select.getValue(), "A");
    // With two entries, 2 is just past the end and -1 just before the start; both leave the index
    // at 0.
    for (int outside : {2, -1}) {
        select.setItem(outside);
        EXPECT_EQ(select.getIndex(), 0) << outside;
    }
    select.setItem(1);
    // Item 1 is already selected, so picking it is no change and the count stays at 0.
    select.pick(1);
    EXPECT_EQ(changes, 0);
    select.pick(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(select.getValue(), "A");
}

// One folder answer is prepared for two folder dialogs, so the second comes back cancelled, as
// does the file dialog, which has no answer at all. Every request is recorded, cancelled or not.
TEST(ScriptedAccessoryBuilderTest, ChoosersAnswerInTurnThenCancel) {
    ScriptedAccessoryBuilder builder;
    builder.dirAnswers = {"/home/u/projects"};
    builder.newProjectAnswers = {{"new", "/home/u/projects"}};

    // The builder returns a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<FileDialog> first(builder.createDirDialog("Choose the project location", ""));
    std::unique_ptr<FileDialog> second(builder.createDirDialog("Choose the project location", ""));
    std::unique_ptr<FileDialog> file(builder.createFileDialog("Choose the verilog file", "/src"));
    EXPECT_EQ(first->path, "/home/u/projects");
    EXPECT_TRUE(second->cancelled());
    EXPECT_TRUE(file->cancelled());
    ASSERT_EQ(builder.dialogs.size(), 3u);
    EXPECT_EQ(builder.dialogs[2].kind, "file");
    EXPECT_EQ(builder.dialogs[2].folder, "/src");

    const ProjectCreateWindowResult created = builder.createNewProjectWindow();
    EXPECT_EQ(created.name, "new");
    EXPECT_EQ(created.parentFolder, "/home/u/projects");
    EXPECT_TRUE(builder.createNewProjectWindow().cancelled());
    EXPECT_EQ(builder.newProjectWindows, 2u);
}

TEST(ScriptedAccessoryBuilderTest, ContextMenuItemsRunLaterByLabel) {
    ScriptedAccessoryBuilder builder;
    std::vector<std::string> ran;
    {
        // The request is gone before an item is chosen, so the builder has to keep the items and
        // their callbacks itself.
        ContextMenuRequest request;
        request.items.push_back({"Rename", [&] { ran.push_back("rename"); }});
        request.items.push_back({"Delete", [&] { ran.push_back("delete"); }});
        builder.createContextMenu(request);
    }
    EXPECT_TRUE(ran.empty()) << "opening a menu runs nothing";
    EXPECT_EQ(builder.lastMenuLabels(), (std::vector<std::string>{"Rename", "Delete"}));
    EXPECT_TRUE(builder.choose("Delete"));
    EXPECT_FALSE(builder.choose("Copy"));
    EXPECT_EQ(ran, (std::vector<std::string>{"delete"}));
}

TEST(ScriptedAccessoryBuilderTest, WindowsEditWhatTheyWereGiven) {
    ScriptedAccessoryBuilder builder;
    // The edit is applied to the config passed in, which is where the typed token shows up. The
    // returned record is a separate one and stays empty here.
    builder.applicationConfigEdit = [](ApplicationConfig& config) { config.tokenId = "typed"; };
    ApplicationConfig config;
    config.projects = {"/p"};
    const ApplicationConfig result = builder.createApplicationConfigWindow(config);
    EXPECT_EQ(config.tokenId, "typed");
    EXPECT_TRUE(result.projects.empty() && result.tokenId.empty());

    // The item window confirms into the item's own attribute map, then runs its callback.
    std::unordered_map<std::string, std::string> attributes{{"Name", "R1"}};
    int refreshed = 0;
    // The window writes into this map on confirm, so the map has to outlive the window.
    ostrel_test::RecordingItemConfigWindow itemWindow("R1", "main", attributes);
    ItemConfigWindow& window = itemWindow;
    window.setCallback([&] { ++refreshed; });
    itemWindow.confirm({{"Name", "R2"}});
    EXPECT_EQ(attributes.at("Name"), "R2");
    EXPECT_EQ(refreshed, 1);
}

} // namespace
