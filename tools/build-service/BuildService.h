#pragma once

#include "SubmissionBook.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace build_service {

class UploadDecryption;

enum class RequestKind { Check, Submit, Poll, Cancel };

// A refusal the service gives instead of its usual reply: an HTTP status and the reason as the reply's body.
struct Refusal {
    int status = 0; // 0: no refusal
    std::string reason;
};

struct ServiceOptions {
    std::string host = "127.0.0.1"; // loopback only
    int port = 48443;               // 0 picks a free port
    std::filesystem::path dataDir;  // holds the self-signed certificate and key
    std::set<std::string> tokens;
    std::filesystem::path certificateFile; // both empty: the self-signed pair in dataDir
    std::filesystem::path keyFile;
    std::filesystem::path privateKeyFile; // RSA key opening encrypted uploads; empty: plain uploads only
    Timing timing;
    Fault fault = Fault::None;
    std::set<RequestKind> noAnswer; // requests that get their connection dropped instead of a reply
    // Requests that are taken in and never answered: each waits, its connection open, until its kind leaves the set
    // or the service stops, as a service that hangs does.
    std::set<RequestKind> silent;
    Refusal checkRefusal;   // every token check answered so, whatever the token, as a failing service does
    Refusal submitRefusal;  // every submission refused so, before its upload is looked at
    bool accessLog = false; // one line per request on standard output, tokens hidden
    // What the service remembers, so that its memory stays bounded however long it runs: the most recent requests
    // (at most recordedRequests of them, holding at most recordedBytes of bodies and parts, the newest always
    // kept) and the most recent keptSubmissions builds with their result archives.
    std::size_t recordedRequests = 256;
    std::size_t recordedBytes = std::size_t{64} * 1024 * 1024;
    std::size_t keptSubmissions = SubmissionBook::defaultCapacity;
};

struct RecordedPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// What the service received, for tests that check the protocol.
struct RecordedRequest {
    std::string method;
    std::string target; // as sent, query included
    std::string path;
    std::string contentType;
    std::string body;
    std::vector<RecordedPart> parts;
};

// The local build service: HTTPS on a loopback address, speaking the build-service protocol (token check,
// submission, status poll, cancellation, result archive).
class BuildService {
public:
    explicit BuildService(ServiceOptions options, Clock clock = std::chrono::steady_clock::now);
    ~BuildService();
    BuildService(const BuildService&) = delete;
    BuildService& operator=(const BuildService&) = delete;

    // Binds and serves on a thread of its own. Throws std::runtime_error when it cannot.
    void start();
    void stop();

    int port() const { return boundPort; }
    std::string baseUrl() const;
    std::filesystem::path certificateFile() const { return options.certificateFile; }
    // The options the service runs with (once started, with the certificate it serves).
    const ServiceOptions& runOptions() const { return options; }

    // The recent window of received requests, oldest first (see ServiceOptions::recordedRequests).
    std::vector<RecordedRequest> requests() const;
    void setFault(Fault fault);
    void setNoAnswer(std::set<RequestKind> kinds);
    // Requests of these kinds are answered no more; a request waiting so is answered once its kind leaves the set.
    void setSilent(std::set<RequestKind> kinds);
    // Answers every token check with this status and reason, whatever the token; a status of 0 checks tokens again.
    void setCheckRefusal(Refusal refusal);
    // Refuses every submission with this status and reason; a status of 0 takes submissions again.
    void setSubmitRefusal(Refusal refusal);
    void setTiming(Timing timing);

    static bool isLoopback(const std::string& host);

private:
    struct Settings {
        Fault fault;
        std::set<RequestKind> noAnswer;
        std::set<RequestKind> silent;
        Refusal checkRefusal;
        Refusal submitRefusal;
    };

    Settings settings() const;
    void record(const httplib::Request& request);
    // Holds a request of a silent kind until its kind is answered again or the service stops. True, with the reply set
    // to drop the connection, for a request of a no-answer kind and for one held until the service stopped.
    bool dropIfSilent(RequestKind kind, httplib::Response& response) const;
    bool tokenAccepted(const httplib::Request& request, httplib::Response& response) const;
    bool protocolAccepted(const httplib::Request& request, httplib::Response& response) const;
    void handleCheck(const httplib::Request& request, httplib::Response& response);
    void handlePut(const httplib::Request& request, httplib::Response& response);
    void handlePoll(const httplib::Request& request, httplib::Response& response);
    void submit(const httplib::Request& request, httplib::Response& response, const std::string& mode);
    void logAccess(const httplib::Request& request, const httplib::Response& response) const;

    ServiceOptions options;
    SubmissionBook book;
    std::unique_ptr<UploadDecryption> decryption;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread serverThread;
    int boundPort = 0;
    mutable std::mutex mutex;
    std::deque<RecordedRequest> recorded;
    std::size_t recordedSize = 0; // bytes of bodies and parts in recorded
    Settings current;
    mutable std::condition_variable silenceChanged;
    bool stopping = false;
};

} // namespace build_service
