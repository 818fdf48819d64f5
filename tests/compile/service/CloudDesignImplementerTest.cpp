/*
 * Drives CloudDesignImplementer against a local build service and checks its status, the requests
 * it sends and the files it leaves in the project's tmp and build folders. A typical test changes
 * the fixture's spec, lets make() copy it into a build, calls start(), has takeAnswer() take in
 * the service's answer, and then takes one poll at a time with consume(). The service runs on a
 * clock that the tests move by hand, so queued, running and finished are reached without real
 * waiting. Faults come from the service's own switches, or from a relay or a hostile service
 * placed between the two.
 */
#include "compile/service/CloudDesignImplementer.h"

#include "ZipArchive.h"
#include "compile/BuildFixture.h"
#include "compile/CraftedZip.h"
#include "compile/DescriptorLimit.h"
#include "compile/HoldingRelay.h"
#include "compile/HostileBuildService.h"
#include "core/files/StudioPlaces.h"
#include "support/BuildPollThreads.h"
#include "support/LocalBuildService.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <thread>

using build_service::Fault;
using build_service::RequestKind;
using ostrel_test::LocalBuildService;
using testing::HasSubstr;
using testing::StartsWith;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The studio's own checks end with this whole text and nothing after it, whereas receptionFailure
// below is only a beginning: the tests append a space and the reason the result was not taken in.
const char* const generationFailure = "Error generating build files. Verify your circuits.";
const char* const receptionFailure = "Error receiving the files.";

