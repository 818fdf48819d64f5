#pragma once

#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <string>

#include "ui/tabs/TabBase.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtSeparatorWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

class AssetManager;

// The frame of a tab page with a large title and a line under it: a borderless scroll area that shows no scroll
// bars, over a page in the theme's background colour. Derived tabs append their rows to contentLayout, which is
// indented 4 mPx. The scroll area goes to the tab area, which owns it and everything on it.
class QtTitledTab : public TabBase {
public:
    QtTitledTab(AssetManager* manager, const std::string& title);
    ~QtTitledTab() override;

    // The scroll area, as a QWidget*.
    void* getShowable() override;

    QWidget* page;
    QtHBoxLayoutNM* pageLayout;
    std::unique_ptr<QtSeparatorWidget> separator;
    QtVBoxLayoutNM* contentLayout;
    QScrollArea* scrollArea;
    // Open to derived tabs for setText.
    std::unique_ptr<QtTextButtonWidget> title;
};
