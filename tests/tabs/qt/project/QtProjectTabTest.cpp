#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>
#include <QTextOption>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/loading/ProjectLoadController.h"
#include "app/tabs/ProjectTabController.h"
#include "compile/service/DesignImplementer.h"
#include "model/resources/ProjectDTO.h"
#include "project/ApplicationConfigController.h"
#include "shell/qt/QtExplorerPresenter.h"
#include "support/AppCoreHarness.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/ProjectTabControllerBase.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/tree/TreeNode.h"
#include "widgets/qt/widgets/QtWrappingLabel.h"

namespace {

using ostrel_test::lightTheme;

// Pushes the status it holds whenever the tab asks for an update, and counts the presses.
class RecordingProjectController : public ProjectTabControllerBase {
public:
    explicit RecordingProjectController(std::vector<std::string>& calls) : calls(calls) {}
    ~RecordingProjectController() override {
        if (whenDestroyed) {
            whenDestroyed();
        }
        calls.push_back("destroyed");
    }
    void clickBuildButton() override { calls.push_back("build"); }
    void clickCancellButton() override { calls.push_back("cancel"); }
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
    void chooseTopCircuit(const std::string& circuit) override { calls.push_back("choose " + circuit); }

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
    QtProjectTabTest() {
        auto owned = std::make_unique<RecordingProjectController>(calls);
        controller = owned.get();
        controller->status.projectName = "demo";
        controller->status.projectFolder = "/home/u/demo";
        tab = std::make_unique<QtProjectTab>(project("/home/u", "demo"), std::move(owned), &lightTheme());
        page.reset(static_cast<QWidget*>(tab->getShowable()));
    }
    ~QtProjectTabTest() override {
        tab.reset();
        page.reset();
    }

    void show(ProjectTabStatusDTO status) { static_cast<ProjectTab&>(*tab).setStatus(std::move(status)); }
    // Puts the page on the screen at a width, as the user sizes the window; false when it did not show.
    bool showAtWidth(int width) {
        page->resize(width, 700);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) {
            return false;
        }
        QApplication::processEvents();
        return true;
    }
    bool cancelShown() const {
        return static_cast<QWidget*>(tab->cancelButton->getShowable())->isVisibleTo(page.get());
    }

    std::vector<std::string> calls;
    RecordingProjectController* controller;
    std::unique_ptr<QtProjectTab> tab;
    std::unique_ptr<QWidget> page;
};

TEST_F(QtProjectTabTest, TheFirstStatusArrivesWhileTheTabIsBuilt) {
    EXPECT_EQ(calls, (std::vector<std::string>{"setTab", "update"}));
    EXPECT_EQ(controller->tab, static_cast<ProjectTab*>(tab.get()));
    EXPECT_EQ(textOf(tab->title), "demo");
    EXPECT_EQ(textOf(tab->pathValue), "/home/u/demo");
    EXPECT_EQ(textOf(tab->digitalValue), "0/40 (0 In and 0 Out)");
    EXPECT_EQ(textOf(tab->lastBuildValue), "Not found");
    EXPECT_EQ(tab->lastBuildRow->statusIcon->getIcon(), "nok");
    EXPECT_FALSE(cancelShown());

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
    EXPECT_EQ(textOf(tab->digitalValue), "3/40 (2 In and 1 Out)");
    EXPECT_EQ(textOf(tab->analogOutValue), "3/32 ");
    EXPECT_EQ(textOf(tab->analogInValue), "8/8 ");

    // While the circuits are read the port use is not known, and the rows say why; the rest shows as ever.
    status.readingCircuits = true;
    show(status);
    for (const auto* value : {&tab->digitalValue, &tab->analogOutValue, &tab->analogInValue}) {
        EXPECT_EQ(textOf(*value), "Reading the circuits...");
    }
    EXPECT_EQ(textOf(tab->lastBuildValue), "Not found (05/03/2024, 10:11:12)");
    status.readingCircuits = false;
    show(status);
    EXPECT_EQ(textOf(tab->digitalValue), "3/40 (2 In and 1 Out)");
}

