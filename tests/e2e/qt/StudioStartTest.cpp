/*
 * Starts the whole studio inside the test process, on a configuration directory made for the test,
 * and checks what its window showed and what it left on disk. A test writes its projects and
 * settings first, since they are read at start, then hands `runUntil` a condition. That call stays
 * in the studio's event loop, polls the condition, records the window into `observed` and closes
 * it, so the expectations run after the studio has ended. Conditions are called many times over:
 * those that navigate guard the step against repeating, and they hand results out through captured
 * locals. A time-out records and closes in the same way, so `observed.reached` is what tells the
 * two endings apart.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "StudioDriving.h"
#include "app/NavigationService.h"
#include "editor/qt/FrameWidgetBoundary.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/qt/QtDesignTabWidget.h"
#include "tabs/qt/device/QtHighlightPicker.h"
#include "tabs/qt/monitor/QtMonitorTab.h"
#include "ui/tabs/WelcomeTab.h"
#include "widgets/qt/table/QtListTableWidget.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace {

namespace fs = std::filesystem;
using studio_test::rowLabel;

// The kernel's thread ids of this process.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    // Linux keeps one directory here for a live thread, named by its id. A joined thread has no
    // entry left, so comparing a set taken before a run with one taken after it shows what the run
    // left behind.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// Reads the name the kernel holds for a thread of this process. The kernel keeps at most 15
// characters, which "QDBusConnection" just fills, so a comparison with a longer name could never
// match.
std::string threadName(const std::string& id) {
    std::string name = ostrel_test::readFile(fs::path("/proc/self/task") / id / "comm");
    // The kernel ends the name with a line feed; left on, it would make the comparison with a
    // plain name fail.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
        name.pop_back();
    }
    return name;
}

// What the test saw of the running studio, filled from inside its event loop.
struct Observed {
    // False when the time ran out before the condition held; the other fields are filled in that
    // case too.
    bool reached = false;
    std::string title;
    // False as well when there is no welcome tab or it has no widget, not just when it is hidden.
    bool welcomeShown = false;
    std::string unitLabel;
    // Holds at most "alpha" and "gone", the two names looked for, in that order; other projects in
    // the tree leave no trace here.
    std::vector<std::string> projectsShown;
    std::string screenshot;
};

// GoogleTest builds a new fixture for each test, so a test begins with its own configuration
// directory and an empty `observed`. The members are built before the constructor's body runs,
// which is why `configHome` can already be named there.
class StudioStartTest : public testing::Test {
protected:
    StudioStartTest() {
        // The studio reads these at start; one simulated unit on the bus.
        setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1);
        // The last argument makes setenv replace a value that is already set. Without it the
        // caller's own environment, or the directory of the test before, would stay in force.
        setenv("OSTREL_SIMULATED_UNITS", "1", 1);
    }

    fs::path configFile() const { return ostrel_test::studioSettingsFile(configHome.path()); }

    // Runs the studio through its entry path until `done` holds of the running window (checked on each turn of a
    // 20 ms poll), keeps a screenshot under `shotName`, then closes the main window as the user would. Gives up,
    // closing the window all the same, after a generous time, so that a fault fails instead of hanging.
    int runUntil(const std::function<bool(Builder&, QtUIBuilder&)>& done, const std::string& shotName) {
        // A writable, null-terminated argument list as `main` receives it. Both locals live until
        // `runStudio` returns, so the pointers stay valid for the whole run.
        std::string argument = "ostrel-studio";
        char* argv[] = {argument.data(), nullptr};
        return runStudio(1, argv, [&](Builder& builder, QtUIBuilder& toolkit) {
            // Owned by the main window, which deletes it; nothing here has to.
            auto* poll = new QTimer(&toolkit.getMainWindow());
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            // `poll` and `giveUp` are copied because they are locals of the set-up callback, which
            // has returned by the time the timer fires. What belongs to `runUntil` itself can be
            // captured by reference, as that call is still waiting in `runStudio`.
            QObject::connect(poll, &QTimer::timeout, poll, [&, poll, giveUp] {
                QMainWindow& window = toolkit.getMainWindow();
                // The condition is not called before the window is visible, so conditions need not
                // check that themselves. It is tried once more on the turn that gives up.
                const bool reached = window.isVisible() && done(builder, toolkit);
                if (!reached && std::chrono::steady_clock::now() < giveUp) {
                    return;
                }
                // Stopped before anything is recorded: another turn would append to
                // `projectsShown` a second time.
                poll->stop();
                observed.reached = reached;
                observed.title = window.windowTitle().toStdString();
                std::shared_ptr<WelcomeTab> welcome = builder.getWelcomeTab();
                auto* welcomePage = static_cast<QWidget*>(welcome ? welcome->getShowable() : nullptr);
                observed.welcomeShown = welcomePage != nullptr && welcomePage->isVisible();
                observed.unitLabel = rowLabel(toolkit.getExplorerTree(), {"root", "devices", "SIM00001"});
                // "gone" is looked up so that a test can show its absence: the list must then
                // equal "alpha" alone.
                for (const char* project : {"alpha", "gone"}) {
                    if (toolkit.getExplorerTree().findNodeById({"root", "projects", project}) != nullptr) {
                        observed.projectsShown.push_back(project);
                    }
                }
                // Saving does not create directories, so the picture would be lost if the folder
                // were missing.
                QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
                observed.screenshot = std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/" + shotName;
                window.grab().save(QString::fromStdString(observed.screenshot));
                // Comes last, because the visibility checks and the picture need the window still
                // open.
                window.close();
            });
            poll->start(20);
        });
    }

    // Holds once the unit's row exists and carries the name "NewDevice"; a row with another label
    // does not count yet.
    static bool unitShown(QtUIBuilder& toolkit) {
        return rowLabel(toolkit.getExplorerTree(), {"root", "devices", "SIM00001"}) == "NewDevice";
    }

    ostrel_test::TempDir configHome;
    Observed observed;
};

TEST_F(StudioStartTest, TheFirstStartWritesTheSettingsShowsTheWelcomeTabAndTheSimulatedUnitAndClosesCleanly) {
    // Taken before the studio starts, so threads the test process already had are not counted as
    // left over.
    const std::set<std::string> threadsBefore = threadIds();

    const int code =
        runUntil([](Builder&, QtUIBuilder& toolkit) { return unitShown(toolkit); }, "studio-first-start.png");

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(observed.reached) << "the unit did not appear in the explorer";
    EXPECT_EQ(observed.title, "Ostrel Studio");
    EXPECT_TRUE(observed.welcomeShown);
    EXPECT_EQ(observed.unitLabel, "NewDevice");
    // An image that is missing or cannot be read loads as a null QImage of width 0, so this checks
    // that the picture was really written.
    EXPECT_TRUE(QImage(QString::fromStdString(observed.screenshot)).width() > 0);

    // The settings file of the first start is the user's alone, and it remembers the unit's name.
    ASSERT_TRUE(fs::exists(configFile()));
    // The mask leaves the nine rwx bits and the set-id and sticky bits; the equality asks for
    // exactly 0600, so one read bit for the group would fail it.
    EXPECT_EQ(fs::status(configFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ostrel_test::readFile(configFile()).find("NewDevice"), std::string::npos);

    // Every thread the studio started has been joined. The toolkit's D-Bus manager thread stays with the process
    // once the application object has asked for it; it is not the studio's.
    for (const std::string& id : threadIds()) {
        if (threadsBefore.count(id) == 0) {
            EXPECT_EQ(threadName(id), "QDBusConnection") << "thread left: " << id;
        }
    }
}

TEST_F(StudioStartTest, AConfiguredProjectReopensAndOneWhoseFolderHasGoneDropsOut) {
    ostrel_test::TempDir projects;
    // Just "alpha" is created. "gone" is listed in the settings below but never exists on disk.
    fs::create_directories(projects / "alpha" / "circuit");
    ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({projects / "alpha", projects / "gone"}));

    const int code = runUntil(
        [](Builder&, QtUIBuilder& toolkit) {
            // The unit is awaited along with the project because its name is what gets the
            // settings saved again, and the checks on the saved file depend on that.
            return unitShown(toolkit) && toolkit.getExplorerTree().findNodeById({"root", "projects", "alpha"});
        },
        "studio-with-project.png");

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(observed.reached);
    EXPECT_EQ(observed.projectsShown, std::vector<std::string>{"alpha"});
    EXPECT_TRUE(observed.welcomeShown);
    // Saved since (the unit's name was): the folder that has gone is no longer listed.
    const std::string saved = ostrel_test::readFile(configFile());
    EXPECT_NE(saved.find((projects / "alpha").string()), std::string::npos);
    EXPECT_EQ(saved.find((projects / "gone").string()), std::string::npos);
}

TEST_F(StudioStartTest, AConfigurationOpensInItsTabWithTheSignalsOfTheLastBuild) {
    ostrel_test::TempDir projects;
    const fs::path alpha = projects / "alpha";
    // The file sets `gain` to 2 where the build's default is 1, and says nothing of `offset`. The
    // table should therefore show 2.0 for the first, from the file, and 0.50 for the second, from
    // the default.
    ostrel_test::writeFile(alpha / "configuration" / "c1.yml", "signals:\n  gain: 2\n");
    ostrel_test::writeFile(alpha / "build" / "interface.yml",
                           "translators:\n"
                           "  - name: gain\n    type: Integer\n    address: 1\n"
                           "    default_value: 1\n    w: true\n    public: true\n"
                           "  - name: offset\n    type: Voltage\n    address: 2\n"
                           "    default_value: 0.5\n    w: true\n    public: true\n");
    ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({alpha}));

    bool asked = false;
    std::vector<std::string> shownRows;
    const int code = runUntil(
        [&](Builder& builder, QtUIBuilder& toolkit) {
            if (!toolkit.getExplorerTree().findNodeById({"root", "projects", "alpha"})) {
                return false;
            }
            // The condition runs every 20 ms; without the flag it would navigate again on each
            // turn until the table shows.
            if (!asked) {
                asked = true;
                builder.getNavigationService().navigateToPath({"projects", "alpha", "configuration", "c1"});
            }
            for (QtListTableWidget* table : toolkit.getMainWindow().findChildren<QtListTableWidget*>()) {
                if (!table->isVisible()) {
                    continue;
                }
                shownRows.clear();
                // Starts at 1, so row 0 stays out of the comparison; a table with no rows gives an
                // empty list.
                for (std::size_t row = 1; row < table->rows.size(); ++row) {
                    shownRows.push_back(table->rows[row]->cells.at(0)->getValue() + "=" +
                                        table->rows[row]->cells.at(1)->getValue());
                }
                return true;
            }
            return false;
        },
        "studio-configuration-tab.png");

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(observed.reached) << "the configuration tab did not show";
    EXPECT_EQ(shownRows, (std::vector<std::string>{"gain=2.0", "offset=0.50"}));
    EXPECT_FALSE(observed.welcomeShown);
    EXPECT_EQ(ostrel_test::readFile(alpha / "configuration" / "c1.yml"), "signals:\n  gain: 2\n")
        << "opening the tab leaves the file as it was";
}

TEST_F(StudioStartTest, AMonitorChosenInTheExplorerOpensInItsTabWithAPreviewOfEachWidget) {
    ostrel_test::TempDir projects;
    const fs::path alpha = projects / "alpha";
    // Two widgets, hence the two frames awaited below. The text is kept in a variable so that the
    // file can be compared with it byte for byte at the end.
    const std::string dashboard = "widgets:\n"
                                  "  - type_: DigitalActuator\n    x: 20\n    y: 10\n    attributes:\n"
                                  "      orient: 1.000000+0.000000j\n      Name: DA1\n      Signal: enable\n"
                                  "  - type_: Plot\n    x: 45\n    y: 40\n    attributes:\n"
                                  "      orient: 1.000000+0.000000j\n      Min/Max: \"\"\n      Name: P1\n"
                                  "      Signal: speed\n      TimeSpan: 1.0\n";
    ostrel_test::writeFile(alpha / "monitor" / "m1.yml", dashboard);
    ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({alpha}));

    const std::vector<std::string> row{"root", "projects", "alpha", "monitor", "m1"};
    bool chosen = false;
    std::size_t frames = 0;
    std::vector<std::string> labels;
    const int code = runUntil(
        [&](Builder&, QtUIBuilder& toolkit) {
            QtTreeWidget& explorer = toolkit.getExplorerTree();
            if (explorer.findNodeById(row) == nullptr) {
                return false;
            }
            if (!chosen) {
                chosen = true;
                // What a click on the monitor's row reports.
                explorer.selectCallback(row);
            }
            for (QtDesignTabWidget* tab : toolkit.getMainWindow().findChildren<QtDesignTabWidget*>()) {
                if (!tab->isVisible()) {
                    continue;
                }
                // Counted afresh on each turn, as the tab may be seen half built. One frame on a
                // first turn and two on the next would otherwise add up to 3, and the test for
                // exactly 2 would never hold.
                frames = 0;
                labels.clear();
                for (QWidget* widget : tab->findChildren<QWidget*>()) {
                    // dynamic_cast goes by the C++ type and needs nothing from Qt's meta-object
                    // system, so the search takes all child widgets and sorts them out here.
                    if (dynamic_cast<FrameWidgetBoundary*>(widget) != nullptr && widget->isVisible()) {
                        ++frames;
                    }
                    auto* label = qobject_cast<QLabel*>(widget);
                    if (label != nullptr && label->isVisible() && !label->text().isEmpty()) {
                        labels.push_back(label->text().toStdString());
                    }
                }
                return frames == 2;
            }
            return false;
        },
        "studio-monitor-tab.png");

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(observed.reached) << "the monitor tab did not show";
    EXPECT_EQ(frames, 2u);
    // The tab may show other labels too, in no order the test relies on, so the expected texts are
    // searched for instead of comparing the whole list.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "enable"), labels.end()) << "the switch's preview";
    EXPECT_NE(std::find(labels.begin(), labels.end(), "..."), labels.end()) << "the plot card's preview";
    EXPECT_FALSE(observed.welcomeShown);
    EXPECT_EQ(ostrel_test::readFile(alpha / "monitor" / "m1.yml"), dashboard)
        << "opening the tab leaves the file as it was";
}

TEST_F(StudioStartTest, TheSimulatedUnitOpensInItsOwnTabOnItsConfigurationScreen) {
    bool asked = false;
    std::string picked;
    const int code = runUntil(
        [&](Builder& builder, QtUIBuilder& toolkit) {
            if (!unitShown(toolkit)) {
                return false;
            }
            // Asked for once, and not before the unit's row is there.
            if (!asked) {
                asked = true;
                builder.getNavigationService().navigateToPath({"devices", "SIM00001"});
            }
            for (QWidget* widget : toolkit.getMainWindow().findChildren<QWidget*>()) {
                auto* picker = dynamic_cast<QtHighlightPicker*>(widget);
                // Hidden pickers are passed over, so the name comes from one the user can see.
                if (picker != nullptr && picker->isVisible()) {
                    picked = picker->getSelectedName();
                    return true;
                }
            }
            return false;
        },
        "studio-unit-tab.png");

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(observed.reached) << "the unit's tab did not show";
    EXPECT_EQ(picked, "Configuration");
    EXPECT_FALSE(observed.welcomeShown);
}

TEST_F(StudioStartTest, ALargeProjectIsReadWhileTheWindowAnswersAndItsTabShowsThePortUseOnceRead) {
    // A circuit of 10^5 digital inputs on ports 0 to 39: reading it takes a while.
    ostrel_test::TempDir projects;
    const fs::path big = projects / "big";
    std::string circuit = "widgets:\n";
    for (int i = 0; i < 100000; ++i) {
        // Part 401, for example, lands at x 20, y 20 on port 1, and the last, 99999, at x 7980, y
        // 4980 on port 39. Each port is shared by 2500 inputs, yet the page is expected to count
        // it once: 40 of 40, all inputs.
        const std::string name = "DI" + std::to_string(i);
        // Laid out in rows of 400 so that every part stands on the board.
        circuit += "  - type_: DigitalInput\n    x: " + std::to_string(20 * (i % 400)) +
                   "\n    y: " + std::to_string(20 * (i / 400)) +
                   "\n    attributes:\n      orient: 1.000000+0.000000j\n      Name: " + name +
                   "\n      Port: " + std::to_string(i % 40) + "\n";
    }
    ostrel_test::writeFile(big / "circuit" / "main.yml", circuit);
    ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({big}));

    const std::vector<std::string> row{"root", "projects", "big"};
    bool readingShown = false;
    std::string readingShot;
    const int code = runUntil(
        [&](Builder& builder, QtUIBuilder& toolkit) {
            QLabel* project = studio_test::rowName(toolkit.getExplorerTree(), row);
            // The project opens beside the window: its row comes in, and shows, a moment after the window.
            if (project == nullptr || !project->isVisible()) {
                return false;
            }
            QMainWindow& window = toolkit.getMainWindow();
            // Guarded by the current path instead of a flag: the click is repeated until the
            // studio has gone to the project. Navigation paths leave out the "root" that the
            // tree's ids begin with.
            if (builder.getNavigationService().getCurrentPath() != std::vector<std::string>{"projects", "big"}) {
                studio_test::click(project);
            }
            // This text stands just while the circuits are read, so a poll turn has to catch it.
            // That such a turn runs at all in the meantime shows that the event loop is not
            // blocked. The flag keeps the first picture.
            if (studio_test::shownLabel(&window, "Reading the circuits...") != nullptr && !readingShown) {
                readingShown = true;
                QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
                readingShot = std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/studio-project-reading.png";
                window.grab().save(QString::fromStdString(readingShot));
            }
            return studio_test::shownLabel(&window, "40/40 (40 In and 0 Out)") != nullptr;
        },
        "studio-project-read.png");

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(observed.reached) << "the project tab did not show the port use";
    // The window answered the click and showed the project's tab while the circuits were still being read.
    EXPECT_TRUE(readingShown);
    EXPECT_FALSE(observed.welcomeShown);
}

} // namespace
