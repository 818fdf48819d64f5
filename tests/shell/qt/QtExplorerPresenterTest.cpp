/*
 * Checks the explorer tree through the presenter that builds it and the tree widget that holds its
 * nodes. The fixture makes both over one light theme; a test changes the tree through the
 * presenter, then looks nodes up by their id path and reads ids, labels, icons and layout order
 * straight from them. Paths for adding, selecting and renaming start below the root, while the
 * tree's own lookup and the reorder call start with "root". No event loop runs here, so the
 * expectations read the state a call leaves when it returns.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceDTO.h"
#include "device/HILDeviceStateDTO.h"
#include "model/resources/ProjectDTO.h"
#include "shell/qt/QtExplorerPresenter.h"
#include "support/LogCapture.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/tree/TitleTreeNodeGraphics.h"
#include "widgets/qt/tree/TreeNode.h"

namespace {

using ostrel_test::lightTheme;
using Path = std::vector<std::string>;

ProjectDTO project(const std::string& name, std::unordered_map<std::string, std::set<std::string>> resources = {}) {
    ProjectDTO dto;
    dto.path = ResourcePath({"projects", name}, "/home/u", "");
    dto.resources = std::move(resources);
    return dto;
}

DeviceDTO unit(const std::string& serial, const std::string& name) {
    DeviceDTO dto;
    dto.serialNumber = serial;
    dto.name = name;
    return dto;
}

// The ids in the order of the child list. It is compared with shownIds because the list and the
// layout hold the order separately, and an insertion or a sort must change both alike.
std::vector<std::string> ids(const TreeNode* node) {
    std::vector<std::string> result;
    for (const auto& child : node->children) {
        result.push_back(child->id);
    }
    return result;
}

// The ids in the order the widgets stand in the node's column.
std::vector<std::string> shownIds(const TreeNode* node) {
    std::vector<std::string> result;
    // A layout entry that matches no child adds nothing, and a child whose widget is not in the
    // layout is absent from the result, so comparing with ids finds a lost or misplaced row.
    for (int i = 0; i < node->childrenLayout->count(); ++i) {
        QWidget* widget = node->childrenLayout->itemAt(i)->widget();
        for (const auto& child : node->children) {
            if (child->widget == widget) {
                result.push_back(child->id);
            }
        }
    }
    return result;
}

ItemTreeNodeGraphics* row(TreeNode* node) {
    // Null for a missing node and also for a node whose graphics are not an item row; text and dot
    // use the result unchecked, so their paths must name an existing item row.
    return node == nullptr ? nullptr : dynamic_cast<ItemTreeNodeGraphics*>(node->graphics.get());
}

class QtExplorerPresenterTest : public testing::Test {
protected:
    // The tree comes first because the explorer is built on its address and fills it. Destruction
    // runs the other way: area, declared last, deletes the top widget first, then the explorer and
    // the tree go.
    QtExplorerPresenterTest() : tree(&lightTheme()), explorer(&lightTheme(), &tree) {
        area.reset(static_cast<QWidget*>(tree.getShowable()));
    }
    ~QtExplorerPresenterTest() override = default;

    TreeNode* at(const Path& path) {
        // The tree's lookup counts the root as the first id, so {"devices", "S1"} becomes {"root",
        // "devices", "S1"}; a path that is gone gives null, which the removal checks rely on.
        Path rooted{"root"};
        rooted.insert(rooted.end(), path.begin(), path.end());
        return tree.findNodeById(rooted);
    }
    std::string text(const Path& path) { return row(at(path))->nameLabel->text().toStdString(); }
    std::string dot(const Path& path) { return row(at(path))->statusDot->getIcon(); }

    QtTreeWidget tree;
    QtExplorerPresenter explorer;
    std::unique_ptr<QWidget> area;
};

TEST(QtExplorerPresenterSkeletonTest, ASpacerDevicesASpacerAndProjects) {
    QtTreeWidget tree(&lightTheme());
    auto area = ostrel_test::adopt(tree.getShowable());
    // The capture has to stand before the presenter is made, because the log lines checked at the
    // end are written during its construction.
    ostrel_test::LogCapture capture(ostrel::DEBUG);
    QtExplorerPresenter explorer(&lightTheme(), &tree);
    ASSERT_NE(tree.root, nullptr);
    EXPECT_EQ(tree.root->id, "root");
    EXPECT_EQ(ids(tree.root.get()), (std::vector<std::string>{"dummy_top", "devices", "dummy_mid", "projects"}));
    EXPECT_EQ(static_cast<QWidget*>(tree.root->graphics->getShowable())->height(), 10);
    // The cast cuts off the fraction, as a widget's height is whole pixels: a unit of 5 gives 7.5
    // and so 7.
    const int spacer = static_cast<int>(lightTheme().getmPx() * 1.5);
    for (int i : {0, 2}) {
        EXPECT_EQ(static_cast<QWidget*>(tree.root->children[i]->graphics->getShowable())->height(), spacer);
    }
    auto* devices = dynamic_cast<TitleTreeNodeGraphics*>(tree.root->children[1]->graphics.get());
    auto* projects = dynamic_cast<TitleTreeNodeGraphics*>(tree.root->children[3]->graphics.get());
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(devices->label->text(), "Devices");
    EXPECT_EQ(projects->label->text(), "Projects");
    EXPECT_EQ(tree.contentColumn->itemAt(0)->widget(), tree.root->widget);
    const std::string log = capture.text();
    EXPECT_LT(log.find("dummy_top"), log.find("devices"));
    EXPECT_LT(log.find("dummy_mid"), log.find("projects"));
}

TEST_F(QtExplorerPresenterTest, AProjectShowsItsFoldersAndResourcesInByteOrderFolded) {
    EXPECT_TRUE(explorer.addProject(project("P", {{"circuit", {"b", "a", "B"}}, {"log", {"run1"}}})));
    // The second call carries the same name and no resources; it is refused, and the folder
    // contents read below are still those of the first call.
    EXPECT_FALSE(explorer.addProject(project("P")));
    EXPECT_EQ(ids(at({"projects"})), (std::vector<std::string>{"P"}));
    // Five folders are there although the project names only circuit and log, and their order is
    // not alphabetical.
    EXPECT_EQ(ids(at({"projects", "P"})),
              (std::vector<std::string>{"circuit", "configuration", "monitor", "logsetup", "log"}));
    EXPECT_EQ(text({"projects", "P", "circuit"}), "Circuits");
    EXPECT_EQ(text({"projects", "P", "logsetup"}), "Log Setups");
    EXPECT_EQ(ids(at({"projects", "P", "circuit"})), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(ids(at({"projects", "P", "log"})), (std::vector<std::string>{"run1"}));
    EXPECT_TRUE(at({"projects", "P"})->folded);
    EXPECT_TRUE(at({"projects", "P", "circuit"})->folded);
    EXPECT_EQ(row(at({"projects", "P"}))->normal.foldedIcon, "folded");
    EXPECT_EQ(row(at({"projects", "P", "circuit", "a"}))->normal.foldedIcon, "folded_empty");
    EXPECT_EQ(row(at({"projects", "P", "circuit", "a"}))->selected.typeIcon, "circuit_selected");

    // A new resource goes to its name's place, once, whatever order the names come in; a project or folder that is
    // not shown takes nothing.
    explorer.addResource({"projects", "P", "circuit", "0"});
    explorer.addResource({"projects", "P", "circuit", "0"});
    explorer.addResource({"projects", "P", "circuit", "c"});
    explorer.addResource({"projects", "P", "circuit", "ab"});
    explorer.addResource({"projects", "Q", "circuit", "x"});
    explorer.addResource({"projects", "P", "nothing", "x"});
    // 0 is byte 0x30 and goes before B, 0x42; ab follows its own prefix a and precedes b. The id
    // list and the layout are both checked, since an insertion has to hit the same place in each.
    const std::vector<std::string> sorted{"0", "B", "a", "ab", "b", "c"};
    EXPECT_EQ(ids(at({"projects", "P", "circuit"})), sorted);
    EXPECT_EQ(shownIds(at({"projects", "P", "circuit"})), sorted);
}

TEST_F(QtExplorerPresenterTest, UnitsAreKeyedBySerialAndShownByName) {
    EXPECT_TRUE(explorer.addDevice(unit("SIM00001", "bench")));
    EXPECT_FALSE(explorer.addDevice(unit("SIM00001", "other")));
    EXPECT_TRUE(explorer.addDevice(unit("SIM00002", "rack")));
    EXPECT_EQ(ids(at({"devices"})), (std::vector<std::string>{"SIM00001", "SIM00002"}));
    EXPECT_EQ(text({"devices", "SIM00001"}), "bench");
    // A rename changes the label only: the node's id stays the serial, so the same path still
    // finds it.
    explorer.renameDevice("SIM00001", "desk");
    EXPECT_EQ(text({"devices", "SIM00001"}), "desk");
    EXPECT_NE(at({"devices", "SIM00001"}), nullptr);
    explorer.removeDevice(unit("SIM00001", "desk"));
    EXPECT_EQ(ids(at({"devices"})), (std::vector<std::string>{"SIM00002"}));
    explorer.removeNode({});
    EXPECT_NE(tree.root, nullptr);
}

TEST_F(QtExplorerPresenterTest, DotsFollowTheUnitStateInBothLooks) {
    explorer.addDevice(unit("S1", "bench"));
    struct Case {
        int state;
        bool lost;
        std::string normal;
        std::string selected;
    };
    // lost outranks state: 0 alone is blue, 0 with lost is gray, and gray has the same icon in
    // both looks.
    const std::vector<Case> cases{
        {0, false, "blue_dot", "blue_dot_selected"},   {1, false, "purple_dot", "purple_dot_selected"},
        {2, false, "red_dot", "red_dot_selected"},     {3, false, "yellow_dot", "yellow_dot_selected"},
        {4, false, "green_dot", "green_dot_selected"}, {0, true, "gray_dot", "gray_dot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal);
        HILDeviceStateDTO state;
        state.state = c.state;
        state.lost = c.lost;
        // From the second round on, the row is still selected from the round before when the state
        // changes. Reading the dot after unselecting and again after selecting shows that one
        // update set the icons of both looks.
        explorer.updateDeviceState("S1", state);
        explorer.unselectItems();
        EXPECT_EQ(dot({"devices", "S1"}), c.normal);
        explorer.setSelectedItem({"devices", "S1"});
        EXPECT_EQ(dot({"devices", "S1"}), c.selected);
    }
    HILDeviceStateDTO running;
    running.state = 4;
    explorer.unselectItems();
    // A serial with no row is passed over, and the other entry still takes effect: the dot was
    // gray after the last case and turns green.
    explorer.onUpdate({{"S1", running}, {"missing", running}});
    EXPECT_EQ(dot({"devices", "S1"}), "green_dot");
    // Titles and spacers have no dot to set.
    explorer.setStatusIcon({"devices"}, "green_dot");
}

// The explorer restates every unit's state a few times a second. An unchanged state must not restyle the row: each
// restyle repaints the row and what lies under it, and an idle studio would not idle.
TEST_F(QtExplorerPresenterTest, AnUnchangedUnitStateLeavesTheRowAlone) {
    struct StyleChanges : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::StyleChange) {
                ++count;
            }
            return QObject::eventFilter(watched, event);
        }
        int count = 0;
    } changes;
    explorer.addDevice(unit("S1", "bench"));
    HILDeviceStateDTO ready;
    ready.state = 2;
    // The first update may restyle the row, so it comes before the filters are installed and is
    // not counted.
    explorer.updateDeviceState("S1", ready);
    ItemTreeNodeGraphics* graphics = row(at({"devices", "S1"}));
    ASSERT_NE(graphics, nullptr);
    auto* rowWidget = static_cast<QWidget*>(graphics->getShowable());
    rowWidget->installEventFilter(&changes);
    graphics->nameLabel->installEventFilter(&changes);
    for (int turn = 0; turn < 5; ++turn) {
        explorer.updateDeviceState("S1", ready);
    }
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(dot({"devices", "S1"}), "red_dot");
    // A different state must still get through, or a presenter that ignored all updates after the
    // first would pass.
    HILDeviceStateDTO running;
    running.state = 4;
    explorer.updateDeviceState("S1", running);
    EXPECT_EQ(dot({"devices", "S1"}), "green_dot");
    rowWidget->removeEventFilter(&changes);
    graphics->nameLabel->removeEventFilter(&changes);
}

TEST_F(QtExplorerPresenterTest, SelectingARowOpensWhatIsAboveItAndRemovalClearsTheSelection) {
    explorer.addProject(project("P", {{"circuit", {"a"}}}));
    explorer.setSelectedItem({"projects", "P", "circuit", "a"});
    EXPECT_FALSE(at({"projects", "P"})->folded);
    EXPECT_FALSE(at({"projects", "P", "circuit"})->folded);
    // isHidden tells whether the container itself was hidden; isVisible would be false here in any
    // case, since the top widget is never shown.
    EXPECT_FALSE(at({"projects", "P", "circuit"})->childrenContainer->isHidden());
    EXPECT_EQ(tree.selected.data(), at({"projects", "P", "circuit", "a"}));
    EXPECT_TRUE(row(at({"projects", "P", "circuit", "a"}))->isSelected);

    // A fresh DTO without resources is enough to name the project. Removing it takes away the
    // selected row two levels below, and the tree's selection must then be null and not point at a
    // node that has gone.
    explorer.removeProject(project("P"));
    EXPECT_EQ(at({"projects", "P"}), nullptr);
    EXPECT_EQ(tree.selected.data(), nullptr);

    // Later selections work as before.
    explorer.addDevice(unit("S1", "bench"));
    explorer.setSelectedItem({"devices", "S1"});
    EXPECT_EQ(tree.selected.data(), at({"devices", "S1"}));
    explorer.unselectItems();
    EXPECT_EQ(tree.selected.data(), nullptr);
    EXPECT_FALSE(row(at({"devices", "S1"}))->isSelected);
}

TEST_F(QtExplorerPresenterTest, ARenamedResourceGoesToItsNamesPlaceAndReorderingSortsByBytes) {
    explorer.addProject(project("P", {{"circuit", {"a", "b"}}}));
    // The new name becomes the node's id as well, so the row moves past b and the old path finds
    // nothing.
    explorer.renameNode({"projects", "P", "circuit", "a"}, "c");
    EXPECT_EQ(ids(at({"projects", "P", "circuit"})), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(shownIds(at({"projects", "P", "circuit"})), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(text({"projects", "P", "circuit", "c"}), "c");
    EXPECT_EQ(at({"projects", "P", "circuit", "a"}), nullptr);

    explorer.addProject(project("b"));
    explorer.addProject(project("a"));
    explorer.addProject(project("C"));
    // This call takes the path with the root in it. P was there first and b, a, C came after it;
    // sorted by bytes that is C (0x43), P (0x50), a (0x61), b (0x62).
    explorer.reorderNodes({"root", "projects"});
    EXPECT_EQ(ids(at({"projects"})), (std::vector<std::string>{"C", "P", "a", "b"}));
    EXPECT_EQ(shownIds(at({"projects"})), (std::vector<std::string>{"C", "P", "a", "b"}));
    explorer.reorderNodes({"projects"}); // a path below the root names nothing here
    explorer.reorderNodes({"root", "projects", "P", "circuit", "b"});
}

TEST_F(QtExplorerPresenterTest, AnEntryKeepsItsFirstCallbackAndOnlyItemRowsOpenOne) {
    explorer.addProject(project("P"));
    std::vector<std::string> names;
    explorer.startEntry({"projects", "P"}, [&](const std::string& name) { names.push_back("first:" + name); });
    // The entry is already open, so this callback is dropped: the rename below reaches the first
    // one only.
    explorer.startEntry({"projects", "P"}, [&](const std::string& name) { names.push_back("second:" + name); });
    ItemTreeNodeGraphics* graphics = row(at({"projects", "P"}));
    EXPECT_TRUE(graphics->editing);
    EXPECT_EQ(graphics->renameEntry->text(), "P");
    graphics->renameCallback("Q");
    EXPECT_EQ(names, (std::vector<std::string>{"first:Q"}));

    explorer.startEntry({"projects"}, [&](const std::string&) { names.push_back("title"); });
    explorer.startEntry({"nothing"}, [&](const std::string&) { names.push_back("nothing"); });
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(QtExplorerPresenterTest, CallbacksGoToTheTree) {
    std::vector<std::string> got;
    explorer.setSelectCallback([&](std::vector<std::string> path) { got = path; });
    explorer.setRightClickCallback([&](std::vector<std::string> path) { got = {"right:" + path.at(0)}; });
    ASSERT_TRUE(tree.selectCallback);
    ASSERT_TRUE(tree.rightClickCallback);
    tree.selectCallback({"root"});
    EXPECT_EQ(got, (std::vector<std::string>{"root"}));
    tree.rightClickCallback({"root"});
    EXPECT_EQ(got, (std::vector<std::string>{"right:root"}));
    // The path lacks the root: the call answers true, yet the Projects title gets no child, so
    // true does not mean that a row was added there.
    EXPECT_TRUE(explorer.addNode({"projects"}, "x", "x"));
    EXPECT_EQ(ids(at({"projects"})).size(), 0u);
}

} // namespace