// Writes a fresh RSA key pair as PEM files: the service's private key and the public key the studio encrypts with.
void writeRsaKeyPair(const fs::path& privateFile, const fs::path& publicFile) {
    // The smart pointer frees the key on each way out, including the early returns hidden in the
    // ASSERT_ lines. Such a return leaves only this helper: the failure is recorded, but the
    // calling test goes on.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
    ASSERT_NE(key, nullptr);
    // Only the public key's folder is made here. The private key's folder has to exist already, or
    // the fopen() below fails.
    fs::create_directories(publicFile.parent_path());
    std::FILE* out = std::fopen(privateFile.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The null cipher and password arguments write the private key unencrypted, so reading it back
    // needs no passphrase.
    EXPECT_EQ(PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    std::fclose(out);
    out = std::fopen(publicFile.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(PEM_write_PUBKEY(out, key.get()), 1);
    std::fclose(out);
}

// The spec's circuit of that name, replaced by a copy that the test may change.
Circuit& changeable(ProjectSpec& spec, const std::string& name) {
    // Copies of a spec share their circuits through these pointers, so changing one in place would
    // also change it for a build made earlier. at() throws if the spec has no circuit of that
    // name.
    auto copy = std::make_shared<Circuit>(*spec.circuits.at(name));
    // Taken before the move below, which leaves copy null. The reference stays good as long as the
    // spec holds this circuit; a second call for the same name puts another copy in its place.
    Circuit& held = *copy;
    spec.circuits[name] = std::move(copy);
    return held;
}

// Googletest makes a new object of this class for each test, so a changed spec or a recorded name
// does not carry over into the next test. Within one test they do carry over, which is why the
// loops below restore what a round has changed.
class CloudDesignImplementerTest : public ostrel_test::BuildFixture {
protected:
    // Makes the project folder but neither tmp nor build in it, so that a test can tell from their
    // absence that a build wrote nothing.
    CloudDesignImplementerTest() { fs::create_directories(project); }

    // The build gets a copy of spec as it is at this call, so a test has to change spec first and
    // call make() again after a further change. An empty url means the fixture's service. The
    // callback writes into this fixture, so the build must not outlive it.
    std::unique_ptr<CloudDesignImplementer> make(const std::string& token = LocalBuildService::token,
                                                 const std::string& configuration = "Default", std::string url = {}) {
        return std::make_unique<CloudDesignImplementer>(
            std::make_shared<const ProjectSpec>(spec), [this](const std::string& name) { invalidated.push_back(name); },
            url.empty() ? service.url() : url, token, CloudDesignImplementer::buildModeFor(configuration),
            service.caFile());
    }

    // The status of a build refused at its start: it polls nothing.
    ImplementationStatus refusedAtStart() {
        // The build is local and ends with this call, so only its status is handed out. start()
        // does not wait for the service, which is why the status is read after takeAnswer().
        auto build = make();
        build->start();
        ostrel_test::takeAnswer(*build);
        EXPECT_FALSE(build->isPollOutstanding());
        return build->getStatus();
    }

    // The status the service gives now: the poll already finished may predate the clock's last move.
    static ImplementationStatus consumeFresh(CloudDesignImplementer& build) {
        // Taking this poll lets the build send the next one, which is then certain to be newer
        // than the clock's move. If this poll already brought a final answer, no other is sent and
        // the second call returns the same status again.
        consume(build);
        return consume(build);
    }

    // Gives copies in the order the service recorded them, so back() is the latest. Tests that run
    // several builds against one service compare the count before and after instead of expecting a
    // fixed number.
    std::vector<build_service::RecordedRequest> requestsTo(const std::string& path) {
        std::vector<build_service::RecordedRequest> found;
        for (const auto& request : service->requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Finds upload archives by the shape of their name: 32 lower-case hex digits and ".zip". The
    // name is fresh for each build, so a test cannot know it beforehand.
    std::vector<std::string> uploadArchives() const {
        std::vector<std::string> names;
        // directory_iterator throws on a folder that does not exist, so a project without tmp has
        // to be answered here as one without archives.
        if (fs::exists(project / "tmp")) {
            for (const auto& entry : fs::directory_iterator(project / "tmp")) {
                std::string name = entry.path().filename().string();
                // regex_match needs the whole name to fit. That leaves out the downloaded
                // "build.zip" and the encrypted copy, whose name goes on with "_encrypted" after
                // ".zip".
                if (std::regex_match(name, std::regex("[0-9a-f]{32}\\.zip"))) {
                    names.push_back(name);
                }
            }
        }
        return names;
    }

    // The two texts differ from what the tests put into their archives, so a file replaced by a
    // refused result shows at once. Loops call this again for each case, so that one case cannot
    // spoil the next.
    void givePreviousBuild() {
        ostrel_test::writeFile(project / "build" / "Ostrel.bin", "previous image");
        ostrel_test::writeFile(project / "build" / "interface.yml", "previous interface");
    }

    // Also expects that no build has reported a change yet. It can therefore be used only before
    // the first successful unpacking of a test, unless invalidated is cleared in between.
    void expectPreviousBuildKept() {
        EXPECT_EQ(ostrel_test::readFile(project / "build" / "Ostrel.bin"), "previous image");
        EXPECT_EQ(ostrel_test::readFile(project / "build" / "interface.yml"), "previous interface");
        EXPECT_TRUE(invalidated.empty());
    }

    // The names that builds from make() passed to their callback, in order and across all builds
    // of a test. A successful unpacking adds the project's name, "demo"; a refused result must add
    // nothing.
    std::vector<std::string> invalidated;
};

} // namespace

TEST_F(CloudDesignImplementerTest, BuildsThroughQueuedAndRunningToTheBuildFolderInBothModes) {
    // buildModeFor() gives an empty mode for "Default" and "HIGH_PERFORMANCE" for "Performance".
    // The request type is IMPLEMENT alone for the first and IMPLEMENT_HIGH_PERFORMANCE for the
    // second.
    struct Case {
        const char* configuration;
        const char* requestType;
    };
    for (const Case& c : {Case{"Default", "IMPLEMENT"}, Case{"Performance", "IMPLEMENT_HIGH_PERFORMANCE"}}) {
        SCOPED_TRACE(c.configuration);
        // Both rounds share the service and the project folder. Each therefore starts from an
        // emptied project with planted old files, an empty callback list and its own starting
        // count of polls.
        fs::remove_all(project);
        ostrel_test::writeFile(project / "build" / "stale.txt", "from an older build");
        ostrel_test::writeFile(project / "tmp" / "leftover.txt", "from an older build");
        invalidated.clear();
        std::size_t pollsBefore = requestsTo("/get_result.php").size();

        auto build = make(LocalBuildService::token, c.configuration);
        // The states seen in these tests are 0 before the submission is answered, 1 queued, 2
        // running or unknown, 3 finished, 5 cancelled and 6 failed.
        EXPECT_EQ(build->getStatus().state, 0);
        build->start();
        ostrel_test::takeAnswer(*build);
        ImplementationStatus status = build->getStatus();
        EXPECT_EQ(status.state, 1) << status.message;
        EXPECT_TRUE(build->isPollOutstanding());

        // The scratch folder was cleared and holds the netlist and its archive under a fresh name.
        EXPECT_FALSE(fs::exists(project / "tmp" / "leftover.txt"));
        EXPECT_TRUE(fs::exists(project / "tmp" / "netlist" / "netlist.yml"));
        std::vector<std::string> archives = uploadArchives();
        // An ASSERT_, because archives[0] is read next. One archive is right even though an older
        // build may have left others, since tmp is cleared at the start.
        ASSERT_EQ(archives.size(), 1u);
        auto entries = build_service::ZipArchive::read(ostrel_test::readFile(project / "tmp" / archives[0]));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.begin()->first, "netlist.yml");
        EXPECT_EQ(entries.begin()->second, ostrel_test::readFile(project / "tmp" / "netlist" / "netlist.yml"));
        EXPECT_THAT(entries.begin()->second, HasSubstr("R1"));

        auto submissions = requestsTo("/put_request.php");
        ASSERT_FALSE(submissions.empty());
        // The closing "&" matters: without it "&req_type=IMPLEMENT" would also be found in the
        // high-performance request, and the first case could not fail on a wrong mode.
        EXPECT_THAT(submissions.back().target, HasSubstr(std::string("&req_type=") + c.requestType + "&"));
        EXPECT_THAT(submissions.back().target, HasSubstr("req_id=" + build->getRequestId()));

        // The clock has not moved since the submission, so this poll still finds the build queued
        // with no progress.
        status = consume(*build);
        EXPECT_EQ(status.state, 1);
        EXPECT_EQ(status.progress, 0.0);

        // Six seconds on, the build has left the queue but is not finished. The progress is only
        // checked to lie between 0 and 100, so the test does not depend on the service's exact
        // pace. The further 20 seconds below bring it to the end.
        service.advance(1000ms + 5000ms);
        status = consumeFresh(*build);
        EXPECT_EQ(status.state, 2);
        EXPECT_GT(status.progress, 0.0);
        EXPECT_LT(status.progress, 100.0);
        EXPECT_EQ(status.message, "");

        service.advance(20s);
        status = consumeFresh(*build);
        EXPECT_EQ(status.state, 3) << status.message;
        EXPECT_EQ(status.progress, 100.0);
        EXPECT_EQ(status.message, "");

        std::string image = ostrel_test::readFile(project / "build" / "Ostrel.bin");
        EXPECT_FALSE(image.empty());
        EXPECT_THAT(ostrel_test::readFile(project / "build" / "interface.yml"), HasSubstr("R1"));
        // The old file has gone, so a new result replaces the build folder's contents and is not
        // merged into them.
        EXPECT_FALSE(fs::exists(project / "build" / "stale.txt"));
        EXPECT_EQ(ostrel_test::readFile(project / "tmp" / "build.zip").empty(), false);
        // Once per unpacked result: the first poll after the clock moved may already have seen "DONE".
        EXPECT_THAT(invalidated, testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each("demo")));

        // Nothing is polled after the final answer, and a further update keeps it: a next build or closing the tab
        // never waits for a request on the GUI thread.
        EXPECT_FALSE(build->isPollOutstanding());
        const std::size_t polls = requestsTo("/get_result.php").size();
        // The polls add up as follows: one from consume(), two from the first consumeFresh(), and
        // one or two from the second, depending on whether its first poll already saw the end.
        // That makes four or five.
        EXPECT_GE(polls - pollsBefore, 4u);
        build->update();
        EXPECT_EQ(build->getStatus().state, 3);
        build.reset();
        // Destroying the finished build sends nothing either: the count is the one taken before
        // update().
        EXPECT_EQ(requestsTo("/get_result.php").size(), polls);
    }
    // The token goes out to the service with the requests, but must not show up in what was logged
    // during either round.
    EXPECT_FALSE(log.contains(LocalBuildService::token));
}

TEST_F(CloudDesignImplementerTest, CancellingReportsCancelledAndTheServiceAgrees) {
    auto build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1);

    // stop() only sends the cancellation off. The status turns to 5 when its answer is taken in
    // below.
    build->stop();

    ostrel_test::takeAnswer(*build);
    ImplementationStatus status = build->getStatus();
    EXPECT_EQ(status.state, 5);
    EXPECT_EQ(status.message, "Build cancelled by the user.");
    auto puts = requestsTo("/put_request.php");
    // The submission and the cancellation use the same path, so index 0 is the submission and
    // index 1 the cancellation, which has to carry the same request id.
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_THAT(puts[1].target, HasSubstr("req_id=" + build->getRequestId() + "&req_type=CANCEL"));

    // The poll in flight runs to its end unheard, and no other poll starts.
    status = consumeFresh(*build);
    EXPECT_EQ(status.state, 5);
    EXPECT_EQ(status.message, "Build cancelled by the user.");
    EXPECT_FALSE(build->isPollOutstanding());
    EXPECT_EQ(requestsTo("/get_result.php").size(), 1u);
    // A separate client asks the service itself, so the cancellation is not judged by the build's
    // word alone. It asks last, so that its question cannot disturb the poll count checked above.
    CloudClient client(service.url(), LocalBuildService::token, service.caFile());
    EXPECT_EQ(client.updateRequestStatus(build->getRequestId()).first, "CANCELLED");
}

// While the cancellation runs the build says what is done and what follows should the service not answer; when the
// service does not answer it, the cancelled build says so, and why.
TEST_F(CloudDesignImplementerTest, ACancellationTheServiceDoesNotAnswerIsSaidSo) {
    auto build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1);
    EXPECT_EQ(build->cancellingMessage(),
              "The build service at " + service.url() +
                  " is asked to cancel the build. Should it not answer, the build is cancelled here all the same, and "
                  "whatever the service still sends for it is not taken in.");

    // Switched on only after the submission was answered, so the cancellation is the one request
    // that goes unanswered.
    service->setNoAnswer({RequestKind::Cancel});
    // The output of the failed request is captured and dropped to keep the test's own output
    // readable. Googletest allows one stderr capture at a time, so each has to be ended before
    // another starts.
    testing::internal::CaptureStderr();
    build->stop();
    ostrel_test::takeAnswer(*build);
    testing::internal::GetCapturedStderr();
    const ImplementationStatus status = build->getStatus();
    EXPECT_EQ(status.state, 5);
    // The message is checked at its beginning and its end, because the cause in the parentheses
    // between them depends on how the connection broke off.
    EXPECT_THAT(status.message, testing::StartsWith("Build cancelled by the user. The build service at " +
                                                    service.url() + " did not answer the cancellation ("));
    EXPECT_THAT(status.message, testing::EndsWith("), so it may go on building; whatever it still sends for this "
                                                  "build is not taken in."));
    EXPECT_THAT(status.message, testing::Not(testing::HasSubstr("(no reply came)"))) << "the cause is known";
}

