/*
 * Runs the toolkit's static choosers and wraps the path in a new result object. Both calls block
 * until the user has answered, and cancelling still returns an object, so callers test its path
 * and not the pointer.
 */
#include "widgets/qt/dialogs/QtFileDialog.h"

#include <QFileDialog>

QtFileDialog* QtFileDialog::choose(const std::string& caption, const std::string& folder) {
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(caption),
                                                        QString::fromStdString(folder), "All Files (*)");
    return new QtFileDialog(chosen.toStdString());
}

QtDirDialog* QtDirDialog::choose(const std::string& caption, const std::string& folder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(caption), QString::fromStdString(folder),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    return new QtDirDialog(chosen.toStdString());
}
