#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "model/resources/BuildLayout.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/TempDir.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "tabs/qt/project/QtProjectTab.h"

// A Build makes the project's main circuit, named on the project's page and in the build's status line: not a
// sub-circuit named before it that one of its sheets shows, nor the first of many circuits beside the one marked
// `is_main`.

namespace top_circuit_build {

namespace fs = std::filesystem;
using namespace studio_test;

std::string part(const std::string& type, const std::string& name, int x, int y, const std::string& extra = "") {
    return "  - type_: " + type + "\n    x: " + std::to_string(x) + "\n    y: " + std::to_string(y) +
           "\n    attributes:\n      orient: 1.000000+0.000000j\n      Name: " + name + "\n" + extra;
}

// A circuit that passes its checks: a resistor between two grounds.
std::string groundedResistor(const std::string& resistor, bool marked, const std::string& more = "") {
    return std::string("is_main: ") + (marked ? "true" : "false") + "\nwidgets:\n" + part("Resistor", resistor, 10, 0) +
           part("Ground", resistor + "_G1", 0, 5) + part("Ground", resistor + "_G2", 20, 5) + more;
}

// The names of the components of the netlist the last build sent.
std::set<std::string> netlistComponents(const fs::path& project) {
    std::set<std::string> names;
    if (!fs::exists(build_layout::netlistPath(project.string()))) {
        return names; // nothing was sent
    }
    const YAML::Node netlist = YAML::LoadFile(build_layout::netlistPath(project.string()));
    for (const auto& component : netlist["components"]) {
        names.insert(component.first.as<std::string>());
    }
    return names;
}

// How the status line begins once the main circuit is built.
constexpr const char* kMainBuilt = "Build finished correctly (elapsed: ";

class TopCircuitBuildTest : public BuildingStudioTest {
protected:
    static std::string textOf(QtTextButtonWidget& value) { return value.label->text().toStdString(); }
    // The circuit the page's top circuit row shows: the one its choice shows, else the one it names.
    static std::string shownTop(QtProjectTab& page) {
        QComboBox* choice = page.topCircuitSelector->comboBox;
        return choice->isVisible() ? choice->currentText().toStdString() : textOf(*page.topCircuitValue);
    }

    // Opens the project's page, waits for it to name the circuit a Build makes, pictures it, builds and pictures the
    // page again. Gives the status line the build ended with.
    std::string buildShown(Builder& builder, QtUIBuilder& toolkit, const std::string& picture,
                           const std::string& top = "main") {
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        EXPECT_NE(tab, nullptr) << "the project's page did not show";
        if (tab == nullptr) {
            return {};
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownTop(*tab) == top; }, kBuildTimeoutMs))
            << "the page names " << shownTop(*tab);
        keepPicture(*static_cast<QWidget*>(tab->getShowable()), picture + "-page");
        EXPECT_TRUE(build(tab, std::vector<std::string>{"Build finished correctly", "Build failed"})) << statusOf(tab);
        QLabel* label = tab->statusText->label;
        EXPECT_TRUE(QTest::qWaitFor([label] { return label->height() >= label->heightForWidth(label->width()); },
                                    kBuildTimeoutMs));
        keepPicture(*static_cast<QWidget*>(tab->getShowable()), picture + "-built");
        return statusOf(tab);
    }

    // Runs the studio with the project "alpha" open, builds it from its page and quits. Gives the status line the
    // build ended with.
    std::string buildInStudio(const std::string& picture) {
        openAtStart({projects / "alpha"});
        std::string status;
        EXPECT_EQ(runStudioDriven(
                      [&](Builder& builder, QtUIBuilder& toolkit) { status = buildShown(builder, toolkit, picture); }),
                  0);
        return status;
    }
};

TEST_F(TopCircuitBuildTest, APinlessSubCircuitNamedBeforeMainIsBuiltUnderTheSheetThatShowsIt) {
    const fs::path alpha = projects / "alpha";
    ostrel_test::writeFile(alpha / "circuit" / "filter.yml", groundedResistor("RF1", false));
    ostrel_test::writeFile(
        alpha / "circuit" / "main.yml",
        groundedResistor("R1", false, part("HierarchicalSheet", "S1", 60, 0, "      HierarchicalSheet: filter\n")));
    const std::string status = buildInStudio("top-sheet-shown");
    EXPECT_EQ(status.rfind(kMainBuilt, 0), 0u) << status;
    EXPECT_EQ(netlistComponents(alpha), (std::set<std::string>{"R1", "S1.RF1"}));
}

