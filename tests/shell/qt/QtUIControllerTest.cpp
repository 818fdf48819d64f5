/*
 * Checks how the main window and the tab layout swap the one widget they show. Both keep a column
 * layout with a single entry and a guarded pointer to the current widget; showing another hides
 * the old one without deleting it, and showing the same one again must not add a second entry. A
 * widget once shown belongs to the window or the layout, so a test clears its own pointer where
 * that owner is to delete it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

#include "shell/qt/QtUIController.h"
#include "shell/qt/QtUITabLayout.h"
#include "ui/tabs/TabBase.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

// The controller needs a QApplication, which has to exist before these tests run; the cast takes
// the global instance to be one.
QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// A showable over one label that the test keeps watching.
class LabelShowable : public TabBase {
public:
    explicit LabelShowable(const char* text) : label(new QLabel(text)) {}
    // The guarded pointer is null once Qt has deleted the label or a test has cleared it, and
    // deleting null does nothing, so no label is deleted twice.
    ~LabelShowable() override { delete label.data(); }
    // The cast to QWidget comes before the conversion to void*, because showables are read back
    // from void* as QWidget.
    void* getShowable() override { return static_cast<QWidget*>(label); }
    QPointer<QLabel> label;
};

int occurrences(QLayout* layout, QWidget* widget) {
    int count = 0;
    for (int i = 0; i < layout->count(); ++i) {
        count += layout->itemAt(i)->widget() == widget ? 1 : 0;
    }
    return count;
}

TEST(QtUIControllerTest, ShowsStartingUntilTheMainLayoutReplacesIt) {
    QMainWindow window;
    QtUIController controller(application(), window);
    QWidget* central = window.centralWidget();
    ASSERT_NE(central, nullptr);
    EXPECT_EQ(central->layout(), controller.column);
    auto* starting = qobject_cast<QLabel*>(controller.current.data());
    ASSERT_NE(starting, nullptr);
    EXPECT_EQ(starting->text(), "Starting...");
    EXPECT_EQ(starting->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(starting->isVisible());

    // The same showable twice stays one visible entry; the label is kept, hidden, as a child of the window.
    auto main = std::make_unique<LabelShowable>("main");
    QLabel* mainLabel = main->label;
    controller.setShowable(main.get());
    controller.setShowable(main.get());
    EXPECT_EQ(occurrences(controller.column, mainLabel), 1);
    EXPECT_EQ(controller.column->count(), 1);
    EXPECT_TRUE(mainLabel->isVisible());
    EXPECT_FALSE(starting->isVisible());
    EXPECT_EQ(starting->parent(), central);
    main->label = nullptr; // the window owns it now
}

TEST(QtUIControllerTest, StartShowsTheWindowAndReturnsTheExitCode) {
    QMainWindow window;
    QtUIController controller(application(), window);
    bool shownDuringLoop = false;
    // The zero timer fires only once start runs the event loop, so it sees whether the window was
    // shown by then; its exit code 7 ends the loop and is what start returns.
    QTimer::singleShot(0, &window, [&] {
        shownDuringLoop = window.isVisible();
        QApplication::exit(7);
    });
    EXPECT_EQ(controller.start(), 7);
    EXPECT_TRUE(shownDuringLoop);
}

TEST(QtUITabLayoutTest, ShowsOneTabAtATimeAndKeepsTheOthersAlive) {
    QtUITabLayout layout;
    auto* area = static_cast<QWidget*>(layout.getShowable());
    auto* placeholder = qobject_cast<QLabel*>(layout.current.data());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->text(), "Tab Layout!");
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area));

    LabelShowable a("a");
    LabelShowable b("b");
    layout.setTab(a);
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_TRUE(a.label->isVisible());
    layout.setTab(b);
    ASSERT_FALSE(a.label.isNull());
    EXPECT_FALSE(a.label->isVisible());
    EXPECT_TRUE(b.label->isVisible());
    a.label->setText("kept");
    layout.setTab(a);
    EXPECT_TRUE(a.label->isVisible());
    EXPECT_EQ(a.label->text(), "kept");
    EXPECT_FALSE(b.label->isVisible());

    // The current tab again: still the one visible entry, and focused.
    a.label->setFocusPolicy(Qt::StrongFocus);
    layout.setTab(a);
    EXPECT_EQ(occurrences(layout.column, a.label), 1);
    EXPECT_EQ(layout.column->count(), 1);
    EXPECT_TRUE(a.label->isVisible());
    // A widget has focus only in the active window, and activation arrives through the event loop,
    // hence the wait.
    area->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.label->hasFocus(); }));
}

TEST(QtUITabLayoutTest, DestroyingTheLayoutDeletesEveryTabWidgetShownInIt) {
    QPointer<QLabel> shown;
    QPointer<QWidget> area;
    {
        QtUITabLayout layout;
        area = static_cast<QWidget*>(layout.getShowable());
        LabelShowable a("a");
        LabelShowable b("b");
        layout.setTab(a);
        // b replaces a, so the watched label is the hidden one, no longer the current widget, when
        // the layout goes.
        layout.setTab(b);
        shown = a.label;
        // The tab objects here do not own their widgets once shown.
        a.label = nullptr;
        b.label = nullptr;
    }
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(area.isNull());
}

} // namespace