TEST_F(QtProjectTabTest, BuildStatesSetTheStatusLineAndTheButtons) {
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

// A label's text laid out in lines of a width, broken as the page breaks it: between words, or inside a word (a path)
// wider than the line.
struct LaidOutText {
    int lines = 0;
    qreal height = 0;
};

LaidOutText layOutText(const QLabel& label, int width) {
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    LaidOutText laidOut;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        laidOut.height += line.height();
        ++laidOut.lines;
    }
    layout.endLayout();
    return laidOut;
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
    ASSERT_EQ(text.toStdString(), QtProjectTab::statusLine(status));
    QWidget* viewport = static_cast<QScrollArea*>(page.get())->viewport();
    for (const int width : {1600, 1000, 700}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(showAtWidth(width));
        // The label ends within the page's visible width...
        const QRect box(label->mapTo(viewport, QPoint(0, 0)), label->size());
        EXPECT_LE(box.right(), viewport->width() - 1);
        // ...and is tall enough for the lines its text takes in its width, breaking between words or inside a path.
        const QRect area = label->contentsRect();
        const LaidOutText laidOut = layOutText(*label, area.width());
        EXPECT_GT(laidOut.lines, 1);
        EXPECT_LE(laidOut.height, area.height() + 1);
    }
    page->hide();
}

// The lines the page shows under the port use, in order.
std::vector<std::string> noteLinesOf(const QtProjectTab& tab) {
    std::vector<std::string> lines;
    for (const auto& line : tab.circuitNoteLines) {
        lines.push_back(line->label->text().toStdString());
    }
    return lines;
}

// Pixels of the label drawn in its text colour: none when its text is not drawn.
int textPixels(QLabel& label) {
    const QImage image = label.grab().toImage();
    const QColor ink = label.palette().color(label.foregroundRole());
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == ink ? 1 : 0;
        }
    }
    return count;
}

// Six of seven circuits refused, one of them with a long name and a long reason, and then many: each is named on a
// line of its own under the port use, in full, readable at any width the user gives the window.
TEST_F(QtProjectTabTest, CircuitsLeftOutAreNamedUnderThePortUseEachOnItsOwnLine) {
    ProjectTabStatusDTO status;
    status.digitalOutputsUsed = 1;
    status.digitalInputsUsed = 1;
    status.analogOutputsUsed = 1;
    status.leftOutCircuits = {
        {"a_circuit_with_a_rather_long_name_for_its_pulse_width_modulation_stage",
         "line 5, column 1: end of sequence flow not found, where the list of widgets opened on line 3 was never "
         "closed"},
        {"broken_yaml", "line 2, column 1: end of sequence flow not found"},
        {"latin1", "line 3, column 8: the file is not valid UTF-8"},
        {"number", "line 3, column 5: widget 1 is not a mapping"},
        {"text", "line 1, column 1: a design file holds a mapping at its top level"},
        {"zz_map", "line 2, column 10: \"widgets\" is not a list"},
    };
    std::vector<std::string> expected;
    for (const LeftOutCircuit& circuit : status.leftOutCircuits) {
        expected.push_back("Left out: " + circuit.name + ": " + circuit.reason);
    }
    show(status);
    EXPECT_EQ(noteLinesOf(*tab), expected);
    // What was read is counted as ever.
    EXPECT_EQ(textOf(tab->digitalValue), "2/40 (1 In and 1 Out)");
    EXPECT_EQ(textOf(tab->analogOutValue), "1/32 ");

    QWidget* viewport = static_cast<QScrollArea*>(page.get())->viewport();
    for (const int width : {1600, 1000, 700}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(showAtWidth(width));
        ASSERT_EQ(tab->circuitNoteLines.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i]);
            QLabel* label = tab->circuitNoteLines[i]->label;
            ASSERT_TRUE(label->isVisibleTo(page.get()));
            // Within the page's width, tall enough for every line its text takes there, and drawn.
            const QRect box(label->mapTo(viewport, QPoint(0, 0)), label->size());
            EXPECT_LE(box.right(), viewport->width() - 1);
            const QRect area = label->contentsRect();
            const LaidOutText laidOut = layOutText(*label, area.width());
            EXPECT_LE(laidOut.height, area.height() + 1);
            EXPECT_GT(textPixels(*label), 0);
            // Where the page has room, a short note keeps to one line: no word of it is broken off, not even at
            // the very width the note asks for.
            if (width == 1600 && i > 0) {
                EXPECT_EQ(laidOut.lines, 1);
                const QMargins margins = label->contentsMargins();
                EXPECT_EQ(layOutText(*label, label->sizeHint().width() - margins.left() - margins.right()).lines, 1);
            }
        }
        // The long one wraps once the page is narrower than it.
        if (width == 700) {
            QLabel* longest = tab->circuitNoteLines[0]->label;
            EXPECT_GT(layOutText(*longest, longest->contentsRect().width()).lines, 1);
        }
    }

    // Many: every one is listed, below the port use and above the last build, and the page scrolls to them.
    const std::string notADesign = "line 1, column 1: a design file holds a mapping at its top level";
    for (int i = 0; i < 60; ++i) {
        status.leftOutCircuits.push_back({"extra_" + std::to_string(i), notADesign});
    }
    show(status);
    ASSERT_EQ(tab->circuitNoteLines.size(), status.leftOutCircuits.size());
    EXPECT_EQ(noteLinesOf(*tab).back(), "Left out: extra_59: " + notADesign);
    QWidget* content = static_cast<QScrollArea*>(page.get())->widget();
    QLabel* last = tab->circuitNoteLines.back()->label;
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->height() > viewport->height() && last->isVisible(); }, 60000));
    const int lastBottom = last->mapTo(content, QPoint(0, last->height())).y();
    EXPECT_LT(lastBottom, tab->lastBuildValue->label->mapTo(content, QPoint(0, 0)).y());
    EXPECT_GT(last->mapTo(content, QPoint(0, 0)).y(),
              tab->analogInValue->label->mapTo(content, QPoint(0, tab->analogInValue->label->height())).y());
    page->hide();

    // All read again: the notes go.
    status.leftOutCircuits.clear();
    show(status);
    EXPECT_TRUE(noteLinesOf(*tab).empty());
    EXPECT_FALSE(tab->circuitNoteBox->isVisibleTo(page.get()));
}

