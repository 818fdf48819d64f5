#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StudioOnBus.h"
#include "app/ControlBarController.h"
#include "app/NavigationService.h"
#include "app/StartUpController.h"
#include "device/DeviceService.h"
#include "device/TestDesign.h"
#include "device/controller/HILDeviceController.h"
#include "device/discovery/DeviceDiscoveryController.h"
#include "e2e/qt/StudioDriving.h"
#include "model/files/signalmaps/StudioLogSetupSerializer.h"
#include "model/resources/LogSetup.h"
#include "platform/SimulatedBus.h"
#include "platform/SimulatedImageUnit.h"
#include "shell/qt/QtControlBar.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/HeldFolder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/device/QtDeviceConfigurationScreen.h"
#include "tabs/qt/device/QtDeviceTab.h"
#include "widgets/qt/table/QtListTableWidget.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"

// The project on a unit goes away under it, in the studio's own window: removed with the explorer's menu, or its
// folder moved away behind the studio's back; or its log file's name holds a link. The user sees the unit as it is
// and is told why, in a message.

namespace {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kStepTimeoutMs = 30000;

bool eventually(const std::function<bool()>& condition, int timeoutMs = kStepTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// A message the studio showed, as its title and text.
struct Told {
    std::string title;
    std::string text;
};

class LoadedProjectGoneTest : public StudioOnBusTest {
protected:
    LoadedProjectGoneTest() : LoadedProjectGoneTest(false) {}
    // With `held`, the project's folder is seen through a share that the test can hold, as a network share stops
    // answering (see HeldFolder); nothing starts where no such share can be had (`share->whyNot()` says why).
    explicit LoadedProjectGoneTest(bool held) {
        writeBuiltProject();
        if (held) {
            share = std::make_unique<ostrel_test::HeldFolder>(projects.path());
            if (!share->whyNot().empty()) {
                return;
            }
        }
        ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({project()}));
        // The unit boots the images the studio sends it, in real time.
        bus.setUnitFactory(
            [](const std::string& serial) { return std::make_unique<ostrel::platform::SimulatedImageUnit>(serial); });
        bus.addNumberedBridges(1);

        Builder::Options options;
        options.pollPeriodMs = 50;
        start(options);
        builder->getDeviceDiscoveryController().periodicDiscovery();
        window().resize(1600, 1000);
        window().show();
    }

    ~LoadedProjectGoneTest() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible()) {
                top->close();
            }
        }
    }

    // The project's folder as the studio sees it, and where the test changes it behind the studio's back.
    fs::path project() const { return share ? share->folder() / "road" : source(); }
    fs::path source() const { return projects / "road"; }
    QtTreeWidget& explorer() { return toolkit->getExplorerTree(); }
    QtControlBar& bar() { return *dynamic_cast<QtControlBar*>(toolkit->getControlBar()); }
    std::string barText() { return bar().statusLabel->text().toStdString(); }

    // A project as a build leaves it: the unit's image and its interface, a circuit and a log setup of one signal.
    void writeBuiltProject() {
        const fs::path folder = source();
        fs::create_directories(folder / "build");
        const std::vector<std::uint8_t> image = ostrel_test::testImage().encode();
        ostrel_test::writeFile(folder / "build" / "Ostrel.bin", std::string(image.begin(), image.end()));
        std::string interface = "translators:\n";
        for (const ostrel_test::TestSignal& signal : ostrel_test::testSignals()) {
            interface += "  - name: " + signal.name + "\n    type: " + signal.type +
                         "\n    address: " + std::to_string(signal.address) +
                         "\n    default_value: 0\n    w: true\n    public: true\n";
        }
        ostrel_test::writeFile(folder / "build" / "interface.yml", interface);
        ostrel_test::writeFile(folder / "circuit" / "circuit.yml", "is_main: true\nwidgets:\n  []\n");
        LogSetup logSetup;
        logSetup.signals = {{"Ramp", "1"}};
        const std::vector<char> bytes = StudioLogSetupSerializer().serialize(logSetup);
        ostrel_test::writeFile(folder / "logsetup" / "logsetup.yml", std::string(bytes.begin(), bytes.end()));
    }

    template <typename T> T* cachedTab(const std::vector<std::string>& path) {
        return dynamic_cast<T*>(builder->getNavigationService().getTabCache().get(path).get());
    }

    // The run button, pressed until its icon turns to the expected one.
    bool pressRun(const std::string& expectedIcon) { return studio_test::pressRun(bar(), expectedIcon); }

    // One press of the run button, once the bar takes presses again.
    void pressRunOnce() {
        ASSERT_TRUE(
            eventually([&] { return !bar().cooldown || bar().clickTimer.getTimeElapsed() > bar().cooldownLength; }));
        click(static_cast<QWidget*>(bar().runButton->getShowable()));
    }

    // Waits for the studio's next message, notes what it says and closes it with its OK button.
    bool readAndClose(Told& told) {
        QMessageBox* box = nullptr;
        if (!eventually([&] { return (box = shown<QMessageBox>()) != nullptr; })) {
            return false;
        }
        told = {box->windowTitle().toStdString(), box->text().toStdString()};
        if (const char* folder = std::getenv("OSTREL_TEST_SHOTS")) {
            static int shots = 0;
            box->grab().save(QString::fromStdString(std::string(folder) + "/project-gone-message-" +
                                                    std::to_string(++shots) + ".png"));
        }
        QPointer<QMessageBox> open(box);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok == nullptr) {
            return false;
        }
        click(ok);
        return eventually([&] { return open.isNull() || !open->isVisible(); });
    }

    // A picture of the window as the user sees it, into the folder OSTREL_TEST_SHOTS names (none without it).
    void shot(const std::string& name) {
        const char* folder = std::getenv("OSTREL_TEST_SHOTS");
        if (folder == nullptr) {
            return;
        }
        QApplication::processEvents();
        window().screen()->grabWindow(window().winId()).save(QString::fromStdString(std::string(folder) + "/" + name));
    }

    // The unit's tab, from its row; the built project loaded from its configuration screen, logging on, and the
    // unit running, as the control bar shows.
    QtDeviceConfigurationScreen* loadRecordAndRun() {
        QtDeviceConfigurationScreen* screen = loadAndLog();
        if (screen != nullptr &&
            (!pressRun("stop") || !eventually([&] { return barText() == "NewDevice/road   Running"; }))) {
            ADD_FAILURE() << "the unit did not run: " << barText();
            return nullptr;
        }
        return screen;
    }

    // The unit's tab, from its row; the built project loaded from its configuration screen and logging on.
    QtDeviceConfigurationScreen* loadAndLog() {
        QLabel* unit = nullptr;
        if (!eventually([&] { return (unit = rowName(explorer(), {"root", "devices", "SIM00001"})) != nullptr; })) {
            ADD_FAILURE() << "the unit did not show";
            return nullptr;
        }
        click(unit);
        QtDeviceTab* tab = nullptr;
        if (!eventually([&] {
                tab = cachedTab<QtDeviceTab>({"devices", "SIM00001"});
                return tab != nullptr && tab->configurationScreen &&
                       tab->configurationScreen->projectSelector->comboBox->isVisible() &&
                       tab->configurationScreen->projectSelector->comboBox->findText("road") >= 0;
            })) {
            ADD_FAILURE() << "the unit's screen does not offer the project";
            return nullptr;
        }
        QtDeviceConfigurationScreen& screen = *tab->configurationScreen;
        chooseFromList(screen.projectSelector->comboBox, "road");
        click(static_cast<QWidget*>(screen.projectRow->button->getShowable()));
        if (!eventually([&] { return screen.state.loaded && !screen.state.booting; })) {
            ADD_FAILURE() << "the unit did not load the project";
            return nullptr;
        }
        auto* logging = static_cast<QWidget*>(screen.loggingButton->getShowable());
        if (!eventually([&] { return logging->isVisible(); })) {
            ADD_FAILURE() << "no logging switch";
            return nullptr;
        }
        click(logging);
        if (!eventually([&] { return screen.state.logEnabled; })) {
            ADD_FAILURE() << "logging did not switch on";
            return nullptr;
        }
        return &screen;
    }

    std::unique_ptr<ostrel_test::HeldFolder> share;
};

