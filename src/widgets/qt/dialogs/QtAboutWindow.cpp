/*
 * Stacks five centred parts in the inherited column and fixes the window's size in layout units.
 * The window owns the wrapper objects of the parts, while the layout receives the widgets they
 * expose. Releasing the left button on "Close" calls close(), after which Qt deletes the window,
 * so it has to be created with new.
 */
#include "widgets/qt/dialogs/QtAboutWindow.h"

#include <string>
#include <utility>

#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/layout/QtCenteredWidget.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

std::unique_ptr<WidgetAttributes> textLook(const std::string& font = "normal") {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->font = font;
    look->paddingTop = 1.0f;
    return look;
}

// The new widget has no parent yet; adding it to the column gives it one, and with that an owner.
QWidget* centred(UIShowable& showable) {
    return new QtCenteredWidget(static_cast<QWidget*>(showable.getShowable()));
}

} // namespace

QtAboutWindow::QtAboutWindow(AssetManager* manager) : QtSecondaryWindow("About", "", nullptr) {
    productName = std::make_unique<QtTextButtonWidget>("Ostrel Studio", textLook("normal_bold"), manager);
    version = std::make_unique<QtTextButtonWidget>(std::string("Version ") + kVersion, textLook(), manager);
    credit = std::make_unique<QtTextButtonWidget>(kCredit, textLook(), manager);
    auto closeLook = std::make_unique<WidgetAttributes>();
    closeLook->foregroundColor = "button_text";
    closeLook->fieldColor = "button";
    closeLook->font = "button";
    closeLook->width = 14.0f;
    closeLook->height = 4.5f;
    closeLook->paddingTop = 1.0f;
    closeButton = std::make_unique<QtTextButtonWidget>("Close", std::move(closeLook), manager);
    logo = std::make_unique<QtIconButtonWidget>("ostrel_color", textLook(), manager);

    // The order of this list is the order on screen, whatever the order of creation: the logo is
    // made last but stands second.
    for (UIShowable* part : std::initializer_list<UIShowable*>{productName.get(), logo.get(), version.get(),
                                                               credit.get(), closeButton.get()}) {
        column->addWidget(centred(*part));
    }
    const ColorAsset* background = manager->getColor("background");
    setStyleSheet(QString::fromStdString("background: " + (background ? background->getRawStr() : "") + ";"));
    const int mPx = manager->getmPx();
    // With an mPx of 8 this gives 336 by 448 pixels.
    setFixedSize(42 * mPx, 56 * mPx);
    closeButton->SetLeftReleaseCallback([this] { close(); });
    setAttribute(Qt::WA_DeleteOnClose);
}

QtAboutWindow::~QtAboutWindow() {
    closeButton.reset();
    credit.reset();
    version.reset();
    logo.reset();
    productName.reset();
}
