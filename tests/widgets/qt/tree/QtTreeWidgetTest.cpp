/*
 * Checks the tree widget from building it out of a description to clicks, folding, selection,
 * removal and replacing the root. A description is turned into nodes by populate() and handed to
 * setRoot(); clicks on a row then change the selection or the fold and report a path through a
 * callback. Folding changes the arrow at once but hides the children 20 ms later, so most fold
 * tests use a manager whose clock moves when advance() is called. Removed widgets are deleted by
 * the event loop, which is why runDeferredDeletes() comes before checks that they are gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/LifetimeGuard.h"
#include "support/LogCapture.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/qt/tree/EmptyTreeNodeGraphics.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/tree/TitleTreeNodeGraphics.h"
#include "widgets/theme/AssetsLoader.h"

namespace {

using ostrel_test::ThemedClockManager;
using Path = std::vector<std::string>;

// Builds the three looks of a row, the unselected one first and the selected one second. With
// arrows, "project" gives "folded" and "project", then "folded_selected" and "project_selected".
// Without arrows both fold states share "folded_empty", which gets no "_selected" ending, so only
// the type icon and the colours tell the looks apart.
ItemTreeNodeIconSet looksOf(const std::string& type, bool arrows) {
    const std::string folded = arrows ? "folded" : "folded_empty";
    const std::string unfolded = arrows ? "unfolded" : "folded_empty";
    const std::string sel = arrows ? "_selected" : "";
    return {
        {folded, unfolded, type, "no_dot", "tree_text", "tree_background"},
        {folded + sel, unfolded + sel, type + "_selected", "no_dot", "highlight_foreground", "highlight_background"},
        {folded, unfolded, type + "_background", "no_dot", "green", "pink"},
    };
}

// Takes over the graphics and the children by move, so whole trees can be written as nested calls.
std::unique_ptr<TreeNodeDTO> describe(std::string id, std::unique_ptr<TreeNodeGraphics> graphics,
                                      std::vector<std::unique_ptr<TreeNodeDTO>> children = {}) {
    auto description = std::make_unique<TreeNodeDTO>();
    description->id = std::move(id);
    description->graphics = std::move(graphics);
    description->children = std::move(children);
    return description;
}

// An initializer list can't be used for this, since its elements can be copied but not moved out,
// and unique_ptr can't be copied. The fold expression pushes from left to right, so the order of
// the arguments becomes the display order.
template <typename... Children> std::vector<std::unique_ptr<TreeNodeDTO>> list(Children... children) {
    std::vector<std::unique_ptr<TreeNodeDTO>> all;
    (all.push_back(std::move(children)), ...);
    return all;
}

// Puts a dot before each id but the first: {"root", "projects"} becomes "root.projects", and an
// empty path gives an empty string.
std::string joined(const Path& path) {
    std::string text;
    for (const auto& id : path) {
        text += (text.empty() ? "" : ".") + id;
    }
    return text;
}

// An explorer-shaped tree: an empty root, a spacer, the units' title with one unit, a spacer, the projects' title
// with one project holding a circuit folder of two circuits and an empty log folder.
struct ExplorerTree {
    // The tree is populated, placed in a window and shown before the callbacks are set, because
    // clicks need rows that have been laid out on screen.
    ExplorerTree() {
        AssetManager* m = &manager;
        auto item = [m](const std::string& name, const std::string& type, bool arrows, int level) {
            return std::make_unique<ItemTreeNodeGraphics>(m, name, looksOf(type, arrows), level);
        };
        auto spacer = [m] {
            auto row = std::make_unique<DummyTreeNodeGraphics>();
            row->label->setFixedHeight(static_cast<int>(1.5 * m->getmPx()));
            return row;
        };
        auto strip = new QWidget(nullptr);
        strip->setFixedHeight(10);
        auto root =
            describe("root", std::make_unique<EmptyTreeNodeGraphics>(strip),
                     list(describe("dummy_top", spacer()),
                          describe("devices", std::make_unique<TitleTreeNodeGraphics>(m, "Devices"),
                                   list(describe("SIM00001", item("Unit 1", "device", false, 0)))),
                          describe("dummy_mid", spacer()),
                          describe("projects", std::make_unique<TitleTreeNodeGraphics>(m, "Projects"),
                                   list(describe("P", item("P", "project", true, 0),
                                                 list(describe("circuit", item("Circuits", "circuit_folder", true, 1),
                                                               list(describe("a", item("a", "circuit", false, 2)),
                                                                    describe("b", item("b", "circuit", false, 2)))),
                                                      describe("log", item("Logs", "log_folder", true, 1))))))));
        // populate() gets a null parent because this is the top node. It takes the graphics out of
        // the description, so the description can't be used a second time.
        tree.setRoot(tree.populate(*root, nullptr));
        window = std::make_unique<QWidget>();
        auto* column = new QtVBoxLayoutNM(window.get());
        column->addWidget(static_cast<QWidget*>(tree.getShowable()));
        window->resize(30 * manager.getmPx(), 60 * manager.getmPx());
        window->show();
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and can't be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        // Records the selection as it stands when the callback runs, not after the click. This is
        // how the journal shows whether a row was selected before or after it was reported.
        tree.selectCallback = [this](Path path) { journal.push_back("select " + joined(path) + selection()); };
        tree.rightClickCallback = [this](Path path) { journal.push_back("right " + joined(path) + selection()); };
    }

    std::string selection() const { return tree.selected ? " (on " + tree.selected->id + ")" : " (none)"; }

    TreeNode* node(const Path& path) { return tree.findNodeById(path); }
    QWidget* rowOf(TreeNode* n) { return static_cast<QWidget*>(n->graphics->getShowable()); }
    ItemTreeNodeGraphics* itemOf(TreeNode* n) { return dynamic_cast<ItemTreeNodeGraphics*>(n->graphics.get()); }

    // Clicks the middle of the named row, or the empty area under the rows for "background".
    void press(const std::string& target, Qt::MouseButton button) {
        if (target == "background") {
            // Below the last row, where only the tree's own column is.
            QWidget* content = tree.content;
            const QPoint at(5, content->height() - 5);
            // Makes sure that no row covers the point; otherwise the click would test a row and
            // not the background.
            ASSERT_EQ(content->childAt(at), nullptr);
            QTest::mouseClick(content, button, Qt::NoModifier, at);
            return;
        }
        TreeNode* n = node(pathOf(target));
        ASSERT_NE(n, nullptr) << target;
        QWidget* row = rowOf(n);
        QTest::mouseClick(row, button, Qt::NoModifier, row->rect().center());
    }

    // Turns the short names used in the tests into full paths. A name not listed is taken to sit
    // right under the root, so "dummy_mid" becomes root.dummy_mid.
    static Path pathOf(const std::string& name) {
        if (name == "a" || name == "b") {
            return {"root", "projects", "P", "circuit", name};
        }
        if (name == "circuit" || name == "log") {
            return {"root", "projects", "P", name};
        }
        if (name == "P") {
            return {"root", "projects", "P"};
        }
        if (name == "SIM00001") {
            return {"root", "devices", "SIM00001"};
        }
        return {"root", name};
    }

    // The manager comes first and so is destroyed last, after the tree that holds a pointer to it.
    // The window goes before the tree and takes the scroll area placed in it along.
    ThemedClockManager manager;
    QtTreeWidget tree{&manager};
    std::unique_ptr<QWidget> window;
    std::vector<std::string> journal;
};

// The tree lives in a plain struct, so it can serve as a fixture here and also be built afresh
// inside a loop, as the fold cases do.
class TreeTest : public testing::Test, public ExplorerTree {};

TEST_F(TreeTest, FirstClickSelectsLaterClicksFoldAndOpenRightClickReportsFirst) {
    // The steps build on each other, so their order matters. A left click on an unselected row
    // selects it; a further one toggles its fold. A right click reports while the old row is still
    // selected, hence "(on P)" with "circuit" selected afterwards. Titles, spacers and the
    // background report the root and leave the selection alone.
    const struct Step {
        const char* target;
        Qt::MouseButton button;
        const char* report;
        const char* selectedAfter;
        bool pFolded;
        bool childrenShownAtOnce;
        bool childrenShownLater; // once the 20 ms have passed
    } steps[] = {
        {"a", Qt::LeftButton, "select root.projects.P.circuit.a (on a)", "a", false, true, true},
        {"P", Qt::LeftButton, "select root.projects.P (on P)", "P", false, true, true},
        {"P", Qt::LeftButton, "select root.projects.P (on P)", "P", true, true, false},
        {"P", Qt::LeftButton, "select root.projects.P (on P)", "P", false, true, true},
        {"circuit", Qt::RightButton, "right root.projects.P.circuit (on P)", "circuit", false, true, true},
        {"background", Qt::LeftButton, "select root (on circuit)", "circuit", false, true, true},
        {"background", Qt::RightButton, "right root (on circuit)", "circuit", false, true, true},
        {"projects", Qt::LeftButton, "select root (on circuit)", "circuit", false, true, true},
        {"dummy_mid", Qt::RightButton, "right root (on circuit)", "circuit", false, true, true},
        {"a", Qt::LeftButton, "select root.projects.P.circuit.a (on a)", "a", false, true, true},
        {"a", Qt::LeftButton, "select root.projects.P.circuit.a (on a)", "a", false, true, true},
        {"SIM00001", Qt::RightButton, "right root.devices.SIM00001 (on a)", "SIM00001", false, true, true},
    };
    TreeNode* p = node(pathOf("P"));
    ItemTreeNodeGraphics* pRow = itemOf(p);
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(index++) + ": " + step.target);
        // Emptied at each step, so the comparison below also fails if one click reports twice.
        journal.clear();
        ostrel_test::LogCapture log;
        press(step.target, step.button);
        EXPECT_EQ(journal, std::vector<std::string>{step.report});
        ASSERT_TRUE(tree.selected);
        EXPECT_EQ(tree.selected->id, step.selectedAfter);
        EXPECT_EQ(p->folded, step.pFolded);
        // The arrow follows at once, in the look of the row's selection.
        const std::string arrow = std::string(step.pFolded ? "folded" : "unfolded") + (p->selected ? "_selected" : "");
        EXPECT_EQ(pRow->foldArrow->getIcon(), arrow);
        EXPECT_EQ(p->childrenContainer->isVisible(), step.childrenShownAtOnce);
        // Moves the clock by exactly the delay, so a hide scheduled by this step's click falls due
        // now and not during the next step.
        manager.advance(20);
        EXPECT_EQ(p->childrenContainer->isVisible(), step.childrenShownLater);
        // Exactly one row is selected, and it shows the selected look.
        int selectedRows = 0;
        for (const char* name : {"a", "b", "P", "circuit", "log", "SIM00001"}) {
            TreeNode* n = node(pathOf(name));
            selectedRows += n->selected ? 1 : 0;
            // The node and its graphics each keep a selected flag, and the two must agree on every
            // row.
            EXPECT_EQ(itemOf(n)->isSelected, n->selected) << name;
        }
        EXPECT_EQ(selectedRows, 1);
        const std::string target = step.target;
        // Clicks on the background and on a title are reported as the root, so there is no row
        // path to look for in the log.
        if (step.button == Qt::LeftButton && target != "background" && target != "projects") {
            EXPECT_TRUE(log.contains("Left click on Tree: " + joined(pathOf(step.target)) + ".")) << log.text();
        }
    }
}

TEST_F(TreeTest, NodesAreFoundByPathAndPathsByNode) {
    // The first id of a path is not compared, so {"anything", "projects"} is found, and an empty
    // path means the root. The other ids must match exactly: neither "p" nor "P " finds "P".
    const struct {
        Path path;
        const char* id; // nullptr: names no node
    } cases[] = {
        {{}, "root"},
        {{"root"}, "root"},
        {{"anything", "projects"}, "projects"},
        {{"root", "projects", "P", "circuit", "b"}, "b"},
        {{"root", "projects", "P", "log"}, "log"},
        {{"root", "devices", "SIM00001"}, "SIM00001"},
        {{"root", "projects", "p"}, nullptr},
        {{"root", "projects", "P", "circuit", "a", "deeper"}, nullptr},
        {{"root", "nowhere", "P"}, nullptr},
        {{"root", "projects", "P "}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.path));
        TreeNode* found = tree.findNodeById(c.path);
        if (c.id == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, c.id);
        // The way back is checked only for paths that start with the real root id, because
        // findNodePath() returns "root" where the table may say "anything".
        if (!c.path.empty() && c.path.front() == "root") {
            EXPECT_EQ(tree.findNodePath(found), c.path);
        }
    }
    EXPECT_EQ(tree.findNodePath(nullptr), Path{});
    EXPECT_EQ(tree.findNodePath(tree.root.get()), Path{"root"});
    // The description's order is the display order, children's widgets in their parent's container.
    TreeNode* root = tree.root.get();
    std::vector<std::string> ids;
    for (const auto& child : root->children) {
        ids.push_back(child->id);
        EXPECT_EQ(child->parent, root);
        EXPECT_EQ(child->widget->parentWidget(), root->childrenContainer.data());
        // Each child must lie above its next sibling. The last has none and is compared with 1 <<
        // 20, far below any row. Taking &child + 1 relies on the children being stored side by
        // side in a vector.
        EXPECT_LT(child->widget->y(), child == root->children.back() ? 1 << 20 : (&child + 1)->get()->widget->y());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"dummy_top", "devices", "dummy_mid", "projects"}));
    // Row first, then the children below it.
    TreeNode* p = node(pathOf("P"));
    EXPECT_EQ(p->layout->itemAt(0)->widget(), rowOf(p));
    EXPECT_EQ(p->layout->itemAt(1)->widget(), p->childrenContainer.data());
}

TEST_F(TreeTest, DumpWritesOneWholeLinePerNodeIndentedByItsDepth) {
    {
        ostrel_test::LogCapture log(ostrel::DEBUG);
        tree.dumpNode(tree.root.get(), 0);
        const QStringList lines = QString::fromStdString(log.text()).split('\n', Qt::SkipEmptyParts);
        // Depth first, each parent before its children, in display order.
        const struct {
            int depth;
            const char* id;
        } expected[] = {{0, "root"},      {1, "dummy_top"}, {1, "devices"}, {2, "SIM00001"},
                        {1, "dummy_mid"}, {1, "projects"},  {2, "P"},       {3, "circuit"},
                        {4, "a"},         {4, "b"},         {3, "log"}};
        // Checked before the loop, which indexes the lines by the expected entries.
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(expected)));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(expected[i].id);
            // One whole entry per node: its line start, one blank per level of depth, the id.
            const QString pattern = R"(^\d\d:\d\d:\d\d \[DEBUG\] )" + QString(expected[i].depth, ' ') +
                                    QRegularExpression::escape(expected[i].id) + "$";
            // The pattern is anchored at both ends, so an entry split over two lines or joined
            // with another fails. "P" at depth 2 has three blanks after the bracket: one from the
            // line start and two for its depth.
            EXPECT_TRUE(QRegularExpression(pattern).match(lines[static_cast<qsizetype>(i)]).hasMatch())
                << lines[static_cast<qsizetype>(i)].toStdString();
        }
    }
    // Below the threshold nothing is written.
    ostrel_test::LogCapture quiet(ostrel::PEEK);
    tree.dumpNode(tree.root.get(), 0);
    EXPECT_EQ(quiet.text(), "");
}

TEST_F(TreeTest, FoldingASubtreeChangesEveryArrowAtOnceAndHidesEveryContainerLater) {
    TreeNode* p = node(pathOf("P"));
    // The leaves "a" and "b" belong here too: folding goes through every node, with or without
    // children.
    std::vector<TreeNode*> subtree = {p, node(pathOf("circuit")), node(pathOf("a")), node(pathOf("b")),
                                      node(pathOf("log"))};
    tree.foldRecursively(p);
    // One hide is waiting for each of the five nodes, not a single one for the whole subtree.
    EXPECT_EQ(manager.pending(), subtree.size());
    for (TreeNode* n : subtree) {
        SCOPED_TRACE(n->id);
        EXPECT_TRUE(n->folded);
        EXPECT_EQ(itemOf(n)->foldArrow->getIcon(), itemOf(n)->normal.foldedIcon);
        EXPECT_FALSE(n->childrenContainer->isHidden());
    }
    // advance() returns how many calls it ran: none after 19 ms, all five at 20 ms.
    EXPECT_EQ(manager.advance(19), 0u);
    EXPECT_EQ(manager.advance(1), subtree.size());
    for (TreeNode* n : subtree) {
        // isHidden() asks for the widget's own state. isVisible() would be false for the inner
        // containers merely because P's container is hidden.
        EXPECT_TRUE(n->childrenContainer->isHidden()) << n->id;
    }
    EXPECT_FALSE(rowOf(p)->isHidden());
    // The first click on the folded project selects it; the next one opens it, and only it.
    press("P", Qt::LeftButton);
    // The row was not selected yet, so this click selected it and left the fold alone.
    EXPECT_TRUE(p->folded);
    press("P", Qt::LeftButton);
    EXPECT_FALSE(p->folded);
    EXPECT_TRUE(p->childrenContainer->isVisible());
    // Opening a row does not open the folded rows inside it.
    EXPECT_TRUE(node(pathOf("circuit"))->folded);
    EXPECT_TRUE(node(pathOf("circuit"))->childrenContainer->isHidden());
}

// The fold's delayed hide runs only for the fold that scheduled it, on a node that still exists.
TEST(TreeFold, ADelayedHideNeverHidesAnOpenRowOrTouchesARemovedOne) {
    // The steps a case is made of; the two waits move the hand-driven clock by 5 or 15 ms.
    enum Op { Click, Wait5, Wait15, Remove };
    const struct {
        const char* name;
        // In the last fold case the clicks come at 0, 15, 20 and 25 ms. The first hide falls due
        // at 20 ms while the row is open, the second at 40 ms after it was opened again, so
        // neither may hide anything.
        std::vector<Op> ops; // after P has been selected
        bool shown;          // P's children, once every hide has fallen due
        bool folded;
        std::size_t dropped; // hides dropped because their node had gone
    } cases[] = {
        {"fold", {Click}, false, true, 0},
        {"fold, open within 20 ms", {Click, Wait5, Click}, true, false, 0},
        {"fold, open, fold again", {Click, Wait5, Click, Wait5, Click}, false, true, 0},
        // The first fold's hide falls due 5 ms after the second fold: too early for that one.
        {"fold, open and fold again 15 ms later", {Click, Wait15, Click, Click, Wait5}, false, true, 0},
        {"fold, open, fold, open", {Click, Wait15, Click, Wait5, Click, Wait5, Click}, true, false, 0},
        {"fold, then the row is removed", {Click, Wait5, Remove}, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree and clock for each case, so no hide left waiting by one case can fall due in
        // the next.
        ExplorerTree t;
        auto& tree = t.tree;
        auto& manager = t.manager;
        auto press = [&t](const std::string& target, Qt::MouseButton button) { t.press(target, button); };
        TreeNode* p = t.node(ExplorerTree::pathOf("P"));
        // Taken now because the node can't be asked for its container after a Remove step.
        QPointer<QWidget> children = p->childrenContainer.data();
        // Selects P first, so that each Click step below toggles the fold.
        press("P", Qt::LeftButton);
        ASSERT_EQ(tree.selected, p);
        // Counts only what the steps of this case cause to be dropped.
        manager.dropped = 0;
        bool removed = false;
        for (Op op : c.ops) {
            switch (op) {
            case Click:
                press("P", Qt::LeftButton);
                break;
            case Wait5:
                manager.advance(5);
                break;
            case Wait15:
                manager.advance(15);
                break;
            case Remove:
                tree.removeNode(p);
                // From here on p points to a node that has left the tree, so the checks below skip
                // everything that reads it.
                removed = true;
                break;
            }
            if (!removed && op == Click) {
                // Whatever comes later, the click itself leaves the children on screen.
                EXPECT_TRUE(p->childrenContainer->isVisible());
            }
        }
        // A fold made less than 20 ms ago still leaves the children shown.
        if (!removed && c.folded) {
            // In the 15 ms case the second fold happens at 15 ms and its hide is due at 35. The
            // steps end at 20 ms, when the first fold's hide has just come and gone without
            // effect.
            EXPECT_TRUE(p->childrenContainer->isVisible());
        }
        // Far more than the 20 ms that the last fold may still be waiting for, so every hide has
        // either run or been dropped.
        manager.advance(100);
        EXPECT_EQ(manager.pending(), 0u);
        EXPECT_EQ(manager.dropped, c.dropped);
        if (removed) {
            EXPECT_EQ(tree.findNodeById(ExplorerTree::pathOf("P")), nullptr);
            // P was the selected row, so removing it has to clear the selection as well; otherwise
            // the tree would keep a pointer to a node that is gone.
            EXPECT_FALSE(tree.selected);
            ASSERT_TRUE(children); // deleted on a later turn of the event loop
            EXPECT_FALSE(children->isVisible());
            ostrel_test::runDeferredDeletes();
            EXPECT_TRUE(children.isNull());
            continue;
        }
        EXPECT_EQ(p->folded, c.folded);
        EXPECT_EQ(p->childrenContainer->isVisible(), c.shown);
        // P stays selected throughout, so its arrow is taken from the selected look.
        EXPECT_EQ(t.itemOf(p)->foldArrow->getIcon(), c.folded ? "folded_selected" : "unfolded_selected");
    }
}

TEST_F(TreeTest, SelectionMovesClearsAndSurvivesRemovals) {
    TreeNode* a = node(pathOf("a"));
    TreeNode* b = node(pathOf("b"));
    tree.setSelected(a);
    EXPECT_TRUE(a->selected);
    EXPECT_EQ(itemOf(a)->typeIcon->getIcon(), "circuit_selected");
    tree.setSelected(b);
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(itemOf(a)->typeIcon->getIcon(), "circuit");
    // Reselecting the selected row keeps it selected.
    tree.setSelected(b);
    // Old and new row are the same here, so the old one must not be cleared after the new one has
    // been marked.
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(tree.selected, b);
    tree.setSelected(nullptr);
    EXPECT_FALSE(tree.selected);
    EXPECT_FALSE(b->selected);
    EXPECT_EQ(itemOf(b)->typeIcon->getIcon(), "circuit");
    EXPECT_EQ(itemOf(b)->row->styleSheet().toStdString(), "background:#EEECF0;");

    // Removing the project under a selected row leaves no row selected; clicks go on working.
    tree.setSelected(a);
    // The selected row "a" lies two levels below P, so the selection must be cleared for anything
    // inside the removed subtree, not just for the removed node.
    tree.removeNode(node(pathOf("P")));
    EXPECT_FALSE(tree.selected);
    EXPECT_EQ(node(pathOf("projects"))->children.size(), 0u);
    // Lets the removed widgets really go before the next click, so that click would run into
    // anything still referring to them.
    ostrel_test::runDeferredDeletes();
    journal.clear();
    press("SIM00001", Qt::LeftButton);
    EXPECT_EQ(journal, std::vector<std::string>{"select root.devices.SIM00001 (on SIM00001)"});
    // The root stays whatever is asked.
    tree.removeNode(tree.root.get());
    tree.removeNode(nullptr);
    EXPECT_NE(node({"root", "devices"}), nullptr);
}

TEST_F(TreeTest, AddedSubtreesGoLastUnderTheirParentAndClickLikeTheRest) {
    TreeNode* projects = node({"root", "projects"});
    auto added = describe("Q", std::make_unique<ItemTreeNodeGraphics>(&manager, "Q", looksOf("project", true), 0),
                          list(describe("monitor", std::make_unique<ItemTreeNodeGraphics>(
                                                       &manager, "Monitors", looksOf("monitor_folder", true), 1))));
    TreeNode* q = tree.addChild(projects, *added);
    EXPECT_EQ(added->graphics, nullptr); // taken over
    // The returned pointer is a view of the node; the parent's children list owns it.
    ASSERT_EQ(projects->children.back().get(), q);
    EXPECT_EQ(q->parent, projects);
    // The layout has to match the children list, so the new node's widget is the last item there
    // too.
    EXPECT_EQ(projects->childrenLayout->itemAt(projects->childrenLayout->count() - 1)->widget(), q->widget.data());
    EXPECT_EQ(tree.findNodePath(node({"root", "projects", "Q", "monitor"})),
              (Path{"root", "projects", "Q", "monitor"}));
    // Lets the layout give the new rows their place and size; the click below aims at the middle
    // of one of them.
    QApplication::processEvents();
    journal.clear();
    press("projects", Qt::LeftButton); // a title: the tree's empty space
    // Looked up by its full path, because pathOf() does not know "monitor" and would place it
    // right under the root.
    QWidget* row = rowOf(node({"root", "projects", "Q", "monitor"}));
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    EXPECT_EQ(journal, (std::vector<std::string>{"select root (none)", "select root.projects.Q.monitor (on monitor)"}));
}

TEST_F(TreeTest, ANewRootReplacesTheOldOneAndItsWidgets) {
    // Saved before the replacement, which leaves no other way to reach the old root's widget.
    QPointer<QWidget> oldWidget = tree.root->widget.data();
    // A row inside the old tree is selected on purpose, so that setRoot() has a selection to
    // clear.
    tree.setSelected(node(pathOf("a")));
    auto fresh = describe("root", std::make_unique<EmptyTreeNodeGraphics>(new QWidget(nullptr)));
    tree.setRoot(tree.populate(*fresh, nullptr));
    EXPECT_FALSE(tree.selected);
    // Look-ups start from this pointer; if it stayed on the old root, they would walk through
    // nodes that no longer exist.
    EXPECT_EQ(tree.lookupRoot, tree.root.get());
    EXPECT_EQ(tree.contentColumn->itemAt(0)->widget(), tree.root->widget.data());
    EXPECT_EQ(node(pathOf("a")), nullptr);
    ostrel_test::runDeferredDeletes();
    EXPECT_TRUE(oldWidget.isNull());
    EXPECT_EQ(tree.content->styleSheet().toStdString(), "background:#EEECF0;");
    // The scroll area and its content widget stay the same objects' holder pair; only the root
    // inside the content is exchanged.
    EXPECT_EQ(static_cast<QScrollArea*>(tree.getShowable())->widget(), tree.content.data());
}

// The same rule on the real one-shot timer: an open within the 20 ms leaves the children shown once the hide's
// time has passed.
TEST(TreeFoldTimer, OnTheRealTimerAnOpenWithinTheDelayKeepsTheChildren) {
    QtAssetManager manager;
    // The theme is loaded before the tree is built, since the tree takes its assets from this
    // manager.
    AssetsLoader("light").loadAssets(&manager);
    QtTreeWidget tree(&manager);
    auto root = describe("root", std::make_unique<EmptyTreeNodeGraphics>(new QWidget(nullptr)),
                         list(describe("leaf", std::make_unique<TreeNodeGraphics>())));
    tree.setRoot(tree.populate(*root, nullptr));
    TreeNode* node = tree.root.get();

    LifetimeGuard guard;
    bool passed = false;
    // Folds and opens again without returning to the event loop, so the hide is already scheduled
    // when the node opens.
    node->fold();
    node->unfold();
    // 60 ms is well past the 20 ms of the hide, so by the time this runs the hide has had its
    // turn.
    manager.executeAfter(60, guard, [&passed] { passed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&passed] { return passed; }));
    // The tree is never shown in this test, so isVisible() would be false either way; isHidden()
    // tells whether the hide took effect.
    EXPECT_FALSE(node->childrenContainer->isHidden());

    // The counterpart: a fold that is not undone does hide the children, which shows that the
    // timer was really at work above.
    node->fold();
    ASSERT_TRUE(QTest::qWaitFor([node] { return node->childrenContainer->isHidden(); }));
    EXPECT_TRUE(node->folded);
}

} // namespace
