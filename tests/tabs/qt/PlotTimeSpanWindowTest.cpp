// A plot's time span typed into its item window on the monitor tab: a span longer than a plot holds is refused on its
// row, naming the longest one, and the monitor file stays as it was; the longest span itself is saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/DesignClipboard.h"
#include "editor/qt/BoardTestSupport.h"
#include "model/AlgoConfig.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/designs/StudioMonitorSerializer.h"
#include "model/parameters/ParameterFactory.h"
#include "model/resources/Monitor.h"
#include "support/AppCoreHarness.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "tabs/circuit/ItemConfigTextEntry.h"
#include "tabs/qt/KitAccessoryBuilder.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "tabs/qt/monitor/MonitorItemPainters.h"
#include "tabs/qt/monitor/QtMonitorTab.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a demo project whose monitor file holds one plot, P1, with a span of 2 s,
// loaded from disk and shown in a real window. The tests then work through the plot's item window
// and judge the outcome by the file as well as by the screen.
class PlotTimeSpanWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(board_test::parkPointer());
        DesignItem plot = *core.monitorFactory.createItem(static_cast<unsigned>(MonitorItemsSpec::Plot));
        plot.attributes["Name"] = "P1";
        plot.attributes["Signal"] = "speed";
        plot.attributes["TimeSpan"] = "2";
        plot.x = 45;
        plot.y = 40;
        Monitor monitor;
        monitor.items["P1"] = plot;
        const std::vector<char> bytes = StudioMonitorSerializer().serialize(monitor);
        // The monitor goes to disk before the project is opened and the resource loaded, so the
        // tab gets the plot from the file that the tests later compare.
        ostrel_test::writeFile(file(), std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(core.openProject("demo"));

        std::unique_ptr<ResourceDTO> resource =
            core.projectService.loadResource({"projects", "demo", "monitor", "dash"});
        ASSERT_TRUE(resource && resource->resource);
        tab = std::make_unique<QtMonitorTab>(
            std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories, core.saves),
            &assets, std::move(resource), clipboard, &windows, core.monitorFactory);
        root()->resize(1200, 800);
        root()->show();
        // The mouse positions used later are mapped through this window, so it has to be on screen
        // before a test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root()));
    }

    fs::path file() const { return core.dir / "demo" / "monitor" / "dash.yml"; }
    QWidget* root() const { return static_cast<QWidget*>(tab->getShowable()); }

    // A double click on the plot's frame, with the window system's pointer there: the board reads it.
    void openPlotWindow() {
        // Forgets the window of an earlier round, so that the wait below can end only on a window
        // opened by this double click.
        windows.window = nullptr;
        auto* painter = dynamic_cast<FrameWidgetPainter*>(tab->getGraphics()->getWidgetByName("P1")->painter.get());
        ASSERT_NE(painter, nullptr);
        QWidget* content = painter->getContent();
        // One point in two systems: the click takes it relative to the root widget, the pointer
        // takes it in screen coordinates.
        const QPoint at = content->mapTo(root(), content->rect().center());
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(at)));
        QApplication::processEvents();
        board_test::WindowInput(root()).doubleClick(at);
        // The window opens once the project's spec is at hand, which the tab's reader looks for on the clock.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The clock moves on by 20 at each poll before the window is looked for; the wait
                // gives up after 30 seconds of real time.
                assets.advance(20);
                return !windows.window.isNull();
            },
            30000))
            << "no item window opened";
        // A failed ASSERT here returns from this helper only, which is why the tests call it
        // inside ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.window));
        windows.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(windows.window));
    }

    // Usable only while the item window is open. A missing TimeSpan row or a row of another type
    // throws, and so fails the test.
    ItemConfigTextEntry& spanRow() { return dynamic_cast<ItemConfigTextEntry&>(*windows.window->views.at("TimeSpan")); }

    // Replaces the span's text as the user does: a click in the entry, select all, the keys; then Apply.
    void typeSpanAndApply(const std::string& text) {
        QLineEdit* line = dynamic_cast<QtTextEntryWidget&>(*spanRow().entry).lineEdit;
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromStdString(text));
        QTest::mouseClick(windows.window->applyButton->label, Qt::LeftButton);
        // Deletions put off during Apply are carried out before returning, so a caller's null
        // check on the window sees the final state.
        ostrel_test::runDeferredDeletes();
    }

    // The plot's span as the file holds it, read as the plot reads it.
    double savedSpan() {
        // Parses the file afresh instead of asking the tab. The answer is -1 when the content is
        // no monitor or has no P1, and -1 is also the fallback handed over for the span itself, so
        // a failure can't pass for the 2 or 100 that the tests expect.
        std::ifstream stream(file(), std::ios::binary);
        const std::unique_ptr<Resource> parsed = StudioMonitorParser(&core.monitorFactory)
                                                     .read(stream, static_cast<std::uint64_t>(fs::file_size(file())))
                                                     .take();
        const auto* monitor = dynamic_cast<const Monitor*>(parsed.get());
        if (monitor == nullptr || monitor->items.count("P1") == 0) {
            return -1.0;
        }
        return ostrel_algo::getDoubleConfig(monitor->items.at("P1").attributes, "TimeSpan", -1.0);
    }

    ostrel_test::AppCoreHarness core;
    ostrel_test::ThemedClockManager assets;
    DesignClipboard clipboard;
    tabs_test::KitItemWindowBuilder windows{assets};
    // Declared last and so destroyed first, while the core, assets, clipboard and window builder
    // it was given still exist.
    std::unique_ptr<QtMonitorTab> tab;
};

