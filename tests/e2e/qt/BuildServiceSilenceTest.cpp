// A build service that takes a request in and does not answer it, met from the project's page: while the token
// check, the submission or the cancellation waits on it, the window goes on answering and the page says where the
// build stands; once the service answers, or the wait runs out, the build ends as it always did.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "BuildingStudio.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/LocalBuildService.h"
#include "tabs/qt/project/QtProjectTab.h"

namespace {

using build_service::RequestKind;
using namespace studio_test;

constexpr int kSilenceWaitMs = 30000;
// Turns of the window's own timer that show it answering.
constexpr int kSilenceTicks = 5;

class BuildServiceSilenceTest : public BuildingStudioTest {
protected:
    BuildServiceSilenceTest() { buildableProject(); }

    static std::string statusOf(QtProjectTab* tab) { return tab->statusText->label->text().toStdString(); }

    static bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

    std::size_t requestsTo(const std::string& path, const std::string& part = {}) {
        std::size_t count = 0;
        for (const auto& request : service->requests()) {
            count += request.path == path && request.target.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Whether the window's thread takes a few turns of a timer of its own while `outstanding` still holds (the
    // request has not been answered, and the page still says so).
    static bool windowTurnsWhile(const std::function<bool()>& outstanding) {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        const bool turned = QTest::qWaitFor([&] { return ticks >= kSilenceTicks; }, kSilenceWaitMs);
        return turned && outstanding();
    }

    // Whether the whole status is shown: its label as high as its lines need at its width.
    static bool wholeStatusShown(QtProjectTab* tab) {
        QLabel* label = tab->statusText->label;
        return QTest::qWaitFor([label] { return label->height() >= label->heightForWidth(label->width()); },
                               kSilenceWaitMs);
    }

    static void keepWindowPicture(QtUIBuilder& toolkit, const std::string& name) {
        QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
        toolkit.getMainWindow().grab().save(
            QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/" + name + ".png"));
    }
};

// The token check or the submission held by the service: the page says the build is queued, Cancel is there, and
// the window answers; once the service answers, the build goes on to the service and is polled.
TEST_F(BuildServiceSilenceTest, ATokenCheckOrSubmissionTheServiceHoldsLeavesTheWindowAnswering) {
    struct Case {
        const char* what;
        RequestKind held;
        const char* path;
    };
    for (const Case& c : {Case{"token check", RequestKind::Check, "/check_id.php"},
                          Case{"submission", RequestKind::Submit, "/put_request.php"}}) {
        SCOPED_TRACE(c.what);
        const std::size_t before = requestsTo(c.path);
        const std::size_t pollsBefore = requestsTo("/get_result.php");
        service->setSilent({c.held});
        std::string whileHeld;
        bool turned = false;
        const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
            QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
            ASSERT_NE(tab, nullptr) << "the project tab did not show";
            click(static_cast<QWidget*>(tab->buildButton->getShowable()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo(c.path) > before; }, kSilenceWaitMs)) << statusOf(tab);
            turned = windowTurnsWhile([&] {
                whileHeld = statusOf(tab);
                return startsWith(whileHeld, "Build queued");
            });
            EXPECT_TRUE(tab->cancelButton->label->isVisible());
            service->setSilent({});
            EXPECT_TRUE(QTest::qWaitFor([&] { return requestsTo("/get_result.php") > pollsBefore; }, kSilenceWaitMs))
                << "the build was not polled: " << statusOf(tab);
            EXPECT_TRUE(startsWith(statusOf(tab), "Build queued")) << statusOf(tab);
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(turned) << "the window waited on the service; then it showed: " << whileHeld;
    }
}

// Cancel while the service holds the cancellation: the page says at once, whole, that the service is asked to
// cancel, the window answers meanwhile, and once the wait for the reply has run out the build is cancelled, saying
// that the service did not answer.
TEST_F(BuildServiceSilenceTest, ACancellationTheServiceHoldsLeavesTheWindowAnsweringAndEndsTheBuildAfterTheWait) {
    std::string whileHeld;
    std::string afterwards;
    bool turned = false;
    bool whole = false;
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        toolkit.getMainWindow().resize(1200, 800);
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(tab, nullptr) << "the project tab did not show";
        click(static_cast<QWidget*>(tab->buildButton->getShowable()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("/get_result.php") > 0; }, kSilenceWaitMs))
            << statusOf(tab);
        service->setSilent({RequestKind::Cancel});
        click(tab->cancelButton->label);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return requestsTo("/put_request.php", "req_type=CANCEL") > 0; }, kSilenceWaitMs))
            << statusOf(tab);
        turned = windowTurnsWhile([&] {
            whileHeld = statusOf(tab);
            return startsWith(whileHeld, "Cancelling build");
        });
        whole = wholeStatusShown(tab) && startsWith(statusOf(tab), "Cancelling build");
        keepWindowPicture(toolkit, "build-cancellation-held");
        EXPECT_TRUE(QTest::qWaitFor([&] { return startsWith(statusOf(tab), "Build cancelled"); }, kSilenceWaitMs))
            << statusOf(tab);
        afterwards = statusOf(tab);
        EXPECT_TRUE(tab->buildButton->label->isEnabled());
    });
    service->setSilent({});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(turned) << "the window waited on the service; then it showed: " << whileHeld;
    EXPECT_TRUE(whole) << "the status was cut: " << whileHeld;
    EXPECT_NE(whileHeld.find(" The build service at " + service.url() +
                             " is asked to cancel the build. Should it not answer, the build is cancelled here all "
                             "the same, and whatever the service still sends for it is not taken in."),
              std::string::npos)
        << whileHeld;
    EXPECT_NE(afterwards.find(" Build cancelled by the user. The build service at " + service.url() +
                              " did not answer the cancellation (it did not reply within 5 s), so it may go on "
                              "building; whatever it still sends for this build is not taken in."),
              std::string::npos)
        << afterwards;
}

} // namespace
