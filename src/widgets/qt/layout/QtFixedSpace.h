#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/UIShowable.h"

class AssetManager;

// An empty block 1 mPx wide and 5 mPx high, to keep rows apart. Made without a parent; it belongs to whatever
// widget takes it.
class QtFixedSpace : public UIShowable {
public:
    explicit QtFixedSpace(AssetManager* manager);
    ~QtFixedSpace() override = default;

    // The block, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;

    QPointer<QWidget> space;
};
