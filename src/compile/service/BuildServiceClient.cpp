/*
 * Talks to the build service over HTTPS: checks a token, submits a file to be built, polls for the
 * result and cancels. The constructor checks the address once and keeps either a usable URL or the
 * problem, which later requests report as their failure. Every request goes through send(), which
 * opens a connection of its own, registers it in `requests` so that abort() can end it, and caps
 * the reply. The identifier returned by a submission is what pollStatus() and
 * cancelImplementation() take. Text from the service is shortened and stripped of control
 * characters before it goes into a message.
 */
#include "compile/service/BuildServiceClient.h"

#include "core/Logger.h"
#include "core/TextShortening.h"
#include "core/files/ReadableFile.h"

#include <httplib.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the callers, which then fall back to
    // their defaults.
    return value == nullptr ? std::string() : std::string(value);
}

bool isPort(const std::string& text) {
    // At most five digits get through, so std::stoi cannot overflow; 65536 passes here and fails
    // the range test below.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    int port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

// What is wrong with the authority (host and port) of an address, or empty.
std::string authorityProblem(const std::string& authority) {
    if (authority.find('@') != std::string::npos) {
        // The texts returned here continue the sentence that checkBuildServiceAddress() begins
        // with the address, hence no capital and no full stop.
        return "holds a user name; give only https://host:port";
    }
    std::size_t hostEnd = 0;
    // The colons of a bracketed IPv6 host are not port separators, so the port is looked for after
    // the bracket. For "[::1]:8443" the bracket is found at 4, hostEnd becomes 5, and "8443" is
    // checked as the port.
    if (!authority.empty() && authority.front() == '[') {
        hostEnd = authority.find(']');
        if (hostEnd == std::string::npos || hostEnd == 1) {
            return "has no valid host";
        }
        ++hostEnd;
    } else {
        // Without a colon, find gives npos and the minimum is the whole length, which means no
        // port below. Both an empty authority and ":443" give 0.
        hostEnd = std::min(authority.find(':'), authority.size());
        if (hostEnd == 0) {
            return "has no host";
        }
    }
    if (hostEnd == authority.size()) {
        return {};
    }
    // Also refuses "host:", whose port is empty, and "[::1]x", where something other than a colon
    // follows the bracket.
    if (authority[hostEnd] != ':' || !isPort(authority.substr(hostEnd + 1))) {
        return "has an invalid port (give a number from 1 to 65535)";
    }
    return {};
}

// Why a request got no reply, for the user: what the library says went wrong, and whether the wait for the reply ran
// out (the library tells a reply that never came from a connection closed before it only by the time it took).
std::string noReplyReason(httplib::Error error, std::chrono::steady_clock::duration waited, int readTimeout) {
    using httplib::Error;
    const auto seconds = [](int count) { return std::to_string(count) + " s"; };
    switch (error) {
    case Error::Connection:
        return "no connection could be made to it";
    case Error::ConnectionTimeout:
        return "it took no connection within " + seconds(CloudClient::connectionTimeoutSeconds);
    case Error::Read:
        return waited >= std::chrono::seconds(readTimeout) ? "it did not reply within " + seconds(readTimeout)
                                                           : "it closed the connection before it replied";
    case Error::Write:
        return "the request could not be sent to it";
    case Error::SSLConnection:
        return "no secure connection could be made with it";
    case Error::SSLServerVerification:
        return "its certificate could not be verified";
    case Error::SSLLoadingCerts:
        return "the trusted certificates could not be loaded";
    case Error::Canceled:
        return "the request was stopped";
    case Error::Compression:
        return "its reply could not be decompressed";
    default:
        return "the request failed (" + httplib::to_string(error) + ")";
    }
}

// The code point of the UTF-8 character at `at` and its length in bytes; a length of 0 for a byte that starts no
// valid character (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::pair<char32_t, std::size_t> utf8CharacterAt(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, and F5 and
    // above because they lie beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, smallest = 0x10000;
    } else {
        return {0, 0};
    }
    // Written as a subtraction of what is left, so a character cut short at the end is noticed
    // before its missing bytes are read.
    if (text.size() - at < length) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {0, 0};
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        code = (code << 6) | (next & 0x3Fu);
    }
    // Catches what the lead byte alone cannot tell: E0 80 80 decodes to 0, below the smallest
    // three-byte value; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {0, 0};
    }
    return {code, length};
}

