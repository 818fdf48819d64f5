#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIShowable.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/tree/TreeNode.h"
#include "widgets/qt/tree/TreeNodeDTO.h"
#include "widgets/qt/widgets/QtMouseEventsFilter.h"

class AssetManager;

// The scrollable tree of rows of the explorer and of the component library. Nodes are built from descriptions and
// named by paths of ids from the root down. A left click selects a row, and further left clicks on the selected
// row fold and open it; a right click reports the row and then selects it; a press on the tree's empty space
// reports the path ["root"] and leaves the selection alone.
class QtTreeWidget : public UIShowable {
public:
    using PathCallback = std::function<void(std::vector<std::string>)>;

    explicit QtTreeWidget(AssetManager* manager);
    // Destroys every node (and with them their rows' callbacks); the widgets stay with the scroll area's parent,
    // or go with the scroll area when nothing took it.
    ~QtTreeWidget() override;

    QtTreeWidget(const QtTreeWidget&) = delete;
    QtTreeWidget& operator=(const QtTreeWidget&) = delete;

    // The scroll area.
    void* getShowable() override;

    // Builds the node of the description and its whole subtree, taking their row graphics over. The caller puts
    // the node's widget into a column and keeps the node.
    std::unique_ptr<TreeNode> populate(TreeNodeDTO& description, TreeNode* parent);
    // Installs the node as the root and the root of look-ups, its widget at the top of the content column. An
    // earlier root goes, with its widgets.
    void setRoot(std::unique_ptr<TreeNode> node);
    // Builds the subtree below parent (not null) and appends it to parent's children; returns the new node.
    TreeNode* addChild(TreeNode* parent, TreeNodeDTO& description);
    // Removes the node, its subtree and their widgets; a selection inside it is dropped. The root stays.
    void removeNode(TreeNode* node);
    // Puts the node's children, and their rows on screen, in the byte order of their ids.
    void sortChildren(TreeNode* node);

    // The ids from the topmost ancestor down to the node; empty for null.
    std::vector<std::string> findNodePath(const TreeNode* node) const;
    // The node a path names. The first element stands for the look-up root and is not compared; each further one
    // picks the first child with exactly that id. The root for a path of one element or none; null when the path
    // leads nowhere.
    TreeNode* findNodeById(const std::vector<std::string>& path) const;

    // Moves the selection to node; null clears it. Selecting the selected node unselects and reselects it.
    void setSelected(TreeNode* node);
    // Folds the node and every node below it.
    void foldRecursively(TreeNode* node);
    // Writes the subtree to the log at DEBUG level, one line per node, indented by one line start per depth.
    void dumpNode(const TreeNode* node, int depth) const;

    AssetManager* manager;
    std::unique_ptr<TreeNode> root;
    QPointer<QWidget> content;
    QPointer<QtVBoxLayoutNM> contentColumn;
    QPointer<QScrollArea> scrollArea;
    PathCallback selectCallback;
    PathCallback rightClickCallback;
    std::unique_ptr<QtMouseEventsFilter> filter;
    // Not owned. Guarded, so that a node destroyed behind the tree's back leaves no dangling selection.
    QPointer<TreeNode> lookupRoot;
    QPointer<TreeNode> selected;

private:
    void leftClick(TreeNode* node);
    void rightClick(TreeNode* node);
    void reportBackground(const PathCallback& callback) const;
    static std::string describe(const std::vector<std::string>& path);
};
