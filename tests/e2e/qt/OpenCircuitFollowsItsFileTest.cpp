#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>

#include "CircuitDriving.h"
#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "app/tabs/ChangeTelling.h"
#include "editor/DesignGraphics.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/FileClock.h"
#include "support/FileEventWatch.h"
#include "support/HeldOpens.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// A circuit's tab is open while another program (a version control pull, an editor) rewrites its file. The tab shows
// the file as it now is within about a second and says so; an edit the user made on what the tab showed before is
// not written over the new file, even when it is made in a part's window that was open all along; and undo does not
// bring the old document back.

namespace open_circuit_follows_its_file {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 30000;

// One part of a circuit file, as the studio writes it.
std::string part(const std::string& type, const std::string& name, int x, int y) {
    return "  - type_: " + type + "\n    x: " + std::to_string(x) + "\n    y: " + std::to_string(y) +
           "\n    attributes:\n      orient: 1.000000+0.000000j\n      Name: " + name + "\n";
}

// The circuit the user opens: a resistor between two grounds, and an analog output whose port is not chosen yet.
const std::string kOurs = std::string("is_main: true\nwidgets:\n") + part("Resistor", "R1", 10, 0) +
                          part("Ground", "G1", 0, 5) + part("Ground", "G2", 20, 5) +
                          part("AnalogOutput", "AO1", -20, 0);
// What another program writes over it: a capacitor more.
const std::string kTheirs = kOurs + part("Capacitor", "C7", 40, 0);
// And later, a coil more.
const std::string kLater = kTheirs + part("Inductor", "L3", 60, 0);

class OpenCircuitFollowsItsFileTest : public testing::Test {
protected:
    OpenCircuitFollowsItsFileTest() { setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1); }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir place;
};

// The middle of a part on the board, in global coordinates.
QPoint partOnScreen(QtCircuitTab& tab, const std::string& partName) {
    WidgetBase* widget = tab.getGraphics()->getWidgetByName(partName);
    if (widget == nullptr) {
        ADD_FAILURE() << "no part " << partName;
        return {};
    }
    const auto& painter = dynamic_cast<const CanvasWidgetPainter&>(*widget->painter);
    QGraphicsView* view = tab.getBoard()->getView();
    return view->viewport()->mapToGlobal(view->mapFromScene(painter.getBoundary()->sceneBoundingRect().center()));
}

TEST_F(OpenCircuitFollowsItsFileTest, TheTabShowsTheFileAsItIsAndNoEditWritesOverAnotherProgramsChange) {
    const fs::path alpha = place / "alpha";
    const fs::path file = alpha / "circuit" / "main.yml";
    ostrel_test::writeFile(file, kOurs);
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()), ostrel_test::studioSettings({alpha}));
    const std::vector<std::string> path{"projects", "alpha", "circuit", "main"};

    Told refused;
    Told changed;
    std::string afterUndo;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), "alpha", "main", tab));

        // The user opens the output's window with a double click, to give it a port.
        const QPoint output = partOnScreen(*tab, "AO1");
        ASSERT_TRUE(pointerTo(output));
        QTest::mouseMove(window.windowHandle(), window.mapFromGlobal(output));
        QApplication::processEvents();
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, window.mapFromGlobal(output));
        QtItemConfigWindow* properties = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (properties = shown<QtItemConfigWindow>()) != nullptr; }, kTimeoutMs))
            << "the output's window did not open";

        // Meanwhile another program rewrites the file; the user, who has not seen it, chooses a port and applies.
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
        ostrel_test::writeFile(file, kTheirs);
        QComboBox* port = listOffering(properties, "Disabled");
        ASSERT_NE(port, nullptr);
        ASSERT_NO_FATAL_FAILURE(chooseFromList(port, "0"));
        QPointer<QtItemConfigWindow> open(properties);
        click(static_cast<QWidget*>(properties->applyButton->getShowable()));
        ASSERT_TRUE(readAndClose(refused, kTimeoutMs, "follow-refused-save")) << "the refused edit was not told";
        ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, kTimeoutMs));

        // The tab shows what the other program wrote.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tab = tabShowing(builder, path, "C7")) != nullptr; }, kTimeoutMs))
            << "the tab does not show the file as it is";
        keepPicture(window, "follow-after-refused-save");

        // Undo brings back nothing the file no longer holds.
        key(tab->getBoard()->getView()->viewport(), Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        afterUndo = ostrel_test::readFile(file);

        // Written again while the tab is shown: within about a second the tab shows it, and says so.
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
        ostrel_test::writeFile(file, kLater);
        ASSERT_TRUE(readAndClose(changed, kTimeoutMs, "follow-changed")) << "the change was not told";
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tab = tabShowing(builder, path, "L3")) != nullptr; }, kTimeoutMs))
            << "the tab does not show the file as it is";
        keepPicture(window, "follow-after-change");
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(refused.title, "Cannot save");
    EXPECT_EQ(refused.text, "Cannot save " + file.string() +
                                ": another program changed the file after it was read here. Nothing was written, so "
                                "its change is kept. The tab now shows the file as it is: make the edit again there.");
    EXPECT_EQ(afterUndo, kTheirs);
    EXPECT_EQ(changed.title, "Changed by another program");
    EXPECT_EQ(changed.text, file.string() + " was changed by another program. Its tab now shows the file as it is; "
                                            "what was done in the tab before can no longer be undone.");
    EXPECT_EQ(ostrel_test::readFile(file), kLater);
}