// The service takes the token check, the submission or the cancellation in and does not answer: start() and stop()
// return all the same, the build waits for the answer with its status as it was, and takes the answer in once it
// comes. A Cancel while the token check is held submits nothing.
TEST_F(CloudDesignImplementerTest, StartAndStopReturnWhileTheServiceHoldsTheirRequests) {
    // Waits until the held request has reached the service, checks that the build is still waiting
    // in the given state, then lets the service answer and takes the answer in. The caller has to
    // count the earlier requests before it calls start() or stop(); otherwise the new one may be
    // counted in and the wait runs to its deadline.
    const auto heldUntilReceived = [this](CloudDesignImplementer& build, const std::string& path, std::size_t before,
                                          std::int32_t state) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (requestsTo(path).size() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        // An EXPECT_ and not an ASSERT_, so that the service is set to answer again below even
        // when the request did not arrive.
        EXPECT_GT(requestsTo(path).size(), before) << path << " was not sent";
        // update() is where an answer would be taken in. Without this call, an unchanged state
        // would prove nothing.
        build.update();
        EXPECT_TRUE(build.answerPending());
        EXPECT_EQ(build.getStatus().state, state);
        service->setSilent({});
        ostrel_test::takeAnswer(build);
    };
    struct Case {
        const char* what;
        RequestKind held;
        const char* path;
    };
    // Both cases wait in state 0: the build counts as queued only once the submission is answered,
    // not when the token has been accepted.
    for (const Case& c : {Case{"token check", RequestKind::Check, "/check_id.php"},
                          Case{"submission", RequestKind::Submit, "/put_request.php"}}) {
        SCOPED_TRACE(c.what);
        const std::size_t before = requestsTo(c.path).size();
        service->setSilent({c.held});
        auto build = make();
        build->start();
        EXPECT_EQ(build->getStatus().state, 0);
        heldUntilReceived(*build, c.path, before, 0);
        EXPECT_EQ(build->getStatus().state, 1) << build->getStatus().message;
        EXPECT_TRUE(build->isPollOutstanding());
    }

    SCOPED_TRACE("cancellation");
    auto build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    // Counted after the submission was answered. The cancellation goes to the same path, so the
    // next request recorded there must be the cancellation.
    std::size_t submissions = requestsTo("/put_request.php").size();
    service->setSilent({RequestKind::Cancel});
    build->stop();
    EXPECT_EQ(build->getStatus().state, 1);
    heldUntilReceived(*build, "/put_request.php", submissions, 1);
    EXPECT_EQ(build->getStatus().state, 5);
    EXPECT_EQ(build->getStatus().message, "Build cancelled by the user.");
    EXPECT_THAT(requestsTo("/put_request.php").back().target, HasSubstr("req_id=" + build->getRequestId()));
    EXPECT_THAT(requestsTo("/put_request.php").back().target, HasSubstr("&req_type=CANCEL"));

    // Both traces last until the end of the test, so a failure from here on prints "cancellation"
    // as well as this line.
    SCOPED_TRACE("cancelled during the token check");
    submissions = requestsTo("/put_request.php").size();
    const std::size_t checks = requestsTo("/check_id.php").size();
    service->setSilent({RequestKind::Check});
    build = make();
    build->start();
    // Called while the token check is still unanswered. The state stays 0 until that answer comes,
    // and then goes straight to 5 without passing through 1.
    build->stop();
    heldUntilReceived(*build, "/check_id.php", checks, 0);
    EXPECT_EQ(build->getStatus().state, 5);
    EXPECT_EQ(build->getStatus().message, "Build cancelled by the user.");
    // The count covers cancellations too, so the service was not asked to cancel a build it had
    // never been given.
    EXPECT_EQ(requestsTo("/put_request.php").size(), submissions) << "a cancelled build was submitted";
    EXPECT_FALSE(build->isPollOutstanding());
}

// Here the service took the circuit in and reported the failure itself, so the message differs
// from generationFailure, which stands for the studio's own checks before the submission.
TEST_F(CloudDesignImplementerTest, AFailedBuildOnTheServiceIsADesignError) {
    service->setFault(Fault::Fail);
    auto build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1);
    service.advance(30s);
    ImplementationStatus status = consumeFresh(*build);
    EXPECT_EQ(status.state, 6);
    EXPECT_EQ(status.message, "Design error detected. Verify your circuits.");
}

TEST_F(CloudDesignImplementerTest, ARefusedTokenStopsBeforeAnythingIsWritten) {
    // The file shows the order of steps: the token is checked before the scratch folder is
    // cleared, so a refused token costs the user nothing.
    ostrel_test::writeFile(project / "tmp" / "leftover.txt", "kept");
    auto build = make("wrong-token");
    build->start();
    ostrel_test::takeAnswer(*build);
    ImplementationStatus status = build->getStatus();
    EXPECT_EQ(status.state, 6);
    EXPECT_EQ(status.message, "Invalid token. Check File>Settings. Request one at " + service.url());
    EXPECT_FALSE(build->isPollOutstanding());
    EXPECT_TRUE(fs::exists(project / "tmp" / "leftover.txt"));
    EXPECT_TRUE(uploadArchives().empty());
    // The one request is the token check itself.
    EXPECT_EQ(service->requests().size(), 1u);
    EXPECT_FALSE(log.contains("wrong-token"));
}

