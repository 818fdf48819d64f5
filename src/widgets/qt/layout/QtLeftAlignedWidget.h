#pragma once

#include <QWidget>

#include "ui/UIShowable.h"

class QtHBoxLayoutNM;

// Keeps one widget at its left edge, at the widget's preferred width; the rest of the row stays empty. Made without
// a parent; the held widget becomes its Qt child.
class QtLeftAlignedWidget : public QWidget, public UIShowable {
    Q_OBJECT

public:
    explicit QtLeftAlignedWidget(QWidget* child);
    ~QtLeftAlignedWidget() override = default;

    // This widget itself, as a QWidget*.
    void* getShowable() override;

    QtHBoxLayoutNM* layout;
    QWidget* child;
};
