/*
 * Builds a table from column specs and records, and reports edits by row and column. The
 * constructor fills each row with cells from createRowItem() and then hands it to addRow(), which
 * wires the cells and places the row; a cell added to the row later would not be wired. An edit
 * passes from the cell's callback to the table's editCallback, which is looked up at that moment,
 * so the owner can assign it after construction.
 */
#include "widgets/qt/table/QtListTableWidget.h"

#include <QMouseEvent>

#include <utility>

#include "ui/AssetManager.h"

namespace {

// An unknown name gives empty text, which leaves the style rule without a colour.
std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

} // namespace

QtListTableMainWidget::QtListTableMainWidget(QWidget* parent) : QWidget(parent) {}

void QtListTableMainWidget::mousePressEvent(QMouseEvent* event) {
    // A press that reaches the table landed outside any field being edited, or on one that is not the focused
    // one: the focused field lets go, and a line edit that loses the focus drops what was typed.
    const QPoint at = event->position().toPoint();
    QWidget* under = childAt(at);
    if (under == nullptr || !under->hasFocus()) {
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
    }
    // The base handler ignores the event, so the press also goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

QtListTableRow::QtListTableRow(QWidget* /*parent*/, AssetManager& manager, int height)
    : QWidget(nullptr), manager(&manager) {
    setObjectName("ListTableRow");
    setAttribute(Qt::WA_StyledBackground, true);
    layout = new QtHBoxLayoutNM(this);
    setFixedHeight(height * manager.getmPx());
    applyStyles();
}

void QtListTableRow::applyStyles() {
    const std::string colour = colourText(*manager, darkRow ? "list_dark" : "background");
    // The rule has no selector, so it reaches the row's child widgets as well.
    setStyleSheet(QString::fromStdString("background-color: " + colour + ";"));
}

QtListTableWidget::QtListTableWidget(QWidget* parent, QtListTableSpec spec,
                                     const std::vector<QtListTableRowValue>& rowValues, AssetManager& manager)
    : QtListTableMainWidget(parent), columns(std::move(spec.columns)), parent(parent), manager(&manager) {
    layout = new QtVBoxLayoutNM(this);
    // The stretch must be in place before the first addRow(), which inserts at count() - 1 and
    // relies on it being last.
    layout->addStretch();
    setObjectName("ListTableMainWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromStdString(
        "QWidget#ListTableMainWidget{background-color: " + colourText(manager, "background") + ";}"));

    auto* header = new QtListTableRow(this, manager, 3);
    for (const auto& column : columns) {
        // A header cell is a "title" whatever the kind of its column.
        QtListTableItem* cell = createRowItem("title", column.alignment, column.width, column.title);
        header->layout->addWidget(cell);
        header->cells.push_back(cell);
    }
    // Added before the records, so that the header is row 0 and the first record row 1.
    addRow(header);

    bool dark = false;
    for (const auto& rowValue : rowValues) {
        auto* row = new QtListTableRow(this, manager, 3);
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const auto& column = columns[j];
            // A row short of values shows empty cells rather than reading past its end.
            const std::string value = j < rowValue.values.size() ? rowValue.values[j] : std::string();
            QtListTableItem* cell = createRowItem(column.kind, column.alignment, column.width, value);
            if (cell == nullptr) {
                continue;
            }
            row->layout->addWidget(cell);
            row->cells.push_back(cell);
        }
        addRow(row);
        // The row styled itself as a light one when it was made, so the sheet is set again once
        // its shade is known. The first record is light, the second dark.
        row->darkRow = dark;
        row->applyStyles();
        dark = !dark;
    }
}

void* QtListTableWidget::getShowable() {
    // Receivers cast the void pointer back to QWidget*, so it has to be made from exactly that
    // type.
    return static_cast<QWidget*>(this);
}

QtListTableItem* QtListTableWidget::createRowItem(const std::string& kind, const std::string& alignment, int width,
                                                  const std::string& value) {
    QtListTableItem* cell = nullptr;
    if (kind == "switch") {
        cell = new QtListTableSwitchItem(this, *manager, alignment, width);
    } else if (kind == "text") {
        cell = new QtListTableTextItem(this, *manager, alignment, width, false);
    } else if (kind == "editable_text") {
        cell = new QtListTableTextItem(this, *manager, alignment, width, true);
    } else if (kind == "widening_text") {
        cell = new QtListTableTextItem(this, *manager, alignment, width, false, true);
    } else if (kind == "title") {
        // titleSeen is still false for the first title, which therefore gets no left border.
        cell = new QtListTableTitleItem(this, *manager, alignment, width, titleSeen);
        titleSeen = true;
    } else {
        return nullptr;
    }
    cell->setValue(value);
    return cell;
}

void QtListTableWidget::addRow(QtListTableRow* row) {
    // Taken before push_back, this is the position the row is about to get. The callbacks keep it
    // by value, which holds as long as rows are neither removed nor reordered.
    const int index = static_cast<int>(rows.size());
    for (std::size_t i = 0; i < row->cells.size(); ++i) {
        const int column = static_cast<int>(i);
        row->cells[i]->setEditCallback([this, index, column] {
            if (editCallback) {
                // Runs a copy, so that the owner may replace editCallback from within the report.
                const std::function<void(int, int)> report = editCallback;
                report(index, column);
            }
        });
    }
    rows.push_back(row);
    // Before the closing stretch, so that the rows collect at the top.
    layout->insertWidget(layout->count() - 1, row);
}