// Characters that would break the line or turn the text around it: control characters, line and paragraph
// separators, and the marks and embeddings that change the direction of what follows.
bool breaksTheLine(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The system's default trust store plus the certificates of one file. Returns null when the file gives none.
X509_STORE* trustStoreWith(const std::string& caFile) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        return nullptr;
    }
    X509_STORE_set_default_paths(store);
    if (X509_STORE_load_file(store, caFile.c_str()) != 1) {
        // The store belongs to this function until it is returned, so it is freed when the file
        // cannot be loaded.
        X509_STORE_free(store);
        return nullptr;
    }
    return store;
}

} // namespace

std::string quotedReply(const std::string& text, bool quoted) {
    constexpr std::size_t shownBytes = 60;
    std::string shown = text.substr(0, utf8PrefixLength(text, shownBytes));
    for (char& c : shown) {
        // One byte is replaced by one byte, so the length stays as it was cut and the comparison
        // below still tells whether anything was left out.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    if (shown.size() < text.size()) {
        shown += "...";
    }
    return quoted ? "\"" + shown + "\"" : shown;
}

// Runs of spaces and line-breaking characters become one space, written only when another
// character follows it, so none is left at either end: "a\r\n  b " is shown as "a b".
std::string shownServiceText(const std::string& text, std::size_t maxBytes) {
    std::string shown;
    bool space = false; // a space is owed before the next character shown
    bool cut = false;
    for (std::size_t at = 0; at < text.size();) {
        auto [code, length] = utf8CharacterAt(text, at);
        std::string character = length == 0 ? std::string("\xEF\xBF\xBD") : text.substr(at, length);
        // A bad byte is passed over alone, so decoding picks up again at the next one: E2 followed
        // by "A" shows a replacement character and then the "A".
        at += length == 0 ? 1 : length;
        if (length != 0 && (code == ' ' || breaksTheLine(code))) {
            space = !shown.empty();
            continue;
        }
        // The limit counts the owed space and whole characters, so no character is split. The dots
        // added after a cut come on top: the result can be maxBytes + 3 bytes long.
        if (shown.size() + (space ? 1 : 0) + character.size() > maxBytes) {
            cut = true;
            break;
        }
        if (space) {
            shown += ' ';
            space = false;
        }
        shown += character;
    }
    return cut ? shown + "..." : shown;
}

// Fills either the URL or the problem, never both, so an empty URL is enough to tell that the
// address was refused.
BuildServiceAddress checkBuildServiceAddress(const std::string& address) {
    const std::string scheme = "https://";
    auto refused = [&address](const std::string& what) {
        return BuildServiceAddress{{}, "The build service address \"" + address + "\" " + what + "."};
    };
    // Taken as unsigned, or bytes from 0x80 up could count as negative and be refused as control
    // characters.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f) {
            return refused("holds a space or a control character");
        }
    }
    bool secure = address.size() >= scheme.size() &&
                  std::equal(scheme.begin(), scheme.end(), address.begin(), [](char wanted, char given) {
                      return wanted == std::tolower(static_cast<unsigned char>(given));
                  });
    if (!secure) {
        // The token travels in the query: never send it over plain HTTP or anything else.
        return refused("does not start with https://");
    }
    std::string rest = address.substr(scheme.size());
    std::size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string after = end == std::string::npos ? std::string() : rest.substr(end);
    if (after != "" && after != "/") {
        return refused("has a path, query or fragment after the host; give only https://host:port");
    }
    std::string problem = authorityProblem(authority);
    if (!problem.empty()) {
        return refused(problem);
    }
    return {scheme + authority, {}};
}

std::string buildServiceUrl() {
    std::string url = environment("OSTREL_BUILD_SERVICE_URL");
    return url.empty() ? std::string(defaultBuildServiceUrl) : url;
}

// The chosen address goes before the environment's, and that before the default. None is checked
// here; the CloudClient constructor does that.
std::string buildServiceUrl(const std::string& chosen) {
    return chosen.empty() ? buildServiceUrl() : chosen;
}

std::string buildServiceCaFile() {
    return environment("OSTREL_BUILD_SERVICE_CA");
}

std::chrono::seconds buildServicePatience() {
    const std::string text = environment("OSTREL_BUILD_SERVICE_PATIENCE");
    if (text.empty()) {
        return defaultBuildServicePatience;
    }
    constexpr long long mostSeconds = 7LL * 24 * 3600;
    // Seven digits at most keep std::stoll from overflowing, and the upper limit, 604800, has six.
    // Text that is not all digits, such as "-5" or "2h", becomes 0 and so falls under the same
    // refusal as a number out of range.
    const bool digits = text.size() <= 7 && text.find_first_not_of("0123456789") == std::string::npos;
    const long long seconds = digits ? std::stoll(text) : 0;
    if (seconds < 1 || seconds > mostSeconds) {
        ostrel::log << ostrel::WARNING << "OSTREL_BUILD_SERVICE_PATIENCE wants whole seconds from 1 to " << mostSeconds
                    << ", not \"" << quotedReply(text, false) << "\"; the default is used." << std::endl;
        return defaultBuildServicePatience;
    }
    return std::chrono::seconds(seconds);
}