// A folder that has gone is not counted: the port rows say so and the note says why; while circuits are read nothing
// is listed yet; once counted again the page is as before.
TEST_F(QtProjectTabTest, AGoneFolderShowsNoCountsAndSaysWhy) {
    ProjectTabStatusDTO status;
    status.digitalInputsUsed = 3;
    status.analogOutputsUsed = 2;
    status.leftOutCircuits = {{"broken", "line 2, column 1: end of sequence flow not found"}};
    status.folderGoneNote = "The folder of the project \"demo\", /home/u/demo, is gone. Its circuits are not counted "
                            "until it is back.";
    show(status);
    for (const auto* value : {&tab->digitalValue, &tab->analogOutValue, &tab->analogInValue}) {
        EXPECT_EQ(textOf(*value), "Not counted");
    }
    EXPECT_EQ(noteLinesOf(*tab), std::vector<std::string>{status.folderGoneNote});
    EXPECT_TRUE(tab->circuitNoteBox->isVisibleTo(page.get()));

    status.folderGoneNote.clear();
    status.readingCircuits = true;
    show(status);
    EXPECT_EQ(textOf(tab->digitalValue), "Reading the circuits...");
    EXPECT_TRUE(noteLinesOf(*tab).empty());
    EXPECT_FALSE(tab->circuitNoteBox->isVisibleTo(page.get()));

    status.readingCircuits = false;
    status.leftOutCircuits.clear();
    show(status);
    EXPECT_EQ(textOf(tab->digitalValue), "3/40 (3 In and 0 Out)");
    EXPECT_EQ(textOf(tab->analogOutValue), "2/32 ");
    EXPECT_TRUE(noteLinesOf(*tab).empty());
    EXPECT_FALSE(tab->circuitNoteBox->isVisibleTo(page.get()));
}