TEST_F(CloudDesignImplementerTest, AnUnreachableServiceIsNamedAsSuchAndNeverTakenForQueued) {
    // Only the beginning of the message; the cause of the broken connection may follow it.
    const std::string unreachable = "The build service at " + service.url() + " could not be reached.";

    service->setNoAnswer({RequestKind::Check});
    auto build = make();
    testing::internal::CaptureStderr();
    build->start();
    ostrel_test::takeAnswer(*build);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(build->getStatus().state, 6);
    EXPECT_THAT(build->getStatus().message, StartsWith(unreachable));
    // This holds only in the first round. The next one gets as far as the submission, and the
    // netlist and its archive are written to tmp before that.
    EXPECT_FALSE(fs::exists(project / "tmp"));

    service->setNoAnswer({RequestKind::Submit});
    build = make();
    testing::internal::CaptureStderr();
    build->start();
    ostrel_test::takeAnswer(*build);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(build->getStatus().state, 6);
    EXPECT_THAT(build->getStatus().message, StartsWith(unreachable));
    EXPECT_FALSE(build->isPollOutstanding());
    // A failed build stays failed: a later update() neither changes its state nor sends the
    // submission again.
    build->update();
    EXPECT_EQ(build->getStatus().state, 6);

    // A poll without a reply is an unknown status, and polling goes on.
    service->setNoAnswer({RequestKind::Poll});
    build = make();
    testing::internal::CaptureStderr();
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1);
    ImplementationStatus status = consume(*build);
    EXPECT_EQ(status.state, 2);
    EXPECT_EQ(status.progress, -1.0);
    EXPECT_EQ(status.message, "Unknown status.");
    EXPECT_TRUE(build->isPollOutstanding());
    // A poll that failed before the switch may still be waiting to be taken, hence consumeFresh().
    // The clock has not moved, so the build is found queued again: one unknown status does not
    // stick.
    service->setNoAnswer({});
    status = consumeFresh(*build);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status.state, 1);
}

TEST_F(CloudDesignImplementerTest, ABuildTheRestartedServiceHasForgottenFailsAndSaysSo) {
    auto build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    // Queued first and running after two seconds: the service demonstrably knew the build before
    // the restart, so the failure below comes from forgetting it and not from a submission that
    // went wrong.
    ASSERT_EQ(consume(*build).state, 1);
    service.advance(2s);
    ASSERT_EQ(consumeFresh(*build).state, 2);

    // The service restarts mid-build: it answers the poll, but knows no such build any more.
    service.restart();
    const ImplementationStatus status = consumeFresh(*build);
    EXPECT_EQ(status.state, 6);
    EXPECT_EQ(status.message, "The build service at " + service.url() +
                                  " no longer knows this build (it may have been restarted). Start the build again.");
    EXPECT_FALSE(build->isPollOutstanding()) << "a forgotten build is polled no more";
    build->update();
    EXPECT_EQ(build->getStatus().state, 6);
    EXPECT_FALSE(build->isPollOutstanding());
}

TEST_F(CloudDesignImplementerTest, AnAddressWithATrailingSlashWorksAndOneWithAPathIsNamedAsWrong) {
    auto build = make(LocalBuildService::token, "Default", service.url() + "/");
    build->start();
    ostrel_test::takeAnswer(*build);
    EXPECT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    // Without update() no further poll starts. The loop gives the first poll time to be recorded
    // before the requests are counted; otherwise it could arrive between the two counts and look
    // like a request from the second build.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (build->isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }

    const std::size_t sent = service->requests().size();
    build = make(LocalBuildService::token, "Default", service.url() + "/build");
    build->start();
    ostrel_test::takeAnswer(*build);
    EXPECT_EQ(build->getStatus().state, 6);
    EXPECT_EQ(build->getStatus().message, "The build service address \"" + service.url() +
                                              "/build\" has a path, query or fragment after the host; give only "
                                              "https://host:port.");
    EXPECT_FALSE(build->isPollOutstanding());
    // Not even the token check went out: the address is judged before anything is sent to it.
    EXPECT_EQ(service->requests().size(), sent);
}

TEST_F(CloudDesignImplementerTest, ACircuitThatFailsItsChecksIsNotSubmitted) {
    ostrel_test::writeFile(project / "tmp" / "leftover.txt", "cleared");
    changeable(spec, "main").items.erase("G2"); // R1's second pin now leads nowhere
    auto build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    EXPECT_EQ(build->getStatus().state, 6);
    EXPECT_EQ(build->getStatus().message, generationFailure);
    EXPECT_FALSE(build->isPollOutstanding());
    // Unlike a refused token, a circuit that fails its checks is found only after the scratch
    // folder was cleared.
    EXPECT_FALSE(fs::exists(project / "tmp" / "leftover.txt"));
    EXPECT_TRUE(requestsTo("/put_request.php").empty());

    spec.topSheet = "no such sheet"; // flattened as an empty circuit: not grounded
    // The first build keeps its own copy of the spec, so a new build is needed for the changed top
    // sheet to count.
    build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    EXPECT_EQ(build->getStatus().message, generationFailure);
}

