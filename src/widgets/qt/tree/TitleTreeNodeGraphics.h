#pragma once

#include <QLabel>
#include <QPointer>

#include <string>

#include "ui/TreeNodeGraphics.h"

class AssetManager;

// A section title of the explorer ("Devices", "Projects"). It cannot be clicked into selection: the press
// callbacks the tree gives it are dropped, so a press on it counts as a press on the tree's empty space.
class TitleTreeNodeGraphics : public TreeNodeGraphics {
public:
    TitleTreeNodeGraphics(AssetManager* manager, const std::string& title);
    // Deletes the label only if the tree never placed it.
    ~TitleTreeNodeGraphics() override;

    TitleTreeNodeGraphics(const TitleTreeNodeGraphics&) = delete;
    TitleTreeNodeGraphics& operator=(const TitleTreeNodeGraphics&) = delete;

    void* getShowable() override { return static_cast<QWidget*>(label.data()); }
    void SetLeftPressCallback(Callback /*callback*/) override {}
    void SetRightPressCallback(Callback /*callback*/) override {}
    void setName(std::string name) override;

    AssetManager* manager;
    QPointer<QLabel> label;
};

// An empty spacer row; its creator fixes its height. Presses on it count as presses on the tree's empty space.
class DummyTreeNodeGraphics : public TreeNodeGraphics {
public:
    DummyTreeNodeGraphics();
    // Deletes the label only if the tree never placed it.
    ~DummyTreeNodeGraphics() override;

    DummyTreeNodeGraphics(const DummyTreeNodeGraphics&) = delete;
    DummyTreeNodeGraphics& operator=(const DummyTreeNodeGraphics&) = delete;

    void* getShowable() override { return static_cast<QWidget*>(label.data()); }
    void SetLeftPressCallback(Callback /*callback*/) override {}
    void SetRightPressCallback(Callback /*callback*/) override {}

    QPointer<QLabel> label;
};
