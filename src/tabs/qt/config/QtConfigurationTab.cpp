/*
 * Fills a table with one row per model entry and keeps its cells in step with a
 * ConfigurationTabModel. The constructor lays out an empty page and asks for the project's spec;
 * showTable runs when the spec is there and makes the model and then the table from it. From then
 * on an edit travels from the table through onEdit to the model, and manageRemark copies the
 * model's row back into the cells. Before that, model and table are null, which onEdit and
 * manageRemark both check for.
 */
#include "tabs/qt/config/QtConfigurationTab.h"

#include <string>
#include <utility>
#include <vector>

#include "model/resources/Configuration.h"
#include "tabs/qt/UnwrittenNote.h"
#include "tabs/qt/config/SignalTablePage.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

// The order is shared with the Column enum and with the six strings showTable pushes for a row: a
// column added or moved here must change in all three.
QtListTableSpec columns() {
    return {{
        {"Signal", "text", "left", 30},
        {"Value", "editable_text", "right", 20},
        {"Default Value", "text", "right", 20},
        {"Units", "text", "right", 8},
        // Why the parameter refused a value, whole: what to type instead comes last.
        {"", "widening_text", "left", 30},
        {"", "text", "right", -1},
    }};
}

} // namespace

QtConfigurationTab::QtConfigurationTab(std::unique_ptr<ResourceTabControllerBase> tabController,
                                       AssetManager* assetManager, std::unique_ptr<ResourceDTO> tabResource,
                                       UIGraphicsAccesoryBuilder* accessoryBuilder)
    : assetManager(assetManager), controller(std::move(tabController)), resource(std::move(tabResource)),
      accessoryBuilder(accessoryBuilder) {
    fileFollower = controller.get();
    controller->setTab(this);
    signal_table_page::makePage(page, pageLayout);
    scrollArea = signal_table_page::wrap(page);

    std::shared_ptr<Configuration> configuration =
        resource ? std::dynamic_pointer_cast<Configuration>(resource->resource) : nullptr;
    const Configuration* document = configuration.get();
    // With no project to read, the callback runs within this call, so the page and its layout must
    // be complete by now. The lambda holds the configuration until then, and alive.watch() keeps
    // it from using a tab that is gone.
    signal_table_page::readSpecThen(
        *controller, *assetManager, document, pageLayout, alive.watch(),
        [this, configuration](std::shared_ptr<const ProjectSpec> spec) { showTable(configuration, std::move(spec)); });
}

void QtConfigurationTab::showTable(std::shared_ptr<Configuration> configuration,
                                   std::shared_ptr<const ProjectSpec> spec) {
    model = std::make_unique<ConfigurationTabModel>(*controller, std::move(configuration), std::move(spec));

    std::vector<QtListTableRowValue> rows;
    for (const ConfigurationRow& row : model->rows()) {
        rows.push_back({{row.name, row.shownValue, row.shownDefault, row.unit, row.message, ""}});
    }
    table = new QtListTableWidget(page, columns(), rows, *assetManager);
    table->editCallback = [this](int row, int column) { onEdit(row, column); };
    // Table row 0 is the header, so the model's row k sits in table row k + 1: its first row is
    // table row 1.
    for (std::size_t k = 0; k < model->rows().size(); ++k) {
        manageRemark(static_cast<int>(k) + 1, VALUE);
    }
    // The hook is not told which row changed, so it refreshes them all.
    model->setTakenBack([this] {
        for (std::size_t k = 0; k < model->rows().size(); ++k) {
            manageRemark(static_cast<int>(k) + 1, VALUE);
        }
    });
    pageLayout->addWidget(table);
    if (page->isVisible()) {
        table->show(); // in place of the note at once
    }
}

QtConfigurationTab::~QtConfigurationTab() {
    // A scroll area that has a parent is left in place, so the table can outlive the tab; its edit
    // callback holds a bare pointer to the tab and has to be cleared here.
    signal_table_page::release(table, scrollArea);
}

void* QtConfigurationTab::getShowable() {
    return static_cast<QWidget*>(scrollArea.data());
}

void QtConfigurationTab::showUnwrittenNote(const std::string& note) {
    unwritten_note::show(unwrittenNote, pageLayout, 0, note, *assetManager);
}

void QtConfigurationTab::onEdit(int row, int column) {
    QtListTableItem* cell = signal_table_page::cellAt(table, row, column);
    if (!model || column != VALUE || row < 1 || cell == nullptr) {
        return;
    }
    model->editValue(static_cast<std::size_t>(row - 1), cell->getValue());
    // Needed whether or not the model took the value: the cell still holds the typed text, and
    // this puts back the model's own text, remark and message.
    manageRemark(row, column);
}

void QtConfigurationTab::manageRemark(int row, int column) {
    if (!model || row < 1 || static_cast<std::size_t>(row) > model->rows().size()) {
        return;
    }
    const ConfigurationRow& shown = model->rows()[static_cast<std::size_t>(row - 1)];
    if (QtListTableItem* cell = signal_table_page::cellAt(table, row, column)) {
        cell->setValue(shown.shownValue);
        cell->setRemark(shown.differsFromDefault);
        // The table shows three digits; the exact value is one hover away.
        cell->setToolTip(shown.value == shown.shownValue ? QString()
                                                         : plainToolTip(QString::fromStdString(shown.value)));
    }
    // The cast hands on a null from cellAt, so a missing cell is skipped just like one that is no
    // text item.
    if (auto* message = dynamic_cast<QtListTableTextItem*>(signal_table_page::cellAt(table, row, MESSAGE))) {
        message->setValue(shown.message);
        if (message->label->label) {
            const ColorAsset* error = assetManager->getColor("error");
            message->label->label->setStyleSheet(
                QString::fromStdString("color:" + (error != nullptr ? error->getRawStr() : std::string()) +
                                       "; background-color: transparent;"));
        }
    }
}
