/*
 * Tests the build service through real requests, and its loopback check, certificate maker and
 * command-line parser through direct calls. The service tests start a LocalBuildService of their
 * own, send requests with a raw httplib client and compare status codes and bodies, while calls
 * through the service pointer change timing, refusals and silence as it runs. Requests to one
 * service share its state, so their order matters: an identifier is unknown until a submission is
 * accepted, and recorded requests add up within a bounded window. Where a request must stay open
 * while the test goes on, it runs on its own thread with its own client.
 */
#include "BuildService.h"
#include "CommandLine.h"

#include "support/LocalBuildService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

using build_service::BuildService;
using build_service::CommandLine;
using build_service::Fault;
using build_service::RequestKind;
using build_service::UsageError;
using ostrel_test::LocalBuildService;

namespace {

// A plain client that sends whatever a test wants, trusting the test CA.
httplib::Client rawClient(LocalBuildService& service) {
    // Verification stays on, so a connection works only when the service's certificate is vouched
    // for by caFile(). A failed handshake shows up as a Result without a response, not as an HTTP
    // status.
    httplib::Client client(service.url());
    client.enable_server_certificate_verification(true);
    client.set_ca_cert_path(service.caFile());
    return client;
}

// `rest` is appended as it stands, without escaping, so it must be empty or begin with an
// ampersand. For example, /get_result.php with token T and &proto=1.0 gives
// /get_result.php?id=T&proto=1.0.
std::string target(const std::string& path, const std::string& token, const std::string& rest) {
    return path + "?id=" + token + rest;
}

} // namespace

// The cases run from top to bottom against one service and mostly share one identifier. The
// refusals ahead of the first submission must leave that identifier unbooked, or the submission
// would get 409 in place of 200, and the case after it relies on the identifier being taken.
// Moving a case can therefore change the answer it gets.
TEST(BuildServiceTest, RequestsOutsideTheProtocolAreRefused) {
    LocalBuildService service;
    httplib::Client client = rawClient(service);
    const std::string token = LocalBuildService::token;
    const std::string id = "0123456789abcdef0123456789abcdef";
    // The four values of an item are the field name, the content, the file name and the content
    // type, in that order. The service looks for the field named in_file.
    httplib::MultipartFormDataItems upload{{"in_file", ostrel_test::sampleUpload(), "file_name", "x"}};
    // The request is held as a function so that it is sent when the loop reaches its case, not
    // while the table is being built. The lambdas capture the client, token, identifier and upload
    // by reference, which works because all four are declared before the table and outlive it.
    struct Case {
        const char* what;
        std::function<httplib::Result()> send;
        int status;
        std::string body;
    };
    const std::vector<Case> cases{
        {"wrong token on submit",
         [&] {
             // Apart from the token this is the same request as the accepted submission below, so
             // the 403 points to the token check. The next cases likewise spoil one part each.
             return client.Post(target("/put_request.php", "x", "&req_id=" + id + "&req_type=IMPLEMENT&proto=1.0"),
                                upload);
         },
         403, "Invalid token"},
        {"wrong protocol",
         [&] {
             return client.Post(target("/put_request.php", token, "&req_id=" + id + "&req_type=IMPLEMENT&proto=2.0"),
                                upload);
         },
         400, "Unsupported protocol version"},
        {"bad identifier",
         [&] {
             return client.Post(target("/put_request.php", token, "&req_id=XYZ&req_type=IMPLEMENT&proto=1.0"), upload);
         },
         400, "Bad request identifier"},
        {"unknown type",
         [&] {
             return client.Post(target("/put_request.php", token, "&req_id=" + id + "&req_type=FAST&proto=1.0"),
                                upload);
         },
         400, "Unknown request type"},
        {"no file",
         [&] {
             // The query is the one that is accepted later; what is lacking is the multipart body,
             // so the refusal comes from the missing upload.
             return client.Post(target("/put_request.php", token, "&req_id=" + id + "&req_type=IMPLEMENT&proto=1.0"),
                                "", "application/x-www-form-urlencoded");
         },
         400, "No in_file in the submission"},
        {"unknown poll",
         [&] {
             // Submissions with this identifier have been sent by now, but they were refused, so a
             // poll for it must still find nothing.
             return client.Post(target("/get_result.php", token, "&req_id=" + id + "&proto=1.0"), "",
                                "application/x-www-form-urlencoded");
         },
         404, "UNKNOWN>>"},
        {"first submission",
         [&] {
             return client.Post(target("/put_request.php", token, "&req_id=" + id + "&req_type=IMPLEMENT&proto=1.0"),
                                upload);
         },
         200, "OK"},
        {"identifier used twice",
         [&] {
             return client.Post(target("/put_request.php", token, "&req_id=" + id + "&req_type=IMPLEMENT&proto=1.0"),
                                upload);
         },
         409, "Request identifier already used"},
        {"unknown cancel",
         [&] {
             // A cancel uses the submission path with its own req_type and carries no file. Its
             // identifier is well formed but was never submitted, and the reply is a bare UNKNOWN,
             // without the >> that ends the word in a poll's reply.
             return client.Post(target("/put_request.php", token,
                                       "&req_id=ffffffffffffffffffffffffffffffff&req_type=CANCEL&proto=1.0"),
                                "", "application/x-www-form-urlencoded");
         },
         404, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Result result = c.send();
        // A Result is false when no response came back, and its status and body must not be read
        // then, so the test stops here instead of going on.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->body, c.body);
    }
}

// A test can make the service answer the token check with a status and a reason, as a failing service does, whatever
// the token; cleared, it checks tokens again.
TEST(BuildServiceTest, TokenChecksCanBeAnsweredWithAStatusAndAReasonWhateverTheToken) {
    LocalBuildService service;
    httplib::Client client = rawClient(service);
    service->setCheckRefusal({503, "The token store is being rebuilt."});
    // Both elements are spelled as std::string so that the braced list has a single element type.
    // The good token shows that the refusal overrides a check that would pass, the bad one that it
    // replaces the usual 403.
    for (const std::string& token : {std::string(LocalBuildService::token), std::string("wrong-token")}) {
        SCOPED_TRACE(token);
        httplib::Result answered = client.Get(target("/check_id.php", token, ""));
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->status, 503);
        EXPECT_EQ(answered->body, "The token store is being rebuilt.");
    }
    // An empty refusal restores the normal check. Both outcomes are tried afterwards, since a
    // service that accepted or refused all tokens would satisfy one of them.
    service->setCheckRefusal({});
    EXPECT_EQ(client.Get(target("/check_id.php", LocalBuildService::token, ""))->body, "OK");
    EXPECT_EQ(client.Get(target("/check_id.php", "wrong-token", ""))->status, 403);
}

