/*
 * Builds the page that the two signal tabs share and fetches the spec their tables need. A tab
 * calls makePage, then wrap, then readSpecThen, which puts a note in the layout and swaps it for
 * the tab's table when the spec is there. On destruction the tab calls release.
 */
#include "tabs/qt/config/SignalTablePage.h"

#include <QFrame>
#include <QLabel>
#include <QSizePolicy>

#include <string>
#include <utility>
#include <vector>

#include "tabs/config/SignalDocument.h"
#include "tabs/qt/SpecReadingNote.h"
#include "ui/tabs/ResourceTabControllerBase.h"

namespace signal_table_page {

void makePage(QPointer<QWidget>& page, QPointer<QVBoxLayout>& layout) {
    page = new QWidget(nullptr);
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QScrollArea* wrap(QWidget* page) {
    auto* scrollArea = new QScrollArea(nullptr);
    // The scroll area takes ownership of the page, so deleting it also deletes the page and the
    // table in it.
    scrollArea->setWidget(page);
    scrollArea->setWidgetResizable(true);
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setFrameShape(QFrame::NoFrame);
    return scrollArea;
}

void release(QtListTableWidget* table, QScrollArea* scrollArea) {
    if (table != nullptr) {
        table->editCallback = nullptr;
    }
    // Without a parent nothing else would delete the scroll area; with one, Qt does.
    if (scrollArea != nullptr && scrollArea->parent() == nullptr) {
        delete scrollArea;
    }
}

QtListTableItem* cellAt(QtListTableWidget* table, int row, int column) {
    if (table == nullptr || row < 0 || column < 0 || static_cast<std::size_t>(row) >= table->rows.size()) {
        return nullptr;
    }
    // The column is checked against this row's own cells, so rows may differ in length.
    const auto& cells = table->rows[static_cast<std::size_t>(row)]->cells;
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : nullptr;
}

void readSpecThen(ResourceTabControllerBase& controller, AssetManager& assets, const Resource* document,
                  QVBoxLayout* layout, std::weak_ptr<void> owner,
                  std::function<void(std::shared_ptr<const ProjectSpec>)> show) {
    QPointer<QLabel> note = spec_reading_note::make(assets);
    layout->addWidget(note);
    // The owner is tested before anything else because `show` may hold a bare pointer to it.
    auto deliver = [note, owner = std::move(owner), show = std::move(show)](std::shared_ptr<const ProjectSpec> spec) {
        if (owner.expired()) {
            return;
        }
        // The note may have gone with its page; the QPointer is then null and the delete does
        // nothing.
        delete note.data();
        show(std::move(spec));
    };
    std::vector<std::string> project = signal_document::projectPathOf(document);
    if (project.empty()) {
        deliver(std::make_shared<const ProjectSpec>());
        return;
    }
    controller.requestProjectSpec(std::move(project), assets, std::move(deliver));
}

} // namespace signal_table_page
