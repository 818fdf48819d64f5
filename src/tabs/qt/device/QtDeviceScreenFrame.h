#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

class AssetManager;
class QtHBoxLayoutNM;
class QtSeparatorWidget;
class QtVBoxLayoutNM;

// The skeleton a device screen shows its work in: a top bar for its controls, a separator, and below them the holder
// of its view, which takes the room left. Built without a parent: the tab puts the root into its layout, and the
// frame deletes it when it goes.
class QtDeviceScreenFrame {
public:
    // The view holder lines its view up in this direction.
    QtDeviceScreenFrame(AssetManager& assets, QBoxLayout::Direction viewDirection);
    QtDeviceScreenFrame(const QtDeviceScreenFrame&) = delete;
    QtDeviceScreenFrame& operator=(const QtDeviceScreenFrame&) = delete;

    QPointer<QWidget> root;
    QtVBoxLayoutNM* rootLayout;
    QWidget* topBar;
    QtHBoxLayoutNM* topBarLayout;
    std::unique_ptr<QtSeparatorWidget> separator;
    QWidget* viewHolder;
    QBoxLayout* viewHolderLayout;

protected:
    // The screen's own kit objects go before this runs: their toolkit widgets belong to the root.
    ~QtDeviceScreenFrame();
};
