#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/TreeNodeGraphics.h"
#include "ui/widgets/IconButtonWidget.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/tree/ItemTreeNodeIconSet.h"
#include "widgets/qt/widgets/QtLineEdit.h"
#include "widgets/qt/widgets/QtMouseEventsFilter.h"

class AssetManager;

// The row of a project, folder, resource or unit in the explorer, and of a folder or part in the component library:
// fold arrow, kind icon, name (or the rename field while renaming), status dot. A left press (or double click) and a
// right press anywhere on the row reach the same two callbacks. Selection and folding only change the look.
class ItemTreeNodeGraphics : public TreeNodeGraphics {
public:
    using RenameCallback = std::function<void(const std::string&)>;

    // level: the row's depth, used only to indent the arrow.
    ItemTreeNodeGraphics(AssetManager* manager, const std::string& name, ItemTreeNodeIconSet icons, int level);
    // Detaches the row's mouse handling, so that presses on a row that outlives this object reach nothing; deletes
    // the row widget only if the tree never placed it.
    ~ItemTreeNodeGraphics() override;

    ItemTreeNodeGraphics(const ItemTreeNodeGraphics&) = delete;
    ItemTreeNodeGraphics& operator=(const ItemTreeNodeGraphics&) = delete;

    // The row widget; null once its Qt parent has destroyed it.
    void* getShowable() override;
    void setName(std::string name) override;
    // The three names go to the selected, the normal and the third look, in this order.
    void setStatusIconSet(StatusIconSet icons) override;
    void fold() override;
    void unfold() override;
    void select() override;
    void unselect() override;

    // Shows the current look: the selected one while selected, else the normal one.
    void updateIcons();

    // Swaps the name for the rename field, filled with the name and all selected, and gives it the focus. The
    // callback hears the text once if the user confirms with Return or Enter; Escape or leaving the field reports
    // nothing. Does nothing while a rename is already open.
    void startRename(RenameCallback callback);

    AssetManager* manager;
    std::unique_ptr<IconButtonWidget> foldArrow;
    std::unique_ptr<IconButtonWidget> statusDot;
    std::unique_ptr<IconButtonWidget> typeIcon;
    IconSet normal;
    IconSet selected;
    IconSet background;
    QPointer<QWidget> row;
    QPointer<QtMouseEventsFilter> filter;
    QPointer<QtHBoxLayoutNM> layout;
    QPointer<QLabel> nameLabel;
    QPointer<QtLineEdit> renameEntry;
    bool isSelected = false;
    bool isFolded = false;
    bool editing = false;
    RenameCallback renameCallback;

private:
    void leftPress();
    void rightPress();
    void confirmRename();
    void cancelRename();
    void endRename();
};
