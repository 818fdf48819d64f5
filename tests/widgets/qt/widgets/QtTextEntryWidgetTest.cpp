/*
 * Checks the text entry, then three small layout widgets, as real Qt widgets in light theme
 * colours. An entry is built from a record and a theme, its frame is adopted by the test, and its
 * edit and message label are inspected as the entry is enabled, disabled and given new text. Tests
 * that depend on final sizes or on keyboard input first show the window and wait until it is
 * exposed, because Qt settles a layout only around the time it is shown. The entry has to cope
 * with its frame being destroyed before it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/layout/QtFixedSpace.h"
#include "widgets/qt/layout/QtLeftAlignedWidget.h"
#include "widgets/qt/widgets/QtSeparatorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

namespace {

using ostrel_test::adopt;
using ostrel_test::lightTheme;

using ostrel_test::lightThemeAtTenPixels;

// The field's look at 10 pixels a layout unit.
std::string fieldStyle(const std::string& background, const std::string& text, const std::string& line) {
    // The line colour is a separate argument because it does not follow one fixed rule: an entry
    // starting with a white field has a #2687fb line, while a disabled one has a line in its field
    // colour.
    return "background: " + background + "; color: " + text + "; border-radius: 5px; border: 1px solid " + line + ";";
}

TEST(QtTextEntryWidget, StartsInItsAttributesLookInAFrameThatFitsItsContents) {
    // Sizes in pixels at 10 pixels a layout unit.
    auto look = std::make_unique<WidgetAttributes>();
    // Each name differs from the default look, so a field that was ignored or swapped with another
    // changes one of the values checked below.
    look->foregroundColor = "button_text";
    look->fieldColor = "button";
    look->backgroundColor = "bar_background";
    look->errorColor = "button_critical";
    look->font = "title_small";
    look->width = 20.0f;
    look->height = 3.5f;
    look->paddingTop = 1.0f;
    look->paddingLeft = 0.5f;
    look->paddingRight = 2.0f;
    look->alignment = 1;
    QtTextEntryWidget entry("1.0", std::move(look), &lightThemeAtTenPixels());
    auto frame = adopt(entry.getShowable());

    ASSERT_EQ(frame.get(), entry.frame.data());
    EXPECT_EQ(frame->parent(), nullptr);
    EXPECT_TRUE(entry.enabled);
    EXPECT_EQ(frame->styleSheet().toStdString(), "background:#DADADA; border: 0px;");
    EXPECT_EQ(frame->cursor().shape(), Qt::ArrowCursor);
    // In the order left, top, right, bottom: 0.5, 1 and 2 units become 5, 10 and 20 pixels, and
    // the bottom padding was never set.
    EXPECT_EQ(frame->layout()->contentsMargins(), QMargins(5, 10, 20, 0));
    EXPECT_EQ(frame->layout()->spacing(), 0);
    // SetFixedSize makes the layout hold the frame at its size hint, so the frame follows its
    // contents and cannot be stretched by hand.
    EXPECT_EQ(frame->layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(frame->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));

    ASSERT_EQ(frame->layout()->count(), 2);
    EXPECT_EQ(frame->layout()->itemAt(0)->widget(), entry.lineEdit.data());
    EXPECT_EQ(entry.getText(), "1.0");
    EXPECT_EQ(entry.lineEdit->width(), 200);
    EXPECT_EQ(entry.lineEdit->maximumWidth(), 200);
    EXPECT_EQ(entry.lineEdit->maximumHeight(), 35);
    // Alignment code 1 in the record stands for right.
    EXPECT_EQ(entry.lineEdit->alignment(), Qt::AlignRight);
    // The expected font comes from the plain light theme, not the ten-pixel one, since the layout
    // unit has no part in choosing a font.
    EXPECT_EQ(entry.lineEdit->font(), dynamic_cast<QtFontAsset*>(lightTheme().getFont("title_small"))->getQFont());
    EXPECT_EQ(entry.lineEdit->styleSheet().toStdString(), fieldStyle("#2687fb", "#FFFFFF", "#2687fb"));
    EXPECT_FALSE(entry.lineEdit->cancelCallback);
    EXPECT_FALSE(entry.lineEdit->confirmCallback);

    EXPECT_EQ(frame->layout()->itemAt(1)->widget(), entry.messageLabel.data());
    EXPECT_EQ(entry.messageLabel->parentWidget(), frame.get());
    EXPECT_EQ(entry.messageLabel->text(), "");
    EXPECT_EQ(entry.messageLabel->styleSheet().toStdString(), "background:#DADADA; color:#FF2020;");

    // The frame takes exactly its contents' size.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_EQ(frame->size(), frame->layout()->sizeHint());
}

// With a default record the width is not fixed, so no limits are set on the edit and the layout
// gives it the width it asks for.
TEST(QtTextEntryWidget, AFreeWidthFollowsTheEditsOwnSizeHint) {
    QtTextEntryWidget entry("", std::make_unique<WidgetAttributes>(), &lightThemeAtTenPixels());
    auto frame = adopt(entry.getShowable());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_EQ(entry.lineEdit->minimumWidth(), 0);
    EXPECT_EQ(entry.lineEdit->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(entry.lineEdit->width(), entry.lineEdit->sizeHint().width());
    // The default record: white field, black text.
    EXPECT_EQ(entry.lineEdit->styleSheet().toStdString(), fieldStyle("#FFFFFF", "#000000", "#2687fb"));
}

// Once switched, the look comes from the theme and no longer from the record: the text starts as
// #000000, but after disabling and enabling it is #4C4C4C.
TEST(QtTextEntryWidget, EnablingAndDisablingSwitchToTheThemesFieldLook) {
    QtTextEntryWidget entry("Kp", std::make_unique<WidgetAttributes>(), &lightThemeAtTenPixels());
    auto frame = adopt(entry.getShowable());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

    entry.disable();
    EXPECT_FALSE(entry.enabled);
    EXPECT_FALSE(entry.lineEdit->isEnabled());
    EXPECT_EQ(entry.lineEdit->styleSheet().toStdString(), fieldStyle("#DADADA", "#4C4C4C", "#DADADA"));
    // No editing and no focus while disabled; the text stays readable.
    entry.lineEdit->setFocus();
    // The key goes straight to the edit whether or not it has focus, so it is the disabled state
    // that keeps "x" out of the text.
    QTest::keyClicks(entry.lineEdit, "x");
    EXPECT_FALSE(entry.lineEdit->hasFocus());
    EXPECT_EQ(entry.getText(), "Kp");

    entry.enable();
    EXPECT_TRUE(entry.enabled);
    EXPECT_TRUE(entry.lineEdit->isEnabled());
    EXPECT_EQ(entry.lineEdit->styleSheet().toStdString(), fieldStyle("#FFFFFF", "#4C4C4C", "#2687fb"));
    // The cursor still stands behind "Kp", so the typed letter lands at the end.
    QTest::keyClicks(entry.lineEdit, "i");
    EXPECT_EQ(entry.getText(), "Kpi");

    // setText leaves the look and state alone.
    entry.disable();
    entry.setText("Ki");
    EXPECT_FALSE(entry.lineEdit->isEnabled());
    EXPECT_EQ(entry.lineEdit->styleSheet().toStdString(), fieldStyle("#DADADA", "#4C4C4C", "#DADADA"));
}

TEST(QtTextEntryWidget, SetTextRoundTripsUpToTheFirstNul) {
    QtTextEntryWidget entry("1.0", std::make_unique<WidgetAttributes>(), &lightTheme());
    auto frame = adopt(entry.getShowable());
    struct Case {
        std::string given, read;
    };
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"Ωmega 25 µs", "Ωmega 25 µs"},
                                           {std::string("ab\0cd", 5), "ab"},
                                           {"  spaced  ", "  spaced  "}}) {
        SCOPED_TRACE(c.read);
        entry.setText(c.given);
        EXPECT_EQ(entry.getText(), c.read);
    }

    // Once Qt has taken the frame, the entry does nothing and reads empty.
    frame.reset();
    EXPECT_EQ(entry.getShowable(), nullptr);
    entry.setText("x");
    entry.disable();
    entry.enable();
    EXPECT_EQ(entry.getText(), "");
}

TEST(QtSmallLayoutWidgets, SeparatorSpaceAndLeftAlignedKeepTheirShapesInALayout) {
    QWidget window;
    window.setFixedWidth(400);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QtSeparatorWidget separator(&lightTheme());
    QtFixedSpace space(&lightThemeAtTenPixels());
    // Neither pointer is deleted by the test: the child belongs to the aligned widget, and adding
    // that to the column gives it to the window, which deletes its children.
    auto* child = new QLabel("Gain");
    auto* aligned = new QtLeftAlignedWidget(child);
    column->addWidget(static_cast<QWidget*>(separator.getShowable()));
    column->addWidget(static_cast<QWidget*>(space.getShowable()));
    column->addWidget(static_cast<QWidget*>(aligned->getShowable()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QWidget* line = static_cast<QWidget*>(separator.getShowable());
    EXPECT_EQ(line->styleSheet().toStdString(), "background: #AAAAAA;");
    EXPECT_EQ(line->geometry(), QRect(0, 0, 400, 1));
    // The style sheet only states a colour; grabbing the line and reading the pixel at its middle,
    // x 200 of 400, proves that it is really painted.
    EXPECT_EQ(line->grab().toImage().pixelColor(200, 0), QColor("#AAAAAA"));

    QWidget* block = static_cast<QWidget*>(space.getShowable());
    // 1 by 5 layout units.
    EXPECT_EQ(block->size(), QSize(10, 50));

    // Callers cast the showable directly to QWidget*, so it has to be the address of the object's
    // QWidget part.
    EXPECT_EQ(aligned->getShowable(), static_cast<QWidget*>(aligned));
    EXPECT_EQ(aligned->width(), 400);
    EXPECT_EQ(child->parentWidget(), aligned);
    // The wrapper fills the row, while the child keeps its hinted width at the left edge and takes
    // the full height.
    EXPECT_EQ(child->geometry(), QRect(QPoint(0, 0), QSize(child->sizeHint().width(), aligned->height())));
}

} // namespace
