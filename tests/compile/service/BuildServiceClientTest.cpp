/*
 * Drives the build service client against a real local HTTPS service and checks both sides of each
 * exchange: what the client returned or threw, and which request the service recorded. A typical
 * test submits the sample archive, moves the service's clock forward with advance instead of
 * sleeping, and polls for the status. Faults, missing replies and refusals are switched on in the
 * service and stay on until they are set again, so their order within a test matters. Later tests
 * cover the text shown to the user, certificate and address checks, the cap on reply size, and the
 * settings read from the environment.
 */
#include "compile/service/BuildServiceClient.h"

#include "DesignBuilder.h"
#include "compile/HostileBuildService.h"
#include "core/Logger.h"
#include "platform/DeviceImage.h"
#include "support/LocalBuildService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <sstream>

using build_service::Fault;
using build_service::RequestKind;
using ostrel_test::LocalBuildService;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own service,
// an empty request record and a fresh upload. Nothing a test sets on the service carries over to
// the next.
class BuildServiceClientTest : public testing::Test {
protected:
    // The archive is written anew before each test, which is why a test may overwrite it with
    // other content.
    void SetUp() override { ostrel_test::writeFile(upload, ostrel_test::sampleUpload()); }

    // The CA file is what lets the client accept the local service's certificate; without it the
    // requests end in no reply. Only the token varies, so a refusal seen with another token comes
    // from that token.
    CloudClient client(const std::string& token = LocalBuildService::token) {
        return CloudClient(service.url(), token, service.caFile());
    }

    // Declared before upload because members are initialised in declaration order and the path of
    // upload is built from this directory.
    ostrel_test::TempDir files;
    std::filesystem::path upload = files / "3f2a.zip";
    LocalBuildService service;
};

// regex_match has to cover the whole text, so 31 or 33 digits, capital letters or anything around
// the digits fail.
bool isRequestId(const std::string& id) {
    return std::regex_match(id, std::regex("[0-9a-f]{32}"));
}

} // namespace

TEST_F(BuildServiceClientTest, TokenCheckSendsTheTokenAndTellsAcceptedRefusedAndNoReplyApart) {
    CloudClient accepted = client();
    EXPECT_EQ(accepted.checkToken(), CloudClient::TokenCheck::Accepted);
    EXPECT_TRUE(accepted.checkID());

    CloudClient refused = client("wrong-token");
    EXPECT_EQ(refused.checkToken(), CloudClient::TokenCheck::Refused);
    EXPECT_FALSE(refused.checkID());

    // Two clients made two calls each, one request per call, hence four. Index 0 is the first
    // client's first check and index 2 the second client's. The size is asserted first because the
    // indexing below depends on it.
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, std::string("/check_id.php?id=") + LocalBuildService::token);
    EXPECT_EQ(requests[2].target, "/check_id.php?id=wrong-token");

    // The client with the right token is used again, so the changed outcome can only come from the
    // missing reply. checkID folds refused and no reply into the same false; checkToken is what
    // keeps them apart.
    service->setNoAnswer({RequestKind::Check});
    testing::internal::CaptureStderr();
    EXPECT_EQ(accepted.checkToken(), CloudClient::TokenCheck::NoReply);
    EXPECT_FALSE(accepted.checkID());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), StartsWith("Request failed: "));
}

// The service knows a token with a space in it, so acceptance shows that the encoded form decodes
// back to the same token. The recorded target pins the encoding itself: the space travels as %20,
// not as a plus sign.
TEST_F(BuildServiceClientTest, TheTokenGoesThroughTheLibrarysUrlEncodingAsItStands) {
    build_service::ServiceOptions options;
    options.tokens = {"tok en"};
    LocalBuildService spaced(options);
    CloudClient c(spaced.url(), "tok en", spaced.caFile());
    EXPECT_EQ(c.checkToken(), CloudClient::TokenCheck::Accepted);
    EXPECT_EQ(spaced->requests().at(0).target, "/check_id.php?id=tok%20en");
}

