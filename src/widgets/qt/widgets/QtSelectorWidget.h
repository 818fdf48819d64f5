#pragma once

#include <QComboBox>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/SelectWidget.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;
class QtHBoxLayoutNM;

// The kit's drop-down list over a combo box. changeCallback runs only when the user picks another entry, pickCallback
// whenever the user picks one (the one shown included), never on the selector's own changes (setItem, set,
// setValueList). The container is made without a parent and belongs to
// whatever widget takes it; once it is gone the operations do nothing and the getters answer as for an empty list.
class QtSelectorWidget : public SelectWidget {
public:
    QtSelectorWidget(std::unique_ptr<WidgetAttributes> attributes, const AssetManager* manager);
    // Cuts the combo box's signal, so a pick after the selector has gone reaches nothing of it.
    ~QtSelectorWidget() override;

    // The container, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    void setItem(int index) override;
    int getIndex() override;
    std::string getValue() override;
    std::string getString() const;
    // Replaces the entries and selects the first; the list is at least as wide as its widest entry.
    void setValueList(const std::vector<std::string>& values) override;
    // The list last given to setValueList.
    std::vector<std::string> getValueList() override;
    void enable() override;
    void disable() override;

    // Selects the first entry of exactly this text (case counts); no match changes nothing.
    void set(const std::string& text);
    // Rebuilds the combo box's style sheet for the current enabled state.
    void updateSelectorStyle();
    // A turn of the wheel over the closed list passes on to what holds it (the page scrolls) instead of stepping
    // through the entries: for a choice a scroll of the page must not make.
    void passWheelOn();

    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* manager;
    QPointer<QWidget> container;
    QtHBoxLayoutNM* layout;
    QPointer<QComboBox> comboBox;
    std::vector<std::string> valueList;
    // Empty at first; the owner assigns it. It reads the new choice through getIndex or getValue.
    std::function<void()> changeCallback;
    // Empty at first; the owner assigns it. Runs after changeCallback where the pick changed the entry shown.
    std::function<void()> pickCallback;
    bool enabled = true;
    // Set while the selector itself changes the selection.
    bool muted = false;

private:
    void userChanged();
    void userPicked();

    QMetaObject::Connection changed;
    QMetaObject::Connection picked;
};
