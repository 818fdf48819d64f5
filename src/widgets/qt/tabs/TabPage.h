#pragma once

#include <QScrollArea>
#include <QWidget>

#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

class AssetManager;

// What the two tab frames share: a page in the theme's background colour inside a borderless scroll area without
// visible scroll bars, and an empty column on the page.
struct TabPage {
    explicit TabPage(const AssetManager& manager);

    QWidget* page;
    QtHBoxLayoutNM* pageLayout;
    QScrollArea* scrollArea;
    QWidget* column;
    QtVBoxLayoutNM* columnLayout;
};
