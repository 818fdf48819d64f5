#include "tabs/qt/config/SignalTablePage.h"

#include <QFrame>
#include <QSizePolicy>

namespace signal_table_page {

void makePage(QPointer<QWidget>& page, QPointer<QVBoxLayout>& layout) {
    page = new QWidget(nullptr);
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QScrollArea* wrap(QWidget* page) {
    auto* scrollArea = new QScrollArea(nullptr);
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
    if (scrollArea != nullptr && scrollArea->parent() == nullptr) {
        delete scrollArea;
    }
}

QtListTableItem* cellAt(QtListTableWidget* table, int row, int column) {
    if (table == nullptr || row < 0 || column < 0 || static_cast<std::size_t>(row) >= table->rows.size()) {
        return nullptr;
    }
    const auto& cells = table->rows[static_cast<std::size_t>(row)]->cells;
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : nullptr;
}

} // namespace signal_table_page
