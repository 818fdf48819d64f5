/*
 * Builds the line once, in the constructor: the theme's colour text is pasted into its style sheet
 * there, so a colour loaded into the manager later does not reach it.
 */
#include "widgets/qt/widgets/QtSeparatorWidget.h"

#include <QSizePolicy>

#include <string>

#include "ui/AssetManager.h"

QtSeparatorWidget::QtSeparatorWidget(AssetManager* manager) {
    const ColorAsset* colour = manager->getColor("separator");
    const std::string text = colour != nullptr ? colour->getRawStr() : std::string();
    line = new QWidget(nullptr);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    line->setFixedHeight(1);
    line->setStyleSheet(QString::fromStdString("background: " + text + ";"));
}

void* QtSeparatorWidget::getShowable() {
    return static_cast<QWidget*>(line.data());
}