// The project's folder seen through a share that the test holds.
class StalledProjectFolderTest : public LoadedProjectGoneTest {
protected:
    StalledProjectFolderTest() : LoadedProjectGoneTest(true) {}
};

} // namespace

TEST_F(LoadedProjectGoneTest, RemovingTheRunningProjectLeavesTheUnitStoppedWithoutAProjectAndSaysSo) {
    QtDeviceConfigurationScreen* screen = loadRecordAndRun();
    ASSERT_NE(screen, nullptr);

    // Right click on the project, Remove.
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer(), {"root", "projects", "road"}, "Remove"));
    Told told;
    ASSERT_TRUE(readAndClose(told)) << "nothing was said";
    EXPECT_EQ(told.title, DeviceService::kProjectClosedTitle);
    EXPECT_EQ(told.text, "The project \"road\" was removed from the studio. The unit NewDevice had it loaded and let "
                         "go of it: it is stopped and holds no project now. Load a project on its device tab to run "
                         "it again.");

    // The bar and the unit's screen show a unit without a project, which cannot be run.
    ASSERT_TRUE(eventually([&] { return barText() == "NewDevice/(No Project)"; })) << barText();
    EXPECT_EQ(bar().runButton->getIcon(), "play_disabled");
    EXPECT_FALSE(bar().runButton->enabled);
    QLabel* unit = rowName(explorer(), {"root", "devices", "SIM00001"});
    ASSERT_NE(unit, nullptr);
    click(unit);
    ASSERT_TRUE(eventually([&] { return !screen->state.loaded && screen->state.project.empty(); }));
    EXPECT_FALSE(static_cast<QWidget*>(screen->loggingRow->getShowable())->isVisible());
    EXPECT_TRUE(screen->projectSelector->comboBox->isEnabled()) << "another project can be loaded";
    shot("project-gone-removed.png");

    // Run, as the user tried: the button takes no press, and nothing runs.
    ASSERT_NO_FATAL_FAILURE(pressRunOnce());
    EXPECT_EQ(barText(), "NewDevice/(No Project)");
    HILDeviceController& controller = *builder->getDeviceService().getDevice("SIM00001").controller;
    controller.runSyncRequest([] {}, "test");
    EXPECT_EQ(controller.getDeviceState().state, 0);
    // The project's folder stays on disk, with what was recorded until the removal.
    EXPECT_TRUE(fs::exists(project() / "log" / "logsetup.oslog"));
}

