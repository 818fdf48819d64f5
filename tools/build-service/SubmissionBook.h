#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace build_service {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Outcomes that can be provoked for tests.
enum class Fault {
    None,
    Fail,          // every build ends in ERROR
    EmptyResult,   // DONE with no archive
    DamagedResult, // DONE with a truncated archive
    NoImage,       // DONE with an archive lacking Ostrel.bin
};

struct Timing {
    std::chrono::milliseconds queued{1000};
    std::chrono::milliseconds running{5000};
};

// The builds the service knows, keyed by request identifier. A build is queued for Timing::queued, then runs for
// Timing::running with rising percentages, then is finished; its state is read from the clock when asked.
// Only the most recent builds are kept, so that a long-running service does not hold every archive it ever made:
// beyond the capacity, the oldest submission is forgotten and its identifier is then unknown.
class SubmissionBook {
public:
    enum class CancelOutcome { Cancelled, AlreadyFinished, Unknown };

    // A result archive is a few MiB at most (a design has at most 0xFFFF registers), so the default keeps well
    // under a GiB even for the largest designs.
    static constexpr std::size_t defaultCapacity = 64;

    explicit SubmissionBook(Clock clock, std::size_t capacity = defaultCapacity);

    void setTiming(Timing timing);
    Timing timing() const;

    // Records a build whose outcome is already known: the result archive, or the error text when it failed.
    // False when the identifier is taken.
    bool submit(const std::string& requestId, const std::string& owner, std::optional<std::string> resultArchive,
                const std::string& error, Fault fault);

    // The poll reply body ("NEW>>", "42>>", "DONE>>" + archive, "ERROR>>" + text, "CANCELLED>>"), or nullopt when
    // the owner has no build of that identifier.
    std::optional<std::string> statusBody(const std::string& requestId, const std::string& owner) const;

    CancelOutcome cancel(const std::string& requestId, const std::string& owner);

private:
    struct Submission {
        std::string owner;
        std::chrono::steady_clock::time_point submitted;
        Timing timing;
        std::optional<std::string> resultArchive;
        std::string error;
        Fault fault = Fault::None;
        bool cancelled = false;
    };

    bool finished(const Submission& submission, std::chrono::steady_clock::time_point now) const;

    Clock clock;
    std::size_t capacity;
    mutable std::mutex mutex;
    Timing currentTiming;
    std::map<std::string, Submission> submissions;
    std::deque<std::string> submissionOrder; // oldest first
};

} // namespace build_service
