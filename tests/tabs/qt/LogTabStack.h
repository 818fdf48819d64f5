#pragma once

// The application core with the real tab area and the tabs a log opens in (its loading page, the log tab and the tab
// that says why it was refused), over a project folder, on the test's clock: a log navigated to shows as the studio
// shows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/resources/ResourceKinds.h"
#include "shell/qt/QtUITabLayout.h"
#include "support/AppCoreHarness.h"
#include "tabs/qt/error/QtResourceErrorTab.h"
#include "tabs/qt/loading/QtLoadingTab.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/ThemedClockManager.h"

namespace ostrel_test {

// The tabs of a log's open as the studio's builder makes them, on the test's clock; the other kinds as recorded
// doubles.
class LogTabFactories : public RecordingTabFactories {
public:
    LogTabFactories(AssetManager& assets, UIGraphicsAccesoryBuilder& accessories)
        : assets(assets), accessories(accessories) {}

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
    std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>& path,
                                                  std::shared_ptr<const LoadProgress> progress) override {
        return std::make_unique<QtLoadingTab>(path.back(), std::move(progress), &assets);
    }

    AssetManager& assets;
    UIGraphicsAccesoryBuilder& accessories;
    QtLogTab* logTab = nullptr;
};

// `Messages` takes the messages shown to the user.
template <typename Messages = ScriptedAccessoryBuilder> struct LogTabStack : ProjectStack {
    LogTabStack() { navigation.setBackgroundLoader(&loader); }

    QWidget* area() { return static_cast<QWidget*>(tabLayout.getShowable()); }

    // Shows the tab area in a window of its own, at a size the log tab lays out well in.
    void showArea() {
        area()->resize(1000, 600);
        area()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area()));
    }

    // Moves the clock on by `step` and lets the window paint, until `done` holds or 60 s have passed.
    bool runUntil(const std::function<bool()>& done, int step = 10) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60000) {
            clock.advance(step);
            QApplication::processEvents();
        }
        return done();
    }

    bool logTabReady() const { return factories.logTab != nullptr && factories.logTab->isReady(); }

    TempDir dir;
    DeviceRegistry units;
    DeviceService deviceService{units, projectService};
    ThemedClockManager clock;
    Messages accessories;
    RecordingExplorerPresenter explorer;
    QtUITabLayout tabLayout;
    LogTabFactories factories{clock, accessories};
    TabController tabController{tabLayout, clock};
    ResourceCache<TabBase> tabCache;
    RecordingRunConfigurator runConfigurator{deviceService};
    RecordingBackgroundService background;
    ControlBarController controlBar{clock, runConfigurator, deviceService, background};
    NavigationService navigation{tabController, tabCache,  resourceService, projectService, deviceService, controlBar,
                                 explorer,      factories, factories,       factories,      factories};
    // Last: its worker is joined before anything it reads goes.
    BackgroundResourceLoader loader{clock, projectService, accessories};
};

} // namespace ostrel_test
