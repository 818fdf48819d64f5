/*
 * Shows the serial number in a single row above the inherited button, here relabelled "Ok". No
 * applyFunction is set, so apply() finds it empty and goes straight to close(), after which the
 * window deletes itself.
 */
#include "widgets/qt/dialogs/QtDeviceConfigWindow.h"

#include <QLabel>

#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

QtDeviceConfigWindow::QtDeviceConfigWindow(AssetManager* manager, ApplicationConfig& config, const std::string& serial)
    : QtConfigurationWindow("Device Info", manager), serial(serial), config(config) {
    const ColorAsset* background = manager->getColor("background");
    setStyleSheet(QString::fromStdString("background: " + (background ? background->getRawStr() : "") + ";"));

    auto* serialLabel = new QtPlainLabel(QString::fromStdString(serial));
    // A serial number is shown as it is, never read as markup.
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->width = 25.0f;
    look->height = 4.0f;
    look->paddingTop = 2.0f;
    look->paddingBottom = 2.0f;
    look->paddingRight = 2.0f;
    serialRow = std::make_unique<QtConfigurationWidgetBase>("Serial Number:", std::move(look), manager, serialLabel);
    contentLayout->addWidget(static_cast<QWidget*>(serialRow->getShowable()));

    applyButton->setText("Ok");
    const int mPx = manager->getmPx();
    // The size follows the layout unit: with an mPx of 8 the window is 560 by 200 pixels, and the
    // user cannot resize it.
    setFixedSize(70 * mPx, 25 * mPx);
    setAttribute(Qt::WA_DeleteOnClose);
}

QtDeviceConfigWindow::~QtDeviceConfigWindow() {
    serialRow.reset();
}