namespace {

// "HTTP 500 Internal Server Error" and the service's reason in quotes after a colon, when it gave one.
std::string refusalText(int status, const std::string& statusText, const std::string& body) {
    const std::string phrase = shownServiceText(statusText, 60);
    const std::string reason = shownServiceText(body);
    return "HTTP " + std::to_string(status) + (phrase.empty() ? std::string() : " " + phrase) +
           (reason.empty() ? std::string() : ": \"" + reason + "\"");
}

} // namespace

CloudClient::SubmissionRefused::SubmissionRefused(int status, const std::string& statusText, const std::string& body)
    : std::runtime_error(refusalText(status, statusText, body)), status(status) {}

CloudClient::CloudClient(std::string baseUrl, std::string token, const std::string& extraCaFile)
    : baseUrl(std::move(baseUrl)), token(std::move(token)), extraCaFile(extraCaFile) {
    // Reads the member through `this`, because the parameter of the same name has been moved from.
    // A refused address does not throw: `url` stays empty, and send() returns `problem` as the
    // failure of each request.
    BuildServiceAddress address = checkBuildServiceAddress(this->baseUrl);
    url = std::move(address.url);
    problem = std::move(address.problem);
    if (!problem.empty()) {
        ostrel::log << ostrel::ERROR << problem << std::endl;
    }
}

// Gives a new client for each request, with the settings as they are at that moment, or null when
// the address was refused.
std::unique_ptr<httplib::Client> CloudClient::connection() const {
    if (url.empty()) {
        return nullptr;
    }
    auto client = std::make_unique<httplib::Client>(url);
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(connectionTimeoutSeconds, 0);
    client->set_read_timeout(readTimeout, 0);
    client->set_write_timeout(writeTimeoutSeconds, 0);
    client->set_keep_alive(false);
    // A redirect is not followed, as the target carries the token and would be sent on to wherever
    // the reply points. It comes back as a 3xx status, which the callers treat as a failure.
    client->set_follow_location(false);
    client->set_url_encode(true);
    if (!extraCaFile.empty()) {
        if (X509_STORE* store = trustStoreWith(extraCaFile)) {
            client->set_ca_cert_store(store); // the client owns it from here
        } else {
            // The request still goes ahead with the default certificates. Verification stays on,
            // so a service known only through this file is then refused.
            ostrel::log << ostrel::ERROR << "Could not read the build service CA file: " << extraCaFile << std::endl;
        }
    }
    return client;
}

CloudClient::~CloudClient() = default;

// Without a reply, the status, reason and body are dropped: `failure` goes to the caller in words
// for the user, while `libraryError` goes to the error stream.
CloudClient::Reply CloudClient::finish(bool replied, int status, std::string reason, std::string body,
                                       std::string failure, const std::string& libraryError) {
    if (!replied) {
        std::cerr << "Request failed: " << libraryError << std::endl;
        Reply none;
        none.failure = std::move(failure);
        return none;
    }
    // Only the size: a body may be a whole result archive.
    ostrel::log << ostrel::DEBUG << "Response code: " << status << std::endl;
    ostrel::log << ostrel::DEBUG << "Response body: " << body.size() << " bytes" << std::endl;
    return {true, status, std::move(reason), std::move(body), false, {}};
}

