#pragma once

#include <QScrollArea>
#include <QWidget>

#include "ui/qt/layout/QtHBoxLayoutNM.h"
#include "ui/qt/layout/QtVBoxLayoutNM.h"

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