TEST_F(BuildServiceClientTest, SubmissionPollAndResultFollowTheProtocolInBothBuildModes) {
    struct Case {
        std::string mode;
        std::string requestType;
        std::string buildMode;
    };
    // An empty mode is sent as the plain IMPLEMENT type and comes back in interface.yml as
    // DEFAULT. A named mode is appended to the request type and comes back under its own name.
    for (const Case& c : {Case{"", "IMPLEMENT", "DEFAULT"},
                          Case{"HIGH_PERFORMANCE", "IMPLEMENT_HIGH_PERFORMANCE", "HIGH_PERFORMANCE"}}) {
        SCOPED_TRACE(c.requestType);
        CloudClient cloud = client();
        // Both passes share one service, so in the second pass the record already holds the first
        // pass's requests. The count taken here is the index of the submission that follows.
        std::size_t before = service->requests().size();
        std::string id = cloud.requestImplementation(upload.string(), c.mode);
        ASSERT_TRUE(isRequestId(id)) << id;

        auto submitted = service->requests().at(before);
        EXPECT_EQ(submitted.method, "POST");
        EXPECT_EQ(submitted.target, std::string("/put_request.php?id=") + LocalBuildService::token + "&req_id=" + id +
                                        "&req_type=" + c.requestType + "&proto=1.0");
        // The boundary differs from one request to the next, so only the part before it is
        // compared.
        EXPECT_THAT(submitted.contentType, StartsWith("multipart/form-data; boundary="));
        ASSERT_EQ(submitted.parts.size(), 1u);
        EXPECT_EQ(submitted.parts[0].name, "in_file");
        EXPECT_EQ(submitted.parts[0].filename, "file_name");
        EXPECT_EQ(submitted.parts[0].contentType, "application/octet-stream");
        EXPECT_EQ(submitted.parts[0].content, ostrel_test::readFile(upload));

        // Queued, then rising percentages, then done.
        auto [queued, nothing] = cloud.updateRequestStatus(id);
        EXPECT_EQ(queued, "NEW");
        EXPECT_EQ(nothing, "");
        auto poll = service->requests().back();
        EXPECT_EQ(poll.method, "POST");
        EXPECT_EQ(poll.target,
                  std::string("/get_result.php?id=") + LocalBuildService::token + "&req_id=" + id + "&proto=1.0");
        EXPECT_EQ(poll.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(poll.body, "");

        // Starting below zero lets the first percentage be 0 and still count as rising.
        int last = -1;
        // The service's clock stands at 1000, 3500, 6000 and 8500 ms at these four polls, and the
        // build is still running at each. The step after the loop brings it to 11000 ms, where the
        // build is done. A status that is not a number makes stoi throw and so fails the test.
        for (int step = 0; step < 4; ++step) {
            service.advance(std::chrono::milliseconds(step == 0 ? 1000 : 2500));
            auto [status, payload] = cloud.updateRequestStatus(id);
            int percent = std::stoi(status);
            EXPECT_GT(percent, last);
            EXPECT_LT(percent, 100);
            EXPECT_EQ(payload, "");
            last = percent;
        }
        service.advance(std::chrono::milliseconds(2500));
        auto [done, archive] = cloud.updateRequestStatus(id);
        ASSERT_EQ(done, "DONE");
        auto entries = build_service::ZipArchive::read(archive);
        // Asserted before the lookups below, because operator[] on the map would quietly insert an
        // empty entry for a missing name.
        ASSERT_EQ(entries.count("Ostrel.bin"), 1u);
        ASSERT_EQ(entries.count("interface.yml"), 1u);
        const std::string& image = entries["Ostrel.bin"];
        // The decoder wants unsigned bytes while the archive entry is a string of char, hence the
        // cast. The span only points into the entry, so entries has to stay alive while it is
        // decoded.
        ostrel::DeviceImage decoded =
            ostrel::DeviceImage::decode(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
        EXPECT_TRUE(decoded.controlAddress(ostrel::ControlRole::GlobalControl).has_value());
        EXPECT_THAT(entries["interface.yml"], HasSubstr("build_mode: " + c.buildMode));
        EXPECT_THAT(entries["interface.yml"], HasSubstr("name: R1.Resistance"));
    }
}

// The cancel goes to the same script as a submission, told apart by its request type, and carries
// no body.
TEST_F(BuildServiceClientTest, CancellationUsesItsOwnTargetAndEndsTheBuild) {
    CloudClient cloud = client();
    std::string id = cloud.requestImplementation(upload.string(), "");
    // After 2000 ms the build is neither queued nor done, so the cancel meets a running build.
    service.advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(cloud.cancelImplementation(id));
    auto cancel = service->requests().back();
    EXPECT_EQ(cancel.method, "POST");
    EXPECT_EQ(cancel.target, std::string("/put_request.php?id=") + LocalBuildService::token + "&req_id=" + id +
                                 "&req_type=CANCEL&proto=1.0");
    EXPECT_EQ(cancel.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(cancel.body, "");

    // An uncancelled build is done after 11000 ms, as the protocol test shows. Waiting 60000 ms
    // therefore proves that the cancelled build did not simply go on to DONE.
    service.advance(std::chrono::milliseconds(60000));
    EXPECT_EQ(cloud.updateRequestStatus(id).first, "CANCELLED");
}

// The client does not judge what it hands on: an empty or damaged archive still arrives as DONE
// with its bytes as sent. Whoever receives the payload has to check it.
TEST_F(BuildServiceClientTest, ProvokedOutcomesReachTheCallerAsTheyCome) {
    struct Case {
        Fault fault;
        std::string status;
        std::function<void(const std::string&)> checkPayload;
    };
    const std::vector<Case> cases{
        {Fault::Fail, "ERROR", [](const std::string&) {}},
        {Fault::EmptyResult, "DONE", [](const std::string& payload) { EXPECT_EQ(payload, ""); }},
        {Fault::DamagedResult, "DONE",
         [](const std::string& payload) {
             // Checked first so that a damaged result is told apart from the empty one in the case
             // before.
             EXPECT_FALSE(payload.empty());
             EXPECT_THROW(build_service::ZipArchive::read(payload), build_service::ArchiveError);
         }},
        {Fault::NoImage, "DONE",
         [](const std::string& payload) {
             // This archive is sound and can be read; only the image is missing from it. A reader
             // that checks no more than the archive's format would accept it.
             auto entries = build_service::ZipArchive::read(payload);
             EXPECT_EQ(entries.count("Ostrel.bin"), 0u);
             EXPECT_EQ(entries.count("interface.yml"), 1u);
         }},
    };
    CloudClient cloud = client();
    for (const Case& c : cases) {
        // Set before the submission, so that the build submitted next is the one it affects.
        service->setFault(c.fault);
        std::string id = cloud.requestImplementation(upload.string(), "");
        service.advance(std::chrono::milliseconds(60000));
        auto [status, payload] = cloud.updateRequestStatus(id);
        EXPECT_EQ(status, c.status);
        c.checkPayload(payload);
    }
}

// The client sends the archive without looking into it, so the submission gets its identifier as
// usual. The problem only shows in the status of a later poll.
TEST_F(BuildServiceClientTest, AnUploadWithoutANetlistFailsTheBuildNotTheSubmission) {
    ostrel_test::writeFile(upload, build_service::ZipArchive::write({{"other.txt", "x"}}));
    CloudClient cloud = client();
    std::string id = cloud.requestImplementation(upload.string(), "");
    service.advance(std::chrono::milliseconds(60000));
    EXPECT_EQ(cloud.updateRequestStatus(id).first, "ERROR");
}

TEST_F(BuildServiceClientTest, RequestsWithoutAReplyAreReportedAsSuch) {
    CloudClient cloud = client();
    // Submitted while the service still answers, so that the poll and the cancel below name a
    // build the service knows.
    std::string id = cloud.requestImplementation(upload.string(), "");

    service->setNoAnswer({RequestKind::Submit, RequestKind::Poll, RequestKind::Cancel});
    testing::internal::CaptureStderr();
    EXPECT_THROW(cloud.requestImplementation(upload.string(), ""), CloudClient::NoReplyError);
    CloudClient::StatusReply poll = cloud.pollStatus(id);
    EXPECT_FALSE(poll.replied);
    // updateRequestStatus has no flag for a missing reply and gives two empty texts instead.
    // pollStatus says it outright through replied.
    EXPECT_EQ(cloud.updateRequestStatus(id), std::make_pair(std::string(), std::string()));
    EXPECT_FALSE(cloud.cancelImplementation(id));
    std::string errors = testing::internal::GetCapturedStderr();
    std::istringstream lines(errors);
    int failures = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_THAT(line, StartsWith("Request failed: "));
        ++failures;
    }
    // One line each for the submission, the two polls and the cancel. The loop also checks how
    // each line begins, so a stray extra line fails as well.
    EXPECT_EQ(failures, 4);

    // A service that is gone entirely.
    std::string url = service.url();
    service->stop();
    // The capital-letter error after the prefix sets this case apart from the one above: here no
    // connection is made at all, so even the token check has nothing to talk to.
    CloudClient gone(url, LocalBuildService::token, service.caFile());
    testing::internal::CaptureStderr();
    EXPECT_EQ(gone.checkToken(), CloudClient::TokenCheck::NoReply);
    EXPECT_THROW(gone.requestImplementation(upload.string(), ""), CloudClient::NoReplyError);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Request failed: Connection"));
}

// A submission answered with anything but success queued nothing: it is refused with the status and the service's
// own reason, never taken for a build to poll.
TEST_F(BuildServiceClientTest, ASubmissionAnsweredWithAnErrorStatusIsRefusedWithTheStatusAndTheReason) {
    struct Case {
        int status;
        std::string reason;
        std::string what;
    };
    // The reason is added in quotes only if there is one, so the 503 case ends after the status
    // text. In the 429 case the outer white space goes and the tab becomes a single space, which
    // keeps the message on one line.
    const std::vector<Case> cases{
        {500, "The build farm is down for maintenance until 14:00.",
         "HTTP 500 Internal Server Error: \"The build farm is down for maintenance until 14:00.\""},
        {503, "", "HTTP 503 Service Unavailable"},
        {429, "\r\n  Too many builds\tat once \r\n", "HTTP 429 Too Many Requests: \"Too many builds at once\""},
    };
    CloudClient cloud = client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        service->setSubmitRefusal({c.status, c.reason});
        try {
            cloud.requestImplementation(upload.string(), "");
            // Reached only if nothing was thrown, which would mean that the caller got an
            // identifier for a build that does not exist.
            ADD_FAILURE() << "taken as queued";
        } catch (const CloudClient::SubmissionRefused& refused) {
            EXPECT_EQ(refused.status, c.status);
            EXPECT_EQ(refused.what(), c.what);
        }
    }
    // An empty refusal lifts the previous one. The same client then submits normally, so a refusal
    // leaves nothing behind in it.
    service->setSubmitRefusal({});
    EXPECT_TRUE(isRequestId(cloud.requestImplementation(upload.string(), "")));
}

// What a service writes for people is shown on one line, bounded, and cannot change how the text around it reads.
TEST(ShownServiceTextTest, AServicesTextIsShownAsOneBoundedLineOfCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    // The UTF-8 bytes of U+FFFD, the character that stands in for bytes that cannot be decoded.
    const std::string replacement = "\xEF\xBF\xBD";
    // Several literals are split because a hex escape takes in all hex digits that follow: \x85
    // directly before b would be read as one escape. The control character case gives its length,
    // 10, because the text would otherwise end at its zero byte. Its final \x7f turns into white
    // space and is trimmed. The overlong form yields one replacement for each of its two bytes.
    const std::vector<Case> cases{
        {"plain", "Down for maintenance.", "Down for maintenance."},
        {"lines and tabs", "  first\r\n\tsecond  \n", "first second"},
        {"control characters", std::string("a\0b\x1b[31mc\x7f", 10), "a b [31mc"},
        {"C1 controls",
         "a\xC2\x85"
         "b\xC2\x9B"
         "c",
         "a b c"},
        {"direction changes",
         "abc\xE2\x80\xAE"
         "fed\xE2\x81\xA6x\xE2\x80\x8F",
         "abc fed x"},
        {"line separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c",
         "a b c"},
        {"invalid UTF-8",
         "a\xFF"
         "b\xC3",
         "a" + replacement + "b" + replacement},
        {"an overlong form", "\xC0\xAF", replacement + replacement},
        {"letters of other scripts",
         "Fehler: \xC3\xBC"
         "berlastet",
         "Fehler: \xC3\xBC"
         "berlastet"},
        {"only white space", " \r\n\t ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownServiceText(c.text), c.shown);
    }
    // Bounded, cut between characters and marked.
    EXPECT_EQ(shownServiceText(std::string(1000, 'x')), std::string(300, 'x') + "...");
    // The limit counts bytes: a and b take two, and the next character needs two more, which makes
    // four and exceeds 3. The cut therefore moves back in front of that character rather than
    // splitting it.
    EXPECT_EQ(shownServiceText("ab\xC3\xBC"
                               "cd",
                               3),
              "ab...");
    // A text of exactly the limit is not cut and gets no dots.
    EXPECT_EQ(shownServiceText("abc", 3), "abc");
}

// A poll that got no reply says why, for the user: nothing listens, the service hung up, or it kept silent.
TEST_F(BuildServiceClientTest, APollWithoutAReplySaysWhyNoneCame) {
    CloudClient cloud = client();
    const std::string id = cloud.requestImplementation(upload.string(), "");
    testing::internal::CaptureStderr();

    service->setNoAnswer({RequestKind::Poll});
    CloudClient::StatusReply reply = cloud.pollStatus(id);
    EXPECT_FALSE(reply.replied);
    EXPECT_EQ(reply.noReply, "it closed the connection before it replied");

    // The first fault is cleared before the second is set, so that each reply has a single cause.
    service->setNoAnswer({});
    service->setSilent({RequestKind::Poll});
    reply = cloud.pollStatus(id);
    EXPECT_FALSE(reply.replied);
    EXPECT_EQ(reply.noReply, "it did not reply within 5 s");
    service->setSilent({});
    // The same client gets a reply again once the service answers, and the earlier reason is gone
    // from the new reply.
    reply = cloud.pollStatus(id);
    EXPECT_TRUE(reply.replied);
    EXPECT_EQ(reply.noReply, "");

    service->stop();
    reply = cloud.pollStatus(id);
    EXPECT_FALSE(reply.replied);
    EXPECT_EQ(reply.noReply, "no connection could be made to it");
    testing::internal::GetCapturedStderr();
}

TEST_F(BuildServiceClientTest, ServerCertificatesAreVerifiedWithTheHostName) {
    testing::internal::CaptureStderr();
    // Not trusted without the extra CA.
    CloudClient untrusted(service.url(), LocalBuildService::token, "");
    // The service and the token are the right ones and only the CA file is left out, so the
    // missing trust is what ends this request.
    EXPECT_EQ(untrusted.checkToken(), CloudClient::TokenCheck::NoReply);

    // Trusted issuer, but a certificate for another host name.
    build_service::KeyAndCertificate ca = build_service::Certificates::make({"Other CA", {}, {}, true, 30});
    // Signed by the CA made just above, which the client is told to trust below. That leaves the
    // host name as the only thing that does not match, since the client connects to another name
    // than other.example.
    build_service::KeyAndCertificate elsewhere =
        build_service::Certificates::make({"other.example", {"other.example"}, {}, false, 30}, &ca);
    ostrel_test::writeFile(service.dir / "other-ca.pem", ca.certificatePem);
    ostrel_test::writeFile(service.dir / "other.pem", elsewhere.certificatePem);
    ostrel_test::writeFile(service.dir / "other-key.pem", elsewhere.keyPem);
    build_service::ServiceOptions options;
    options.certificateFile = service.dir / "other.pem";
    options.keyFile = service.dir / "other-key.pem";
    LocalBuildService wrongName(options);
    CloudClient mismatch(wrongName.url(), LocalBuildService::token, (service.dir / "other-ca.pem").string());
    EXPECT_EQ(mismatch.checkToken(), CloudClient::TokenCheck::NoReply);
    // The connection ends during the handshake, before any HTTP request is sent. The token, which
    // is part of the request's target, therefore never reaches a server whose certificate does not
    // fit.
    EXPECT_TRUE(wrongName->requests().empty());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_THAT(errors, HasSubstr("SSLServerVerification"));

    // An unreadable CA file leaves only the system store.
    CloudClient badCa(service.url(), LocalBuildService::token, (service.dir / "missing.pem").string());
    testing::internal::CaptureStderr();
    EXPECT_EQ(badCa.checkToken(), CloudClient::TokenCheck::NoReply);
    testing::internal::GetCapturedStderr();
}

TEST_F(BuildServiceClientTest, OnlyHttpsAddressesAreUsed) {
    // The port is the one the service really listens on, so only the scheme differs from a usable
    // address.
    std::string plain = "http://127.0.0.1:" + std::to_string(service->port());
    CloudClient cloud(plain, LocalBuildService::token, service.caFile());
    testing::internal::CaptureStderr();
    EXPECT_EQ(cloud.checkToken(), CloudClient::TokenCheck::NoReply);
    EXPECT_THROW(cloud.requestImplementation(upload.string(), ""), CloudClient::NoReplyError);
    testing::internal::GetCapturedStderr();
    // Nothing arrived, so the token was not sent in clear text either.
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(BuildServiceClientTest, ATrailingSlashIsDroppedAndOtherAddressesAreRefusedWithTheirReason) {
    const std::string url = service.url();
    const std::string port = std::to_string(service->port());
    // The scheme is compared without regard to case, and a single slash at the end is tolerated.
    for (const std::string& usable : {url + "/", "HTTPS://127.0.0.1:" + port}) {
        SCOPED_TRACE(usable);
        EXPECT_EQ(checkBuildServiceAddress(usable).problem, "");
        CloudClient cloud(usable, LocalBuildService::token, service.caFile());
        EXPECT_EQ(cloud.addressProblem(), "");
        EXPECT_EQ(cloud.checkToken(), CloudClient::TokenCheck::Accepted);
        // With the slash kept, the target would start with two slashes, because each target brings
        // its own.
        EXPECT_EQ(service->requests().back().target, std::string("/check_id.php?id=") + LocalBuildService::token);
    }
    EXPECT_EQ(checkBuildServiceAddress(url + "/").url, url);
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    EXPECT_EQ(checkBuildServiceAddress("https://[::1]:48443").url, "https://[::1]:48443");
    EXPECT_EQ(checkBuildServiceAddress("https://build.example").url, "https://build.example");

    struct Case {
        std::string address;
        std::string problem;
    };
    // Only one trailing slash is dropped, so two of them count as a path. The port has to be a
    // number within range: 99999 is above 65535, and an empty port or 4x is no number. A user name
    // is refused even though URLs allow one.
    const std::vector<Case> cases{
        {url + "/api", "has a path, query or fragment after the host"},
        {url + "//", "has a path, query or fragment after the host"},
        {url + "?x=1", "has a path, query or fragment after the host"},
        {url + "#top", "has a path, query or fragment after the host"},
        {"http://127.0.0.1:" + port, "does not start with https://"},
        {"ftp://127.0.0.1:" + port, "does not start with https://"},
        {"127.0.0.1:" + port, "does not start with https://"},
        {"https://", "has no host"},
        {"https://:" + port, "has no host"},
        {"https://[]:" + port, "has no valid host"},
        {"https://127.0.0.1:99999", "has an invalid port"},
        {"https://127.0.0.1:", "has an invalid port"},
        {"https://127.0.0.1:4x", "has an invalid port"},
        {"https://user@127.0.0.1:" + port, "holds a user name"},
        {" " + url, "holds a space or a control character"},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        BuildServiceAddress checked = checkBuildServiceAddress(c.address);
        EXPECT_EQ(checked.url, "");
        EXPECT_THAT(checked.problem, StartsWith("The build service address \"" + c.address + "\" " + c.problem));
        // A client can be constructed with an unusable address. It keeps the problem for the
        // caller to show, and its requests end as no reply.
        CloudClient cloud(c.address, LocalBuildService::token, service.caFile());
        EXPECT_EQ(cloud.addressProblem(), checked.problem);
        EXPECT_EQ(cloud.checkToken(), CloudClient::TokenCheck::NoReply);
    }
    testing::internal::GetCapturedStderr();
    // The two requests are the token checks of the two usable addresses at the top; none of the
    // refused addresses led to a request.
    EXPECT_EQ(service->requests().size(), 2u);
}

TEST_F(BuildServiceClientTest, AFileThatCannotBeReadIsReportedAndNothingIsSent) {
    CloudClient cloud = client();
    const std::string missing = (service.dir / "absent.zip").string();
    // A pipe in the archive's place is refused at once instead of waiting for a writer that never comes.
    const std::string pipe = (service.dir / "pipe.zip").string();
    // Asserted, because without the pipe the second path would just be another missing file and
    // the case would prove nothing new.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {missing, pipe}) {
        SCOPED_TRACE(path);
        try {
            cloud.requestImplementation(path, "");
            ADD_FAILURE() << "no exception";
        } catch (const CloudClient::NoReplyError&) {
            ADD_FAILURE() << "wrong exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Could not open file: " + path);
        }
    }
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(BuildServiceClientTest, ReadFileKeepsEveryByte) {
    // The length is given because the text holds a zero byte. The other bytes are ones that text
    // handling tends to alter or stop at: the >> that separates status from payload in a reply, a
    // byte that is not valid UTF-8, and a final newline.
    std::string bytes("a\0b>>\xff\n", 7);
    ostrel_test::writeFile(upload, bytes);
    EXPECT_EQ(CloudClient::readFile(upload.string()), bytes);
}

TEST_F(BuildServiceClientTest, AReplyIsTakenInOnlyUpToTheCapHoweverItArrives) {
    const std::string refusal = "The build service's reply is larger than 21 MiB and was refused.";
    // The cap is what ends these replies, not the wait for their next bytes: on a busy machine the service's thread may
    // write nothing for longer than a real service is given.
    constexpr int kBusyMachineSeconds = 120;
    // No build was submitted under this identifier; the reply to the poll comes from the case's
    // own function.
    const std::string id = CloudClient::generateRequestID();
    // Every body is made before the client asks for it (see replyWithPrepared).
    const auto overTheCap =
        std::make_shared<const std::string>("DONE>>" + std::string(CloudClient::maxReplySize - 5, 'x'));
    const auto bomb = std::make_shared<const std::string>(
        ostrel_test::gzipOfZeros(std::size_t{1024} * 1024 * 1024 / 258)); // 1 GiB from 6.7 MB
    // The bodies are shared by pointer, so the reply functions hold them without copying megabytes
    // and keep them alive as long as they may be called.
    const auto chunk = std::make_shared<const std::string>(1024 * 1024, 'c');
    const auto atTheCapBody =
        std::make_shared<const std::string>("DONE>>" + std::string(CloudClient::maxReplySize - 6, 'x'));
    struct Case {
        const char* what;
        ostrel_test::HostileBuildService::PollReply reply;
    };
    const std::vector<Case> cases{
        {"a plain body one byte over the cap",
         [overTheCap](httplib::Response& response) { ostrel_test::replyWithPrepared(response, overTheCap); }},
        {"a gzip body inflating far beyond it",
         [bomb](httplib::Response& response) { ostrel_test::replyWithPrepared(response, bomb, "gzip"); }},
        {"an endless chunked body",
         [chunk](httplib::Response& response) {
             // The provider never marks the body as finished, so it goes on for as long as the
             // client reads. It ends once a write fails because the client has dropped the
             // connection.
             response.set_chunked_content_provider(
                 "application/octet-stream",
                 [chunk](std::size_t, httplib::DataSink& sink) { return sink.write(chunk->data(), chunk->size()); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostrel_test::HostileBuildService hostile(service, c.reply);
        CloudClient cloud(hostile.url(), LocalBuildService::token, service.caFile());
        cloud.setReadTimeout(kBusyMachineSeconds);
        testing::internal::CaptureStderr();
        CloudClient::StatusReply reply = cloud.pollStatus(id);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Request failed: the reply is larger than"));
        // The plain body starts with a complete DONE>>, yet no status or payload is handed on: a
        // reply over the cap is discarded as a whole. The refusal text sets it apart from a
        // service that did not answer.
        EXPECT_FALSE(reply.replied);
        EXPECT_EQ(reply.status, "");
        EXPECT_EQ(reply.payload, "");
        EXPECT_EQ(reply.refusal, refusal);
    }

    // A body of exactly the cap is taken in whole.
    ostrel_test::HostileBuildService atTheCap(service, [atTheCapBody](httplib::Response& response) {
        ostrel_test::replyWithPrepared(response, atTheCapBody);
    });
    CloudClient cloud(atTheCap.url(), LocalBuildService::token, service.caFile());
    cloud.setReadTimeout(kBusyMachineSeconds);
    CloudClient::StatusReply reply = cloud.pollStatus(id);
    EXPECT_TRUE(reply.replied);
    EXPECT_EQ(reply.status, "DONE");
    // The status and its separator take 6 bytes, so a body of exactly the cap leaves the cap minus
    // 6 for the payload. With 5 in place of 6, as in the first case above, the body is one byte
    // too long.
    EXPECT_EQ(reply.payload.size(), CloudClient::maxReplySize - 6);
    EXPECT_EQ(reply.refusal, "");
}

TEST_F(BuildServiceClientTest, RequestIdentifiersAreFreshHexadecimalTexts) {
    std::string first = CloudClient::generateRequestID();
    std::string second = CloudClient::generateRequestID();
    EXPECT_TRUE(isRequestId(first)) << first;
    EXPECT_TRUE(isRequestId(second)) << second;
    EXPECT_NE(first, second);
}

TEST_F(BuildServiceClientTest, TheTokenNeverReachesTheLogOrTheErrorStream) {
    std::ostringstream logged;
    // The logger is shared by the whole program, so its threshold is kept here and put back below.
    // Its output is reset as well, because logged ends with this test.
    const int threshold = ostrel::log.threshold();
    ostrel::log.setThreshold(ostrel::DEBUG);
    ostrel::log.setOutput(&logged);
    testing::internal::CaptureStderr();
    CloudClient cloud = client();
    cloud.checkToken();
    std::string id = cloud.requestImplementation(upload.string(), "");
    // Long enough for the build to finish, so that the poll brings back a DONE reply with its
    // archive. Otherwise the check that DONE is not logged would prove little.
    service.advance(std::chrono::milliseconds(60000));
    cloud.updateRequestStatus(id);
    cloud.cancelImplementation(id);
    // Provokes a failed request whose target holds the token, so that the error stream is checked
    // with a real message in it.
    service->setNoAnswer({RequestKind::Check});
    cloud.checkToken();
    std::string errors = testing::internal::GetCapturedStderr();
    ostrel::log.setOutput(nullptr);
    ostrel::log.setThreshold(threshold);
    // Shows that the log did capture the requests; the checks for absent texts below would also
    // pass on an empty log.
    EXPECT_THAT(logged.str(), HasSubstr("Response code: 200"));
    // Bodies are logged by their size only: the result archive never reaches the log.
    EXPECT_THAT(logged.str(), HasSubstr("Response body: 2 bytes"));
    EXPECT_THAT(logged.str(), testing::Not(HasSubstr("DONE")));
    EXPECT_THAT(logged.str(), testing::Not(HasSubstr(LocalBuildService::token)));
    EXPECT_THAT(errors, testing::Not(HasSubstr(LocalBuildService::token)));
}

TEST_F(BuildServiceClientTest, UseIdReplacesTheToken) {
    CloudClient cloud = client("wrong-token");
    EXPECT_FALSE(cloud.checkID());
    // The same client object is used on, so the new token has to apply to requests made after this
    // call.
    cloud.useID(LocalBuildService::token);
    EXPECT_TRUE(cloud.checkID());
}

TEST(BuildServiceSettingsTest, UrlAndCaFileComeFromTheEnvironment) {
    // Cleared first, since the environment the tests run in may have these set.
    unsetenv("OSTREL_BUILD_SERVICE_URL");
    unsetenv("OSTREL_BUILD_SERVICE_CA");
    EXPECT_EQ(buildServiceUrl(), defaultBuildServiceUrl);
    EXPECT_EQ(buildServiceCaFile(), "");
    setenv("OSTREL_BUILD_SERVICE_URL", "https://127.0.0.1:9", 1);
    setenv("OSTREL_BUILD_SERVICE_CA", "/tmp/ca.pem", 1);
    // The same functions gave the defaults a moment ago, so the environment is read at each call
    // and not kept from the first one.
    EXPECT_EQ(buildServiceUrl(), "https://127.0.0.1:9");
    EXPECT_EQ(buildServiceCaFile(), "/tmp/ca.pem");
    // A service chosen in the settings comes first.
    EXPECT_EQ(buildServiceUrl(""), "https://127.0.0.1:9");
    EXPECT_EQ(buildServiceUrl("https://builds.example"), "https://builds.example");
    // The environment belongs to the whole process, so values left here would reach the tests that
    // run after this one.
    unsetenv("OSTREL_BUILD_SERVICE_URL");
    unsetenv("OSTREL_BUILD_SERVICE_CA");
}

TEST(BuildServiceSettingsTest, ThePatienceWithASilentServiceComesFromTheEnvironmentInWholeSeconds) {
    struct Case {
        const char* text;
        std::chrono::seconds patience;
    };
    // The accepted range is 1 to 604800 seconds, which is seven days, and both ends are tried
    // along with the values just outside. Anything else gives the default rather than the nearest
    // allowed value: 2.5 does not become 2, and 604801 does not become 604800. The last case does
    // not fit in 32 bits.
    const std::vector<Case> cases{
        {"30", std::chrono::seconds(30)},
        {"1", std::chrono::seconds(1)},
        {"604800", std::chrono::seconds(604800)},
        {"0", defaultBuildServicePatience},
        {"604801", defaultBuildServicePatience},
        {"-5", defaultBuildServicePatience},
        {"2.5", defaultBuildServicePatience},
        {"ten", defaultBuildServicePatience},
        {"99999999999", defaultBuildServicePatience},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setenv("OSTREL_BUILD_SERVICE_PATIENCE", c.text, 1);
        EXPECT_EQ(buildServicePatience(), c.patience);
    }
    unsetenv("OSTREL_BUILD_SERVICE_PATIENCE");
    EXPECT_EQ(buildServicePatience(), defaultBuildServicePatience);
    // The cases above compare with the constant itself and would pass whatever its value; this
    // line pins it.
    EXPECT_EQ(defaultBuildServicePatience, std::chrono::minutes(10));
}
