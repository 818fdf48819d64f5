/*
 * Builds the settings dialog and copies what the user typed back into the caller's configuration.
 * The constructor makes an entry for each setting, wraps it in a titled row, adds the rows to the
 * inherited content layout and installs apply() as the inherited apply function. apply() checks
 * everything before it writes anything, so a refused dialog leaves the configuration as it was.
 * The configuration is held by reference and must outlive the window.
 */
#include "shell/qt/QtApplicationConfigWindow.h"

#include <utility>

#include "compile/service/BuildServiceClient.h"
#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"

namespace {

std::unique_ptr<WidgetAttributes> entryLook(std::int32_t alignment) {
    auto look = std::make_unique<WidgetAttributes>();
    look->width = 40.0f;
    look->height = 4.0f;
    look->alignment = alignment;
    return look;
}

std::unique_ptr<WidgetAttributes> rowLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->width = 15.0f;
    look->height = 4.0f;
    return look;
}

// A colour the theme lacks comes back as an empty string instead of a null pointer being followed.
std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

// Without the blanks and line breaks that a copied token or address tends to bring along.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    // Text made up only of blanks has no first character to keep. Going on would pass npos to
    // substr(), which throws.
    if (first == std::string::npos) {
        return {};
    }
    // For "  ab \n" the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

QtApplicationConfigWindow::QtApplicationConfigWindow(AssetManager* manager, ApplicationConfig& config)
    : QtConfigurationWindow("Ostrel Studio Configuration", manager), config(config) {
    setStyleSheet(QString::fromStdString("background: " + colourText(*manager, "background") + ";"));

    // Each entry must exist before its row, because the row is handed the entry's widget.
    tokenEntry = std::make_unique<QtTextEntryWidget>(config.tokenId, entryLook(1), manager);
    if (tokenEntry->lineEdit != nullptr) {
        tokenEntry->lineEdit->setEchoMode(QLineEdit::Password);
    }
    tokenRow = std::make_unique<QtConfigurationWidgetBase>("Build Token", rowLook(), manager,
                                                           static_cast<QWidget*>(tokenEntry->getShowable()));
    tokenRow->setButtonText("Show");
    tokenRow->showButton();
    tokenRow->bindButtonClick([this] { toggleReveal(); });

    serviceEntry = std::make_unique<QtTextEntryWidget>(config.buildService, entryLook(0), manager);
    if (serviceEntry->lineEdit != nullptr) {
        // Empty: the service the environment names, shown greyed in the field.
        serviceEntry->lineEdit->setPlaceholderText(QString::fromStdString(buildServiceUrl()));
    }
    serviceRow = std::make_unique<QtConfigurationWidgetBase>("Build Service", rowLook(), manager,
                                                             static_cast<QWidget*>(serviceEntry->getShowable()));

    contentLayout->addWidget(static_cast<QWidget*>(tokenRow->getShowable()));
    contentLayout->addWidget(static_cast<QWidget*>(serviceRow->getShowable()));

    applyButton->setText("Apply");
    const int mPx = manager->getmPx();
    setFixedSize(80 * mPx, 30 * mPx);
    // Qt deletes the window once it closes, so it must be created with new, and plain pointers to
    // it dangle afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    applyFunction = [this] { return apply(); };
}

QtApplicationConfigWindow::~QtApplicationConfigWindow() {
    // Each row goes before the entry whose widget it was given.
    serviceRow.reset();
    serviceEntry.reset();
    tokenRow.reset();
    tokenEntry.reset();
}

// The field's echo mode is itself the record of whether the token is shown, so no separate flag
// can drift from it. The button names what the next press will do.
void QtApplicationConfigWindow::toggleReveal() {
    QLineEdit* line = tokenEntry->lineEdit;
    if (line == nullptr) {
        return;
    }
    const bool masked = line->echoMode() == QLineEdit::Password;
    line->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    tokenRow->setButtonText(masked ? "Hide" : "Show");
}

bool QtApplicationConfigWindow::apply() {
    const std::string service = trimmed(serviceEntry->getText());
    std::string usable;
    if (!service.empty()) {
        BuildServiceAddress checked = checkBuildServiceAddress(service);
        if (!checked.problem.empty()) {
            serviceRow->setMessage(checked.problem);
            serviceRow->showMessage();
            return false;
        }
        // The address stored is the one the check returned, not the text as typed. For a blank
        // field this is skipped and an empty address is stored.
        usable = std::move(checked.url);
    }
    // Takes away the message a previously refused attempt may have left.
    serviceRow->hideMessage();
    config.tokenId = trimmed(tokenEntry->getText());
    config.buildService = usable;
    return true;
}
