#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BuildingStudio.h"
#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "model/resources/BuildLayout.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/FileClock.h"
#include "support/TempDir.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// Another program (a version control pull) adds a sub-circuit to a project and a sheet that shows it, breaks a circuit
// and mends it, between two Builds pressed on the project's page. The explorer lists the new circuit, the page says
// how the circuits and the last build stand while it is shown, without a press, and Build builds the files as they are:
// the new sub-circuit in the image, and a sheet of a circuit the project does not hold refused with its reason.

namespace project_follows_its_folders {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 60000;

std::string part(const std::string& type, const std::string& name, int x, int y, const std::string& extra = "") {
    return "  - type_: " + type + "\n    x: " + std::to_string(x) + "\n    y: " + std::to_string(y) +
           "\n    attributes:\n      orient: 1.000000+0.000000j\n      Name: " + name + "\n" + extra;
}

std::string sheetShowing(const std::string& name, const std::string& circuit) {
    return part("HierarchicalSheet", name, 60, 0, "      HierarchicalSheet: " + circuit + "\n");
}

// A sub-circuit that passes its checks on its own: a resistor between two grounds. Named before the main circuit: once
// a sheet of the main circuit shows it, it is a part of that one, and the main circuit stays the one a Build makes.
const std::string kFilter = std::string("is_main: false\nwidgets:\n") + part("Resistor", "RF", 10, 0) +
                            part("Ground", "GF1", 0, 5) + part("Ground", "GF2", 20, 5);

class ProjectFollowsItsFoldersTest : public BuildingStudioTest {
protected:
    static std::string textOf(QtTextButtonWidget& value) { return value.label->text().toStdString(); }

    static bool noteShown(QtProjectTab* tab, const std::string& start) {
        for (const auto& line : tab->circuitNoteLines) {
            if (line->label->isVisible() && line->label->text().toStdString().rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // A picture of the page once its status is laid out whole.
    static void pictureOf(QtProjectTab* tab, const std::string& name) {
        QLabel* label = tab->statusText->label;
        EXPECT_TRUE(
            QTest::qWaitFor([label] { return label->height() >= label->heightForWidth(label->width()); }, kTimeoutMs));
        keepPicture(*static_cast<QWidget*>(tab->getShowable()), name);
    }

    static void write(const fs::path& file, const std::string& bytes) {
        ASSERT_TRUE(!fs::exists(file) || ostrel_test::awaitFileClockPast(file));
        ostrel_test::writeFile(file, bytes);
    }
};

TEST_F(ProjectFollowsItsFoldersTest, WhatAnotherProgramDoesToTheCircuitsIsListedShownAndBuilt) {
    const fs::path alpha = buildableProject();
    const fs::path main = alpha / "circuit" / "main.yml";
    const std::string mainBytes = ostrel_test::readFile(main);

    std::string netlist;
    Told refused;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(tab, nullptr) << "the project's page did not show";
        ASSERT_TRUE(build(tab, "Build finished correctly")) << statusOf(tab);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return textOf(*tab->lastBuildValue).rfind("Up to date", 0) == 0; }, kTimeoutMs))
            << textOf(*tab->lastBuildValue);

        // Pulled: a sub-circuit, and the main circuit with a sheet that shows it.
        ASSERT_NO_FATAL_FAILURE(write(alpha / "circuit" / "filter.yml", kFilter));
        ASSERT_NO_FATAL_FAILURE(write(main, mainBytes + sheetShowing("S1", "filter")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QtTreeWidget& explorer = toolkit.getExplorerTree();
                return explorer.findNodeById({"root", "projects", "alpha", "circuit", "filter"}) != nullptr;
            },
            kTimeoutMs))
            << "the explorer does not list the new circuit";
        ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(*tab->lastBuildValue).rfind("Obsolete", 0) == 0; }, kTimeoutMs))
            << "the page still says " << textOf(*tab->lastBuildValue);
        pictureOf(tab, "folders-obsolete");
        ASSERT_TRUE(build(tab, "Build finished correctly")) << statusOf(tab);
        netlist = ostrel_test::readFile(build_layout::netlistPath(alpha.string()));

        // Broken, then mended: the page says so each time, without a press.
        ASSERT_NO_FATAL_FAILURE(write(main, "is_main: true\nwidgets: [\n"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return noteShown(tab, "Left out: main: "); }, kTimeoutMs))
            << "the broken circuit is not named";
        pictureOf(tab, "folders-left-out");
        ASSERT_NO_FATAL_FAILURE(write(main, mainBytes + sheetShowing("S2", "missing")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !noteShown(tab, "Left out: main: "); }, kTimeoutMs))
            << "the mended circuit is still named";

        // A sheet of a circuit the project does not hold is not built as an empty one.
        ASSERT_TRUE(build(tab, "Build failed")) << statusOf(tab);
        pictureOf(tab, "folders-refused-page");
        ASSERT_TRUE(readAndClose(refused, kTimeoutMs, "folders-refused")) << statusOf(tab);
    });

    EXPECT_EQ(code, 0);
    EXPECT_NE(netlist.find("S1.RF"), std::string::npos) << netlist;
    EXPECT_EQ(refused.title, "Cannot build");
    EXPECT_EQ(refused.text, "Nothing was built: The hierarchical sheet S2 shows the circuit \"missing\", which the "
                            "project does not hold. Verify your circuits.");
}

} // namespace project_follows_its_folders
