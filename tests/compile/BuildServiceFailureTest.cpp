// A build service that refuses a build, hangs up or keeps silent: the build says so with the service's reason or the
// connection's, at once for a refusal and after a bounded wait for silence; and however a build ends, it lets the
// project folder go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BuildFixture.h"
#include "support/OpenDescriptors.h"

using build_service::Fault;
using build_service::RequestKind;
using ostrel_test::LocalBuildService;
using testing::HasSubstr;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class BuildServiceFailureTest : public ostrel_test::BuildFixture {
protected:
    BuildServiceFailureTest() { fs::create_directories(project); }

    std::unique_ptr<CloudDesignImplementer> make(const std::string& token = LocalBuildService::token) {
        return std::make_unique<CloudDesignImplementer>(std::make_shared<const ProjectSpec>(spec), nullptr,
                                                        service.url(), token, "", service.caFile());
    }

    // Takes in polls until the status is one `done` accepts; every distinct message on the way, times in seconds
    // written as N, is kept in `seen`.
    static ImplementationStatus until(CloudDesignImplementer& build,
                                      const std::function<bool(const ImplementationStatus&)>& done,
                                      std::vector<std::string>& seen) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        ImplementationStatus status = build.getStatus();
        while (!done(status) && std::chrono::steady_clock::now() < deadline) {
            status = consume(build);
            const std::string message = std::regex_replace(status.message, std::regex("for [0-9]+ s "), "for N s ");
            if (seen.empty() || seen.back() != message) {
                seen.push_back(message);
            }
        }
        return status;
    }

    std::size_t polls() {
        std::size_t count = 0;
        for (const auto& request : service->requests()) {
            count += request.path == "/get_result.php" ? 1 : 0;
        }
        return count;
    }
};

} // namespace

// A submission the service answers with an error status queued nothing: the build fails at once with the status and
// the service's own reason, shown on one line and bounded, and nothing is polled.
TEST_F(BuildServiceFailureTest, ASubmissionTheServiceRefusesFailsAtOnceWithTheStatusAndTheServicesReason) {
    struct Case {
        int status;
        std::string reason;
        std::string told; // after "refused the build: it answered "
    };
    const std::vector<Case> cases{
        {500, "The build farm is down for maintenance until 14:00.",
         "HTTP 500 Internal Server Error: \"The build farm is down for maintenance until 14:00.\""},
        {503, "", "HTTP 503 Service Unavailable"},
        {400, "Quota\r\nexceeded\x1b[2J \xE2\x80\xAE" + std::string(400, 'q'),
         "HTTP 400 Bad Request: \"Quota exceeded [2J " + std::string(281, 'q') + "...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        service->setSubmitRefusal({c.status, c.reason});
        const std::size_t pollsBefore = polls();
        auto build = make();
        build->start();
        ostrel_test::takeAnswer(*build);
        const ImplementationStatus status = build->getStatus();
        EXPECT_EQ(status.state, 6);
        EXPECT_EQ(status.message, "The build service at " + service.url() + " refused the build: it answered " +
                                      c.told +
                                      ". Nothing is being built; start it again once the service takes builds.");
        EXPECT_FALSE(build->isPollOutstanding());
        build->update();
        EXPECT_EQ(build->getStatus().message, status.message);
        EXPECT_EQ(polls(), pollsBefore) << "a refused build is not polled";
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 0u);
    }
}

