/*
 * Drives the project tab with a recording controller and checks the texts, icons and buttons it
 * shows. When the tab asks for an update, the controller pushes its held status back through
 * setStatus; tests can also push a status straight to the tab. Both the controller's calls and its
 * destruction go into one list owned by the fixture, so their order can be compared. The tab owns
 * the controller, while the fixture owns the page and must let the tab go first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/resources/ProjectDTO.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "ui/ProjectTab.h"
#include "ui/ProjectTabControllerBase.h"
#include "widgets/qt/LightThemeManager.h"

namespace {

using ostrel_test::lightTheme;

// Pushes the status it holds whenever the tab asks for an update, and counts the presses.
class RecordingProjectController : public ProjectTabControllerBase {
public:
    // The list is held by reference and belongs to the fixture, so the entry written by the
    // destructor can still be read once the controller is gone.
    explicit RecordingProjectController(std::vector<std::string>& calls) : calls(calls) {}
    // The hook runs before the entry is added, while the controller's members are still intact.
    ~RecordingProjectController() override {
        if (whenDestroyed) {
            whenDestroyed();
        }
        calls.push_back("destroyed");
    }
    void clickBuildButton() override { calls.push_back("build"); }
    void clickCancellButton() override { calls.push_back("cancel"); }
    // Answers within the call: the tab's setStatus runs before this returns. Until setTab has been
    // called there is nothing to push to, and only the call is recorded.
    void guiPeriodicUpdate() override {
        calls.push_back("update");
        if (tab != nullptr) {
            tab->setStatus(status);
        }
    }
    void guiLoaded() override { calls.push_back("loaded"); }
    void setTab(ProjectTab* given) override {
        calls.push_back("setTab");
        tab = given;
    }

    std::vector<std::string>& calls;
    ProjectTab* tab = nullptr;
    ProjectTabStatusDTO status;
    std::function<void()> whenDestroyed;
};

ProjectDTO project(const std::string& root, const std::string& name) {
    ProjectDTO dto;
    dto.path = ResourcePath({"projects", name}, root, "");
    return dto;
}

std::string textOf(const std::unique_ptr<QtTextButtonWidget>& button) {
    return button->label->text().toStdString();
}

class QtProjectTabTest : public testing::Test {
protected:
    // The status is filled in before the tab is built, because the tab asks for its first update
    // during construction and shows whatever the controller holds then.
    QtProjectTabTest() {
        auto owned = std::make_unique<RecordingProjectController>(calls);
        // Ownership moves to the tab below; this plain pointer is valid only as long as the tab
        // lives.
        controller = owned.get();
        controller->status.projectName = "demo";
        controller->status.projectFolder = "/home/u/demo";
        tab = std::make_unique<QtProjectTab>(project("/home/u", "demo"), std::move(owned), &lightTheme());
        page.reset(static_cast<QWidget*>(tab->getShowable()));
    }
    // Members are destroyed in reverse order, which would delete the page before the tab. The
    // explicit resets turn that round, so the tab's destructor runs while its page still exists.
    ~QtProjectTabTest() override {
        tab.reset();
        page.reset();
    }

    void show(ProjectTabStatusDTO status) { static_cast<ProjectTab&>(*tab).setStatus(std::move(status)); }
    // Most tests never show the page, and isVisible would then be false for every widget.
    // isVisibleTo tells whether the button would appear if the page were shown.
    bool cancelShown() const {
        return static_cast<QWidget*>(tab->cancelButton->getShowable())->isVisibleTo(page.get());
    }

    std::vector<std::string> calls;
    RecordingProjectController* controller;
    std::unique_ptr<QtProjectTab> tab;
    std::unique_ptr<QWidget> page;
};

// No status is pushed by the test itself: the texts come from the update asked for in the
// constructor, after setTab. Fields left at their defaults read as no ports used and no build
// found.
TEST_F(QtProjectTabTest, TheFirstStatusArrivesWhileTheTabIsBuilt) {
    EXPECT_EQ(calls, (std::vector<std::string>{"setTab", "update"}));
    EXPECT_EQ(controller->tab, static_cast<ProjectTab*>(tab.get()));
    EXPECT_EQ(textOf(tab->title), "demo");
    EXPECT_EQ(textOf(tab->pathValue), "/home/u/demo");
    EXPECT_EQ(textOf(tab->digitalValue), "0/40 (0 In and 0 Out)");
    EXPECT_EQ(textOf(tab->lastBuildValue), "Not found");
    EXPECT_EQ(tab->lastBuildRow->statusIcon->getIcon(), "nok");
    EXPECT_FALSE(cancelShown());

    // loaded() called on the tab must reach the controller as guiLoaded.
    static_cast<TabBase&>(static_cast<ProjectTab&>(*tab)).loaded();
    EXPECT_EQ(calls.back(), "loaded");
}

TEST_F(QtProjectTabTest, PortsAndLastBuildAreWrittenOut) {
    ProjectTabStatusDTO status;
    status.projectName = "renamed";
    status.digitalInputsUsed = 2;
    status.digitalOutputsUsed = 1;
    status.analogOutputsUsed = 3;
    status.analogInputsUsed = 8;
    status.lastBuildDate = "05/03/2024";
    status.lastBuildTime = "10:11:12";
    struct Case {
        int state;
        std::string text;
        std::string icon;
    };
    // State 2 leaves out the date and time although the status has them. State 7 stands for a
    // number the tab doesn't know: it reads as not found with the same icon, but keeps the date.
    for (const Case& c : std::vector<Case>{{0, "Up to date (05/03/2024, 10:11:12)", "ok"},
                                           {1, "Obsolete (05/03/2024, 10:11:12)", "warning"},
                                           {2, "Not found", "nok"},
                                           {7, "Not found (05/03/2024, 10:11:12)", "nok"}}) {
        status.lastBuildState = c.state;
        show(status);
        EXPECT_EQ(textOf(tab->lastBuildValue), c.text);
        EXPECT_EQ(tab->lastBuildRow->statusIcon->getIcon(), c.icon);
    }
    EXPECT_EQ(textOf(tab->title), "renamed");
    // Inputs and outputs share the 40 digital ports, so 2 in and 1 out give 3/40. The analog rows
    // count separately, and their trailing space is part of the text compared.
    EXPECT_EQ(textOf(tab->digitalValue), "3/40 (2 In and 1 Out)");
    EXPECT_EQ(textOf(tab->analogOutValue), "3/32 ");
    EXPECT_EQ(textOf(tab->analogInValue), "8/8 ");

    // While the circuits are read the port use is not known, and the rows say why; the rest shows as ever.
    status.readingCircuits = true;
    show(status);
    for (const auto* value : {&tab->digitalValue, &tab->analogOutValue, &tab->analogInValue}) {
        EXPECT_EQ(textOf(*value), "Reading the circuits...");
    }
    // The state is still 7 from the last row of the loop above, hence the date after "Not found".
    EXPECT_EQ(textOf(tab->lastBuildValue), "Not found (05/03/2024, 10:11:12)");
    status.readingCircuits = false;
    // The counts were never changed in the status, so clearing the flag alone brings them back.
    show(status);
    EXPECT_EQ(textOf(tab->digitalValue), "3/40 (2 In and 1 Out)");
}

TEST_F(QtProjectTabTest, BuildStatesSetTheStatusLineAndTheButtons) {
    // Progress is cut, not rounded: 42.7 shows as 42%. A negative progress drops the percentage,
    // and in that row Cancel is shown but disabled. Status 4 leaves Cancel's visibility as it was:
    // shown after status 2, hidden after status 5. Status 0 leaves out the elapsed time, and the
    // unknown status 9 has no wording of its own but still shows time and message.
    struct Case {
        int buildStatus;
        double progress;
        std::string line;
        bool buildEnabled;
        bool cancelEnabled;
        bool cancelShown;
    };
    // In order: each row's Cancel visibility may depend on the row before it.
    const std::vector<Case> cases{
        {0, 0.0, " msg", true, true, false},
        {1, 0.0, "Build queued (elapsed: 00:01:05) msg", false, true, true},
        {2, 42.7, "Building... 42% (elapsed: 00:01:05) msg", false, true, true},
        {4, 42.7, "Cancelling build (elapsed: 00:01:05) msg", false, false, true},
        {5, 0.0, "Build cancelled (elapsed: 00:01:05) msg", true, true, false},
        {4, 0.0, "Cancelling build (elapsed: 00:01:05) msg", false, false, false},
        {2, -1.0, "Building... (elapsed: 00:01:05) msg", false, false, true},
        {3, 100.0, "Build finished correctly (elapsed: 00:01:05) msg", true, true, false},
        {6, 0.0, "Build failed (elapsed: 00:01:05) msg", true, true, false},
        {9, 0.0, " (elapsed: 00:01:05) msg", true, true, false},
    };
    ProjectTabStatusDTO status;
    status.elapsed = "00:01:05";
    status.message = "msg";
    // One tab takes all the rows without a reset between them, so reordering or removing a row can
    // change what a later one should expect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        status.buildStatus = c.buildStatus;
        status.progress = c.progress;
        show(status);
        EXPECT_EQ(textOf(tab->statusText), c.line);
        EXPECT_EQ(tab->buildButton->enabled, c.buildEnabled);
        EXPECT_EQ(tab->cancelButton->enabled, c.cancelEnabled);
        EXPECT_EQ(cancelShown(), c.cancelShown);
    }
}

// A build's message can be long and hold long paths; shown on a page narrower than it, it wraps (within the paths
// too) and every character stays on the page, at any width the user gives the window.
TEST_F(QtProjectTabTest, ALongBuildMessageWrapsWithinThePage) {
    ProjectTabStatusDTO status;
    status.buildStatus = 6;
    status.elapsed = "00:00:09";
    status.message = "Error generating build files: the block source "
                     "/home/someone/work/projects/motor-drive-controller/verilog/sources/pulse_width_modulation_stage_"
                     "with_dead_time_insertion_and_fault_latch.v could not be read, and the build of the circuit "
                     "\"main\" was stopped before anything was sent to the build service.";
    show(status);
    QLabel* label = tab->statusText->label;
    const QString text = label->text();
    // The label must hold the whole line, neither shortened nor altered, or the measuring below
    // would be done on the wrong text.
    ASSERT_EQ(text.toStdString(), QtProjectTab::statusLine(status));
    // The page is a scroll area, and its viewport is the part the user sees; a label reaching past
    // it would be cut off or need scrolling.
    QWidget* viewport = static_cast<QScrollArea*>(page.get())->viewport();
    // The page goes from wide to narrow, so the label has to wrap anew and grow taller after
    // having been laid out for a wider page.
    for (const int width : {1600, 1000, 700}) {
        SCOPED_TRACE(width);
        page->resize(width, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // Pending resize and layout events are handled first; otherwise the label's geometry could
        // still be that of the previous width.
        QApplication::processEvents();
        // The label ends within the page's visible width...
        const QRect box(label->mapTo(viewport, QPoint(0, 0)), label->size());
        // QRect::right() is the last column inside the box, not the one after it: in a viewport
        // 700 wide the greatest value allowed is 699.
        EXPECT_LE(box.right(), viewport->width() - 1);
        // ...and is tall enough for the lines its text takes in its width, breaking between words or inside a path.
        const QRect area = label->contentsRect();
        // The text is laid out a second time, apart from the label, to learn how much height it
        // needs in the label's font and width.
        QTextLayout layout(text, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it must be set before its height
            // is read and before the next line is created. Once the text is used up, createLine
            // returns an invalid line and the loop ends.
            line.setLineWidth(area.width());
            height += line.height();
            ++lines;
        }
        layout.endLayout();
        // With a single line the height check would say nothing about wrapping, so the message
        // must be too long for even the widest page.
        EXPECT_GT(lines, 1);
        // The summed height is fractional while the label's is in whole pixels; the extra pixel
        // allows for that rounding.
        EXPECT_LE(height, area.height() + 1);
    }
    page->hide();
}

// While building, Build is disabled and Cancel enabled, so of the first two presses only "cancel"
// is recorded; back at status 0, Build works again. A press without a release is enough to trigger
// a button.
TEST_F(QtProjectTabTest, PressesReachTheControllerOnlyWhileTheButtonsAreEnabled) {
    ProjectTabStatusDTO status;
    status.buildStatus = 2;
    show(status);
    // Drops the setTab and update entries left by the constructor, so that the list holds presses
    // only.
    calls.clear();
    QTest::mousePress(tab->buildButton->label, Qt::LeftButton);
    QTest::mousePress(tab->cancelButton->label, Qt::LeftButton);
    status.buildStatus = 0;
    show(status);
    QTest::mousePress(tab->buildButton->label, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "build"}));
}

TEST_F(QtProjectTabTest, ThePerformanceConfigurationCarriesANote) {
    EXPECT_EQ(tab->getBuildConfiguration(), "Default");
    EXPECT_EQ(tab->configurationSelector->getValueList(), (std::vector<std::string>{"Default", "Performance"}));
    // Changing the index on the combo box itself makes it signal the change, as a user's choice
    // would; the note has to follow from that signal.
    tab->configurationSelector->comboBox->setCurrentIndex(1);
    EXPECT_EQ(tab->getBuildConfiguration(), "Performance");
    EXPECT_EQ(tab->configurationRow->messageLabel->text().toStdString(), QtProjectTab::kPerformanceNote);
    EXPECT_TRUE(tab->configurationRow->messageLabel->isVisibleTo(page.get()));
    tab->configurationSelector->comboBox->setCurrentIndex(0);
    EXPECT_EQ(tab->getBuildConfiguration(), "Default");
    EXPECT_TRUE(tab->configurationRow->messageLabel->text().isEmpty());
}

TEST_F(QtProjectTabTest, TheControllerGoesWithTheTabAfterItsWidgets) {
    // -1 tells that the hook never ran, which the final check for 0 would then catch.
    int widgetsLeft = -1;
    controller->whenDestroyed = [&widgetsLeft, going = tab.get()] {
        widgetsLeft = 0;
        // The widgets have different types, so their addresses are listed as plain const void
        // pointers; only whether each is null matters.
        for (const void* kit : std::initializer_list<const void*>{
                 going->space.get(), going->pathValue.get(), going->pathRow.get(), going->digitalValue.get(),
                 going->digitalRow.get(), going->analogOutValue.get(), going->analogOutRow.get(),
                 going->analogInValue.get(), going->analogInRow.get(), going->lastBuildValue.get(),
                 going->lastBuildRow.get(), going->buildSeparator.get(), going->buildButton.get(),
                 going->statusText.get(), going->cancelButton.get(), going->configurationSelector.get(),
                 going->configurationRow.get()}) {
            widgetsLeft += kit != nullptr ? 1 : 0;
        }
    };
    tab.reset();
    EXPECT_EQ(calls.back(), "destroyed");
    EXPECT_EQ(widgetsLeft, 0);
    EXPECT_NE(page, nullptr);
}

} // namespace
