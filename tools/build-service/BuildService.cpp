/*
 * Serves the build protocol over HTTPS on a loopback address and builds each submission while its
 * request is being handled. Every handler first records the request, then may hold or drop it,
 * then applies refusals and the token, protocol and identifier checks that concern it. A
 * submission that passes goes through decryption, unzipping and the design build, and its outcome
 * is stored in the submission book, where polls and cancellations look it up. Handlers and setters
 * share the settings and the recorded requests under one mutex, which is not held during a build.
 * stop() must wake held requests before it stops the server.
 */
#include "BuildService.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Certificates.h"
#include "DesignBuilder.h"
#include "UploadDecryption.h"
#include "ZipArchive.h"

#include <httplib.h>

#include <arpa/inet.h>

#include <iostream>
#include <stdexcept>

namespace build_service {

namespace {

// 67,108,864 bytes. httplib turns down a larger body itself, before a handler runs.
constexpr std::size_t maxUploadSize = 64 * 1024 * 1024;

// Exactly 32 lowercase hexadecimal digits: 31 digits, or an upper-case A among them, fail.
bool isRequestId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void reply(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "text/plain");
}

// The target with the value of every "id" query key replaced, so that tokens never reach the access log.
std::string hideTokens(const std::string& target) {
    // With /check_id.php?id=abc&proto=1.0 the question mark is at 13, so the value starts at 17
    // and runs to the ampersand, giving /check_id.php?id=***&proto=1.0. The key is compared right
    // after the separator, so req_id is left as it is. The search resumes from the separator,
    // which the replacement does not move, so the new length does no harm.
    std::string out = target;
    for (std::size_t at = out.find('?'); at != std::string::npos; at = out.find('&', at + 1)) {
        if (out.compare(at + 1, 3, "id=") == 0) {
            std::size_t end = out.find('&', at + 4);
            out.replace(at + 4, (end == std::string::npos ? out.size() : end) - (at + 4), "***");
        }
    }
    return out;
}

// Used both when an entry is added and when it is evicted. The two results must agree or
// recordedSize would drift, which holds because a recorded entry is not changed in between.
std::size_t recordedBytesOf(const RecordedRequest& request) {
    std::size_t size = request.body.size();
    for (const RecordedPart& part : request.parts) {
        size += part.content.size();
    }
    return size;
}

// The build of one upload: the result archive, or the reason there is none.
struct Outcome {
    std::optional<std::string> archive;
    std::string error;
};

// Turns any std::exception from decryption, unzipping or the design build into the outcome's error
// text, so a bad upload becomes a failed build instead of an exception in the handler.
Outcome buildUpload(const std::string& upload, const std::string& mode, const UploadDecryption* decryption,
                    Fault fault) {
    try {
        std::string archive = upload;
        // A zip archive starts with the letters PK, so such an upload is taken as plain even when
        // a key is loaded. Without a key, anything else goes to the zip reader unchanged.
        if (upload.rfind("PK", 0) != 0 && decryption != nullptr) {
            archive = decryption->decrypt(upload);
        }
        std::map<std::string, std::string> entries = ZipArchive::read(archive);
        auto netlist = entries.find("netlist.yml");
        if (netlist == entries.end()) {
            return {std::nullopt, "The upload holds no netlist.yml"};
        }
        DesignBuild build = DesignBuilder::build(netlist->second, mode);
        std::vector<std::pair<std::string, std::string>> result;
        // This fault leaves the image out of an otherwise normal result, so the archive holds
        // interface.yml alone.
        if (fault != Fault::NoImage) {
            result.emplace_back("Ostrel.bin", std::string(build.imageBytes.begin(), build.imageBytes.end()));
        }
        result.emplace_back("interface.yml", build.interfaceYaml);
        return {ZipArchive::write(result), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

} // namespace

// The parameter is moved from first, so the later initialisers read this->options. That relies on
// options being declared before book and current in the class, since members are initialised in
// declaration order.
BuildService::BuildService(ServiceOptions options, Clock clock)
    : options(std::move(options)),
      book(std::move(clock), this->options.keptSubmissions), current{this->options.fault, this->options.noAnswer,
                                                                     this->options.silent, this->options.checkRefusal,
                                                                     this->options.submitRefusal} {
    book.setTiming(this->options.timing);
}

BuildService::~BuildService() {
    stop();
}

bool BuildService::isLoopback(const std::string& host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

std::string BuildService::baseUrl() const {
    std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    return "https://" + host + ":" + std::to_string(boundPort);
}

void BuildService::start() {
    if (server) {
        throw std::runtime_error("The build service is already running");
    }
    if (!isLoopback(options.host)) {
        throw std::runtime_error("Refusing to listen on " + options.host + ": only loopback addresses are allowed");
    }
    // True when exactly one of the two paths is set.
    if (options.certificateFile.empty() != options.keyFile.empty()) {
        throw std::runtime_error("Give both a certificate and its key, or neither");
    }
    if (options.certificateFile.empty()) {
        if (options.dataDir.empty()) {
            throw std::runtime_error("No data folder for the service's certificate");
        }
        // The paths are stored back into options, so certificateFile() and runOptions() report the
        // pair in use, and a later start() finds both set and skips this step.
        std::tie(options.certificateFile, options.keyFile) = Certificates::ensureSelfSigned(options.dataDir);
    }
    if (!options.privateKeyFile.empty()) {
        decryption = std::make_unique<UploadDecryption>(options.privateKeyFile);
    }
    auto ssl = std::make_unique<httplib::SSLServer>(options.certificateFile.c_str(), options.keyFile.c_str());
    if (!ssl->is_valid()) {
        throw std::runtime_error("Cannot use the certificate " + options.certificateFile.string() + " and key " +
                                 options.keyFile.string());
    }
    ssl->set_payload_max_length(maxUploadSize);
    ssl->Get("/check_id.php", [this](const httplib::Request& rq, httplib::Response& rs) { handleCheck(rq, rs); });
    ssl->Post("/put_request.php", [this](const httplib::Request& rq, httplib::Response& rs) { handlePut(rq, rs); });
    ssl->Post("/get_result.php", [this](const httplib::Request& rq, httplib::Response& rs) { handlePoll(rq, rs); });
    if (options.accessLog) {
        ssl->set_logger([this](const httplib::Request& rq, const httplib::Response& rs) { logAccess(rq, rs); });
    }
    // For port 0 the system picks a free port, and boundPort keeps the number that port() and
    // baseUrl() report.
    if (options.port == 0) {
        boundPort = ssl->bind_to_any_port(options.host);
    } else if (ssl->bind_to_port(options.host, options.port)) {
        boundPort = options.port;
    }
    if (boundPort <= 0) {
        boundPort = 0;
        throw std::runtime_error("Cannot listen on " + options.host + " port " + std::to_string(options.port));
    }
    // The checks above work on the local ssl, so when one of them throws, server is still empty
    // and start() may be called again.
    server = std::move(ssl);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Clears what an earlier stop() left behind. It must happen before the thread serves,
        // because dropIfSilent() drops every request while stopping is set.
        stopping = false;
    }
    // Shared with the thread because the flag is set when the accept loop ends, normally long
    // after start() has returned and its locals are gone.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    serverThread = std::thread([this, ended] {
        server->listen_after_bind();
        ended->store(true);
    });
    // The server ignores stop() until its accept loop runs, so a start quickly followed by a stop would hang the
    // join: return only once it is listening (or has given up).
    while (!server->is_running() && !ended->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BuildService::stop() {
    {
        // Requests held silent end first: the server waits for its handlers before it stops.
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that a handler cannot test the old value and then go to sleep
        // after the notification, which would leave it waiting and the join below blocked.
        stopping = true;
    }
    silenceChanged.notify_all();
    // Both tests make a second stop(), or one without a start(), harmless, and the destructor
    // relies on that. The server is released only after the join, since the thread still uses it
    // until then.
    if (server) {
        server->stop();
    }
    if (serverThread.joinable()) {
        serverThread.join();
    }
    server.reset();
}

std::vector<RecordedRequest> BuildService::requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<RecordedRequest>(recorded.begin(), recorded.end());
}

// Read once per submission, so a build already under way keeps the fault it started with.
void BuildService::setFault(Fault fault) {
    std::lock_guard<std::mutex> lock(mutex);
    current.fault = fault;
}

void BuildService::setNoAnswer(std::set<RequestKind> kinds) {
    std::lock_guard<std::mutex> lock(mutex);
    current.noAnswer = std::move(kinds);
}

// Waiting handlers test their own kind again when notified, so those whose kind is still in the
// new set go on waiting.
void BuildService::setSilent(std::set<RequestKind> kinds) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        current.silent = std::move(kinds);
    }
    silenceChanged.notify_all();
}