// Opens the part's window with a double click, chooses the port and applies, as the user does.
void applyPort(QMainWindow& window, QtCircuitTab& tab, const std::string& partName, const std::string& portName) {
    const QPoint at = partOnScreen(tab, partName);
    ASSERT_TRUE(pointerTo(at));
    QTest::mouseMove(window.windowHandle(), window.mapFromGlobal(at));
    QApplication::processEvents();
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, window.mapFromGlobal(at));
    QtItemConfigWindow* properties = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (properties = shown<QtItemConfigWindow>()) != nullptr; }, kTimeoutMs))
        << "the part's window did not open";
    QComboBox* port = listOffering(properties, "Disabled");
    ASSERT_NE(port, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseFromList(port, portName));
    QPointer<QtItemConfigWindow> open(properties);
    click(static_cast<QWidget*>(properties->applyButton->getShowable()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, kTimeoutMs));
}

// Another program writes the file while the user's edit is being saved: once while the save writes its new file (held
// there as it is made, until the program has written), and once just after the save's new file took the name (as
// the folder's watch sees the rename). Neither write is lost: the first edit is refused and told, the tab shows the
// file as it is; after the second, the tab finds the program's write within about a second, says so and shows it.
TEST_F(OpenCircuitFollowsItsFileTest, AWriteRacingTheTabsSaveIsNeitherReplacedNorTakenForTheSaves) {
    const fs::path alpha = place / "alpha";
    const fs::path file = alpha / "circuit" / "main.yml";
    ostrel_test::writeFile(file, kOurs);
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()), ostrel_test::studioSettings({alpha}));
    const std::vector<std::string> path{"projects", "alpha", "circuit", "main"};
    ostrel_test::HeldOpens whileSaving(
        file.parent_path(), [](const std::string& name) { return name.rfind(".main.yml.tmp-", 0) == 0; },
        [&] { ostrel_test::writeFile(file, kTheirs); });
    if (!whileSaving.whyNot().empty()) {
        GTEST_SKIP() << whileSaving.whyNot();
    }

    Told refused;
    Told changed;
    std::string afterRename;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), "alpha", "main", tab));

        // The save's new file is held as it is made; the other program writes meanwhile.
        ASSERT_NO_FATAL_FAILURE(applyPort(window, *tab, "AO1", "0"));
        ASSERT_TRUE(readAndClose(refused, kTimeoutMs, "race-refused-save")) << "the refused edit was not told";
        ASSERT_EQ(whileSaving.held(), 1) << "the save made no new file";
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tab = tabShowing(builder, path, "C7")) != nullptr; }, kTimeoutMs))
            << "the tab does not show the file as it is";

        // Again, on the file as it is: the other program writes a part more right after the save's rename.
        ostrel_test::FileEventWatch renames({file.parent_path()}, IN_MOVED_TO);
        std::thread otherProgram([&] {
            if (renames.awaitName("main.yml", std::chrono::milliseconds(kTimeoutMs))) {
                afterRename = kLater;
                ostrel_test::writeFile(file, afterRename);
            }
        });
        struct Joined {
            std::thread& thread;
            ~Joined() {
                if (thread.joinable()) {
                    thread.join();
                }
            }
        } joined{otherProgram};
        ASSERT_NO_FATAL_FAILURE(applyPort(window, *tab, "AO1", "0"));
        otherProgram.join();
        ASSERT_FALSE(afterRename.empty()) << "the edit was not saved";
        ASSERT_TRUE(readAndClose(changed, kTimeoutMs, "race-changed")) << "the write after the save was not told";
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tab = tabShowing(builder, path, "L3")) != nullptr; }, kTimeoutMs))
            << "the tab does not show the file as it is";
        keepPicture(window, "race-after-rename");
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(refused.title, "Cannot save");
    EXPECT_EQ(refused.text, "Cannot save " + file.string() +
                                ": another program changed the file after it was read here. Nothing was written, so "
                                "its change is kept. The tab now shows the file as it is: make the edit again there.");
    EXPECT_EQ(changed.title, "Changed by another program");
    EXPECT_EQ(ostrel_test::readFile(file), afterRename);
}