TEST_F(TopCircuitBuildTest, TheMarkedMainCircuitIsBuiltBesideTwentyOthers) {
    const fs::path alpha = projects / "alpha";
    // c01 would fail its checks: its resistor leads nowhere.
    ostrel_test::writeFile(alpha / "circuit" / "c01.yml",
                           "is_main: false\nwidgets:\n" + part("Resistor", "RC1", 10, 0));
    for (int i = 2; i <= 20; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        ostrel_test::writeFile(alpha / "circuit" / ("c" + number + ".yml"), groundedResistor("RC" + number, false));
    }
    ostrel_test::writeFile(alpha / "circuit" / "main.yml", groundedResistor("R1", true));
    const std::string status = buildInStudio("top-sheet-marked");
    EXPECT_EQ(status.rfind(kMainBuilt, 0), 0u) << status;
    EXPECT_EQ(netlistComponents(alpha), (std::set<std::string>{"R1"}));
}

// The circuit the user wants a sheet of the main circuit to show is the one a Build would make until then (it is first
// by name, and nothing shows it yet): the sheet's list offers it all the same, and once chosen the main circuit is the
// one built, with the sub-circuit under its sheet.
TEST_F(TopCircuitBuildTest, ASheetCanShowTheCircuitThatWasTheTopAndMakesItAPart) {
    const fs::path alpha = projects / "alpha";
    ostrel_test::writeFile(alpha / "circuit" / "filter.yml", groundedResistor("RF1", false));
    ostrel_test::writeFile(alpha / "circuit" / "main.yml",
                           "is_main: false\nwidgets:\n" + part("HierarchicalSheet", "S1", 0, 0));
    openAtStart({alpha});

    std::string before;
    std::string offered;
    std::string status;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtProjectTab* page = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(page, nullptr) << "the project's page did not show";
        // Once the circuits have been read, as the page reads them when it opens.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::string shown = shownTop(*page);
                return !shown.empty() && shown != QtProjectTab::kReadingCircuits;
            },
            kBuildTimeoutMs));
        before = shownTop(*page);

        // The sheet's properties, opened with a double click on it: the board shows the circuit, the sheet alone.
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), "alpha", "main", tab));
        QWidget* viewport = tab->getBoard()->getView()->viewport();
        const QPoint global = viewport->mapToGlobal(viewport->rect().center());
        ASSERT_TRUE(pointerTo(global));
        const QPoint at = window.mapFromGlobal(global);
        QTest::mouseMove(window.windowHandle(), at);
        QApplication::processEvents();
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
        QtItemConfigWindow* properties = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (properties = shown<QtItemConfigWindow>()) != nullptr; }, kBuildTimeoutMs))
            << "the sheet's properties did not open";
        QComboBox* sheets = listOffering(properties, "Disabled");
        ASSERT_NE(sheets, nullptr);
        for (int i = 0; i < sheets->count(); ++i) {
            offered += (i == 0 ? "" : ", ") + sheets->itemText(i).toStdString();
        }
        keepPicture(*properties, "top-sheet-choice");
        ASSERT_NO_FATAL_FAILURE(chooseFromList(sheets, "filter"));
        QPointer<QtItemConfigWindow> open(properties);
        click(static_cast<QWidget*>(properties->applyButton->getShowable()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, kBuildTimeoutMs))
            << "Apply did not close the window";

        // Saved by the edit: the page now names the main circuit, and a Build makes it.
        status = buildShown(builder, toolkit, "top-sheet-chosen");
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(before, "filter");
    EXPECT_EQ(offered, "Disabled, filter");
    EXPECT_NE(ostrel_test::readFile(alpha / "circuit" / "main.yml").find("HierarchicalSheet: filter"),
              std::string::npos);
    EXPECT_EQ(status.rfind(kMainBuilt, 0), 0u) << status;
    EXPECT_EQ(netlistComponents(alpha), (std::set<std::string>{"S1.RF1"}));
}

