/*
 * Checks an icon button built on a label: how it looks and is sized, which icon it shows, and what
 * it does with mouse events. Look and size are read back from the label after building the button
 * with chosen attributes. For events the button sits in a parent whose event filter counts what
 * gets past it, so a test can tell a consumed event from one that merely ran no callback.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "MouseEventCount.h"
#include "support/LogCapture.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/assets/QtIconAsset.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

namespace {

using ostrel_test::adopt;
using ostrel_test::lightTheme;

// Returns an image because QPixmap has no equality operator, while QImage compares by content. The
// name must resolve to a QtIconAsset, since the cast result is used unchecked.
QImage pictureOf(const std::string& icon) {
    return dynamic_cast<QtIconAsset*>(lightTheme().getIcon(icon))->getPixmap()->toImage();
}

// A drag step over the label, as the window system sends it while the left button is held.
void dragOver(QWidget* widget) {
    // A move has no button of its own, hence NoButton; the held one goes into the set of pressed
    // buttons. sendEvent delivers before it returns, so the event can live on the stack.
    QMouseEvent drag(QEvent::MouseMove, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &drag);
}

// A button in a parent, the parent counting what the button lets through.
struct Hosted {
    // Making the label a child of parent is what lets an ignored mouse event climb there, where
    // the filter counts it.
    explicit Hosted(std::unique_ptr<WidgetAttributes> look = std::make_unique<WidgetAttributes>())
        : button("ok", std::move(look), &lightTheme()) {
        static_cast<QWidget*>(button.getShowable())->setParent(&parent);
        parent.installEventFilter(&passed);
    }
    // Declared before the button, so it is destroyed after it, and takes the label along as its
    // child.
    QWidget parent;
    QtIconButtonWidget button;
    // What got past the button to its parent.
    ostrel_test::MouseEventCount passed;
};

TEST(QtIconButtonWidget, ShowsItsIconInAPaddedRoundedCentredLabel) {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->backgroundColor = "bar_background";
    look->fieldColor = "error"; // a button has no face: this is not used
    // Four different paddings, so swapped sides would show: at 10 pixels a unit they become top
    // 10, left 5, bottom 0 and right 20.
    look->paddingTop = 1.0f;
    look->paddingLeft = 0.5f;
    look->paddingBottom = 0.0f;
    look->paddingRight = 2.0f;
    look->alignment = 0; // an icon is centred whatever this says
    // At 10 pixels a layout unit.
    QtIconButtonWidget button("ok", std::move(look), &ostrel_test::lightThemeAtTenPixels());
    auto label = adopt(button.getShowable());

    ASSERT_EQ(label.get(), button.label.data());
    EXPECT_EQ(label->parent(), nullptr);
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(button.getIcon(), "ok");
    EXPECT_EQ(button.label->pixmap().toImage(), pictureOf("ok"));
    EXPECT_EQ(button.label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(label->hasMouseTracking()); // moves are reported only while a button is held
    // Compared as one string, so the order of the properties and the six decimals count too. The
    // zero padding is written out, not dropped.
    EXPECT_EQ(label->styleSheet().toStdString(),
              "background:#DADADA; color:#4C4C4C; border-radius:5.000000px; padding-right: 20.000000px; padding-left: "
              "5.000000px; padding-top: 10.000000px; padding-bottom: 0.000000px;");
    // Sized to the picture and its padding.
    const QSize picture = button.label->pixmap().size();
    // 25 is the left 5 plus the right 20, and the 10 below is the top 10 plus the bottom 0. These
    // are lower bounds, as the label may ask for more.
    EXPECT_GE(label->width(), picture.width() + 25);
    EXPECT_GE(label->height(), picture.height() + 10);
}

TEST(QtIconButtonWidget, FixesEverySizeFromZeroUpAndLeavesNegativeOnesFree) {
    // In pixels at 10 pixels a layout unit.
    struct Case {
        float width, height;
        int fixedWidth, fixedHeight; // -1: free
    };
    // Zero is a real fixed size, while anything below it, even -0.5, leaves that direction free.
    // Fractions are cut: 1.25 units are 12.5 pixels and give 12, and 0.75 gives 7.
    for (const Case& c : std::vector<Case>{{-1, -1, -1, -1},
                                           {0, 0, 0, 0},
                                           {3, 2.5f, 30, 25},
                                           {-1, 0, -1, 0},
                                           {4, -0.5f, 40, -1},
                                           {1.25f, 0.75f, 12, 7}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto look = std::make_unique<WidgetAttributes>();
        look->width = c.width;
        look->height = c.height;
        QtIconButtonWidget button("ok", std::move(look), &ostrel_test::lightThemeAtTenPixels());
        auto label = adopt(button.getShowable());
        // A fixed size shows as equal minimum and maximum. A free one keeps Qt's defaults, 0 and
        // QWIDGETSIZE_MAX.
        EXPECT_EQ(label->minimumWidth(), c.fixedWidth < 0 ? 0 : c.fixedWidth);
        EXPECT_EQ(label->maximumWidth(), c.fixedWidth < 0 ? QWIDGETSIZE_MAX : c.fixedWidth);
        EXPECT_EQ(label->minimumHeight(), c.fixedHeight < 0 ? 0 : c.fixedHeight);
        EXPECT_EQ(label->maximumHeight(), c.fixedHeight < 0 ? QWIDGETSIZE_MAX : c.fixedHeight);
    }
}

TEST(QtIconButtonWidget, KeepsTheAskedNameWhileTheThemeStandsInForAMissingIcon) {
    QtIconButtonWidget button("", std::make_unique<WidgetAttributes>(), &lightTheme());
    auto label = adopt(button.getShowable());
    struct Case {
        std::string asked;
        std::string shown;
    };
    // All rows use the same button, so their order matters. The missing icon comes after
    // "switch_on" to show that the old picture is replaced, and "nok" shows that a later valid
    // name still works.
    for (const Case& c : std::vector<Case>{
             {"", "blue_dot"}, {"switch_on", "switch_on"}, {"no such icon", "blue_dot"}, {"nok", "nok"}}) {
        SCOPED_TRACE(c.asked);
        // The empty name was already given to the constructor, so the first row checks the state
        // right after construction.
        if (!c.asked.empty()) {
            button.setIcon(c.asked);
        }
        EXPECT_EQ(button.getIcon(), c.asked);
        EXPECT_EQ(button.label->pixmap().toImage(), pictureOf(c.shown));
    }
}

TEST(QtIconButtonWidget, ActsOnEachPressAndConsumesItsEventsWithOrWithoutCallbacks) {
    Hosted hosted;
    QLabel* label = hosted.button.label;

    // Nothing set yet: presses, releases and drags are still the button's.
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseClick(label, Qt::RightButton);
    dragOver(label);
    // A plain QtMouseEventsFilter lets an event with an empty callback through; the button does
    // not.
    EXPECT_EQ(hosted.passed.events, 0);

    std::vector<std::string> calls;
    hosted.button.SetLeftPressCallback([&calls] { calls.push_back("left press"); });
    hosted.button.SetLeftReleaseCallback([&calls] { calls.push_back("left release"); });
    hosted.button.SetRightPressCallback([&calls] { calls.push_back("right press"); });
    hosted.button.SetRightReleaseCallback([&calls] { calls.push_back("right release"); });
    hosted.button.SetMouseMoveCallback([&calls] { calls.push_back("move"); });

    // The press acts before the release; a double click as the window system delivers it presses twice.
    QTest::mousePress(label, Qt::LeftButton);
    // Checked before any release is sent, so the call can only come from the press.
    EXPECT_EQ(calls, std::vector<std::string>{"left press"});
    dragOver(label);
    QTest::mouseRelease(label, Qt::LeftButton);
    QTest::mouseDClick(label, Qt::LeftButton);
    QTest::mouseRelease(label, Qt::LeftButton);
    QTest::mouseClick(label, Qt::RightButton);
    // The double click adds one "left press" of its own, and the release after it gives the second
    // "left release".
    EXPECT_EQ(calls, (std::vector<std::string>{"left press", "move", "left release", "left press", "left release",
                                               "right press", "right release"}));
    EXPECT_EQ(hosted.passed.events, 0);

    // The middle button is not the button's.
    calls.clear();
    QTest::mouseClick(label, Qt::MiddleButton);
    EXPECT_TRUE(calls.empty());
    // The middle press and the middle release, both passed on to the parent.
    EXPECT_EQ(hosted.passed.events, 2);

    // An empty function removes a callback; the press is consumed all the same.
    hosted.button.SetLeftPressCallback({});
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_TRUE(calls.empty());
    // Still the 2 from the middle button, so the left press without a callback did not get
    // through.
    EXPECT_EQ(hosted.passed.events, 2);
}

TEST(QtIconButtonWidget, ADisabledButtonConsumesAndLogsButRunsNothingAndLooksTheSame) {
    Hosted hosted;
    QLabel* label = hosted.button.label;
    const QString style = label->styleSheet();
    int runs = 0;
    hosted.button.SetLeftPressCallback([&runs] { ++runs; });
    hosted.button.SetLeftReleaseCallback([&runs] { ++runs; });
    hosted.button.SetRightPressCallback([&runs] { ++runs; });
    hosted.button.SetRightReleaseCallback([&runs] { ++runs; });
    hosted.button.SetMouseMoveCallback([&runs] { ++runs; });

    // Disabled twice on purpose: the single enable() further down must be enough, so the calls are
    // not counted against each other.
    hosted.button.disable();
    hosted.button.disable();
    EXPECT_FALSE(hosted.button.enabled);
    EXPECT_EQ(label->styleSheet(), style);
    {
        ostrel_test::LogCapture log;
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::mouseClick(label, Qt::RightButton);
        dragOver(label);
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(hosted.passed.events, 0);
        // One line for each kind of event sent above. They show that the events reached the button
        // and were held back there, not lost on the way.
        for (const char* line : {"Left button pressed.", "Left button released.", "Right button pressed.",
                                 "Right button released.", "Mouse moved."}) {
            EXPECT_TRUE(log.contains(line)) << line;
        }
    }

    hosted.button.enable();
    EXPECT_EQ(label->styleSheet(), style);
    QTest::mouseClick(label, Qt::LeftButton);
    // One left click runs two callbacks, press and release. The count started from 0, so nothing
    // from the disabled phase was saved up and run later.
    EXPECT_EQ(runs, 2);
}

} // namespace