// The page names the circuit a Build makes, under the project's path; where there is none it says so, and why, under
// the port use; and the status line of a build names the circuit it makes.
TEST_F(QtProjectTabTest, ThePageNamesTheCircuitABuildMakesAboveItsPorts) {
    const std::string why = "each circuit of the project holds a hierarchical pin or is shown by a hierarchical sheet "
                            "of another circuit.";
    struct Case {
        std::string what;
        std::string top;
        std::string reason;
        bool reading;
        std::string folderGone;
        std::string row;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases{
        {"not read yet", "", "", false, "", "", {}},
        {"read", "main", "", false, "", "main", {}},
        {"reading again", "main", "", true, "", "Reading the circuits...", {}},
        {"none", "", why, false, "", "None", {"No circuit to build: " + why}},
        {"none, while reading", "", why, true, "", "Reading the circuits...", {}},
        {"the folder gone", "main", "", false, "The folder is gone.", "Not counted", {"The folder is gone."}},
    };
    QWidget* content = static_cast<QScrollArea*>(page.get())->widget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectTabStatusDTO status;
        status.topCircuit = c.top;
        status.noTopCircuitReason = c.reason;
        status.readingCircuits = c.reading;
        status.folderGoneNote = c.folderGone;
        show(status);
        EXPECT_EQ(textOf(tab->topCircuitValue), c.row);
        EXPECT_EQ(noteLinesOf(*tab), c.notes);
    }
    // Between the path and the port use.
    ASSERT_TRUE(showAtWidth(1000));
    const auto top = [content](const std::unique_ptr<QtTextButtonWidget>& value) {
        return value->label->mapTo(content, QPoint(0, 0)).y();
    };
    EXPECT_GT(top(tab->topCircuitValue), top(tab->pathValue));
    EXPECT_LT(top(tab->topCircuitValue), top(tab->digitalValue));
    page->hide();

    ProjectTabStatusDTO status;
    status.elapsed = "00:00:04";
    status.buildStatus = 1;
    EXPECT_EQ(QtProjectTab::statusLine(status), "Build queued (elapsed: 00:00:04) ");
    status.buildStatus = 3;
    show(status);
    EXPECT_EQ(textOf(tab->statusText), "Build finished correctly (elapsed: 00:00:04) ");
    status.buildStatus = 6;
    status.message = "Design error detected. Verify your circuits.";
    EXPECT_EQ(QtProjectTab::statusLine(status),
              "Build failed (elapsed: 00:00:04) Design error detected. Verify your circuits.");
    status.buildStatus = 0;
    status.message.clear();
    EXPECT_EQ(QtProjectTab::statusLine(status), " ");
}

