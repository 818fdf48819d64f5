#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/items/ItemFieldSpec.h"
#include "tabs/circuit/ItemConfigFactory.h"
#include "tabs/circuit/ItemConfigView.h"
#include "ui/ItemConfigWindow.h"
#include "widgets/qt/dialogs/QtConfigurationWindow.h"

class ParameterFactory;
struct ProjectSpec;

// The dialog that edits the fields of one placed item: one row per field, chosen by the field's parameter type and
// validated by that parameter. Apply checks every row, so that each failing row shows its reason, and only when all
// pass writes every row's value into the item's attributes and runs the callback. The window deletes itself when it
// closes; whoever opened it holds a pointer that dies with it. However it closes, the widget that had the keyboard
// when it opened (the board the item was double-clicked on) gets it back, with its window active again, so that the
// next shortcut reaches the board.
class QtItemConfigWindow : public QtConfigurationWindow, public ItemConfigWindow {
    Q_OBJECT

public:
    using Attributes = std::unordered_map<std::string, std::string>;

    // The attribute map must outlive the window; it gains an empty entry for each field it lacks. The factory, the
    // fields and the parameter factory are used during construction only.
    QtItemConfigWindow(AssetManager* assets, const std::string& itemName, const std::string& sheetName,
                       ItemConfigFactory& factory, ProjectSpec& projectSpec, std::vector<ItemFieldSpec>& fields,
                       Attributes& attributes, ParameterFactory& parameters);
    ~QtItemConfigWindow() override;

    // Builds a window with the application's icon and shows it. The result is not owned: it is valid until the
    // window closes.
    static ItemConfigWindow* open(UIGraphicsAccesoryBuilder& builder, AssetManager* assets, const std::string& itemName,
                                  const std::string& sheetName, ProjectSpec& projectSpec,
                                  std::vector<ItemFieldSpec>& fields, Attributes& attributes,
                                  ParameterFactory& parameters);

    // The last one set wins.
    void setCallback(const std::function<void()>& callback) override;

    // Whether the window may close; writes the attributes when it may.
    bool applyEdits();

    Attributes* attributes;
    // By field key; Apply visits them in this order.
    std::map<std::string, std::unique_ptr<ItemConfigView>> views;
    std::function<void()> callback;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The focus widget when the window was made.
    QPointer<QWidget> opener;
};
