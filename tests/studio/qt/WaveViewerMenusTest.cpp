// Include before any Qt header (see LogFixture.h).
#include "waveviewer/qt/LogFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "studio/qt/QtUIBuilder.h"
#include "tabs/qt/log/QtLogTab.h"
#include "waveviewer/qt/lanes/WaveLane.h"
#include "widgets/theme/AssetsLoader.h"

namespace {

// Checks with real right clicks that one spot in a log's viewer opens one menu, and that it is the
// menu meant for that spot. The fixture builds the log tab, shows its root widget as a window and
// waits until the waves are ready, since the lanes are looked up after that. Each case then finds
// its widget, clicks it, waits for a menu and compares the first entry. Open menus are found among
// the application's top-level widgets, so the count covers a menu opened by any part of the
// program. They must be closed between cases, or the next count would include them.
std::vector<QMenu*> shownMenus() {
    std::vector<QMenu*> menus;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && menu->isVisible()) {
            menus.push_back(menu);
        }
    }
    return menus;
}

// Separators are actions too, so they take a place in the list.
std::vector<std::string> entries(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) {
        texts.push_back(action->text().toStdString());
    }
    return texts;
}

// A log in the viewer tab the studio's builder makes, shown in a window of its own, with the builder's real menus.
class WaveViewerMenusTest : public testing::Test {
protected:
    void SetUp() override {
        auto log = std::shared_ptr<Log>(waveviewer_test::makeLog(2, 200, 0.01));
        tab = builder.createResourceTab(nullptr, std::make_unique<ResourceDTO>(log), resource_kind::LOG);
        logTab = dynamic_cast<QtLogTab*>(tab.get());
        ASSERT_NE(logTab, nullptr);
        root = static_cast<QWidget*>(tab->getShowable());
        tab->loaded();
        root->resize(1000, 500);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
        // The waves are made in the background.
        ASSERT_TRUE(QTest::qWaitFor([this] { return logTab->isReady(); }, 30000));
        // The test takes lane 1 by index, so both lanes must exist before it runs.
        ASSERT_EQ(logTab->viewer->waveLanes.size(), 2u);
    }

    void TearDown() override {
        closeMenus();
        tab.reset();
    }

    // An expectation rather than an assertion, so that TearDown still destroys the tab when a menu
    // stays open.
    static void closeMenus() {
        for (QMenu* menu : shownMenus()) {
            menu->close();
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return shownMenus().empty(); }));
    }

    // A right click as the window system gives it: the pointer goes there, the press and release go to the window,
    // and the toolkit adds the context-menu request it makes of a right press.
    void rightClick(QWidget* widget, QPoint local) {
        const QPoint global = widget->mapToGlobal(local);
        QCursor::setPos(global);
        // Waiting for the pointer to arrive means that code asking QCursor for the position during
        // the click gets the clicked point.
        ASSERT_TRUE(QTest::qWaitFor([global] { return QCursor::pos() == global; }));
        QWindow* window = root->windowHandle();
        // The events go to the window, so the point is needed in root's coordinates: local (50,
        // 10) in a widget placed at (0, 250) becomes (50, 260).
        const QPoint at = root->mapFromGlobal(global);
        QTest::mouseMove(window, at);
        QTest::mousePress(window, Qt::RightButton, {}, at);
        QTest::mouseRelease(window, Qt::RightButton, {}, at);
        QApplication::processEvents();
    }

    AssetsLoader loader{"light"};
    std::string argument = "studio";
    char* argv[2] = {argument.data(), nullptr};
    // Declared after loader and argv, which it is built from, and before tab, so it outlives the
    // tab it makes.
    QtUIBuilder builder{1, argv, loader};
    std::unique_ptr<ResourceTab> tab;
    // Points to the object tab owns, so it is not valid after TearDown.
    QtLogTab* logTab = nullptr;
    QWidget* root = nullptr;
};

TEST_F(WaveViewerMenusTest, ARightClickOpensOneMenuThatOfWhatIsUnderThePointer) {
    struct Case {
        std::string where;
        std::function<QWidget*()> widget;
        std::function<QPoint(QWidget*)> spot;
        std::string firstEntry;
    };
    wave_viewer::WaveLane& lane = *logTab->viewer->waveLanes.at(1);
    const auto centre = [](QWidget* widget) { return widget->rect().center(); };
    // The panel is clicked two pixels above its button row, so with the row at y = 40 the click
    // lands at y = 38, on the panel and not on a button.
    const std::vector<Case> cases{
        {"the lane's panel", [&] { return static_cast<QWidget*>(lane.control.panel); },
         [&](QWidget* panel) { return QPoint(panel->width() / 2, lane.control.buttonRow->y() - 2); }, "Edit"},
        {"the lane's name", [&] { return static_cast<QWidget*>(lane.control.nameLabel); }, centre, "Edit"},
        {"the lane's wave", [&] { return lane.view->viewport(); }, centre, "Show/Hide"},
        {"the viewer below the lanes", [&] { return logTab->viewer->trailingWidget.data(); }, centre, "Show/Hide"},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.where);
        QWidget* target = tried.widget();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        // An assertion failing inside rightClick returns only from that helper; this wrapper ends
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(rightClick(target, tried.spot(target)));
        ASSERT_TRUE(QTest::qWaitFor([] { return !shownMenus().empty(); })) << "no menu";
        // Whatever else would open does so within the same turns of the event loop.
        QApplication::processEvents();
        const std::vector<QMenu*> menus = shownMenus();
        ASSERT_EQ(menus.size(), 1u);
        ASSERT_FALSE(menus.front()->actions().isEmpty());
        EXPECT_EQ(entries(*menus.front()).front(), tried.firstEntry);
        closeMenus();
    }
}

} // namespace
