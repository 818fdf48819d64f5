#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QProgressBar>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogTabStack.h"
#include "app/tabs/ResourceLoadingTab.h"
#include "model/files/log/OslogFormat.h"
#include "tabs/qt/loading/QtLoadingTab.h"

namespace {

using Segments = std::vector<std::string>;

// A log of 8 signals, 36 MB: far above the size read in the background.
void writeLog(const std::filesystem::path& file) {
    constexpr std::size_t SIGNALS = 8;
    constexpr std::size_t SAMPLES = 500000;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < SIGNALS; ++k) {
        names.push_back("signal" + std::to_string(k));
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::vector<char> bytes = ostrel::oslog::encodeHeader(names);
    std::vector<double> values(SIGNALS);
    for (std::size_t i = 0; i < SAMPLES; ++i) {
        for (std::size_t k = 0; k < SIGNALS; ++k) {
            values[k] = std::sin(0.001 * static_cast<double>(i * (k + 1)));
        }
        ostrel::oslog::appendRecord(bytes, 1e-4 * static_cast<double>(i), values);
        if (bytes.size() > (4u << 20)) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.clear();
        }
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Notes the value of every progress bar of the application each time one paints: what the user sees of it.
class BarWatch : public QObject {
public:
    BarWatch() { QApplication::instance()->installEventFilter(this); }
    ~BarWatch() override { QApplication::instance()->removeEventFilter(this); }
    BarWatch(const BarWatch&) = delete;
    BarWatch& operator=(const BarWatch&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* bar = qobject_cast<QProgressBar*>(watched); bar != nullptr && bar->value() >= bar->minimum()) {
                // Told apart by their pages: a bar may take the memory of one deleted before it.
                const bool logTabs = dynamic_cast<LogLoadingPage*>(bar->parentWidget()) != nullptr;
                shown.push_back({logTabs ? "tab" : "read", bar->value()});
            }
        }
        return QObject::eventFilter(watched, event);
    }

    struct Shown {
        std::string page;
        int value;
    };
    std::vector<Shown> shown;
};

// Notes each line the log tab's page paints, with the value its bar has then: what the user reads beside the bar.
class LineWatch : public QObject {
public:
    LineWatch() { QApplication::instance()->installEventFilter(this); }
    ~LineWatch() override { QApplication::instance()->removeEventFilter(this); }
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* page = dynamic_cast<LogLoadingPage*>(watched->parent());
            if (page != nullptr && watched == page->stepLabel.data()) {
                shown.push_back({page->stepLabel->text().toStdString(), page->bar->value()});
            }
        }
        return QObject::eventFilter(watched, event);
    }

    struct Shown {
        std::string line;
        int bar;
    };
    std::vector<Shown> shown;
};

// The application core with the real tab area, loading page and log tab, over a project holding one large log.
struct LogOpen : ostrel_test::LogTabStack<> {
    LogOpen() {
        writeLog(dir / "demo" / "log" / "big.oslog");
        EXPECT_TRUE(projectService.loadProject((dir / "demo").string()));
        showArea();
    }

    const Segments bigLog{"projects", "demo", "log", "big"};
};

} // namespace

// From the click to the drawn waves, the bar goes from the read's page to the log tab's own page: it never moves back,
// whether the read's page looked at the read while it ran or only once it was over.
TEST(LogOpenProgress, TheBarOnlyMovesForwardThroughAWholeOpenOfALargeLog) {
    struct Case {
        const char* name;
        // The clock's step while the file is read: the read's page looks every 50 ms of it, the loader every 20.
        int stepWhileReading;
    };
    for (const Case& c : {Case{"the page looked while the file was read", QtLoadingTab::kPollMilliseconds},
                          Case{"the page looked only once the read was over", 0}}) {
        SCOPED_TRACE(c.name);
        LogOpen open;
        BarWatch watch;
        open.navigation.navigateToPath(open.bigLog);
        auto loading = std::dynamic_pointer_cast<ResourceLoadingTab>(open.tabCache.get(open.bigLog));
        ASSERT_NE(loading, nullptr) << "read in the background";
        // The page shows before the clock moves on, as a window paints before the user's next look.
        ASSERT_TRUE(open.runUntil([&] { return !watch.shown.empty(); }, 0));
        if (c.stepWhileReading > 0) {
            ASSERT_TRUE(open.runUntil([&] { return loading->isFinished(); }, c.stepWhileReading));
        } else {
            // The loader looks twice and finds the read going on; the page's first look comes after the read is over
            // and before the loader's next.
            open.clock.advance(40);
            ASSERT_TRUE(open.runUntil([&] { return loading->isFinished(); }, 0));
            open.clock.advance(10);
            QApplication::processEvents();
        }
        ASSERT_TRUE(
            open.runUntil([&] { return open.factories.logTab != nullptr && open.factories.logTab->isReady(); }, 10));
        ASSERT_EQ(open.factories.logTab->viewer->waveLanes.size(), 8u);

        // Both pages were seen, the read's first; no value is below one shown before it.
        std::string seen;
        for (const BarWatch::Shown& shown : watch.shown) {
            seen += " " + shown.page + " " + std::to_string(shown.value);
        }
        ASSERT_GE(watch.shown.size(), 2u);
        EXPECT_EQ(watch.shown.front().page, "read") << seen;
        EXPECT_EQ(watch.shown.back().page, "tab") << seen;
        for (std::size_t i = 1; i < watch.shown.size(); ++i) {
            EXPECT_GE(watch.shown[i].value, watch.shown[i - 1].value) << "at " << i << " of:" << seen;
        }
        EXPECT_GT(watch.shown.back().value, 900) << seen;
        // The read's page stops at the read's share: the log tab's levels of detail take about as long as the read
        // (seconds each for 10^8 values and more), so they have a large part of the bar left to move through, not
        // the last few thousandths.
        for (const BarWatch::Shown& shown : watch.shown) {
            if (shown.page == "read") {
                EXPECT_LE(shown.value, 600) << seen;
            }
        }
    }
}

// While the levels of detail are made, the line under the bar says how far the bar stands: the workers make the levels
// of several signals in one pass, so a count of the signals done stayed at 0 while the bar moved on.
TEST(LogOpenProgress, TheLineOfTheLevelsStepTellsWhatTheBarShows) {
    LogOpen open;
    LineWatch watch;
    open.navigation.navigateToPath(open.bigLog);
    ASSERT_TRUE(
        open.runUntil([&] { return open.factories.logTab != nullptr && open.factories.logTab->isReady(); }, 10));

    const std::string step = "Building the levels of detail";
    std::string seen;
    std::size_t levels = 0;
    for (const LineWatch::Shown& shown : watch.shown) {
        seen += "\n" + shown.line + " (bar " + std::to_string(shown.bar) + ")";
        if (shown.line.rfind(step, 0) == 0) {
            ++levels;
            EXPECT_EQ(shown.line, step + ": " + std::to_string(shown.bar * 100 / LogLoadingPage::kBarSteps) + " %");
        }
    }
    EXPECT_GT(levels, 0u) << seen;
}
