// A damaged signal log opened in the tab area: the user reads why it was not opened in its tab, and in a message when
// it was read in the background; a log cut at its end shows its waves under a note that it was cut.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/files/OslogFormat.h"
#include "model/resources/ResourceKinds.h"
#include "shell/qt/QtUITabLayout.h"
#include "support/AppCoreHarness.h"
#include "tabs/qt/error/QtResourceErrorTab.h"
#include "tabs/qt/loading/QtLoadingTab.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/dialogs/QtMessageWindow.h"

namespace {

using Segments = std::vector<std::string>;

// A log of the signals a, b and c with `count` records, whose header declares `declared` signals.
std::string logBytes(std::uint64_t declared, std::size_t count) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"a", "b", "c"});
    bytes[0] = static_cast<char>(declared);
    for (std::size_t r = 0; r < count; ++r) {
        const double x = static_cast<double>(r);
        ostrel::oslog::appendRecord(bytes, 1e-3 * x, {std::sin(0.01 * x), std::cos(0.02 * x), 0.001 * x});
    }
    return std::string(bytes.begin(), bytes.end());
}

// Messages shown as the studio shows them, in a window of their own, and recorded.
class OnScreenMessages : public ostrel_test::ScriptedAccessoryBuilder {
public:
    void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
        ScriptedAccessoryBuilder::showMessage(kind, title, text);
        showQtMessage(kind, title, text);
    }
};

// The tabs of a log's open as the studio's builder makes them, on the test's clock.
class LogTabs : public ostrel_test::RecordingTabFactories {
public:
    LogTabs(AssetManager& assets, UIGraphicsAccesoryBuilder& accessories) : assets(assets), accessories(accessories) {}

    std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceDTO> resource, std::string kind) override {
        if (kind == resource_kind::LOG) {
            auto tab = std::make_unique<QtLogTab>(nullptr, &assets, std::move(resource), &accessories);
            logTab = tab.get();
            return tab;
        }
        if (kind == "error") {
            return std::make_unique<QtResourceErrorTab>(&assets, resource ? resource->refusal : std::string());
        }
        return RecordingTabFactories::createResourceTab(std::move(resource), std::move(kind));
    }
    std::unique_ptr<ResourceTab> createLoadingTab(const Segments& path,
                                                  std::shared_ptr<const LoadProgress> progress) override {
        return std::make_unique<QtLoadingTab>(path.back(), std::move(progress), &assets);
    }

    AssetManager& assets;
    UIGraphicsAccesoryBuilder& accessories;
    QtLogTab* logTab = nullptr;
};

class DamagedLogOnScreenTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    DamagedLogOnScreenTest() {
        navigation.setBackgroundLoader(&loader);
        const std::filesystem::path logs = dir / "demo" / "log";
        std::filesystem::create_directories(logs);
        // One signal more declared than named: read at once.
        ostrel_test::writeFile(logs / "cutheader.oslog", logBytes(4, 200));
        // One signal more named than declared, large enough to be read in the background.
        ostrel_test::writeFile(logs / "huge.oslog",
                               logBytes(2, BackgroundResourceLoader::kBackgroundLoadBytes / 32 + 1));
        // Cut after the time and the first value of its last record.
        std::string cut = logBytes(3, 201);
        cut.resize(cut.size() - 16);
        ostrel_test::writeFile(logs / "cut.oslog", cut);
        EXPECT_TRUE(projectService.loadProject((dir / "demo").string()));
        area()->resize(1000, 600);
        area()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area()));
    }

    ~DamagedLogOnScreenTest() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(top) != nullptr) {
                top->close();
            }
        }
    }

    QWidget* area() { return static_cast<QWidget*>(tabLayout.getShowable()); }

    // Moves the clock on and lets the window paint, until `done` holds or 60 s have passed.
    bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60000) {
            clock.advance(10);
            QApplication::processEvents();
        }
        return done();
    }

    // A shown label of the tab area by its object name; null when none shows.
    QLabel* shownLabel(const char* name) {
        for (QLabel* label : area()->findChildren<QLabel*>(name)) {
            if (label->isVisible()) {
                return label;
            }
        }
        return nullptr;
    }

    bool logTabReady() { return factories.logTab != nullptr && factories.logTab->isReady(); }

    // Kept for a look at what the user was shown when OSTREL_LOG_SHOTS names a folder.
    static void keep(QWidget* widget, const std::string& name) {
        if (const char* folder = std::getenv("OSTREL_LOG_SHOTS")) {
            widget->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    }

    ostrel_test::TempDir dir;
    DeviceRegistry units;
    DeviceService deviceService{units, projectService};
    ostrel_test::ThemedClockManager clock;
    OnScreenMessages accessories;
    ostrel_test::RecordingExplorerPresenter explorer;
    QtUITabLayout tabLayout;
    LogTabs factories{clock, accessories};
    TabController tabController{tabLayout, clock};
    ResourceCache<TabBase> tabCache;
    ostrel_test::RecordingRunConfigurator runConfigurator{deviceService};
    ostrel_test::RecordingBackgroundService background;
    ControlBarController controlBar{clock, runConfigurator, deviceService, background};
    NavigationService navigation{tabController, tabCache,  resourceService, projectService, deviceService, controlBar,
                                 explorer,      factories, factories,       factories,      factories};
    // Last: its worker is joined before anything it reads goes.
    BackgroundResourceLoader loader{clock, projectService, accessories};
};

} // namespace

