#include "compile/service/CloudDesignImplementer.h"

#include "compile/netlist/NetlistGenerator.h"
#include "compile/service/ZipFile.h"
#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "core/files/ConfinedFolder.h"
#include "core/files/StudioPlaces.h"
#include "model/ProjectSpecFactory.h"
#include "model/resources/BuildLayout.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The folder below the per-user configuration location that holds the studio's own files.
constexpr const char* studioConfigFolder = "OstrelStudio";

constexpr const char* generationFailure = "Error generating build files. Verify your circuits.";
constexpr const char* receptionFailure = "Error receiving the files.";
constexpr const char* unknownStatus = "Unknown status.";
constexpr const char* cancelledByUser = "Build cancelled by the user.";
constexpr const char* beingKept = "The service finished the build; its files are being kept in the project folder.";
constexpr const char* keptBeforeCancel =
    "The build had finished before the cancellation, and its result was kept as the project's build.";
// Followed by the system's reason: the circuits are not at fault.
constexpr const char* storageFailure = "Nothing was built: the build's files could not be stored. ";

std::atomic<std::size_t> runningPolls{0};

// Why a spec that left circuits out is not built, for the user: each circuit and why it could not be read.
std::string unreadCircuitsText(const std::vector<LeftOutCircuit>& leftOut) {
    const auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
    if (leftOut.size() == 1) {
        return "Nothing was built: the circuit " + quoted(leftOut[0].name) +
               " could not be read: " + leftOut[0].reason + ". Mend the file, or remove the circuit, and build again.";
    }
    std::string text = "Nothing was built: " + std::to_string(leftOut.size()) + " circuits could not be read: ";
    for (std::size_t i = 0; i < leftOut.size(); ++i) {
        text += (i == 0 ? "" : "; ") + quoted(leftOut[i].name) + ": " + leftOut[i].reason;
    }
    return text + ". Mend the files, or remove the circuits, and build again.";
}

// A wait as a message gives it: "45 s", "1 min", "1 min 5 s".
std::string describeWait(std::chrono::steady_clock::duration wait) {
    const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(wait).count());
    if (seconds < 60) {
        return std::to_string(seconds) + " s";
    }
    return std::to_string(seconds / 60) + " min" + (seconds % 60 == 0 ? "" : " " + std::to_string(seconds % 60) + " s");
}

// Logs why a poll failed. Runs on the poll thread: nothing may escape it.
void logPollFailure(std::exception_ptr failure) noexcept {
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            ostrel::log << ostrel::ERROR << "Build status poll failed: " << ostrel::system_error_text::textOf(error)
                        << std::endl;
        }
    } catch (...) {
    }
}

} // namespace

CloudDesignImplementer::CloudDesignImplementer(std::shared_ptr<const ProjectSpec> projectSpec,
                                               SpecCacheInvalidator invalidateProjectSpecCache, std::string baseUrl,
                                               std::string token, std::string buildMode, const std::string& caFile)
    : DesignImplementer(std::move(projectSpec)), invalidateProjectSpecCache(std::move(invalidateProjectSpecCache)),
      baseUrl(std::move(baseUrl)), token(std::move(token)), buildMode(std::move(buildMode)),
      client(std::make_shared<CloudClient>(this->baseUrl, this->token, caFile)),
      folders(this->projectSpec->projectUrl) {}

CloudDesignImplementer::~CloudDesignImplementer() {
    // The request and poll threads use the client and what the whole process shares (the log, the TLS library):
    // they must not run on past their build, least of all into the end of the program.
    client->abort();
    requests.close();
    if (pollThread.joinable()) {
        pollThread.join();
    }
}

std::size_t CloudDesignImplementer::pollThreadsRunning() {
    return runningPolls.load();
}

std::string CloudDesignImplementer::buildModeFor(const std::string& buildConfiguration) {
    return buildConfiguration == "Performance" ? "HIGH_PERFORMANCE" : "";
}

void CloudDesignImplementer::enableUploadEncryption(std::string folder) {
    encryptUpload = true;
    keyFolder = std::move(folder);
}

