#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "ui/TreeNodeGraphics.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

class AssetManager;

// One node of a tree widget: its row above a container holding its children's widgets. The node owns its row
// graphics and its children; the widgets belong to the toolkit's parent chain, and the node deletes none of them.
class TreeNode : public QObject {
    Q_OBJECT

public:
    TreeNode(AssetManager* manager, TreeNode* parent);
    ~TreeNode() override;

    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // Shows the folded arrow at once and hides the children 20 ms later, unless the node has been opened again or
    // destroyed by then.
    void fold();
    // Shows the open arrow and the children at once; a hide still pending from an earlier fold is dropped.
    void unfold();

    AssetManager* manager;
    TreeNode* parent;
    std::unique_ptr<TreeNodeGraphics> graphics;
    // The widget the parent's column holds for this node: the row, then the children's container.
    QPointer<QWidget> widget;
    QPointer<QWidget> childrenContainer;
    QPointer<QtVBoxLayoutNM> childrenLayout;
    QPointer<QtVBoxLayoutNM> layout;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::string id;
    bool folded = false;
    bool selected = false;

private:
    // Counts folds and unfolds, so that a delayed hide can tell whether the fold that scheduled it still holds.
    unsigned foldTurn = 0;
    // Last, so that pending hides are dropped before anything else of the node goes.
    LifetimeGuard lifetime;
};