TEST_F(LoadedProjectGoneTest, AProjectWhoseFolderWasMovedAwayTellsTheUserAtEveryStepAndRunsNothingUnseen) {
    QtDeviceConfigurationScreen* screen = loadRecordAndRun();
    ASSERT_NE(screen, nullptr);
    const fs::path moved = projects / "moved-away";
    fs::rename(project(), moved);

    // Stop: the unit stops; the log of the run cannot be listed, and the user hears so.
    ASSERT_TRUE(pressRun("play"));
    Told told;
    ASSERT_TRUE(readAndClose(told)) << "nothing was said at the stop";
    EXPECT_EQ(told.title, DeviceService::kVanishedFolderTitle);
    EXPECT_EQ(told.text, "The folder of the project \"road\", " + project().string() +
                             ", is gone. The log \"logsetup\" of this run is not listed and cannot be opened here; if "
                             "the folder was moved, the log is in its \"log\" folder.");
    ASSERT_TRUE(eventually([&] { return barText() == "NewDevice/road   Stopped"; })) << barText();
    EXPECT_TRUE(fs::exists(moved / "log" / "logsetup.oslog"));

    // A click on its circuit says why nothing opens.
    QLabel* circuit = showRow(explorer(), {"root", "projects", "road", "circuit", "circuit"});
    ASSERT_NE(circuit, nullptr);
    click(circuit);
    ASSERT_TRUE(readAndClose(told)) << "nothing was said at the circuit's click";
    EXPECT_EQ(told.text, "The folder of the project \"road\", " + project().string() +
                             ", is gone. Its circuit \"circuit\" cannot be opened. Put the folder back, or remove the "
                             "project from the studio.");

    // Run with logging on: the unit is not started, the user hears why, and the Logging switch stays as set.
    ASSERT_NO_FATAL_FAILURE(pressRunOnce());
    EXPECT_EQ(barText(), "NewDevice/road   Stopped") << "not even for a moment";
    ASSERT_TRUE(readAndClose(told)) << "nothing was said at the run";
    EXPECT_EQ(told.text, "The folder of the project \"road\", " + project().string() +
                             ", is gone. The unit NewDevice was not started and no log was recorded. Put the folder "
                             "back, or load another project on the unit's device tab.");
    EXPECT_EQ(barText(), "NewDevice/road   Stopped");
    EXPECT_EQ(bar().runButton->getIcon(), "play");
    EXPECT_EQ(builder->getDeviceService().getDevice("SIM00001").controller->getDeviceState().state, 2);
    QLabel* unit = rowName(explorer(), {"root", "devices", "SIM00001"});
    ASSERT_NE(unit, nullptr);
    click(unit);
    ASSERT_TRUE(eventually([&] { return screen->loggingButton->getIcon() == "switch_on"; }))
        << screen->loggingButton->getIcon();
    shot("project-gone-moved.png");
}