// A project whose every circuit is a part of another has no circuit to build: nothing is built or sent, and the user
// is told why, not that the circuits failed their checks.
TEST_F(CloudDesignImplementerTest, AProjectWithoutATopCircuitIsRefusedSayingWhy) {
    ostrel_test::writeFile(project / "tmp" / "leftover.txt", "kept");
    // Each case takes parts out of spec, so it is restored from this copy at the start of each
    // round.
    const ProjectSpec all = spec;
    struct Case {
        std::string what;
        bool circuits;
        std::string message;
    };
    const std::vector<Case> cases{
        {"every circuit a part", true,
         "Nothing was built: no circuit to build: each circuit of the project holds a hierarchical pin or is shown by "
         "a hierarchical sheet of another circuit. Verify your circuits."},
        {"no circuit", false,
         "Nothing was built: no circuit to build: the project has no circuit. Verify your circuits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spec = all;
        // An empty top sheet means there is no circuit to build, and the message depends on
        // whether the project holds circuits at all. A name that no circuit has is another matter:
        // the test above sees it end in generationFailure.
        spec.topSheet.clear();
        if (!c.circuits) {
            spec.circuits.clear();
            spec.sheets.clear();
        }
        const ImplementationStatus refused = refusedAtStart();
        EXPECT_EQ(refused.state, 6);
        EXPECT_EQ(refused.message, c.message);
    }
    EXPECT_TRUE(requestsTo("/put_request.php").empty());
    EXPECT_TRUE(fs::exists(project / "tmp" / "leftover.txt"));
}

// A sheet whose circuit the project does not hold (its file did not come with a pull, say) is not built as an empty
// circuit: nothing is built or sent, and the user is told which sheet shows which circuit.
TEST_F(CloudDesignImplementerTest, ASheetShowingACircuitTheProjectLacksIsRefusedNamingBoth) {
    DesignItem sheet = circuit_fixture::item("HierarchicalSheet", "S1", 40, 40);
    // The attribute holds the name of the circuit the sheet shows. The spec has no circuit
    // "filter", and the message has to give both that name and the sheet's own, S1.
    sheet.attributes["HierarchicalSheet"] = "filter";
    circuit_fixture::add(changeable(spec, "main"), sheet);
    auto build = make();
    build->start();
    ostrel_test::takeAnswer(*build);
    EXPECT_EQ(build->getStatus().state, 6);
    EXPECT_EQ(build->getStatus().message, "Nothing was built: The hierarchical sheet S1 shows the circuit \"filter\", "
                                          "which the project does not hold. Verify your circuits.");
    EXPECT_TRUE(requestsTo("/put_request.php").empty());
}

// A spec that left circuits out is not the project's: nothing is built from it, or sent, and the user is told each
// circuit and why it could not be read.
TEST_F(CloudDesignImplementerTest, ASpecThatLeftCircuitsOutIsRefusedNamingEachAndWhy) {
    ostrel_test::writeFile(project / "tmp" / "leftover.txt", "kept");
    struct Case {
        std::vector<LeftOutCircuit> leftOut;
        std::string message;
    };
    // One circuit is told in the singular with its reason directly after its name. Two are counted
    // first and then listed, separated by a semicolon.
    for (const Case& c : std::vector<Case>{
             {{{"sub", "line 3, column 1: end of sequence flow not found"}},
              "Nothing was built: the circuit \"sub\" could not be read: line 3, column 1: end of sequence flow not "
              "found. Mend the file, or remove the circuit, and build again."},
             {{{"a", "the file could not be opened"}, {"b", "line 2, column 10: \"widgets\" is not a list"}},
              "Nothing was built: 2 circuits could not be read: \"a\": the file could not be opened; \"b\": line 2, "
              "column 10: \"widgets\" is not a list. Mend the files, or remove the circuits, and build again."},
         }) {
        SCOPED_TRACE(c.message);
        // The list is replaced and not added to, so the second case counts 2 circuits and not 3.
        spec.leftOutCircuits = c.leftOut;
        const ImplementationStatus refused = refusedAtStart();
        EXPECT_EQ(refused.state, 6);
        EXPECT_EQ(refused.message, c.message);
    }
    // No request of any kind was sent: this refusal comes even before the token check.
    EXPECT_TRUE(service->requests().empty());
    EXPECT_TRUE(fs::exists(project / "tmp" / "leftover.txt"));
    EXPECT_FALSE(fs::exists(project / "build"));
}

// Files the build cannot store for a reason of the system fail it with that reason, never as a fault of the
// circuits: no descriptor left at all, or a scratch folder nested deeper than the descriptors left allow to clear.
TEST_F(CloudDesignImplementerTest, StorageFailuresAtTheStartGiveTheSystemsReasonNotTheCircuits) {
    fs::path deep = project / "tmp";
    for (int level = 0; level < 40; ++level) {
        deep /= "d";
    }
    struct Case {
        const char* what;
        int spare;        // descriptors left when the build starts
        bool deepScratch; // a scratch folder left nested 40 deep
        std::string named;
    };
    const std::string stored = "Nothing was built: the build's files could not be stored. ";
    // With none left, opening the project folder already fails. With 16 left, the way down through
    // 40 folders has to run out somewhere; how deep is left open, so the expected text ends after
    // the first two levels.
    const std::vector<Case> cases{
        {"no descriptor left", 0, false, stored + "Could not open the folder " + project.string() + ": "},
        {"a scratch folder deeper than the descriptors left", 16, true,
         stored + "Could not read the folder " + (project / "tmp").string() + "/d/d/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With no descriptor to spare, a checker that needs some of its own could not work, so the
        // case is left out where one is in use.
        if (c.spare == 0 && ostrel_test::checkersNeedDescriptors) {
            continue;
        }
        fs::remove_all(project / "tmp");
        if (c.deepScratch) {
            fs::create_directories(deep);
        }
        auto build = make();
        {
            // The limit holds only inside this block, so the checks below can open files again.
            // The build is made before it and both start() and the taking of the answer fall under
            // it.
            ostrel_test::DescriptorLimit limit(c.spare);
            build->start();
            ostrel_test::takeAnswer(*build);
        }
        const ImplementationStatus status = build->getStatus();
        EXPECT_EQ(status.state, 6);
        EXPECT_THAT(status.message, StartsWith(c.named));
        EXPECT_THAT(status.message, HasSubstr(": " + std::string(std::strerror(EMFILE)) + "."));
        EXPECT_THAT(status.message, testing::Not(HasSubstr("Verify your circuits")));
        EXPECT_FALSE(build->isPollOutstanding());
        EXPECT_TRUE(requestsTo("/put_request.php").empty());
    }
    // Relies on the deep case being the last one, since each round begins by removing tmp.
    EXPECT_TRUE(fs::is_directory(deep)) << "nothing of the scratch folder was lost on the way down";
}

TEST_F(CloudDesignImplementerTest, DamagedResultsFromTheServiceKeepThePreviousBuildAndSayWhy) {
    const std::vector<std::pair<Fault, std::string>> cases{
        {Fault::EmptyResult, "The received build is empty: no archive came with it."},
        {Fault::DamagedResult, "The received build is not a readable zip archive (Not a zip archive)."},
        {Fault::NoImage, "The received build holds no device image: its entry \"Ostrel.bin\" is missing."},
    };
    for (const auto& [fault, reason] : cases) {
        SCOPED_TRACE(static_cast<int>(fault));
        givePreviousBuild();
        // Set before the build starts. The build is accepted and runs as usual; the damage shows
        // only in the result that comes after 30 seconds.
        service->setFault(fault);
        auto build = make();
        build->start();
        ostrel_test::takeAnswer(*build);
        ASSERT_EQ(build->getStatus().state, 1);
        service.advance(30s);
        testing::internal::CaptureStderr();
        ImplementationStatus status = consumeFresh(*build);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status.state, 6);
        EXPECT_EQ(status.progress, 0.0);
        EXPECT_EQ(status.message, std::string(receptionFailure) + " " + reason);
        expectPreviousBuildKept();
        // The captured output is looked at only here: for an empty result it has to name
        // tmp/build.zip, the file the received archive is stored in.
        if (fault == Fault::EmptyResult) {
            EXPECT_THAT(errors,
                        HasSubstr("Could not initialize ZIP reader for file: " + spec.projectUrl + "/tmp/build.zip"));
        }
    }
}

TEST_F(CloudDesignImplementerTest, HostileResultArchivesAreRefusedWriteNothingAndTheBuildNamesTheEntryAndWhy) {
    struct Case {
        const char* what;
        std::vector<ostrel_test::CraftedEntry> entries;
        std::string reason; // after "Error receiving the files. "
    };
    const std::string escaped = (dir / "escaped.txt").string();
    const std::string refused = "The received build was refused: its entry ";
    // In the first four cases the bad entry follows a sound image. An unpacker that wrote each
    // entry as it read it would already have replaced the previous image, so the archive has to be
    // judged as a whole first. An entry's third field is its Unix mode, and a link's content is
    // its target.
    const std::vector<Case> cases = {
        {"an entry climbing out",
         {{"Ostrel.bin", "image"}, {"../escaped.txt", "outside"}},
         refused + "\"../escaped.txt\" climbs out with \"..\": it would be unpacked outside the folder it belongs in."},
        {"an absolute entry",
         {{"Ostrel.bin", "image"}, {escaped, "outside"}},
         refused + "\"" + escaped + "\" is an absolute path: it would be unpacked outside the folder it belongs in."},
        {"a link",
         {{"Ostrel.bin", "image"}, {"interface.yml", escaped, S_IFLNK | 0777}},
         refused + "\"interface.yml\" is a symbolic link; links are never unpacked."},
        {"a pipe",
         {{"Ostrel.bin", "image"}, {"interface.yml", "", S_IFIFO | 0644}},
         refused +
             "\"interface.yml\" is a special file (a device, a pipe or a socket); only plain files are unpacked."},
        {"an empty image",
         {{"Ostrel.bin", ""}, {"interface.yml", "signals"}},
         "The received build holds no device image: its entry \"Ostrel.bin\" is empty."},
        {"no image",
         {{"interface.yml", "signals"}},
         "The received build holds no device image: its entry \"Ostrel.bin\" is missing."},
    };
    // One build that is never started serves all cases, because unpackResult() and
    // statusFromReply() take the payload directly and need no service.
    auto build = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        givePreviousBuild();
        ostrel_test::craftZip((dir / "hostile.zip").string(), c.entries);
        std::string payload = ostrel_test::readFile(dir / "hostile.zip");

        std::string refusal;
        // Called directly, it gives the bare reason. The same payload passed through
        // statusFromReply() as "DONE" gives that reason after receptionFailure, with state 6.
        EXPECT_FALSE(build->unpackResult(payload, &refusal));
        EXPECT_EQ(refusal, c.reason);
        expectPreviousBuildKept();
        ImplementationStatus status = build->statusFromReply("DONE", payload);
        EXPECT_EQ(status.state, 6);
        EXPECT_EQ(status.message, std::string(receptionFailure) + " " + c.reason);
        expectPreviousBuildKept();
        // The absolute path points into dir, while "../escaped.txt" taken from build or tmp would
        // land in the project folder, so both places are looked at.
        EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
        EXPECT_FALSE(fs::exists(project / "escaped.txt"));
    }

    // Only the expected files are written, whatever else a sound archive holds.
    ostrel_test::craftZip((dir / "sound.zip").string(), {{"Ostrel.bin", "new image"},
                                                         {"interface.yml", "new interface"},
                                                         {"extra/", ""},
                                                         {"extra/tool.sh", "#!/bin/sh"}});
    EXPECT_TRUE(build->unpackResult(ostrel_test::readFile(dir / "sound.zip")));
    EXPECT_EQ(ostrel_test::readFile(project / "build" / "Ostrel.bin"), "new image");
    EXPECT_EQ(ostrel_test::readFile(project / "build" / "interface.yml"), "new interface");
    EXPECT_FALSE(fs::exists(project / "build" / "extra"));
    // Exactly one entry: the sound archive reported its change once, and the refused ones before
    // it reported nothing.
    EXPECT_EQ(invalidated, std::vector<std::string>{"demo"});
}

