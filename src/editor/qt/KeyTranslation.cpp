/*
 * Translates a Qt key event into the editor's KeyEvent: press or release, key code and held
 * modifiers. Keys without a code of their own become KeyCode::Other rather than being dropped.
 */
#include "editor/qt/KeyTranslation.h"

#include <QEvent>
#include <QKeyEvent>

namespace {

// Digits, letters and F1 to F12 are mapped by offset, so Key_C gives LetterA + 2; this needs both
// sets of codes to run without gaps. Qt gives the same key for a and A, and Shift shows only in
// the modifiers.
std::int32_t keyCode(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return KeyCode::Digit0 + (key - Qt::Key_0);
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return KeyCode::LetterA + (key - Qt::Key_A);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return KeyCode::F1 + (key - Qt::Key_F1);
    }
    switch (key) {
    case Qt::Key_Escape:
        return KeyCode::Escape;
    case Qt::Key_Tab:
        return KeyCode::Tab;
    case Qt::Key_Backspace:
        return KeyCode::Backspace;
    case Qt::Key_Return:
        return KeyCode::Return;
    case Qt::Key_Delete:
        return KeyCode::Delete;
    // Home and Up share one code, so receivers can't tell them apart; the three pairs below work
    // likewise.
    case Qt::Key_Home:
    case Qt::Key_Up:
        return KeyCode::HomeOrUp;
    case Qt::Key_End:
    case Qt::Key_Down:
        return KeyCode::EndOrDown;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        return KeyCode::LeftOrPageUp;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        return KeyCode::RightOrPageDown;
    case Qt::Key_Insert:
        return KeyCode::Insert;
    case Qt::Key_Control:
        return KeyCode::Control;
    default:
        return KeyCode::Other; // the keypad's Enter too
    }
}

} // namespace

KeyEvent translateQKeyEvent(const QKeyEvent* event) {
    KeyEvent result;
    // Any type other than KeyPress counts as a release.
    result.released = event->type() != QEvent::KeyPress;
    result.code = keyCode(event->key());
    // Keypad and group-switch states are not the editor's business.
    const Qt::KeyboardModifiers held = event->modifiers();
    if (held.testFlag(Qt::ShiftModifier)) {
        result.modifiers |= KeyModifier::Shift;
    }
    // On macOS Qt by default reports the Command key as ControlModifier and the Control key as
    // MetaModifier.
    if (held.testFlag(Qt::ControlModifier)) {
        result.modifiers |= KeyModifier::Control;
    }
    if (held.testFlag(Qt::AltModifier)) {
        result.modifiers |= KeyModifier::Alt;
    }
    if (held.testFlag(Qt::MetaModifier)) {
        result.modifiers |= KeyModifier::Meta;
    }
    return result;
}
