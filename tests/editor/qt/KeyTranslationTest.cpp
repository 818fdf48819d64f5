/*
 * Checks how translateQKeyEvent turns a Qt key event into a KeyEvent of key code, modifier bits
 * and a released flag. One test feeds it hand-built events, row by row from a table. The other
 * lets Qt deliver simulated keys to a widget whose handlers translate and store them, which also
 * covers the order of events and the extra ones Qt sends around a click with a modifier. Neither
 * test shows a window.
 */
#include "editor/qt/KeyTranslation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

TEST(KeyTranslationTest, KeysModifiersAndDirectionTranslateByTheTable) {
    struct Case {
        Qt::Key key;
        // The state stored in the event, not the one read back: for a modifier key
        // QKeyEvent::modifiers() flips that key's own bit. Key_Control stored with none reads as
        // Control held and gives 2; stored with ControlModifier it gives 0.
        Qt::KeyboardModifiers held;
        QEvent::Type type;
        // In order: key code, modifier bits, and true for a release. The bits add up from Shift 1,
        // Control 2, Alt 4 and Meta 8, so Control with Shift gives 3 and all four give 15; keypad
        // and group switch add nothing.
        KeyEvent expected;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Codes are not unique: Home and Up share 128, so a receiver cannot tell them apart by code. A
    // key without a code still yields an event, with code 0 and its modifiers, as Shift gives {0,
    // 1, false}.
    const std::vector<Case> cases = {
        {Qt::Key_0, none, QEvent::KeyPress, {48, 0, false}},
        {Qt::Key_9, none, QEvent::KeyRelease, {57, 0, true}},
        {Qt::Key_5, Qt::KeypadModifier, QEvent::KeyPress, {53, 0, false}}, // keypad state dropped
        {Qt::Key_A, none, QEvent::KeyPress, {65, 0, false}},
        {Qt::Key_A, Qt::ShiftModifier, QEvent::KeyPress, {65, 1, false}},
        {Qt::Key_Z, Qt::ControlModifier, QEvent::KeyPress, {90, 2, false}},
        {Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, QEvent::KeyRelease, {89, 3, true}},
        {Qt::Key_Escape, none, QEvent::KeyPress, {27, 0, false}},
        {Qt::Key_Tab, none, QEvent::KeyPress, {9, 0, false}},
        {Qt::Key_Backspace, none, QEvent::KeyPress, {8, 0, false}},
        {Qt::Key_Return, none, QEvent::KeyPress, {13, 0, false}},
        {Qt::Key_Enter, Qt::KeypadModifier, QEvent::KeyPress, {0, 0, false}},
        {Qt::Key_Delete, none, QEvent::KeyPress, {127, 0, false}},
        {Qt::Key_Home, none, QEvent::KeyPress, {128, 0, false}},
        {Qt::Key_Up, none, QEvent::KeyPress, {128, 0, false}},
        {Qt::Key_End, none, QEvent::KeyPress, {129, 0, false}},
        {Qt::Key_Down, none, QEvent::KeyPress, {129, 0, false}},
        {Qt::Key_Left, none, QEvent::KeyPress, {130, 0, false}},
        {Qt::Key_PageUp, none, QEvent::KeyPress, {130, 0, false}},
        {Qt::Key_Right, none, QEvent::KeyPress, {131, 0, false}},
        {Qt::Key_PageDown, none, QEvent::KeyPress, {131, 0, false}},
        {Qt::Key_Insert, none, QEvent::KeyPress, {132, 0, false}},
        // The toolkit reports a modifier key's own bit as held after the press and gone after the release.
        {Qt::Key_Control, none, QEvent::KeyPress, {133, 2, false}},
        {Qt::Key_Control, Qt::ControlModifier, QEvent::KeyRelease, {133, 0, true}},
        {Qt::Key_F1, none, QEvent::KeyPress, {112, 0, false}},
        {Qt::Key_F12, none, QEvent::KeyPress, {123, 0, false}},
        {Qt::Key_F13, none, QEvent::KeyPress, {0, 0, false}},
        {Qt::Key_Space, none, QEvent::KeyPress, {0, 0, false}},
        {Qt::Key_Shift, none, QEvent::KeyPress, {0, 1, false}},
        {Qt::Key_Backtab, Qt::ShiftModifier, QEvent::KeyPress, {0, 1, false}},
        {Qt::Key_B, Qt::AltModifier, QEvent::KeyPress, {66, 4, false}},
        {Qt::Key_C, Qt::MetaModifier, QEvent::KeyPress, {67, 8, false}},
        {Qt::Key_D,
         Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier |
             Qt::GroupSwitchModifier,
         QEvent::KeyPress,
         {68, 15, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + " modifiers " + std::to_string(c.held.toInt()));
        const QKeyEvent event(c.type, c.key, c.held);
        EXPECT_EQ(translateQKeyEvent(&event), c.expected);
    }
}

// A widget that translates what the toolkit delivers to it, as the tabs' root widgets do.
class KeyRecorder : public QWidget {
public:
    std::vector<KeyEvent> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Stored before the base handler runs. That handler ignores the event, which would then go
        // on to a parent widget; the recorder has no parent, so each delivery is stored once.
        keys.push_back(translateQKeyEvent(event));
        QWidget::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        keys.push_back(translateQKeyEvent(event));
        QWidget::keyReleaseEvent(event);
    }
};

TEST(KeyTranslationTest, DeliveredKeysGiveAPressAndAReleaseEachModifierKeysAndAutoRepeatIncluded) {
    KeyRecorder widget;
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyPress(&widget, Qt::Key_Delete);
    // The last argument marks the event as auto-repeat. It must arrive as a second {127, 0,
    // false}, neither dropped nor told apart from the first press, so Delete gives three entries:
    // press, repeat, release.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true); // held down
    QApplication::sendEvent(&widget, &repeated);
    QTest::keyRelease(&widget, Qt::Key_Delete);
    // The click with Control holds the Control key around the letter.
    EXPECT_EQ(widget.keys, (std::vector<KeyEvent>{{133, 2, false},
                                                  {90, 2, false},
                                                  {90, 2, true},
                                                  {133, 0, true},
                                                  {0, 0, false},
                                                  {0, 0, true},
                                                  {127, 0, false},
                                                  {127, 0, false},
                                                  {127, 0, true}}));
}

} // namespace