// Picks an entry of a drop-down list as the user does: a click opens its list, a click on the entry picks it. False
// when the list did not open or close.
// A left click at a point of a widget, delivered to its window as the window system would.
void clickAt(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

bool pick(QComboBox* box, const std::string& text) {
    const int index = box->findText(QString::fromStdString(text));
    if (index < 0) {
        return false;
    }
    // Clicked again while it stays closed: the list takes no click just after it closed.
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([&] {
            if (!list->isVisible()) {
                clickAt(box, box->rect().center());
            }
            return list->isVisible();
        })) {
        return false;
    }
    const QModelIndex entry = list->model()->index(index, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(entry);
    clickAt(list->viewport(), list->visualRect(entry).center());
    return QTest::qWaitFor([list] { return !list->isVisible(); });
}

// Where the circuits leave the top open, the row offers the circuits that may be the top: each pick reaches the
// controller, the one shown included (a top taken by name is marked once picked); while a pick is written the row
// keeps it and takes no other. Its message says how the top was taken and why a pick was refused. While the circuits
// are read or not counted, or where none may be the top, the row names what it names without a choice.
TEST_F(QtProjectTabTest, TheTopCircuitIsPickedFromItsRowWhichSaysHowItWasTaken) {
    const std::string note = "No circuit is marked as the main circuit: a Build makes adc, the first by name of adc, "
                             "circuit and zeta.";
    ProjectTabStatusDTO status;
    status.topCircuit = "adc";
    status.topCandidates = {"adc", "circuit", "zeta"};
    status.topCircuitNote = note;
    show(status);
    ASSERT_TRUE(showAtWidth(1000));
    QComboBox* box = tab->topCircuitSelector->comboBox;
    QLabel* message = tab->topCircuitRow->messageLabel;
    const auto shown = [this](QWidget* widget) { return widget->isVisibleTo(page.get()); };
    EXPECT_TRUE(shown(box));
    EXPECT_FALSE(shown(tab->topCircuitValue->label));
    EXPECT_EQ(box->currentText().toStdString(), "adc");
    EXPECT_EQ(tab->topCircuitSelector->getValueList(), status.topCandidates);
    EXPECT_EQ(message->text().toStdString(), note);
    EXPECT_TRUE(shown(message));

    calls.clear();
    ASSERT_TRUE(pick(box, "circuit"));
    EXPECT_EQ(calls, std::vector<std::string>{"choose circuit"});
    status.choosingTopCircuit = true;
    show(status);
    EXPECT_EQ(box->currentText().toStdString(), "circuit") << "the pick being written";
    EXPECT_FALSE(box->isEnabled());

    // Refused: the row goes back to the top as it is and says why, above how it was taken.
    const std::string refusal = "The main circuit was not changed: Cannot save /p/circuit.yml: another program changed "
                                "the file after it was read here. Nothing was written, so its change is kept.";
    status.choosingTopCircuit = false;
    status.topChoiceRefusal = refusal;
    show(status);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentText().toStdString(), "adc");
    EXPECT_EQ(message->text().toStdString(), refusal + "\n" + note);
    // On a line of its own above it, however wide the row.
    auto* lines = static_cast<QtWrappingLabel*>(message);
    const int lineHeight = QFontMetrics(message->font()).height();
    EXPECT_GT(lines->textHeight(100000), lineHeight * 3 / 2);
    EXPECT_LT(lines->textHeight(100000), lineHeight * 5 / 2);
    ASSERT_TRUE(pick(box, "adc"));
    EXPECT_EQ(calls, (std::vector<std::string>{"choose circuit", "choose adc"}));

    // An update with the same circuits leaves a list the user has open as it is.
    clickAt(box, box->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }));
    show(status);
    EXPECT_TRUE(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([box] { return !box->view()->isVisible(); }));

    struct Case {
        std::string what;
        std::function<void(ProjectTabStatusDTO&)> change;
        std::string row;
        std::string message;
    };
    const std::vector<Case> cases{
        {"reading", [](ProjectTabStatusDTO& s) { s.readingCircuits = true; }, "Reading the circuits...", refusal},
        {"the folder gone", [](ProjectTabStatusDTO& s) { s.folderGoneNote = "The folder is gone."; }, "Not counted",
         refusal},
        {"none may be the top",
         [](ProjectTabStatusDTO& s) {
             s.topCircuit.clear();
             s.topCandidates.clear();
             s.topCircuitNote.clear();
             s.topChoiceRefusal.clear();
             s.noTopCircuitReason = "each circuit holds a hierarchical pin.";
         },
         "None", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectTabStatusDTO changed = status;
        c.change(changed);
        show(changed);
        EXPECT_FALSE(shown(box));
        EXPECT_TRUE(shown(tab->topCircuitValue->label));
        EXPECT_EQ(textOf(tab->topCircuitValue), c.row);
        EXPECT_EQ(message->text().toStdString(), c.message);
        EXPECT_EQ(shown(message), !c.message.empty());
    }
    // One that is marked: no note, and the choice offered again.
    status.topChoiceRefusal.clear();
    status.topCircuitNote.clear();
    status.topCircuit = "zeta";
    show(status);
    EXPECT_TRUE(shown(box));
    EXPECT_EQ(box->currentText().toStdString(), "zeta");
    EXPECT_FALSE(shown(message));
    EXPECT_EQ(calls, (std::vector<std::string>{"choose circuit", "choose adc"})) << "the page's own updates chose";
}

