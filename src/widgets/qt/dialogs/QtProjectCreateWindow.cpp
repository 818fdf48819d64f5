/*
 * Asks for a project name and a parent folder and passes them on only when both are accepted.
 * "Browse" fills the path entry from a folder chooser, though a path can also be typed. "Create"
 * reaches create() through the inherited applyFunction; it checks both entries, puts a message on
 * each refused row and returns false to keep the window open. The project folder itself is not
 * made here.
 */
#include "widgets/qt/dialogs/QtProjectCreateWindow.h"

#include <utility>

#include "core/PathSegmentName.h"
#include "core/files/DiskEntries.h"
#include "ui/AssetManager.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/widgets/WidgetAttributes.h"

namespace {

std::unique_ptr<WidgetAttributes> entryLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->width = 30.0f;
    look->height = 4.0f;
    look->alignment = 0;
    return look;
}

std::unique_ptr<WidgetAttributes> rowLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->width = 15.0f;
    look->height = 4.0f;
    return look;
}

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

// Also called with an empty text, which clears and hides the row's message, so nothing stale
// remains from an earlier try.
void refuse(QtConfigurationWidgetBase& row, const std::string& problem) {
    row.setMessage(problem);
    if (problem.empty()) {
        row.hideMessage();
    } else {
        row.showMessage();
    }
}

} // namespace

QtProjectCreateWindow::QtProjectCreateWindow(AssetManager* manager, UIGraphicsAccesoryBuilder& builder,
                                             const std::string& title, ProjectCreateWindowResult& result)
    : QtConfigurationWindow(title, manager), builder(builder), result(result) {
    setStyleSheet(QString::fromStdString("background: " + colourText(*manager, "background") + ";"));

    // Each entry is made before its row, because the row is given the entry's widget.
    pathEntry = std::make_unique<QtTextEntryWidget>("", entryLook(), manager);
    pathRow = std::make_unique<QtConfigurationWidgetBase>("Path", rowLook(), manager,
                                                          static_cast<QWidget*>(pathEntry->getShowable()));
    pathRow->setButtonText("Browse");
    pathRow->showButton();
    pathRow->bindButtonClick([this] { browse(); });

    nameEntry = std::make_unique<QtTextEntryWidget>("", entryLook(), manager);
    nameRow = std::make_unique<QtConfigurationWidgetBase>("Project Name", rowLook(), manager,
                                                          static_cast<QWidget*>(nameEntry->getShowable()));

    // The layout order decides what the user sees: the name stands on top although the path row
    // was built first.
    contentLayout->addWidget(static_cast<QWidget*>(nameRow->getShowable()));
    contentLayout->addWidget(static_cast<QWidget*>(pathRow->getShowable()));

    applyButton->setText("Create");
    const int mPx = manager->getmPx();
    setFixedSize(80 * mPx, 35 * mPx);
    setAttribute(Qt::WA_DeleteOnClose);
    applyFunction = [this] { return create(); };
}

QtProjectCreateWindow::~QtProjectCreateWindow() {
    // The exact reverse of the order of construction: each row goes before the entry whose widget
    // it shows.
    nameRow.reset();
    nameEntry.reset();
    pathRow.reset();
    pathEntry.reset();
}

// Returns the message for the user, or an empty string when the name is acceptable; create()
// relies on that convention. The empty name is tested first so that it gets its own message.
std::string QtProjectCreateWindow::nameProblem(const std::string& name) {
    if (name.empty()) {
        return "Give the project a name.";
    }
    if (!isValidPathSegmentName(name)) {
        return "The name becomes a folder name: it cannot be \".\" or \"..\", hold \"/\" or \"\\\", or hold "
               "control characters.";
    }
    return {};
}

// Follows the convention of nameProblem: an empty string means accepted. The disk is asked anew at
// each call, so a folder made after a refusal is found on the next try.
std::string QtProjectCreateWindow::folderProblem(const std::string& folder) {
    if (folder.empty()) {
        return "Choose the folder to make the project in.";
    }
    if (!ostrel::disk_entries::isFolder(folder)) {
        return "There is no folder " + folder + ".";
    }
    return {};
}

void QtProjectCreateWindow::browse() {
    // The result is owned here and deleted on return. Cancelling gives an empty path, which leaves
    // the text already in the entry as it was.
    std::unique_ptr<FileDialog> chosen(builder.createDirDialog("Choose the project location", ""));
    if (chosen && !chosen->path.empty()) {
        pathEntry->setText(chosen->path);
    }
}

bool QtProjectCreateWindow::create() {
    const std::string name = nameEntry->getText();
    const std::string folder = pathEntry->getText();
    // Both checks run before either result is acted on, so one press reports everything: an empty
    // name and an empty path mark both rows.
    const std::string badName = nameProblem(name);
    const std::string badFolder = folderProblem(folder);
    refuse(*nameRow, badName);
    refuse(*pathRow, badFolder);
    if (!badName.empty() || !badFolder.empty()) {
        return false;
    }
    // Reached only when both texts were accepted, so a refused try leaves the result unchanged.
    result.name = name;
    result.parentFolder = folder;
    return true;
}
