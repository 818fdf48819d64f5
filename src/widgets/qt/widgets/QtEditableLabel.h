#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "ui/UIShowable.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/ClickableLabel.h"
#include "widgets/qt/widgets/QtLineEdit.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// A label with a line edit stacked exactly on top of it, for editing a short text in place. It has no editing
// logic of its own: the owner wires the label's click and the edit's confirm and cancel, and shows, hides and
// fills the two widgets itself. The container goes to whatever Qt parent the owner gives it.
class QtEditableLabel : public UIShowable {
public:
    QtEditableLabel(AssetManager& manager, std::unique_ptr<WidgetAttributes> attributes);
    ~QtEditableLabel() override = default;

    // The container, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;

    AssetManager* manager;
    std::unique_ptr<QtWidgetAttributes> attributes;
    QPointer<QWidget> container;
    // Hidden except while editing.
    QPointer<QtLineEdit> lineEdit;
    QPointer<ClickableLabel> label;
};
