#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "compile/service/BuildFolders.h"
#include "compile/service/BuildRequestQueue.h"
#include "compile/service/BuildResultStore.h"
#include "compile/service/BuildServiceClient.h"
#include "compile/service/DesignImplementer.h"
#include "compile/service/UploadEncryption.h"

// Builds a project on the remote build service: checks the token, writes and packs the netlist of the top circuit,
// submits it, then polls the build's state on one thread at a time and, once the service is done, has the device
// image and the interface description kept as the project's build folder (BuildResultStore). A poll thread holds only
// what it shares with the build (its slot and the client), and never outlives the build: it is joined before the next
// poll starts and when the build is destroyed.
//
// No request and no disk keeps the window's thread: the token check, the submission, the keeping of the result and
// the cancellation run one after another on the build's request thread (BuildRequestQueue), start() and stop() return
// at once, and update() takes their answers in. A poll runs on its own thread beside them, so that a cancellation never
// waits behind a poll the service holds; polls begin only once the submission has been answered, and the cancellation
// follows the submission.
//
// The build writes only through its BuildFolders: the project folder, opened when the build starts and held to its
// end, so that the result goes to that folder or nowhere, and nothing is written through a link. Once the build has
// ended, however it ended (finished, failed, refused, given up or cancelled), the folder is let go: nothing of the
// build keeps the project's disk busy.
//
// A service that does not answer is asked again and again, as one that is briefly out of reach may come back; after
// a while the status says so and why, and after the patience (see buildServicePatience) without an answer the build
// is given up with the reason.
class CloudDesignImplementer : public DesignImplementer {
public:
    // Called with the project's name once a new build has replaced the build folder, so that the project's cached
    // spec is read again from the new interface description.
    using SpecCacheInvalidator = std::function<void(const std::string& projectName)>;

    // Replies in a row that came but cannot be read (an HTTP error status, an empty body, no status in it, a status
    // the studio does not know) after which the build is given up as failed. Fewer show as an unknown status.
    static constexpr int maxUnreadableReplies = 10;
    // Without an answer for this long (or half the patience, when that is shorter) the status says that the service
    // does not answer, why, and that the studio keeps asking; before, a poll without a reply is an unknown status.
    static constexpr std::chrono::seconds silenceNoticeAfter{60};

    // buildMode as buildModeFor gives it. caFile is an extra CA trusted for the service (see CloudClient). The
    // resource service is not used: the build writes its netlist itself, into its own scratch folder.
    CloudDesignImplementer(std::shared_ptr<const ProjectSpec> projectSpec,
                           SpecCacheInvalidator invalidateProjectSpecCache, std::string baseUrl, std::string token,
                           std::string buildMode, const std::string& caFile = buildServiceCaFile());
    // Ends the requests in flight at once (their answers are dropped) and joins the threads: nothing of the build
    // runs on afterwards, up to the end of the program.
    ~CloudDesignImplementer() override;

    // The build mode the service is asked for: "HIGH_PERFORMANCE" for the "Performance" configuration, else none.
    static std::string buildModeFor(const std::string& buildConfiguration);

    // Starts the build: what needs no request is checked here, then the token check, the netlist and the
    // submission run on the request thread. Returns at once, the state failed (6, nothing sent) or with
    // answerPending(); the update() that takes the answer in leaves the state at 1 (first poll running) or 6 (failed,
    // nothing polling). A spec that names no project folder, or one that does not exist, is refused with the reason
    // before anything is created, deleted or sent, and so is a spec that left circuits out (each named with why it
    // could not be read); the build never creates or deletes anything outside the project folder. Files that cannot be
    // stored (the system's reason: no descriptors left, a full disk, ...) fail it with that reason; a submission the
    // service answers with an error status fails it with the status and the service's reason.
    void start() override;
    // Has the cancellation sent after whatever the request thread is doing (a build not yet submitted is submitted no
    // more) and returns at once; the update() that takes its answer in reports the build cancelled, saying so when
    // the service did not answer it. The build takes no further answers: a poll in flight runs to its end unheard,
    // and no other poll starts.
    void stop() override;
    // That the service is asked to cancel, and that the build ends here should it not answer.
    std::string cancellingMessage() const override;
    // Takes in the answer to start() or stop() once it has come, and the outcome of keeping the result. Otherwise
    // consumes a finished poll, if there is one: starts the next poll and sets the status from the one consumed; a
    // "DONE" has its result kept on the request thread, the status saying so (state 2, progress 100) until that is
    // over.
    // Does nothing once the build has ended (a final answer, or cancelled). A reply that cannot be read shows as
    // an unknown status (progress -1); maxUnreadableReplies of them in a row fail the build with the last one's
    // reason. A poll without a reply shows as an unknown status too, until the service has not answered for
    // silenceNoticeAfter: then the status says so and why; after the patience the build fails with that reason.
    void update() override;
    bool answerPending() const override { return starting || stopping || keeping; }

    // How long the build waits on a service that does not answer before it is given up; buildServicePatience()
    // unless set. Set before start().
    void setPatience(std::chrono::milliseconds wait) { patience = wait; }

    // Encrypts the upload with the service's public key, read from keyFolder (absolute), or from the studio's own
    // configuration folder when keyFolder is empty. Must be called before start().
    void enableUploadEncryption(std::string keyFolder = {});

