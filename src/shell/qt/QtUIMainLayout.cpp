#include "shell/qt/QtUIMainLayout.h"

#include <string>

#include "shell/qt/QtControlBar.h"
#include "ui/AssetManager.h"
#include "ui/tabs/TabLayout.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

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
    separator->setFixedHeight(1);
    separator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    separator->setStyleSheet(QString::fromStdString("background: " + line + ";"));
    rightLayout->addWidget(static_cast<QWidget*>(bar->getShowable()));
    rightLayout->addWidget(separator);
    rightLayout->addWidget(static_cast<QWidget*>(tabs->getShowable()));

    splitter->setHandleWidth(0);
    splitter->setContentsMargins(0, 0, 0, 0);
    // The explorer and the tabs share the width 50 : 300, as the window starts and as it grows or shrinks. The
    // splitter shares in proportion to the sizes it holds, but first raises each to its side's minimum width (the
    // control bar alone is wider than 300 pixels): given ten times over, the sizes keep their proportion.
    splitter->setSizes({10 * kExplorerShare, 10 * kTabsShare});
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 6);
}

QtUIMainLayout::~QtUIMainLayout() {
    // Null once the main window, which took the root as its content, has gone.
    delete root.data();
}

void* QtUIMainLayout::getShowable() {
    return static_cast<QWidget*>(root);
}
