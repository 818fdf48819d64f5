#pragma once

#include <QWidget>

#include "ui/UIShowable.h"

class QtHBoxLayoutNM;

// Holds one widget between two stretches, so that it stays horizontally centred at its preferred width. Made
// without a parent; the centred widget becomes its Qt child.
class QtCenteredWidget : public QWidget, public UIShowable {
    Q_OBJECT

public:
    explicit QtCenteredWidget(QWidget* widget);
    ~QtCenteredWidget() override = default;

    // This widget itself, as a QWidget*.
    void* getShowable() override;

    QtHBoxLayoutNM* layout;
    QWidget* centered;
};