TEST_F(CloudDesignImplementerTest, ResultsOverTheSizeCapsFailTheBuildWithTheReason) {
    constexpr std::size_t mib = 1024 * 1024;
    givePreviousBuild();
    // Each entry alone, at 15 MiB, is below the cap. Together they make 30 MiB, so it is the sum
    // that has to be measured against the 20 MiB.
    ostrel_test::craftZip((dir / "big.zip").string(),
                          {{"Ostrel.bin", std::string(15 * mib, '\0')}, {"interface.yml", std::string(15 * mib, 'a')}});
    auto build = make();
    ImplementationStatus status = build->statusFromReply("DONE", ostrel_test::readFile(dir / "big.zip"));
    EXPECT_EQ(status.state, 6);
    EXPECT_EQ(status.message, std::string(receptionFailure) + " The received build is larger than 20 MiB in all.");
    expectPreviousBuildKept();

    // A poll reply inflating far beyond the cap is cut off: the build fails and polls no more.
    const auto bomb = std::make_shared<const std::string>(ostrel_test::gzipOfZeros(std::size_t{1024} * mib / 258));
    // The token check and the submission still succeed through this address; the handler supplies
    // the replies to the polls. It holds a share of the prepared body, so the body lives as long
    // as the handler may send it.
    ostrel_test::HostileBuildService hostile(
        service, [bomb](httplib::Response& response) { ostrel_test::replyWithPrepared(response, bomb, "gzip"); });
    build = make(LocalBuildService::token, "Default", hostile.url());
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    testing::internal::CaptureStderr();
    // One poll is enough: a reply that is too large ends the build at once and is not counted
    // among the unreadable replies that are forgiven for a while.
    status = consume(*build);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status.state, 6);
    EXPECT_EQ(status.message,
              std::string(receptionFailure) + " The build service's reply is larger than 21 MiB and was refused.");
    EXPECT_FALSE(build->isPollOutstanding());
    build->update();
    EXPECT_FALSE(build->isPollOutstanding());
    expectPreviousBuildKept();
}