TEST_F(DamagedLogOnScreenTest, ALogWithACutHeaderShowsWhyItWasNotOpenedInItsTab) {
    navigation.navigateToPath({"projects", "demo", "log", "cutheader"});
    // Before, the log opened as sound, with a nameless lane.
    ASSERT_TRUE(runUntil([&] { return shownLabel("refusal") != nullptr || logTabReady(); }));
    keep(area(), "cutheader");
    QLabel* reason = shownLabel("refusal");
    ASSERT_NE(reason, nullptr) << "the damaged log opened as sound";
    EXPECT_EQ(reason->text().toStdString(), "The file was not read: its header declares 4 signals but names only 3");
    EXPECT_TRUE(accessories.messages.empty());
}

TEST_F(DamagedLogOnScreenTest, ALargeDamagedLogReadInTheBackgroundTellsWhyInAMessageAndItsTab) {
    navigation.navigateToPath({"projects", "demo", "log", "huge"});
    QPointer<QMessageBox> box;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(top); shown != nullptr && shown->isVisible()) {
                box = shown;
            }
        }
        return !box.isNull() || logTabReady();
    }));
    keep(area(), "huge-tab");
    ASSERT_FALSE(box.isNull()) << "the damaged log opened as sound";
    keep(box, "huge-message");
    const std::string reason = "its header declares 2 signals but names more: \"c\" follows the last of them";
    EXPECT_EQ(box->text().toStdString(),
              "Cannot open \"huge\" of the project \"demo\": its file is damaged or is not a log file (" + reason +
                  ").");
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 30000));
    // The tab the user comes back to says it too.
    QLabel* inTab = shownLabel("refusal");
    ASSERT_NE(inTab, nullptr);
    EXPECT_EQ(inTab->text().toStdString(), "The file was not read: " + reason);
}

TEST_F(DamagedLogOnScreenTest, ALogCutAtItsEndShowsItsWavesUnderANote) {
    navigation.navigateToPath({"projects", "demo", "log", "cut"});
    ASSERT_TRUE(runUntil([&] { return logTabReady(); }));
    keep(area(), "cut");
    QLabel* note = shownLabel("cutNote");
    ASSERT_NE(note, nullptr) << "nothing says the log was cut";
    EXPECT_EQ(note->text().toStdString(),
              "This log was cut short: its file ends part-way through record 201. It shows "
              "the 200 whole records before it and the first of the 3 values of record 201.");
    // Above the waves, which show every signal.
    auto* waves = static_cast<QWidget*>(factories.logTab->viewer->getShowable());
    EXPECT_TRUE(waves->isVisible());
    EXPECT_LE(note->mapTo(area(), QPoint(0, note->height())).y(), waves->mapTo(area(), QPoint(0, 0)).y());
    EXPECT_EQ(factories.logTab->viewer->waveLanes.size(), 3u);
}