// A turn of the wheel over the top circuit's choice, as the user scrolls the page, chooses nothing: the choice leaves
// it unhandled, which has the toolkit hand it on to the page, which scrolls.
TEST_F(QtProjectTabTest, TheWheelOverTheTopCircuitsChoiceChoosesNothing) {
    ProjectTabStatusDTO status;
    status.topCircuit = "circuit";
    status.topCandidates = {"adc", "circuit", "zeta"};
    show(status);
    ASSERT_TRUE(showAtWidth(1000));
    QComboBox* box = tab->topCircuitSelector->comboBox;
    calls.clear();
    for (const int delta : {-120, 120, 120}) {
        const QPointF at = box->rect().center();
        QWheelEvent turn(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &turn);
        EXPECT_FALSE(turn.isAccepted());
    }
    EXPECT_EQ(box->currentText().toStdString(), "circuit");
    EXPECT_EQ(calls, std::vector<std::string>{});
}

TEST_F(QtProjectTabTest, PressesReachTheControllerOnlyWhileTheButtonsAreEnabled) {
    ProjectTabStatusDTO status;
    status.buildStatus = 2;
    show(status);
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
    tab->configurationSelector->comboBox->setCurrentIndex(1);
    EXPECT_EQ(tab->getBuildConfiguration(), "Performance");
    EXPECT_EQ(tab->configurationRow->messageLabel->text().toStdString(), QtProjectTab::kPerformanceNote);
    EXPECT_TRUE(tab->configurationRow->messageLabel->isVisibleTo(page.get()));
    tab->configurationSelector->comboBox->setCurrentIndex(0);
    EXPECT_EQ(tab->getBuildConfiguration(), "Default");
    EXPECT_TRUE(tab->configurationRow->messageLabel->text().isEmpty());
}

TEST_F(QtProjectTabTest, TheControllerGoesWithTheTabAfterItsWidgets) {
    int widgetsLeft = -1;
    controller->whenDestroyed = [&widgetsLeft, going = tab.get()] {
        widgetsLeft = 0;
        for (const void* kit : std::initializer_list<const void*>{going->space.get(),
                                                                  going->pathValue.get(),
                                                                  going->pathRow.get(),
                                                                  going->topCircuitValue.get(),
                                                                  going->topCircuitSelector.get(),
                                                                  going->topCircuitRow.get(),
                                                                  going->digitalValue.get(),
                                                                  going->digitalRow.get(),
                                                                  going->analogOutValue.get(),
                                                                  going->analogOutRow.get(),
                                                                  going->analogInValue.get(),
                                                                  going->analogInRow.get(),
                                                                  going->lastBuildValue.get(),
                                                                  going->lastBuildRow.get(),
                                                                  going->buildSeparator.get(),
                                                                  going->buildButton.get(),
                                                                  going->statusText.get(),
                                                                  going->cancelButton.get(),
                                                                  going->configurationSelector.get(),
                                                                  going->configurationRow.get()}) {
            widgetsLeft += kit != nullptr ? 1 : 0;
        }
    };
    tab.reset();
    EXPECT_EQ(calls.back(), "destroyed");
    EXPECT_EQ(widgetsLeft, 0);
    EXPECT_NE(page, nullptr);
}

