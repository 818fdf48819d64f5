#include "widgets/qt/tree/TreeNode.h"

#include "ui/AssetManager.h"

TreeNode::TreeNode(AssetManager* manager, TreeNode* parent) : QObject(nullptr), manager(manager), parent(parent) {}

TreeNode::~TreeNode() {
    children.clear();
}

void TreeNode::fold() {
    folded = true;
    const unsigned turn = ++foldTurn;
    if (graphics) {
        graphics->fold();
    }
    if (manager == nullptr) {
        return;
    }
    // The children stay on screen a moment after the arrow has changed. Unfolding within that moment must leave
    // them shown, so the hide checks that this very fold still holds.
    manager->executeAfter(20, lifetime, [this, turn] {
        if (folded && foldTurn == turn && childrenContainer) {
            childrenContainer->hide();
        }
    });
}

void TreeNode::unfold() {
    folded = false;
    ++foldTurn;
    if (graphics) {
        graphics->unfold();
    }
    if (childrenContainer) {
        childrenContainer->show();
    }
}
