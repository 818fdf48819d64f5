/*
 * Checks a title label and an on/off switch, both kit objects whose Qt widgets are handed out
 * through getShowable() and owned by the test from then on. A typical test builds the object from
 * a set of attributes, adopts its frame or container, then reads styles, pixmaps and mouse events
 * on the inner widgets. The two treat the mouse differently: the title lets presses through to the
 * widget beneath, the switch keeps them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "LightThemeManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtIconAsset.h"
#include "widgets/qt/widgets/QtCheckWidget.h"
#include "widgets/qt/widgets/QtTitleWidget.h"

namespace {

using ostrel_test::adopt;
using ostrel_test::lightTheme;

// Counts presses and releases that reach the watched widget.
class Presses : public QObject {
public:
    int events = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // A double click's second press arrives as MouseButtonDblClick, not as MouseButtonPress,
        // so it is counted too.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) {
            ++events;
        }
        // False lets the watched widget go on to handle the event itself.
        return false;
    }
};

// Returned as a QImage because that type compares by pixel content. The name must be that of a
// QtIconAsset in the theme.
QImage titlePictureOf(const std::string& icon) {
    return dynamic_cast<QtIconAsset*>(lightTheme().getIcon(icon))->getPixmap()->toImage();
}

TEST(QtTitleWidget, IsAStyledLabelInAFrameOfItsAttributes) {
    // Sizes in pixels at 10 pixels a layout unit; -1 for a size left free.
    struct Case {
        std::string text;
        float width, height;
        int alignment;
        Qt::Alignment flags;
        int fixedWidth, fixedHeight;
    };
    for (const Case& c : std::vector<Case>{{"Sample rate", 12.0f, 3.5f, 0, Qt::AlignLeft, 120, 35},
                                           {"", -1.0f, 0.0f, 1, Qt::AlignRight, -1, -1},
                                           {"µs", 0.0f, -1.0f, 7, Qt::AlignCenter, -1, -1}}) {
        SCOPED_TRACE(c.text);
        auto look = std::make_unique<WidgetAttributes>();
        look->foregroundColor = "text";
        look->fieldColor = "bar_background";
        look->backgroundColor = "button";
        look->errorColor = "button_critical";
        look->font = "title_small";
        look->width = c.width;
        look->height = c.height;
        look->paddingTop = 1.0f;
        look->paddingLeft = 2.0f;
        look->paddingBottom = 0.5f;
        look->paddingRight = 0.0f;
        look->alignment = c.alignment;
        // look is moved in and empty from here on, so the checks read c. At 10 pixels a unit, 12.0
        // wide and 3.5 high become 120 and 35.
        QtTitleWidget title(c.text, std::move(look), &ostrel_test::lightThemeAtTenPixels());
        auto frame = adopt(title.getShowable());

        ASSERT_EQ(frame.get(), title.frame.data());
        EXPECT_EQ(frame->parent(), nullptr);
        // The frame takes backgroundColor ("button"), while the label further down uses fieldColor
        // behind its text in foregroundColor.
        EXPECT_EQ(frame->styleSheet().toStdString(), "background:#2687fb; border: 0px;");
        EXPECT_EQ(frame->cursor().shape(), Qt::ArrowCursor);
        // QMargins takes left, top, right, bottom: paddings of 2, 1, 0 and 0.5 units become 20,
        // 10, 0 and 5 pixels.
        EXPECT_EQ(frame->layout()->contentsMargins(), QMargins(20, 10, 0, 5));
        EXPECT_EQ(frame->layout()->spacing(), 0);

        ASSERT_EQ(frame->layout()->count(), 2);
        EXPECT_EQ(frame->layout()->itemAt(0)->widget(), title.label.data());
        EXPECT_EQ(title.label->text().toStdString(), c.text);
        EXPECT_EQ(title.label->alignment(), c.flags);
        EXPECT_EQ(title.label->font().weight(), 700);
        EXPECT_EQ(title.label->styleSheet().toStdString(),
                  "background:#DADADA; color:#4C4C4C; border-radius:5.000000px;");
        // Only sizes above 0 are fixed.
        EXPECT_EQ(title.label->maximumWidth(), c.fixedWidth >= 0 ? c.fixedWidth : QWIDGETSIZE_MAX);
        // QWIDGETSIZE_MAX is the limit Qt gives a widget that was never restricted, so it marks a
        // size left free.
        EXPECT_EQ(title.label->maximumHeight(), c.fixedHeight >= 0 ? c.fixedHeight : QWIDGETSIZE_MAX);

        EXPECT_EQ(frame->layout()->itemAt(1)->widget(), title.errorLabel.data());
        EXPECT_EQ(title.errorLabel->text(), "");
        EXPECT_EQ(title.errorLabel->font().weight(), 900);
        EXPECT_EQ(title.errorLabel->styleSheet().toStdString(), "background:#2687fb; color:#FF2020;");

        title.setText("1 kHz");
        EXPECT_EQ(title.label->text(), "1 kHz");
    }
}

TEST(QtTitleWidget, LeavesTheMouseToTheWidgetsBeneath) {
    QtTitleWidget title("Trigger", std::make_unique<WidgetAttributes>(), &lightTheme());
    auto frame = adopt(title.getShowable());
    Presses beneath;
    // The filter sits on the frame, so it sees only what the label lets through: two clicks of one
    // press and one release each make 4.
    frame->installEventFilter(&beneath);
    QTest::mouseClick(title.label, Qt::LeftButton);
    QTest::mouseClick(title.label, Qt::RightButton);
    EXPECT_EQ(beneath.events, 4);
}

TEST(QtCheckWidget, TogglesOnEachLeftPressAndTellsItsOwner) {
    QtCheckWidget check(std::make_unique<WidgetAttributes>(), &lightTheme());
    auto container = adopt(check.getShowable());
    QLabel* face = check.switchButton->label;
    EXPECT_EQ(face->parentWidget(), container.get());
    EXPECT_FALSE(check.isOn);
    EXPECT_EQ(check.switchButton->getIcon(), "switch_off");
    EXPECT_EQ(face->pixmap().toImage(), titlePictureOf("switch_off"));

    std::vector<bool> seen;
    // Reads isOn at the time of the call, so seen proves that the state flips before the owner is
    // told.
    check.changeCallback = [&] { seen.push_back(check.isOn); };

    // On the press, before the release.
    QTest::mousePress(face, Qt::LeftButton);
    EXPECT_TRUE(check.isOn);
    EXPECT_EQ(face->pixmap().toImage(), titlePictureOf("switch_on"));
    EXPECT_EQ(seen, std::vector<bool>{true});
    QTest::mouseRelease(face, Qt::LeftButton);
    EXPECT_TRUE(check.isOn);

    // A double click presses twice: it ends where it started, and the owner hears both.
    QTest::mousePress(face, Qt::LeftButton);
    QTest::mouseRelease(face, Qt::LeftButton);
    // On a widget this sends the double-click event alone, so the first press and both releases
    // are sent by hand. Starting from on, the two presses give off, then on.
    QTest::mouseDClick(face, Qt::LeftButton);
    QTest::mouseRelease(face, Qt::LeftButton);
    EXPECT_TRUE(check.isOn);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(check.switchButton->getIcon(), "switch_on");

    // The right button changes nothing, and does not get past the switch.
    Presses beneath;
    container->installEventFilter(&beneath);
    QTest::mouseClick(face, Qt::RightButton);
    EXPECT_TRUE(check.isOn);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(beneath.events, 0);
}

TEST(QtCheckWidget, SetShowsTheStateWithoutTheCallback) {
    QtCheckWidget check(std::make_unique<WidgetAttributes>(), &lightTheme());
    auto container = adopt(check.getShowable());
    int calls = 0;
    check.changeCallback = [&calls] { ++calls; };
    // Repeats and changes both occur, so setting the state it already has is covered as well.
    for (bool on : {true, true, false, false, true}) {
        SCOPED_TRACE(on);
        check.set(on);
        EXPECT_EQ(check.isOn, on);
        EXPECT_EQ(check.switchButton->getIcon(), on ? "switch_on" : "switch_off");
        EXPECT_EQ(check.switchButton->label->pixmap().toImage(), titlePictureOf(on ? "switch_on" : "switch_off"));
    }
    EXPECT_EQ(calls, 0);

    // Toggling goes on from the state set.
    QTest::mouseClick(check.switchButton->label, Qt::LeftButton);
    EXPECT_FALSE(check.isOn);
    EXPECT_EQ(calls, 1);
}

TEST(QtCheckWidget, LooksTheSameWhateverItsAttributes) {
    auto odd = std::make_unique<WidgetAttributes>();
    odd->foregroundColor = "error";
    odd->fieldColor = "button";
    odd->backgroundColor = "button_critical";
    odd->font = "title";
    odd->width = 20.0f;
    odd->height = 10.0f;
    odd->paddingTop = odd->paddingLeft = odd->paddingBottom = odd->paddingRight = 3.0f;
    odd->alignment = 0;
    QtCheckWidget plain(std::make_unique<WidgetAttributes>(), &lightTheme());
    QtCheckWidget styled(std::move(odd), &lightTheme());
    auto plainContainer = adopt(plain.getShowable());
    auto styledContainer = adopt(styled.getShowable());
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        plain.set(on);
        styled.set(on);
        // The containers are never shown, so adjustSize() gives each the size its contents ask
        // for; a difference in size would also make the images differ.
        plainContainer->adjustSize();
        styledContainer->adjustSize();
        const QImage a = plainContainer->grab().toImage();
        const QImage b = styledContainer->grab().toImage();
        // Two null images would compare equal, so an empty grab is ruled out first.
        EXPECT_FALSE(a.isNull());
        EXPECT_EQ(a, b);
    }
}

TEST(QtCheckWidget, HandsOutNothingOnceItsContainerIsGone) {
    QtCheckWidget check(std::make_unique<WidgetAttributes>(), &lightTheme());
    // Deletes the container as a Qt parent would, and its label with it, while the kit object
    // lives on.
    delete static_cast<QWidget*>(check.getShowable());
    EXPECT_EQ(check.getShowable(), nullptr);
    check.set(true); // the button no longer has a label to show it on
    // The state lives in the kit objects, not in the label, so it still changes.
    EXPECT_TRUE(check.isOn);
    EXPECT_EQ(check.switchButton->getIcon(), "switch_on");
    EXPECT_EQ(check.switchButton->getShowable(), nullptr);
}

} // namespace
