// A build service that refuses a build or stops answering, met from the project's page: the page and the message box
// say what the service said or why it does not answer, and a build that has ended holds nothing of the project open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/LocalBuildService.h"
#include "support/OpenDescriptors.h"
#include "support/TempDir.h"
#include "tabs/qt/project/QtProjectTab.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace studio_test;

constexpr int kShownWaitMs = 30000;

// The studio with one project, building on the local build service, which a test makes refuse or fall silent.
class BuildServiceFailureShownTest : public BuildingStudioTest {
protected:
    ~BuildServiceFailureShownTest() override { unsetenv("OSTREL_BUILD_SERVICE_PATIENCE"); }

    static std::string statusOf(QtProjectTab* tab) { return tab->statusText->label->text().toStdString(); }

    bool waitForStatus(QtProjectTab* tab, const std::function<bool(const std::string&)>& condition,
                       int timeoutMs = kShownWaitMs) {
        return QTest::qWaitFor([&] { return condition(statusOf(tab)); }, timeoutMs);
    }

    std::size_t requestsTo(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : service->requests()) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    // Keeps a picture of the whole page, as the user sees it when scrolling through it, to be looked at, once the page
    // has been laid out for its status: every line of it shown.
    static void keepPicture(QtProjectTab* tab, const std::string& name) {
        QLabel* label = tab->statusText->label;
        EXPECT_TRUE(
            QTest::qWaitFor([label] { return label->height() >= label->heightForWidth(label->width()); }, kShownWaitMs))
            << "the status is cut: " << label->height() << " of " << label->heightForWidth(label->width()) << " px";
        QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
        auto* page = static_cast<QScrollArea*>(tab->getShowable());
        page->widget()->grab().save(
            QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/" + name + ".png"));
    }

    // Opens the project's page and clicks Build; once the build is submitted, the service answers requests of the
    // `silent` kinds no more. The page once it says that the service has not answered; null, with the failure noted,
    // when it does not come to that.
    QtProjectTab* buildUntilTheServiceIsSilent(Builder& builder, QtUIBuilder& toolkit,
                                               std::set<build_service::RequestKind> silent) {
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        if (tab == nullptr) {
            ADD_FAILURE() << "the project tab did not show";
            return nullptr;
        }
        click(static_cast<QWidget*>(tab->buildButton->getShowable()));
        if (!QTest::qWaitFor([&] { return requestsTo("/put_request.php") == 1; }, kShownWaitMs)) {
            ADD_FAILURE() << "the build was not submitted: " << statusOf(tab);
            return nullptr;
        }
        service->setSilent(std::move(silent));
        if (!waitForStatus(tab, [](const std::string& s) { return s.find("has not answered") != std::string::npos; })) {
            ADD_FAILURE() << "the silence is not told: " << statusOf(tab);
            return nullptr;
        }
        return tab;
    }

    // What the page and the message said of a build that failed at its start.
    struct FailedStart {
        int code = -1;
        std::string status;
        Told told;
        // From the click to the page saying that the build failed, as the test's clock measured it.
        std::chrono::steady_clock::duration took{};

        // Whether the page says the build failed with `said`, after the time it took: no more than the test saw pass
        // between the click and the page, rounded down to whole seconds as the page counts.
        void expectFailedSaying(const std::string& said) const {
            const std::string start = "Build failed (elapsed: ";
            const std::string end = ") " + said;
            ASSERT_EQ(status.rfind(start, 0), 0u) << status;
            ASSERT_GT(status.size(), start.size() + end.size()) << status;
            EXPECT_EQ(status.substr(status.size() - end.size()), end);
            const std::string elapsed = status.substr(start.size(), status.size() - start.size() - end.size());
            const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(took).count();
            EXPECT_EQ(elapsed.size(), 8u) << elapsed;
            EXPECT_LE(std::stoll(elapsed.substr(6, 2)) + 60 * std::stoll(elapsed.substr(3, 2)), seconds) << elapsed;
        }
    };

    // Clicks Build on the project's page, reads and closes the message, and waits for the page to say that the build
    // failed; keeps a picture of the page under `picture`.
    FailedStart buildThatFailsAtItsStart(const std::string& picture) {
        FailedStart failed;
        failed.code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
            QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
            ASSERT_NE(tab, nullptr) << "the project tab did not show";
            const auto clicked = std::chrono::steady_clock::now();
            click(static_cast<QWidget*>(tab->buildButton->getShowable()));
            ASSERT_TRUE(readAndClose(failed.told, kShownWaitMs, "build-message"))
                << "no message was shown: " << statusOf(tab);
            ASSERT_TRUE(waitForStatus(tab, [](const std::string& s) { return s.rfind("Build failed", 0) == 0; }))
                << statusOf(tab);
            failed.status = statusOf(tab);
            failed.took = std::chrono::steady_clock::now() - clicked;
            keepPicture(tab, picture);
        });
        return failed;
    }

    const fs::path project = buildableProject();
};

