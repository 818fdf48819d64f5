#pragma once

#include <QPointer>
#include <QSplitter>
#include <QWidget>

#include "ui/MainLayout.h"

class AssetManager;
class QtControlBar;
class QtVBoxLayoutNM;
class TabLayout;

// The main window's content: the explorer tree at the left and, at the right, the control bar above the tab area,
// with thin lines in the theme's "separator" colour between them. It owns the root widget and, through it, every
// widget arranged in it.
class QtUIMainLayout : public MainLayout {
public:
    // How the explorer and the tab side share the width.
    static constexpr int kExplorerShare = 50;
    static constexpr int kTabsShare = 300;

    // The tree is the explorer's tree widget; the control bar is taken as its toolkit class, whose widget the
    // bar's contract keeps from logic code.
    QtUIMainLayout(AssetManager* manager, TabLayout* tabs, UIShowable* tree, QtControlBar* bar);
    ~QtUIMainLayout() override;

    QtUIMainLayout(const QtUIMainLayout&) = delete;
    QtUIMainLayout& operator=(const QtUIMainLayout&) = delete;

    // The root widget, as a QWidget*.
    void* getShowable() override;

    QPointer<QWidget> root;
    QtVBoxLayoutNM* rootLayout;
    QSplitter* splitter;
    UIShowable* tree;
    QWidget* rightSide;
    QtVBoxLayoutNM* rightLayout;
    QWidget* separator;
};
