#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CircuitDriving.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/tree/TreeNode.h"

// Another program (a version control checkout, a sync tool) takes circuits away, puts them back and renames them while
// the studio runs. The explorer lists every kind folder's rows in name order, as it does at start-up, whatever order
// the files come and go in; and a double click on a row opens the circuit that row names.

namespace explorer_name_order {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 30000;

class ExplorerNameOrderTest : public testing::Test {
protected:
    ExplorerNameOrderTest() { setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1); }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir place;
};

const std::vector<std::string> kCircuitFolder{"root", "projects", "alpha", "circuit"};

// The names of the circuit rows, top to bottom: by where their labels stand on screen (`onScreen`), or by their
// places in the folder's column, which the screen shows once laid out.
std::vector<std::string> shownOrder(QtTreeWidget& explorer, bool onScreen = false) {
    TreeNode* folder = explorer.findNodeById(kCircuitFolder);
    if (folder == nullptr || !folder->childrenLayout) {
        return {};
    }
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& child : folder->children) {
        std::vector<std::string> path = kCircuitFolder;
        path.push_back(child->id);
        QLabel* name = rowName(explorer, path);
        if (name != nullptr && name->isVisible()) {
            const int place = onScreen ? name->mapToGlobal(name->rect().center()).y()
                                       : folder->childrenLayout->indexOf(child->widget);
            rows.emplace_back(place, name->text().toStdString());
        }
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> names;
    for (const auto& [place, name] : rows) {
        names.push_back(name);
    }
    return names;
}

// A double click where the user saw a row, on screen; the circuit whose tab shows then, once it takes edits. The row
// expected there is waited for a while: the explorer lays its rows out on the event loop's turns.
std::string openWithDoubleClick(Builder& builder, QMainWindow& window, QPoint global, QLabel* expected) {
    static_cast<void>(QTest::qWaitFor([&] { return QApplication::widgetAt(global) == expected; }, kTimeoutMs));
    if (!pointerTo(global)) {
        return "(the pointer did not get there)";
    }
    const std::vector<std::string> before = builder.getNavigationService().getCurrentPath();
    const QPoint at = window.mapFromGlobal(global);
    QTest::mouseMove(window.windowHandle(), at);
    QApplication::processEvents();
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
    std::string opened;
    const bool open = QTest::qWaitFor(
        [&] {
            const std::vector<std::string>& current = builder.getNavigationService().getCurrentPath();
            if (current != before && current.size() == 4 && circuitTakingEdits(builder, current) != nullptr) {
                opened = current[3];
            }
            return !opened.empty();
        },
        kTimeoutMs);
    if (!open && before.size() == 4) {
        return before[3]; // the circuit shown before: the double click opened it again, or nothing
    }
    return open ? opened : "(nothing opened)";
}

TEST_F(ExplorerNameOrderTest, CircuitsThatComeBackOrAreRenamedOnDiskAreListedInNameOrderAndOpenFromTheirRows) {
    const fs::path alpha = place / "alpha";
    const fs::path circuits = alpha / "circuit";
    for (const char* name : {"amp", "filter", "main"}) {
        ostrel_test::writeFile(circuits / (std::string(name) + ".yml"),
                               std::string(name) == "main" ? kGroundedResistorCircuit : kEmptyCircuit);
    }
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()), ostrel_test::studioSettings({alpha}));
    const fs::path aside = place / "aside";
    fs::create_directories(aside);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> order;
        // The row double clicked, and the circuit it opens.
        const char* clicked;
    };
    const std::vector<Step> steps = {
        {"taken away", [&] { fs::rename(circuits / "amp.yml", aside / "amp.yml"); }, {"filter", "main"}, "filter"},
        {"put back", [&] { fs::rename(aside / "amp.yml", circuits / "amp.yml"); }, {"amp", "filter", "main"}, "amp"},
        {"renamed",
         [&] { fs::rename(circuits / "filter.yml", circuits / "bias.yml"); },
         {"amp", "bias", "main"},
         "bias"},
        {"renamed past main",
         [&] { fs::rename(circuits / "amp.yml", circuits / "zeta.yml"); },
         {"bias", "main", "zeta"},
         "zeta"},
    };
    std::vector<std::string> orders;
    std::vector<std::string> opened;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, kCircuitFolder, "main"));
        ASSERT_EQ(shownOrder(explorer), (std::vector<std::string>{"amp", "filter", "main"}));
        // Where the user sees the circuit rows, top to bottom, once the explorer is laid out.
        std::vector<QPoint> places;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                places.clear();
                for (const char* name : {"amp", "filter", "main"}) {
                    std::vector<std::string> row = kCircuitFolder;
                    row.push_back(name);
                    QLabel* label = rowName(explorer, row);
                    places.push_back(label->mapToGlobal(label->rect().center()));
                    if (QApplication::widgetAt(places.back()) != label) {
                        return false;
                    }
                }
                return true;
            },
            kTimeoutMs));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            std::vector<std::string> row = kCircuitFolder;
            row.push_back(step.clicked);
            // Listed once the explorer's look at the folder has found the change, and laid out.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const std::vector<std::string> listed = shownOrder(explorer);
                    return listed.size() == step.order.size() && rowName(explorer, row) != nullptr &&
                           shownOrder(explorer, true) == listed;
                },
                kTimeoutMs));
            const std::vector<std::string> order = shownOrder(explorer);
            std::string text;
            for (const std::string& name : order) {
                text += name + " ";
            }
            orders.push_back(text);
            keepPicture(window, std::string("explorer-order-") + step.what);
            QLabel* label = rowName(explorer, row);
            ASSERT_NE(label, nullptr);
            // Where its row stands in name order: the place the row there had at start-up.
            const auto place = std::find(step.order.begin(), step.order.end(), std::string(step.clicked));
            ASSERT_NE(place, step.order.end());
            opened.push_back(openWithDoubleClick(builder, window,
                                                 places[static_cast<std::size_t>(place - step.order.begin())], label));
        }
    });

    EXPECT_EQ(code, 0);
    ASSERT_EQ(orders.size(), steps.size());
    ASSERT_EQ(opened.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string expected;
        for (const std::string& name : steps[i].order) {
            expected += name + " ";
        }
        EXPECT_EQ(orders[i], expected) << steps[i].what;
        EXPECT_EQ(opened[i], steps[i].clicked) << steps[i].what;
    }
}

} // namespace explorer_name_order