// The service answers the submission with HTTP 500 and its reason: the build fails at once, and the page and the
// message say so with the service's own words; nothing is polled.
TEST_F(BuildServiceFailureShownTest, ASubmissionTheServiceRefusesFailsAtOnceAndThePageGivesTheServicesReason) {
    const std::string reason = "The build farm is down for maintenance until 14:00 UTC.";
    service->setSubmitRefusal({500, reason});
    const FailedStart failed = buildThatFailsAtItsStart("build-refused-by-the-service");
    EXPECT_EQ(failed.code, 0);
    const std::string said = "The build service at " + service.url() +
                             " refused the build: it answered HTTP 500 Internal Server Error: \"" + reason +
                             "\". Nothing is being built; start it again once the service takes builds.";
    failed.expectFailedSaying(said);
    EXPECT_EQ(failed.told.title, "Cannot build");
    EXPECT_EQ(failed.told.text, said);
    EXPECT_EQ(requestsTo("/put_request.php"), 1u);
    EXPECT_EQ(requestsTo("/get_result.php"), 0u) << "a refused build was polled";
}

// The service fails the token check with HTTP 500 and its reason: the page and the message say that the service
// failed, with its own words, and not that the token is wrong; nothing is submitted.
TEST_F(BuildServiceFailureShownTest, ATokenCheckTheServiceFailsIsShownAsTheServicesFailureNotAsAWrongToken) {
    const std::string reason = "The token store is unavailable.";
    service->setCheckRefusal({500, reason});
    const FailedStart failed = buildThatFailsAtItsStart("token-check-failed-by-the-service");
    EXPECT_EQ(failed.code, 0);
    const std::string said = "The build service at " + service.url() +
                             " failed to check the token: it answered HTTP 500 Internal Server Error: \"" + reason +
                             "\". Nothing was built; start it again once the service answers as it should.";
    failed.expectFailedSaying(said);
    EXPECT_EQ(failed.told.title, "Cannot build");
    EXPECT_EQ(failed.told.text, said);
    EXPECT_EQ(requestsTo("/check_id.php"), 1u);
    EXPECT_EQ(requestsTo("/put_request.php"), 0u) << "a build whose token check failed was submitted";
}