// A project folder whose "log" (or "monitor", or "circuit") is a plain file, a link to nowhere or a link round in a
// loop, opened from the dialog as the user does: the project opens, neither refused nor read-only; the explorer lists
// its other resources, and its page names what stands in the kind's place and why under the port use, as it names a
// circuit left out. What is there is left as it was.
TEST(ProjectWithAKindFileTest, TheExplorerListsTheRestAndThePageNamesTheFile) {
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path& at)> put;
        std::function<std::string(const std::filesystem::path& at)> why;
    } places[] = {
        {"a plain file", [](const std::filesystem::path& at) { ostrel_test::writeFile(at, "the user's notes\n"); },
         [](const std::filesystem::path&) { return std::string("is a file, not a folder"); }},
        {"a link to nowhere",
         [](const std::filesystem::path& at) { std::filesystem::create_symlink(at.parent_path() / "gone", at); },
         [](const std::filesystem::path& at) {
             return "is a link to " + (at.parent_path() / "gone").string() + ", which leads nowhere";
         }},
        {"a link round in a loop", [](const std::filesystem::path& at) { std::filesystem::create_symlink(at, at); },
         [](const std::filesystem::path&) { return std::string("is a link that leads round in a loop"); }},
    };
    for (const auto& place : places) {
        for (const std::string kind : {"log", "monitor", "circuit"}) {
            SCOPED_TRACE(kind + " as " + place.what);
            ostrel_test::AppCoreHarness core;
            ApplicationConfigController appConfig(core.resourceService,
                                                  (core.dir / "settings" / "app_cfg.yml").string(), "");
            const std::filesystem::path folder =
                core.writeProject("bench", {{"circuit/main.yml", "is_main: true\nwidgets: []\n"},
                                            {"monitor/panel.yml", "widgets: []\n"},
                                            {"log/run.oslog", ""}});
            std::filesystem::remove_all(folder / kind);
            place.put(folder / kind);
            const std::string before = ostrel_test::entriesBelow(folder).at(kind);

            QWidget window;
            auto* row = new QHBoxLayout(&window);
            QtTreeWidget tree(&lightTheme());
            QtExplorerPresenter explorer(&lightTheme(), &tree);
            row->addWidget(static_cast<QWidget*>(tree.getShowable()), 1);
            ProjectLoadController loading(core.navigation, core.projectService, core.operations, appConfig, core.assets,
                                          explorer, core.accessories, &core.units);
            core.accessories.dirAnswers = {folder.string()};
            loading.loadProjectWithDialog();
            EXPECT_TRUE(core.accessories.messages.empty());

            const std::map<std::string, std::vector<std::string>> listed{{"circuit", {"main"}},
                                                                         {"configuration", {}},
                                                                         {"monitor", {"panel"}},
                                                                         {"logsetup", {}},
                                                                         {"log", {"run"}}};
            TreeNode* project = tree.findNodeById({"root", "projects", "bench"});
            ASSERT_NE(project, nullptr);
            project->unfold();
            for (const auto& [shown, names] : listed) {
                TreeNode* node = tree.findNodeById({"root", "projects", "bench", shown});
                ASSERT_NE(node, nullptr) << shown;
                node->unfold();
                std::vector<std::string> ids;
                for (const auto& child : node->children) {
                    ids.push_back(child->id);
                }
                EXPECT_EQ(ids, shown == kind ? std::vector<std::string>{} : names) << shown;
            }

            // The page, as the studio makes it for the project the dialog opened.
            auto controller = std::make_unique<ProjectTabController>(
                core.projectService.getProject("bench"), core.projectService, core.resourceService, appConfig,
                lightTheme(), core.accessories, core.saves,
                [](std::shared_ptr<const ProjectSpec>, const std::string&, const std::string&) {
                    return std::unique_ptr<DesignImplementer>();
                });
            ProjectTabController& pageController = *controller;
            QtProjectTab tab(core.projectService.getProject("bench"), std::move(controller), &lightTheme());
            row->addWidget(static_cast<QWidget*>(tab.getShowable()), 2);
            window.resize(1100, 700);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            static_cast<TabBase&>(static_cast<ProjectTab&>(tab)).loaded();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !pageController.getStatus().readingCircuits; }, 30000));
            QApplication::processEvents();

            const std::string note =
                "Left out: the " + kind + " folder: " + (folder / kind).string() + " " + place.why(folder / kind);
            EXPECT_EQ(noteLinesOf(tab), std::vector<std::string>{note});
            ASSERT_EQ(tab.circuitNoteLines.size(), 1u);
            QLabel* label = tab.circuitNoteLines[0]->label;
            EXPECT_TRUE(label->isVisible());
            EXPECT_GT(textPixels(*label), 0);
            EXPECT_EQ(ostrel_test::entriesBelow(folder).at(kind), before);
            EXPECT_FALSE(core.projectService.getProject("bench").path.segments.empty());
            if (const char* shots = std::getenv("OSTREL_TEST_SHOTS")) {
                window.grab().save(QString::fromStdString(std::string(shots) + "/left-out-" + kind + "-" +
                                                          std::to_string(&place - places) + ".png"));
            }
        }
    }
}

} // namespace
