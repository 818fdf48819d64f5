#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "ui/AssetManager.h"
#include "ui/tabs/ResourceTab.h"

// Shown in place of a project resource whose file could not be read: one centred line, and under it the reader's
// reason, with the line and column of the fault, when there is one.
class QtResourceErrorTab : public ResourceTab {
public:
    explicit QtResourceErrorTab(AssetManager* assetManager, const std::string& refusal = std::string());
    // The page belongs to the tab area that showed it; one never shown is deleted here.
    ~QtResourceErrorTab() override;

    QtResourceErrorTab(const QtResourceErrorTab&) = delete;
    QtResourceErrorTab& operator=(const QtResourceErrorTab&) = delete;

    // The page, as a QWidget*.
    void* getShowable() override;

    QPointer<QWidget> page;
};