// Whether the board in sight shows the circuit drawn and fitted: what a picture of it shows of the parts spans at
// least half its width or height (an empty board shows nothing; one not yet fitted, a corner of the circuit). The
// picture is of the board the window shows, whichever tab it belongs to.
bool boardDrawn() {
    auto* board = shown<DesignBoardCanvas>();
    if (board == nullptr) {
        return false;
    }
    const QImage picture = board->getView()->viewport()->grab().toImage();
    if (picture.width() < 2 || picture.height() < 2) {
        return false;
    }
    const QRgb ground = picture.pixel(1, 1);
    QRect parts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != ground) {
                parts |= QRect(x, y, 1, 1);
            }
        }
    }
    return 2 * parts.width() >= picture.width() || 2 * parts.height() >= picture.height();
}

// Another program writes the shown circuit's file again and again, a few times a second, for seconds (a sync tool
// catching up, a script generating it). The user is told once while the changes go on; the board stays drawn all
// along, behind the open box too, and ends showing the file's last content; a change after a quiet while is told
// again.
TEST_F(OpenCircuitFollowsItsFileTest, AStreamOfChangesIsToldOnceWhileTheBoardStaysDrawn) {
    const fs::path alpha = place / "alpha";
    const fs::path file = alpha / "circuit" / "main.yml";
    ostrel_test::writeFile(file, kOurs);
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()), ostrel_test::studioSettings({alpha}));
    const std::vector<std::string> path{"projects", "alpha", "circuit", "main"};
    constexpr int kWrites = 16;
    // As an editor writes: the whole new file under another name, then renamed over the old one.
    auto writeAs = [&](const std::string& bytes) {
        const fs::path fresh = file.parent_path() / ".main.writing";
        ostrel_test::writeFile(fresh, bytes);
        fs::rename(fresh, file);
    };
    auto nth = [](int i) { return kOurs + part("Capacitor", "C" + std::to_string(100 + i), 40, 10 * i); };

    std::vector<Told> told;
    std::size_t toldWhileWriting = 0;
    int blankLooks = 0;
    int looks = 0;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, toolkit.getExplorerTree(), "alpha", "main", tab));
        keepPicture(window, "stream-before");
        ASSERT_TRUE(boardDrawn());

        std::atomic<bool> writing{true};
        std::thread otherProgram([&] {
            for (int i = 0; i < kWrites; ++i) {
                writeAs(nth(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            writing = false;
        });
        struct Joined {
            std::thread& thread;
            ~Joined() {
                if (thread.joinable()) {
                    thread.join();
                }
            }
        } joined{otherProgram};
        // The boxes that come are noted and left open, as by a user who looks away; meanwhile what the tab shows is
        // looked at.
        std::vector<QPointer<QMessageBox>> boxes;
        auto watch = [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box != nullptr && box->isVisible() && std::find(boxes.begin(), boxes.end(), box) == boxes.end()) {
                    boxes.emplace_back(box);
                    told.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
                    keepPicture(window, "stream-told-" + std::to_string(told.size()));
                }
            }
            ++looks;
            if (!boardDrawn()) {
                ++blankLooks;
                keepPicture(window, "stream-blank-" + std::to_string(blankLooks));
            }
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                watch();
                return !writing;
            },
            kWrites * 300 + kTimeoutMs));
        otherProgram.join();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                watch();
                return tabShowing(builder, path, "C" + std::to_string(100 + kWrites - 1)) != nullptr;
            },
            kTimeoutMs))
            << "the tab does not show the file's last content";
        keepPicture(window, "stream-after");
        toldWhileWriting = told.size();
        // Shown while the box that told the change was still open; the user closes it now.
        for (QPointer<QMessageBox>& box : boxes) {
            ASSERT_FALSE(box.isNull());
            click(box->button(QMessageBox::Ok));
            ASSERT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, kTimeoutMs));
        }

        // Quiet for a while (the last change was seen before the tab showed the last content), then written once more:
        // told again.
        QTest::qWait(ChangeTelling::kQuietMilliseconds);
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
        writeAs(kLater);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                watch();
                return told.size() > toldWhileWriting && tabShowing(builder, path, "L3") != nullptr;
            },
            kTimeoutMs))
            << "the change after the quiet while was not told";
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(toldWhileWriting, 1u);
    ASSERT_EQ(told.size(), 2u);
    for (const Told& each : told) {
        EXPECT_EQ(each.title, "Changed by another program");
    }
    EXPECT_EQ(blankLooks, 0) << "of " << looks;
}

} // namespace open_circuit_follows_its_file
