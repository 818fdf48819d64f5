/*
 * Gives a dialog its title, modality and icon, then installs the column that its content goes
 * into.
 */
#include "widgets/qt/dialogs/QtSecondaryWindow.h"

#include <QIcon>

#include "widgets/qt/layout/QtVBoxLayoutNM.h"

QtSecondaryWindow::QtSecondaryWindow(const std::string& title, const std::string& iconPath, QWidget* parent)
    : QDialog(parent), column(nullptr) {
    setWindowTitle(QString::fromStdString(title));
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(iconPath.empty() ? QIcon() : QIcon(QString::fromStdString(iconPath)));
    column = new QtVBoxLayoutNM(this);
}