void CloudDesignImplementer::fail(std::string message) {
    status = {6, 0.0, std::move(message)};
    endBuild();
}

void CloudDesignImplementer::endBuild() {
    ended = true;
    // Held since the start so that the result goes only there; with nothing more to come, a project on a disk of its
    // own must not be kept busy by a build that is over.
    folders.release();
}

std::string CloudDesignImplementer::unreachableMessage() const {
    return "The build service at " + baseUrl + " could not be reached. Check your connection and try again.";
}

void CloudDesignImplementer::start() {
    // Before anything is created, deleted or sent: the build's scratch and result folders lie inside this one.
    if (const std::string problem = folders.problem(); !problem.empty()) {
        ostrel::log << ostrel::ERROR << "Build refused: " << problem << std::endl;
        fail("Nothing was built: " + problem);
        return;
    }
    // An image without a circuit of the project is not the project's, whichever circuit it is.
    if (!projectSpec->leftOutCircuits.empty()) {
        const std::string why = unreadCircuitsText(projectSpec->leftOutCircuits);
        ostrel::log << ostrel::ERROR << "Build refused: " << why << std::endl;
        fail(why);
        return;
    }
    // Flattening no circuit would send an empty design, and an image that is no circuit of the project.
    if (projectSpec->topSheet.empty()) {
        const std::string why =
            "Nothing was built: no circuit to build: " + ProjectSpecFactory::whyNoTopSheet(*projectSpec) +
            " Verify your circuits.";
        ostrel::log << ostrel::ERROR << "Build refused: " << why << std::endl;
        fail(why);
        return;
    }
    ostrel::log << ostrel::INFO << "Building the circuit " << projectSpec->topSheet << " of the project "
                << projectSpec->projectName << std::endl;
    // Held from here to the end: the result goes to this folder, wherever its path leads by then.
    try {
        folders.project();
    } catch (const std::system_error& error) {
        ostrel::log << ostrel::ERROR << "Build files: " << ostrel::system_error_text::textOf(error) << std::endl;
        fail(storageFailure + (ostrel::system_error_text::textOf(error) + std::string(".")));
        return;
    }
    if (!client->addressProblem().empty()) {
        fail(client->addressProblem());
        return;
    }
    if (encryptUpload) {
        try {
            // The key lives with the studio's own files, never in whatever folder the studio was started from.
            std::string folder =
                keyFolder.empty() ? ostrel::studio_places::getConfigPath(studioConfigFolder) : keyFolder;
            encryption = std::make_unique<UploadEncryption>(folder, keyFileName);
        } catch (const std::exception& error) {
            ostrel::log << ostrel::ERROR << "Upload encryption: " << ostrel::system_error_text::textOf(error)
                        << std::endl;
            fail("Error starting encryption");
            return;
        }
    }

    cancelled = false;
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        answers.started = false;
        answers.startFailure.clear();
    }
    starting = true;
    try {
        requests.post([this] {
            std::string failure;
            try {
                failure = submit();
            } catch (...) {
                failure = generationFailure;
            }
            std::lock_guard<std::mutex> lock(answers.mutex);
            answers.startFailure = std::move(failure);
            answers.started = true;
        });
    } catch (const std::system_error& error) {
        starting = false;
        ostrel::log << ostrel::ERROR
                    << "Could not start asking the build service: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        fail("Nothing was built: the studio could not start asking the build service (" +
             ostrel::system_error_text::textOf(error) + ").");
    }
}

