/*
 * Passes keys and focus changes to QLineEdit first and then runs the owner's callback, if one is
 * set. Losing focus cancels even after a confirm: an owner that hides the focused edit from
 * confirmCallback gets cancelCallback during that same call.
 */
#include "widgets/qt/widgets/QtLineEdit.h"

#include <QKeyEvent>

namespace {

// From a copy: an owner may tear the edit down from inside its callback.
void run(const std::function<void()>& callback) {
    if (callback) {
        const std::function<void()> copy = callback;
        copy();
    }
}

} // namespace

QtLineEdit::QtLineEdit(QWidget* parent) : QLineEdit(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet("QLineEdit {    border: none;    selection-background-color: #2687fb;    padding: 2px;}"
                  "QLineEdit:focus {    border: none;    outline: none;}");
}

void QtLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Switching to another window counts as losing focus too.
    run(cancelCallback);
}

void QtLineEdit::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        run(confirmCallback);
        break;
    case Qt::Key_Escape:
        run(cancelCallback);
        break;
    default:
        break;
    }
}