// A token check the service answers with an error status says that the service failed, with the status and the
// service's own reason, and never that the token is wrong: only the status of a refused token (403), or a check that
// came back without "OK", asks for another token. Either way nothing is written, sent or held.
TEST_F(BuildServiceFailureTest, ATokenCheckTheServiceFailsIsToldAsItsFailureAndOnlyARefusedTokenAsAnInvalidToken) {
    const std::string invalidToken = "Invalid token. Check File>Settings. Request one at " + service.url();
    const auto failed = [this](const std::string& answered) {
        return "The build service at " + service.url() + " failed to check the token: it answered " + answered +
               ". Nothing was built; start it again once the service answers as it should.";
    };
    struct Case {
        const char* what;
        int status;
        std::string reason;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a 500 with the service's reason", 500, "The token store is unavailable.",
         failed("HTTP 500 Internal Server Error: \"The token store is unavailable.\"")},
        {"a 503 without a reason", 503, "", failed("HTTP 503 Service Unavailable")},
        {"an error status whose page says OK", 502, "OK", failed("HTTP 502 Bad Gateway: \"OK\"")},
        {"a reason on many lines", 500, "Token\r\nstore\x1b[2J down",
         failed("HTTP 500 Internal Server Error: \"Token store [2J down\"")},
        {"the status of a refused token", 403, "Invalid token", invalidToken},
        {"a caller the service does not know", 401, "Unauthorized", invalidToken},
        {"a check answered without OK", 200, "NO", invalidToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostrel_test::writeFile(project / "tmp" / "leftover.txt", "kept");
        service->setCheckRefusal({c.status, c.reason});
        auto build = make();
        build->start();
        ostrel_test::takeAnswer(*build);
        const ImplementationStatus status = build->getStatus();
        EXPECT_EQ(status.state, 6);
        EXPECT_EQ(status.message, c.message);
        EXPECT_FALSE(build->isPollOutstanding());
        EXPECT_EQ(ostrel_test::readFile(project / "tmp" / "leftover.txt"), "kept") << "nothing cleared";
        EXPECT_FALSE(fs::exists(project / "tmp" / "netlist")) << "nothing written";
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 0u);
    }
    for (const auto& request : service->requests()) {
        EXPECT_EQ(request.path, "/check_id.php") << "nothing but the token check was sent";
    }
    EXPECT_FALSE(log.contains(LocalBuildService::token));
}

// A service that stops answering: a poll or two without a reply is an unknown status; then the build says that the
// service has not answered for how long and why, and that the studio keeps asking; after the patience without an
// answer, it is given up with the reason, polled no more, and the project folder let go.
TEST_F(BuildServiceFailureTest, AServiceThatStopsAnsweringIsToldWithTheReasonThenTheBuildIsGivenUp) {
    struct Case {
        const char* what;
        std::function<void()> fall;
        std::chrono::seconds patience;
        std::string why;
    };
    // The notice comes after half the patience; polls end at least every 5 s (the client's wait for a reply), so at
    // least one of them falls between the notice and the end. A silent service's second poll ends about 10 s after
    // the fall: its patience leaves that poll room on a busy machine, before the end and after the notice. Last: the
    // service gone for good.
    const std::vector<Case> cases{
        {"the service hangs up", [this] { service->setNoAnswer({RequestKind::Poll}); }, 4s,
         "it closed the connection before it replied"},
        {"the service keeps silent", [this] { service->setSilent({RequestKind::Poll}); }, 16s,
         "it did not reply within 5 s"},
        {"the service is gone", [this] { service->stop(); }, 4s, "no connection could be made to it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string since =
            "The build service at " + service.url() + " has not answered for N s (the last time " + c.why + "). ";
        const std::string notice = since + "The studio keeps asking, and gives the build up after " +
                                   std::to_string(c.patience.count()) + " s without an answer; Cancel ends it now.";
        const std::string givenUp = since + "The build was given up; start it again once the service answers. Should "
                                            "the service still build it, its result is not taken in.";
        auto build = make();
        build->setPatience(c.patience);
        build->start();
        ostrel_test::takeAnswer(*build);
        ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 1u) << "the build holds its folder while it runs";
        testing::internal::CaptureStderr();
        c.fall();

        std::vector<std::string> seen;
        const ImplementationStatus last = until(
            *build, [](const ImplementationStatus& s) { return s.state != 1 && s.state != 2; }, seen);
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(last.state, 6);
        EXPECT_EQ(last.progress, 0.0);
        EXPECT_EQ(seen.back(), givenUp);
        // On the way: nothing but an unknown status, then the notice (after the answer to a poll sent before the
        // service fell, if there was one).
        seen.erase(std::remove(seen.begin(), seen.end(), std::string()), seen.end());
        seen.pop_back();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), notice);
        seen.pop_back();
        EXPECT_THAT(seen, testing::Each(std::string("Unknown status.")));
        EXPECT_FALSE(build->isPollOutstanding()) << "a build given up is polled no more";
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 0u);
        EXPECT_TRUE(log.contains("; the build is given up."));
        service->setNoAnswer({});
        service->setSilent({});
    }
}