// The service stops answering during a build: after a while the page says that it does not answer, why, and that the
// studio keeps asking; once the patience has run out, the build is given up with the reason.
TEST_F(BuildServiceFailureShownTest, AServiceThatStopsAnsweringIsToldOnThePageThenTheBuildIsGivenUp) {
    // Shortened from ten minutes: the notice comes after half of it.
    setenv("OSTREL_BUILD_SERVICE_PATIENCE", "12", 1);
    std::string notice;
    std::string ended;
    bool cancelOffered = false;
    Told told;
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* tab = buildUntilTheServiceIsSilent(builder, toolkit, {build_service::RequestKind::Poll});
        ASSERT_NE(tab, nullptr);
        notice = statusOf(tab);
        cancelOffered = static_cast<QWidget*>(tab->cancelButton->getShowable())->isVisible();
        keepPicture(tab, "build-service-silent-notice");
        ASSERT_TRUE(waitForStatus(
            tab, [](const std::string& s) { return s.rfind("Build failed", 0) == 0; }, 60000))
            << statusOf(tab);
        ended = statusOf(tab);
        ASSERT_TRUE(readAndClose(told, kShownWaitMs, "build-message")) << "no message was shown";
        keepPicture(tab, "build-service-silent-given-up");
    });
    EXPECT_EQ(code, 0);
    const std::string since = "The build service at " + service.url() + " has not answered for ";
    const std::string why = " s (the last time it did not reply within 5 s). ";
    EXPECT_EQ(notice.rfind("Building... (elapsed: ", 0), 0u) << notice;
    EXPECT_NE(notice.find(since), std::string::npos) << notice;
    EXPECT_NE(notice.find(why + "The studio keeps asking, and gives the build up after 12 s without an answer; "
                                "Cancel ends it now."),
              std::string::npos)
        << notice;
    EXPECT_TRUE(cancelOffered);
    EXPECT_NE(ended.find(since), std::string::npos) << ended;
    EXPECT_NE(ended.find(why + "The build was given up; start it again once the service answers."), std::string::npos)
        << ended;
    EXPECT_EQ(told.title, "Build failed");
    EXPECT_EQ("Build failed (elapsed: " + ended.substr(ended.find("elapsed: ") + 9, 8) + ") " + told.text, ended);
}

// Records, at every paint of the page's status line, the text it paints and whether Cancel can be pressed then.
class StatusPaints : public QObject {
public:
    struct Painted {
        std::string text;
        bool cancelEnabled = false;
    };

    explicit StatusPaints(QtProjectTab* tab) : tab(tab) { tab->statusText->label->installEventFilter(this); }
    ~StatusPaints() override {
        if (tab->statusText && tab->statusText->label) {
            tab->statusText->label->removeEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.push_back({tab->statusText->label->text().toStdString(), tab->cancelButton->enabled});
        }
        return QObject::eventFilter(watched, event);
    }

    QtProjectTab* tab;
    std::vector<Painted> painted;
};

// Cancel pressed while the service does not answer: from the press on, the page says that the build is being
// cancelled and what follows should the service not answer, and no longer that Cancel ends it, while Cancel is greyed
// out; once the cancellation got no answer either, the page says that too.
TEST_F(BuildServiceFailureShownTest, CancelPressedWhileTheServiceIsSilentSaysWhatHappensAndNotToPressCancel) {
    // Shortened from ten minutes: the notice comes after half of it.
    setenv("OSTREL_BUILD_SERVICE_PATIENCE", "12", 1);
    std::string notice;
    std::string ended;
    std::vector<StatusPaints::Painted> painted;
    bool messageShown = true;
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* tab = buildUntilTheServiceIsSilent(
            builder, toolkit, {build_service::RequestKind::Poll, build_service::RequestKind::Cancel});
        ASSERT_NE(tab, nullptr);
        notice = statusOf(tab);

        StatusPaints paints(tab);
        click(tab->cancelButton->label);
        ASSERT_TRUE(waitForStatus(tab, [](const std::string& s) { return s.rfind("Build cancelled", 0) == 0; }))
            << statusOf(tab);
        ended = statusOf(tab);
        keepPicture(tab, "build-cancelled-without-an-answer");
        painted = paints.painted;
        messageShown = shown<QMessageBox>() != nullptr;
    });
    EXPECT_EQ(code, 0);
    ASSERT_NE(notice.find("Cancel ends it now."), std::string::npos) << "Cancel was not offered: " << notice;
    const std::string atService = "The build service at " + service.url();
    std::size_t cancelling = 0;
    for (const StatusPaints::Painted& paint : painted) {
        if (paint.text.rfind("Cancelling build", 0) != 0) {
            continue;
        }
        ++cancelling;
        EXPECT_FALSE(paint.cancelEnabled);
        EXPECT_EQ(paint.text.find("Cancel "), std::string::npos) << "greyed out, yet named: " << paint.text;
        EXPECT_NE(paint.text.find(atService + " is asked to cancel the build. Should it not answer, the build is "
                                              "cancelled here all the same, and whatever the service still sends for "
                                              "it is not taken in."),
                  std::string::npos)
            << paint.text;
    }
    EXPECT_GE(cancelling, 1u) << "the cancelling build was never shown";
    EXPECT_EQ(ended.rfind("Build cancelled (elapsed: ", 0), 0u) << ended;
    EXPECT_NE(ended.find(") Build cancelled by the user. " + atService +
                         " did not answer the cancellation (it did not reply within 5 s), so it may go on building; "
                         "whatever it still sends for this build is not taken in."),
              std::string::npos)
        << ended;
    EXPECT_FALSE(messageShown) << "a cancelled build is no failure to announce";
}

