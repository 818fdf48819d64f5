#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "compile/service/CloudDesignImplementer.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/KillableRelay.h"
#include "support/LocalBuildService.h"
#include "support/TempDir.h"
#include "tabs/qt/project/QtProjectTab.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace studio_test;

constexpr int kLossWaitMs = 30000;

// The studio with one project, building on the local build service through a relay that stands for the service's
// process, so that the service can vanish while the studio waits on it.
class BuildServiceLossTest : public BuildingStudioTest {
protected:
    BuildServiceLossTest() {
        buildOn("https://127.0.0.1:" + std::to_string(relay.port()), service.caFile());
        buildableProject();
    }

    static std::string statusOf(QtProjectTab* tab) { return tab->statusText->label->text().toStdString(); }

    bool submitted() {
        for (const auto& request : service->requests()) {
            if (request.path == "/put_request.php" && !request.parts.empty()) {
                return true;
            }
        }
        return false;
    }

    // Build pressed on the project's tab; returns once one of its status polls waits on a reply the service will
    // never send.
    QtProjectTab* buildUntilAPollWaits(Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        if (tab == nullptr) {
            ADD_FAILURE() << "the project tab did not show";
            return nullptr;
        }
        click(static_cast<QWidget*>(tab->buildButton->getShowable()));
        if (!QTest::qWaitFor([&] { return submitted(); }, kLossWaitMs)) {
            ADD_FAILURE() << "the build was not submitted: " << statusOf(tab);
            return nullptr;
        }
        relay.holdReplies();
        // The window goes on turning meanwhile: it takes the submission's answer in and starts the polls.
        if (!QTest::qWaitFor([&] { return relay.waitUntilAReplyIsHeld(std::chrono::milliseconds(0)); }, kLossWaitMs)) {
            ADD_FAILURE() << "no status poll came: " << statusOf(tab);
            return nullptr;
        }
        return tab;
    }

    ostrel_test::KillableRelay relay{service->port()};
};

TEST_F(BuildServiceLossTest, AServiceThatDiesDuringAPollLeavesTheStudioRunningAndTheBuildToTheUser) {
    // As a program starts: a write to a connection its peer has reset would end the process.
    struct DefaultBrokenPipe {
        DefaultBrokenPipe() : before(std::signal(SIGPIPE, SIG_DFL)) {}
        ~DefaultBrokenPipe() { std::signal(SIGPIPE, before); }
        void (*before)(int);
    } asStarted;

    std::string whileGone;
    std::string afterCancel;
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* tab = buildUntilAPollWaits(builder, toolkit);
        if (tab == nullptr) {
            return;
        }
        relay.kill();
        // The poll got no reply, and the next ones find no service: the build waits on, saying so.
        if (!QTest::qWaitFor([&] { return statusOf(tab).find("Unknown status.") != std::string::npos; }, kLossWaitMs)) {
            ADD_FAILURE() << "the lost reply is not shown: " << statusOf(tab);
        }
        whileGone = statusOf(tab);
        // The user gives up on it.
        click(tab->cancelButton->label);
        if (!QTest::qWaitFor([&] { return statusOf(tab).rfind("Build cancelled", 0) == 0; }, kLossWaitMs)) {
            ADD_FAILURE() << "the build did not end: " << statusOf(tab);
        }
        afterCancel = statusOf(tab);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(whileGone.rfind("Building...", 0), 0u) << whileGone;
    EXPECT_NE(afterCancel.find("Build cancelled by the user."), std::string::npos) << afterCancel;
}

TEST_F(BuildServiceLossTest, ClosingTheWindowDuringABuildEndsItsPollBeforeTheStudioReturns) {
    bool waiting = false;
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        waiting =
            buildUntilAPollWaits(builder, toolkit) != nullptr && CloudDesignImplementer::pollThreadsRunning() == 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(waiting) << "no poll was waiting when the window closed";
    // The service has still not answered; the poll's thread has gone all the same.
    EXPECT_EQ(CloudDesignImplementer::pollThreadsRunning(), 0u);
}

} // namespace
