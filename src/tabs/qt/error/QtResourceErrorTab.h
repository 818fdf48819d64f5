#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/AssetManager.h"
#include "ui/ResourceTab.h"

// Shown in place of a project resource whose file could not be read: one centred line, whatever the resource and
// the reason (the reason has already been logged).
class QtResourceErrorTab : public ResourceTab {
public:
    explicit QtResourceErrorTab(AssetManager* assetManager);
    // The page belongs to the tab area that showed it; one never shown is deleted here.
    ~QtResourceErrorTab() override;

    QtResourceErrorTab(const QtResourceErrorTab&) = delete;
    QtResourceErrorTab& operator=(const QtResourceErrorTab&) = delete;

    // The page, as a QWidget*.
    void* getShowable() override;

    QPointer<QWidget> page;
};
