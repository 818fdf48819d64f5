/*
 * Provides the container, the name label and the part-making helpers that the small dashboard
 * widgets build on. The constructor leaves the name label without a parent; a derived constructor
 * adds its lower parts with addBar and addIconButton and calls placeNameLabel when the label may
 * go on top of them. Container and label are held by QPointer, since a Qt parent can destroy them
 * before this object goes.
 */
#include "dashboard/qt/DashboardSignalWidget.h"

#include <utility>

#include "dashboard/qt/DashboardLook.h"
#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

using dashboard::px;

DashboardSignalWidget::DashboardSignalWidget(AssetManager& manager) : manager(manager) {
    root = new QWidget(nullptr);
    root->setFixedSize(px(30, mPx()), px(10, mPx()));
    root->setStyleSheet(insideWindowStyle("background-color: transparent;"));

    // Not parented yet: the parts beneath it go in first.
    name = new QtPlainLabel(nullptr);
    name->setStyleSheet(textStyle());
    name->setText(QString::fromStdString(signalName));
}

DashboardSignalWidget::~DashboardSignalWidget() {
    // A container that nobody embedded would be left behind; an embedded one belongs to its parent.
    if (root && root->parent() == nullptr) {
        delete root.data();
    }
    // Deleting the container also deletes a name label placed in it and clears this pointer; what
    // is left to catch here is a label that placeNameLabel never parented.
    if (name && name->parent() == nullptr) {
        delete name.data();
    }
}

void* DashboardSignalWidget::getShowable() {
    // Leaves as a void*, so the type must stay exactly QWidget*, which is what the caller casts
    // back to.
    return static_cast<QWidget*>(root.data());
}

void DashboardSignalWidget::setSignalName(std::string text) {
    SingleSignalWidget::setSignalName(std::move(text));
    if (name) {
        name->setText(QString::fromUtf8(signalName.c_str()));
        // No layout manages the label, so it has to be resized to the new text by hand.
        name->adjustSize();
    }
}

QString DashboardSignalWidget::textStyle() const {
    return insideWindowStyle("background-color: transparent; color: " + themeColourText(manager, "text") + ";");
}

double DashboardSignalWidget::mPx() const {
    return static_cast<double>(manager.getmPx());
}

QLabel* DashboardSignalWidget::addBar(int x, int y, int width, int height, const std::string& colourName) {
    auto* bar = new QtPlainLabel(root.data());
    bar->setFixedSize(width, height);
    bar->setStyleSheet("background-color: " + dashboard::qColourText(manager, colourName) + ";");
    bar->move(x, y);
    bar->show();
    return bar;
}

std::unique_ptr<QtIconButtonWidget> DashboardSignalWidget::addIconButton(int x, int y, float size,
                                                                         const std::string& icon) {
    auto look = std::make_unique<WidgetAttributes>();
    look->backgroundColor = "transparent";
    look->width = size;
    look->height = size;
    // Made with no icon and given its own right after.
    auto button = std::make_unique<QtIconButtonWidget>("", std::move(look), &manager);
    button->setIcon(icon);
    button->label->setParent(root.data());
    button->label->move(x, y);
    button->label->show();
    return button;
}

void DashboardSignalWidget::placeNameLabel() {
    // setParent hides a widget, so show has to follow it.
    name->setParent(root.data());
    name->move(px(1, mPx()), px(2, mPx()));
    name->show();
}