CloudClient::Reply CloudClient::send(const std::string& method, const std::string& target, std::string body,
                                     const std::string& contentType) {
    std::unique_ptr<httplib::Client> httpClient = connection();
    if (!httpClient) {
        return finish(false, 0, {}, {}, problem, "Invalid build service address");
    }
    // Declared after httpClient and so destroyed before it, which is why the client is reset by
    // hand below: its callback refers to inFlight, and the socket must be closed while the request
    // is still registered.
    RequestsInFlight::Request inFlight(requests);
    if (inFlight.refused()) {
        return finish(false, 0, {}, {}, "the request was stopped", "The client was stopped");
    }
    httpClient->set_socket_options([&inFlight](socket_t socket) { inFlight.connected(socket); });
    httplib::Request request;
    request.method = method;
    request.path = target;
    request.body = std::move(body);
    if (!contentType.empty()) {
        request.set_header("Content-Type", contentType);
    }
    // The body arrives here piece by piece, after any decompression, and stops at the cap.
    std::string received;
    bool tooLarge = false;
    request.content_receiver = [&received, &tooLarge](const char* data, std::size_t length, std::uint64_t,
                                                      std::uint64_t) {
        // `received` never grows past the cap, so the subtraction cannot wrap, whereas adding the
        // two lengths might. With 90 of 100 bytes held, a piece of 11 is refused whole.
        if (length > maxReplySize - received.size()) {
            tooLarge = true;
            return false;
        }
        received.append(data, length);
        return true;
    };
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const auto sent = std::chrono::steady_clock::now();
    bool replied = httpClient->send(request, response, error);
    const auto waited = std::chrono::steady_clock::now() - sent;
    // The connection is closed before the request stops counting as in flight.
    httpClient.reset();
    // Looked at before `replied`, because stopping the receiver makes the library report a
    // canceled request, which would be worded as one the user stopped. The reply returned has
    // tooLarge set but neither `replied` nor a failure text, so callers that want to tell the
    // cases apart must test tooLarge.
    if (tooLarge) {
        std::cerr << "Request failed: the reply is larger than " << maxReplySize << " bytes" << std::endl;
        Reply refused;
        refused.tooLarge = true;
        return refused;
    }
    if (!replied) {
        std::ostringstream failure;
        failure << error;
        return finish(false, 0, {}, {}, noReplyReason(error, waited, readTimeout), failure.str());
    }
    // The body is taken from `received`: with a content receiver set, the library does not fill
    // response.body.
    return finish(true, response.status, std::move(response.reason), std::move(received), {}, {});
}

CloudClient::Reply CloudClient::get(const std::string& target) {
    return send("GET", target, {}, {});
}

CloudClient::Reply CloudClient::postForm(const std::string& target) {
    return send("POST", target, {}, "application/x-www-form-urlencoded");
}

bool CloudClient::checkID() {
    return checkToken() == TokenCheck::Accepted;
}

// `failure` is written only for ServiceFailed, and may be null. A reply over the size cap counts
// as NoReply.
CloudClient::TokenCheck CloudClient::checkToken(std::string* failure) {
    Reply reply = get("/check_id.php?id=" + token);
    if (!reply.replied) {
        return TokenCheck::NoReply;
    }
    // Asked before the general status test, which would otherwise report a status that refuses the
    // token as a failure of the service.
    if (refusesToken(reply.status)) {
        return TokenCheck::Refused;
    }
    if (reply.status < 200 || reply.status >= 300) {
        // An error page may say anything, "OK" included: the service failed, which says nothing about the token.
        if (failure != nullptr) {
            *failure = refusalText(reply.status, reply.reason, reply.body);
        }
        return TokenCheck::ServiceFailed;
    }
    // The body must be exactly "OK"; with anything more, even a line end, the token counts as
    // refused.
    return reply.body == "OK" ? TokenCheck::Accepted : TokenCheck::Refused;
}

std::string CloudClient::requestImplementation(const std::string& filePath, const std::string& mode) {
    return requestImplementationOf(readFile(filePath), mode);
}

std::string CloudClient::requestImplementationOf(std::string content, const std::string& mode) {
    // The identifier is made here rather than by the service, and is returned only after a 2xx
    // reply, so the caller never polls for a build that was turned down.
    std::string requestId = generateRequestID();
    std::string requestType = mode.empty() ? std::string("IMPLEMENT") : "IMPLEMENT_" + mode;
    std::string target = "/put_request.php?id=" + token + "&req_id=" + requestId + "&req_type=" + requestType +
                         "&proto=" + protocolVersion;
    // One multipart/form-data part: the field "in_file" holding the file, under the fixed file name "file_name".
    std::string boundary;
    // The boundary must not occur in the file, or the part would end there and the rest be lost; a
    // new one is drawn until it does not.
    do {
        boundary = "ostrel-" + generateRequestID();
    } while (content.find(boundary) != std::string::npos);
    std::string body = "--" + boundary +
                       "\r\nContent-Disposition: form-data; name=\"in_file\"; filename=\"file_name\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n";
    // The 8 bytes are the "\r\n--" before the closing boundary and the "--\r\n" after it.
    // Reserving them all at once spares another copy of a large file.
    body.reserve(body.size() + content.size() + boundary.size() + 8);
    body += content;
    body += "\r\n--" + boundary + "--\r\n";
    // Lets this copy of the file go before the request, which may take long, so that the body
    // alone is held meanwhile.
    content = std::string();
    Reply reply = send("POST", target, std::move(body), "multipart/form-data; boundary=" + boundary);
    if (!reply.replied) {
        throw NoReplyError("No reply from the build service: " + reply.failure);
    }
    if (reply.status < 200 || reply.status >= 300) {
        // Nothing was queued: polling an identifier the service never took would only end in "unknown build".
        throw SubmissionRefused(reply.status, reply.reason, reply.body);
    }
    return requestId;
}

