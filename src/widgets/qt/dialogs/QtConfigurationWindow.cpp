/*
 * Puts a content area above an "Apply" button and decides when the dialog may close. A derived
 * constructor fills contentLayout and may set applyFunction once this constructor has run; a left
 * press then calls apply(), which asks that function and leaves the dialog open if it returns
 * false.
 */
#include "widgets/qt/dialogs/QtConfigurationWindow.h"

#include <utility>

#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/layout/QtCenteredWidget.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

QtConfigurationWindow::QtConfigurationWindow(const std::string& title, AssetManager* manager)
    : QtSecondaryWindow(title, "", nullptr), contentWidget(new QWidget(nullptr)), manager(manager),
      contentLayout(new QVBoxLayout(contentWidget)) {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "button_text";
    look->fieldColor = "button";
    look->font = "button";
    look->width = 14.0f;
    look->height = 4.5f;
    look->paddingTop = 1.0f;
    look->paddingBottom = 2.0f;
    applyButton = std::make_unique<QtTextButtonWidget>("Apply", std::move(look), manager);
    // Bound before a derived class can have set applyFunction; this works because apply() reads
    // the member at the time of the press.
    applyButton->SetLeftPressCallback([this] { apply(); });

    column->addWidget(new QtCenteredWidget(contentWidget));
    column->addWidget(new QtCenteredWidget(static_cast<QWidget*>(applyButton->getShowable())));
}

QtConfigurationWindow::~QtConfigurationWindow() {
    // The button object goes first, taking its mouse filter with it; its widgets go with the dialog.
    applyButton.reset();
}

void QtConfigurationWindow::apply() {
    if (applyFunction) {
        // From a copy: the function may replace itself.
        const std::function<bool()> accept = applyFunction;
        if (!accept()) {
            return;
        }
    }
    close();
}