// A test can make the service refuse submissions with a status and a reason, and stop answering a kind of request:
// what the studio meets when a service fails or hangs.
TEST(BuildServiceTest, SubmissionsCanBeRefusedWithAReasonAndRequestsLeftUnanswered) {
    using namespace std::chrono_literals;
    LocalBuildService service;
    httplib::Client client = rawClient(service);
    const std::string token = LocalBuildService::token;
    const std::string id = "0123456789abcdef0123456789abcdef";
    httplib::MultipartFormDataItems upload{{"in_file", ostrel_test::sampleUpload(), "file_name", "x"}};
    const std::string submission = target("/put_request.php", token, "&req_id=" + id + "&req_type=IMPLEMENT&proto=1.0");
    const std::string poll = target("/get_result.php", token, "&req_id=" + id + "&proto=1.0");

    // Refused, and nothing booked: the identifier stays unknown.
    service->setSubmitRefusal({500, "The build farm is down for maintenance."});
    httplib::Result refused = client.Post(submission, upload);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(refused->body, "The build farm is down for maintenance.");
    // This poll is recorded as the first request to /get_result.php, which is why the wait for the
    // silent poll further down asks for two.
    EXPECT_EQ(client.Post(poll, "", "application/x-www-form-urlencoded")->status, 404);
    service->setSubmitRefusal({});
    // The same identifier is accepted now, which a refusal that had booked it would have prevented
    // with a 409. The build made here is also the one the later polls ask about.
    ASSERT_EQ(client.Post(submission, upload)->status, 200);

    // Waits until the service has taken in `count` requests to the path.
    const auto received = [&service](const std::string& path, int count) {
        // The deadline turns a request that never arrives into a false return after 30 seconds, so
        // the test fails with a message instead of looping for ever.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            // The count starts from zero in each round because requests() returns the whole
            // recorded list, not just what is new since the last look.
            int seen = 0;
            for (const auto& request : service->requests()) {
                seen += request.path == path ? 1 : 0;
            }
            if (seen >= count || std::chrono::steady_clock::now() > deadline) {
                return seen >= count;
            }
            std::this_thread::sleep_for(2ms);
        }
    };
    // Sends a request with a long wait for its reply; gives the reply's body, or nothing when none came.
    const auto patiently = [&service](std::function<httplib::Result(httplib::Client&)> send) {
        // The async policy forces a separate thread; without it the call might be deferred and
        // sent only when the future is read. `send` is copied because it is a parameter that ends
        // with this call, while the service outlives the thread.
        return std::async(std::launch::async, [&service, send] {
            httplib::Client patient = rawClient(service);
            // The read timeout is longer than the 30-second waits below, so an empty reply seen
            // within those waits does not come from the client giving up. It also bounds how long
            // the future's destructor can block if an assertion ends the test early.
            patient.set_read_timeout(60, 0);
            httplib::Result result = send(patient);
            return result ? std::optional<std::string>(result->body) : std::nullopt;
        });
    };

    // A silent kind is taken in and not answered, its connection open, until it is answered again.
    service->setSilent({RequestKind::Poll});
    auto waiting =
        patiently([&poll](httplib::Client& c) { return c.Post(poll, "", "application/x-www-form-urlencoded"); });
    ASSERT_TRUE(received("/get_result.php", 2)) << "the poll did not arrive";
    // Checking for silence makes sense only after the arrival has been confirmed; before that, the
    // timeout could just mean that the request was still on its way.
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout) << "a silent poll was answered";
    EXPECT_EQ(client.Get(target("/check_id.php", token, ""))->body, "OK") << "other kinds are still answered";
    service->setSilent({});
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    // The held poll gets its ordinary answer once released, with the state of the build, and not
    // an error.
    EXPECT_EQ(waiting.get(), std::optional<std::string>("NEW>>"));

    // Stopping the service ends a request it holds silent: the client gets no reply, and the stop does not hang.
    service->setSilent({RequestKind::Check});
    auto held = patiently([&token](httplib::Client& c) { return c.Get(target("/check_id.php", token, "")); });
    // The check made while polls were silent was the first request to this path, so the held one
    // is the second. Waiting for it makes sure that the stop meets a request in progress.
    ASSERT_TRUE(received("/check_id.php", 2)) << "the token check did not arrive";
    // The stop runs on another thread so that the test can time it: a stop that waits for the
    // silent request is reported as a failed expectation after 30 seconds.
    auto stopped = std::async(std::launch::async, [&service] { service->stop(); });
    EXPECT_EQ(stopped.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(held.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(held.get(), std::nullopt);
}

TEST(BuildServiceTest, ABuildBelongsToTheTokenThatSubmittedIt) {
    build_service::ServiceOptions options;
    // Both tokens are accepted by the service, so the refusals below are about who owns the build
    // and come as 404, the answer for an unknown identifier, not as 403.
    options.tokens = {LocalBuildService::token, "other-token"};
    LocalBuildService service(options);
    httplib::Client client = rawClient(service);
    const std::string id = "0123456789abcdef0123456789abcdef";
    httplib::MultipartFormDataItems upload{{"in_file", ostrel_test::sampleUpload(), "file_name", "x"}};
    ASSERT_EQ(client
                  .Post(target("/put_request.php", LocalBuildService::token,
                               "&req_id=" + id + "&req_type=IMPLEMENT&proto=1.0"),
                        upload)
                  ->status,
              200);
    auto poll = client.Post(target("/get_result.php", "other-token", "&req_id=" + id + "&proto=1.0"), "",
                            "application/x-www-form-urlencoded");
    EXPECT_EQ(poll->status, 404);
    auto cancel = client.Post(target("/put_request.php", "other-token", "&req_id=" + id + "&req_type=CANCEL&proto=1.0"),
                              "", "application/x-www-form-urlencoded");
    EXPECT_EQ(cancel->status, 404);
    service.advance(std::chrono::minutes(1));
    auto finished = client.Post(
        target("/put_request.php", LocalBuildService::token, "&req_id=" + id + "&req_type=CANCEL&proto=1.0"), "",
        "application/x-www-form-urlencoded");
    // The owner gets 409 where the other token got 404: the build is found, but after the minute
    // has passed it can no longer be cancelled.
    EXPECT_EQ(finished->status, 409);
}

TEST(BuildServiceTest, OnlyARecentWindowOfRequestsAndBuildsIsKept) {
    build_service::ServiceOptions options;
    options.recordedRequests = 3;
    options.keptSubmissions = 2;
    const std::string upload = ostrel_test::sampleUpload();
    // With an upload of 1000 bytes the bound would be 1500: the first fits, and the second brings
    // the total to 2000, so the older one has to go.
    options.recordedBytes = upload.size() + upload.size() / 2; // room for one upload, not two
    LocalBuildService service(options);
    httplib::Client client = rawClient(service);
    const std::string token = LocalBuildService::token;
    // Identifiers have 32 characters, here 31 zeros and one digit, so n must stay between 0 and 9.
    auto id = [](int n) { return std::string(31, '0') + std::to_string(n); };
    // Skips the seven characters of "req_id=" and takes the 32 that follow. The target must
    // contain that text, so the token check recorded last is compared by its path instead.
    auto idOf = [](const build_service::RecordedRequest& request) {
        return request.target.substr(request.target.find("req_id=") + 7, 32);
    };

    for (int n = 1; n <= 3; ++n) {
        httplib::MultipartFormDataItems items{{"in_file", upload, "file_name", "x"}};
        ASSERT_EQ(
            client.Post(target("/put_request.php", token, "&req_id=" + id(n) + "&req_type=IMPLEMENT&proto=1.0"), items)
                ->status,
            200);
        // The bytes bound: only the newest upload is held.
        auto requests = service->requests();
        // The count bound alone would allow three requests, so a single entry shows that the byte
        // bound decided. The assertion also protects the indexing that follows.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(idOf(requests[0]), id(n));
        EXPECT_EQ(requests[0].parts.at(0).content, upload);
    }

    // The oldest build is forgotten; the two most recent are known.
    std::vector<int> statuses;
    for (int n = 1; n <= 3; ++n) {
        statuses.push_back(client
                               .Post(target("/get_result.php", token, "&req_id=" + id(n) + "&proto=1.0"), "",
                                     "application/x-www-form-urlencoded")
                               ->status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{404, 200, 200}));

    // The count bound: the last two polls and the check.
    client.Get(target("/check_id.php", token, ""));
    // Since the third upload, three polls and one check have come in. With room for three, the
    // upload and the poll for build 1 have dropped out, leaving the polls for 2 and 3 and then the
    // check, oldest first.
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(idOf(requests[0]), id(2));
    EXPECT_EQ(idOf(requests[1]), id(3));
    EXPECT_EQ(requests[2].path, "/check_id.php");
}

TEST(BuildServiceTest, ARunTimeOfZeroFinishesAtOnceAndTimingCanChange) {
    LocalBuildService service;
    // The timing is changed on a running service, before the submission. With no time to queue or
    // run, the first poll finds the build done without the clock being advanced.
    service->setTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    httplib::Client client = rawClient(service);
    const std::string id = "00000000000000000000000000000001";
    httplib::MultipartFormDataItems upload{{"in_file", ostrel_test::sampleUpload(), "file_name", "x"}};
    client.Post(target("/put_request.php", LocalBuildService::token, "&req_id=" + id + "&req_type=IMPLEMENT&proto=1.0"),
                upload);
    auto poll = client.Post(target("/get_result.php", LocalBuildService::token, "&req_id=" + id + "&proto=1.0"), "",
                            "application/x-www-form-urlencoded");
    // Only the six characters of the marker are compared, because a finished build's reply may
    // carry more after them.
    EXPECT_EQ(poll->body.substr(0, 6), "DONE>>");
}

TEST(BuildServiceTest, OnlyLoopbackAddressesAreServed) {
    EXPECT_TRUE(BuildService::isLoopback("127.0.0.1"));
    EXPECT_TRUE(BuildService::isLoopback("127.1.2.3"));
    EXPECT_TRUE(BuildService::isLoopback("::1"));
    EXPECT_TRUE(BuildService::isLoopback("localhost"));
    EXPECT_FALSE(BuildService::isLoopback("0.0.0.0"));
    EXPECT_FALSE(BuildService::isLoopback("192.168.1.2"));
    EXPECT_FALSE(BuildService::isLoopback("example.org"));

    ostrel_test::TempDir dir;
    build_service::ServiceOptions options;
    options.host = "0.0.0.0";
    // Port 0 lets the system pick a free port, and a data folder and a token are given too, so the
    // host is what start() objects to. The constructor itself accepts the options; the refusal
    // comes on starting.
    options.port = 0;
    options.dataDir = dir.path();
    options.tokens = {"t"};
    BuildService service(options);
    EXPECT_THROW(service.start(), std::runtime_error);
}

TEST(BuildServiceTest, TheSelfSignedCertificateIsMadeOnceWithAPrivateKey) {
    ostrel_test::TempDir dir;
    auto [cert, key] = build_service::Certificates::ensureSelfSigned(dir / "data");
    struct stat keyStat {};
    ASSERT_EQ(stat(key.c_str(), &keyStat), 0);
    // The mask drops the file type bits from st_mode. 0600 lets the owner alone read and write the
    // key.
    EXPECT_EQ(keyStat.st_mode & 0777, 0600u);
    std::string first = ostrel_test::readFile(cert);
    auto again = build_service::Certificates::ensureSelfSigned(dir / "data");
    EXPECT_EQ(again.first, cert);
    // Equal paths would not be enough, since a new certificate could be written to the same place;
    // equal contents show that the first one was kept.
    EXPECT_EQ(ostrel_test::readFile(cert), first);
}

TEST(CommandLineTest, OptionsAreReadIntoTheServiceSettings) {
    ostrel_test::TempDir dir;
    // The file holds a comment, a token with spaces around it, a blank line and a plain token.
    // Only alpha, trimmed, and beta come out of it, and they are merged with gamma from --token.
    ostrel_test::writeFile(dir / "tokens", "# team\n  alpha  \n\nbeta\n");
    CommandLine line = CommandLine::parse({"--host",          "127.0.0.2",
                                           "--port",          "0",
                                           "--data-dir",      dir.str(),
                                           "--token",         "gamma",
                                           "--tokens-file",   (dir / "tokens").string(),
                                           "--queue-ms",      "5",
                                           "--run-ms",        "20",
                                           "--fault",         "damaged-result",
                                           "--no-answer",     "check,poll",
                                           "--silent",        "poll,cancel",
                                           "--refuse-check",  "Token store down",
                                           "--refuse-submit", "Down for maintenance",
                                           "--quiet"});
    EXPECT_EQ(line.options.host, "127.0.0.2");
    EXPECT_EQ(line.options.port, 0);
    EXPECT_EQ(line.options.dataDir, dir.path());
    EXPECT_EQ(line.options.tokens, (std::set<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(line.options.timing.queued.count(), 5);
    EXPECT_EQ(line.options.timing.running.count(), 20);
    EXPECT_EQ(line.options.fault, Fault::DamagedResult);
    EXPECT_EQ(line.options.noAnswer, (std::set<RequestKind>{RequestKind::Check, RequestKind::Poll}));
    EXPECT_EQ(line.options.silent, (std::set<RequestKind>{RequestKind::Poll, RequestKind::Cancel}));
    // The option gives just the reason; the status becomes 500 without being named on the command
    // line.
    EXPECT_EQ(line.options.checkRefusal.status, 500);
    EXPECT_EQ(line.options.checkRefusal.reason, "Token store down");
    EXPECT_EQ(line.options.submitRefusal.status, 500);
    EXPECT_EQ(line.options.submitRefusal.reason, "Down for maintenance");
    EXPECT_FALSE(line.options.accessLog);

    // The data folder's tokens.txt serves when nothing else names a token.
    ostrel_test::writeFile(dir / "tokens.txt", "delta\n");
    EXPECT_EQ(CommandLine::parse({"--data-dir", dir.str()}).options.tokens, (std::set<std::string>{"delta"}));
    // Help is accepted without a token, although a command line without one is otherwise refused.
    EXPECT_TRUE(CommandLine::parse({"--help"}).help);
}

TEST(CommandLineTest, BadCommandLinesAreRefusedWithTheirReason) {
    ostrel_test::TempDir dir;
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Apart from the first case and the bare --token, the lines supply a token, so that its
    // absence is not what gets reported. The first relies on the temporary folder having no
    // tokens.txt. Port 70000 is above the highest port, 65535, and 12ab shows that digits followed
    // by other characters are not read as 12.
    const std::vector<Case> cases{
        {{"--data-dir", dir.str()}, "No accepted token"},
        {{"--token", "t", "--host", "10.0.0.1"}, "loopback"},
        {{"--token", "t", "--port", "70000"}, "--port"},
        {{"--token", "t", "--port", "12ab"}, "--port"},
        {{"--token", "t", "--fault", "explode"}, "Unknown fault"},
        {{"--token", "t", "--no-answer", "check,everything"}, "Unknown request kind"},
        {{"--token", "t", "--silent", "poll,all"}, "Unknown request kind all for --silent"},
        {{"--token"}, "wants a value"},
        {{"--token", "t", "--tokens-file", (dir / "absent").string()}, "Cannot read the token file"},
        {{"--token", "t", "--verbose"}, "Unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            CommandLine::parse(c.arguments);
            // Reached only when parse() returns. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
        }
    }
}