    // Starts one status poll on a new thread; the previous poll has finished by then.
    void updateRequest();
    // Packs the netlist generateNetlist wrote, encrypts the archive when asked to, keeps both in the scratch folder,
    // submits the upload as packed and keeps the request identifier.
    void packAndSendSourceFiles();
    // Takes the device image and the interface description out of a received archive and makes them the project's
    // build folder (see BuildResultStore::store); the project's cached spec is then read again. False, with the
    // previous build left as it was, when the result is not kept; refusal, when given, then receives the reason.
    bool unpackResult(const std::string& payload, std::string* refusal = nullptr);
    // Writes the netlist of the top circuit to its place in the scratch folder and keeps it for packAndSendSourceFiles;
    // throws on a circuit that fails its checks, on a source outside the project folder that
    // allowSourcesOutsideProject did not name, and with ConfinedFolder::Refused on a link in the way.
    void generateNetlist();

    bool isPollOutstanding() const { return !poll->requestDone.load(); }
    // Poll threads of every build that have not yet finished.
    static std::size_t pollThreadsRunning();
    const std::string& getRequestId() const { return requestId; }

    // The status the service's status text and payload lead to (the "DONE" payload is unpacked within the call, where
    // update() has it kept on the request thread). "UNKNOWN", the service's word for a build it has no record of,
    // fails the build.
    ImplementationStatus statusFromReply(const std::string& statusText, const std::string& payload);
    // The leading base-10 integer of a text (white space before it skipped, optional sign), if it has one that
    // fits 32 bits.
    static bool readStatusInteger(const std::string& text, std::int32_t& value);

private:
    // What a poll thread hands over. Shared with the thread so that it never touches the implementer itself.
    struct PollSlot {
        std::atomic<bool> requestDone{true};
        std::string pendingStatus;
        std::string pendingPayload;
        std::string pendingRefusal;    // the reply was refused for its size: why, for the user
        std::string pendingUnreadable; // the reply came but holds no status: what came, for the user
        std::string pendingNoReply;    // no reply came: why, for the user
        bool pendingReplied = false;   // a reply came
        bool pollFailed = false;       // the poll's work threw
    };

    // What the request thread hands over: the answers to start() and stop().
    struct Answers {
        std::mutex mutex;
        bool started = false;
        std::string startFailure; // why the build was not submitted; empty when it was
        bool stopped = false;
        std::string stopMessage;
        // The received result, kept on the request thread (a disk may stall): whether that is over, and how it went.
        bool resultTaken = false;
        BuildResultStore::Outcome outcome; // stays for the cancellation that may follow
    };

    // The token check, the netlist and the submission, on the request thread: why the build was not submitted, or
    // empty when it was.
    std::string submit();
    // The cancellation, on the request thread: the cancelled build's message.
    std::string cancelOnService();
    // Takes in an answer that has come; true when it took one.
    bool takeAnswers();
    void fail(std::string message);
    // Lets the project folder go: the build has ended.
    void endBuild();
    // Takes in a poll that got no reply: an unknown status at first, then a notice that the service does not answer
    // and why, and once the patience has run out the build given up.
    void noAnswer(const std::string& why);
    // Keeps a received result, and has the project's spec read again once it is kept.
    BuildResultStore::Outcome takeResult(const std::string& payload);
    // takeResult, with whatever it raises logged and taken for a result not kept.
    BuildResultStore::Outcome keepResult(const std::string& payload);
    // Has the result the service sent kept on the request thread; update() takes the outcome in (see keeping).
    void keepOnRequestThread(std::string payload);
    static ImplementationStatus statusFromOutcome(const BuildResultStore::Outcome& outcome);
    std::string unreachableMessage() const;
    // Takes in a reply that came but cannot be read: an unknown status, or the build given up after too many.
    void unreadableReply(const std::string& why);

    SpecCacheInvalidator invalidateProjectSpecCache;
    // An answer to start() or stop() is awaited. Until the start's has been taken in, the request thread alone uses
    // the folders, the netlist, the encryption and the request identifier.
    bool starting = false;
    bool stopping = false;
    // The result the service sent is being kept, on the request thread: the build stays under way until update()
    // takes the outcome in.
    bool keeping = false;
    // Set by stop(): the request thread submits nothing more.
    std::atomic<bool> cancelled{false};
    Answers answers;
    // Set once the build has ended, by the service's final answer or by a cancellation; nothing is polled or
    // consumed afterwards.
    bool ended = false;
    std::string baseUrl;
    std::string token; // secret: never logged
    std::string buildMode;
    std::string requestId;
    std::string netlistText; // as generateNetlist wrote it
    bool encryptUpload = false;
    std::string keyFolder;
    std::string keyFileName = "_pub.pem";
    std::unique_ptr<UploadEncryption> encryption;
    std::shared_ptr<CloudClient> client;
    BuildFolders folders; // the project folder, held from start() to the end of the build
    BuildResultStore results{folders};
    int unreadableReplies = 0; // in a row
    std::chrono::milliseconds patience = buildServicePatience();
    std::chrono::steady_clock::time_point lastAnswer; // the service's last reply of any kind
    std::shared_ptr<PollSlot> poll = std::make_shared<PollSlot>();
    // Last: joined while everything above is still there.
    BuildRequestQueue requests;
    std::thread pollThread;
};
