#pragma once

#include "compile/service/RequestsInFlight.h"
#include "compile/service/ZipFile.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace httplib {
class Client;
}

// The build service the studio talks to: OSTREL_BUILD_SERVICE_URL, else the local build service's default address.
// The same text ends the invalid-token message as the contact address.
std::string buildServiceUrl();
// The build service chosen in the settings when there is one, else buildServiceUrl().
std::string buildServiceUrl(const std::string& chosen);
// An extra CA file trusted for the build service besides the system's store: OSTREL_BUILD_SERVICE_CA, else empty.
std::string buildServiceCaFile();

inline constexpr const char* defaultBuildServiceUrl = "https://127.0.0.1:48443";

// A build service address as the client can use it: "https://" + host, optionally ":" + port, nothing after it.
struct BuildServiceAddress {
    std::string url;     // the address to connect to, a trailing slash dropped; empty when refused
    std::string problem; // what is wrong with the address, written for the user; empty when usable
};
BuildServiceAddress checkBuildServiceAddress(const std::string& address);

// How long a build waits on a build service that does not answer before it is given up:
// OSTREL_BUILD_SERVICE_PATIENCE in whole seconds (at least 1), else defaultBuildServicePatience.
std::chrono::seconds buildServicePatience();
inline constexpr std::chrono::seconds defaultBuildServicePatience{600};

// A text of a reply as a message shows it: its start only, control characters as spaces, in quotes when asked.
std::string quotedReply(const std::string& text, bool quoted);
// A text the service wrote for people (the reason of a refusal) as a message can show it: at most maxBytes of it, on
// one line, white space runs as one space, control and direction-changing characters as spaces, invalid UTF-8 as
// U+FFFD; "..." marks a cut.
std::string shownServiceText(const std::string& text, std::size_t maxBytes = 300);

// The studio's only client of the build service: token check, submission, status poll and cancellation, each
// authenticated by the build token in the query. Keeps no state about builds. Every request opens a connection of
// its own, so a cancellation never waits for a poll in flight on another thread; the settings (address, token, CA
// file) must not change while a request runs.
class CloudClient {
public:
    // Accepted: a success status (2xx) and the body "OK". Refused: a status that refuses the caller (see
    // refusesToken), or a success status with any other body. ServiceFailed: any other status: the service failed,
    // and the token is not known to be wrong.
    // NoReply: no reply came.
    enum class TokenCheck { Accepted, Refused, NoReply, ServiceFailed };
    // The statuses with which a service refuses a caller it does not know: ours answers 403; 401 says the same.
    static bool refusesToken(int status) { return status == 401 || status == 403; }

    // What a status poll brought back. A poll that got no reply has replied false, both texts empty and noReply
    // saying why, for the user (the connection could not be made, no reply came in time, ...); so has a reply refused
    // for its size, with refusal saying so for the user instead. A reply that came but is no status reply (an HTTP
    // error status, an empty body, a body without the ">>" after the status) has replied true, both texts empty and
    // unreadable saying what came instead, for the user.
    struct StatusReply {
        bool replied = false;
        std::string status;
        std::string payload;
        std::string refusal;
        std::string unreadable;
        std::string noReply;
    };

    // A submission that got no reply: nothing is known to be queued.
    class NoReplyError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // A submission the service answered with a status other than success: nothing was queued. what() says so for
    // the user, with the status and the service's own reason (its reply's body, as shownServiceText shows it).
    class SubmissionRefused : public std::runtime_error {
    public:
        SubmissionRefused(int status, const std::string& statusText, const std::string& body);
        int status;
    };

    static constexpr int connectionTimeoutSeconds = 10;
    static constexpr int readTimeoutSeconds = 5;
    static constexpr int writeTimeoutSeconds = 5;
    static constexpr const char* protocolVersion = "1.0";
    // The largest reply body taken in: a result archive at its cap and the few bytes of protocol around it. A
    // larger body, however it is sent or compressed, is cut off there and refused as no reply.
    static constexpr std::size_t maxReplySize = ZipFile::maxArchiveSize + std::size_t{1024} * 1024;

