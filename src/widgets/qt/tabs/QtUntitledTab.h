#pragma once

#include <QScrollArea>
#include <QWidget>

#include "ui/tabs/TabBase.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

class AssetManager;

// The frame of a bare tab page: a borderless scroll area that shows no scroll bars, over a page in the theme's
// background colour whose column, contentLayout, fills the page's width. The scroll area goes to the tab area,
// which owns it and everything on it.
class QtUntitledTab : public TabBase {
public:
    explicit QtUntitledTab(AssetManager* manager);
    ~QtUntitledTab() override = default;

    // The scroll area, as a QWidget*.
    void* getShowable() override;

    QWidget* page;
    QtHBoxLayoutNM* pageLayout;
    QtVBoxLayoutNM* contentLayout;
    QScrollArea* scrollArea;
};