// Replies that came but hold no status the studio can read show as an unknown status while they are few; a bounded
// number of them in a row ends the build as failed with the last one's reason. An HTTP error status is never a
// status, whatever its body says: a 500 with "DONE>>" and a sound archive does not finish the build.
TEST_F(CloudDesignImplementerTest, UnreadableRepliesEndTheBuildAfterABoundWithTheReasonAndAnErrorStatusNeverFinishes) {
    // The archive is complete and would pass, so in the case of the 500 only the HTTP status keeps
    // the build from finishing.
    const std::string archive = build_service::ZipArchive::write({{"Ostrel.bin", "image"}, {"interface.yml", "x"}});
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string contentType;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"DONE without its separator", 200, "DONE", "text/plain", "its reply \"DONE\" has no \">>\" after the status"},
        {"an empty body", 200, "", "text/plain", "its reply was empty"},
        {"a 502 page", 502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html",
         "it answered HTTP 502 Bad Gateway"},
        {"a 500 with DONE and a sound archive", 500, "DONE>>" + archive, "application/octet-stream",
         "it answered HTTP 500 Internal Server Error"},
        {"a status the studio does not know", 200, "READY>>", "text/plain",
         "its status \"READY\" is not one the studio knows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        givePreviousBuild();
        // Made before the build and so destroyed after it: the service is still there when the
        // build ends. The reference to c is good for the whole round.
        ostrel_test::HostileBuildService hostile(service, [&c](httplib::Response& response) {
            response.status = c.status;
            response.set_content(c.body, c.contentType.c_str());
        });
        auto build = make(LocalBuildService::token, "Default", hostile.url());
        build->start();
        ostrel_test::takeAnswer(*build);
        ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
        // Runs through one reply fewer than the bound. With a bound of 3, say, replies 1 and 2
        // would show as unknown here and the third, taken after the loop, would end the build.
        for (int reply = 1; reply < CloudDesignImplementer::maxUnreadableReplies; ++reply) {
            const ImplementationStatus status = consume(*build);
            ASSERT_EQ(status.state, 2) << "reply " << reply << ": " << status.message;
            EXPECT_EQ(status.progress, -1.0);
            EXPECT_EQ(status.message, "Unknown status.");
            EXPECT_TRUE(build->isPollOutstanding()) << "asked again";
        }
        const ImplementationStatus status = consume(*build);
        EXPECT_EQ(status.state, 6);
        EXPECT_EQ(status.progress, 0.0);
        EXPECT_EQ(status.message, "The build service at " + hostile.url() + " sent " +
                                      std::to_string(CloudDesignImplementer::maxUnreadableReplies) +
                                      " replies in a row that the studio cannot read (the last time " + c.reason +
                                      "). The build was given up; start it again once the service answers as it "
                                      "should.");
        EXPECT_FALSE(build->isPollOutstanding()) << "a build given up is polled no more";
        expectPreviousBuildKept();
        // The reply was turned down before its archive was stored, even where that archive was a
        // sound one.
        EXPECT_FALSE(fs::exists(project / "tmp" / "build.zip"));
    }

    // Only replies in a row count: a readable one in between starts the count again.
    std::atomic<int> polls{0};
    ostrel_test::HostileBuildService flaky(service, [&polls](httplib::Response& response) {
        const int poll = ++polls;
        const bool readable = poll == CloudDesignImplementer::maxUnreadableReplies;
        response.status = readable ? 200 : 502;
        response.set_content(readable ? "42>>" : "Bad Gateway", "text/plain");
    });
    auto build = make(LocalBuildService::token, "Default", flaky.url());
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    // With a bound of N, replies 1 to N-1 are unreadable, reply N reads "42>>" and starts the
    // count again, and N+1 to 2N-1 are unreadable once more. Reply 2N, taken after the loop, is
    // the Nth in a row and ends the build.
    for (int reply = 1; reply < 2 * CloudDesignImplementer::maxUnreadableReplies; ++reply) {
        const ImplementationStatus status = consume(*build);
        ASSERT_EQ(status.state, 2) << "reply " << reply << ": " << status.message;
        EXPECT_EQ(status.progress, reply == CloudDesignImplementer::maxUnreadableReplies ? 42.0 : -1.0);
    }
    EXPECT_EQ(consume(*build).state, 6);
}

TEST_F(CloudDesignImplementerTest, StatusTextsMapToStates) {
    struct Case {
        std::string text;
        std::int32_t state;
        double progress;
        std::string message;
    };
    // Words have to match exactly, so "new" and "DONE " are unknown. Otherwise a whole number is
    // read from the start, after blanks and a sign, and the rest is ignored: "  +8 percent" gives
    // 8. It has to fit 32 signed bits: 2147483647 passes and 2147483648 does not. Negative numbers
    // pass as progress, so an unknown status is recognised by its message and not by the -1 alone.
    const std::vector<Case> cases = {
        {"NEW", 1, 0, ""},
        {"CANCELLED", 5, 0, ""},
        {"ERROR", 6, 0, "Design error detected. Verify your circuits."},
        {"57", 2, 57, ""},
        {"57%", 2, 57, ""},
        {"  +8 percent", 2, 8, ""},
        {"-3", 2, -3, ""},
        {"2147483647", 2, 2147483647.0, ""},
        {"2147483648", 2, -1, "Unknown status."},
        {"-2147483648", 2, -2147483648.0, ""},
        {"new", 2, -1, "Unknown status."},
        {"DONE ", 2, -1, "Unknown status."},
        {"", 2, -1, "Unknown status."},
        {"+", 2, -1, "Unknown status."},
        {"x12", 2, -1, "Unknown status."},
    };
    auto build = make();
    for (const Case& c : cases) {
        ImplementationStatus status = build->statusFromReply(c.text, "");
        EXPECT_EQ(status.state, c.state) << c.text;
        EXPECT_EQ(status.progress, c.progress) << c.text;
        EXPECT_EQ(status.message, c.message) << c.text;
    }
    EXPECT_EQ(CloudDesignImplementer::buildModeFor("Performance"), "HIGH_PERFORMANCE");
    EXPECT_EQ(CloudDesignImplementer::buildModeFor("Default"), "");
}

