/*
 * Builds the configuration dialog of an item and writes its edits back. For each field the
 * constructor creates a parameter, lets it check the stored text, and hands it to a view that
 * makeView picks by type. Edits stay in the views until applyEdits has had every one accepted, and
 * then go into the caller's attribute map. On hiding, focus returns to the widget that had it
 * before.
 */
#include "tabs/qt/circuit/QtItemConfigWindow.h"

#include <QApplication>
#include <QHideEvent>
#include <QIcon>
#include <QTimer>

#include <utility>

#include "model/parameters/ParameterFactory.h"
#include "tabs/circuit/ItemConfigFilePath.h"
#include "tabs/circuit/ItemConfigSelect.h"
#include "tabs/circuit/ItemConfigTextEntry.h"
#include "tabs/circuit/ItemConfigViewKind.h"
#include "tabs/qt/circuit/ItemConfigSwitch.h"
#include "ui/AssetManager.h"
#include "widgets/qt/layout/QtLeftAlignedWidget.h"

namespace {

// Takes the parameter over in every case. For a type without a view it returns null and the
// parameter is destroyed with the call, so the constructor skips the row.
std::unique_ptr<ItemConfigView> makeView(const std::string& type, const std::string& title,
                                         std::unique_ptr<ostrel::ConfigParameter> parameter,
                                         ItemConfigFactory& factory) {
    UIGraphicsAccesoryBuilder& builder = *factory.builder;
    AssetManager& assets = *factory.assets;
    switch (itemConfigViewKind(type)) {
    case ItemConfigViewKind::Switch:
        return std::make_unique<ItemConfigSwitch>(title, std::move(parameter), builder, assets);
    case ItemConfigViewKind::TextEntry:
        return std::make_unique<ItemConfigTextEntry>(title, std::move(parameter), builder, assets,
                                                     typed_number_fields::fieldOf(type));
    case ItemConfigViewKind::FilePath:
        return std::make_unique<ItemConfigFilePath>(title, std::move(parameter), builder, assets);
    case ItemConfigViewKind::Select:
        return std::make_unique<ItemConfigSelect>(title, std::move(parameter), builder, assets);
    case ItemConfigViewKind::None:
        break;
    }
    return nullptr;
}

} // namespace

// The opener is recorded here, before the window is shown and can take the focus itself.
QtItemConfigWindow::QtItemConfigWindow(AssetManager* assets, const std::string& itemName, const std::string& sheetName,
                                       ItemConfigFactory& factory, ProjectSpec& /*projectSpec*/,
                                       std::vector<ItemFieldSpec>& fields, Attributes& attributes,
                                       ParameterFactory& parameters)
    : QtConfigurationWindow(itemName + " configuration", assets), attributes(&attributes),
      opener(QApplication::focusWidget()) {
    for (const ItemFieldSpec& field : fields) {
        std::unique_ptr<ostrel::ConfigParameter> parameter = parameters.createConfigParameter(field.type, sheetName);
        // Every field gets an entry, also one without a row.
        std::string& stored = attributes[field.key];
        // A stored text the parameter refuses shows as the parameter's own value, which a successful Apply stores.
        parameter->setAndCheck(stored);
        // Read now, because makeView takes the parameter away.
        const std::string text = parameter->getString();
        // A label "Delay" with the unit "ns" gives "Delay ns".
        const std::string title = field.label + " " + field.unit;

        std::unique_ptr<ItemConfigView> view = makeView(field.type, title, std::move(parameter), factory);
        if (!view) {
            continue;
        }
        view->setValue(text);
        contentLayout->addWidget(new QtLeftAlignedWidget(static_cast<QWidget*>(view->getShowable())));
        // A later field with the same key replaces the earlier row, whose widget goes with it.
        if (auto earlier = views.find(field.key); earlier != views.end()) {
            // The row's widget and its holder are looked up while the view still exists, since the
            // view is the only way to them. The view is destroyed next, and the holder, with
            // whatever it still contains, last.
            auto* row = static_cast<QWidget*>(earlier->second->getShowable());
            QWidget* holder = row != nullptr ? row->parentWidget() : nullptr;
            earlier->second.reset();
            delete holder;
        }
        // For a repeated key this fills the slot emptied above, so Apply sees a single view per
        // key.
        views[field.key] = std::move(view);
    }

    const ColorAsset* background = assets != nullptr ? assets->getColor("background") : nullptr;
    setStyleSheet(
        QString::fromStdString("background: " + (background ? background->getRawStr() : std::string()) + ";"));
    setAttribute(Qt::WA_DeleteOnClose);
    applyFunction = [this] { return applyEdits(); };
}

QtItemConfigWindow::~QtItemConfigWindow() {
    // The callback is dropped first, so that nothing can run it while the rows are being taken
    // down.
    callback = nullptr;
    views.clear();
}

ItemConfigWindow* QtItemConfigWindow::open(UIGraphicsAccesoryBuilder& builder, AssetManager* assets,
                                           const std::string& itemName, const std::string& sheetName,
                                           ProjectSpec& projectSpec, std::vector<ItemFieldSpec>& fields,
                                           Attributes& attributes, ParameterFactory& parameters) {
    auto factory = std::make_unique<ItemConfigFactory>(&builder, assets);
    auto* window =
        new QtItemConfigWindow(assets, itemName, sheetName, *factory, projectSpec, fields, attributes, parameters);
    // The views were all made in the constructor, so the factory is no longer needed.
    factory.reset();
    window->setWindowIcon(QIcon(":resources/images/app.ico"));
    window->show();
    return window;
}

void QtItemConfigWindow::hideEvent(QHideEvent* event) {
    QtConfigurationWindow::hideEvent(event);
    // A window the system hides (minimised) is still open.
    if (event->spontaneous() || !opener) {
        return;
    }
    // Once this window is gone and no longer holds the application modal: the window system does not always give
    // the activation back to the opener's window, and the keys would reach nothing.
    QWidget* target = opener;
    // The closure holds the target and nothing of this window, which may be deleted by the time it
    // runs. With the target as the timer's context, Qt drops the call if the target is destroyed
    // first.
    QTimer::singleShot(0, target, [target] {
        target->activateWindow();
        target->setFocus(Qt::ActiveWindowFocusReason);
    });
}

void QtItemConfigWindow::setCallback(const std::function<void()>& newCallback) {
    callback = newCallback;
}

bool QtItemConfigWindow::applyEdits() {
    bool accepted = true;
    // The call to fixValue stands before the &&; the other way round, the first failure would skip
    // the checks of the rows after it.
    for (auto& [key, view] : views) {
        // Every row is checked, so that each failing one shows its reason.
        accepted = view->fixValue() && accepted;
    }
    if (!accepted) {
        return false;
    }
    // Writing starts only after the whole first pass, so the attributes are never half updated: if
    // one of two rows fails, neither is stored.
    for (auto& [key, view] : views) {
        (*attributes)[key] = view->getValue();
    }
    if (callback) {
        // Run from a copy, so the callback may call setCallback without destroying the function
        // being executed.
        const std::function<void()> run = callback;
        run();
    }
    return true;
}
