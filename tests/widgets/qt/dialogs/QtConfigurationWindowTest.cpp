/*
 * Drives the modal configuration window and its base through real mouse events: how they are
 * built, when Apply closes the window, and how an open one blocks the others. The path under test
 * runs from a left click on the Apply label to applyFunction, whose result decides whether the
 * window closes; with no function set it simply closes. Windows are shown and waited for before
 * they are clicked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <string>

#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/qt/dialogs/QtConfigurationWindow.h"
#include "widgets/qt/dialogs/QtSecondaryWindow.h"
#include "widgets/qt/layout/QtCenteredWidget.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

// Loads the colours and fonts by name before a window is built with the manager. The manager is a
// fixture member, so it outlives the windows local to the test bodies, which keep a pointer to it.
class QtConfigurationWindowTest : public testing::Test {
protected:
    void SetUp() override {
        manager.loadColor("background", "#FFFFFF");
        manager.loadColor("foreground", "#000000");
        manager.loadColor("error", "#EE0000");
        manager.loadColor("button", "#2687fb");
        manager.loadColor("button_text", "#FFFFFF");
        manager.loadColor("text", "#4C4C4C");
        manager.loadFont("normal", "Arial", 10, 400, false);
        manager.loadFont("button", "Arial", 10, 700, false);
        manager.loadFont("error", "Arial", 10, 900, false);
    }

    // Shows the window and waits until it is on screen.
    static void open(QWidget& window) {
        window.show();
        // A failed assertion here returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sends the click straight to the label widget, without passing through the window system.
    static void pressApply(QtConfigurationWindow& window) {
        QTest::mouseClick(window.applyButton->label, Qt::LeftButton);
    }

    QtAssetManager manager;
};

TEST_F(QtConfigurationWindowTest, IsAnApplicationModalFrameWithContentAboveACentredApply) {
    QtConfigurationWindow window("Device Info", &manager);
    EXPECT_EQ(window.windowTitle(), "Device Info");
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window.parent(), nullptr);
    EXPECT_TRUE(window.windowIcon().isNull());
    EXPECT_EQ(window.layout(), window.column);
    EXPECT_FALSE(window.applyFunction);
    EXPECT_EQ(window.manager, &manager);
    EXPECT_EQ(window.applyButton->label->text(), "Apply");
    EXPECT_EQ(window.contentLayout->parentWidget(), window.contentWidget.data());

    window.contentLayout->addWidget(new QLabel("Serial Number: SIM00001"));
    window.resize(600, 300);
    open(window);

    // Two rows: the content, then the button; each centred between stretches.
    ASSERT_EQ(window.column->count(), 2);
    auto* contentRow = qobject_cast<QtCenteredWidget*>(window.column->itemAt(0)->widget());
    auto* buttonRow = qobject_cast<QtCenteredWidget*>(window.column->itemAt(1)->widget());
    ASSERT_NE(contentRow, nullptr);
    ASSERT_NE(buttonRow, nullptr);
    EXPECT_EQ(contentRow->centered, window.contentWidget.data());
    EXPECT_EQ(buttonRow->centered, static_cast<QWidget*>(window.applyButton->getShowable()));
    EXPECT_LT(contentRow->geometry().bottom(), buttonRow->geometry().top());
    for (QWidget* centred : {contentRow->centered, buttonRow->centered}) {
        // The centred widget sits inside a row, so its position is mapped to window coordinates
        // before the centres are compared.
        const QRect inWindow(centred->mapTo(&window, QPoint(0, 0)), centred->size());
        // One pixel of slack, since an odd amount of spare width cannot be split evenly between
        // two stretches.
        EXPECT_LE(std::abs(inWindow.center().x() - window.rect().center().x()), 1);
    }
}

TEST_F(QtConfigurationWindowTest, ApplyWithoutAFunctionCloses) {
    QtConfigurationWindow window("Settings", &manager);
    open(window);
    pressApply(window);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QtConfigurationWindowTest, ApplyClosesOnlyWhenTheFunctionAccepts) {
    QtConfigurationWindow window("Settings", &manager);
    auto* entry = new QLineEdit;
    window.contentLayout->addWidget(entry);
    int calls = 0;
    // Accepts once the field holds text: an empty entry returns false and keeps the window open,
    // "token" returns true and closes it.
    window.applyFunction = [&calls, entry] {
        ++calls;
        return !entry->text().isEmpty();
    };
    open(window);

    pressApply(window);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(window.isVisible());
    pressApply(window); // asked again on every press
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(window.isVisible());

    entry->setText("token");
    pressApply(window);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QtConfigurationWindowTest, ClosingTheWindowRunsNoFunctionAndOnlyALeftPressApplies) {
    QtConfigurationWindow window("Settings", &manager);
    int calls = 0;
    window.applyFunction = [&calls] {
        ++calls;
        return true;
    };
    open(window);
    // A right press must leave the window open; calls is checked at the end, so it covers both
    // this press and the close.
    QTest::mouseClick(window.applyButton->label, Qt::RightButton);
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(calls, 0);
}

TEST_F(QtConfigurationWindowTest, AppliedDialogThatDeletesItselfOnCloseGoesCleanly) {
    // Allocated with new, as a widget that deletes itself on close must be; the QPointer turns
    // null when that happens.
    QPointer<QtConfigurationWindow> window = new QtConfigurationWindow("Create project", &manager);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->applyFunction = [] { return true; };
    open(*window);
    pressApply(*window);
    // Closing with WA_DeleteOnClose posts a deferred delete, so the object goes when that event is
    // delivered, not inside the click.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(QtConfigurationWindowTest, WhileOpenNoOtherWindowTakesInput) {
    QWidget behind;
    behind.resize(200, 100);
    int clicks = 0;
    // Counts presses that reach the widget and returns false, so each event still goes on to its
    // normal handling.
    struct ClickCounter : QObject {
        int* clicks;
        explicit ClickCounter(int* c) : clicks(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *clicks += event->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    } counter(&clicks);
    behind.installEventFilter(&counter);
    open(behind);
    // Clicks through the window system, where blocking happens.
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    // The baseline: this click does arrive, so an unchanged count while the dialog is open means
    // it was blocked.
    ASSERT_EQ(clicks, 1);

    QtConfigurationWindow window("Settings", &manager);
    open(window);
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks, 1);

    window.close();
    // The same click at the same place gets through again once the modal window has closed.
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks, 2);
}

TEST(QtSecondaryWindow, TakesItsTitleIconAndParent) {
    // Declared before the window so that it is destroyed after it; a parent that went first would
    // try to delete a child living on the stack.
    QWidget owner;
    QtSecondaryWindow window("About Ostrel Studio", ":resources/images/app.ico", &owner);
    EXPECT_EQ(window.windowTitle(), "About Ostrel Studio");
    EXPECT_EQ(window.parentWidget(), &owner);
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.layout(), window.column);
    EXPECT_EQ(window.column->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(window.column->spacing(), 0);
}

} // namespace