void BuildService::setCheckRefusal(Refusal refusal) {
    std::lock_guard<std::mutex> lock(mutex);
    current.checkRefusal = std::move(refusal);
}

void BuildService::setSubmitRefusal(Refusal refusal) {
    std::lock_guard<std::mutex> lock(mutex);
    current.submitRefusal = std::move(refusal);
}

void BuildService::setTiming(Timing timing) {
    book.setTiming(timing);
}

// Returns a copy, so handlers can use it without holding the mutex while they reply or build.
BuildService::Settings BuildService::settings() const {
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void BuildService::record(const httplib::Request& request) {
    RecordedRequest entry{
        request.method, request.target, request.path, request.get_header_value("Content-Type"), request.body, {}};
    for (const auto& [field, part] : request.files) {
        entry.parts.push_back({part.name, part.filename, part.content_type, part.content});
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Measured before the move, which empties the entry.
    recordedSize += recordedBytesOf(entry);
    recorded.push_back(std::move(entry));
    // Evicts the oldest entries until both limits hold. With a limit of 256, the 257th request
    // pushes out the first. The size test keeps the newest entry even when it alone exceeds
    // recordedBytes.
    while (recorded.size() > 1 &&
           (recorded.size() > options.recordedRequests || recordedSize > options.recordedBytes)) {
        recordedSize -= recordedBytesOf(recorded.front());
        recorded.pop_front();
    }
}

bool BuildService::dropIfSilent(RequestKind kind, httplib::Response& response) const {
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns at once for a kind that is not silent. Otherwise the handler's thread sleeps
        // here, with the mutex released, until setSilent() or stop() notifies it.
        silenceChanged.wait(lock, [this, kind] { return stopping || current.silent.count(kind) == 0; });
        stopped = stopping;
    }
    // The lock above has ended by now, as it must: settings() takes the same mutex, which is not
    // recursive. A request released from silence is still dropped if its kind is in noAnswer.
    if (!stopped && settings().noAnswer.count(kind) == 0) {
        return false;
    }
    // Headers go out, then the body fails: the connection closes and the client gets no usable reply.
    response.set_content_provider(1, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return true;
}

bool BuildService::tokenAccepted(const httplib::Request& request, httplib::Response& response) const {
    if (options.tokens.count(request.get_param_value("id")) != 0) {
        return true;
    }
    reply(response, 403, "Invalid token");
    return false;
}

bool BuildService::protocolAccepted(const httplib::Request& request, httplib::Response& response) const {
    if (request.get_param_value("proto") == "1.0") {
        return true;
    }
    reply(response, 400, "Unsupported protocol version");
    return false;
}

void BuildService::handleCheck(const httplib::Request& request, httplib::Response& response) {
    record(request);
    if (dropIfSilent(RequestKind::Check, response)) {
        return;
    }
    // Comes before the token check, so the refusal is also given for a token the service does not
    // know.
    if (const Refusal refusal = settings().checkRefusal; refusal.status != 0) {
        reply(response, refusal.status, refusal.reason);
        return;
    }
    if (!tokenAccepted(request, response)) {
        return;
    }
    reply(response, 200, "OK");
}

void BuildService::handlePut(const httplib::Request& request, httplib::Response& response) {
    record(request);
    std::string type = request.get_param_value("req_type");
    // Every type but CANCEL counts as a submission here, even an unknown one. Each check writes
    // its own reply and the first to fail ends the chain, so a request with both a bad token and a
    // bad protocol version gets 403, not 400.
    if (dropIfSilent(type == "CANCEL" ? RequestKind::Cancel : RequestKind::Submit, response) ||
        !tokenAccepted(request, response) || !protocolAccepted(request, response)) {
        return;
    }
    std::string id = request.get_param_value("req_id");
    if (!isRequestId(id)) {
        reply(response, 400, "Bad request identifier");
        return;
    }
    if (type == "CANCEL") {
        switch (book.cancel(id, request.get_param_value("id"))) {
        case SubmissionBook::CancelOutcome::Cancelled:
            reply(response, 200, "CANCELLED");
            break;
        case SubmissionBook::CancelOutcome::AlreadyFinished:
            reply(response, 409, "FINISHED");
            break;
        case SubmissionBook::CancelOutcome::Unknown:
            reply(response, 404, "UNKNOWN");
            break;
        }
        return;
    }
    if (type == "IMPLEMENT") {
        submit(request, response, "");
    } else if (type == "IMPLEMENT_HIGH_PERFORMANCE") {
        submit(request, response, "HIGH_PERFORMANCE");
    } else {
        reply(response, 400, "Unknown request type");
    }
}

void BuildService::submit(const httplib::Request& request, httplib::Response& response, const std::string& mode) {
    if (const Refusal refusal = settings().submitRefusal; refusal.status != 0) {
        reply(response, refusal.status, refusal.reason);
        return;
    }
    if (!request.has_file("in_file")) {
        reply(response, 400, "No in_file in the submission");
        return;
    }
    // Taken once, so that the archive and the book's entry are made with the same fault even if
    // setFault() is called meanwhile.
    Fault fault = settings().fault;
    Outcome outcome = buildUpload(request.get_file_value("in_file").content, mode, decryption.get(), fault);
    // A failed build is submitted too, with no archive and its error text, and the client still
    // gets OK. The build comes first, so a request that ends in 409 has been built and its result
    // is discarded.
    if (!book.submit(request.get_param_value("req_id"), request.get_param_value("id"), std::move(outcome.archive),
                     outcome.error, fault)) {
        reply(response, 409, "Request identifier already used");
        return;
    }
    reply(response, 200, "OK");
}

void BuildService::handlePoll(const httplib::Request& request, httplib::Response& response) {
    record(request);
    if (dropIfSilent(RequestKind::Poll, response) || !tokenAccepted(request, response) ||
        !protocolAccepted(request, response)) {
        return;
    }
    // The token goes along with the request identifier, as it does for submissions and
    // cancellations.
    std::optional<std::string> body = book.statusBody(request.get_param_value("req_id"), request.get_param_value("id"));
    if (!body) {
        reply(response, 404, "UNKNOWN>>");
        return;
    }
    response.status = 200;
    response.set_content(*body, "application/octet-stream");
}

void BuildService::logAccess(const httplib::Request& request, const httplib::Response& response) const {
    std::cout << request.method << " " << hideTokens(request.target) << " " << response.status << std::endl;
}

} // namespace build_service
