/*
 * Builds a configuration row from a title, a set of look attributes, a theme and an optional value
 * widget, then checks the Qt widgets it produces: their layout, exact style strings, visibility,
 * and the button's reaction to the mouse. The tests share a theme that turns one layout unit into
 * ten pixels, so the expected pixel sizes are the attributes times ten. The row hands out one top
 * widget, which the test holds in a unique_ptr declared after the row, so the widgets are deleted
 * before the row object. The row therefore has to survive the loss of its widgets, which one test
 * provokes on purpose.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/assets/QtIconAsset.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"

namespace {

using ostrel_test::adopt;
using ostrel_test::lightTheme;
using ostrel_test::lightThemeAtTenPixels;

// The four paddings all differ, so a margin applied to the wrong side changes the result. The
// sizes are in layout units: the width of 12 becomes 120 pixels. Each call returns a fresh object
// because the row's constructor takes the unique_ptr.
std::unique_ptr<WidgetAttributes> rowLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->fieldColor = "bar_background";
    look->backgroundColor = "separator";
    look->width = 12.0f;
    look->paddingTop = 1.0f;
    look->paddingLeft = 0.5f;
    look->paddingBottom = 2.0f;
    look->paddingRight = 1.5f;
    return look;
}

// The button's face at 10 pixels a layout unit.
std::string buttonFace(const std::string& background, const std::string& text) {
    // The result is compared as a whole string, so the uneven spacing around the colons and
    // semicolons is part of the expectation.
    return "background:" + background + "; color:" + text +
           "; border-radius :5.000000px;  padding-left: 10px;  padding-right: 10px;";
}

// Converts to QImage because images compare by their pixels, while QPixmap has no equality
// operator.
QImage configurationPictureOf(const std::string& icon) {
    return dynamic_cast<QtIconAsset*>(lightTheme().getIcon(icon))->getPixmap()->toImage();
}

// A row with a line edit for its value, shown in a window so that visibility reads as the user sees it.
struct ShownRow {
    // Uses EXPECT_TRUE because the ASSERT macros contain a return that a constructor does not
    // allow.
    ShownRow() : value(new QLineEdit()), row("Build token", rowLook(), &lightThemeAtTenPixels(), value.data()) {
        window = adopt(row.getShowable());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The order of the members matters. The value is created before the row that receives it, and
    // the window, declared last, is destroyed first and takes the line edit with it as its child.
    // The QPointer then turns null by itself, so nothing is deleted twice.
    QPointer<QLineEdit> value;
    QtConfigurationWidgetBase row;
    std::unique_ptr<QWidget> window;
};

TEST(QtConfigurationWidgetBase, LaysOutTitleValueButtonStatusAndMessageInTheThemesLook) {
    // Sizes in pixels at 10 pixels a layout unit.
    QPointer<QLineEdit> value = new QLineEdit();
    QtConfigurationWidgetBase row("Build token", rowLook(), &lightThemeAtTenPixels(), value.data());
    auto widget = adopt(row.getShowable());
    ASSERT_EQ(widget.get(), row.row.data());
    // Having no parent is what lets the test own the widget through a unique_ptr.
    EXPECT_EQ(widget->parent(), nullptr);
    EXPECT_EQ(row.buttonHeight, 4.0);

    // Outer column: the line, then the message.
    QLayout* outer = widget->layout();
    // QMargins takes left, top, right, bottom: paddings of 0.5, 1, 1.5 and 2 units give 5, 10, 15
    // and 20 pixels.
    EXPECT_EQ(outer->contentsMargins(), QMargins(5, 10, 15, 20));
    EXPECT_EQ(outer->spacing(), 0);
    // Stops the test here if the count is off, because itemAt returns null for an index that does
    // not exist and the next line dereferences it.
    ASSERT_EQ(outer->count(), 2);
    QLayout* line = outer->itemAt(0)->layout();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(outer->itemAt(1)->widget(), row.messageLabel.data());
    EXPECT_EQ(line->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(line->spacing(), 0);
    ASSERT_EQ(line->count(), 5);
    EXPECT_EQ(line->itemAt(0)->widget(), row.titleLabel.data());
    EXPECT_EQ(line->itemAt(1)->widget(), value.data());
    EXPECT_EQ(line->itemAt(2)->widget(), row.button->getShowable());
    EXPECT_EQ(line->itemAt(3)->widget(), row.statusIcon->getShowable());
    EXPECT_NE(line->itemAt(4)->spacerItem(), nullptr);
    EXPECT_EQ(value->parentWidget(), widget.get());

    // The title: its own font, the attributes' width, colours and side margins.
    EXPECT_EQ(row.titleLabel->text(), "Build token");
    EXPECT_EQ(
        row.titleLabel->styleSheet().toStdString(),
        "background:#DADADA; color:#4C4C4C; border-radius:5.000000px;padding-right:15.000000;padding-left:5.000000;");
    EXPECT_EQ(row.titleLabel->font(), dynamic_cast<QtFontAsset*>(lightTheme().getFont("title_small"))->getQFont());
    // Equal minimum and maximum widths fix the title at 12 units, which is 120 pixels.
    EXPECT_EQ(row.titleLabel->minimumWidth(), 120);
    EXPECT_EQ(row.titleLabel->maximumWidth(), 120);
    EXPECT_EQ(row.titleLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);

    // The button: a themed push button 4 mPx high with 2 mPx of margin either side.
    EXPECT_EQ(row.button->label->text(), "I'm a button");
    EXPECT_EQ(row.button->label->styleSheet().toStdString(), buttonFace("#2687fb", "#FFFFFF"));
    EXPECT_EQ(row.button->frame->styleSheet().toStdString(), "background:transparent; border: 0px;");
    EXPECT_EQ(row.button->frame->layout()->contentsMargins(), QMargins(20, 0, 20, 0));
    // The height of 4 units checked above, at ten pixels each.
    EXPECT_EQ(row.button->label->maximumHeight(), 40);
    EXPECT_EQ(row.button->label->font(), dynamic_cast<QtFontAsset*>(lightTheme().getFont("button"))->getQFont());
    EXPECT_TRUE(row.button->enabled);
    EXPECT_FALSE(row.button->leftPressCallback);

    // The status icon wears the row's colours, not the defaults.
    EXPECT_EQ(row.statusIcon->getIcon(), "warning");
    EXPECT_EQ(row.statusIcon->label->pixmap().toImage(), configurationPictureOf("warning"));
    EXPECT_EQ(row.statusIcon->label->styleSheet().toStdString(),
              "background:#AAAAAA; color:#4C4C4C; border-radius:5.000000px; padding-right: 0.000000px; padding-left: "
              "0.000000px; padding-top: 0.000000px; "
              "padding-bottom: 0.000000px;");

    // The message line: empty, in the theme's error colour.
    EXPECT_EQ(row.messageLabel->text(), "");
    EXPECT_EQ(row.messageLabel->styleSheet().toStdString(), "background:transparent; color: #EE0000;");
}

// Needs the row in a shown window, because isVisible is true only when a widget's ancestors are
// visible too.
TEST(QtConfigurationWidgetBase, ShowsTitleAndValueOnlyAndKeepsTheContentOfHiddenParts) {
    ShownRow shown;
    QtConfigurationWidgetBase& row = shown.row;
    auto buttonFrame = [&row] { return static_cast<QWidget*>(row.button->getShowable()); };
    auto statusLabel = [&row] { return static_cast<QWidget*>(row.statusIcon->getShowable()); };
    EXPECT_TRUE(row.titleLabel->isVisible());
    EXPECT_TRUE(shown.value->isVisible());
    EXPECT_FALSE(buttonFrame()->isVisible());
    EXPECT_FALSE(statusLabel()->isVisible());
    EXPECT_FALSE(row.messageLabel->isVisible());

    // One row of the table below: how to reach a part, show it, hide it, give it a content and
    // recognise that content again. This lets a single loop put each optional part through the
    // same steps.
    struct Part {
        const char* name;
        std::function<QWidget*()> widget;
        std::function<void()> show, hide, setContent;
        std::function<bool()> hasContent;
    };
    const std::vector<Part> parts{
        {"button", buttonFrame, [&] { row.showButton(); }, [&] { row.hideButton(); },
         [&] {
             // Disabling counts as content here, since it changes the face's colours: the check
             // looks for both the new text and the disabled colours.
             row.setButtonText("Check");
             row.disableButton();
         },
         [&] {
             return row.button->label->text() == "Check" &&
                    row.button->label->styleSheet().toStdString() == buttonFace("#DADADA", "#4C4C4C");
         }},
        {"status", statusLabel, [&] { row.showStatus(); }, [&] { row.hideStatus(); }, [&] { row.setStatusIcon("ok"); },
         [&] {
             return row.statusIcon->getIcon() == "ok" &&
                    row.statusIcon->label->pixmap().toImage() == configurationPictureOf("ok");
         }},
        {"message", [&] { return static_cast<QWidget*>(row.messageLabel.data()); }, [&] { row.showMessage(); },
         [&] { row.hideMessage(); },
         [&] {
             row.setMessage("Token accepted");
             row.setMessageColor("text");
         },
         [&] {
             return row.messageLabel->text() == "Token accepted" &&
                    row.messageLabel->styleSheet() == "background:transparent; color: #4C4C4C;";
         }},
    };
    // Each pass leaves its part shown, so the checks after the loop can tell whether working on a
    // later part hid an earlier one.
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        // Setting a content shows nothing.
        part.setContent();
        EXPECT_FALSE(part.widget()->isVisible());
        part.show();
        EXPECT_TRUE(part.widget()->isVisible());
        EXPECT_TRUE(part.hasContent());
        // Hiding keeps the content, and the other parts stay as they were.
        part.hide();
        EXPECT_FALSE(part.widget()->isVisible());
        EXPECT_TRUE(part.hasContent());
        part.show();
        EXPECT_TRUE(part.widget()->isVisible());
        EXPECT_TRUE(part.hasContent());
    }
    EXPECT_TRUE(buttonFrame()->isVisible());
    EXPECT_TRUE(statusLabel()->isVisible());
}

// Counts calls through a vector of names, which shows both how often the button fired and which of
// the bound functions ran.
TEST(QtConfigurationWidgetBase, TheButtonPressesWithTheLastBoundFunctionOnlyWhileEnabled) {
    ShownRow shown;
    QtConfigurationWidgetBase& row = shown.row;
    row.showButton();
    QLabel* face = row.button->label;
    std::vector<std::string> calls;

    // Without a function a press does nothing, and reads the default text.
    QTest::mouseClick(face, Qt::LeftButton);
    EXPECT_EQ(face->text(), "I'm a button");

    row.bindButtonClick([&calls] { calls.push_back("first"); });
    row.bindButtonClick([&calls] { calls.push_back("second"); });
    QTest::mousePress(face, Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<std::string>{"second"}); // on the press, before the release
    QTest::mouseRelease(face, Qt::LeftButton);
    // The double click and its release add exactly one call, taking the total from one to two.
    QTest::mouseDClick(face, Qt::LeftButton);
    QTest::mouseRelease(face, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "second"}));

    row.disableButton();
    EXPECT_EQ(face->styleSheet().toStdString(), buttonFace("#DADADA", "#4C4C4C"));
    QTest::mouseClick(face, Qt::LeftButton);
    EXPECT_EQ(calls.size(), 2u);
    // The click after this reaches the function bound earlier, so disabling must keep the binding.
    // The total goes from two to three without a new bind.
    row.enableButton();
    EXPECT_EQ(face->styleSheet().toStdString(), buttonFace("#2687fb", "#FFFFFF"));
    QTest::mouseClick(face, Qt::LeftButton);
    EXPECT_EQ(calls.size(), 3u);

    // Rebinding an empty function leaves the press consumed and doing nothing.
    row.bindButtonClick({});
    QTest::mouseClick(face, Qt::LeftButton);
    EXPECT_EQ(calls.size(), 3u);
}

TEST(QtConfigurationWidgetBase, AnUnknownMessageColourFallsBackToTheThemesFirstColour) {
    QtConfigurationWidgetBase row("Name", rowLook(), &lightThemeAtTenPixels(), QPointer<QWidget>());
    auto widget = adopt(row.getShowable());
    row.setMessageColor("no such colour");
    // The theme's first colour is white.
    EXPECT_EQ(row.messageLabel->styleSheet().toStdString(), "background:transparent; color: #FFFFFF;");
}

TEST(QtConfigurationWidgetBase, WorksWithoutItsValueAndOnceQtHasTakenItsLabels) {
    // A value widget already gone is left out.
    QPointer<QWidget> gone = new QWidget();
    // Deleting the widget clears the QPointer, so the row receives a null value rather than a
    // dangling one.
    delete gone.data();
    auto row = std::make_unique<QtConfigurationWidgetBase>("Name", rowLook(), &lightThemeAtTenPixels(), gone);
    auto widget = adopt(row->getShowable());
    QLayout* line = widget->layout()->itemAt(0)->layout();
    // Title, button, status icon and spacer remain, one fewer than with a value, and the button
    // moves up from index 2 to 1.
    ASSERT_EQ(line->count(), 4);
    EXPECT_EQ(line->itemAt(1)->widget(), row->button->getShowable());

    // Once Qt has deleted the row's widgets, every operation is a no-op and the row hands out nothing.
    widget.reset();
    EXPECT_EQ(row->getShowable(), nullptr);
    row->setMessage("x");
    row->setMessageColor("text");
    row->showMessage();
    row->hideMessage();
    row->setButtonText("x");
    row->showButton();
    row->hideButton();
    row->disableButton();
    row->enableButton();
    row->setStatusIcon("ok");
    row->showStatus();
    row->hideStatus();
    // The icon's name is held outside the deleted label, so it can still be set and read.
    EXPECT_EQ(row->statusIcon->getIcon(), "ok");
    // Destroys the row explicitly while its widgets are already gone, so its destructor must not
    // touch them.
    row.reset();
}

// Passes a bare QLineEdit pointer, which make_unique forwards unchanged, so the constructor itself
// must accept one. The row's widget becomes the parent of the line edit and deletes it, which is
// why the test never does.
TEST(QtConfigurationWidgetBase, TakesAPlainWidgetForItsValue) {
    auto* value = new QLineEdit();
    auto row =
        std::make_unique<QtConfigurationWidgetBase>(std::string("Serial"), rowLook(), &lightThemeAtTenPixels(), value);
    auto widget = adopt(row->getShowable());
    EXPECT_EQ(row->hosted.data(), value);
    EXPECT_EQ(value->parentWidget(), widget.get());
}

} // namespace