// A received project whose log file's name is a link to a file elsewhere: with "Overwrite Log File" on, Run would have
// turned that file into log data. The unit is not started, the file stays as it was, and the user is told why.
TEST_F(LoadedProjectGoneTest, ARunWhoseLogFileIsALinkIsRefusedAndTheLinkedFileIsLeftAsItWas) {
    QtDeviceConfigurationScreen* screen = loadAndLog();
    ASSERT_NE(screen, nullptr);
    auto* overwrite = static_cast<QWidget*>(screen->overwriteButton->getShowable());
    ASSERT_TRUE(eventually([&] { return overwrite->isVisible(); }));
    click(overwrite);
    ASSERT_TRUE(eventually([&] { return screen->state.logOverwrite; })) << "Overwrite Log File did not switch on";
    const fs::path outside = projects / "outside" / "notes.txt";
    ostrel_test::writeFile(outside, "26 bytes of outside text.\n");
    const fs::path logFile = project() / "log" / "logsetup.oslog";
    fs::create_directories(logFile.parent_path());
    fs::create_symlink(outside, logFile);

    ASSERT_NO_FATAL_FAILURE(pressRunOnce());
    EXPECT_EQ(barText(), "NewDevice/road   Stopped") << "not even for a moment";
    shot("log-link-run.png");
    Told told;
    ASSERT_TRUE(readAndClose(told)) << "nothing was said at the run";
    EXPECT_EQ(told.title, ControlBarController::kLogInTheWayTitle);
    EXPECT_EQ(told.text, "The unit NewDevice was not started: " + logFile.string() + " is a link to " +
                             outside.string() +
                             "; nothing is written through it or over it. Take it out of the project's \"log\" "
                             "folder, or switch logging off on the unit's device tab, and run again.");
    EXPECT_EQ(barText(), "NewDevice/road   Stopped");
    EXPECT_EQ(bar().runButton->getIcon(), "play");
    HILDeviceController& controller = *builder->getDeviceService().getDevice("SIM00001").controller;
    controller.runSyncRequest([] {}, "test");
    EXPECT_EQ(controller.getDeviceState().state, 2);
    EXPECT_EQ(ostrel_test::readFile(outside), "26 bytes of outside text.\n");
    EXPECT_TRUE(fs::is_symlink(logFile));
}

// Run, pressed while the disk of the unit's project does not answer, and its folder moved away meanwhile behind the
// studio's back: the window answers, the bar says that the run waits for the disk, nothing runs, and once the disk
// answers the run is refused as for any folder that has gone.
TEST_F(StalledProjectFolderTest, ARunWaitsForItsStalledFolderWithoutTheWindowAndIsRefusedOnceTheFolderIsFoundGone) {
    if (!share->whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share->whyNot();
    }
    // The disk answers again after this at the latest; the window's longest wait is held to a tenth of it, as the other
    // stalled-disk tests hold it.
    constexpr std::chrono::milliseconds kLongestHold{20000};
    QtDeviceConfigurationScreen* screen = loadAndLog();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(window_ticks::waitForPicture(window()));
    const std::string waitNote = "The unit starts once the disk of " + project().string() + " answers.";
    const auto noteShown = [&] {
        return bar().errorLabel->isVisible() &&
               bar().errorLabel->fullText().toStdString().find(waitNote) != std::string::npos;
    };

    share->hold(kLongestHold);
    fs::rename(source(), projects / "moved-away");
    std::chrono::milliseconds gap{};
    bool noteSeen = false;
    {
        window_ticks::WindowTicks ticks;
        ASSERT_NO_FATAL_FAILURE(pressRunOnce());
        noteSeen = eventually(noteShown);
        gap = ticks.longestGap();
    }
    EXPECT_LT(gap, kLongestHold / 10) << "the window waited on the held disk";
    EXPECT_TRUE(noteSeen) << "the bar did not say why the unit does not run";
    EXPECT_EQ(barText(), "NewDevice/road   Stopped") << "shown running before the folder was looked at";
    shot("stalled-folder-run.png");
    share->release();

    Told told;
    ASSERT_TRUE(readAndClose(told)) << "nothing was said once the disk answered";
    EXPECT_EQ(told.title, DeviceService::kVanishedFolderTitle);
    EXPECT_EQ(told.text, "The folder of the project \"road\", " + project().string() +
                             ", is gone. The unit NewDevice was not started and no log was recorded. Put the folder "
                             "back, or load another project on the unit's device tab.");
    EXPECT_TRUE(eventually([&] { return !noteShown(); })) << "the note stayed once the disk answered";
    HILDeviceController& controller = *builder->getDeviceService().getDevice("SIM00001").controller;
    controller.runSyncRequest([] {}, "test");
    EXPECT_EQ(controller.getDeviceState().state, 2);
    EXPECT_EQ(barText(), "NewDevice/road   Stopped");
}
