/*
 * Shows a log setup as a table of switches and hands each click to a LogSetupTabModel. The
 * constructor lays out the page and asks for the project's spec; showTable then makes the model
 * and builds the table from its rows. A click reaches onEdit, which offers the new state to the
 * model and turns the switch back if the model does not accept it.
 */
#include "tabs/qt/config/QtLogSetupTab.h"

#include <utility>
#include <vector>

#include "model/resources/LogSetup.h"
#include "tabs/qt/UnwrittenNote.h"
#include "tabs/qt/config/SignalTablePage.h"

namespace {

// The order is shared with the Column enum and the three strings showTable pushes for a row.
QtListTableSpec columns() {
    return {{
        {"Signal", "text", "left", 25},
        {"Logged", "switch", "right", 15},
        {"", "text", "right", -1},
    }};
}

} // namespace

QtLogSetupTab::QtLogSetupTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* assetManager,
                             std::unique_ptr<ResourceDTO> tabResource, UIGraphicsAccesoryBuilder* accessoryBuilder)
    : assetManager(assetManager), controller(std::move(tabController)), resource(std::move(tabResource)),
      accessoryBuilder(accessoryBuilder) {
    fileFollower = controller.get();
    controller->setTab(this);
    signal_table_page::makePage(page, pageLayout);
    scrollArea = signal_table_page::wrap(page);

    std::shared_ptr<LogSetup> logSetup = resource ? std::dynamic_pointer_cast<LogSetup>(resource->resource) : nullptr;
    const LogSetup* document = logSetup.get();
    signal_table_page::readSpecThen(
        *controller, *assetManager, document, pageLayout, alive.watch(),
        [this, logSetup](std::shared_ptr<const ProjectSpec> spec) { showTable(logSetup, std::move(spec)); });
}

void QtLogSetupTab::showTable(std::shared_ptr<LogSetup> logSetup, std::shared_ptr<const ProjectSpec> spec) {
    // The model comes before the table, whose rows are read from it; once it is set, isReadingSpec
    // turns false.
    model = std::make_unique<LogSetupTabModel>(*controller, std::move(logSetup), std::move(spec));

    std::vector<QtListTableRowValue> rows;
    for (const LogSetupRow& row : model->rows()) {
        rows.push_back({{row.name, row.value, ""}});
    }
    table = new QtListTableWidget(page, columns(), rows, *assetManager);
    table->editCallback = [this](int row, int column) { onEdit(row, column); };
    // The hook names no row, so every switch is set again from the model. The + 1 steps over the
    // header row.
    model->setTakenBack([this] {
        for (std::size_t k = 0; k < model->rows().size(); ++k) {
            if (QtListTableItem* cell = signal_table_page::cellAt(table, static_cast<int>(k) + 1, LOGGED)) {
                cell->setValue(model->rows()[k].value);
            }
        }
    });
    pageLayout->addWidget(table);
    if (page->isVisible()) {
        table->show(); // in place of the note at once
    }
}

QtLogSetupTab::~QtLogSetupTab() {
    // Clears the table's callback, which points at this tab, since a table under a parented scroll
    // area lives on.
    signal_table_page::release(table, scrollArea);
}

void* QtLogSetupTab::getShowable() {
    return static_cast<QWidget*>(scrollArea.data());
}

void QtLogSetupTab::showUnwrittenNote(const std::string& note) {
    unwritten_note::show(unwrittenNote, pageLayout, 0, note, *assetManager);
}

void QtLogSetupTab::onEdit(int row, int column) {
    QtListTableItem* cell = signal_table_page::cellAt(table, row, column);
    if (!model || column != LOGGED || row < 1 || cell == nullptr) {
        return;
    }
    // The switch already shows its new state here, as \"1\" for on. A click in table row 1 changes
    // the model's row 0.
    const auto index = static_cast<std::size_t>(row - 1);
    if (!model->setLogged(index, cell->getValue() == "1")) {
        // Not saved: the switch goes back to what the document holds.
        cell->setValue(model->rows()[index].value);
    }
}