    // baseUrl is scheme and host (and port), https only; a trailing slash is dropped. An address that
    // checkBuildServiceAddress refuses sends nothing: every request then gets no reply, and addressProblem() says
    // why. The server's certificate is always verified with its host name, against the system's trust store and,
    // when extraCaFile is not empty, the certificates in that file.
    CloudClient(std::string baseUrl, std::string token, const std::string& extraCaFile = buildServiceCaFile());
    ~CloudClient();
    CloudClient(const CloudClient&) = delete;
    CloudClient& operator=(const CloudClient&) = delete;

    // True exactly when the service accepted the token. No reply and a failed service read as false; checkToken tells
    // them apart.
    bool checkID();
    // When the service failed and failure is given, it receives the status and the service's reason, as
    // SubmissionRefused shows them.
    TokenCheck checkToken(std::string* failure = nullptr);

    // Uploads the file and returns the new request identifier. Throws std::runtime_error when the file cannot be
    // read (nothing is sent), NoReplyError when the service did not reply and SubmissionRefused when it answered
    // with a status other than 2xx.
    std::string requestImplementation(const std::string& filePath, const std::string& mode);
    // Uploads the bytes given, as requestImplementation uploads a file's: what is sent is what the caller holds, not
    // whatever the file's name leads to by the time it is read.
    std::string requestImplementationOf(std::string upload, const std::string& mode);

    // (status text, payload); two empty texts when no reply came or it could not be read.
    std::pair<std::string, std::string> updateRequestStatus(const std::string& requestId);
    // Takes the status from a reply of HTTP status 200, or 404 when the service says it knows no such build
    // ("UNKNOWN"); any other HTTP status is no status reply, whatever its body says.
    StatusReply pollStatus(const std::string& requestId);

    // Sends the cancellation; true when the service replied. When no reply came and noReply is given, it receives
    // why, for the user. Nothing is retried.
    bool cancelImplementation(const std::string& requestId, std::string* noReply = nullptr);

    static std::string readFile(const std::string& path);
    static std::string generateRequestID();

    void useID(const std::string& newToken);
    // How long a request waits for the next bytes of its reply (readTimeoutSeconds unless set): for a caller that
    // knows its service may be slow to write, as a test's service is on a busy machine. Not while a request runs.
    void setReadTimeout(int seconds);

    // Ends every request in flight at once, as one that got no reply, and every later one before it is sent; returns
    // once none runs. For an owner that goes away while another thread waits on a reply: it need not wait out the
    // time-outs. May be called from any thread.
    void abort();

    // Why the address given at construction cannot be used; empty when it can.
    const std::string& addressProblem() const { return problem; }

private:
    struct Reply {
        bool replied = false;
        int status = 0;
        std::string reason; // the reason phrase of the status line
        std::string body;
        bool tooLarge = false;
        std::string failure; // why no reply came, for the user; empty when one came
    };

    Reply get(const std::string& target);
    Reply postForm(const std::string& target);
    // Sends one request and takes in at most maxReplySize bytes of its reply body.
    Reply send(const std::string& method, const std::string& target, std::string body, const std::string& contentType);
    // A reply that came, or none: `failure` then says why for the user and `libraryError` for the error stream.
    static Reply finish(bool replied, int status, std::string reason, std::string body, std::string failure,
                        const std::string& libraryError);

    // A client for one request, or null when the address is refused.
    std::unique_ptr<httplib::Client> connection() const;

    std::string baseUrl;
    std::string token;
    std::string extraCaFile;
    std::string url; // baseUrl as connected to; empty when refused
    std::string problem;
    int readTimeout = readTimeoutSeconds;
    RequestsInFlight requests;
};
