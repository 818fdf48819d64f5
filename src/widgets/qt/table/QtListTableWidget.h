#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ui/UIShowable.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/table/QtListTableItem.h"

class AssetManager;

// One column of a list table.
struct QtListTableRowSpec {
    std::string title;
    // The kind of the column's data cells: "text", "editable_text", "widening_text" (a text that widens its cell to
    // show all of it, for the last column of text) or "switch".
    std::string kind;
    // "left", "right", anything else centred.
    std::string alignment;
    // In mPx; negative leaves the cells' width free, which suits switch columns only.
    int width = -1;
};

struct QtListTableSpec {
    std::vector<QtListTableRowSpec> columns;
};

// The values of one data row, one per column in column order.
struct QtListTableRowValue {
    std::vector<std::string> values;
};

// The table's widget: a press that no cell takes for itself ends the edit under way, unless it lands on the field
// being edited.
class QtListTableMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit QtListTableMainWidget(QWidget* parent);
    ~QtListTableMainWidget() override = default;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// One row of cells, in the lighter or the darker of the two row colours.
class QtListTableRow : public QWidget {
    Q_OBJECT

public:
    // height in mPx. parent is not used: the table's layout parents the row.
    QtListTableRow(QWidget* parent, AssetManager& manager, int height);
    ~QtListTableRow() override = default;

    void applyStyles();

    AssetManager* manager;
    bool darkRow = false;
    QPointer<QtHBoxLayoutNM> layout;
    // In column order; the row's Qt children.
    std::vector<QtListTableItem*> cells;
};

// The list table of the configuration and log-setup tabs: a header row, then one row per record in alternating
// colours, each cell a text, an editable text or an on/off switch. Built complete by its constructor; rows are
// never removed. The owner is told of each finished edit by (row, column), the header being row 0, and reads the
// new value from that cell.
class QtListTableWidget : public QtListTableMainWidget, public UIShowable {
    Q_OBJECT

public:
    QtListTableWidget(QWidget* parent, QtListTableSpec spec, const std::vector<QtListTableRowValue>& rowValues,
                      AssetManager& manager);
    ~QtListTableWidget() override = default;

    // The table itself, as a QWidget*.
    void* getShowable() override;

    // A new cell of the kind ("title", "text", "editable_text", "widening_text", "switch") holding the value; null
    // for any other kind.
    QtListTableItem* createRowItem(const std::string& kind, const std::string& alignment, int width,
                                   const std::string& value);
    // Wires the row's cells to editCallback and puts the row below the others.
    void addRow(QtListTableRow* row);

    QPointer<QtVBoxLayoutNM> layout;
    std::vector<QtListTableRowSpec> columns;
    QWidget* parent;
    // Row 0 is the header; the Qt children of the table.
    std::vector<QtListTableRow*> rows;
    AssetManager* manager;
    bool titleSeen = false;
    // Empty until the owner assigns it.
    std::function<void(int, int)> editCallback;
};
