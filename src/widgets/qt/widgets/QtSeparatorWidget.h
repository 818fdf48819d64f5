#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/UIShowable.h"

class AssetManager;

// A one-pixel horizontal line in the theme colour "separator", as wide as its layout lets it be. The line is made
// without a parent and belongs to whatever widget takes it.
class QtSeparatorWidget : public UIShowable {
public:
    explicit QtSeparatorWidget(AssetManager* manager);
    ~QtSeparatorWidget() override = default;

    // The line, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;

    QPointer<QWidget> line;
};