// The same window takes all three spans in turn, since a refused Apply must leave it open. Both
// locales must give the same message and leave the same bytes in the file.
TEST_F(PlotTimeSpanWindowTest, ASpanLongerThanAPlotHoldsIsRefusedNamingTheLongestAndNothingIsSaved) {
    const std::string reason = "The time span must be at most 100 s, the longest a plot holds.";
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "C locale");
        // Filled only in the second round and destroyed at the end of it, so the first round runs
        // without the decimal comma.
        std::optional<ostrel_test::QtDecimalCommaLocale> locale;
        if (german) {
            locale.emplace();
        }
        const std::string before = ostrel_test::readFile(file());
        ASSERT_NO_FATAL_FAILURE(openPlotWindow());
        // 100.001 is just a thousandth over the limit of 100, while 1e300 is huge but still a
        // finite double. All are typed with a point or an exponent, in the German round too.
        for (const char* typed : {"1e300", "100.001", "1e9"}) {
            SCOPED_TRACE(typed);
            typeSpanAndApply(typed);
            ASSERT_FALSE(windows.window.isNull()) << "Apply took the span";
            EXPECT_TRUE(windows.window->isVisible());
            QtConfigurationWidgetBase& row = dynamic_cast<QtConfigurationWidgetBase&>(*spanRow().row);
            EXPECT_TRUE(row.messageLabel->isVisible());
            EXPECT_EQ(row.messageLabel->text().toStdString(), reason);
            EXPECT_EQ(ostrel_test::readFile(file()), before);
        }
        // A QPointer turns null when its window is deleted, so the wait below can ask for null
        // first and touch the window only if it still exists.
        QPointer<QtItemConfigWindow> window = windows.window;
        // The key goes to the native window handle, not to a chosen widget, so it takes the
        // window's own route to whatever has the focus.
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 30000));
        ostrel_test::runDeferredDeletes();
        EXPECT_EQ(ostrel_test::readFile(file()), before);
        // Leaving the window by Escape must not save the refused text either: the span is still
        // the 2 from SetUp.
        EXPECT_EQ(savedSpan(), 2.0);
    }
}

// The limit itself is allowed: 100 passes where 100.001 is refused. Here the window closing is the
// sign that Apply took the value.
TEST_F(PlotTimeSpanWindowTest, TheLongestSpanIsSaved) {
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "C locale");
        std::optional<ostrel_test::QtDecimalCommaLocale> locale;
        if (german) {
            locale.emplace();
        }
        ASSERT_NO_FATAL_FAILURE(openPlotWindow());
        QPointer<QtItemConfigWindow> window = windows.window;
        // Both texts mean 100; the German round writes it with an exponent, so that form is
        // accepted as well as refused by value.
        typeSpanAndApply(german ? "1e2" : "100");
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 30000))
            << "Apply did not take the longest span";
        ostrel_test::runDeferredDeletes();
        EXPECT_EQ(savedSpan(), 100.0);
        // Back to a short span for the next round, so that the longest is saved again.
        ASSERT_NO_FATAL_FAILURE(openPlotWindow());
        // The guarded pointer still refers to the first window, so it must be set to the new one
        // before the wait below means anything.
        window = windows.window;
        typeSpanAndApply("2");
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 30000));
        ostrel_test::runDeferredDeletes();
        EXPECT_EQ(savedSpan(), 2.0);
    }
}

} // namespace
