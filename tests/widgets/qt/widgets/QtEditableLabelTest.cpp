/*
 * Drives a line edit, a clickable label and the editable label that stacks the two, using
 * synthetic keys and clicks, and checks which owner callbacks run and when. The line-edit tests
 * record callbacks in a journal together with the text held at that moment. The fixture tests
 * build the editable label from a small hand-loaded theme; one of them adds an owner that swaps
 * label and edit inside the callbacks. Tests that depend on focus must show and activate their
 * window first, because a widget in an inactive window does not hold the focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtEditableLabel.h"

namespace {

// Notes the callbacks of a line edit, and what the edit held when each ran.
struct Journal {
    // In the order the callbacks ran, as "confirm " or "cancel " plus the text, so one comparison
    // checks the kind, the text and the number of calls.
    std::vector<std::string> entries;

    // The callbacks keep the addresses of this journal and of the edit. A copy of the journal
    // would receive nothing.
    void wire(QtLineEdit& edit) {
        edit.confirmCallback = [this, &edit] { entries.push_back("confirm " + edit.text().toStdString()); };
        edit.cancelCallback = [this, &edit] { entries.push_back("cancel " + edit.text().toStdString()); };
    }
};

// Shows the window as the application's active one without asking the display for the keyboard: other test
// programs share the display, and a keyboard taken away mid-test would end an edit through the focus loss.

TEST(QtLineEdit, ReturnAndEnterConfirmEscapeCancelsOtherKeysOnlyType) {
    // A null expected marks a key that must run neither callback. The keypad row carries
    // KeypadModifier, as a real keypad Enter does.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, "confirm ab"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "confirm ab"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "cancel ab"},
        {"letter", Qt::Key_C, Qt::NoModifier, nullptr},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh edit and journal for each key, so text and entries from one case cannot leak
        // into the next.
        QtLineEdit edit(nullptr);
        Journal journal;
        journal.wire(edit);
        QTest::keyClicks(&edit, "ab");
        // Typing alone must report nothing; otherwise the check below would blame the wrong key.
        ASSERT_TRUE(journal.entries.empty());
        QTest::keyClick(&edit, c.key, c.modifiers);
        // Branching first matters: a std::string must not be built from a null pointer.
        if (c.expected == nullptr) {
            EXPECT_TRUE(journal.entries.empty());
        } else {
            EXPECT_EQ(journal.entries, std::vector<std::string>{c.expected});
        }
    }
}

// The callback reads the spy's count while it runs. A 1 means QLineEdit had already emitted
// returnPressed, a 0 would mean the owner was told too early, and the initial -1 would mean the
// callback did not run.
TEST(QtLineEdit, TheKeyTakesEffectBeforeTheOwnerHearsOfIt) {
    QtLineEdit edit(nullptr);
    QSignalSpy returnPressed(&edit, &QLineEdit::returnPressed);
    int pressedBeforeConfirm = -1;
    edit.confirmCallback = [&] { pressedBeforeConfirm = static_cast<int>(returnPressed.count()); };
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(pressedBeforeConfirm, 1);
    // Without callbacks the keys only do what they always do.
    QtLineEdit bare(nullptr);
    QTest::keyClicks(&bare, "x");
    QTest::keyClick(&bare, Qt::Key_Return);
    QTest::keyClick(&bare, Qt::Key_Escape);
    EXPECT_EQ(bare.text(), "x");
    // StrongFocus accepts both Tab and click, which the focus-loss test needs when it clicks the
    // second field.
    EXPECT_EQ(bare.focusPolicy(), Qt::StrongFocus);
}

TEST(QtLineEdit, LosingFocusCancels) {
    QWidget window;
    auto* layout = new QtVBoxLayoutNM(&window);
    auto* edit = new QtLineEdit(nullptr);
    auto* other = new QtLineEdit(nullptr);
    layout->addWidget(edit);
    layout->addWidget(other);
    Journal journal;
    journal.wire(*edit);
    // A fatal assertion in a helper leaves just the helper. This wrapper stops the test as well,
    // before it goes on with an inactive window.
    ASSERT_NO_FATAL_FAILURE(ostrel_test::showActive(window));
    edit->setFocus(Qt::OtherFocusReason);
    // Without the focus there would be nothing to lose, and the click below would prove nothing.
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, "typed");
    // Clicking another field takes the focus away.
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(other->hasFocus());
    // A single entry: the loss is reported once, and the typed text is still in the edit when the
    // callback runs.
    EXPECT_EQ(journal.entries, std::vector<std::string>{"cancel typed"});
}

class QtEditableLabelTest : public testing::Test {
protected:
    // The colour and the font named "table_text" are separate entries. The two fonts differ in
    // size, 9 against 10, so a label that picked the wrong one shows up in the point size.
    void SetUp() override {
        manager.loadColor("background", "#FFFFFF");
        manager.loadColor("table_text", "#4C4C4C");
        manager.loadFont("table_text", "Arial", 9, 400, false);
        manager.loadFont("normal", "Arial", 10, 400, false);
    }

    // Builds a new record on each call, since the label takes it over. Width and height are in
    // layout units, and alignment 0 is expected to come out as left and vertically centred.
    std::unique_ptr<WidgetAttributes> cellAttributes() {
        auto record = std::make_unique<WidgetAttributes>();
        record->foregroundColor = "table_text";
        record->font = "table_text";
        record->width = 12.0f;
        record->height = 2.5f;
        record->alignment = 0;
        return record;
    }

    QtAssetManager manager;
};

TEST_F(QtEditableLabelTest, StartsShowingAnEmptyLabelWithTheEditStackedOnIt) {
    QtEditableLabel editable(manager, cellAttributes());
    // The showable has no Qt parent here, so the test must own it. Deleting it deletes the label
    // and the edit, its children.
    std::unique_ptr<QWidget> container(static_cast<QWidget*>(editable.getShowable()));
    ASSERT_EQ(container.get(), editable.container.data());
    // The cast drops the fraction: at 5 pixels a unit, a height of 2.5 units would be 12.5 and
    // give 12. Rounding in either place would break the comparison.
    const int w = static_cast<int>(12.0f * static_cast<float>(manager.getmPx()));
    const int h = static_cast<int>(2.5f * static_cast<float>(manager.getmPx()));

    EXPECT_EQ(container->parent(), nullptr);
    EXPECT_EQ(container->minimumSize(), QSize(w, h));
    EXPECT_EQ(container->maximumSize(), QSize(w, h));
    // Both parts have the same origin, size and font, so swapping their visibility moves nothing
    // on the screen.
    for (QWidget* part : {static_cast<QWidget*>(editable.label.data()), static_cast<QWidget*>(editable.lineEdit)}) {
        EXPECT_EQ(part->parentWidget(), container.get());
        EXPECT_EQ(part->pos(), QPoint(0, 0));
        EXPECT_EQ(part->minimumSize(), QSize(w, h));
        EXPECT_EQ(part->maximumSize(), QSize(w, h));
        EXPECT_EQ(part->font().pointSize(), 9);
    }
    EXPECT_EQ(editable.label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(editable.lineEdit->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(editable.label->text(), "");
    // For the label, not for its tool tips: a window with a transparent background is drawn black.
    EXPECT_EQ(editable.label->styleSheet(), "*:!window { color:#4C4C4C; background-color: transparent; }");
    // isHidden asks for the part's own flag. isVisible would be false for both, because the
    // container has not been shown.
    EXPECT_FALSE(editable.label->isHidden());
    EXPECT_TRUE(editable.lineEdit->isHidden());
    EXPECT_FALSE(editable.label->clickCallback);
    EXPECT_FALSE(editable.lineEdit->confirmCallback);

    // Once its Qt parent has gone, the showable is gone too.
    container.reset();
    EXPECT_EQ(editable.getShowable(), nullptr);
}

TEST_F(QtEditableLabelTest, WithoutAFixedWidthTheContainerStaysFree) {
    auto record = cellAttributes();
    record->width = -1.0f;
    QtEditableLabel editable(manager, std::move(record));
    std::unique_ptr<QWidget> container(editable.container.data());
    EXPECT_EQ(container->minimumWidth(), 0);
    EXPECT_EQ(container->maximumWidth(), QWIDGETSIZE_MAX);
    // The free width is the container's alone; with a width of -1 both parts end up capped at 0
    // pixels.
    EXPECT_EQ(editable.label->maximumWidth(), 0);
    EXPECT_EQ(editable.lineEdit->maximumWidth(), 0);
}

// The in-place editing an owner wires, as a list-table text cell does.
struct EditingOwner {
    // The callbacks capture this owner's address, so it must stay in place for as long as they can
    // run.
    explicit EditingOwner(QtEditableLabel& editable) : editable(editable) {
        editable.label->clickCallback = [this] {
            this->editable.lineEdit->setText(this->editable.label->text());
            this->editable.label->hide();
            this->editable.lineEdit->show();
            // The order matters: a hidden edit cannot take the focus, so it is shown first.
            // Selecting everything lets the first typed character replace the old text.
            this->editable.lineEdit->setFocus(Qt::OtherFocusReason);
            this->editable.lineEdit->selectAll();
        };
        // Copies the text before hiding. Hiding a focused edit takes its focus away, which can run
        // the cancel callback too; that one leaves the label's text alone, so the confirmed value
        // survives.
        editable.lineEdit->confirmCallback = [this] {
            this->editable.label->setText(this->editable.lineEdit->text());
            this->editable.lineEdit->hide();
            this->editable.label->show();
            ++edits;
        };
        editable.lineEdit->cancelCallback = [this] {
            ++cancels;
            this->editable.lineEdit->hide();
            this->editable.label->show();
        };
    }

    // Visibility also depends on the window, so this is meaningful once the window is shown.
    bool editing() const { return editable.lineEdit->isVisible() && !editable.label->isVisible(); }

    QtEditableLabel& editable;
    int edits = 0;
    int cancels = 0;
};

TEST_F(QtEditableLabelTest, ClickEditsReturnKeepsEscapeDrops) {
    QWidget window;
    auto* layout = new QtVBoxLayoutNM(&window);
    QtEditableLabel editable(manager, cellAttributes());
    layout->addWidget(static_cast<QWidget*>(editable.getShowable()));
    editable.label->setText("1.5");
    EditingOwner owner(editable);
    ASSERT_NO_FATAL_FAILURE(ostrel_test::showActive(window));
    ASSERT_FALSE(owner.editing());

    // A right click is not a click for the owner, and the label's own handling still sees it.
    QTest::mouseClick(editable.label, Qt::RightButton);
    EXPECT_FALSE(owner.editing());

    QTest::mouseClick(editable.label, Qt::LeftButton);
    ASSERT_TRUE(owner.editing());
    // Shows that the label's text was copied over and selected.
    EXPECT_EQ(editable.lineEdit->selectedText(), "1.5");
    QTest::keyClicks(editable.lineEdit, "2.75"); // replaces the selection
    QTest::keyClick(editable.lineEdit, Qt::Key_Return);
    EXPECT_FALSE(owner.editing());
    EXPECT_EQ(editable.label->text(), "2.75");
    EXPECT_EQ(owner.edits, 1);

    QTest::mouseClick(editable.label, Qt::LeftButton);
    ASSERT_TRUE(owner.editing());
    QTest::keyClicks(editable.lineEdit, "oops");
    QTest::keyClick(editable.lineEdit, Qt::Key_Escape);
    EXPECT_FALSE(owner.editing());
    // The edit held "oops", but cancelling copies nothing back, so the earlier value and the edit
    // count of 1 remain.
    EXPECT_EQ(editable.label->text(), "2.75");
    EXPECT_EQ(owner.edits, 1);
    // At least one, not exactly one: Escape cancels, and hiding the edit inside that callback can
    // cancel again through the focus loss.
    EXPECT_GE(owner.cancels, 1);
}

TEST(ClickableLabel, OnlyALeftClickCallsBackAndEveryPressReachesTheLabel) {
    QWidget parent;
    auto* label = new ClickableLabel(&parent);
    int clicks = 0;
    label->clickCallback = [&clicks] { ++clicks; };
    // The label's own handling ignores a press, which then climbs to the parent.
    struct PressCounter : QObject {
        int presses = 0;
        // Returning false lets the event travel on, so counting does not disturb delivery.
        // Releases add 0.
        bool eventFilter(QObject*, QEvent* event) override {
            presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    } counter;
    parent.installEventFilter(&counter);
    QTest::mousePress(label, Qt::RightButton);
    QTest::mouseRelease(label, Qt::RightButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(counter.presses, 1);
    QTest::mousePress(label, Qt::LeftButton);
    QTest::mouseRelease(label, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // One press from each button, 1 + 1: having a click callback does not make the label swallow
    // the left press.
    EXPECT_EQ(counter.presses, 2);
}

} // namespace