TEST_F(CloudDesignImplementerTest, ACancelWithAPollInFlightTakesNoLateAnswerAndDestroyingTheBuildEndsThePoll) {
    // Connections: token check, submission, first poll, then the second poll, which the relay holds back.
    ostrel_test::HoldingRelay relay(service->port(), 4);
    auto build = make(LocalBuildService::token, "Default", "https://127.0.0.1:" + std::to_string(relay.port()));
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    // Takes the first poll in, whereupon the build sends the second, the fourth connection.
    ASSERT_EQ(consume(*build).state, 1);
    // The cancellation must not go out before the poll is held: it would then be the fourth
    // connection itself, and the relay would hold it back instead.
    ASSERT_TRUE(relay.waitUntilHeld(30s));

    // The cancellation goes out on a connection of its own while the poll is held.
    testing::internal::CaptureStderr();
    build->stop();
    ostrel_test::takeAnswer(*build);
    EXPECT_EQ(build->getStatus().state, 5);
    ASSERT_EQ(requestsTo("/put_request.php").size(), 2u);
    EXPECT_THAT(requestsTo("/put_request.php")[1].target, HasSubstr("&req_type=CANCEL"));

    // The held poll's late answer is dropped and starts nothing.
    relay.release();
    EXPECT_EQ(consume(*build).message, "Build cancelled by the user.");
    EXPECT_EQ(build->getStatus().state, 5);
    EXPECT_FALSE(build->isPollOutstanding());
    EXPECT_EQ(requestsTo("/get_result.php").size(), 2u);
    // Shows that an answer really did come back on the held connection, so the build dropped it
    // and was not merely spared it.
    EXPECT_GT(relay.bytesBackOnHeldConnection(), 0u);

    // Destroying a build whose poll is held ends the poll without waiting for the service: when it returns, the
    // poll's thread has gone, while the service has still not answered.
    ostrel_test::HoldingRelay holdFirstPoll(service->port(), 3);
    build = make(LocalBuildService::token, "Default", "https://127.0.0.1:" + std::to_string(holdFirstPoll.port()));
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_TRUE(holdFirstPoll.waitUntilHeld(30s));
    // Destroyed on another thread, so that a destructor that waits fails the test after 30 seconds
    // instead of hanging it. Until get() returns, build belongs to that thread.
    auto destroyed = std::async(std::launch::async, [&build] { build.reset(); });
    EXPECT_EQ(destroyed.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(CloudDesignImplementer::pollThreadsRunning(), 0u);
    // Has to be read before release(), as it shows that the thread ended while nothing had come
    // back yet. release() in turn precedes get(), so that a destructor still waiting for the poll
    // can finish.
    EXPECT_EQ(holdFirstPoll.bytesBackOnHeldConnection(), 0u);
    holdFirstPoll.release();
    destroyed.get();
    testing::internal::GetCapturedStderr();
}

// No time is measured here: a destructor that waited for a poll that was never sent would show as
// a test that does not end.
TEST_F(CloudDesignImplementerTest, DestroyingAFailedBuildDoesNotWait) {
    auto build = make("wrong-token");
    build->start();
    ostrel_test::takeAnswer(*build);
    EXPECT_FALSE(build->isPollOutstanding());
    build.reset();
}

TEST_F(CloudDesignImplementerTest, EncryptedUploadsUseTheKeyInTheStudiosOwnFolderOnly) {
    ostrel_test::TempDir keys;
    std::string configFolder = ostrel::studio_places::getConfigPath("OstrelStudio");
    writeRsaKeyPair(keys / "service-key.pem", fs::path(configFolder) / "_pub.pem");
    build_service::ServiceOptions options;
    options.privateKeyFile = keys / "service-key.pem";
    LocalBuildService encrypting(options);

    // Built directly and not by make(), which would hand over the certificate file of the
    // fixture's own service. The callback is null here, and the build still has to reach state 3.
    auto build =
        std::make_unique<CloudDesignImplementer>(std::make_shared<const ProjectSpec>(spec), nullptr, encrypting.url(),
                                                 LocalBuildService::token, "", encrypting.caFile());
    build->enableUploadEncryption();
    build->start();
    ostrel_test::takeAnswer(*build);
    ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
    std::vector<std::string> archives = uploadArchives();
    ASSERT_EQ(archives.size(), 1u);
    std::string sent;
    for (const auto& request : encrypting->requests()) {
        if (request.path == "/put_request.php" && !request.parts.empty()) {
            sent = request.parts[0].content;
        }
    }
    // The encrypted copy lies beside the archive under the same name with "_encrypted" added, and
    // what was sent has to equal it byte for byte.
    EXPECT_EQ(sent, ostrel_test::readFile(project / "tmp" / (archives[0] + "_encrypted")));
    // A zip archive begins with the letters "PK", so this would catch an upload sent in the clear.
    EXPECT_NE(sent.substr(0, 2), "PK");
    encrypting.advance(30s);
    EXPECT_EQ(consumeFresh(*build).state, 3);
    build.reset();

    // A key in the working folder is never picked up.
    fs::remove(fs::path(configFolder) / "_pub.pem");
    fs::path savedWorkingFolder = fs::current_path();
    // A valid key under the very file name the studio looks for, so that only its place can be the
    // reason it is not used.
    writeRsaKeyPair(keys / "other-key.pem", keys / "_pub.pem");
    fs::current_path(keys.path());
    build =
        std::make_unique<CloudDesignImplementer>(std::make_shared<const ProjectSpec>(spec), nullptr, encrypting.url(),
                                                 LocalBuildService::token, "", encrypting.caFile());
    build->enableUploadEncryption();
    build->start();
    ostrel_test::takeAnswer(*build);
    // The working folder belongs to the whole process, so it is put back before the checks. The
    // answer is taken before that, so the entire start runs with the other key within reach.
    fs::current_path(savedWorkingFolder);
    EXPECT_EQ(build->getStatus().state, 6);
    EXPECT_EQ(build->getStatus().message, "Error starting encryption");
}

TEST_F(CloudDesignImplementerTest, TheNetlistNamesComponentsAndTheirPinsOnTheNets) {
    // A Verilog block with only the simulator's own ports: no pins to connect, its source travels with it.
    const std::string source = "module top(input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, "
                               "input reset);\nendmodule\n";
    ostrel_test::writeFile(project / "blocks" / "top.v", source);
    DesignItem block = circuit_fixture::item("Block", "B1", 100, 100);
    block.attributes["FileName"] = "blocks/top.v";
    circuit_fixture::add(changeable(spec, "main"), block);
    auto build = make();
    // Called directly, without start(): it writes tmp/netlist/netlist.yml from the spec alone, and
    // no service takes part.
    build->generateNetlist();
    YAML::Node netlist = YAML::LoadFile((project / "tmp" / "netlist" / "netlist.yml").string());

    YAML::Node resistor = netlist["components"]["R1"];
    ASSERT_TRUE(resistor.IsMap());
    EXPECT_EQ(resistor["type"].as<std::string>(), "Resistor");
    // The component's name is the key it is stored under, so it is not repeated among its
    // attributes.
    EXPECT_FALSE(resistor["attributes"]["Name"].IsDefined());
    ASSERT_EQ(resistor["pins"].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(resistor["pins"][i]["number"].as<int>(), i);
        EXPECT_EQ(resistor["pins"][i]["owner_name"].as<std::string>(), "R1");
    }
    // Gathers the pin numbers over all nets. Each pin found has to belong to R1: the grounds G1
    // and G2 and the block without pins do not appear as owners, while both ends of the resistor
    // have to be on a net.
    std::set<int> pinsOnNets;
    for (const auto& net : netlist["nets"]) {
        for (const auto& pin : net.second) {
            EXPECT_EQ(pin["owner_name"].as<std::string>(), "R1");
            pinsOnNets.insert(pin["number"].as<int>());
        }
    }
    EXPECT_EQ(pinsOnNets, (std::set<int>{0, 1}));

    YAML::Node verilog = netlist["components"]["B1"];
    ASSERT_TRUE(verilog.IsMap());
    EXPECT_EQ(verilog["type"].as<std::string>(), "Block");
    // The text of the file is added as an attribute of its own. FileName stays as the user gave
    // it, relative to the project folder.
    EXPECT_EQ(verilog["attributes"]["Content"].as<std::string>(), source);
    EXPECT_EQ(verilog["attributes"]["FileName"].as<std::string>(), "blocks/top.v");
    EXPECT_FALSE(verilog["attributes"]["Name"].IsDefined());

    changeable(spec, "main").items.erase("G1");
    build = make();
    // The inner handler checks the text and throws again, because EXPECT_THROW checks only the
    // type and would fail if nothing came out. A direct call throws, whereas start() turns a
    // circuit that fails its checks into a status.
    EXPECT_THROW(
        {
            try {
                build->generateNetlist();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Incorrect circuit.");
                throw;
            }
        },
        std::runtime_error);
}
