#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/UIShowable.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;
class QtHBoxLayoutNM;

// An on/off switch drawn with the theme's "switch_on" and "switch_off" icons. A left press (and each press of a
// double click) toggles it and then runs changeCallback; set() changes it without the callback. It looks the same
// whatever attributes it is given. The container is made without a parent and belongs to whatever widget takes it.
class QtCheckWidget : public UIShowable {
public:
    QtCheckWidget(std::unique_ptr<WidgetAttributes> attributes, const AssetManager* manager);
    ~QtCheckWidget() override = default;

    // The container, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    // Switches on or off and shows the matching icon; runs no callback.
    void set(bool on);

    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* manager;
    QPointer<QWidget> container;
    QtHBoxLayoutNM* layout;
    // Owned, and with it the mouse filter whose callback refers back to this switch.
    std::unique_ptr<QtIconButtonWidget> switchButton;
    // Runs after each toggle by the user; it reads isOn. Empty at first.
    std::function<void()> changeCallback;
    // An owner that writes it directly shows the matching icon on switchButton itself; set() does both.
    bool isOn = false;

private:
    void toggle();
};