std::string CloudDesignImplementer::submit() {
    std::string checkFailure;
    switch (client->checkToken(&checkFailure)) {
    case CloudClient::TokenCheck::Accepted:
        break;
    case CloudClient::TokenCheck::Refused:
        return "Invalid token. Check File>Settings. Request one at " + baseUrl;
    case CloudClient::TokenCheck::NoReply:
        return unreachableMessage();
    case CloudClient::TokenCheck::ServiceFailed:
        ostrel::log << ostrel::ERROR << "Token check failed: " << checkFailure << std::endl;
        return "The build service at " + baseUrl + " failed to check the token: it answered " + checkFailure +
               ". Nothing was built; start it again once the service answers as it should.";
    }
    if (cancelled) {
        return cancelledByUser; // nothing is on the service yet, and nothing goes there
    }

    try {
        folders.clearScratch();
        generateNetlist();
        if (cancelled) {
            return cancelledByUser;
        }
        packAndSendSourceFiles();
    } catch (const CloudClient::NoReplyError& error) {
        ostrel::log << ostrel::ERROR << "Build submission: " << ostrel::system_error_text::textOf(error) << std::endl;
        return unreachableMessage();
    } catch (const CloudClient::SubmissionRefused& error) {
        ostrel::log << ostrel::ERROR << "Build submission refused: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        return "The build service at " + baseUrl + " refused the build: it answered " +
               ostrel::system_error_text::textOf(error) +
               ". Nothing is being built; start it again once the service takes builds.";
    } catch (const ostrel_algo::SourceOutsideProject& error) {
        ostrel::log << ostrel::ERROR << "Build files: " << ostrel::system_error_text::textOf(error) << std::endl;
        return "The build would send " + error.file() +
               ", which lies outside the project folder and was not agreed to. Nothing was sent.";
    } catch (const BuildFolders::OutsideProject& error) {
        ostrel::log << ostrel::ERROR << "Build files: " << ostrel::system_error_text::textOf(error) << std::endl;
        return "Nothing was built: the build's files would go to " + error.path +
               ", which lies outside the project folder " + projectSpec->projectUrl + ".";
    } catch (const ostrel_algo::CircuitFault& error) {
        ostrel::log << ostrel::ERROR << "Build files: " << error.what() << std::endl;
        return std::string("Nothing was built: ") + error.what() + " Verify your circuits.";
    } catch (const ConfinedFolder::Refused& error) {
        ostrel::log << ostrel::ERROR << "Build files: " << ostrel::system_error_text::textOf(error) << std::endl;
        return std::string("Nothing was built: ") + ostrel::system_error_text::textOf(error);
    } catch (const std::system_error& error) {
        // The system's reason (no descriptors left, a full disk, ...): the circuits are not at fault.
        ostrel::log << ostrel::ERROR << "Build files: " << ostrel::system_error_text::textOf(error) << std::endl;
        return storageFailure + (ostrel::system_error_text::textOf(error) + std::string("."));
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Build files: " << ostrel::system_error_text::textOf(error) << std::endl;
        return generationFailure;
    }
    return {};
}

bool CloudDesignImplementer::takeAnswers() {
    if (!starting && !stopping && !keeping) {
        return false;
    }
    bool started = false;
    bool stopped = false;
    bool kept = false;
    std::string startFailure;
    std::string stopMessage;
    BuildResultStore::Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        if (starting && answers.started) {
            started = true;
            startFailure = std::move(answers.startFailure);
        }
        if (stopping && answers.stopped) {
            stopped = true;
            stopMessage = std::move(answers.stopMessage);
        }
        if (keeping && answers.resultTaken) {
            kept = true;
            outcome = answers.outcome;
        }
    }
    if (started) {
        starting = false;
        if (!stopping) {
            if (ended) { // cancelled here without asking the service
                endBuild();
                return true;
            }
            if (!startFailure.empty()) {
                fail(std::move(startFailure));
                return true;
            }
            status = {1, 0.0, {}};
            lastAnswer = std::chrono::steady_clock::now();
            updateRequest();
            return true;
        }
    }
    if (kept) {
        keeping = false;
        // Once cancelled, the cancellation's answer tells how the build ended (and that its result was kept).
        if (!stopping) {
            status = statusFromOutcome(outcome);
            endBuild();
        }
    }
    if (stopped) {
        stopping = false;
        status = {5, 0.0, std::move(stopMessage)};
        endBuild();
    }
    return started || stopped || kept;
}