// Ends in one of four ways: `refusal` for a reply over the cap, `noReply`, `unreadable` for a
// reply that is no answer about the build, or a status with its payload. `replied` is set for the
// last two only.
CloudClient::StatusReply CloudClient::pollStatus(const std::string& requestId) {
    Reply reply = postForm("/get_result.php?id=" + token + "&req_id=" + requestId + "&proto=" + protocolVersion);
    StatusReply status;
    if (reply.tooLarge) {
        status.refusal =
            "The build service's reply is larger than " + ZipFile::describeSize(maxReplySize) + " and was refused.";
        return status;
    }
    if (!reply.replied) {
        status.noReply = std::move(reply.failure);
        return status;
    }
    ostrel::log << ostrel::DEBUG << "...:" << std::endl;
    status.replied = true;
    // A 404 counts as an answer only when its body starts with the service's own marker; any other
    // 404, such as a missing page, is unreadable.
    const bool unknownBuild = reply.status == 404 && reply.body.rfind("UNKNOWN>>", 0) == 0;
    if (reply.status != 200 && !unknownBuild) {
        // An error page may say anything, "DONE>>" included: it is no answer about the build.
        status.unreadable = "it answered HTTP " + std::to_string(reply.status) +
                            (reply.reason.empty() ? std::string() : " " + quotedReply(reply.reason, false));
        return status;
    }
    // The first ">>" separates, so the payload may hold more of them. "DONE>>PK" is split at 4:
    // the status is "DONE", and erasing 6 bytes leaves "PK".
    std::size_t separator = reply.body.find(">>");
    if (separator == std::string::npos) {
        status.unreadable = reply.body.empty()
                                ? std::string("its reply was empty")
                                : "its reply " + quotedReply(reply.body, true) + " has no \">>\" after the status";
        return status;
    }
    // The payload keeps the body's storage: the status text is cut off its front in place.
    status.status = reply.body.substr(0, separator);
    reply.body.erase(0, separator + 2);
    status.payload = std::move(reply.body);
    return status;
}

// Drops the reasons that pollStatus() gives: a missing, oversized or unreadable reply comes back
// as two empty strings.
std::pair<std::string, std::string> CloudClient::updateRequestStatus(const std::string& requestId) {
    StatusReply reply = pollStatus(requestId);
    return {std::move(reply.status), std::move(reply.payload)};
}

void CloudClient::abort() {
    requests.endAll();
}

// True means that a reply came, whatever its status, not that the service canceled the build.
// `noReply` is left as it was in that case.
bool CloudClient::cancelImplementation(const std::string& requestId, std::string* noReply) {
    Reply reply = postForm("/put_request.php?id=" + token + "&req_id=" + requestId + "&req_type=CANCEL" +
                           "&proto=" + protocolVersion);
    if (!reply.replied && noReply != nullptr) {
        *noReply = reply.tooLarge ? "its reply was too large" : std::move(reply.failure);
    }
    return reply.replied;
}

std::string CloudClient::readFile(const std::string& path) {
    ReadableFile file(path);
    // Both failures log the file's own reason and throw a text that names just the path.
    if (!file.isOpen()) {
        ostrel::log << ostrel::ERROR << file.refusal() << std::endl;
        throw std::runtime_error("Could not open file: " + path);
    }
    std::string content;
    if (!file.readAll(content)) {
        ostrel::log << ostrel::ERROR << file.refusal() << std::endl;
        throw std::runtime_error("Could not read file: " + path);
    }
    return content;
}

std::string CloudClient::generateRequestID() {
    // One generator serves all clients, possibly on different threads, so drawing from it is done
    // under the lock.
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 15);
    std::lock_guard<std::mutex> lock(mutex);
    std::string id(32, '0');
    for (char& c : id) {
        c = "0123456789abcdef"[digit(generator)];
    }
    return id;
}

void CloudClient::setReadTimeout(int seconds) {
    // Takes effect with the next request, when connection() reads it. It should not change while
    // one runs, as send() reads it again afterwards to word a timeout.
    readTimeout = seconds;
}

void CloudClient::useID(const std::string& newToken) {
    // Targets are put together at each call, so polling or canceling a build submitted earlier
    // uses the new token too.
    token = newToken;
}
