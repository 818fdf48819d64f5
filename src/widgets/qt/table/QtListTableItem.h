#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/IconButtonWidget.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/widgets/QtEditableLabel.h"

class AssetManager;

// One cell of a list table. The base has no value; the kinds below give it one. Every kind reports a finished
// edit through editDone(); values given through setValue() never report.
class QtListTableItem : public QWidget {
    Q_OBJECT

public:
    QtListTableItem(QWidget* parent, AssetManager& manager);
    ~QtListTableItem() override = default;

    virtual void setValue(const std::string& /*value*/) {}
    virtual std::string getValue() { return {}; }
    // Marks a value that differs from its default; only text cells show it.
    virtual void setRemark(bool /*remark*/) {}
    virtual void setEditCallback(const std::function<void()>& callback) { editCallback = callback; }
    // Tells the table that the user has just finished editing this cell.
    virtual void editDone();

    std::function<void()> editCallback;
    AssetManager* manager;

protected:
    // The frame every kind shares: one row high, width x mPx wide unless width is negative, the inner widget
    // placed by the alignment word ("left", "right", anything else centred) between margins of one unit.
    void frame(QtHBoxLayoutNM& layout, QWidget* inner, const std::string& alignment, int width);
};

// A header cell: a title with a separator line below it and, for every header cell but the first, to its left.
class QtListTableTitleItem : public QtListTableItem {
    Q_OBJECT

public:
    QtListTableTitleItem(QWidget* parent, AssetManager& manager, const std::string& alignment, int width,
                         bool leftBorder);
    ~QtListTableTitleItem() override;

    void setValue(const std::string& value) override;
    std::string getValue() override;

    QPointer<QtHBoxLayoutNM> layout;
    std::unique_ptr<QtEditableLabel> label;
};

// A text cell. An editable one opens its line edit on a left click; Return or Enter keeps the text and reports the
// edit, Escape or leaving the field drops what was typed. A widening one is at least its column's width and widens to
// show its whole text, for the last column of text in a row, where nothing after it has to line up.
class QtListTableTextItem : public QtListTableItem {
    Q_OBJECT

public:
    QtListTableTextItem(QWidget* parent, AssetManager& manager, const std::string& alignment, int width, bool editable,
                        bool widening = false);
    ~QtListTableTextItem() override;

    void setValue(const std::string& value) override;
    std::string getValue() override;
    // The text in the theme's remark font, or back in the plain table font.
    void setRemark(bool remark) override;

    QPointer<QtHBoxLayoutNM> layout;
    std::unique_ptr<QtEditableLabel> label;

private:
    void openEditor();
    void closeEditor();
    void confirmEdit();
    // A widening cell's width for its text: the column's, or more.
    void fitText();

    int columnWidth;
    bool widening;
};

// An on/off cell: "1" or "true" is on, anything else off. A left press flips it and reports the edit.
class QtListTableSwitchItem : public QtListTableItem {
    Q_OBJECT

public:
    QtListTableSwitchItem(QWidget* parent, AssetManager& manager, const std::string& alignment, int width);
    ~QtListTableSwitchItem() override;

    void setValue(const std::string& value) override;
    // "1" when on, "0" when off.
    std::string getValue() override;

    QPointer<QtHBoxLayoutNM> layout;
    std::unique_ptr<IconButtonWidget> button;
    bool on = false;

private:
    void switchTo(bool value);
};