void CloudDesignImplementer::packAndSendSourceFiles() {
    if (netlistText.empty()) {
        throw std::runtime_error("No netlist to send: it was not generated");
    }
    // What is sent is what was packed here, never whatever the stored files' names lead to when read back.
    std::string upload = ZipFile::packFiles({{build_layout::NETLIST, netlistText}});
    const std::string archive = folders.keepUpload(upload);
    if (encryptUpload) {
        if (!encryption) {
            throw std::runtime_error("Upload encryption is on but was not set up");
        }
        upload = encryption->encrypt(upload);
        folders.keepEncryptedUpload(archive, upload);
    }
    requestId = client->requestImplementationOf(std::move(upload), buildMode);
}

void CloudDesignImplementer::updateRequest() {
    // The previous poll has handed its answer over: its thread is ending, if it has not ended yet.
    if (pollThread.joinable()) {
        pollThread.join();
    }
    poll->requestDone.store(false);
    try {
        // The thread holds the slot and the client itself: it never reaches into this object.
        ++runningPolls;
        pollThread = std::thread([slot = poll, service = client, id = requestId] {
            // Nothing thrown here may end the studio: whatever goes wrong becomes a failed build.
            try {
                CloudClient::StatusReply reply = service->pollStatus(id);
                slot->pendingStatus = std::move(reply.status);
                slot->pendingPayload = std::move(reply.payload);
                slot->pendingRefusal = std::move(reply.refusal);
                slot->pendingUnreadable = std::move(reply.unreadable);
                slot->pendingNoReply = std::move(reply.noReply);
                slot->pendingReplied = reply.replied;
            } catch (...) {
                slot->pollFailed = true;
                logPollFailure(std::current_exception());
            }
            slot->requestDone.store(true);
            --runningPolls;
        });
    } catch (const std::system_error& error) {
        --runningPolls;
        // No thread: the next update() consumes an empty reply ("Unknown status.") and tries again.
        ostrel::log << ostrel::ERROR
                    << "Could not start the build status poll: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        poll->pendingStatus.clear();
        poll->pendingPayload.clear();
        poll->pendingRefusal.clear();
        poll->pendingUnreadable.clear();
        poll->pendingNoReply =
            "the studio could not start asking it (" + std::string(ostrel::system_error_text::textOf(error)) + ")";
        poll->pendingReplied = false;
        poll->requestDone.store(true);
    }
}

void CloudDesignImplementer::update() {
    if (takeAnswers() || starting || stopping || keeping) {
        return;
    }
    if (ended || requestId.empty() || !poll->requestDone.load()) {
        return;
    }
    std::string statusText = std::move(poll->pendingStatus);
    std::string payload = std::move(poll->pendingPayload);
    std::string refusal = std::move(poll->pendingRefusal);
    std::string unreadable = std::move(poll->pendingUnreadable);
    std::string noReply = std::move(poll->pendingNoReply);
    const bool replied = poll->pendingReplied;
    const bool pollFailed = poll->pollFailed;
    poll->pendingStatus.clear();
    poll->pendingPayload.clear();
    poll->pendingRefusal.clear();
    poll->pendingUnreadable.clear();
    poll->pendingNoReply.clear();
    poll->pendingReplied = false;
    poll->pollFailed = false;
    if (replied) {
        lastAnswer = std::chrono::steady_clock::now();
    }
    if (pollFailed) {
        status = {6, 0.0, std::string(receptionFailure) + " The build's status could not be read."};
    } else if (!refusal.empty()) {
        status = {6, 0.0, std::string(receptionFailure) + " " + refusal};
    } else if (!unreadable.empty()) {
        unreadableReply(unreadable);
    } else if (!replied) {
        noAnswer(noReply);
    } else if (statusText == "DONE") {
        keepOnRequestThread(std::move(payload));
        return;
    } else {
        status = statusFromReply(statusText, payload);
        if (replied && status.state == 2 && status.message == unknownStatus) {
            unreadableReply("its status " + quotedReply(statusText, true) + " is not one the studio knows");
        } else if (replied) {
            unreadableReplies = 0;
        }
    }
    // No poll after a final answer: nothing would take in its reply.
    if (status.state == 3 || status.state == 5 || status.state == 6) {
        endBuild();
        return;
    }
    updateRequest();
}

