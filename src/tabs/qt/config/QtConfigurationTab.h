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
#include "tabs/config/ConfigurationTabModel.h"
#include "ui/AssetManager.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/table/QtListTableWidget.h"

// The tab of a parameter configuration: one row per writable public signal of the project's last build, with its
// value, default value and unit. A value is edited in place; each accepted value saves the whole configuration.
// A value that the signal's parameter refuses is not taken: the cell goes back to its value and the row shows why.
// The rows come from the project's spec: while it is read in the background, the page says so instead.
class QtConfigurationTab : public ResourceTab {
public:
    // Columns of the table, in order.
    enum Column { SIGNAL = 0, VALUE = 1, DEFAULT_VALUE = 2, UNITS = 3, MESSAGE = 4, FILLER = 5 };

    QtConfigurationTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assetManager,
                       std::unique_ptr<ResourceDTO> resource, UIGraphicsAccesoryBuilder* accessoryBuilder);
    ~QtConfigurationTab() override;

    QtConfigurationTab(const QtConfigurationTab&) = delete;
    QtConfigurationTab& operator=(const QtConfigurationTab&) = delete;

    // The scroll area, as a QWidget*; null once it is gone.
    void* getShowable() override;
    // Above the table.
    void showUnwrittenNote(const std::string& note) override;
    // The spec stays the one read when the tab was made; its file is followed while the tab is shown.
    // Whether the project's spec has not arrived yet: no model, no table.
    bool isReadingSpec() const { return !model; }

    // The table's edit callback: (table row, the header being row 0; column).
    void onEdit(int row, int column);
    // Shows the model's state of a data row in the table: the cell's text, its remark, and the row's message.
    void manageRemark(int row, int column);

    AssetManager* assetManager;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<ResourceDTO> resource;
    // Kept for the tab's life; the tab itself opens no dialog.
    UIGraphicsAccesoryBuilder* accessoryBuilder;
    std::unique_ptr<ConfigurationTabModel> model;
    QPointer<QWidget> page;
    QPointer<QVBoxLayout> pageLayout;
    QPointer<QtListTableWidget> table;
    QPointer<QScrollArea> scrollArea;
    // Shown while the tab's edits wait for their disk; belongs to the page.
    QPointer<QLabel> unwrittenNote;

private:
    // Makes the model and the table once the spec is there.
    void showTable(std::shared_ptr<Configuration> configuration, std::shared_ptr<const ProjectSpec> spec);

    // Last: the spec's arrival finds the tab gone.
    LifetimeGuard alive;
};
