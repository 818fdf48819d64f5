#pragma once

// The studio of the end-to-end tests that build: one simulated unit on the bus, the local build service trusted
// through its CA, and settings that hold the service's token, as the studio's run script sets them up; and the
// project's page, where a build starts.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CircuitDriving.h"
#include "StudioDriving.h"
#include "app/NavigationService.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/LocalBuildService.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/qt/project/QtProjectTab.h"

namespace studio_test {

// Points the studio at a build service, trusted through the CA in `caFile`.
inline void buildOn(const std::string& url, const std::string& caFile) {
    setenv("OSTREL_BUILD_SERVICE_URL", url.c_str(), 1);
    setenv("OSTREL_BUILD_SERVICE_CA", caFile.c_str(), 1);
}

// A project's page, opened with a click on its row in the explorer, clicked again until the page shows: the row may be
// built again meanwhile. Null when the page did not show.
inline QtProjectTab* openProjectPage(Builder& builder, QtUIBuilder& toolkit, const std::string& project) {
    QtProjectTab* tab = nullptr;
    const bool shownPage = QTest::qWaitFor(
        [&] {
            tab = dynamic_cast<QtProjectTab*>(
                builder.getNavigationService().getTabCache().get({"projects", project}).get());
            if (tab != nullptr && tab->buildButton->label->isVisible()) {
                return true;
            }
            QLabel* row = rowName(toolkit.getExplorerTree(), {"root", "projects", project});
            if (row != nullptr && row->isVisible()) {
                click(row);
            }
            return false;
        },
        kDrivingTimeoutMs);
    return shownPage ? tab : nullptr;
}

class BuildingStudioTest : public testing::Test {
protected:
    BuildingStudioTest() {
        setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1);
        setenv("OSTREL_SIMULATED_UNITS", "1", 1);
        buildOn(service.url(), service.caFile());
        openAtStart({});
    }

    // Settings that open these project folders at start, with the service's token.
    void openAtStart(const std::vector<std::filesystem::path>& folders) {
        ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()),
                               ostrel_test::studioSettings(folders, ostrel_test::LocalBuildService::token));
    }

    static std::string statusOf(QtProjectTab* tab) { return tab->statusText->label->text().toStdString(); }

    // Clicks Build and waits until the page's status line begins with one of `endings`, the service's clock moving on
    // meanwhile: queued, then running, then done.
    bool build(QtProjectTab* tab, const std::vector<std::string>& endings) {
        click(static_cast<QWidget*>(tab->buildButton->getShowable()));
        return QTest::qWaitFor(
            [&] {
                service.advance(std::chrono::milliseconds(50));
                const std::string status = statusOf(tab);
                return std::any_of(endings.begin(), endings.end(),
                                   [&status](const std::string& ending) { return status.rfind(ending, 0) == 0; });
            },
            kBuildTimeoutMs);
    }
    bool build(QtProjectTab* tab, const std::string& ending) { return build(tab, std::vector<std::string>{ending}); }

    static constexpr int kBuildTimeoutMs = 60000;

    // The project "alpha", opened at start, whose main circuit passes its checks: a build of it goes on to the service.
    std::filesystem::path buildableProject() {
        const std::filesystem::path alpha = projects / "alpha";
        ostrel_test::writeFile(alpha / "circuit" / "main.yml", kGroundedResistorCircuit);
        openAtStart({alpha});
        return alpha;
    }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir projects;
    ostrel_test::LocalBuildService service;
};

} // namespace studio_test