void CloudDesignImplementer::noAnswer(const std::string& why) {
    const auto silence = std::chrono::steady_clock::now() - lastAnswer;
    const std::string since = "The build service at " + baseUrl + " has not answered for " + describeWait(silence) +
                              " (the last time " + (why.empty() ? std::string("no reply came") : why) + ")";
    if (silence >= patience) {
        ostrel::log << ostrel::ERROR << since << "; the build is given up." << std::endl;
        status = {6, 0.0,
                  since + ". The build was given up; start it again once the service answers. Should the service "
                          "still build it, its result is not taken in."};
        return;
    }
    if (silence >= std::min<std::chrono::steady_clock::duration>(silenceNoticeAfter, patience / 2)) {
        status = {2, -1.0,
                  since + ". The studio keeps asking, and gives the build up after " + describeWait(patience) +
                      " without an answer; Cancel ends it now."};
        return;
    }
    // A moment without a reply need not mean anything yet.
    status = {2, -1.0, unknownStatus};
}

void CloudDesignImplementer::unreadableReply(const std::string& why) {
    ostrel::log << ostrel::WARNING << "Unreadable reply from the build service at " << baseUrl << ": " << why
                << std::endl;
    if (++unreadableReplies < maxUnreadableReplies) {
        // One reply the service got wrong does not end a build that may take long; it shows as unknown.
        status = {2, -1.0, unknownStatus};
        return;
    }
    status = {6, 0.0,
              "The build service at " + baseUrl + " sent " + std::to_string(unreadableReplies) +
                  " replies in a row that the studio cannot read (the last time " + why +
                  "). The build was given up; start it again once the service answers as it should."};
}

bool CloudDesignImplementer::readStatusInteger(const std::string& text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t first = i;
    long long magnitude = 0;
    constexpr long long limit = static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) {
            return false;
        }
    }
    if (i == first) {
        return false;
    }
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

ImplementationStatus CloudDesignImplementer::statusFromReply(const std::string& statusText,
                                                             const std::string& payload) {
    if (statusText == "CANCELLED") {
        return {5, 0.0, {}};
    }
    if (statusText == "NEW") {
        return {1, 0.0, {}};
    }
    if (statusText == "ERROR") {
        return {6, 0.0, "Design error detected. Verify your circuits."};
    }
    if (statusText == "UNKNOWN") {
        // The service answered, and has no such build: it will never end, so waiting for it would be forever.
        return {6, 0.0,
                "The build service at " + baseUrl +
                    " no longer knows this build (it may have been restarted). Start the build again."};
    }
    if (statusText == "DONE") {
        return statusFromOutcome(keepResult(payload));
    }
    std::int32_t percent = 0;
    if (readStatusInteger(statusText, percent)) {
        return {2, static_cast<double>(percent), {}};
    }
    return {2, -1.0, unknownStatus};
}

ImplementationStatus CloudDesignImplementer::statusFromOutcome(const BuildResultStore::Outcome& outcome) {
    if (outcome.kept) {
        return {3, 100.0, {}};
    }
    if (!outcome.archiveRefused && !outcome.reason.empty()) {
        return {6, 0.0, outcome.reason}; // received whole, kept nowhere: headed by what happened
    }
    return {6, 0.0, outcome.reason.empty() ? std::string(receptionFailure) : receptionFailure + (" " + outcome.reason)};
}

