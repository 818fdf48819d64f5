/*
 * Turns a message kind into a box icon, then shows the box and returns to the caller while it is
 * still open.
 */
#include "ui/qt/dialogs/QtMessageWindow.h"

#include <QIcon>

namespace {

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    }
    // Reached only by a value outside the kinds above, which is shown as gravely as an error.
    return QMessageBox::Critical;
}

} // namespace

QMessageBox* showQtMessage(MessageKind kind, const std::string& title, const std::string& text, QWidget* parent) {
    auto* box = new QMessageBox(iconOf(kind), QString::fromStdString(title), QString::fromStdString(text),
                                QMessageBox::Ok, parent);
    // Shown as typed: a file name or a refusal must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    // Set before show(), since Qt does not apply a change of modality to a window that is already
    // visible.
    box->setWindowModality(Qt::ApplicationModal);
    // The returned pointer dangles once the box is closed, so a caller that keeps it needs a
    // QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(QIcon(":resources/images/app.ico"));
    box->show();
    return box;
}
