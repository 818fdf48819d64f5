/*
 * Builds a tree of nodes together with a matching tree of nested widgets, and turns presses on
 * rows into selection, folding and path reports. Each node's widget is a column with its row on
 * top and a container for its children's widgets below, so a subtree moves or disappears as one
 * widget. Nodes own their children and row graphics, while Qt parents own the widgets placed in
 * them; removal therefore destroys the node first and its widget later. Clicks arrive through
 * callbacks that populate sets on the graphics, and reports go to the owner as paths, which stay
 * valid after a row is removed.
 */
#include "widgets/qt/tree/QtTreeWidget.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "core/Logger.h"
#include "ui/AssetManager.h"

namespace {

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    // A colour the theme lacks gives empty text instead of a null access.
    return colour != nullptr ? colour->getRawStr() : std::string();
}

// A node's widget leaves the tree's view at once and its memory on a later turn of the event loop: the press that
// led here may still be travelling through one of its rows.
void disposeOf(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    widget->hide();
    // Losing its parent also takes the widget out of the column that held it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

QtTreeWidget::QtTreeWidget(AssetManager* manager) : manager(manager) {
    content = new QWidget(nullptr);
    contentColumn = new QtVBoxLayoutNM(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The stretch stays last and takes the spare height, so the root inserted at index 0 keeps to
    // the top.
    contentColumn->addStretch(1);

    scrollArea = new QScrollArea(nullptr);
    scrollArea->setWidget(content);
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet("QScrollArea { border: 0px; }");
    content->setStyleSheet(QString::fromStdString("background:" + colourText(*manager, "tree_background") + ";"));

    // Presses that no row takes travel up to the content widget: they land on the tree's empty space.
    filter = std::make_unique<QtMouseEventsFilter>(content);
    filter->leftPressCallback = [this] { reportBackground(selectCallback); };
    filter->rightPressCallback = [this] { reportBackground(rightClickCallback); };
}

QtTreeWidget::~QtTreeWidget() {
    // The filter and the nodes go while the widgets still exist, so that no press reaches this
    // object afterwards. The rows are parented by then and stay with the scroll area.
    filter.reset();
    root.reset();
    if (scrollArea && scrollArea->parent() == nullptr) {
        delete scrollArea.data();
    }
}

void* QtTreeWidget::getShowable() {
    return static_cast<QWidget*>(scrollArea.data());
}

// Works depth first: the node is complete before its children are built, and each child gets it as
// parent. The graphics are moved out, so a description can supply its rows just once.
std::unique_ptr<TreeNode> QtTreeWidget::populate(TreeNodeDTO& description, TreeNode* parent) {
    auto node = std::make_unique<TreeNode>(manager, parent);
    node->graphics = std::move(description.graphics);
    node->id = description.id;

    node->widget = new QWidget(nullptr);
    node->childrenContainer = new QWidget(nullptr);
    node->childrenLayout = new QtVBoxLayoutNM(node->childrenContainer);
    node->layout = new QtVBoxLayoutNM(node->widget);

    if (node->graphics) {
        // The graphics may have lost their widget already; the node is then built without a
        // visible row. Adding the row to the layout gives it a parent, which ends the graphics'
        // duty to delete it.
        if (auto* row = static_cast<QWidget*>(node->graphics->getShowable())) {
            node->layout->addWidget(row);
        }
    }
    node->layout->addWidget(node->childrenContainer);

    if (node->graphics) {
        // The plain pointer holds because the node owns the graphics that keep these callbacks,
        // and moving the unique_ptr does not change the node's address.
        TreeNode* self = node.get();
        node->graphics->SetLeftPressCallback([this, self] { leftClick(self); });
        node->graphics->SetRightPressCallback([this, self] { rightClick(self); });
    }

    for (auto& childDescription : description.children) {
        // An empty entry is skipped, so the node can end up with fewer children than the
        // description lists.
        if (!childDescription) {
            continue;
        }
        auto child = populate(*childDescription, node.get());
        node->childrenLayout->addWidget(child->widget);
        node->children.push_back(std::move(child));
    }
    return node;
}

void QtTreeWidget::setRoot(std::unique_ptr<TreeNode> node) {
    if (root) {
        // Read before the reset, since the pointer is a member of the node being destroyed.
        QWidget* old = root->widget;
        root.reset();
        disposeOf(old);
    }
    root = std::move(node);
    // A null node leaves the tree without a root, and findNodeById then returns null for any path.
    lookupRoot = root.get();
    if (root && root->widget && contentColumn) {
        contentColumn->insertWidget(0, root->widget);
    }
}

TreeNode* QtTreeWidget::addChild(TreeNode* parent, TreeNodeDTO& description) {
    auto node = populate(description, parent);
    TreeNode* added = node.get();
    if (parent->childrenLayout) {
        parent->childrenLayout->addWidget(node->widget, 0);
    }
    // The new node goes to the end whatever its id; restoring the order takes a separate call of
    // sortChildren.
    parent->children.push_back(std::move(node));
    return added;
}

void QtTreeWidget::sortChildren(TreeNode* node) {
    if (node == nullptr) {
        return;
    }
    // Children with equal ids keep their relative order, which also keeps the first match in
    // findNodeById the same.
    std::stable_sort(
        node->children.begin(), node->children.end(),
        [](const std::unique_ptr<TreeNode>& a, const std::unique_ptr<TreeNode>& b) { return a->id < b->id; });
    if (!node->childrenLayout) {
        return;
    }
    // The column holds the children's widgets alone: each goes to its child's place.
    for (std::size_t i = 0; i < node->children.size(); ++i) {
        // Positions before i are already final. With widgets b, a, c and sorted children a, b, c,
        // the first pass moves a from 1 to 0; b and c are then in place and are not touched.
        QWidget* widget = node->children[i]->widget;
        if (widget != nullptr && node->childrenLayout->indexOf(widget) != static_cast<int>(i)) {
            node->childrenLayout->removeWidget(widget);
            node->childrenLayout->insertWidget(static_cast<int>(i), widget);
        }
    }
}

void QtTreeWidget::removeNode(TreeNode* node) {
    if (node == nullptr || node->parent == nullptr) {
        return;
    }
    auto& siblings = node->parent->children;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [node](const std::unique_ptr<TreeNode>& sibling) { return sibling.get() == node; });
    if (found == siblings.end()) {
        return;
    }
    // Taken out of the list before it is destroyed, so the siblings never hold a half-removed
    // entry and the widget pointer can still be read.
    std::unique_ptr<TreeNode> removed = std::move(*found);
    siblings.erase(found);
    QWidget* widget = removed->widget;
    // Destroying the nodes also nulls the guarded selection if it lay in this subtree.
    removed.reset();
    disposeOf(widget);
}

std::vector<std::string> QtTreeWidget::findNodePath(const TreeNode* node) const {
    std::vector<std::string> path;
    for (; node != nullptr; node = node->parent) {
        // Walks upwards and inserts at the front: for c below b below root the path grows from [c]
        // to [b, c] to [root, b, c].
        path.insert(path.begin(), node->id);
    }
    return path;
}

TreeNode* QtTreeWidget::findNodeById(const std::vector<std::string>& path) const {
    TreeNode* node = lookupRoot;
    // For [root, b, c] the search looks for b among the root's children and then for c among those
    // of b; a miss sets node to null and ends the loop.
    for (std::size_t i = 1; i < path.size() && node != nullptr; ++i) {
        const auto& children = node->children;
        const auto next = std::find_if(children.begin(), children.end(),
                                       [&](const std::unique_ptr<TreeNode>& child) { return child->id == path[i]; });
        node = next != children.end() ? next->get() : nullptr;
    }
    return node;
}

void QtTreeWidget::setSelected(TreeNode* node) {
    // The old row is unselected before the new one is selected, so two rows are never marked at
    // once. If the old node has been destroyed, the guarded pointer is null and this step is
    // skipped.
    if (TreeNode* previous = selected) {
        previous->selected = false;
        if (previous->graphics) {
            previous->graphics->unselect();
        }
        ostrel::log << ostrel::DEBUG << "unselected: " << previous->id << std::endl;
    }
    selected = node;
    if (node != nullptr) {
        ostrel::log << ostrel::DEBUG << "now selected: " << node->id << std::endl;
        node->selected = true;
        if (node->graphics) {
            node->graphics->select();
        }
    }
}

void QtTreeWidget::foldRecursively(TreeNode* node) {
    if (node == nullptr) {
        return;
    }
    node->fold();
    for (auto& child : node->children) {
        foldRecursively(child.get());
    }
}

void QtTreeWidget::dumpNode(const TreeNode* node, int depth) const {
    if (node == nullptr) {
        return;
    }
    // A depth of 2 puts two spaces before the id; a negative depth counts as 0.
    ostrel::log << ostrel::DEBUG << std::string(static_cast<std::size_t>(std::max(depth, 0)), ' ') << node->id
                << std::endl;
    for (const auto& child : node->children) {
        dumpNode(child.get(), depth + 1);
    }
}

// The first click on a row only selects it; folding needs a click on the row already selected, and
// a row without children does not fold. The path is taken at the start and the report comes last,
// because the owner may remove the node while handling it.
void QtTreeWidget::leftClick(TreeNode* node) {
    const std::vector<std::string> path = findNodePath(node);
    ostrel::log << ostrel::DEBUG << "Left click on Tree: " << describe(path) << std::endl;
    if (!node->children.empty()) {
        if (node == selected) {
            ostrel::log << ostrel::DEBUG << "selected==node" << std::endl;
            // One repaint for the arrow and the children together.
            if (content) {
                content->setUpdatesEnabled(false);
            }
            if (node->folded) {
                node->unfold();
            } else {
                node->fold();
            }
            if (content) {
                content->setUpdatesEnabled(true);
            }
        } else {
            ostrel::log << ostrel::DEBUG << "selected!=node" << std::endl;
        }
    }
    setSelected(node);
    if (selectCallback) {
        // The copy keeps the function alive if the owner replaces selectCallback from inside the
        // call.
        const PathCallback report = selectCallback;
        report(path);
    }
}

void QtTreeWidget::rightClick(TreeNode* node) {
    // Taken before the report, as the node may no longer exist after it.
    const std::vector<std::string> path = findNodePath(node);
    ostrel::log << ostrel::DEBUG << "Right click on Tree: " << describe(path) << std::endl;
    // The owner hears of the row before the selection moves; it may remove rows meanwhile, this one included.
    QPointer<TreeNode> guard(node);
    if (rightClickCallback) {
        const PathCallback report = rightClickCallback;
        report(path);
    }
    // Null when the owner removed the node during the report; the selection is then left as the
    // owner's handling left it.
    if (guard) {
        setSelected(node);
    }
}

void QtTreeWidget::reportBackground(const PathCallback& callback) const {
    if (callback) {
        const PathCallback report = callback;
        // The text is fixed and need not match the root's id: findNodeById does not compare the
        // first element, so this path still leads to the root.
        report({"root"});
    }
}

std::string QtTreeWidget::describe(const std::vector<std::string>& path) {
    std::string text;
    for (const auto& id : path) {
        // Each id is followed by a dot, the last one too: [root, b] becomes "root.b.".
        text += id + ".";
    }
    return text;
}
