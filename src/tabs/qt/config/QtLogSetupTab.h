#pragma once

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>

#include "core/LifetimeGuard.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/config/LogSetupTabModel.h"
#include "ui/AssetManager.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/table/QtListTableWidget.h"

// The tab of a log setup: one row per public signal of the project's last build, with a switch that says whether
// the unit records it. Each switch saves the whole log setup. The rows come from the project's spec: while it is
// read in the background, the page says so instead.
class QtLogSetupTab : public ResourceTab {
public:
    enum Column { SIGNAL = 0, LOGGED = 1, FILLER = 2 };

    QtLogSetupTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assetManager,
                  std::unique_ptr<ResourceDTO> resource, UIGraphicsAccesoryBuilder* accessoryBuilder);
    ~QtLogSetupTab() override;

    QtLogSetupTab(const QtLogSetupTab&) = delete;
    QtLogSetupTab& operator=(const QtLogSetupTab&) = delete;

    // The scroll area, as a QWidget*; null once it is gone.
    void* getShowable() override;
    // Above the table.
    void showUnwrittenNote(const std::string& note) override;
    // The spec stays the one read when the tab was made; its file is followed while the tab is shown.
    // Whether the project's spec has not arrived yet: no model, no table.
    bool isReadingSpec() const { return !model; }

    // The table's edit callback, after each click on a switch: (table row, the header being row 0; column).
    void onEdit(int row, int column);

    AssetManager* assetManager;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<ResourceDTO> resource;
    // Kept for the tab's life; the tab itself opens no dialog.
    UIGraphicsAccesoryBuilder* accessoryBuilder;
    std::unique_ptr<LogSetupTabModel> model;
    QPointer<QWidget> page;
    QPointer<QVBoxLayout> pageLayout;
    QPointer<QtListTableWidget> table;
    QPointer<QScrollArea> scrollArea;
    // Shown while the tab's edits wait for their disk; belongs to the page.
    QPointer<QLabel> unwrittenNote;

private:
    // Makes the model and the table once the spec is there.
    void showTable(std::shared_ptr<LogSetup> logSetup, std::shared_ptr<const ProjectSpec> spec);

    // Last: the spec's arrival finds the tab gone.
    LifetimeGuard alive;
};
