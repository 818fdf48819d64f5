/*
 * Builds the widget tree of the main window once, in the constructor, and afterwards only hands
 * out its root. The root's column holds a horizontal splitter, whose left pane is the tree's
 * widget and whose right pane stacks the control bar, a line and the tabs. Adding the widgets to
 * the layouts and the splitter gives them Qt parents under the root, so deleting the root deletes
 * them too.
 */
#include "ui/qt/shell/QtUIMainLayout.h"

#include <string>

#include "ui/AssetManager.h"
#include "ui/TabLayout.h"
#include "ui/qt/layout/QtVBoxLayoutNM.h"
#include "ui/qt/shell/QtControlBar.h"

namespace {

// A colour the theme does not have yields an empty string instead of a null dereference.
std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

} // namespace

QtUIMainLayout::QtUIMainLayout(AssetManager* manager, TabLayout* tabs, UIShowable* tree, QtControlBar* bar)
    : root(new QWidget(nullptr)), rootLayout(nullptr), splitter(nullptr), tree(tree), rightSide(nullptr),
      rightLayout(nullptr), separator(nullptr) {
    const std::string line = colourText(*manager, "separator");
    root->setObjectName("MainWidget");
    // The selector ties the border to this one widget by its object name; a bare rule would draw
    // it on the child widgets too.
    root->setStyleSheet(QString::fromStdString("#MainWidget {  border-top: 1px solid " + line + "; }"));
    rootLayout = new QtVBoxLayoutNM(root);
    // The one-pixel border above stays visible over the content.
    rootLayout->setContentsMargins(0, 1, 0, 0);

    splitter = new QSplitter(Qt::Horizontal);
    rightSide = new QWidget(nullptr);
    rightSide->setObjectName("MainWidgetRightSide");
    rightSide->setStyleSheet(QString::fromStdString("#MainWidgetRightSide{  border-left: 1px solid " + line + "; }"));
    rightLayout = new QtVBoxLayoutNM(rightSide);
    rightLayout->setContentsMargins(1, 0, 0, 0);

    rootLayout->addWidget(splitter);
    splitter->addWidget(static_cast<QWidget*>(tree->getShowable()));
    splitter->addWidget(rightSide);

    separator = new QWidget(nullptr);
    // The fixed height wins over the expanding vertical policy below, so the line grows in width
    // only.
    separator->setFixedHeight(1);
    separator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    separator->setStyleSheet(QString::fromStdString("background: " + line + ";"));
    rightLayout->addWidget(static_cast<QWidget*>(bar->getShowable()));
    rightLayout->addWidget(separator);
    rightLayout->addWidget(static_cast<QWidget*>(tabs->getShowable()));

    splitter->setHandleWidth(0);
    splitter->setContentsMargins(0, 0, 0, 0);
    // The explorer starts wide enough for its names and keeps its width; the tabs take whatever the window gains.
    const int mPx = manager->getmPx();
    splitter->setSizes({kExplorerWidth * mPx, 90 * mPx});
    // Index 0 is the tree and 1 the right side, in the order they were added, so the factors come
    // after both addWidget calls.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
}

QtUIMainLayout::~QtUIMainLayout() {
    // Null once the main window, which took the root as its content, has gone.
    delete root.data();
}

void* QtUIMainLayout::getShowable() {
    return static_cast<QWidget*>(root);
}
