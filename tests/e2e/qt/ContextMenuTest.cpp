#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StudioDriving.h"
#include "StudioRun.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kWaitMs = 15000;

// Where in the explorer the user right-clicks.
enum class Spot { UnitRow, ProjectsHeader, EmptyArea };

struct MenuCase {
    Spot spot;
    std::string entry;
    const char* describe;
};

// The explorer's context menus whose entries open a window the user has to close first: the entry's handler is
// still running while that window is up, so the menu that called it must still be there when it returns.
class ContextMenuTest : public testing::Test {
protected:
    ContextMenuTest() {
        setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1);
        setenv("OSTREL_SIMULATED_UNITS", "1", 1);
        fs::create_directories(projects / "alpha" / "circuit");
        ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()),
                               ostrel_test::studioSettings({projects / "alpha"}));
    }

    // The widget under the spot and the point of it to press, in its own coordinates.
    static QWidget* target(QtTreeWidget& explorer, Spot spot, QPoint& at) {
        switch (spot) {
        case Spot::UnitRow: {
            QLabel* row = rowName(explorer, {"root", "devices", "SIM00001"});
            if (row != nullptr) {
                at = row->rect().center();
            }
            return row;
        }
        case Spot::ProjectsHeader: {
            TreeNode* node = explorer.findNodeById({"root", "projects"});
            auto* title =
                node != nullptr && node->graphics ? static_cast<QWidget*>(node->graphics->getShowable()) : nullptr;
            if (title != nullptr) {
                at = title->rect().center();
            }
            return title;
        }
        case Spot::EmptyArea: {
            // Below the last row: the stretch at the foot of the tree's content.
            QWidget* content = explorer.content;
            if (content != nullptr) {
                at = QPoint(content->width() / 2, content->height() - content->height() / 8);
            }
            return content;
        }
        }
        return nullptr;
    }

    // One round: a right click on the spot, a left click on the entry of the menu that pops up; the window the
    // entry opens is closed with Escape once it shows. Returns the title of that window, empty when none showed;
    // menuAlive tells whether the menu was still there while its entry's window was up.
    std::string chooseAndClose(QtUIBuilder& toolkit, const MenuCase& c, bool& menuAlive) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        QPoint at;
        QWidget* widget = nullptr;
        if (!QTest::qWaitFor([&] { return (widget = target(explorer, c.spot, at)) != nullptr && widget->isVisible(); },
                             kWaitMs)) {
            ADD_FAILURE() << c.describe << ": nothing to click";
            return {};
        }
        // The menu opens where the pointer is.
        if (!pointerTo(widget->mapToGlobal(at))) {
            ADD_FAILURE() << c.describe << ": the pointer did not get there";
            return {};
        }
        click(widget, Qt::RightButton, at);
        QMenu* menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = shown<QMenu>()) != nullptr; }, kWaitMs)) {
            ADD_FAILURE() << c.describe << ": no menu";
            return {};
        }
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().toStdString() == c.entry) {
                chosen = action;
            }
        }
        if (chosen == nullptr) {
            ADD_FAILURE() << c.describe << ": no " << c.entry << " in the menu";
            menu->hide();
            return {};
        }

        // The entry's window runs an event loop of its own until it closes: a watch on the loop closes it with
        // Escape, through the window system's path into the window, once it shows.
        std::string title;
        QPointer<QDialog> seen;
        QPointer<QMenu> menuGuard(menu);
        menuAlive = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || dialog->windowHandle() == nullptr ||
                !dialog->windowHandle()->isExposed()) {
                return;
            }
            if (seen != dialog) {
                seen = dialog;
                title = dialog->windowTitle().toStdString();
                menuAlive = !menuGuard.isNull();
            }
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        });
        watch.start(20);
        click(menu, Qt::LeftButton, menu->actionGeometry(chosen).center());
        // The entry has returned once its window has gone and the loop turns here again.
        if (!QTest::qWaitFor([&] { return !title.empty() && QApplication::activeModalWidget() == nullptr; }, kWaitMs)) {
            ADD_FAILURE() << c.describe << ": " << (title.empty() ? "no window opened" : "the window stayed open");
        }
        watch.stop();
        return title;
    }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir projects;
};

TEST_F(ContextMenuTest, EntriesThatOpenAWindowRunToTheirEndFiveTimesOver) {
    const std::vector<MenuCase> cases = {
        {Spot::UnitRow, "Info", "the unit's Info"},
        {Spot::EmptyArea, "Configuration", "Configuration on the empty area"},
        {Spot::ProjectsHeader, "Configuration", "Configuration on the Projects header"},
        {Spot::EmptyArea, "New Project", "New Project on the empty area"},
        {Spot::ProjectsHeader, "New Project", "New Project on the Projects header"},
        {Spot::EmptyArea, "Import Project", "Import Project on the empty area"},
        {Spot::ProjectsHeader, "Import Project", "Import Project on the Projects header"},
    };
    std::vector<std::vector<std::string>> titles(cases.size());
    std::vector<int> menusGoneMeanwhile(cases.size(), 0);
    const int code = runStudioUntil([&](Builder&, QtUIBuilder& toolkit) {
        if (!QTest::qWaitForWindowExposed(&toolkit.getMainWindow(), kWaitMs)) {
            ADD_FAILURE() << "the window did not come up";
        }
        for (int round = 0; round < 5 && !testing::Test::HasFailure(); ++round) {
            for (std::size_t i = 0; i < cases.size(); ++i) {
                bool menuAlive = false;
                titles[i].push_back(chooseAndClose(toolkit, cases[i], menuAlive));
                menusGoneMeanwhile[i] += menuAlive ? 0 : 1;
            }
        }
    });
    EXPECT_EQ(code, 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(titles[i].size(), 5u) << cases[i].describe;
        for (const std::string& title : titles[i]) {
            EXPECT_FALSE(title.empty()) << cases[i].describe << ": no window opened";
        }
        // The menu stays until its entry has returned, however long the entry's window is up.
        EXPECT_EQ(menusGoneMeanwhile[i], 0) << cases[i].describe << ": the menu went while its entry ran";
    }
    // The windows were closed, not confirmed: nothing was imported or made.
    EXPECT_EQ(std::distance(fs::directory_iterator(projects.path()), fs::directory_iterator()), 1);
}

} // namespace