// The studio keeps asking while the service is silent: once it answers again, the notice goes and the build goes on
// to its end.
TEST_F(BuildServiceFailureTest, AServiceThatAnswersAgainIsFollowedToTheEndOfTheBuild) {
    auto build = make();
    build->setPatience(16s);
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    testing::internal::CaptureStderr();
    service->setNoAnswer({RequestKind::Poll});
    std::vector<std::string> seen;
    ImplementationStatus status = until(
        *build, [](const ImplementationStatus& s) { return s.message.find("has not answered") != std::string::npos; },
        seen);
    ASSERT_THAT(status.message, HasSubstr("has not answered for ")) << "no notice";
    ASSERT_EQ(status.state, 2) << status.message;
    EXPECT_EQ(status.progress, -1.0);

    service->setNoAnswer({});
    testing::internal::GetCapturedStderr();
    status = consume(*build);
    EXPECT_EQ(status.state, 1) << status.message;
    EXPECT_EQ(status.message, "");
    service.advance(30s);
    status = until(
        *build, [](const ImplementationStatus& s) { return s.state != 1 && s.state != 2; }, seen);
    EXPECT_EQ(status.state, 3) << status.message;
    EXPECT_TRUE(fs::exists(project / "build" / "Ostrel.bin"));
}

// The project folder is held from the start of a build to its end, and let go however the build ends: a project on
// a disk of its own can be unmounted once its build is over.
TEST_F(BuildServiceFailureTest, TheProjectFolderIsHeldOnlyWhileTheBuildRunsHoweverItEnds) {
    struct Case {
        const char* what;
        Fault fault;                                      // how the service builds it
        std::function<void(CloudDesignImplementer&)> end; // from a running build to its end
        std::int32_t state;
    };
    const auto finish = [this](CloudDesignImplementer&) { service.advance(30s); };
    const std::vector<Case> cases{
        {"finished", Fault::None, finish, 3},
        {"failed on the service", Fault::Fail, finish, 6},
        {"its result refused", Fault::NoImage, finish, 6},
        {"forgotten by the service", Fault::None, [this](CloudDesignImplementer&) { service.restart(); }, 6},
        {"cancelled", Fault::None,
         [](CloudDesignImplementer& build) {
             build.stop();
             ostrel_test::takeAnswer(build);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service->setFault(c.fault);
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 0u) << "before the build";
        auto build = make();
        build->start();
        ostrel_test::takeAnswer(*build);
        ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 1u) << "while the build runs";
        c.end(*build);
        std::vector<std::string> seen;
        const ImplementationStatus status = until(
            *build, [](const ImplementationStatus& s) { return s.state != 1 && s.state != 2; }, seen);
        EXPECT_EQ(status.state, c.state) << status.message;
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 0u) << "after the build, the build kept";
    }

    // Builds refused at the start hold nothing either.
    for (const std::string& token : {std::string("wrong-token"), std::string(LocalBuildService::token)}) {
        service->setSubmitRefusal({token == LocalBuildService::token ? 500 : 0, "No."});
        auto build = make(token);
        build->start();
        ostrel_test::takeAnswer(*build);
        EXPECT_EQ(build->getStatus().state, 6) << build->getStatus().message;
        EXPECT_EQ(ostrel_test::descriptorsOn(project), 0u) << build->getStatus().message;
    }
}
