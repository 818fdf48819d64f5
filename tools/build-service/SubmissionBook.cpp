/*
 * Keeps submitted builds in memory and works out their progress from the clock when asked, with no
 * worker thread behind them. submit stores the finished outcome at once, and statusBody reveals it
 * only after the queue and run times have passed. One mutex guards the map, the order list and the
 * current timing.
 */
#include "SubmissionBook.h"

#include <algorithm>

namespace build_service {

// A capacity of 0 is raised to 1, since otherwise submit would drop the entry it has just stored.
SubmissionBook::SubmissionBook(Clock clock, std::size_t capacity)
    : clock(std::move(clock)), capacity(std::max<std::size_t>(1, capacity)) {}

// Affects later submissions only, because each one keeps a copy of the timing it was submitted
// under.
void SubmissionBook::setTiming(Timing timing) {
    std::lock_guard<std::mutex> lock(mutex);
    currentTiming = timing;
}

Timing SubmissionBook::timing() const {
    std::lock_guard<std::mutex> lock(mutex);
    return currentTiming;
}

bool SubmissionBook::submit(const std::string& requestId, const std::string& owner,
                            std::optional<std::string> resultArchive, const std::string& error, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex);
    Submission submission{owner, clock(), currentTiming, std::move(resultArchive), error, fault, false};
    // An id that is already held is refused, whoever owns it, and the older entry stays as it was.
    if (!submissions.emplace(requestId, std::move(submission)).second) {
        return false;
    }
    submissionOrder.push_back(requestId);
    // Drops the oldest entries, finished or not. With a capacity of 2, a third submission removes
    // the first, which then reads as unknown.
    while (submissionOrder.size() > capacity) {
        submissions.erase(submissionOrder.front());
        submissionOrder.pop_front();
    }
    return true;
}

// Takes no lock itself; callers already hold the mutex, which is not recursive.
bool SubmissionBook::finished(const Submission& submission, std::chrono::steady_clock::time_point now) const {
    return now - submission.submitted >= submission.timing.queued + submission.timing.running;
}

std::optional<std::string> SubmissionBook::statusBody(const std::string& requestId, const std::string& owner) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = submissions.find(requestId);
    // A submission of another owner gets the same answer as one that does not exist.
    if (it == submissions.end() || it->second.owner != owner) {
        return std::nullopt;
    }
    const Submission& submission = it->second;
    if (submission.cancelled) {
        return std::string("CANCELLED>>");
    }
    auto elapsed = clock() - submission.submitted;
    if (elapsed < submission.timing.queued) {
        return std::string("NEW>>");
    }
    if (!finished(submission, clock())) {
        auto running = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed - submission.timing.queued);
        // With 1000 ms queued, 5000 ms running and 3500 ms elapsed, this is 2500 * 100 / 5000 =
        // 50. The max avoids a division by zero, and the clamp keeps 100 from showing before the
        // build is done.
        long long percent = running.count() * 100 / std::max<long long>(1, submission.timing.running.count());
        return std::to_string(std::clamp<long long>(percent, 0, 99)) + ">>";
    }
    // Without an archive the answer is an error whatever the fault, which is why the cases below
    // can dereference it.
    if (submission.fault == Fault::Fail || !submission.resultArchive) {
        return "ERROR>>" + (submission.error.empty() ? std::string("Build failed") : submission.error);
    }
    switch (submission.fault) {
    case Fault::EmptyResult:
        return std::string("DONE>>");
    case Fault::DamagedResult:
        return "DONE>>" + submission.resultArchive->substr(0, submission.resultArchive->size() / 2);
    default:
        return "DONE>>" + *submission.resultArchive;
    }
}

// Cancelling twice reports Cancelled both times. A finished build can no longer be cancelled and
// keeps its result.
SubmissionBook::CancelOutcome SubmissionBook::cancel(const std::string& requestId, const std::string& owner) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = submissions.find(requestId);
    if (it == submissions.end() || it->second.owner != owner) {
        return CancelOutcome::Unknown;
    }
    if (it->second.cancelled) {
        return CancelOutcome::Cancelled;
    }
    if (finished(it->second, clock())) {
        return CancelOutcome::AlreadyFinished;
    }
    it->second.cancelled = true;
    return CancelOutcome::Cancelled;
}

} // namespace build_service
