#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ui/AssetManager.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "ui/widgets/TextButtonWidget.h"

// Shown in place of a project resource whose file could not be read: one centred line, and under it the reader's
// reason, with the line and column of the fault, when there is one. Where the read failed for no fault of the file's
// (it changed while it was read, it did not fit in memory then), and a controller and the resource's path are given,
// an "Open again" button under the reason opens it again. With a controller, the tab follows the file it could not read
// while it is shown: once the file changes, it is read again.
class QtResourceErrorTab : public ResourceTab {
public:
    explicit QtResourceErrorTab(AssetManager* assetManager, const std::string& refusal = std::string(),
                                std::unique_ptr<ResourceTabControllerBase> controller = nullptr,
                                std::vector<std::string> reopenPath = {});
    // The page belongs to the tab area that showed it; one never shown is deleted here.
    ~QtResourceErrorTab() override;

    QtResourceErrorTab(const QtResourceErrorTab&) = delete;
    QtResourceErrorTab& operator=(const QtResourceErrorTab&) = delete;

    // The page, as a QWidget*.
    void* getShowable() override;

    QPointer<QWidget> page;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<TextButtonWidget> reopenButton;
};