// The project: its main circuit "circuit", open in its tab, and an empty circuit "adc" beside it, as a
// sub-circuit is before its sheet is drawn, first by name. The page says the top was taken by name and offers both;
// the user chooses "circuit" in the row, and a Build makes it. The files hold the choice, and the tab of "circuit"
// saves its next edit with it, neither refused nor taken for another program's change.
TEST_F(TopCircuitBuildTest, TheMainCircuitChosenOnThePageIsBuiltAndItsOpenTabKeepsTheChoice) {
    const fs::path alpha = projects / "alpha";
    const fs::path circuitFile = alpha / "circuit" / "circuit.yml";
    const fs::path adcFile = alpha / "circuit" / "adc.yml";
    ostrel_test::writeFile(circuitFile, groundedResistor("R1", false));
    ostrel_test::writeFile(adcFile, "is_main: false\nwidgets:\n  []\n");
    openAtStart({alpha});
    const std::vector<std::string> circuitPath{"projects", "alpha", "circuit", "circuit"};

    std::string noteBefore;
    std::string offered;
    std::string status;
    std::string afterEdit;
    bool sameTab = false;
    bool messageShown = true;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), "alpha", "circuit", tab));
        const std::weak_ptr<TabBase> opened = builder.getNavigationService().getTabCache().get(circuitPath);

        QtProjectTab* page = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(page, nullptr) << "the project's page did not show";
        QComboBox* choice = page->topCircuitSelector->comboBox;
        QLabel* note = page->topCircuitRow->messageLabel;
        ASSERT_TRUE(QTest::qWaitFor([&] { return choice->isVisible() && !note->text().isEmpty(); }, kBuildTimeoutMs))
            << "the page offers no choice";
        noteBefore = note->text().toStdString();
        for (int i = 0; i < choice->count(); ++i) {
            offered += (i == 0 ? "" : ", ") + choice->itemText(i).toStdString();
        }
        keepPicture(*static_cast<QWidget*>(page->getShowable()), "top-choice-open");
        ASSERT_NO_FATAL_FAILURE(chooseFromList(choice, "circuit"));
        // Written, and the circuits read again: the page names the chosen one without a note.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return choice->isVisible() && choice->isEnabled() && shownTop(*page) == "circuit" && note->isHidden();
            },
            kBuildTimeoutMs))
            << "the page shows " << shownTop(*page) << ": " << note->text().toStdString();
        keepPicture(*static_cast<QWidget*>(page->getShowable()), "top-choice-made");
        status = buildShown(builder, toolkit, "top-choice", "circuit");

        // Back in the circuit's tab, everything deleted: saved with the mark as chosen.
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), "alpha", "circuit", tab));
        sameTab = !opened.expired() && opened.lock() == builder.getNavigationService().getTabCache().get(circuitPath);
        // Keys go to the window: a tab read anew would take the place of this one.
        ASSERT_NO_FATAL_FAILURE(boardClick(window, tab->getBoard()));
        key(&window, Qt::Key_A, Qt::ControlModifier);
        key(&window, Qt::Key_Delete);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ostrel_test::readFile(circuitFile).find("R1") == std::string::npos; },
                                    kBuildTimeoutMs))
            << "the edit was not saved";
        afterEdit = ostrel_test::readFile(circuitFile);
        messageShown = shown<QMessageBox>() != nullptr;
        sameTab = sameTab && opened.lock() == builder.getNavigationService().getTabCache().get(circuitPath);
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(offered, "adc, circuit");
    EXPECT_EQ(noteBefore,
              "No circuit is marked as the main circuit: a Build makes adc, the first by name of adc and circuit.");
    EXPECT_EQ(status.rfind(kMainBuilt, 0), 0u) << status;
    EXPECT_EQ(netlistComponents(alpha), (std::set<std::string>{"R1"}));
    EXPECT_EQ(ostrel_test::readFile(adcFile), "is_main: false\nwidgets:\n  []\n");
    EXPECT_EQ(afterEdit.rfind("is_main: true\n", 0), 0u) << afterEdit;
    EXPECT_TRUE(sameTab) << "the circuit's tab was read anew";
    EXPECT_FALSE(messageShown);
}

} // namespace top_circuit_build