void CloudDesignImplementer::keepOnRequestThread(std::string payload) {
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        answers.resultTaken = false;
        answers.outcome = {};
    }
    keeping = true;
    // Told while it lasts: a project's disk may be slow to take the files.
    status = {2, 100.0, beingKept};
    try {
        // Kept though the build is let go before the keep begins: the user has been told it is being kept.
        requests.postToFinish([this, payload = std::move(payload)] {
            BuildResultStore::Outcome outcome = keepResult(payload);
            std::lock_guard<std::mutex> lock(answers.mutex);
            answers.outcome = std::move(outcome);
            answers.resultTaken = true;
        });
    } catch (const std::system_error& error) {
        // The start's request has started the thread already, so this is not expected.
        keeping = false;
        ostrel::log << ostrel::ERROR
                    << "Could not start keeping the build result: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        fail(std::string(receptionFailure) + " The studio could not start keeping them (" +
             ostrel::system_error_text::textOf(error) + ").");
    }
}

BuildResultStore::Outcome CloudDesignImplementer::keepResult(const std::string& payload) {
    try {
        // Written through the folder the build holds, never looked up again by the project's path.
        return takeResult(payload);
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Build result: " << ostrel::system_error_text::textOf(error) << std::endl;
    } catch (...) {
        ostrel::log << ostrel::ERROR << "Build result: an unknown failure" << std::endl;
    }
    return {};
}

bool CloudDesignImplementer::unpackResult(const std::string& payload, std::string* refusal) {
    BuildResultStore::Outcome outcome = takeResult(payload);
    if (refusal != nullptr) {
        *refusal = std::move(outcome.reason);
    }
    return outcome.kept;
}

BuildResultStore::Outcome CloudDesignImplementer::takeResult(const std::string& payload) {
    BuildResultStore::Outcome outcome = results.store(payload);
    if (outcome.kept && invalidateProjectSpecCache) {
        invalidateProjectSpecCache(projectSpec->projectName);
    }
    return outcome;
}

std::string CloudDesignImplementer::cancellingMessage() const {
    return "The build service at " + baseUrl +
           " is asked to cancel the build. Should it not answer, the build is cancelled here all the same, and "
           "whatever the service still sends for it is not taken in.";
}

void CloudDesignImplementer::stop() {
    if (stopping) {
        return;
    }
    // A late answer must not overwrite the cancellation, nor start another poll.
    ended = true;
    cancelled = true;
    if (!starting && requestId.empty()) {
        // Nothing was submitted: nothing to ask the service.
        status = {5, 0.0, cancelledByUser};
        endBuild();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        answers.stopped = false;
        answers.stopMessage.clear();
    }
    stopping = true;
    try {
        // After the submission, when it is still under way: the cancellation names what it returned.
        requests.post([this] {
            bool resultKept = false;
            {
                std::lock_guard<std::mutex> lock(answers.mutex);
                resultKept = answers.resultTaken && answers.outcome.kept;
            }
            std::string message;
            try {
                // A result kept meanwhile stays: the service has nothing left to cancel.
                message = resultKept ? std::string(keptBeforeCancel) : cancelOnService();
            } catch (...) {
                message = cancelledByUser;
            }
            std::lock_guard<std::mutex> lock(answers.mutex);
            answers.stopMessage = std::move(message);
            answers.stopped = true;
        });
    } catch (const std::system_error& error) {
        // The start's request has started the thread already, so this is not expected: the build is cancelled here.
        stopping = false;
        ostrel::log << ostrel::ERROR
                    << "Could not ask the build service to cancel: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        status = {5, 0.0, cancelledByUser};
        if (!starting) {
            endBuild();
        }
    }
}

std::string CloudDesignImplementer::cancelOnService() {
    std::string noReply;
    if (!requestId.empty() && !client->cancelImplementation(requestId, &noReply)) {
        ostrel::log << ostrel::WARNING << "The cancellation got no reply from the build service at " << baseUrl
                    << (noReply.empty() ? std::string() : ": " + noReply) << std::endl;
        return std::string(cancelledByUser) + " The build service at " + baseUrl +
               " did not answer the cancellation (" + (noReply.empty() ? "no reply came" : noReply) +
               "), so it may go on building; whatever it still sends for this build is not taken in.";
    }
    return cancelledByUser;
}

void CloudDesignImplementer::generateNetlist() {
    netlistText =
        folders.storeNetlist([this] { return ostrel_algo::netlistFileContent(*projectSpec, allowedOutsideSources); });
}
