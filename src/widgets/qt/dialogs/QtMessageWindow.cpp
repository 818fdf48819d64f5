/*
 * Builds message boxes that are opened with show(), so the caller goes on at once. makeBox sets up
 * what both kinds share; showQtMessage then marks its box with a dynamic property that onlyTells
 * reads back, while askQtConfirmation adds a confirm button and reports the choice through the
 * finished signal. Since closing deletes a box, a returned pointer must not be used after that.
 */
#include "widgets/qt/dialogs/QtMessageWindow.h"

#include <QIcon>
#include <QPushButton>

namespace {

// Marks the boxes that only tell.
const char* const ONLY_TELLS = "ostrelOnlyTells";

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    }
    // Reached only by a value outside the cases above, which is then shown as an error.
    return QMessageBox::Critical;
}

QMessageBox* makeBox(MessageKind kind, const std::string& title, const std::string& text,
                     QMessageBox::StandardButtons buttons, QWidget* parent) {
    auto* box =
        new QMessageBox(iconOf(kind), QString::fromStdString(title), QString::fromStdString(text), buttons, parent);
    // Shown as typed: a file name or a refusal must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(QIcon(":resources/images/app.ico"));
    return box;
}

} // namespace

QMessageBox* showQtMessage(MessageKind kind, const std::string& title, const std::string& text, QWidget* parent) {
    QMessageBox* box = makeBox(kind, title, text, QMessageBox::Ok, parent);
    box->setProperty(ONLY_TELLS, true);
    box->show();
    return box;
}

bool onlyTells(const QWidget* window) {
    // A property that was never set reads as false, so confirmation boxes and other windows are
    // told apart without registering them anywhere.
    return window != nullptr && window->property(ONLY_TELLS).toBool();
}

QMessageBox* askQtConfirmation(MessageKind kind, const std::string& title, const std::string& text,
                               const std::string& confirmLabel, std::function<void(bool confirmed)> answer,
                               QWidget* parent) {
    QMessageBox* box = makeBox(kind, title, text, QMessageBox::Cancel, parent);
    QPushButton* confirm = box->addButton(QString::fromStdString(confirmLabel), QMessageBox::AcceptRole);
    box->setDefaultButton(QMessageBox::Cancel);
    // Escape and the window's close control count as "Cancel", so clickedButton() is not the
    // confirm button and the answer is false.
    box->setEscapeButton(QMessageBox::Cancel);
    // finished comes once, whether a button was chosen or the window was closed.
    QObject::connect(box, &QMessageBox::finished, box, [box, confirm, answer = std::move(answer)](int) {
        if (answer) {
            answer(box->clickedButton() == confirm);
        }
    });
    box->show();
    return box;
}