// The project folder is moved away while the service builds and a link to another folder left at its path: the result
// is kept nowhere, and the page heads the reason with what happened, not with an error receiving the files.
TEST_F(BuildServiceFailureShownTest, AResultKeptNowhereBecauseTheFolderMovedSaysSoFirst) {
    const fs::path moved = projects / "alpha-moved";
    const fs::path other = projects / "other";
    fs::create_directories(other);
    std::string status;
    Told told;
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(tab, nullptr) << "the project tab did not show";
        click(static_cast<QWidget*>(tab->buildButton->getShowable()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("/get_result.php") >= 1; }, kShownWaitMs)) << statusOf(tab);
        fs::rename(project, moved);
        fs::create_directory_symlink(other, project);
        service.advance(30s);
        ASSERT_TRUE(waitForStatus(tab, [](const std::string& s) { return s.rfind("Build failed", 0) == 0; }))
            << statusOf(tab);
        ASSERT_TRUE(readAndClose(told, kShownWaitMs, "build-message")) << "no message was shown";
        status = statusOf(tab);
        keepPicture(tab, "build-result-kept-nowhere");
    });
    EXPECT_EQ(code, 0);
    const std::string said = "The service finished the build and its files were received, but the result was not "
                             "kept: the project folder " +
                             project.string() + " is not the folder this build started in any more: it now leads to " +
                             other.string() + ".";
    EXPECT_EQ(status.rfind("Build failed (elapsed: ", 0), 0u) << status;
    EXPECT_NE(status.find(") " + said), std::string::npos) << status;
    EXPECT_EQ(told.text.rfind(said, 0), 0u) << told.text;
    EXPECT_FALSE(fs::exists(moved / "build"));
    EXPECT_FALSE(fs::exists(other / "build"));
}

// The project folder is open while its build runs and let go when it has finished, so that its disk can be unmounted.
TEST_F(BuildServiceFailureShownTest, AFinishedBuildLetsGoOfTheProjectFolder) {
    std::size_t before = 99;
    std::size_t during = 0;
    std::size_t after = 0;
    bool released = false;
    std::string status;
    const int code = runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        QtProjectTab* tab = openProjectPage(builder, toolkit, "alpha");
        ASSERT_NE(tab, nullptr) << "the project tab did not show";
        before = ostrel_test::descriptorsOn(project);
        click(static_cast<QWidget*>(tab->buildButton->getShowable()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("/get_result.php") >= 1; }, kShownWaitMs)) << statusOf(tab);
        during = ostrel_test::descriptorsOn(project);
        service.advance(30s);
        ASSERT_TRUE(waitForStatus(tab, [](const std::string& s) {
            return s.rfind("Build finished", 0) == 0 || s.rfind("Build failed", 0) == 0;
        })) << statusOf(tab);
        status = statusOf(tab);
        released = QTest::qWaitFor([&] { return ostrel_test::descriptorsOn(project) == 0; }, 10000);
        after = ostrel_test::descriptorsOn(project);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(status.rfind("Build finished correctly", 0), 0u) << status;
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(during, 1u);
    EXPECT_TRUE(released) << after << " descriptors still open on " << project << " after the build";
}

} // namespace
